/*
 * Carries a held block from its first link to falling free. HandleLinked marks the block as
 * shaken, then calls Release at once or, for an important part, starts ShakeAndRelease, which
 * calls Release when its time is up. ForceReleaseWithoutNotify enters Release from outside. All
 * these paths meet at isReleased, which lets Release do its work once. Swaying is a separate
 * routine that moves the block's transform, so Release stops it before gravity takes over.
 */
#include "game/golems/golem_voxel_manager.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/core/main_system.h"
#include "game/golems/golem_manager.h"

using engine::Vec3;

namespace {

const char* const kBurnProgress = "_BurnProgress";

void SetBurn(const std::vector<std::weak_ptr<engine::Material>>& materials, float value) {
  for (auto& w : materials)
    if (auto m = w.lock()) m->SetFloat(kBurnProgress, value);
}

// Switches a collider off for as long as it lives; back on however the routine holding it ends.
class ColliderOff {
 public:
  explicit ColliderOff(engine::Collider* c) : collider_(c) {
    if (c) c->SetEnabled(false);
  }
  ~ColliderOff() {
    // The reference reads false once the collider is destroyed, so only a living one is switched
    // back on.
    if (collider_) collider_->SetEnabled(true);
  }
  // A copy's destructor would switch the collider on while the original still wants it off.
  ColliderOff(const ColliderOff&) = delete;
  ColliderOff& operator=(const ColliderOff&) = delete;

 private:
  engine::Ref<engine::Collider> collider_;
};

}  // namespace

// Release falls back on this body when it is given none; without one, ForceReleaseWithoutNotify
// does nothing.
void GolemVoxelManager::Awake() { cachedRb.Reset(GetComponent<engine::Rigidbody>()); }

void GolemVoxelManager::RegisterOwner(GolemManager* o) { owner.Reset(o); }

void GolemVoxelManager::HandleLinked(engine::Rigidbody* self, engine::Rigidbody* /*other*/) {
  // isReleased is tested as well because a block freed by ForceReleaseWithoutNotify never had
  // hasShaken set.
  if (hasShaken || isReleased) return;
  hasShaken = true;
  if (!isImportantPart) {
    Release(self, true);
    return;
  }
  if (auto* main = Moldwork::MainSystem::Singleton()) main->PlaySE("Lab/charge", CHARGE_VOLUME, false, true);
  shakeRoutine = engine::StartRoutine(this, ShakeAndRelease(self, true, CORE_SHAKE_SECONDS));
}

std::vector<std::weak_ptr<engine::Material>> GolemVoxelManager::BurnMaterials(engine::Rigidbody* self) {
  std::vector<std::weak_ptr<engine::Material>> out;
  engine::GameObject* root = self ? self->gameObject() : gameObject();
  for (auto* r : root->GetComponentsInChildren<engine::Renderer>(true))
    for (const auto& m : r->materials())
      if (m && m->HasProperty(kBurnProgress)) out.emplace_back(m);
  return out;
}

engine::Routine GolemVoxelManager::ShakeAndRelease(engine::Rigidbody* self, bool notifyOwner, float shakeDuration) {
  engine::Ref<engine::Rigidbody> body(self);
  engine::Transform* t = self ? self->transform() : transform();
  const Vec3 rest = t->localPosition();
  float elapsed = 0;
  if (owner) owner->onReaction.Invoke();
  const auto materials = BurnMaterials(self);
  SetBurn(materials, 0);
  float burn = 0;
  while (elapsed < shakeDuration) {
    elapsed += engine::Time::deltaTime;
    burn += engine::Time::deltaTime;
    // The glow runs at double speed: with a 0.5 s shake it reaches 1 after 0.25 s and stays full
    // for the rest.
    SetBurn(materials, std::clamp(2 * burn, 0.f, 1.f));
    t->SetLocalPosition(rest + engine::Random::insideUnitSphere() * shakeIntensity);
    co_await engine::NextFrame{};
  }
  SetBurn(materials, 1);
  // Cleared before Release, which stops whatever routine this handle names; here that would be the
  // one now running.
  shakeRoutine = {};
  t->SetLocalPosition(rest);
  Release(body.get(), notifyOwner);
}

void GolemVoxelManager::Release(engine::Rigidbody* self, bool notifyOwner) {
  if (isReleased) return;
  engine::Rigidbody* body = self ? self : cachedRb.get();
  // Leaves before isReleased is set, so a block without a body still counts as held.
  if (!body) return;
  // Freed during the core's shake (the golem burst): a falling body is shaken no further.
  if (shakeRoutine) engine::StopRoutine(shakeRoutine);
  shakeRoutine = {};
  // A stopped sway does not return to its rest pose, so the block falls from wherever the last
  // frame put it.
  StopSwaying();
  body->SetIsKinematic(false);
  body->SetUseGravity(true);
  // Set before the owner is told, so a call that comes back into Release returns at once.
  isReleased = true;
  if (auto* main = Moldwork::MainSystem::Singleton()) main->PlayVibration();
  // The owner's reaction may destroy this block; after that no member may be touched, hence the
  // check below.
  engine::Ref<GolemVoxelManager> alive(this);
  if (owner) owner->UpdateReleasedVoxelsCount(this);
  if (!alive) return;
  engine::StartRoutine(this, ManageReleaseBox());
  if (parent) body->transform()->SetParent(parent->transform(), true);
  if (notifyOwner && isImportantPart && owner) owner->OnVoxelReleased(this);
}

engine::Routine GolemVoxelManager::ManageReleaseBox() {
  // Lives in the routine's frame, so the collider returns when that frame goes, whether it
  // finished or was stopped.
  ColliderOff off(GetComponent<engine::Collider>());
  co_await engine::WaitSeconds{RELEASE_BOX_SECONDS};
}

void GolemVoxelManager::ForceReleaseWithoutNotify() {
  if (isReleased || !cachedRb || !cachedRb->isKinematic()) return;
  Release(cachedRb.get(), false);
}

void GolemVoxelManager::SwayVoxel(int releasedVoxelCount) {
  // With a start of 5 s, calls with 1, 2 and 3 give 5, 10 and 30 s. A count of 0 makes the product
  // 0 for good and ends a running sway at its next check.
  swayDuration *= static_cast<float>(releasedVoxelCount);
  swayIntensity *= static_cast<float>(releasedVoxelCount);
  if (!swayCoroutine) swayCoroutine = engine::StartRoutine(this, SwayTransformRoutine());
}

// Stopping skips the last lines of SwayTransformRoutine, so the handle and the flag are reset
// here.
void GolemVoxelManager::StopSwaying() {
  if (swayCoroutine) engine::StopRoutine(swayCoroutine);
  swayCoroutine = {};
  isSwaying = false;
}

engine::Routine GolemVoxelManager::SwayTransformRoutine() {
  isSwaying = true;
  engine::Transform* t = transform();
  const Vec3 restPosition = t->localPosition();
  const engine::Quat restRotation = t->localRotation();
  float elapsed = 0;
  while (elapsed < swayDuration) {
    elapsed += engine::Time::deltaTime;
    // A longer duration moves a running sway back along its envelope: 4 s of 5 is 0.8, but 4 s of
    // 10 is 0.4.
    const float u = swayDuration > 0 ? std::clamp(elapsed / swayDuration, 0.f, 1.f) : 1.f;
    const float e = swayEnvelope.empty() ? 1 - u : swayEnvelope.Evaluate(u);
    Vec3 offset = engine::Random::insideUnitSphere() * (e * swayIntensity);
    offset.y *= SWAY_VERTICAL_SCALE;
    // Offset and rotation are both taken from the rest pose, so the random steps never add up to a
    // drift.
    t->SetLocalPosition(restPosition + offset);
    const Vec3 degrees(engine::Random::Range(-SWAY_MAX_DEGREES, SWAY_MAX_DEGREES),
                       engine::Random::Range(-SWAY_MAX_DEGREES, SWAY_MAX_DEGREES),
                       engine::Random::Range(-SWAY_MAX_DEGREES, SWAY_MAX_DEGREES));
    t->SetLocalRotation(restRotation * engine::Euler(degrees * e));
    co_await engine::NextFrame{};
  }
  t->SetLocalPosition(restPosition);
  t->SetLocalRotation(restRotation);
  isSwaying = false;
  swayCoroutine = {};
}

void GolemVoxelManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("parent", parent);
  ar.Field("shakeIntensity", shakeIntensity);
  ar.Field("swayDuration", swayDuration);
  ar.Field("swayIntensity", swayIntensity);
  ar.Field("swayEnvelope", swayEnvelope);
}
