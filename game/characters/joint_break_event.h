// Reports the break of a ragdoll part's joint to the ragdoll, once per joint.
//
// Decisions:
// - The joints are taken when the component wakes, which is when the ragdoll adds it while
//   setting up the part (or when a template builds it), not at Start: a joint that breaks in
//   the step right after the set-up, before any Start, is still reported.
// - What is reported is the joint that broke, as the physics names it, and only if it was one
//   of those taken: a part with two joints reports each of them when it breaks, so the ragdoll
//   cuts the edge that really went.
// - `joint` is the first joint not yet reported (none once all are).
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "game/core/event.h"

namespace engine {
class Joint;
}

class JointBreakEvent : public engine::Behaviour {
 public:
  engine::Ref<engine::Joint> joint;

  // (the joint that broke, its break force)
  Moldwork::Event<engine::Joint*, float>& OnJointBreakEvent() { return onJointBreak; }

  void Awake() override;
  // The engine names the joint on this object that broke; it is still alive during the call.
  void OnJointBreak(engine::Joint* broken, float breakForce) override { Report(broken, breakForce); }
  // Raises the event for `broken` if it is one of this part's joints not yet reported.
  void Report(engine::Joint* broken, float breakForce);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "JointBreakEvent"; }

 private:
  Moldwork::Event<engine::Joint*, float> onJointBreak;
  std::vector<engine::Ref<engine::Joint>> pending_;
};
