/*
 * Runs the props frame by frame and ties them to sound events, physics and content. A sound event
 * reaches an item as a delayed upward impulse, while lever and hook events go through CallAll to
 * the handlers that content listed. Gravity changes pass through one service per world, which
 * works out the result from scratch each time. Handles are tested before use, so a prop with a
 * missing part skips that step.
 */
#include "game/gimmicks/props.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween.h"
#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/core/main_system.h"

using namespace engine;

namespace {

void CallAll(const std::vector<Ref<IGimicHandler>>& handlers) {
  for (const auto& h : handlers)
    if (h) h->HandleGimic();
}

// One world's gravity modifiers: the gravity found when the first started, and the live factors.
class GravityShare : public WorldService {
 public:
  explicit GravityShare(World&) {}
  Vec3 base{0};
  std::vector<std::pair<const GravityModifier*, float>> live;

  // Multiplying up from base, rather than dividing a factor back out, lets even a factor of 0 be
  // undone. With base -10 on y and factors 0.5 and 0.2 the result is -1; once the 0.2 is gone it
  // is -5, and with no factors it is base itself.
  Vec3 Current() const {
    Vec3 g = base;
    for (const auto& [m, f] : live) g *= f;
    return g;
  }
};

}  // namespace

// ---------------------------------------------------------------- WaveItem

float WaveItem::ForceScaleOf(float strength) {
  // The -1 tells HandleAction to ignore the sound. From the threshold up, the result runs linearly
  // from 0.1 to 1: strength 0.2 gives 0.1, 0.6 gives 0.55, and 1 or more gives 1.
  if (strength < MIN_STRENGTH) return -1;
  const float t = std::clamp((strength - MIN_STRENGTH) / (1 - MIN_STRENGTH), 0.f, 1.f);
  return 0.1f + 0.9f * t;
}

int WaveItem::DelayMillisecondsOf(float d) {
  // 25 units give 500 ms; from 50 units on the wait stays at 1000 ms.
  return static_cast<int>(std::floor(std::min(d / WAVE_SPEED, 1.f) * 1000.f));
}

void WaveItem::Start() {
  if (!selfRigidbody) selfRigidbody.Reset(GetComponent<Rigidbody>());
  if (!selfMeshRenderer) selfMeshRenderer.Reset(GetComponentInChildren<MeshRenderer>());
  if (selfMeshRenderer) selfMaterial = selfMeshRenderer->material();
  // The listener and the tween below hold a handle instead of a raw pointer, so a call that comes
  // after the item is gone does nothing.
  Ref<WaveItem> self(this);
  listener_ = Moldwork::EventEmitter::Singleton().On<SoundEventData>([self](const SoundEventData& d) {
    if (self) self->HandleAction(d);
  });
  listening_ = true;
}

void WaveItem::HandleAction(const SoundEventData& payload) {
  const float forceScale = ForceScaleOf(payload.Strength);
  if (forceScale < 0) return;
  PlayWave(payload.Target ? payload.Target->position() : payload.Position, forceScale);
}

void WaveItem::PlayWave(const Vec3& point, float forceScale) {
  // The impulse grows with the ceiling the item may reach: maxY 1 and forceScale 0.55 give 27.5.
  // The item's mass is not compensated for.
  const float force = maxY * 50.f * forceScale;
  const Vec3 p = transform()->position();
  const float d = std::hypot(p.x - point.x, p.z - point.z);
  const float wait = static_cast<float>(DelayMillisecondsOf(d)) / 1000.f;
  Ref<WaveItem> self(this);
  // The wait is a tween linked to the item: it dies with it, and the hop with it.
  Tweens::Float(
      0, 1, wait, [](float) {}, gameObject()->world())
      .SetLink(this)
      .OnComplete([self, force] {
        if (self && self->selfRigidbody) self->selfRigidbody->AddForce({0, force, 0}, ForceMode::Impulse);
      });
}

void WaveItem::Update() {
  Transform* t = transform();
  Vec3 p = t->position();
  // The ceiling is enforced by position, and the speed is cleared only while rising. Clearing it
  // on the way down too would hold the item at the top.
  if (p.y >= maxY) {
    p.y = maxY;
    t->SetPosition(p);
    if (selfRigidbody && selfRigidbody->velocity().y > 0) {
      selfRigidbody->SetVelocity({0, 0, 0});
      selfRigidbody->SetAngularVelocity({0, 0, 0});
    }
  }
  if (!selfMaterial) return;
  // Equal minY and maxY would divide by zero, so the glow then stays at minEmission.
  const float h = maxY == minY ? 0.f : std::clamp((p.y - minY) / (maxY - minY), 0.f, 1.f);
  selfMaterial->EnableKeyword("_EMISSION");
  selfMaterial->SetColor("_EmissionColor", Color::Lerp(minEmission, maxEmission, h));
}

void WaveItem::OnDestroy() {
  selfMaterial.reset();
  // listener_ holds a real id only once Start() has run, hence the flag.
  if (listening_) Moldwork::EventEmitter::Singleton().Off<SoundEventData>(listener_);
  listening_ = false;
}

void WaveItem::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("selfRigidbody", selfRigidbody);
  ar.Field("selfMeshRenderer", selfMeshRenderer);
  ar.Field("minY", minY);
  ar.Field("maxY", maxY);
  ar.Field("minEmission", minEmission);
  ar.Field("maxEmission", maxEmission);
}

// ---------------------------------------------------------------- Lever

void Lever::Awake() {
  // The lambdas read the handler lists when the event fires, so lists filled after Awake() still
  // count. Listed handlers aren't told which way the lever went; code subscribers get that as the
  // bool, true for front.
  onDown_ += [this](bool) { CallAll(downHandlers_); };
  onUp_ += [this] { CallAll(upHandlers_); };
}

void Lever::Update() {
  if (!rotObject) return;
  // Read to a thousandth of a degree: an arm set exactly at the threshold reads back through its
  // rotation a hair beyond it, and is still not down.
  float a = std::round(rotObject->localEulerAngles().x * 1000.f) / 1000.f;
  // Brings angles above 180 into the negative range, so 330 becomes -30. With a threshold of 30
  // that is still up, because both comparisons are strict.
  if (a > 180.f) a -= 360.f;
  IsFrontDown = a > thresholdAngle;
  IsBackDown = a < -thresholdAngle;
  // Events fire on the change between up and down, not on each frame the lever is held.
  // isBeforeDown must therefore be updated last.
  if (IsDown() && !isBeforeDown)
    onDown_.Invoke(IsFrontDown);
  else if (isBeforeDown && IsUp())
    onUp_.Invoke();
  isBeforeDown = IsDown();
}

void Lever::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("rotObject", rotObject);
  ar.Field("thresholdAngle", thresholdAngle);
  ar.Field("onDown", downHandlers_);
  ar.Field("onUp", upHandlers_);
}

// ---------------------------------------------------------------- ChestManager

void ChestManager::Start() {
  rb.Reset(GetComponent<Rigidbody>());
  hinge.Reset(GetComponent<HingeJoint>());
  if (!hinge) {
    Log::Error("ChestManager: the HingeJoint is missing, so this component switches itself off.");
    SetEnabled(false);
    return;
  }
  // Without this, a chest that already turns at the start would have its whole spin taken for a
  // jolt in the first Update().
  if (rb) lastAngularVelocity = rb->angularVelocity();
  initialAngle = hinge->angle();
}

void ChestManager::Update() {
  if (!hinge) return;
  const Vec3 w = rb ? rb->angularVelocity() : Vec3(0);
  // Measures the change of the spin vector since the last Update(), not its speed. A flip from 2
  // to -2 on one axis is a change of 4 and passes the default threshold of 3, while a steady fast
  // spin does not.
  if (!hasOpened && glm::length(w - lastAngularVelocity) > angularVelocityThreshold) {
    Open();
    hasOpened = true;
  }
  if (hasOpened && std::abs(hinge->angle() - initialAngle) < angleResetThreshold) {
    hasOpened = false;
    Log::Info("Reset: Chest returned to initial position.");
  }
  lastAngularVelocity = w;
}

void ChestManager::Open() {
  Log::Info("Open triggered due to sudden angular change!");
  if (auto* m = Moldwork::MainSystem::Singleton()) m->PlaySE(OPEN_SOUND, OPEN_VOLUME, false, true, true, 0, false);
}

void ChestManager::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("angularVelocityThreshold", angularVelocityThreshold);
  ar.Field("angleResetThreshold", angleResetThreshold);
}

// ---------------------------------------------------------------- GravityModifier

void GravityModifier::Start() {
  auto& physics = gameObject()->world()->Service<PhysicsWorld>();
  auto& share = gameObject()->world()->Service<GravityShare>();
  defaultGravity = physics.gravity();
  // Only the first modifier may record the base. For a later one, the current gravity already
  // contains the live factors, and recording it would apply them twice. Its own defaultGravity is
  // that already scaled value.
  if (share.live.empty()) share.base = defaultGravity;
  share.live.emplace_back(this, gravityModifier);
  applied_ = true;
  physics.SetGravity(share.Current());
}

void GravityModifier::OnDestroy() {
  // A modifier destroyed before its Start() has no entry in the share and must leave gravity
  // alone.
  if (!applied_) return;
  applied_ = false;
  World* w = gameObject()->world();
  auto* share = w->FindService<GravityShare>();
  if (!share) return;
  std::erase_if(share->live, [this](const auto& e) { return e.first == this; });
  w->Service<PhysicsWorld>().SetGravity(share->Current());
}

void GravityModifier::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("gravityModifier", gravityModifier);
}

// ---------------------------------------------------------------- DrawerManager

void DrawerManager::OnTriggerExit(Collider*) {
  // Whichever collider leaves the trigger, all constraints on the body are cleared; nothing here
  // sets them again.
  if (auto* body = GetComponent<Rigidbody>()) body->SetConstraints(0);
}

// ---------------------------------------------------------------- Gom, GomManager

float Gom::ThicknessOf(float d) { return 1.f / std::max(d, 1.f); }

void Gom::Update() {
  if (!startPos || !endPos || !endObject) return;
  // The end point must move first, since the thickness is taken from the new distance: 4 units
  // give 0.25, and 1 unit or less gives full thickness.
  endPos->SetPosition(endObject->transform()->position());
  const float k = ThicknessOf(glm::distance(startPos->position(), endPos->position()));
  if (scale) scale->SetLocalScale({k, k, 1});
}

void Gom::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("startPos", startPos);
  ar.Field("endPos", endPos);
  ar.Field("scale", scale);
  ar.Field("endObject", endObject);
}

void GomManager::Awake() { lineRenderer.Reset(GetComponent<LineRenderer>()); }

void GomManager::Update() {
  if (!lineRenderer || !startPoint || !endPoint) return;
  // The line needs its two points before indices 0 and 1 can be set.
  lineRenderer->SetPositionCount(2);
  lineRenderer->SetPosition(0, startPoint->position());
  lineRenderer->SetPosition(1, endPoint->position());
}

void GomManager::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("startPoint", startPoint);
  ar.Field("endPoint", endPoint);
}

// ---------------------------------------------------------------- Gimic

void Gimic::Awake() {
  // A Gimic is a handler itself, so one listed under a lever or another Gimic passes the call on
  // to its own list.
  onGimic_ += [this] { CallAll(handlers_); };
}

void Gimic::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("onGimic", handlers_);
}

// ---------------------------------------------------------------- threadManger

bool threadManger::IsBodyKinematicOff() const { return bodyRb && !bodyRb->isKinematic(); }

// Caches what Update() needs each frame, so it must run again whenever wall or body changes. A
// null target clears its handles.
void threadManger::Refresh() {
  wallT.Reset(wall ? wall->transform() : nullptr);
  bodyT.Reset(body ? body->transform() : nullptr);
  bodyRb.Reset(body ? body->GetComponent<Rigidbody>() : nullptr);
}

void threadManger::ShowLine(bool shown) {
  // Recorded even without a renderer, since Update() decides by this flag.
  lineHidden = !shown;
  if (lr) lr->SetEnabled(shown);
}

void threadManger::Start() {
  lr.Reset(GetComponent<LineRenderer>());
  if (lr) lr->SetPositionCount(2);
  Refresh();
  // A missing body counts as not freed, so the line starts shown, but its points are set only once
  // both ends exist.
  ShowLine(!IsBodyKinematicOff());
}

void threadManger::Update() {
  // Hiding is one-way here: a body made kinematic again does not bring the line back; only
  // SetTargets() does.
  if (!lineHidden && IsBodyKinematicOff()) {
    ShowLine(false);
  } else if (!lineHidden && wallT && bodyT && lr) {
    lr->SetPosition(0, wallT->position());
    lr->SetPosition(1, bodyT->position());
  }
}

void threadManger::SetTargets(GameObject* newWall, GameObject* newBody) {
  wall.Reset(newWall);
  body.Reset(newBody);
  Refresh();
  // With a new body that already moves freely, a line still showing is hidden by the next
  // Update().
  if (!IsBodyKinematicOff()) ShowLine(true);
}

void threadManger::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("wall", wall);
  ar.Field("body", body);
}

void RegisterPropsComponents() {
  using engine::ComponentRegistry;
  // Content names components by these strings, which match each class's TypeName(); changing one
  // breaks the templates that use it.
  ComponentRegistry::Register<WaveItem>("WaveItem");
  ComponentRegistry::Register<Lever>("Lever");
  ComponentRegistry::Register<ChestManager>("ChestManager");
  ComponentRegistry::Register<GravityModifier>("GravityModifier");
  ComponentRegistry::Register<DrawerManager>("DrawerManager");
  ComponentRegistry::Register<Gom>("Gom");
  ComponentRegistry::Register<GomManager>("GomManager");
  ComponentRegistry::Register<Gimic>("Gimic");
  ComponentRegistry::Register<threadManger>("threadManger");
}
