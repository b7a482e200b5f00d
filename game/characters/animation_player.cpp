/*
 * Plays clips by AnimationType and reports when each has run its length. Play takes the clip from
 * the cache or loads it, stops whatever was running, then starts the clip together with a routine
 * that waits for its end. Stop cancels both, so an interrupted clip is never reported as finished.
 * Loading needs a resource manager, which Play checks before anything else. The helpers at the top
 * turn clip numbers into names for lookup and content.
 */
#include "game/characters/animation_player.h"

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/humanoid.h"
#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "game/core/main_system.h"

std::string NameOf(AnimationType type) {
  int v = static_cast<int>(type);
  if (v == 0) return "None";
  if (v < 0 || v > engine::humanoid::kClipCount) return "";
  // The name table has no entry for None, so numbers are shifted by one: Idle1 = 22 reads index
  // 21.
  return std::string(engine::humanoid::kClipNames[static_cast<size_t>(v - 1)]);
}

// Content names clips by their names ("Idle1") or numbers.
void AnimationTypeField(engine::Archive& ar, const char* name, AnimationType& value) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    n.reserve(kAnimationTypeCount);
    for (int v = 0; v < kAnimationTypeCount; ++v) n.push_back(NameOf(static_cast<AnimationType>(v)));
    return n;
  }();
  // These pointers refer to the characters held in names, so names must outlive this list and stay
  // unchanged; both are static. A name's index equals its enum number.
  static const std::vector<const char*> views = [] {
    std::vector<const char*> v;
    v.reserve(names.size());
    for (const std::string& n : names) v.push_back(n.c_str());
    return v;
  }();
  ar.EnumField(name, value, views);
}

namespace {
// The main system's resource list; a scene without one (the playable build) may carry its own.
Moldwork::ResourceManager* GameResources() {
  if (Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton()) return m->ResourceManager();
  engine::World* w = engine::World::Current();
  return w ? w->FindObjectOfType<Moldwork::ResourceManager>() : nullptr;
}
}  // namespace

void AnimationPlayer::Play(AnimationType name) {
  // The requested name is not kept here, only the fact that Play came without a resource manager.
  if (!GameResources()) {
    isAfterLoad = true;
    return;
  }
  if (!animator) {
    engine::Log::Error("Animator is not assigned.");
    return;
  }
  if (!animations.contains(name)) Load(name);
  // Load returns no result, so this lookup is the success test. It comes before Stop, which lets
  // the current clip continue when the requested one cannot be loaded.
  auto it = animations.find(name);
  if (it == animations.end() || !it->second) {
    engine::Log::Errorf("Animation {} is not loaded.", NameOf(name));
    return;
  }
  // Also cancels the previous wait, which would otherwise report the old clip's end while the new
  // one plays.
  Stop();
  // Joints measure their limits from the pose they are first built in: let the physics take
  // the rest pose before the first clip bends it.
  if (!playedOnce) engine::Physics::SyncTransforms();
  playedOnce = true;
  animator->Play(it->second);
  playableGraph = true;
  playingCoroutine = engine::StartRoutine(this, CoWaitForEnd(it->second->length, name));
}

void AnimationPlayer::Load(AnimationType name) {
  if (animations.contains(name)) {
    engine::Log::Warningf("Animation {} is already loaded.", NameOf(name));
    return;
  }
  // Relies on Play having checked that GameResources() is not null.
  std::string path = GameResources()->GetAnimationPath(NameOf(name));
  std::shared_ptr<engine::AnimationClip> clip;
  if (!path.empty()) clip = engine::Resources::Load<engine::AnimationClip>(path);
  engine::Log::Info("path: " + path + ", clip: " + (clip ? clip->Describe() : std::string()));
  if (!clip) {
    engine::Log::Errorf("Failed to load animation: {}", NameOf(name));
    return;
  }
  animations[name] = clip;
}

engine::Routine AnimationPlayer::CoWaitForEnd(float length, AnimationType name) {
  co_await engine::WaitSeconds{length};
  // Cleared before the callback, because the callback may call Play. Its Stop would otherwise try
  // to stop this running routine, and clearing afterwards would wipe the handle of the new wait.
  playingCoroutine = {};
  if (OnAnimationFinished) OnAnimationFinished(name);
}

void AnimationPlayer::Stop() {
  // The flag stays set after a clip ends by itself, so a later Stop still makes the animator drop
  // that clip.
  if (playableGraph) {
    if (animator) animator->Stop();
    playableGraph = false;
  }
  if (playingCoroutine) {
    engine::StopRoutine(playingCoroutine);
    playingCoroutine = {};
  }
}

void AnimationPlayer::StopAnimator() {
  if (!animator) {
    engine::Log::Error("Animator is not assigned.");
    return;
  }
  // Does not cancel the wait routine, so OnAnimationFinished can still be called for the clip in
  // progress.
  animator->SetEnabled(false);
}

bool AnimationPlayer::IsActiveAnimator() const { return animator && animator->enabled(); }

bool AnimationPlayer::IsPlaying() const {
  if (!GameResources()) return false;
  return animator && animator->hasClip() && animator->normalizedTime() < 1.f;
}

void AnimationPlayer::OnDestroy() {
  // Stop needs the animator reference, so it runs before the reset.
  Stop();
  animations.clear();
  animator.Reset();
}

void AnimationPlayer::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("animator", animator);
}
