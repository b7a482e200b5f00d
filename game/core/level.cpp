/*
 * Carries a level from set-up to its end. Set-up gathers the completion and fail conditions under
 * the level and subscribes to them; each frame then refreshes the clock, the pointer and the lost
 * state. The completion that brings the count to its target sets IsFinished, which stops the
 * per-frame work. AbstractLevel and LocalLevel are set up by a main system through Init and idle
 * without one, while PlayableLevel sets itself up in Start.
 */
#include "game/core/level.h"

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "game/core/event_emitter.h"
#include "game/core/main_system.h"
#include "game/core/utils.h"

namespace Moldwork {

bool PlayArea::Holds(const engine::Vec3& world) const {
  engine::Vec3 p = level ? level->InverseTransformPoint(world) : world;
  return p.y >= bottom && p.x >= -halfWidth && p.x <= halfWidth;
}

void AbstractLevel::AddLevelCompleteCondition(ILevelCompleteCondition* condition) {
  if (!condition || !Counts(condition)) return;
  CompleteConditionCount += 1;
  engine::Ref<AbstractLevel> self(this);
  // The listener keeps a slot number because a later push_back may move the entries of watched_;
  // the number stays right as entries are never erased.
  const size_t slot = watched_.size();
  auto* owner = dynamic_cast<engine::Behaviour*>(condition);
  watched_.push_back({engine::Ref<engine::Behaviour>(owner), condition, owner != nullptr});
  condition->OnComplete().AddListener([self, slot] {
    if (self && slot < self->watched_.size()) self->watched_[slot].met = true;
  });
  if (condition->IsEnemy()) {
    EnemyCount += 1;
    condition->OnComplete().AddListener([self] {
      if (!self || self->IsFinished) return;
      self->BeatenEnemyCount += 1;
      if (self->MainSystem) self->MainSystem->ShowEnemiesLeft(self->EnemiesLeft());
    });
  }
  condition->OnComplete().AddListener([self] {
    if (self) self->HandleAchievedLevelCompleteCondition();
  });
}

bool AbstractLevel::Counts(const ILevelCompleteCondition* condition) const {
  for (const Watched& w : watched_)
    if (w.condition == condition && (!w.owned || w.owner)) return false;
  return true;
}

// MainSystem and Randomize are set first so that objects handed the level can use both. Those
// objects are served before the conditions are gathered, so a condition they add themselves is
// then skipped as a duplicate.
void AbstractLevel::Init(Moldwork::MainSystem* mainSystem) {
  MainSystem.Reset(mainSystem);
  Randomize.emplace(mainSystem ? mainSystem->CurrentLevelIndex : 0);
  SetupSkybox();
  SetupNeedsLevelObjects();
  SetupLevelCompleteConditions();
  SetupLevelFailConditions();
  LevelStartTime = static_cast<float>(engine::Time::time);
  if (MainSystem) MainSystem->PlayMusic(music);
  if (MainSystem) MainSystem->CallGameStart();
}

// With three conditions, the first two calls return at the count and the third ends the level.
// IsFinished is set before CallGameEnd, so a completion fired during that call is ignored.
void AbstractLevel::HandleAchievedLevelCompleteCondition() {
  if (IsFinished) return;
  CompletedCount += 1;
  if (CompletedCount < CompleteConditionCount) return;
  IsFinished = true;
  if (MainSystem) MainSystem->CallGameEnd(false, 1, false);
}

void AbstractLevel::KumiteCount() {
  if (MainSystem) MainSystem->UpdateEnemyCount();
}

void AbstractLevel::HandleLevelFailed() {
  if (IsFinished) return;
  IsFailed = true;
  IsFinished = true;
}

void AbstractLevel::CheckLost() {
  if (IsFinished) return;
  CheckStall();
  wasLost_ = wasLost_ || stalled_;
  if (lost_) return;
  playArea.level = transform();
  // A dead owner has to be noticed before the condition is called, because the raw pointer then
  // dangles.
  for (const Watched& w : watched_) {
    if (w.met) continue;
    // A condition whose component is gone can no longer fire.
    if ((w.owned && !w.owner) || !w.condition->CanStillComplete(playArea)) {
      lost_ = wasLost_ = true;
      return;
    }
  }
}

void AbstractLevel::CheckStall() {
  GumManagerBase* gums = Gums();
  const int live = gums ? gums->LiveGumCount() : 0;
  hadGum_ = hadGum_ || live > 0;
  // AllAtRest stands last so that the bodies are walked only when no cheaper test has already
  // reset the timer. At 60 frames a second the default 3 s takes about 180 still frames in a row;
  // one touch, gum or moving body starts it again from 0.
  if (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButtonUp(0) || !hadGum_ || live > 0 || !AllAtRest()) {
    still_ = 0;
  } else {
    still_ += engine::Time::deltaTime;
  }
  stalled_ = still_ >= stallSeconds;
}

// An awake body may still creep below both speed limits and count as resting, so slight jitter
// does not hold off the stall. A level with no bodies is at rest.
bool AbstractLevel::AllAtRest() {
  // Asked every frame once the last gum has gone: the list keeps its storage.
  resting_.clear();
  gameObject()->GetComponentsInChildren(resting_);
  for (engine::Rigidbody* b : resting_) {
    if (b->isKinematic() || b->IsSleeping()) continue;
    if (glm::length(b->velocity()) > 0.05f || glm::length(b->angularVelocity()) > 0.2f) return false;
  }
  return true;
}

void AbstractLevel::OnUpdate() {
  if (IsFinished || !MainSystem || MainSystem->IsOpenSettingUi()) return;
  CheckLost();
  UpdateTime();
  UpdtePointerData();
  UpdateDevelopment();
}

void AbstractLevel::SetupNeedsLevelObjects() { SetupNeedsLevelObjects<AbstractLevel>(this); }

void AbstractLevel::SetupLevelCompleteConditions() {
  for (auto* c : gameObject()->GetComponentsInChildren<ILevelCompleteCondition>()) AddLevelCompleteCondition(c);
}

void AbstractLevel::SetupLevelFailConditions() {
  engine::Ref<AbstractLevel> self(this);
  for (auto* c : gameObject()->GetComponentsInChildren<ILevelFailCondition>()) {
    c->OnFail().AddListener([self] {
      if (self) self->HandleLevelFailed();
    });
  }
}

void AbstractLevel::SetupSkybox() {
  if (skyboxMaterial) engine::RenderSettings::skybox = skyboxMaterial;
}

void AbstractLevel::UpdateTime() { LevelCurrentTime = static_cast<float>(engine::Time::time); }

// Fits a centred 1080 x 1920 frame into the screen and gives the position within it; 0.5625 is
// 1080 / 1920, so narrower screens scale by width. On 1080 x 2400, s is 1 and my is 240: y = 1200
// gives 960 / 1920 = 0.5, while y = 100 lies in the margin and clamps to 0.
engine::Vec2 AbstractLevel::PointerRatio(engine::Vec2 p, float w, float h) {
  float s = (w / h < 0.5625f) ? w / 1080.f : h / 1920.f;
  float mx = (w - 1080.f * s) / 2.f;
  float my = (h - 1920.f * s) / 2.f;
  return {engine::Clamp01(Utils::Remap(p.x, mx, w - mx, 0.f, 1080.f) / 1080.f),
          engine::Clamp01(Utils::Remap(p.y, my, h - my, 0.f, 1920.f) / 1920.f)};
}

// Relies on OnUpdate having checked MainSystem. A press at x ratio 0.25 that moves to 0.75 gives
// DiffX 0.5.
void AbstractLevel::UpdtePointerData() {
  RawScreenPosition = MainSystem->ScreenPosition();
  engine::IVec2 screen = Utils::ScreenSize();
  engine::Vec2 r = PointerRatio(RawScreenPosition, static_cast<float>(screen.x), static_cast<float>(screen.y));
  CurrentDownXRatio = r.x;
  CurrentDownYRatio = r.y;
  if (!MainSystem->IsPointerDown()) {
    IsDowned = false;
    DownXRatio = DownYRatio = DiffX = DiffY = 0;
  } else if (!IsDowned) {
    IsDowned = true;
    DownXRatio = CurrentDownXRatio;
    DownYRatio = CurrentDownYRatio;
    DiffX = DiffY = 0;
  } else {
    DiffX = CurrentDownXRatio - DownXRatio;
    DiffY = CurrentDownYRatio - DownYRatio;
  }
}

void AbstractLevel::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("skyboxMaterial", skyboxMaterial);
  ar.Field("music", music);
}

// ---------------------------------------------------------------- concrete levels

void UpdateGumTouch(GumManagerBase* gum) {
  if (!gum) return;
  gum->IsTouchStartFrame = engine::Input::GetMouseButtonDown(0);
  gum->IsTouchEndFrame = engine::Input::GetMouseButtonUp(0);
  engine::Vec2 p = engine::Input::mousePosition();
  gum->CurrentMousePosition = engine::Vec3(p.x, p.y, 0);
}

void LocalLevel::UpdateTouch() { UpdateGumTouch(gumManager.get()); }

void LocalLevel::OnUpdate() {
  if (IsFinished || !MainSystem || MainSystem->IsOpenSettingUi()) return;
  CheckLost();
  UpdateTime();
  UpdateTouch();
  UpdateDevelopment();
}

void LocalLevel::Init(Moldwork::MainSystem* mainSystem) {
  AbstractLevel::Init(mainSystem);
  // The base call served only the objects that need an AbstractLevel; this second pass comes after
  // CallGameStart.
  SetupNeedsLevelObjects<LocalLevel>(this);
}

void LocalLevel::Start() { gumManager.Reset(gameObject()->GetComponentInChildren<GumManagerBase>()); }

// The bus outlives the level, so callbacks left on it could reach destroyed objects. Clear drops
// every listener, whoever added it.
void LocalLevel::OnDestroy() {
  EventEmitter::Singleton().Clear();
  gumManager.Reset();
}

void PlayableLevel::Start() {
  SetupSkybox();
  SetupNeedsLevelObjects();
  SetupLevelCompleteConditions();
  SetupLevelFailConditions();
  LevelStartTime = static_cast<float>(engine::Time::time);
  gumManager.Reset(gameObject()->GetComponentInChildren<GumManagerBase>());
}

void PlayableLevel::HandleAchievedLevelCompleteCondition() {
  if (IsFinished) return;
  CompletedCount += 1;
  if (IsCompleted()) IsFinished = true;
}

void PlayableLevel::UpdateTouch() {
  GumManagerBase* gum = gumManager.get();
  if (!gum) return;
  UpdateGumTouch(gum);
  if (gum->IsTouchStartFrame && tutorialUI) tutorialUI->HandleTouchStart();
}

// The base version returns at once when MainSystem is null, which would leave this level without
// updates.
void PlayableLevel::OnUpdate() {
  if (IsFinished) return;
  CheckLost();
  UpdateTime();
  UpdateTouch();
}

void PlayableLevel::OnDestroy() {
  EventEmitter::Singleton().Clear();
  gumManager.Reset();
}

void PlayableLevel::Serialize(engine::Archive& ar) {
  AbstractLevel::Serialize(ar);
  ar.Field("tutorialUI", tutorialUI);
}

}  // namespace Moldwork
