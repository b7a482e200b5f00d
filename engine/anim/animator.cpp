/*
 * Keeps a play time per animator and writes the pose for that time through a ClipBinding, while
 * AnimationSystem drives animators and timelines from two hooks in the animation phase. An
 * animator enters the system's list in OnEnable and leaves it in OnDisable. The lists hold raw
 * pointers, so leaving is what keeps a pass from touching a dead component.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/timeline.h"
#include "engine/assets/archive.h"
#include "engine/core/time.h"

namespace engine {

// ---------------------------------------------------------------- Animator

void Animator::Play(std::shared_ptr<AnimationClip> clip) {
  if (!clip) {
    Stop();
    return;
  }
  clip_ = std::move(clip);
  time_ = 0;
  // The next Advance consumes this flag and writes time 0 again instead of stepping past the first
  // pose.
  skipAdvance_ = true;
  binding_ = ClipBinding(clip_, transform());
  if (isActiveAndEnabled()) ApplyPose();
}

void Animator::Stop() {
  clip_.reset();
  binding_ = ClipBinding();
  time_ = 0;
}

// Keeps the play time. Building a binding also sends component floats their value at time 0, which
// stands until the next pose is applied.
void Animator::Rebind() {
  if (clip_) binding_ = ClipBinding(clip_, transform());
}

bool Animator::isPlaying() const { return clip_ && (clip_->loop || time_ < clip_->length); }

void Animator::SetTime(float t) {
  time_ = std::max(0.f, t);
  if (isActiveAndEnabled()) ApplyPose();
}

// A clip without length counts as finished (1), no clip as 0.
float Animator::normalizedTime() const {
  if (!clip_ || clip_->length <= 0) return clip_ ? 1.f : 0.f;
  return time_ / clip_->length;
}

void Animator::Advance(float dt) {
  if (!clip_) return;
  if (skipAdvance_) {
    skipAdvance_ = false;
  } else {
    // Time may run past the clip's length; LocalTime wraps or clamps it when sampling. With a
    // negative speed it stops at 0, even for a looping clip.
    time_ += dt * speed_;
    if (time_ < 0) time_ = 0;
  }
  ApplyPose();
}

void Animator::ApplyPose() {
  if (clip_) binding_.Apply(clip_->LocalTime(time_));
}

// A clip already started by a Play call before waking is not replaced by the default.
void Animator::Awake() {
  if (defaultClip_ && playAutomatically_ && !clip_) Play(defaultClip_);
}

void Animator::OnEnable() {
  world()->Service<AnimationSystem>().Add(this);
  // Played while disabled: show the first pose now that we are evaluated.
  if (clip_ && skipAdvance_) ApplyPose();
}

void Animator::OnDisable() {
  if (auto* s = world()->FindService<AnimationSystem>()) s->Remove(this);
}

void Animator::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("clip", defaultClip_);
  ar.Field("speed", speed_);
  ar.Field("playAutomatically", playAutomatically_);
  ar.EnumField("updateMode", updateMode_, {"Normal", "UnscaledTime"});
}

// ---------------------------------------------------------------- AnimationSystem

template <class T>
void AnimationSystem::List<T>::Add(T* p) {
  // A duplicate entry would advance the same animator twice per frame.
  if (std::find(items.begin(), items.end(), p) == items.end()) items.push_back(p);
}

template <class T>
void AnimationSystem::List<T>::Remove(T* p) {
  auto it = std::find(items.begin(), items.end(), p);
  if (it == items.end()) return;
  // Erasing during a pass would shift later members down and make the loop skip one, so the slot
  // is only cleared.
  if (iterating) {
    *it = nullptr;
    holes = true;
  } else {
    items.erase(it);
  }
}

template <class T>
template <class F>
void AnimationSystem::List<T>::ForEach(F&& f) {
  // A count rather than a flag, so that a nested pass does not compact the list under the outer
  // one.
  ++iterating;
  // Members added during the pass join the next one.
  size_t n = items.size();
  for (size_t i = 0; i < n; ++i)
    if (T* p = items[i]) f(p);
  if (--iterating == 0 && holes) {
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    holes = false;
  }
}

AnimationSystem::AnimationSystem(World& w) : world_(w) {
  animatorHook_ = w.AddHook(Phase::Animation, kAnimatorOrder, [this] {
    animators_.ForEach([](Animator* a) {
      float dt = a->updateMode() == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
      a->Advance(dt);
    });
  });
  timelineHook_ = w.AddHook(Phase::Animation, kTimelineOrder, [this] {
    timelines_.ForEach([](TimelinePlayer* t) { t->Tick(Time::deltaTime, Time::unscaledDeltaTime); });
  });
}

// Both hooks capture this object, so they must go before it does.
AnimationSystem::~AnimationSystem() {
  world_.RemoveHook(animatorHook_);
  world_.RemoveHook(timelineHook_);
}

void AnimationSystem::Add(Animator* a) { animators_.Add(a); }
void AnimationSystem::Remove(Animator* a) { animators_.Remove(a); }
void AnimationSystem::Add(TimelinePlayer* t) { timelines_.Add(t); }
void AnimationSystem::Remove(TimelinePlayer* t) { timelines_.Remove(t); }
// Skips slots cleared during a running pass.
size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(
      std::count_if(animators_.items.begin(), animators_.items.end(), [](auto* p) { return p; }));
}

}  // namespace engine
