/*
 * Remembers the joints an object has when it wakes and raises one event for each as it breaks.
 */
#include "game/characters/joint_break_event.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/physics/joints.h"

void JointBreakEvent::Awake() {
  pending_.clear();
  for (engine::Joint* j : GetComponents<engine::Joint>()) pending_.emplace_back(j);
  if (!joint && !pending_.empty()) joint = pending_.front();
}

void JointBreakEvent::Report(engine::Joint* broken, float breakForce) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [broken](const engine::Ref<engine::Joint>& j) { return j.get() == broken; });
  if (!broken || it == pending_.end()) return;
  // Removed before the event is raised, so a handler that reports the same joint again has no
  // effect and already sees `joint` naming the next one.
  pending_.erase(it);
  joint = pending_.empty() ? engine::Ref<engine::Joint>() : pending_.front();
  onJointBreak.Invoke(broken, breakForce);
}

void JointBreakEvent::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("joint", joint);
}
