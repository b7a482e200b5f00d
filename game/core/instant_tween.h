// A frame-driven value tween: the owner calls Update() from its own per-frame code; the tween
// does nothing by itself. It runs on game (scaled) time, so it slows during a hit stop and
// stops while the game is paused.
//
// Decisions:
// - startTime 0 means "not started", as the game's tweens always begin after the first frame;
//   a tween first updated at game time 0 therefore starts at its second update.
// - A zero duration completes on the first update.
#pragma once

#include <optional>

#include "engine/anim/curve.h"
#include "engine/core/time.h"
#include "game/core/event.h"

namespace Moldwork {

template <class T>
class InstantTween {
 public:
  InstantTween(T from_, T to_, float duration_, std::optional<engine::Curve> curve_ = std::nullopt)
      : from(from_),
        to(to_),
        duration(duration_),
        curve(curve_ ? std::move(*curve_) : engine::Curve::Linear(0, 0, 1, 1)),
        value_(from_) {}
  virtual ~InstantTween() = default;

  T from, to;
  float duration;
  engine::Curve curve;
  float startTime = 0;
  float currentTime = 0;
  float elapsedTime = 0;
  float progress = 0;

  Event<>& OnUpdate() { return onUpdate_; }
  Event<>& OnCompleted() { return onCompleted_; }

  T Value() const { return value_; }
  void SetValue(const T& v) { value_ = v; }
  bool IsDone() const { return progress >= 1.f; }
  // Runs again from the start towards a new end, as a fresh tween with the same curve and
  // listeners would: an owner that tweens often keeps one and allocates nothing per run.
  void Restart(T from_, T to_, float duration_) {
    from = from_;
    to = to_;
    duration = duration_;
    startTime = currentTime = elapsedTime = progress = 0;
    value_ = from_;
  }
  float GetCurvedProgress() const { return curve.Evaluate(progress); }

  void Update() { Update(static_cast<float>(engine::Time::time)); }
  void Update(float time) {
    if (progress >= 1.f) return;
    if (startTime == 0) startTime = time;
    currentTime = time;
    elapsedTime = currentTime - startTime;
    progress = duration > 0 ? engine::Clamp01(elapsedTime / duration) : 1.f;
    value_ = Lerp(from, to, GetCurvedProgress());
    onUpdate_.Invoke();
    if (progress >= 1.f) onCompleted_.Invoke();
  }

 protected:
  virtual T Lerp(const T& a, const T& b, float value) const = 0;

 private:
  T value_;
  Event<> onUpdate_;
  Event<> onCompleted_;
};

class InstantTweenFloat : public InstantTween<float> {
 public:
  using InstantTween<float>::InstantTween;

 protected:
  float Lerp(const float& a, const float& b, float value) const override { return a + (b - a) * value; }
};

}  // namespace Moldwork
