// Tweens: moves, rotations, scales and floats over time with an ease, a delay, loops and
// callbacks, run by a per-world runner on the frame or the physics-step channel.
//
//   Tweens::Move(cage, pos, 1.5f).SetEase(Ease::InOutSine).SetDelay(0.5f)
//       .SetUpdate(TweenUpdate::Physics).OnComplete([this] { YoyoLoop2(); });
//   Tweens::LocalRotate(t, {0, 360, 0}, 2, RotateMode::Beyond360).SetLoops(-1);
//   Tween wave = Tweens::To([&] { return r; }, [&](float v) { r = v; }, 1.f, 0.6f).SetLink(this);
//
// Decisions:
// - Eases are tweeny's (every one it ships, in the usual In/Out/InOut naming), Linear by
//   default; a Curve over [0, 1] may replace the ease. Eases that overshoot (Back, Elastic) are
//   applied unclamped.
// - The start value is read when the tween starts, that is after its delay, so a delayed move
//   starts from wherever the object is by then. The delay runs once, not per loop.
// - Loops: count N (1 = play once, -1 = forever). Restart jumps back to the start; Yoyo plays
//   every second loop backwards (the ease mirrored in time); Incremental shifts start and end by
//   the change each loop. Time left over at the end of a loop carries into the next, so loops
//   and delays keep exact timing at any frame rate.
// - Channels: Frame advances in Phase::Animation by scaled frame time (unscaled when
//   ignoreTimeScale); Physics advances in Phase::FixedTweens by the fixed step, so it stops
//   with physics at time scale 0. A tween takes its first step at its channel's next run after
//   it was created; tweens created during a run join the next one.
// - Rotate, Fast: the shortest turn to the target (slerp). Beyond360: the Euler angles, read
//   back in [0, 360), are lerped per component to the target as given, so (0, 360, 0) turns a
//   full circle.
// - Lifetime: a tween on a transform dies with it; SetLink(owner) also ties it to another
//   object. A tween whose target or link is destroyed is dropped at its next step without any
//   callback (the callbacks usually capture that owner). Kill() stops where it is, calling only
//   OnKill; Kill(true) / Complete() jump to the end and call OnComplete. A tween looping forever
//   cannot be completed; Kill(true) just kills it.
// - Callbacks run inside the runner's step and may create or kill tweens, including their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// clang-format off
enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on
// Eased progress of linear progress t in [0, 1] (0 -> 0, 1 -> 1).
float EaseValue(Ease e, float t);
// Names in enum order, for EnumField ("Linear", "InQuad", ...).
const std::vector<const char*>& EaseNames();
// Accepts the names above and tweeny's own ("quadraticIn", "bounceInOut", ...).
std::optional<Ease> ParseEase(std::string_view name);

enum class LoopType { Restart, Yoyo, Incremental };
enum class TweenUpdate { Frame, Physics };
enum class RotateMode { Fast, Beyond360 };

namespace detail {
class TweenCore;
}

// Handle to a running tween. Copies share the tween; an empty or finished handle is inert.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> c) : core_(std::move(c)) {}

  // Settings: call right after creating the tween (before its first step).
  Tween& SetEase(Ease e);
  Tween& SetEase(Curve c);
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetUpdate(TweenUpdate channel, bool ignoreTimeScale = false);
  Tween& SetLink(const Object* owner);
  Tween& OnStart(std::function<void()> f);
  Tween& OnUpdate(std::function<void()> f);
  Tween& OnStepComplete(std::function<void()> f);
  Tween& OnComplete(std::function<void()> f);
  Tween& OnKill(std::function<void()> f);

  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  bool IsActive() const;    // created and neither killed nor completed
  bool IsComplete() const;  // ran (or was completed) to its end
  bool IsPlaying() const;   // active and not paused
  float Duration() const;   // one loop, seconds
  float Elapsed() const;    // inside the current loop, seconds
  int CompletedLoops() const;
  explicit operator bool() const { return IsActive(); }
  bool operator==(const Tween& o) const { return core_ == o.core_; }

 private:
  std::shared_ptr<detail::TweenCore> core_;
};

struct Tweens {
  // Transforms. The world is the transform's.
  static Tween Move(Transform* t, const Vec3& to, float duration);
  static Tween LocalMove(Transform* t, const Vec3& to, float duration);
  static Tween Rotate(Transform* t, const Vec3& eulerTo, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Transform* t, const Vec3& eulerTo, float duration, RotateMode mode = RotateMode::Fast);
  static Tween RotateQuaternion(Transform* t, const Quat& to, float duration);
  static Tween LocalRotateQuaternion(Transform* t, const Quat& to, float duration);
  static Tween Scale(Transform* t, const Vec3& to, float duration);
  static Tween Scale(Transform* t, float to, float duration) { return Scale(t, Vec3(to), duration); }
  // Floats: from getter() at the start to `to`. World: `world`, else the current world.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
                  World* world = nullptr);
  // Floats between fixed ends.
  static Tween Float(float from, float to, float duration, std::function<void(float)> setter, World* world = nullptr);

  // Kills every tween whose target or link is `o` (DOKill). Returns how many.
  static int Kill(const Object* o, bool complete = false);
  static int KillAll(World& w);
};

// The per-world runner (world.Service<TweenRunner>()).
class TweenRunner : public WorldService {
 public:
  static constexpr int kFrameOrder = 20;  // Phase::Animation, after animators and timelines

  explicit TweenRunner(World& w);
  ~TweenRunner() override;

  void Add(std::shared_ptr<detail::TweenCore> t);
  // Advances one channel by dt (the hooks call this; tests may too).
  void Step(TweenUpdate channel, float scaledDt, float unscaledDt);
  int Kill(const Object* o, bool complete);
  int KillAll();
  size_t activeCount() const;

 private:
  World& world_;
  int fixedHook_ = 0;
  int frameHook_ = 0;
  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
};

}  // namespace engine
