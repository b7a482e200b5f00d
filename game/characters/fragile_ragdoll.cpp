/*
 * Sets up an enemy figure and runs its per-frame life: stress on the joints, falling, walking to
 * the camera, reactions, voice and hair. Awake gathers the bodies into the part list, Start scans
 * the surroundings and picks the looks, and Update then reads the joints' forces and moves the
 * figure. The parts are addressed by index, which the joint map and the glow materials share, so
 * their order must not change after set-up. headActor->IsRagdollBody is the common switch: once it
 * is set, falling, turning to the camera and new animations stop here.
 */
#include "game/characters/fragile_ragdoll.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/anim/animator.h"
#include "engine/assets/archive.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/characters/hp_module.h"
#include "game/characters/joint_break_event.h"
#include "game/core/main_system.h"

using engine::Vec3;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The cast to unsigned char matters: std::tolower is undefined for the negative values that a
// plain char can hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A null object is never found, even when the list holds an empty reference.
bool Contains(const std::vector<engine::Ref<engine::GameObject>>& list, const engine::GameObject* g) {
  return g && std::any_of(list.begin(), list.end(), [g](const auto& r) { return r.get() == g; });
}

// A stress ratio: force over limit, 0 where there is no limit to measure against.
float Ratio(float value, float limit) { return limit > 0 ? value / limit : 0.f; }

// The order must follow the values of GreetingType: NameOf indexes this list by number, and
// Serialize passes it as the names of the enum.
const std::vector<const char*> kGreetingNames = {"None", "hello", "hi", "really", "well", "isee"};

}  // namespace

std::string NameOf(GreetingType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < static_cast<int>(kGreetingNames.size()) ? kGreetingNames[static_cast<size_t>(v)] : "";
}

// ------------------------------------------------------------------------------ set-up

void FragileRagdoll::Awake() {
  SetupParts();
  if (jointContainer)
    if (auto* first = jointContainer->GetComponentInChildren<engine::Rigidbody>(true))
      jointMapper.Mapping(first->transform());
  if (isImmediateRagdoll)
    engine::StartRoutine(this, CoImmediateRagdoll());
  else if (animationPlayer)
    animationPlayer->Play(animationName);
  engine::Log::Infof("[FragileRagdoll] {}", NameOf(animationName));
  // The listener captures a bare this, so OnDestroy has to take it off the emitter, which outlives
  // the figure.
  soundListener =
      Moldwork::EventEmitter::Singleton().On<SoundEventData>([this](const SoundEventData& d) { HandleSoundEvent(d); });
  // Multiplies in place, so it must happen once per figure: the default of 10000 becomes 11500,
  // and a second pass would raise it again. The stress ratios are measured against the raised
  // limits.
  maxBreakForce *= BREAK_LIMIT_SCALE;
  maxBreakTorque *= BREAK_LIMIT_SCALE;
  golemManager = GetComponent<IGolemParts>();
  isGolem = golemManager != nullptr;
}

void FragileRagdoll::SetupParts() {
  // The lists used while a hit is handled get their room now, so that typical hits need not
  // allocate.
  jointsOfHitPart.reserve(4);
  stakeholders.reserve(JointMapper::DEFAULT_CAPACITY);
  rigidbodies.clear();
  parts.clear();
  jointToPartMap.clear();
  rigidbodies.reserve(PARTS_CAPACITY);
  parts.reserve(PARTS_CAPACITY);
  if (!jointContainer) return;
  // Bodies tagged Weapon stay out of both lists: they are not made kinematic here, get no HP
  // module or break event, and do not count in CanStillComplete.
  for (auto* rb : jointContainer->GetComponentsInChildren<engine::Rigidbody>(true))
    if (!rb->CompareTag("Weapon")) rigidbodies.emplace_back(rb);
  for (auto& rb : rigidbodies) SetupPart(rb.get());
}

void FragileRagdoll::SetupPart(engine::Rigidbody* body) {
  engine::GameObject* g = body->gameObject();
  auto* joint = g->GetComponent<engine::Joint>();
  auto* relationships = g->GetComponent<JointRelationships>();
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  if (joint) {
    auto* breakEvent = g->AddComponent<JointBreakEvent>();
    joint->SetBreakForce(kInfinity);
    joint->SetBreakTorque(kInfinity);
    // The handler holds a Ref instead of a bare pointer, so a break reported after the figure is
    // gone is ignored.
    engine::Ref<FragileRagdoll> self(this);
    breakEvent->OnJointBreakEvent() += [self](engine::Joint* j, float force) {
      if (self) self->HandleJointBreak(j, force);
    };
    // Hit points exist only on parts that have a joint, and only for a positive maxHP; the default
    // of -1 gives none.
    if (maxHP > 0) g->AddComponent<HPModule>()->Setup(maxHP);
  }
  PartData part;
  part.Rigidbody.Reset(body);
  part.Joint.Reset(joint);
  part.Relationships.Reset(relationships);
  parts.push_back(part);
  // Stores an index, not a pointer, because the part list may move its elements when it grows. The
  // part must already be pushed for size() - 1 to name it.
  if (joint) jointToPartMap.emplace_back(engine::Ref<engine::Joint>(joint), parts.size() - 1);
  if (PartSoundMaker) PartSoundMaker(g, !Contains(ignoreSoundParts, g));
}

bool FragileRagdoll::CanStillComplete(const Moldwork::PlayArea& area) const {
  // A dead figure gives true, since it no longer stands in the way of completion. For a living one
  // a single body inside the area is enough, and a figure with no bodies left to test also counts
  // as completable.
  if (!IsAlive) return true;
  bool anyPart = false;
  for (const auto& body : rigidbodies) {
    if (!body) continue;
    anyPart = true;
    if (area.Holds(body->position())) return true;
  }
  return !anyPart;
}

void FragileRagdoll::Start() {
  if (animationPlayer && animationPlayer->IsAfterLoad() && !isImmediateRagdoll) animationPlayer->Play(animationName);
  ScanNearbyRagdolls();
  if (greetingType != GreetingType::None) Speak(Lower(NameOf(greetingType)));
  // A golem gets an appearance sound and its manager's parts; hair is for the other figures.
  if (isGolem) {
    PlayGolemAppearance();
    golemManager->SetupGolemParts(headActor.get());
  } else {
    SetHair();
  }
  ScaleJointMeshes(1);
  PrepareSkinCarries();
}

void FragileRagdoll::PlayGolemAppearance() {
  const bool first = engine::Random::value() < 0.5f;
  const std::string name = first ? "Lab/golem-appear" : "Lab/golem-appear2";
  const std::string other = first ? "Lab/golem-appear2" : "Lab/golem-appear";
  auto* main = Moldwork::MainSystem::Singleton();
  // A result of -1 for the sound drawn first makes the other one be tried.
  if (!main || main->PlaySE2(name, VOICE_VOLUME, false, false) == -1)
    if (main) main->PlaySE2(other, VOICE_VOLUME, false, false);
}

engine::Routine FragileRagdoll::CoImmediateRagdoll() {
  // Waiting a frame lets the rest of Awake run first, above all the scaling of the break limits.
  co_await engine::NextFrame{};
  ToRagdoll(true);
}

void FragileRagdoll::OnDestroy() {
  rigidbodies.clear();
  parts.clear();
  jointToPartMap.clear();
  skinCarries.clear();
  jointMapper.Dispose();
  onRagdoll.RemoveAllListeners();
  onComplete.RemoveAllListeners();
  Moldwork::EventEmitter::Singleton().Off<SoundEventData>(soundListener);
}

// ------------------------------------------------------------------------------ every frame

void FragileRagdoll::Update() {
  EndSpeakingWhenDone();
  MonitorStress();
  if (IsKumiteTestOn()) CheckFalling();
  // A figure without a head actor counts as standing. Turning comes before walking, because
  // WalkForward moves along the forward axis that TurnToCamera has just set.
  if (isKumiteMode && !(headActor && headActor->IsRagdollBody)) {
    TurnToCamera();
    // A figure that died standing (a death zone) stays where it fell.
    if (doMoveforawrd && IsAlive) WalkForward();
  }
}

bool FragileRagdoll::IsKumiteTestOn() const {
  Moldwork::IKumiteUnit* unit = nullptr;
  // The unit is read only after TryGetTestUnit has succeeded; until then the pointer is null.
  return Moldwork::MainSystem::TryGetTestUnit(unit) && unit->AssignedCase() == "On";
}

void FragileRagdoll::MonitorStress() {
  CurrentMaxForce = 0;
  CurrentMaxTorque = 0;
  // glowMaterials is indexed like the parts, so a differing size means that it has not been built
  // for them yet.
  if (glowMaterials.size() != parts.size()) FindGlowMaterials();
  for (size_t i = 0; i < parts.size(); ++i) {
    PartData& part = parts[i];
    engine::Joint* j = part.Joint.get();
    const float f = j ? glm::length(j->currentForce()) : 0.f;
    const float t = j ? glm::length(j->currentTorque()) : 0.f;
    CurrentMaxForce = std::max(CurrentMaxForce, f);
    CurrentMaxTorque = std::max(CurrentMaxTorque, t);
    // The worse of the two strains counts. With a limit of 11500, a force of 6000 gives 0.52,
    // which passes the threshold of 0.5 and adds a frame of damage. The count is not reset here,
    // so the strained frames need not follow one another.
    const float ratio = std::max(Ratio(f, maxBreakForce), Ratio(t, maxBreakTorque));
    if (ratio >= STRESS_THRESHOLD) ++part.damageCount;
    UpdateJointGlow(i, ratio);
    UpdateSmoke(part);
  }
  // The head gets the figure's highest force and torque of this frame, as ratios cut off at 1.
  if (headActor) {
    headActor->CurrentForceRatio = std::clamp(Ratio(CurrentMaxForce, maxBreakForce), 0.f, 1.f);
    headActor->CurrentTorqueRatio = std::clamp(Ratio(CurrentMaxTorque, maxBreakTorque), 0.f, 1.f);
  }
  CheckChicken();
}

void FragileRagdoll::UpdateSmoke(PartData& part) {
  if (part.damageCount < SMOKE_STRAIN_FRAMES || part.hasDisplaySmokeEffect || !part.Rigidbody) return;
  // Strain smoke is the second template; with fewer than two there is none to show.
  if (smokeEffectPrefabs.size() < 2 || !smokeEffectPrefabs[1]) return;
  engine::Transform* at = part.Rigidbody->transform();
  engine::GameObject* smoke = engine::Instantiate(smokeEffectPrefabs[1], at->position(), engine::Quat(1, 0, 0, 0), at);
  // Set before the null check, so a failed copy is not tried again every frame.
  part.hasDisplaySmokeEffect = true;
  if (!smoke) return;
  // Started here rather than on awake: a template kept for effects played on cue would otherwise
  // spawn a plume that never emits.
  engine::ParticleSystem* plume = smoke->GetComponent<engine::ParticleSystem>();
  if (plume) plume->Play();
  smokeEffects.emplace_back(plume);
}

void FragileRagdoll::CheckChicken() {
  // Only a lone, standing figure reacts this way, and only once. hasChicken must be set before
  // ReactTo, which reads it to choose the chicken animation; a golem is marked but does not react.
  if (!headActor || !headActor->IsChicken || !nearbyRagdolls.empty() || isImmediateRagdoll || hasChicken ||
      headActor->IsRagdollBody)
    return;
  hasChicken = true;
  if (!isGolem) ReactTo(Vec3(headActor->FollowPosition.x, 0, headActor->FollowPosition.z));
}

// ------------------------------------------------------------------------------ kumite

void FragileRagdoll::CheckFalling() {
  if (isImmediateRagdoll || dontFall || (headActor && headActor->IsRagdollBody)) return;
  engine::Transform* t = transform();
  const float dt = engine::Time::deltaTime;
  engine::RaycastHit hit;
  if (!GroundRay(hit)) {
    // The speed builds up from frame to frame and is negative when falling. With gravity at -9.81
    // it reaches the default cap of -25 after about two and a half seconds.
    verticalVelocity = std::max(verticalVelocity + engine::Physics::gravity().y * dt, -terminalSpeed);
    t->SetPosition(t->position() + t->up() * (verticalVelocity * dt));
    return;
  }
  if (hit.collider && hit.collider->CompareTag("DeathZone")) {
    BreakAllJoints();
    HandleDead();
    return;
  }
  if (verticalVelocity < 0) verticalVelocity = 0;
  // The ray starts rayOriginOffset above the figure's position, so the rest of the distance is the
  // height over the ground: an offset of 0.5 and a hit at 0.56 leave 0.06, and the figure is set
  // down by that much.
  const float gap = hit.distance - rayOriginOffset;
  if (gap > 0 && gap < 0.1f) t->SetPosition(t->position() - t->up() * gap);
}

bool FragileRagdoll::GroundRay(engine::RaycastHit& out) const {
  const Vec3 origin = transform()->position() + transform()->up() * rayOriginOffset;
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(origin, -transform()->up(), rayLength)) {
    // The figure stands in its own colliders; the ground is what lies beyond them.
    if (hit.collider && hit.collider->transform()->IsChildOf(transform())) continue;
    out = hit;
    return true;
  }
  return false;
}

void FragileRagdoll::TurnToCamera() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::Transform* t = transform();
  engine::Transform* parent = t->parent();
  Vec3 c = cam->transform()->position();
  // The angles written below are local, so the camera is brought into the parent's space and
  // compared with the local position.
  if (parent) c = parent->InverseTransformPoint(c);
  const Vec3 q = parent ? t->localPosition() : t->position();
  const float dx = c.x - q.x, dz = c.z - q.z;
  // With the camera straight above or below there is no direction to face, so the old heading
  // stays.
  if (dx * dx + dz * dz < 1e-6f) return;
  const Vec3 e = t->localEulerAngles();
  // atan2 takes x first because a yaw of 0 faces +z: dx = 1, dz = 0 gives 90 degrees. The tilt
  // about x and z is kept.
  t->SetLocalEulerAngles(Vec3(e.x, glm::degrees(std::atan2(dx, dz)), e.z));
}

void FragileRagdoll::WalkForward() {
  engine::Camera* cam = engine::Camera::main();
  if (hasReach || IsProhibitedArea || !cam) return;
  engine::Transform* t = transform();
  // Across the ground only: under a raised camera the straight-line distance never falls to
  // cameraMin, and a walker would pass below the camera turning to and fro.
  const Vec3 d = cam->transform()->position() - t->position();
  // Compares squares to spare the root: with cameraMin 5, a camera 3 away in x and 4 in z gives 25
  // and stops the walk. hasReach then keeps Fight from being started again each frame.
  if (d.x * d.x + d.z * d.z <= cameraMin * cameraMin) {
    hasReach = true;
    SetAnimation(AnimationType::Fight);
    return;
  }
  t->SetPosition(t->position() + t->forward() * (walkSpeed * engine::Time::deltaTime));
}

void FragileRagdoll::SetKumiteMode(bool doMoveForward) {
  // With no reaction, ReactTo returns at once, so a neighbour's notice cannot turn the walker or
  // replace its animation.
  reactionName = AnimationType::None;
  doMoveforawrd = doMoveForward;
  isKumiteMode = true;
  chickenAnimationType = AnimationType::None;
}

// ------------------------------------------------------------------------------ reactions

void FragileRagdoll::SetAnimation(AnimationType type) {
  if (!animationPlayer || (headActor && headActor->IsRagdollBody)) return;
  animationPlayer->Play(type);
}

void FragileRagdoll::SetReaction(AnimationType type, bool alsoAffectChicken) {
  reactionName = type;
  if (alsoAffectChicken) chickenAnimationType = type;
}

void FragileRagdoll::ScanNearbyRagdolls() {
  nearbyRagdolls.clear();
  for (engine::Collider* c : engine::Physics::OverlapSphere(transform()->position(), detectionRadius, detectionLayer)) {
    auto* r = c->GetComponentInParent<FragileRagdoll>();
    if (!r || r == this) continue;
    // A neighbour has many colliders in the sphere but is listed once.
    if (std::none_of(nearbyRagdolls.begin(), nearbyRagdolls.end(), [r](const auto& n) { return n.get() == r; }))
      nearbyRagdolls.emplace_back(r);
  }
  // A figure with no neighbours uses its own reaction for the chicken case too; Surprised is the
  // exception and leaves the chicken animation as it was.
  if (nearbyRagdolls.empty() && reactionName != AnimationType::Surprised) chickenAnimationType = reactionName;
}

void FragileRagdoll::NotifyNearbyRagdolls() {
  if (isImmediateRagdoll || isGolem) return;
  const Vec3 here = transform()->position();
  for (auto& ref : nearbyRagdolls) {
    FragileRagdoll* r = ref.get();
    if (!r || r == this || (r->headActor && r->headActor->IsRagdollBody)) continue;
    // The distance is measured again because figures may have moved since the scan.
    if (glm::distance(r->transform()->position(), here) <= NOTIFY_DISTANCE) r->ReactTo(here);
  }
}

void FragileRagdoll::ReactTo(const Vec3& point) {
  if (reactionName == AnimationType::None) return;
  if (hasChicken) {
    // A terrified figure keeps its heading here; the others turn to the point first.
    if (reactionName != AnimationType::Terrified) TurnTowards(point);
    SetAnimation(chickenAnimationType);
    return;
  }
  TurnTowards(point);
  SetAnimation(reactionName);
}

void FragileRagdoll::TurnTowards(const Vec3& point) {
  Vec3 d = point - transform()->position();
  // Turning is about the vertical only: a figure above or below the point must not pitch over.
  d.y = 0;
  const float length = glm::length(d);
  d = length > 0.00001f ? d / length : Vec3(0);
  // A point directly above or below leaves no direction; returning here also lets a turn already
  // under way finish.
  if (glm::dot(d, d) < 9.9999994e-11f) return;
  // Two turns at once would both write the rotation, so the newer one replaces the older.
  if (rotateCoroutine) engine::StopRoutine(rotateCoroutine);
  rotateCoroutine = engine::StartRoutine(this, CoTurn(d, TURN_SECONDS));
}

engine::Routine FragileRagdoll::CoTurn(Vec3 direction, float duration) {
  engine::Transform* t = transform();
  const engine::Quat start = t->rotation();
  const engine::Quat target = engine::LookRotation(direction, engine::vec3::up);
  float elapsed = 0;
  while (elapsed < duration) {
    elapsed += engine::Time::deltaTime;
    // Blends from the fixed start, not from the current rotation, so the pace is even: 0.05 s into
    // a turn of 0.2 s is a quarter of the way.
    t->SetRotation(engine::Slerp(start, target, std::clamp(elapsed / duration, 0.f, 1.f)));
    co_await engine::NextFrame{};
  }
  Speak(engine::Random::value() < 0.5f ? "what" : "huh");
  t->SetRotation(target);
  // Clearing the handle makes IsTurning false again.
  rotateCoroutine = {};
}

void FragileRagdoll::Speak(const std::string& word) {
  // A word that comes while another is being spoken is dropped, not queued; Update clears the flag
  // once the wait is over.
  if (isSpeaking) return;
  isSpeaking = true;
  speakWait = engine::GameTimeWait(SPEAK_SECONDS);
  if (auto* main = Moldwork::MainSystem::Singleton()) main->PlaySE2("Enemy/" + Lower(word), VOICE_VOLUME, false, false);
}

void FragileRagdoll::EndSpeakingWhenDone() {
  if (isSpeaking && speakWait.Ready()) isSpeaking = false;
}

void FragileRagdoll::HandleSoundEvent(const SoundEventData& data) {
  HeadActor::LookAtData look;
  look.Target = data.Target;
  look.Position = data.Position;
  look.Strength = data.Strength;
  look.Priority = data.Priority;
  look.Duration = engine::Random::Range(0.5f, 0.8f);
  look.IsShocked = false;
  // Passes the sound on as a look request through the shared emitter, not straight to headActor.
  Moldwork::EventEmitter::Singleton().Emit(look);
}

// ------------------------------------------------------------------------------ hair

void FragileRagdoll::SetHair() {
  if (hairs.empty()) return;
  auto* main = Moldwork::MainSystem::Singleton();
  // Hair shows on odd loop counts only. Otherwise activeHair stays empty, so the loop at the end
  // switches all the pieces off.
  const bool show = !isImmediateRagdoll && main && main->LoopCount() % 2 == 1;
  activeHair.Reset();
  if (show) {
    activeHair = hairs[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(hairs.size())))];
    if (activeHair)
      if (auto* manager = activeHair->GetComponent<HairManager>()) manager->Init(this);
  }
  for (auto& h : hairs)
    if (h) h->SetActive(h == activeHair);
}

void HairManager::Init(FragileRagdoll* parent) {
  parent_.Reset(parent);
  auto* renderer = GetComponent<engine::Renderer>();
  if (!renderer) {
    engine::Log::Warning("Renderer が見つかりませんでした: " + gameObject()->name());
    return;
  }
  const std::shared_ptr<engine::Material>& m = renderer->material();
  if (!m) return;
  // The colour is drawn at random, but the material keeps its own alpha.
  const float alpha = m->GetColor("_BaseColor").a;
  const float r = engine::Random::value(), g = engine::Random::value(), b = engine::Random::value();
  m->SetColor("_BaseColor", engine::Color(r, g, b, alpha));
}

void HairManager::HandleLinked(engine::Rigidbody* self, engine::Rigidbody* /*other*/) {
  if (self) {
    self->SetIsKinematic(false);
    self->SetUseGravity(true);
  }
  // Moves the hair up beside the figure, keeping its world pose, so that it no longer follows the
  // head.
  if (parent_) transform()->SetParent(parent_->transform()->parent(), true);
}

void FragileRagdoll::ScaleJointMeshes(float scale) {
  if (!meshContainer) return;
  for (auto* r : meshContainer->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
    if (!r->sharedMesh || Lower(r->sharedMesh->name()).find("joint") == std::string::npos) continue;
    // Multiplies the present scale, so repeated calls add up; Start's call with 1 leaves the size
    // alone and serves to set the flag below.
    if (r->rootBone) r->rootBone->SetLocalScale(r->rootBone->localScale() * scale);
    r->updateWhenOffscreen = true;
  }
}

// ------------------------------------------------------------------------------ content

void FragileRagdoll::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  AnimationTypeField(ar, "animationName", animationName);
  AnimationTypeField(ar, "reactionName", reactionName);
  ar.EnumField("greetingType", greetingType, kGreetingNames);
  ar.Field("animationPlayer", animationPlayer);
  ar.Field("jointContainer", jointContainer);
  ar.Field("meshContainer", meshContainer);
  ar.Field("importantParts", importantParts);
  ar.Field("ignoreSoundParts", ignoreSoundParts);
  ar.Field("breakEffect", breakEffect);
  ar.Field("lightningEffect", lightningEffect);
  ar.Field("smokeEffectPrefabs", smokeEffectPrefabs);
  ar.Field("hairs", hairs);
  ar.Field("headActor", headActor);
  // The break limits are loaded as the content gives them; Awake raises them afterwards.
  ar.Field("maxBreakForce", maxBreakForce);
  ar.Field("maxBreakTorque", maxBreakTorque);
  ar.Field("deadSaturation", deadSaturation);
  ar.Field("deadValue", deadValue);
  ar.Field("breakShakeAmount", breakShakeAmount);
  ar.Field("breakShakeDuration", breakShakeDuration);
  ar.Field("breakHitStopDuration", breakHitStopDuration);
  ar.Field("deadHitStopDuration", deadHitStopDuration);
  ar.Field("detectionRadius", detectionRadius);
  ar.Field("detectionLayer", detectionLayer);
  ar.Field("maxHP", maxHP);
  ar.Field("walkSpeed", walkSpeed);
  ar.Field("cameraMin", cameraMin);
  ar.Field("isUseForceLookAtCamera", isUseForceLookAtCamera);
  ar.Field("isImmediateRagdoll", isImmediateRagdoll);
  ar.Field("dontFall", dontFall);
  ar.Field("rayLength", rayLength);
  ar.Field("rayOriginOffset", rayOriginOffset);
  ar.Field("terminalSpeed", terminalSpeed);
}
