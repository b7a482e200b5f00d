/*
 * Moves values from a start to an end over time, shaped by an ease or a curve. The factories build
 * a core holding a getter, a setter and the end value, hand it to the world's TweenRunner and
 * return a Tween handle that shares it. Nothing is applied at creation, so chained setters take
 * effect before the first step. The runner steps its cores from two world hooks, one for physics
 * and one for frames. Killing only marks a core; the runner removes marked ones at the end of its
 * next step, which lets callbacks create and kill tweens while the list is being walked.
 */
#include "engine/anim/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

// ---------------------------------------------------------------- eases

float EaseValue(Ease e, float t) {
  // Pinned ends: some of tweeny's formulas (exponential) miss 0 and 1 by a hair.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  using E = tweeny::easing;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return E::quadraticIn.run(t, 0.f, 1.f);
    case Ease::OutQuad:
      return E::quadraticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuad:
      return E::quadraticInOut.run(t, 0.f, 1.f);
    case Ease::InCubic:
      return E::cubicIn.run(t, 0.f, 1.f);
    case Ease::OutCubic:
      return E::cubicOut.run(t, 0.f, 1.f);
    case Ease::InOutCubic:
      return E::cubicInOut.run(t, 0.f, 1.f);
    case Ease::InQuart:
      return E::quarticIn.run(t, 0.f, 1.f);
    case Ease::OutQuart:
      return E::quarticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuart:
      return E::quarticInOut.run(t, 0.f, 1.f);
    case Ease::InQuint:
      return E::quinticIn.run(t, 0.f, 1.f);
    case Ease::OutQuint:
      return E::quinticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuint:
      return E::quinticInOut.run(t, 0.f, 1.f);
    case Ease::InSine:
      return E::sinusoidalIn.run(t, 0.f, 1.f);
    case Ease::OutSine:
      return E::sinusoidalOut.run(t, 0.f, 1.f);
    case Ease::InOutSine:
      return E::sinusoidalInOut.run(t, 0.f, 1.f);
    case Ease::InExpo:
      return E::exponentialIn.run(t, 0.f, 1.f);
    case Ease::OutExpo:
      return E::exponentialOut.run(t, 0.f, 1.f);
    case Ease::InOutExpo:
      return E::exponentialInOut.run(t, 0.f, 1.f);
    case Ease::InCirc:
      return E::circularIn.run(t, 0.f, 1.f);
    case Ease::OutCirc:
      return E::circularOut.run(t, 0.f, 1.f);
    case Ease::InOutCirc:
      return E::circularInOut.run(t, 0.f, 1.f);
    case Ease::InBack:
      return E::backIn.run(t, 0.f, 1.f);
    case Ease::OutBack:
      return E::backOut.run(t, 0.f, 1.f);
    case Ease::InOutBack:
      return E::backInOut.run(t, 0.f, 1.f);
    case Ease::InElastic:
      return E::elasticIn.run(t, 0.f, 1.f);
    case Ease::OutElastic:
      return E::elasticOut.run(t, 0.f, 1.f);
    case Ease::InOutElastic:
      return E::elasticInOut.run(t, 0.f, 1.f);
    case Ease::InBounce:
      return E::bounceIn.run(t, 0.f, 1.f);
    case Ease::OutBounce:
      return E::bounceOut.run(t, 0.f, 1.f);
    case Ease::InOutBounce:
      return E::bounceInOut.run(t, 0.f, 1.f);
  }
  // Reached only by a value outside the enum, which then behaves as linear.
  return t;
}

// ParseEase turns an index in this list into an Ease by a cast, so the order must match the enum
// exactly.
const std::vector<const char*>& EaseNames() {
  static const std::vector<const char*> names = {
      "Linear",    "InQuad",     "OutQuad",    "InOutQuad",    "InCubic",    "OutCubic",  "InOutCubic", "InQuart",
      "OutQuart",  "InOutQuart", "InQuint",    "OutQuint",     "InOutQuint", "InSine",    "OutSine",    "InOutSine",
      "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",     "OutBack",
      "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce"};
  return names;
}

// Accepts the names of EaseNames first, then tweeny's own. Matching is case-sensitive, and an
// unknown name gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
  const auto& n = EaseNames();
  for (size_t i = 0; i < n.size(); ++i)
    if (name == n[i]) return static_cast<Ease>(i);
  // tweeny's spelling: family + In / Out / InOut.
  static const char* families[] = {"quadratic",   "cubic",    "quartic", "quintic", "sinusoidal",
                                   "exponential", "circular", "back",    "elastic", "bounce"};
  // Runs parallel to families. Each family's In, Out and InOut must be consecutive enum values in
  // that order: "quarticOut" finds InQuart and adds 1 to reach OutQuart.
  static const Ease firsts[] = {Ease::InQuad, Ease::InCubic, Ease::InQuart, Ease::InQuint,   Ease::InSine,
                                Ease::InExpo, Ease::InCirc,  Ease::InBack,  Ease::InElastic, Ease::InBounce};
  if (name == "linear") return Ease::Linear;
  for (size_t f = 0; f < std::size(families); ++f) {
    std::string_view fam = families[f];
    if (name.substr(0, fam.size()) != fam) continue;
    std::string_view rest = name.substr(fam.size());
    int base = static_cast<int>(firsts[f]);
    if (rest == "In") return static_cast<Ease>(base);
    if (rest == "Out") return static_cast<Ease>(base + 1);
    if (rest == "InOut") return static_cast<Ease>(base + 2);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- core

namespace detail {

// The shared state of one tween. The handle writes its settings and the runner drives Step;
// subclasses supply the value. killed is final: a core never comes back from it, and complete is
// only set together with it.
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  float duration = 0;
  float delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Linear;
  std::optional<Curve> curve;
  TweenUpdate channel = TweenUpdate::Frame;
  bool ignoreTimeScale = false;
  Ref<Object> target, link;
  bool hasTarget = false, hasLink = false;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  bool started = false, killed = false, complete = false, paused = false;
  // Doubles with a hair of tolerance so 60 steps of 1/60 s end a 1 s tween on the 60th step.
  double delayDone = 0;
  // Time inside the current loop, without the delay; completedLoops counts the loops before it.
  double elapsed = 0;
  static constexpr double kEps = 1e-6;
  int completedLoops = 0;

  // A Ref is empty both when it was never set and when its object is gone. The has flags tell the
  // two apart, so a tween without owners counts as alive.
  bool OwnersAlive() const { return (!hasTarget || target) && (!hasLink || link); }
  bool Concerns(const Object* o) const { return (hasTarget && target.raw() == o) || (hasLink && link.raw() == o); }

  // A curve takes precedence over the named ease and, unlike it, does not have its values at 0 and
  // 1 pinned.
  float Eased(float p) const { return curve ? curve->Evaluate(p) : EaseValue(ease, p); }

  // Odd yoyo loops mirror the progress before easing, so the way back retraces the same path: 0.25
  // into the second loop evaluates the ease at 0.75.
  void ApplyProgress(float p) {
    bool backwards = loopType == LoopType::Yoyo && (completedLoops % 2 == 1);
    Apply(Eased(backwards ? 1.f - p : p));
  }

  void Kill() {
    if (killed) return;
    // Set before the callback runs, so a Kill from inside onKill returns at once.
    killed = true;
    if (!OwnersAlive()) return;  // its callbacks belong to an owner that is gone
    if (onKill) {
      // Calling a copy keeps the function alive even if the callback replaces onKill.
      auto f = onKill;
      f();
    }
  }

  void Step(float dt) {
    if (killed || paused) return;
    double step = dt;
    if (delayDone < delay) {
      delayDone += step;
      if (delayDone + kEps < delay) return;
      // Time beyond the delay counts towards the tween: delay 0.5 with 0.4 done and a step of 0.2
      // leaves about 0.1 to play.
      step = std::max(0.0, delayDone - delay);
      delayDone = delay;
    }
    // The start value is read once the delay is over, not at creation, so changes made in the
    // meantime are picked up.
    if (!started) {
      started = true;
      Capture();
      if (onStart) onStart();
      // Callbacks may kill the tween, so killed is checked after each one before the value is
      // touched again.
      if (killed) return;
    }
    elapsed += step;
    // One loop end per step at most when the tween has no length, so forever loops of
    // zero duration cannot spin.
    bool zeroDone = false;
    // A long step can end several loops: with duration 1 and 2.5 elapsed, two loops end here and
    // 0.5 is left for the third.
    while (!killed && (duration <= 0 ? !zeroDone : elapsed + kEps >= duration)) {
      // Must come before the count goes up, because ApplyProgress takes the yoyo direction from
      // completedLoops.
      ApplyProgress(1.f);
      ++completedLoops;
      zeroDone = true;
      if (onStepComplete) onStepComplete();
      if (killed) return;
      // A negative count never gets in here and loops forever. On the last loop both flags are set
      // before the callbacks, which therefore see an inactive, completed tween; onUpdate is not
      // called in this step.
      if (loops >= 0 && completedLoops >= loops) {
        complete = true;
        killed = true;
        if (onComplete) onComplete();
        if (onKill) onKill();
        return;
      }
      // The tolerance can end a loop slightly early, and the max keeps elapsed from going below
      // zero then.
      elapsed = duration > 0 ? std::max(0.0, elapsed - duration) : 0.0;
      if (loopType == LoopType::Incremental) Increment();
      if (duration <= 0) return;
    }
    if (killed) return;
    ApplyProgress(duration > 0 ? static_cast<float>(elapsed / duration) : 1.f);
    if (onUpdate) onUpdate();
  }

  // Jumps to the final value at once, ignoring any remaining delay and pause. Only onComplete and
  // onKill are called, not the start, update or step callbacks. An endless tween has no final
  // value and is simply killed where it stands.
  void Finish() {
    if (killed) return;
    if (loops < 0) {  // forever: nothing to finish
      Kill();
      return;
    }
    if (!OwnersAlive()) {
      killed = true;
      return;
    }
    if (!started) {
      started = true;
      Capture();
    }
    // Applies the shifts of the loops being skipped: a tween from 0 to 1 with 3 loops shifts twice
    // and ends at 3.
    if (loopType == LoopType::Incremental)
      for (int i = completedLoops; i < loops - 1; ++i) Increment();
    // Places the tween in its last loop so that yoyo gets the right direction: with 2 loops this
    // is 1, and the tween ends back at its start value.
    completedLoops = loops - 1;
    ApplyProgress(1.f);
    completedLoops = loops;
    complete = true;
    killed = true;
    if (onComplete) onComplete();
    if (onKill) onKill();
  }

  // Subclass contract: Capture runs once before the first Apply, Apply writes the value for an
  // eased progress, and Increment moves the range on by one loop.
  virtual void Capture() = 0;
  virtual void Apply(float eased) = 0;
  virtual void Increment() = 0;
};

namespace {

// t is not clamped, because back and elastic eases go outside 0 to 1: from 10 to 20, 1.1 gives 21.
template <class T>
T LerpValue(const T& a, const T& b, float t) {
  return a + (b - a) * t;
}

// From the getter's value at the start to a fixed end, written through the setter.
template <class T>
class ValueTween : public TweenCore {
 public:
  std::function<T()> get;
  std::function<void(const T&)> set;
  T from{}, to{};
  // Set when the caller supplied from. The getter may then be empty, so Capture must not call it.
  bool fixedFrom = false;

  void Capture() override {
    if (!fixedFrom) from = get();
  }
  void Apply(float e) override { set(LerpValue(from, to, e)); }
  // The next loop starts where this one ended and covers the same distance: 2 to 5 becomes 5 to 8.
  void Increment() override {
    T change = to - from;
    from = to;
    to = to + change;
  }
};

class QuatTween : public TweenCore {
 public:
  std::function<Quat()> get;
  std::function<void(const Quat&)> set;
  Quat from{1, 0, 0, 0}, to{1, 0, 0, 0};

  void Capture() override { from = get(); }
  // glm's slerp takes the short way and extrapolates for eases that overshoot.
  void Apply(float e) override { set(glm::normalize(glm::slerp(from, to, e))); }
  // delta is the rotation one loop adds, applied again on top of the old end: 0 to 90 degrees
  // becomes 90 to 180. Normalizing keeps rounding errors from building up over many loops.
  void Increment() override {
    Quat delta = to * glm::inverse(from);
    from = to;
    to = glm::normalize(delta * to);
  }
};

World* WorldOf(Transform* t) { return t ? t->world() : nullptr; }

// Falls back to the current world. With none at all it logs an error and returns an empty handle,
// on which the setters do nothing.
Tween Launch(World* w, std::shared_ptr<TweenCore> core) {
  if (!w) w = World::Current();
  if (!w) {
    Log::Error("Tween created with no world");
    return Tween();
  }
  w->Service<TweenRunner>().Add(core);
  return Tween(std::move(core));
}

template <class T>
Tween TransformValue(Transform* t, T to, float duration, std::function<T(Transform*)> get,
                     std::function<void(Transform*, const T&)> set) {
  if (!t) return Tween();
  auto c = std::make_shared<ValueTween<T>>();
  Ref<Transform> ref(t);
  // The getter needs no null check: it runs only from Capture, after the owner check has found the
  // target alive.
  c->get = [ref, get] { return get(ref.get()); };
  // The setter does check, since a callback earlier in the same step could have destroyed the
  // transform.
  c->set = [ref, set](const T& v) {
    if (Transform* tr = ref.get()) set(tr, v);
  };
  c->to = to;
  c->duration = duration;
  c->target.Reset(t);
  c->hasTarget = true;
  return Launch(WorldOf(t), c);
}

Tween TransformQuat(Transform* t, Quat to, float duration, bool world) {
  if (!t) return Tween();
  auto c = std::make_shared<QuatTween>();
  Ref<Transform> ref(t);
  c->get = [ref, world] { return world ? ref->rotation() : ref->localRotation(); };
  c->set = [ref, world](const Quat& q) {
    if (Transform* tr = ref.get()) world ? tr->SetRotation(q) : tr->SetLocalRotation(q);
  };
  c->to = glm::normalize(to);
  c->duration = duration;
  c->target.Reset(t);
  c->hasTarget = true;
  return Launch(WorldOf(t), c);
}

// Fast slerps and so takes the short way round. Other modes interpolate the Euler angles one by
// one, so 0 to 360 makes a full turn where a quaternion would not move at all.
Tween TransformRotate(Transform* t, const Vec3& euler, float duration, RotateMode mode, bool world) {
  if (mode == RotateMode::Fast) return TransformQuat(t, Euler(euler), duration, world);
  return TransformValue<Vec3>(
      t, euler, duration, [world](Transform* tr) { return world ? tr->eulerAngles() : tr->localEulerAngles(); },
      [world](Transform* tr, const Vec3& e) { world ? tr->SetRotation(Euler(e)) : tr->SetLocalRotation(Euler(e)); });
}

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------- handle

Tween& Tween::SetEase(Ease e) {
  if (core_) {
    core_->ease = e;
    // Without this an earlier curve would still override the new ease.
    core_->curve.reset();
  }
  return *this;
}
Tween& Tween::SetEase(Curve c) {
  if (core_) core_->curve = std::move(c);
  return *this;
}
Tween& Tween::SetDelay(float s) {
  if (core_) core_->delay = std::max(0.f, s);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    // Any negative count means forever and is stored as -1; 0 becomes 1, so a tween plays at least
    // once.
    core_->loops = loops < 0 ? -1 : std::max(1, loops);
    core_->loopType = type;
  }
  return *this;
}
// ignoreTimeScale matters on the Frame channel only; the runner gives physics tweens the fixed
// step either way.
Tween& Tween::SetUpdate(TweenUpdate channel, bool ignoreTimeScale) {
  if (core_) {
    core_->channel = channel;
    core_->ignoreTimeScale = ignoreTimeScale;
  }
  return *this;
}
// Ties the tween to an owner's lifetime besides its target's: when either is gone, the runner
// drops the tween without callbacks. Passing null removes the link.
Tween& Tween::SetLink(const Object* owner) {
  if (core_) {
    core_->link.Reset(const_cast<Object*>(owner));
    core_->hasLink = owner != nullptr;
  }
  return *this;
}
Tween& Tween::OnStart(std::function<void()> f) {
  if (core_) core_->onStart = std::move(f);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> f) {
  if (core_) core_->onUpdate = std::move(f);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> f) {
  if (core_) core_->onStepComplete = std::move(f);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> f) {
  if (core_) core_->onComplete = std::move(f);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> f) {
  if (core_) core_->onKill = std::move(f);
  return *this;
}

void Tween::Kill(bool complete) {
  if (!core_) return;
  auto keep = core_;  // callbacks may drop the last handle
  if (complete)
    keep->Finish();
  else
    keep->Kill();
}
// A paused tween stays in the runner and keeps its progress; a delay still running stops counting
// as well. IsActive remains true.
void Tween::Pause() {
  if (core_) core_->paused = true;
}
void Tween::Play() {
  if (core_) core_->paused = false;
}
bool Tween::IsActive() const { return core_ && !core_->killed; }
bool Tween::IsComplete() const { return core_ && core_->complete; }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused; }
float Tween::Duration() const { return core_ ? core_->duration : 0.f; }
float Tween::Elapsed() const { return core_ ? static_cast<float>(core_->elapsed) : 0.f; }
int Tween::CompletedLoops() const { return core_ ? core_->completedLoops : 0; }

// ---------------------------------------------------------------- factories

Tween Tweens::Move(Transform* t, const Vec3& to, float d) {
  return detail::TransformValue<Vec3>(
      t, to, d, [](Transform* tr) { return tr->position(); }, [](Transform* tr, const Vec3& p) { tr->SetPosition(p); });
}
Tween Tweens::LocalMove(Transform* t, const Vec3& to, float d) {
  return detail::TransformValue<Vec3>(
      t, to, d, [](Transform* tr) { return tr->localPosition(); },
      [](Transform* tr, const Vec3& p) { tr->SetLocalPosition(p); });
}
// e is in world space here and in the parent's space for LocalRotate; the last argument makes the
// choice.
Tween Tweens::Rotate(Transform* t, const Vec3& e, float d, RotateMode m) {
  return detail::TransformRotate(t, e, d, m, true);
}
Tween Tweens::LocalRotate(Transform* t, const Vec3& e, float d, RotateMode m) {
  return detail::TransformRotate(t, e, d, m, false);
}
Tween Tweens::RotateQuaternion(Transform* t, const Quat& q, float d) { return detail::TransformQuat(t, q, d, true); }
Tween Tweens::LocalRotateQuaternion(Transform* t, const Quat& q, float d) {
  return detail::TransformQuat(t, q, d, false);
}
Tween Tweens::Scale(Transform* t, const Vec3& to, float d) {
  return detail::TransformValue<Vec3>(
      t, to, d, [](Transform* tr) { return tr->localScale(); },
      [](Transform* tr, const Vec3& s) { tr->SetLocalScale(s); });
}

// No target is set, so the tween runs until it ends or is killed. Use SetLink if the callbacks
// capture an object that may go away earlier.
Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float d, World* w) {
  auto c = std::make_shared<detail::ValueTween<float>>();
  c->get = std::move(getter);
  c->set = [s = std::move(setter)](const float& v) { s(v); };
  c->to = to;
  c->duration = d;
  return detail::Launch(w, c);
}

// The start value is given, so no getter is set and fixedFrom keeps Capture from calling it.
Tween Tweens::Float(float from, float to, float d, std::function<void(float)> setter, World* w) {
  auto c = std::make_shared<detail::ValueTween<float>>();
  c->set = [s = std::move(setter)](const float& v) { s(v); };
  c->from = from;
  c->fixedFrom = true;
  c->to = to;
  c->duration = d;
  return detail::Launch(w, c);
}

// Finds tweens whose target or link is exactly this object. The transform factories set the
// Transform as target, so its GameObject matches only if it was linked. Returns how many were
// killed, 0 for null or when the world has no runner.
int Tweens::Kill(const Object* o, bool complete) {
  if (!o) return 0;
  World* w = nullptr;
  if (auto* g = dynamic_cast<const GameObject*>(o))
    w = g->world();
  else if (auto* c = dynamic_cast<const Component*>(o))
    w = c->world();
  if (!w) w = World::Current();
  auto* r = w ? w->FindService<TweenRunner>() : nullptr;
  return r ? r->Kill(o, complete) : 0;
}

int Tweens::KillAll(World& w) {
  auto* r = w.FindService<TweenRunner>();
  return r ? r->KillAll() : 0;
}

// ---------------------------------------------------------------- runner

TweenRunner::TweenRunner(World& w) : world_(w) {
  // Physics tweens get the same delta for scaled and unscaled time.
  fixedHook_ =
      w.AddHook(Phase::FixedTweens, 0, [this] { Step(TweenUpdate::Physics, Time::deltaTime, Time::deltaTime); });
  frameHook_ = w.AddHook(Phase::Animation, kFrameOrder,
                         [this] { Step(TweenUpdate::Frame, Time::deltaTime, Time::unscaledDeltaTime); });
}

TweenRunner::~TweenRunner() {
  // Both hooks capture this, so they must not outlive the runner.
  world_.RemoveHook(fixedHook_);
  world_.RemoveHook(frameHook_);
}

void TweenRunner::Add(std::shared_ptr<detail::TweenCore> t) { tweens_.push_back(std::move(t)); }

void TweenRunner::Step(TweenUpdate channel, float scaledDt, float unscaledDt) {
  // Snapshot: tweens created by callbacks join the next run.
  size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    auto t = tweens_[i];  // a callback may add tweens and reallocate the list
    if (t->killed || t->channel != channel) continue;
    if (!t->OwnersAlive()) {
      t->killed = true;  // silently: the callbacks belong to the dead owner
      continue;
    }
    // Only frame tweens can run on unscaled time, for example to keep moving while the game's time
    // scale is 0.
    float dt = channel == TweenUpdate::Frame && t->ignoreTimeScale ? unscaledDt : scaledDt;
    // An exception from a callback, getter or setter ends that one tween, without onKill, and the
    // others still get their step.
    try {
      t->Step(dt);
    } catch (const std::exception& e) {
      t->killed = true;
      Log::Exception(e);
    }
  }
  // Erasing waits until the loop is done so that its indices stay valid; it clears killed tweens
  // of both channels.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->killed; }), tweens_.end());
}

int TweenRunner::Kill(const Object* o, bool complete) {
  int n = 0;
  // Works on a copy because callbacks may add to tweens_. The flag is checked again for each
  // entry, as an earlier callback may have killed a later tween.
  auto list = tweens_;
  for (auto& t : list)
    if (!t->killed && t->Concerns(o)) {
      complete ? t->Finish() : t->Kill();
      ++n;
    }
  return n;
}

// Kills without jumping to the end values. Tweens that onKill callbacks create are not in the copy
// and survive.
int TweenRunner::KillAll() {
  int n = 0;
  auto list = tweens_;
  for (auto& t : list)
    if (!t->killed) {
      t->Kill();
      ++n;
    }
  return n;
}

// Killed tweens stay in the list until the next step, so its size would count too many.
size_t TweenRunner::activeCount() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->killed; }));
}

}  // namespace engine
