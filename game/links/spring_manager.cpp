/*
 * Raises a joint's spring a little each frame until it passes the limit.
 */
#include "game/links/spring_manager.h"

#include "engine/assets/archive.h"
#include "engine/core/time.h"

void SpringManager::Update() {
  if (!springJoint || !graduallyStrong) return;
  float k = springJoint->spring();
  // The test comes before the addition, so the last step may overshoot: 2999 with a 0.1 s frame
  // becomes 3019 and then stays.
  if (k <= MAX_SPRING) springJoint->SetSpring(k + SPRING_PER_SECOND * engine::Time::deltaTime);
}

void SpringManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("springJoint", springJoint);
  ar.Field("graduallyStrong", graduallyStrong);
}
