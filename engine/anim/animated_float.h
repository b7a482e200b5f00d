// How a component lets clips (and timelines) drive its float fields.
//
// A component opts in by also deriving from AnimatedFloatTarget:
//
//   class EyeLid : public engine::Behaviour, public engine::AnimatedFloatTarget {
//     bool SetAnimatedFloat(std::string_view name, float v) override {
//       if (name == "openProgress") { openProgress_ = std::clamp(v, 0.f, 1.f); return true; }
//       return false;
//     }
//   };
//
// A clip's float track names an object path, optionally a component type name (TypeName()),
// and a property. When the clip is bound, the components on that object are asked in attach
// order; the first that accepts the property (returns true) becomes the track's target and
// receives the sampled value every evaluation from then on. Nobody accepting it leaves the
// track unbound: ignored, like a bone track whose path does not exist.
//
// The engine's own Transform has no such mixin; tracks naming component "Transform" accept
// localPosition.x|y|z, localScale.x|y|z and localEulerAngles.x|y|z instead.
#pragma once

#include <string_view>

namespace engine {

class AnimatedFloatTarget {
 public:
  virtual ~AnimatedFloatTarget() = default;
  // Sets a named float; returns false for names this component does not animate.
  virtual bool SetAnimatedFloat(std::string_view name, float value) = 0;
};

}  // namespace engine
