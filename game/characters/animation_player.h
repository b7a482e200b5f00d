// Plays one character clip at a time on a character's animator. Clips are named by
// AnimationType, found through the main system's resource manager on first use and kept for
// the player's lifetime; a routine reports when a played clip's length has elapsed.
//
// Decisions:
// - The engine's animator plays one clip without blending, which is what a single-clip graph
//   is: Play starts the clip at time 0 and Stop forgets it, leaving the pose where it was (the
//   ragdoll takes over from it).
// - Every failure is logged and leaves the player as it was; a clip that failed to load is not
//   recorded, so the next Play of that name tries again.
// - The clips are found through the main system's resource manager; a scene without a main
//   system (the playable build) is served by a ResourceManager of its own, the first one found
//   in the world.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Animator;
class AnimationClip;
}  // namespace engine

// The character clips; the numbers appear in content and never change.
enum class AnimationType : int {
  None = 0,
  Angry = 1,
  BaseballCatcherIdle = 2,
  BaseballUmpireIdle = 3,
  BmxRider = 4,
  Boudachi = 5,
  BoxingIdle = 6,
  Clapping = 7,
  DancingMaraschino = 8,
  FallingDown = 9,
  Fight = 10,
  Flair = 11,
  GangnamStyle = 12,
  GiveMoney = 13,
  GoalKeeperIdle = 14,
  GodFlying = 15,
  GoofyRunning = 16,
  Guitar = 17,
  Hanging = 18,
  HangingIdle = 19,
  HeadShake = 20,
  HeadSpinning = 21,
  Idle1 = 22,
  Idle2 = 23,
  JumpingJacks = 24,
  Kneeling = 25,
  MeleeAttackCombo = 26,
  NeutralIdle = 27,
  OverheadSquat = 28,
  Peek = 29,
  Praying = 30,
  PrayingDown = 31,
  Punching = 32,
  SittingIdle = 33,
  SittingPraying = 34,
  Situps = 35,
  SwingSword = 36,
  SwordImpact = 37,
  Talking1 = 38,
  Talking2 = 39,
  Talking3 = 40,
  Talking4 = 41,
  Terrified = 42,
  TreadingWater = 43,
  Walk = 44,
  SittingScared = 45,
  Surprised = 46,
  BackingAway = 47,
  Surprised2 = 48,
  Victory = 49,
  SurprisedSitUp = 50,
  SwordRun = 51,
  SwordAndShieldWalk = 52,
  PouncerPounceShort = 53,
  PouncerFire = 54,
  PouncerForward = 55,
  PouncerPounce = 56,
  Dying = 57,
  LayingShrugging = 58,
  Laying = 59,
};
inline constexpr int kAnimationTypeCount = 60;

// "Idle1" for AnimationType::Idle1, "None" for None, "" for values outside the enumeration.
std::string NameOf(AnimationType type);
// Reads a clip by its name ("Idle1") or number, writes its number.
void AnimationTypeField(engine::Archive& ar, const char* name, AnimationType& value);

class AnimationPlayer : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> animator;
  std::function<void(AnimationType)> OnAnimationFinished;

  void Play(AnimationType name);
  void Stop();
  void StopAnimator();
  bool IsActiveAnimator() const;
  bool IsPlaying() const;
  bool IsAfterLoad() const { return isAfterLoad; }
  // Clips loaded so far (tests).
  const std::map<AnimationType, std::shared_ptr<engine::AnimationClip>>& Animations() const { return animations; }

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "AnimationPlayer"; }

 private:
  void Load(AnimationType name);
  engine::Routine CoWaitForEnd(float length, AnimationType name);

  std::map<AnimationType, std::shared_ptr<engine::AnimationClip>> animations;
  bool playableGraph = false;
  engine::RoutineHandle playingCoroutine;
  bool isAfterLoad = false;
  bool playedOnce = false;
};
