// The Animator: plays one clip at a time on the object tree below it; and the per-world system
// that evaluates animators and timelines once per frame.
//
// Decisions:
// - No blending and no state machine: Play(clip) replaces the current clip and starts it at
//   time 0, and the pose at time 0 is written at once, so nothing shows the old pose for a
//   frame. The frame in which Play was called does not advance the clip; the next one does.
// - Evaluated in Phase::Animation (after routines, before LateUpdate) on scaled frame time
//   (Time::deltaTime x speed), or unscaled time when updateMode is UnscaledTime.
// - Disabling the animator (or deactivating its object) stops evaluation and leaves the pose as
//   it is: a ragdoll takes over from the last animated pose. Enabling it again continues the
//   current clip from where it stopped.
// - normalizedTime is time / length and is not wrapped: a looping clip reads 2.5 in the middle
//   of its third pass. isPlaying is true while a clip is set and either loops or has not reached
//   its end.
// - Tracks are bound by path when the clip starts (ClipBinding); Rebind() after the tree changed.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

class TimelinePlayer;

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator final : public Component {
 public:
  // Starts `clip` from time 0 (null = Stop()).
  void Play(std::shared_ptr<AnimationClip> clip);
  // Forgets the clip; the pose stays where it is.
  void Stop();
  void Rebind();

  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  bool hasClip() const { return clip_ != nullptr; }
  bool isPlaying() const;
  float time() const { return time_; }
  // Jumps to a play time and writes that pose (when active and enabled).
  void SetTime(float t);
  float normalizedTime() const;
  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void SetUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }
  const ClipBinding& binding() const { return binding_; }

  // One evaluation step of `dt` play seconds (the system calls this with the frame's time).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Fields: "clip" (played when the animator first wakes, if playAutomatically), "speed",
  // "playAutomatically", "updateMode" ("Normal" | "UnscaledTime").
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Animator"; }

 private:
  void ApplyPose();

  std::shared_ptr<AnimationClip> clip_;
  std::shared_ptr<AnimationClip> defaultClip_;
  ClipBinding binding_;
  float time_ = 0;
  float speed_ = 1;
  bool playAutomatically_ = true;
  bool skipAdvance_ = false;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
};

// Evaluates the world's enabled animators, then its playing timelines, in Phase::Animation.
class AnimationSystem : public WorldService {
 public:
  static constexpr int kAnimatorOrder = 0;
  static constexpr int kTimelineOrder = 10;

  explicit AnimationSystem(World& w);
  ~AnimationSystem() override;

  void Add(Animator* a);
  void Remove(Animator* a);
  void Add(TimelinePlayer* t);
  void Remove(TimelinePlayer* t);
  size_t animatorCount() const;

 private:
  template <class T>
  struct List {
    std::vector<T*> items;
    int iterating = 0;
    bool holes = false;
    void Add(T* p);
    void Remove(T* p);
    template <class F>
    void ForEach(F&& f);
  };
  World& world_;
  int animatorHook_ = 0;
  int timelineHook_ = 0;
  List<Animator> animators_;
  List<TimelinePlayer> timelines_;
};

}  // namespace engine
