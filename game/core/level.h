// The level base and the contracts between the main system, a level and the objects inside it.
//
// Every level template's root carries a component derived from AbstractLevel. The main system
// instantiates it and calls Init; the level then counts its completion conditions (usually its
// enemies), keeps its clock, feeds the pointer to its link manager and tells the main system
// when it is complete.
//
// Decisions:
// - The link manager lives with the link mechanics, which build on this module; a level reaches
//   it through GumManagerBase, the part of it a level drives (touch flags, pointer position,
//   "the settings window opened"). GumManager derives from it.
// - Condition listeners hold a weak handle of the level, so a condition that fires while its
//   level is being torn down does nothing.
// - Screen size comes from the platform (the reference frame when there is none).
// - Enemies among the completion conditions are also counted on their own, and each one beaten
//   shows the number left on the HUD before the completion is counted, so the last one shows 0
//   as the level ends.
// - A level is lost when it can no longer be won: it failed (a fail condition fired), or one of
//   its completion conditions not yet met can never be (each condition says so itself, mostly
//   because a body it needs is gone or has left the play area). That stays lost until the level
//   goes (the player restarts).
// - A level is also lost while it has stalled: it has had a gum (made or authored), none is
//   left, and every moving body has lain still for stallSeconds since the player's last touch,
//   the level not won. It may still be winnable from there (a gum can be made again), so this
//   ends with the next touch; a level nobody has linked yet never stalls. Measured on the shipped
//   levels: no solving run has even half a second with no gum and every body still, so 3 s
//   leaves a wide margin, while random play with the level solver stalls in every world but
//   the enemies' (where gums stay on the figures). The HUD shows either kind the same way.
// - A condition counts once however often it is handed over: a crew switch hands the level its
//   shown crew's condition before the set-up gathers the same one from the level's tree, and
//   counted twice it would show one enemy as two on the HUD.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.h"
#include "game/core/event.h"
#include "game/core/interfaces.h"
#include "game/core/randomize.h"

namespace engine {
class Material;
class Rigidbody;
}  // namespace engine

namespace Moldwork {

class MainSystem;

class ISceneObject {
 public:
  virtual ~ISceneObject() = default;
  virtual engine::GameObject* sceneObject() const = 0;
  virtual engine::Transform* placement() const = 0;
};

class ILevel : public virtual ISceneObject {
 public:
  virtual void Init(MainSystem* mainSystem) = 0;
};

// Where a level's bodies may be: in the level's own space, between -halfWidth and halfWidth
// across and above `bottom`. There is no top: a body thrown up falls back. The defaults leave a
// margin of more than a body around the generator's content box (x within 4.6, floor top -7.5),
// so a body off them is off the screen and still going.
struct PlayArea {
  float halfWidth = 6.5f;
  float bottom = -10.f;
  engine::Transform* level = nullptr;  // the level's root; null is the world's origin
  bool Holds(const engine::Vec3& world) const;
};

class ILevelCompleteCondition {
 public:
  virtual ~ILevelCompleteCondition() = default;
  virtual Event<>& OnComplete() = 0;
  // An enemy to beat (counted down on the HUD), as opposed to a goal to reach.
  virtual bool IsEnemy() const { return false; }
  // False once this condition, not yet met, can never be met in `area`.
  virtual bool CanStillComplete(const PlayArea& area) const {
    (void)area;
    return true;
  }
};

class ILevelFailCondition {
 public:
  virtual ~ILevelFailCondition() = default;
  virtual Event<>& OnFail() = 0;
};

template <class T>
class INeedsLevel {
 public:
  virtual ~INeedsLevel() = default;
  virtual void SetLevel(T* level) = 0;
};

class IPhysical : public virtual ISceneObject {
 public:
  virtual engine::Rigidbody* Rigidbody() const = 0;
};

// What a level drives on its link manager (see the header comment).
class GumManagerBase : public engine::Behaviour {
 public:
  bool IsTouchStartFrame = false;
  bool IsTouchEndFrame = false;
  engine::Vec3 CurrentMousePosition{0, 0, 0};
  // The settings window opened: end a touch in progress as if the finger were lifted.
  virtual void OpenSettingWindow() {}
  // Gums on the screen now, the authored ones included.
  virtual int LiveGumCount() const { return 0; }
};

class AbstractLevel : public engine::Behaviour, public ILevel {
 public:
  std::shared_ptr<engine::Material> skyboxMaterial;
  // The background loop of the level's world (a sound name such as "Music/World1"); "" is none.
  std::string music;
  std::optional<Moldwork::Randomize> Randomize;
  engine::Ref<Moldwork::MainSystem> MainSystem;
  float LevelStartTime = 0;
  float LevelCurrentTime = 0;
  int CompleteConditionCount = 0;
  int CompletedCount = 0;
  // The completion conditions that are enemies, and how many of them have been beaten.
  int EnemyCount = 0;
  int BeatenEnemyCount = 0;
  bool IsFailed = false;
  bool IsFinished = false;
  PlayArea playArea;
  float stallSeconds = 3.f;
  bool IsDowned = false;
  engine::Vec2 RawScreenPosition{0, 0};
  float DownXRatio = 0, DownYRatio = 0;
  float CurrentDownXRatio = 0, CurrentDownYRatio = 0;
  float DiffX = 0, DiffY = 0;

  const std::shared_ptr<engine::Material>& SkyboxMaterial() const { return skyboxMaterial; }
  float LevelElapsedTime() const { return LevelCurrentTime - LevelStartTime; }
  bool IsCompleted() const { return CompletedCount >= CompleteConditionCount; }
  int EnemiesLeft() const { return EnemyCount - BeatenEnemyCount; }
  // The level can no longer be won (see the header's decisions).
  bool IsLost() const { return IsFailed || lost_ || stalled_; }
  // The level has been lost at some moment of this try (stalled, or for good).
  bool WasLost() const { return wasLost_ || IsLost(); }

  engine::GameObject* sceneObject() const override { return gameObject(); }
  engine::Transform* placement() const override { return transform(); }

  virtual void AddLevelCompleteCondition(ILevelCompleteCondition* condition);
  void Init(Moldwork::MainSystem* mainSystem) override;
  virtual void HandleAchievedLevelCompleteCondition();
  virtual void KumiteCount();
  virtual void HandleLevelFailed();
  virtual void OnUpdate();
  virtual void SetupNeedsLevelObjects();
  virtual void SetupLevelCompleteConditions();
  virtual void SetupLevelFailConditions();
  virtual void SetupSkybox();
  virtual void UpdateDevelopment() {}
  virtual void UpdtePointerData();
  virtual void UpdateTime();

  void Update() override { OnUpdate(); }
  void Serialize(engine::Archive& ar) override;

  // The pointer-ratio rule of UpdtePointerData for a screen of w x h pixels.
  static engine::Vec2 PointerRatio(engine::Vec2 screenPosition, float w, float h);

 protected:
  // Latches the lost state when a condition not yet met says it can no longer be, and follows
  // the stall; run each frame.
  void CheckLost();
  // The link manager whose gums the stall counts; none by default.
  virtual GumManagerBase* Gums() const { return nullptr; }
  // Serves every INeedsLevel<T> on the level object or its active descendants.
  template <class T>
  void SetupNeedsLevelObjects(T* level) {
    for (auto* n : gameObject()->GetComponentsInChildren<INeedsLevel<T>>()) n->SetLevel(level);
  }

 private:
  struct Watched {
    engine::Ref<engine::Behaviour> owner;  // the component that is the condition
    ILevelCompleteCondition* condition = nullptr;
    bool owned = false;  // a component (not a plain object) that may be destroyed
    bool met = false;
  };
  void CheckStall();
  bool AllAtRest();
  std::vector<Watched> watched_;
  bool lost_ = false;
  bool stalled_ = false;
  bool wasLost_ = false;
  bool hadGum_ = false;
  float still_ = 0;  // seconds the level has lain still with no gum, since the last touch
  // Not counted yet: no live entry of watched_ is this condition. One whose component has died
  // does not match, so a new condition that comes to live at its address still counts.
  bool Counts(const ILevelCompleteCondition* condition) const;
  std::vector<engine::Rigidbody*> resting_;  // AllAtRest's list, kept from frame to frame
};

// A normal level. After its own set-up it hands itself to the objects under it that need a
// normal level (INeedsLevel<LocalLevel>, the season slots), so they draw from its seeded random
// source and may count on its conditions being in place.
class LocalLevel : public AbstractLevel {
 public:
  engine::Ref<GumManagerBase> gumManager;

  void Init(Moldwork::MainSystem* mainSystem) override;
  void OnUpdate() override;
  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "LocalLevel"; }

 protected:
  GumManagerBase* Gums() const override { return gumManager.get(); }
  void UpdateTouch();
};

// The playable-advertisement variant: sets itself up at its own start, without a main system.
class PlayableLevel : public AbstractLevel {
 public:
  engine::Ref<ITutorialOverlay> tutorialUI;
  engine::Ref<GumManagerBase> gumManager;

  void HandleAchievedLevelCompleteCondition() override;
  void OnUpdate() override;
  void Start() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "PlayableLevel"; }

 protected:
  GumManagerBase* Gums() const override { return gumManager.get(); }
  void UpdateTouch();
};

// Writes the primary pointer's state of this frame into a link manager.
void UpdateGumTouch(GumManagerBase* gum);

}  // namespace Moldwork
