// Components that decide what a level contains or where enemies may go: a slot that shows a
// different object each pass through the level list, a switch between a normal and a lighter
// version of a level's enemies, an object that exists only while the kumite test is on, zones that
// enemies must not walk into, an item that drops in after a while (or when a lever or hook asks),
// and a filler that puts a copy of one template into each of a row of holders.
//
// Decisions:
// - A normal level hands itself to its slots (INeedsLevel<LocalLevel>) right after its own set-up,
//   so a slot's draw uses the level's seeded random source and its choice repeats per level.
// - The lite switch hands the level only a completion condition that can fire: the first one in
//   the shown version that is on an active object and enabled.
// - The no-walk flag of a figure is counted per collider of that figure inside the zone: it is
//   set by the first to enter and cleared only when the last has left, so a walking figure whose
//   foot steps out while its body is still inside stays stopped.
// - The item spawner's wait dies with it. A negative ApeearSeconds waits for a call instead (a
//   lever's or hook's event, IGimicHandler), so the item comes only when the player acts.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/object.h"
#include "game/characters/contact_handlers.h"
#include "game/core/level.h"
#include "game/core/level_data.h"
#include "game/gimmicks/props.h"

namespace engine {
class Template;
class ParticleSystem;
class Rigidbody;
}  // namespace engine
class FragileRagdoll;

class SeasonObject : public engine::Behaviour, public Moldwork::INeedsLevel<Moldwork::LocalLevel> {
 public:
  enum class Mode : int { Loop = 0, Sequential = 1, Random = 2 };
  enum class AssetType : int { TypeA = 0, TypeB = 1 };
  using PrefabList = Moldwork::ResourceManager::PrefabList;

  std::vector<PrefabList> list;
  Mode mode = Mode::Loop;
  float instantiateProbability = 1;
  bool isFirstAbsoluteZero = true;
  bool isFirstNoInstantiate = false;
  float uniformScale = 1;
  AssetType assetType = AssetType::TypeA;

  engine::Ref<Moldwork::LocalLevel> level;
  engine::Ref<engine::GameObject> current;

  int Count() const { return static_cast<int>(list.size()); }
  int Index() const { return index_; }
  void SetIndex(int value);

  void SetLevel(Moldwork::LocalLevel* newLevel) override;
  void Init();
  void Next();
  void Clear();
  void UpdateIndex(int i);
  void Pop();
  bool TryGetPrefab(int i, std::shared_ptr<engine::Template>& prefab) const;

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SeasonObject"; }

 private:
  int index_ = -1;
};

class FragileSwitch : public engine::Behaviour, public Moldwork::INeedsLevel<Moldwork::AbstractLevel> {
 public:
  engine::Ref<engine::GameObject> common, lite;
  engine::Ref<Moldwork::AbstractLevel> level;

  void SetLevel(Moldwork::AbstractLevel* newLevel) override;
  void Init();
  void Activate(engine::GameObject* o);
  void Deactivate(engine::GameObject* o);
  // The first completion condition in o's tree that can fire; null when there is none.
  static Moldwork::ILevelCompleteCondition* FirstLiveCondition(engine::GameObject* o);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "FragileSwitch"; }
};

class DeathZoneManager : public engine::Behaviour {
 public:
  static inline const std::string ON_CASE = "On";
  void Start() override;
  const char* TypeName() const override { return "DeathZoneManager"; }
};

class ProhibitedArea : public engine::Behaviour, public ITriggerEnterHandler, public ITriggerExitHandler {
 public:
  void HandleTriggerEnter(engine::Collider* other) override;
  void HandleTriggerExit(engine::Collider* other) override;
  void DontMoveForward(engine::Rigidbody* rb);
  void AllowMoveForward(engine::Rigidbody* rb);
  // Colliders of that figure inside the zone now.
  int InsideCount(const FragileRagdoll* figure) const;

  const char* TypeName() const override { return "ProhibitedArea"; }

 private:
  struct Inside {
    engine::Ref<FragileRagdoll> figure;
    int colliders = 0;
  };
  std::vector<Inside> inside_;
};

class ItemSpawnManager : public engine::Behaviour, public IGimicHandler {
 public:
  std::shared_ptr<engine::Template> itemPrefab;
  engine::Ref<engine::ParticleSystem> spawnEffect;
  int ApeearSeconds = 15;
  float itemScale = 3;

  void AppearItem();
  void HandleGimic() override { AppearItem(); }

  void Start() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ItemSpawnManager"; }

 private:
  engine::Tween wait_;
};

class InstantInstantiator : public engine::Behaviour {
 public:
  std::shared_ptr<engine::Template> prefab;
  std::vector<engine::Ref<engine::GameObject>> containers;

  void InstantiateAll();
  engine::GameObject* CustomInstantiate(const std::shared_ptr<engine::Template>& t, engine::Transform* parent);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "InstantInstantiator"; }
};

void RegisterLevelVariantComponents();
