/*
 * Chooses what a level contains at run time: which prefab variant or object is shown, whether a
 * zone is active, and when an item appears. SeasonObject and FragileSwitch do their work when
 * SetLevel hands them a level, while DeathZoneManager and ItemSpawnManager act in Start.
 * ProhibitedArea responds to trigger contacts by setting a flag on the ragdoll that entered, and
 * InstantInstantiator fills its containers when called. RegisterLevelVariantComponents makes all
 * six types known to the component registry.
 */
#include "game/gimmicks/level_variants.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/core/main_system.h"

using namespace engine;
using Moldwork::MainSystem;

namespace {

const std::vector<const char*>& ModeNames() {
  static const std::vector<const char*> n = {"Loop", "Sequential", "Random"};
  return n;
}
const std::vector<const char*>& AssetTypeNames() {
  static const std::vector<const char*> n = {"TypeA", "TypeB"};
  return n;
}

// The ragdoll on the body's object or its nearest ancestor that has one.
FragileRagdoll* FigureOf(Rigidbody* rb) {
  return rb ? rb->gameObject()->GetComponentInParent<FragileRagdoll>(true) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- SeasonObject

void SeasonObject::SetIndex(int value) { index_ = std::clamp(value, 0, std::max(Count() - 1, 0)); }

// The level is stored before Init because the random draws prefer its Randomize. A null level only
// clears the reference and leaves the current copy in place.
void SeasonObject::SetLevel(Moldwork::LocalLevel* newLevel) {
  level.Reset(newLevel);
  if (level) Init();
}

// Picks the entry from the main system's loop count, or from 0 when there is no main system, then
// replaces the old copy.
void SeasonObject::Init() {
  MainSystem* m = MainSystem::Singleton();
  UpdateIndex(m ? m->LoopCount() : 0);
  Clear();
  Pop();
}

// `i` is a loop count from Init or the following index from Next. An empty list gives -1, which
// Pop turns away.
void SeasonObject::UpdateIndex(int i) {
  if (Count() == 0) {
    index_ = -1;
    return;
  }
  // This matters for Random, where it forces entry 0 at the start; the other modes map 0 to entry
  // 0 anyway.
  if (i == 0 && isFirstAbsoluteZero) {
    index_ = 0;
    return;
  }
  // With 3 entries and i = 4, Loop gives 4 % 3 = 1, while Sequential is clamped by SetIndex to 2
  // and stays on the last entry from then on.
  switch (mode) {
    case Mode::Loop:
      SetIndex(i % Count());
      break;
    case Mode::Sequential:
      SetIndex(i);
      break;
    case Mode::Random: {
      const float r = level && level->Randomize ? level->Randomize->Value() : Moldwork::Randomize::Singleton().Value();
      // A draw of 0.7 over 4 entries gives 2.8, cut to index 2. A draw of exactly 1 would give 4,
      // which SetIndex brings back to 3.
      SetIndex(static_cast<int>(r * static_cast<float>(Count())));
      break;
    }
  }
}

// Overwrites `current` without destroying what it held, so callers run Clear first; otherwise the
// old copy would stay in the scene untracked.
void SeasonObject::Pop() {
  if (index_ < 0 || index_ >= Count() || (index_ == 0 && isFirstNoInstantiate)) return;
  // At a probability of 1 or more no random number is drawn. At 0.3, a draw of 0.5 leaves the
  // place empty.
  if (instantiateProbability < 1) {
    const float r = level && level->Randomize ? level->Randomize->Value() : Moldwork::Randomize::Singleton().Value();
    if (r > instantiateProbability) return;
  }
  std::shared_ptr<Template> prefab;
  if (!TryGetPrefab(index_, prefab)) return;
  GameObject* o = Instantiate(prefab, transform());
  if (!o) return;
  o->transform()->SetLocalPosition({0, 0, 0});
  o->transform()->SetLocalRotation(Quat(1, 0, 0, 0));
  o->transform()->SetLocalScale(Vec3(uniformScale));
  current.Reset(o);
}

// `prefab` is emptied first, so on any failure, be it no resource manager, a bad index, an empty
// path or a failed load, the caller gets false and a null prefab.
bool SeasonObject::TryGetPrefab(int i, std::shared_ptr<Template>& prefab) const {
  prefab.reset();
  MainSystem* m = MainSystem::Singleton();
  if (!m || !m->ResourceManager() || i < 0 || i >= Count()) return false;
  const std::string path = m->ResourceManager()->GetPrefabPath(list[static_cast<size_t>(i)]);
  if (!path.empty()) prefab = Resources::Load<Template>(path);
  return prefab != nullptr;
}

void SeasonObject::Clear() {
  if (current) Destroy(current.get());
  current.Reset(nullptr);
}

// In Loop mode the last entry wraps to the first; in Sequential mode the last entry is spawned
// afresh. Random ignores the index passed in.
void SeasonObject::Next() {
  UpdateIndex(index_ + 1);
  Clear();
  Pop();
}

void SeasonObject::OnDestroy() {
  Clear();
  level.Reset(nullptr);
}

// The index, the level and the spawned copy are not stored here; SetLevel and Init set them up at
// run time.
void SeasonObject::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("list", list);
  ar.EnumField("mode", mode, ModeNames());
  ar.Field("instantiateProbability", instantiateProbability);
  ar.Field("isFirstAbsoluteZero", isFirstAbsoluteZero);
  ar.Field("isFirstNoInstantiate", isFirstNoInstantiate);
  ar.Field("uniformScale", uniformScale);
  ar.EnumField("assetType", assetType, AssetTypeNames());
}

// ---------------------------------------------------------------- FragileSwitch

void FragileSwitch::SetLevel(Moldwork::AbstractLevel* newLevel) {
  level.Reset(newLevel);
  Init();
}

void FragileSwitch::Init() {
  Moldwork::ILiteFragileUnit* unit = nullptr;
  // Without a test unit the common object is shown.
  const bool useLite = MainSystem::TryGetTestUnit(unit) && unit->IsLiteActive();
  GameObject* shown = (useLite ? lite : common).get();
  // Hiding comes before showing, so if both fields name the same object it ends up active.
  Deactivate((useLite ? common : lite).get());
  Activate(shown);
}

void FragileSwitch::Activate(GameObject* o) {
  if (!o) return;
  // Must precede the search below, which finds nothing on an inactive object. If a parent is
  // inactive, no condition is added to the level.
  o->SetActive(true);
  if (auto* c = FirstLiveCondition(o); c && level) level->AddLevelCompleteCondition(c);
}

void FragileSwitch::Deactivate(GameObject* o) {
  if (o) o->SetActive(false);
}

Moldwork::ILevelCompleteCondition* FragileSwitch::FirstLiveCondition(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return nullptr;
  for (auto* c : o->GetComponentsInChildren<Moldwork::ILevelCompleteCondition>()) {
    auto* b = dynamic_cast<Behaviour*>(c);
    // A condition that is not a Behaviour has no enabled switch and counts as live; disabled ones
    // are passed over.
    if (!b || b->enabled()) return c;
  }
  return nullptr;
}

void FragileSwitch::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("common", common);
  ar.Field("lite", lite);
}

// ---------------------------------------------------------------- DeathZoneManager

void DeathZoneManager::Start() {
  Moldwork::IKumiteUnit* unit = nullptr;
  // With no test unit the object keeps the active state it already has.
  if (MainSystem::TryGetTestUnit(unit)) gameObject()->SetActive(unit->AssignedCase() == ON_CASE);
}

// ---------------------------------------------------------------- ProhibitedArea

void ProhibitedArea::HandleTriggerEnter(Collider* other) {
  if (Rigidbody* rb = other ? other->attachedRigidbody() : nullptr) DontMoveForward(rb);
}

void ProhibitedArea::HandleTriggerExit(Collider* other) {
  if (Rigidbody* rb = other ? other->attachedRigidbody() : nullptr) AllowMoveForward(rb);
}

void ProhibitedArea::DontMoveForward(Rigidbody* rb) {
  FragileRagdoll* figure = FigureOf(rb);
  if (!figure) return;
  // Entries of destroyed ragdolls get no matching exit, so they are dropped whenever another
  // figure enters.
  std::erase_if(inside_, [](const Inside& e) { return !e.figure; });
  auto it =
      std::find_if(inside_.begin(), inside_.end(), [figure](const Inside& e) { return e.figure.get() == figure; });
  if (it == inside_.end()) it = inside_.insert(inside_.end(), Inside{Ref<FragileRagdoll>(figure), 0});
  // Counts colliders per figure, as a ragdoll's parts enter and leave separately: after two
  // entries, the first exit leaves 1 and the flag stays, and the second reaches 0 and clears it.
  ++it->colliders;
  figure->IsProhibitedArea = true;
}

void ProhibitedArea::AllowMoveForward(Rigidbody* rb) {
  FragileRagdoll* figure = FigureOf(rb);
  if (!figure) return;
  auto it =
      std::find_if(inside_.begin(), inside_.end(), [figure](const Inside& e) { return e.figure.get() == figure; });
  // A figure with no entry falls through, so its flag is cleared all the same.
  if (it != inside_.end() && --it->colliders > 0) return;
  if (it != inside_.end()) inside_.erase(it);
  figure->IsProhibitedArea = false;
}

int ProhibitedArea::InsideCount(const FragileRagdoll* figure) const {
  for (const Inside& e : inside_)
    if (e.figure.get() == figure) return e.colliders;
  return 0;
}

// ---------------------------------------------------------------- ItemSpawnManager

void ItemSpawnManager::Start() {
  // A negative time turns the spawn off.
  if (ApeearSeconds < 0) return;
  // The tween animates nothing and only times the wait; linking it to this component keeps
  // AppearItem from running after the component is destroyed.
  wait_ = Tweens::Float(
              0, 1, static_cast<float>(ApeearSeconds), [](float) {}, gameObject()->world())
              .SetLink(this)
              .OnComplete([this] { AppearItem(); });
}

void ItemSpawnManager::AppearItem() {
  if (!itemPrefab) return;
  Transform* t = transform();
  // The item becomes a child of this object, so itemScale below is relative to this object's own
  // scale.
  GameObject* item = Instantiate(itemPrefab, t->position(), t->rotation(), t);
  if (!item) return;
  item->transform()->SetLocalScale(Vec3(itemScale));
  if (!spawnEffect) return;
  spawnEffect->transform()->SetPosition(item->transform()->position());
  // Leftover particles are cleared so that the effect starts from empty.
  spawnEffect->Clear(true);
  spawnEffect->Play(true);
}

void ItemSpawnManager::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("itemPrefab", itemPrefab);
  ar.Field("spawnEffect", spawnEffect);
  ar.Field("ApeearSeconds", ApeearSeconds);
  ar.Field("itemScale", itemScale);
}

// ---------------------------------------------------------------- InstantInstantiator

void InstantInstantiator::InstantiateAll() {
  for (const auto& c : containers) {
    if (!c) continue;
    GameObject* copy = CustomInstantiate(prefab, c->transform());
    if (!copy) continue;
    copy->transform()->SetLocalPosition({0, 0, 0});
    copy->transform()->SetLocalRotation(Quat(1, 0, 0, 0));
    copy->transform()->SetLocalScale({1, 1, 1});
  }
}

// A null template yields null, which InstantiateAll skips.
GameObject* InstantInstantiator::CustomInstantiate(const std::shared_ptr<Template>& t, Transform* parent) {
  return t ? Instantiate(t, parent) : nullptr;
}

void InstantInstantiator::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("prefab", prefab);
  ar.Field("containers", containers);
}

void RegisterLevelVariantComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<SeasonObject>("SeasonObject");
  ComponentRegistry::Register<FragileSwitch>("FragileSwitch");
  ComponentRegistry::Register<DeathZoneManager>("DeathZoneManager");
  ComponentRegistry::Register<ProhibitedArea>("ProhibitedArea");
  ComponentRegistry::Register<ItemSpawnManager>("ItemSpawnManager");
  ComponentRegistry::Register<InstantInstantiator>("InstantInstantiator");
}
