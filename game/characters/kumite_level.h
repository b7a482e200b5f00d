// The kumite level: a timed special stage whose enemies come from spawn points
// (EnemySpawnManager) instead of being placed. Beaten enemies are counted on the HUD; they are
// not completion conditions, and the level ends when the HUD's countdown runs out.
//
// Decisions:
// - It lives with the characters because its spawn points do; the main system still sees it
//   only as an ILevel.
// - Time runs while the settings window is open (the countdown does too), but touches do not
//   reach the link manager then, so taps on the window make or remove no links behind it.
// - Once the countdown's game end has begun (the main system marks the level finished) the stage
//   is over: no touches, no spawns and no more counting during the wait and the interstitial.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "game/core/level.h"

class EnemySpawnManager;

namespace Moldwork {

class LocalKumiteLevel : public AbstractLevel {
 public:
  engine::Ref<GumManagerBase> gumManager;
  std::vector<engine::Ref<EnemySpawnManager>> spawnManagers;

  void Init(Moldwork::MainSystem* mainSystem) override;
  // Enemies that die neither count towards nor complete a kumite level.
  void AddLevelCompleteCondition(ILevelCompleteCondition*) override {}
  void KumiteCount() override;
  void UpdateKumiteCount() { KumiteCount(); }
  void OnUpdate() override;
  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "LocalKumiteLevel"; }
};

}  // namespace Moldwork
