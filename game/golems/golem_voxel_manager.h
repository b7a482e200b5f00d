// One block of a golem: a body held in place (kinematic) until the player links it. A plain block
// comes loose at its first link; the core glows (its materials' "_BurnProgress") and shakes for
// half a second first, then comes loose and brings the whole golem apart. Loose blocks report to
// their golem; blocks still held sway while the golem weakens.
//
// Decisions:
// - A block reacts once: to its first link, and never after it is loose, whether a link or the
//   golem's burst freed it (a freed core replays no charge and no shake).
// - Release acts once; the core's shake ends as soon as the core is loose, so a burst during the
//   shake neither counts the core twice nor keeps moving a falling body.
// - The collider that a release switches off for a tenth of a second comes back on however its
//   routine ends (stopped, deactivated, destroyed), so a block never stays without collision.
// - The burn materials are the renderers' own instances, held weakly: they go with the block's
//   renderers when the golem is destroyed, and nothing here keeps them alive.
// - swayDuration and swayIntensity keep the product of every sway request (repeated requests
//   compound); a sway that runs reads them anew each frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/links/link_listener.h"

namespace engine {
class Collider;
class Material;
class Rigidbody;
}  // namespace engine

class GolemManager;

class GolemVoxelManager : public engine::Behaviour, public ILinkListener {
 public:
  static constexpr float CHARGE_VOLUME = -6;
  static constexpr float CORE_SHAKE_SECONDS = 0.5f;
  static constexpr float RELEASE_BOX_SECONDS = 0.1f;
  static constexpr float SWAY_VERTICAL_SCALE = 0.4f;
  static constexpr float SWAY_MAX_DEGREES = 2;

  // Set on the template.
  engine::Ref<engine::GameObject> parent;
  float shakeIntensity = 0.1f;
  float swayDuration = 5;
  float swayIntensity = 0.05f;
  engine::Curve swayEnvelope = engine::Curve::EaseInOut(0, 1, 1, 0);

  // Run time.
  bool isImportantPart = false;
  engine::Ref<GolemManager> owner;
  bool IsReleased() const { return isReleased; }
  bool HasShaken() const { return hasShaken; }
  bool IsSwaying() const { return isSwaying; }
  bool IsShaking() const { return bool(shakeRoutine); }

  void RegisterOwner(GolemManager* o);
  void ManualInit(bool important) { isImportantPart = important; }
  void HandleLinked(engine::Rigidbody* self, engine::Rigidbody* other) override;
  void ForceReleaseWithoutNotify();
  void SwayVoxel(int releasedVoxelCount);
  void StopSwaying();

  void Awake() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GolemVoxelManager"; }

 private:
  engine::Routine ShakeAndRelease(engine::Rigidbody* self, bool notifyOwner, float shakeDuration);
  void Release(engine::Rigidbody* self, bool notifyOwner);
  engine::Routine ManageReleaseBox();
  engine::Routine SwayTransformRoutine();
  std::vector<std::weak_ptr<engine::Material>> BurnMaterials(engine::Rigidbody* self);

  bool hasShaken = false;
  bool isSwaying = false;
  bool isReleased = false;
  engine::Ref<engine::Rigidbody> cachedRb;
  engine::RoutineHandle swayCoroutine;
  engine::RoutineHandle shakeRoutine;
};
