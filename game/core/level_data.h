// Level lists and name-to-path resource lists: the small data assets that map indices and
// identifiers to resource paths, and the scene component that looks clips, sounds and props up.
//
// Decisions:
// - The lists are typed assets with their own JSON loaders (content/<path>.json), so a scene
//   field names them by resource path and an A/B test can swap one for another.
//   LevelMasterData: {"resourcesPath": "...", "leveList": ["Local/Resources/Level_001", ...]};
//   KumiteData: {"resourcesPath": "...", "levelList": [...]};
//   ResourceList: {"list": [{"Name": "Angry", "Path": "Animations/Humanoid/Angry"}, ...]}.
// - ResourceList's name cache is run-time state on a shared asset; it only ever holds what the
//   list itself says, so sharing it between users is harmless.
// - Animation lookups take the clip's name (the AnimationType value's name), so this module
//   does not depend on the characters.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/archive.h"
#include "engine/assets/asset.h"
#include "engine/core/object.h"

namespace Moldwork {

class LevelMasterData : public engine::Asset {
 public:
  std::string resourcesPath = "Local/Resources";
  std::vector<std::string> leveList;

  const std::vector<std::string>& LeveList() const { return leveList; }
  int Count() const { return static_cast<int>(leveList.size()); }
  std::string GetPath(int index) const;
  void Serialize(engine::Archive& ar);
};

class KumiteData : public engine::Asset {
 public:
  std::string resourcesPath = "Local/Resources/Kumite";
  std::vector<std::string> levelList;

  const std::vector<std::string>& LevelList() const { return levelList; }
  int Count() const { return static_cast<int>(levelList.size()); }
  std::string GetPath(int index) const;
  void Serialize(engine::Archive& ar);
};

struct ResourceData {
  std::string Name;
  std::string Path;
  void Serialize(engine::Archive& ar);
};

class ResourceList : public engine::Asset {
 public:
  std::vector<ResourceData> list;
  mutable std::unordered_map<std::string, std::string> cache;

  int Count() const { return static_cast<int>(list.size()); }
  std::string GetPath(int index) const;
  std::string GetPath(const std::string& name) const;
  void Serialize(engine::Archive& ar);
};

class ResourceManager : public engine::Component {
 public:
  enum class SoundsList {
    SoundsLabBreak,
    SoundsLabCannonShot,
    SoundsLabCollisionClay,
    SoundsLabCollisionCommon,
    SoundsLabCollisionMetal,
    SoundsLabCollisionSoft,
    SoundsLabCollisionToy,
    SoundsLabComesOff,
    SoundsLabCompleted,
    SoundsLabExplosion,
    SoundsLabGumEnd,
    SoundsLabGumShrink,
    SoundsLabGumStart,
    SoundsLabHit,
    SoundsLabLightning,
    SoundsLabPrebreak,
    SoundsLabRemove,
    SoundsLabTear,
    SoundsLabWave,
  };
  enum class PrefabList { PrefabsBombLocal, PrefabsCannonLocal, PrefabsConductorBallLocal, PrefabsSuperBallLocal };
  enum class AnimationsList {
    AnimationsAngry,
    AnimationsBaseballCatcherIdle,
    AnimationsBaseballUmpireIdle,
    AnimationsBmxRider,
    AnimationsBoudachi,
    AnimationsBoxingIdle,
    AnimationsClapping,
    AnimationsDancingMaraschino,
    AnimationsFight,
    AnimationsFlair,
    AnimationsGangnamStyle,
    AnimationsGiveMoney,
    AnimationsGoalKeeperIdle,
    AnimationsGodFlying,
    AnimationsGoofyRunning,
    AnimationsGuitar,
    AnimationsHanging,
    AnimationsHangingIdle,
    AnimationsHeadShake,
    AnimationsHeadSpinning,
    AnimationsIdle1,
    AnimationsIdle2,
    AnimationsJumpingJacks,
    AnimationsKneeling,
    AnimationsMeleeAttackCombo,
    AnimationsNeutralIdle,
    AnimationsOverheadSquat,
    AnimationsPeek,
    AnimationsPraying,
    AnimationsPrayingDown,
    AnimationsPunching,
    AnimationsSittingIdle,
    AnimationsSittingPraying,
    AnimationsSitups,
    AnimationsSwingSword,
    AnimationsSwordImpact,
    AnimationsTalking1,
    AnimationsTalking2,
    AnimationsTalking3,
    AnimationsTalking4,
    AnimationsTreadingWater,
    AnimationsWalk,
  };
  static const char* NameOf(SoundsList v);
  static const char* NameOf(PrefabList v);
  static const char* NameOf(AnimationsList v);
  static constexpr int kSoundsCount = 19;
  static constexpr int kPrefabsCount = 4;
  static constexpr int kAnimationsCount = 42;

  std::shared_ptr<ResourceList> animationsList;
  std::shared_ptr<ResourceList> soundsList;
  std::shared_ptr<ResourceList> prefabsList;

  // `animation` is the AnimationType value's name ("Angry").
  std::string GetAnimationPath(const std::string& animation) const;
  std::string GetSoundPath(SoundsList sound) const;
  std::string GetPrefabPath(PrefabList prefab) const;

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ResourceManager"; }
};

// Registers the loaders of the three asset types.
void RegisterLevelDataLoaders();

}  // namespace Moldwork
