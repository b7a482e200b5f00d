/*
 * Turns level indices, resource names and enum values into resource paths, and loads the JSON
 * tables that hold them. A sound or prefab lookup goes from the enum value to its name, then
 * through the matching ResourceList to the path; an animation starts from its name. A lookup that
 * finds nothing gives an empty string and does not throw, whereas a file that is not a JSON object
 * does. The loaders have to be registered before such a file is loaded.
 */
#include "game/core/level_data.h"

#include "engine/assets/resources.h"

namespace Moldwork {

namespace {
// With three entries, 0 to 2 are valid; -1 and 3 give an empty string. The negative test comes
// first, as the cast to size_t would turn -1 into a huge index.
template <class V>
std::string At(const V& v, int index) {
  if (index < 0 || index >= static_cast<int>(v.size())) return "";
  return v[static_cast<size_t>(index)];
}
}  // namespace

std::string LevelMasterData::GetPath(int index) const { return At(leveList, index); }
void LevelMasterData::Serialize(engine::Archive& ar) {
  ar.Field("resourcesPath", resourcesPath);
  // The key has to match the data files letter for letter, so the spelling can change only
  // together with them.
  ar.Field("leveList", leveList);
}

std::string KumiteData::GetPath(int index) const { return At(levelList, index); }
void KumiteData::Serialize(engine::Archive& ar) {
  ar.Field("resourcesPath", resourcesPath);
  ar.Field("levelList", levelList);
}

void ResourceData::Serialize(engine::Archive& ar) {
  ar.Field("Name", Name);
  ar.Field("Path", Path);
}

std::string ResourceList::GetPath(int index) const {
  if (index < 0 || index >= Count()) return "";
  return list[static_cast<size_t>(index)].Path;
}

// The first hit for a name scans the list and is cached; later ones skip the scan. If two entries
// share a name, the earlier one wins. A miss is not cached, so an unknown name scans the whole
// list each time, and a cached path does not follow later changes to the list.
std::string ResourceList::GetPath(const std::string& name) const {
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  for (const auto& r : list) {
    if (r.Name == name) {
      cache.emplace(r.Name, r.Path);
      return r.Path;
    }
  }
  return "";
}

void ResourceList::Serialize(engine::Archive& ar) { ar.Field("list", list); }

namespace {
// Indexed by the numeric value of SoundsList, so the order has to follow the enum. The same holds
// for the two tables below.
const char* const kSounds[] = {
    "SoundsLabBreak",          "SoundsLabCannonShot",    "SoundsLabCollisionClay", "SoundsLabCollisionCommon",
    "SoundsLabCollisionMetal", "SoundsLabCollisionSoft", "SoundsLabCollisionToy",  "SoundsLabComesOff",
    "SoundsLabCompleted",      "SoundsLabExplosion",     "SoundsLabGumEnd",        "SoundsLabGumShrink",
    "SoundsLabGumStart",       "SoundsLabHit",           "SoundsLabLightning",     "SoundsLabPrebreak",
    "SoundsLabRemove",         "SoundsLabTear",          "SoundsLabWave",
};
const char* const kPrefabs[] = {"PrefabsBombLocal", "PrefabsCannonLocal", "PrefabsConductorBallLocal",
                                "PrefabsSuperBallLocal"};
const char* const kAnimations[] = {
    "AnimationsAngry",
    "AnimationsBaseballCatcherIdle",
    "AnimationsBaseballUmpireIdle",
    "AnimationsBmxRider",
    "AnimationsBoudachi",
    "AnimationsBoxingIdle",
    "AnimationsClapping",
    "AnimationsDancingMaraschino",
    "AnimationsFight",
    "AnimationsFlair",
    "AnimationsGangnamStyle",
    "AnimationsGiveMoney",
    "AnimationsGoalKeeperIdle",
    "AnimationsGodFlying",
    "AnimationsGoofyRunning",
    "AnimationsGuitar",
    "AnimationsHanging",
    "AnimationsHangingIdle",
    "AnimationsHeadShake",
    "AnimationsHeadSpinning",
    "AnimationsIdle1",
    "AnimationsIdle2",
    "AnimationsJumpingJacks",
    "AnimationsKneeling",
    "AnimationsMeleeAttackCombo",
    "AnimationsNeutralIdle",
    "AnimationsOverheadSquat",
    "AnimationsPeek",
    "AnimationsPraying",
    "AnimationsPrayingDown",
    "AnimationsPunching",
    "AnimationsSittingIdle",
    "AnimationsSittingPraying",
    "AnimationsSitups",
    "AnimationsSwingSword",
    "AnimationsSwordImpact",
    "AnimationsTalking1",
    "AnimationsTalking2",
    "AnimationsTalking3",
    "AnimationsTalking4",
    "AnimationsTreadingWater",
    "AnimationsWalk",
};
// These catch a name added or dropped on one side only; two names swapped within a table still
// compile.
static_assert(std::size(kSounds) == ResourceManager::kSoundsCount);
static_assert(std::size(kPrefabs) == ResourceManager::kPrefabsCount);
static_assert(std::size(kAnimations) == ResourceManager::kAnimationsCount);

// N is deduced from the array, so the range follows the table: among the four prefabs, 3 gives
// PrefabsSuperBallLocal and 4 gives an empty string.
template <size_t N>
const char* Name(const char* const (&names)[N], int v) {
  return v >= 0 && v < static_cast<int>(N) ? names[v] : "";
}
}  // namespace

const char* ResourceManager::NameOf(SoundsList v) { return Name(kSounds, static_cast<int>(v)); }
const char* ResourceManager::NameOf(PrefabList v) { return Name(kPrefabs, static_cast<int>(v)); }
const char* ResourceManager::NameOf(AnimationsList v) { return Name(kAnimations, static_cast<int>(v)); }

std::string ResourceManager::GetAnimationPath(const std::string& animation) const {
  return animationsList ? animationsList->GetPath(animation) : "";
}
std::string ResourceManager::GetSoundPath(SoundsList sound) const {
  return soundsList ? soundsList->GetPath(std::string(NameOf(sound))) : "";
}
std::string ResourceManager::GetPrefabPath(PrefabList prefab) const {
  return prefabsList ? prefabsList->GetPath(std::string(NameOf(prefab))) : "";
}

void ResourceManager::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("animationsList", animationsList);
  ar.Field("soundsList", soundsList);
  ar.Field("prefabsList", prefabsList);
}

namespace {
template <class T>
void RegisterJsonLoader() {
  engine::Resources::RegisterLoader<T>({"json"}, [](const engine::LoadSource& src) -> std::shared_ptr<engine::Asset> {
    engine::Json j = engine::ParseJsonFile(src.file, src.bytes);
    // Fields are read by key, which a top-level array or number does not have, so such a file is
    // refused before anything is read.
    if (!j.is_object()) throw engine::ContentError(src.file + ": expected a JSON object");
    auto a = std::make_shared<T>();
    engine::Archive ar(engine::Archive::Mode::Read, j, src.file, "", nullptr);
    a->Serialize(ar);
    // Has to follow Serialize, which is where the known fields are named.
    ar.WarnUnknownFields();
    // Named as the file is, like any editor-made asset ("LevelMasterData", not its folder).
    auto slash = src.path.find_last_of('/');
    a->SetName(slash == std::string::npos ? src.path : src.path.substr(slash + 1));
    return a;
  });
}
}  // namespace

// All three share the json extension, so the requested asset type selects the loader. A new table
// type needs its own line here.
void RegisterLevelDataLoaders() {
  RegisterJsonLoader<LevelMasterData>();
  RegisterJsonLoader<KumiteData>();
  RegisterJsonLoader<ResourceList>();
}

}  // namespace Moldwork
