// FragileRagdoll: which hits count, going ragdoll, breaking joints, burns, sparks and death.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/core/random.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/characters/hp_module.h"
#include "game/core/main_system.h"

namespace {

// Compares a lower-cased copy of the mesh name, so both search words must be passed in lower case.
// A renderer without a mesh matches neither word; the renderer itself must not be null.
bool MeshNameHas(const engine::SkinnedMeshRenderer* r, const char* a, const char* b) {
  if (!r->sharedMesh) return false;
  std::string n = r->sharedMesh->name();
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n.find(a) != std::string::npos || n.find(b) != std::string::npos;
}

}  // namespace

// A hit counts only on a live body from the figure's own rigidbodies list. Weapons and bodies
// below a hair object are turned away first, even if they are in that list.
bool FragileRagdoll::IsCountingHit(engine::Rigidbody* body) const {
  if (!body || !body->IsAlive() || body->CompareTag("Weapon")) return false;
  for (auto& h : hairs)
    if (h && body->transform()->IsChildOf(h->transform())) return false;
  return std::any_of(rigidbodies.begin(), rigidbodies.end(), [body](const auto& r) { return r.get() == body; });
}

bool FragileRagdoll::IsImportant(const engine::GameObject* g) const {
  return g && std::any_of(importantParts.begin(), importantParts.end(), [g](const auto& r) { return r.get() == g; });
}

// The figure goes ragdoll before any damage is worked out, so every counting hit frees it, however
// weak. A body with its own HPModule is judged by its remaining HP alone; the two damage
// thresholds apply only to bodies without one.
void FragileRagdoll::ReceiveAttack(engine::Rigidbody* body, float damage, DamageSource::Attribute attribute) {
  if (!IsCountingHit(body)) return;
  ToRagdoll(false);
  if (auto* hp = body->GetComponent<HPModule>()) {
    // The product is rounded down before it is charged: 2.9 costs 2 points and 0.9 costs none.
    hp->Damage(static_cast<int>(std::floor(damage * HP_DAMAGE_FACTOR)));
    if (hp->CurrentHP() <= 0) BreakJoint(body);
  } else if (damage >= WHOLE_PIECE_DAMAGE) {
    // The whole-piece threshold is tested first, so damage that reaches both thresholds takes the
    // wider break.
    BreakStakeholders(body);
  } else if (damage >= SINGLE_JOINT_DAMAGE) {
    BreakJoint(body);
  }
  // An electric hit that does not burn stops here and makes no sparks.
  if (!attribute.IsBurn) return;
  // Keeps the burnt look after death: UpdateJointGlow lets a dead figure's glow fall only while
  // this flag is unset.
  hasApplyBurn = true;
  Burn(body);
  if (attribute.Type == DamageSource::DamageType::Electric && !hasSpark) {
    PlaySpark();
    hasSpark = true;
  }
}

// ------------------------------------------------------------------------------ going ragdoll

void FragileRagdoll::ToRagdoll(bool isApplyLittleForce) {
  // Once armed, every joint's limits are finite and the delayed arming would change nothing:
  // the bodies are freed at once, without a routine for every later hit.
  if (hasRaisedRagdoll && !isApplyLittleForce) {
    FreeBodies();
    return;
  }
  // Calls asking for the little force come here even when the figure is already armed, because
  // that push is given in ArmJoints.
  engine::StartRoutine(this, CoToRagdoll(isApplyLittleForce));
}

engine::Routine FragileRagdoll::CoToRagdoll(bool isApplyLittleForce) {
  // Failures end the change quietly; the figure stays as far as it got.
  try {
    FreeBodies();
    // Joints with infinite limits cannot tear from the jolt of being freed until this wait is
    // over. A dead figure skips the wait.
    if (IsAlive) co_await engine::WaitSeconds{GO_RAGDOLL_DELAY_SECONDS};
    ArmJoints(isApplyLittleForce);
    // Several hits during the delay can each have a routine running; the flag lets just the first
    // to arrive raise the event. It is set before Invoke, so a listener that calls
    // ToRagdoll(false) takes the short path.
    if (!hasRaisedRagdoll) {
      hasRaisedRagdoll = true;
      onRagdoll.Invoke();
    }
  } catch (...) {
  }
}

// Runs again on later hits, so each step must bear repeating. Animation is stopped before the
// bodies are handed to physics, otherwise both would drive the same pose.
void FragileRagdoll::FreeBodies() {
  if (animationPlayer && animationPlayer->IsActiveAnimator()) {
    animationPlayer->Stop();
    // The plain Animator below is the fallback, used when there is no player or the player's
    // animator is not active.
    animationPlayer->StopAnimator();
  } else if (auto* animator = gameObject()->GetComponentInChildren<engine::Animator>()) {
    animator->SetEnabled(false);
  }
  if (headActor) headActor->IsRagdollBody = true;
  for (PartData& part : parts) {
    if (!part.Rigidbody) continue;
    part.Rigidbody->SetIsKinematic(false);
    part.Rigidbody->SetUseGravity(true);
  }
  if (activeHair)
    if (auto* hair = activeHair->GetComponent<engine::Rigidbody>()) {
      hair->SetIsKinematic(false);
      hair->SetUseGravity(true);
    }
}

void FragileRagdoll::ArmJoints(bool isApplyLittleForce) {
  for (PartData& part : parts) {
    engine::Joint* j = part.Joint.get();
    if (!j) continue;
    // Only limits still at their standing value (infinite) are armed: one that a hit lowered
    // meanwhile must keep its break.
    if (std::isinf(j->breakForce())) j->SetBreakForce(maxBreakForce);
    // Force and torque are tested separately. A limit of 0 left by BreakJoint is not infinite, so
    // it stays 0 and the joint still tears.
    if (std::isinf(j->breakTorque())) j->SetBreakTorque(maxBreakTorque);
    // Parts without a joint were skipped above and get no push.
    if (isApplyLittleForce && part.Rigidbody)
      part.Rigidbody->AddForce(engine::Random::insideUnitSphere() * LITTLE_FORCE, engine::ForceMode::VelocityChange);
  }
}

// ------------------------------------------------------------------------------ breaking

void FragileRagdoll::BreakJoint(engine::Joint* joint) {
  // The joint is not destroyed here: zero limits leave the tearing to the physics engine. Spring
  // joints keep their limits, whichever caller asked for the break.
  if (!joint || !joint->IsAlive() || joint->kind() == engine::Joint::Kind::Spring) return;
  joint->SetBreakForce(0);
  joint->SetBreakTorque(0);
}

void FragileRagdoll::BreakJoint(engine::Rigidbody* body) {
  if (!body) return;
  // A hit breaks joints in the middle of play: the list's storage is kept from hit to hit.
  std::vector<engine::Joint*>& joints = jointsOfHitPart;
  // The list is a member shared by all hits. The loop below calls the Joint overload, which only
  // sets limits; calling this overload from inside the loop would refill the list while it is
  // being walked.
  joints.clear();
  body->gameObject()->GetComponents(joints);
  for (engine::Joint* j : joints) BreakJoint(j);
}

// Calls f for each body the mapper gives for this one, reusing one member list to avoid
// allocating. f may lead back here, for example when Burn causes a death and an onComplete
// listener deals more damage.
template <class F>
void FragileRagdoll::ForEachStakeholder(engine::Rigidbody* body, F&& f) {
  // A nested walk must not refill the list that the outer loop is still reading, so it uses the
  // overload that returns its result.
  if (walkingStakeholders) {
    for (engine::Rigidbody* s : jointMapper.GetStakeholders(body)) f(s);
    return;
  }
  walkingStakeholders = true;
  // The destructor clears the flag even if f throws; a flag left set would send every later walk
  // down the nested path.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{walkingStakeholders};
  jointMapper.GetStakeholders(body, stakeholders);
  for (engine::Rigidbody* s : stakeholders) f(s);
}

void FragileRagdoll::BreakStakeholders(engine::Rigidbody* body) {
  // BreakJoint fills jointsOfHitPart, not the stakeholders list, so it does not disturb the walk
  // that calls it.
  ForEachStakeholder(body, [this](engine::Rigidbody* s) { BreakJoint(s); });
}

void FragileRagdoll::BreakAllJoints() {
  for (PartData& part : parts) BreakJoint(part.Joint.get());
}

void FragileRagdoll::HandleJointBreak(engine::Joint* joint, float /*breakForce*/) {
  if (!joint) return;
  jointMapper.Insulation(joint);
  ColorBrokenPart(joint);
  CarrySkinWithTornPart(joint);
  // Runs before the death check below, so the tear that kills the figure can still be voiced.
  if (engine::Random::Range(0, 10) == 0 && IsAlive) Speak(engine::Random::value() < 0.5f ? "ohmy" : "jesus");
  if (auto* main = Moldwork::MainSystem::Singleton()) main->PlayVibration();
  // HandleDead comes after ColorBrokenPart, which has already marked this piece, so death does not
  // darken it a second time.
  if (IsImportant(joint->gameObject())) HandleDead();
  PlayBreakEffect(joint->transform()->position());
  if (headActor) headActor->IsBrokenBody = true;
}

void FragileRagdoll::ColorBrokenPart(engine::Joint* joint) {
  auto it = std::find_if(jointToPartMap.begin(), jointToPartMap.end(),
                         [joint](const auto& e) { return e.first.raw() == joint; });
  if (it == jointToPartMap.end()) return;
  JointRelationships* rel = parts[it->second].Relationships.get();
  // ApplyDeadColor scales the current colour, so it must not run twice on a piece: a factor of 0.5
  // applied twice would leave 0.25.
  if (!rel || rel->HasChangedDeadColor) return;
  rel->HasChangedDeadColor = true;
  for (auto& m : rel->Materials()) ApplyDeadColor(m.get());
  for (auto& child : rel->jointRelationshipsChildren) {
    if (!child) continue;
    // Marking the children makes HandleDead pass over them later. Only this one level is coloured,
    // not the children's own children.
    child->HasChangedDeadColor = true;
    for (auto& m : child->Materials()) ApplyDeadColor(m.get());
  }
}

// A joint piece is skinned across its joint, so once the joint is torn it would stretch into a
// band between the two pieces. Its bones outside the torn part are swapped for stand-ins on the
// torn part, each where its bone sat in the rest pose, so the piece leaves with the torn part
// undeformed. The shared mesh and its bind poses stay untouched (other figures use them).
// The stand-ins are made when the figure starts, so a tear itself only swaps bones: breaking
// allocates nothing.
void FragileRagdoll::PrepareSkinCarries() {
  skinCarries.clear();
  for (auto& [joint, partIndex] : jointToPartMap) {
    JointRelationships* rel = parts[partIndex].Relationships.get();
    if (!joint || !rel) continue;
    engine::Transform* torn = joint->transform();
    for (auto& renderer : rel->renderers) {
      auto* skin = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer.get());
      if (!skin || !skin->sharedMesh) continue;
      const std::vector<engine::Mat4>& bind = skin->sharedMesh->bindposes;
      // A bone is usable only if it has a bind pose, so the shorter of the two lists sets the
      // range.
      const size_t n = std::min(bind.size(), skin->bones.size());
      size_t anchor = n;
      for (size_t j = 0; j < n && anchor == n; ++j)
        if (skin->bones[j] && skin->bones[j]->IsChildOf(torn)) anchor = j;
      if (anchor == n) continue;
      for (size_t j = 0; j < n; ++j) {
        if (!skin->bones[j] || skin->bones[j]->IsChildOf(torn)) continue;
        // stand-in x bind[j] must equal anchor x bind[anchor]: the rest pose of bone j in the anchor's space
        const engine::Mat4 local = bind[anchor] * glm::inverse(bind[j]);
        // The lengths of the first three columns are the scale; dividing them out leaves the pure
        // rotation that quat_cast needs. This holds for matrices without shear, mirroring or zero
        // scale.
        const engine::Vec3 scale(glm::length(engine::Vec3(local[0])), glm::length(engine::Vec3(local[1])),
                                 glm::length(engine::Vec3(local[2])));
        const engine::Mat3 turn(engine::Vec3(local[0]) / scale.x, engine::Vec3(local[1]) / scale.y,
                                engine::Vec3(local[2]) / scale.z);
        engine::GameObject* standIn = engine::CreateGameObject(skin->bones[j]->name(), skin->bones[anchor].get());
        standIn->transform()->SetLocalPosition(engine::Vec3(local[3]));
        standIn->transform()->SetLocalRotation(glm::quat_cast(turn));
        standIn->transform()->SetLocalScale(scale);
        // The slot index is stored and the skin's bones are left alone, so the piece follows its
        // real bones until the joint tears.
        skinCarries.push_back({joint, engine::Ref<engine::SkinnedMeshRenderer>(skin), j,
                               engine::Ref<engine::Transform>(standIn->transform())});
      }
    }
  }
}

void FragileRagdoll::CarrySkinWithTornPart(engine::Joint* joint) {
  // One joint can own many entries, so the loop does not stop at the first match. If a slot is
  // listed under two joints, the later tear decides its bone.
  for (auto& c : skinCarries)
    if (c.joint.raw() == joint && c.skin && c.standIn && c.bone < c.skin->bones.size())
      c.skin->bones[c.bone] = c.standIn;
}

void FragileRagdoll::PlayBreakEffect(const engine::Vec3& position) {
  // The particle is independent of the main system; sound, shake and hit stop are left out when
  // there is none.
  if (breakEffect) {
    breakEffect->transform()->SetPosition(position);
    breakEffect->Emit(1);
  }
  auto* main = Moldwork::MainSystem::Singleton();
  if (!main) return;
  main->PlaySE2("Lab/break", VOICE_VOLUME, true, false);
  if (Moldwork::IShaker* shaker = main->MainCameraShaker()) shaker->Shake(breakShakeDuration, breakShakeAmount);
  main->EmitHitStop(breakHitStopDuration, HIT_STOP_INTERVAL, HIT_STOP_TIME_SCALE);
}

// ------------------------------------------------------------------------------ burns and sparks

void FragileRagdoll::Burn(engine::Rigidbody* body) {
  // The burn value is set, not added, so repeated burns do not build up. Burning an important part
  // kills the figure just as tearing it off does.
  ForEachStakeholder(body, [this](engine::Rigidbody* s) {
    auto* rel = s->GetComponent<JointRelationships>();
    if (!rel) return;
    for (auto& m : rel->Materials())
      if (m && m->HasProperty("_BurnProgress")) m->SetFloat("_BurnProgress", BURN_PROGRESS);
    if (IsImportant(s->gameObject())) HandleDead();
  });
}

void FragileRagdoll::PlaySpark() {
  if (!lightningEffect || !meshContainer) return;
  for (auto* r : meshContainer->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
    // A renderer without a mesh is not filtered out by this test, since MeshNameHas returns false
    // for it.
    if (MeshNameHas(r, "hand", "joint")) continue;
    for (auto& bone : r->bones) {
      if (!bone) continue;
      // One spark is made per bone, so a mesh with 20 bones gets 20, each shaped by the whole mesh
      // and placed at its bone.
      auto* spark = engine::Instantiate(lightningEffect.get(), r->transform());
      if (!spark) continue;
      spark->transform()->SetPositionAndRotation(bone->position(), bone->rotation());
      spark->shape.shapeType = engine::ParticleShapeType::Mesh;
      spark->shape.mesh = r->sharedMesh;
    }
  }
}

// ------------------------------------------------------------------------------ death

void FragileRagdoll::HandleDead() {
  // Death happens once. IsAlive is cleared before anything else, so a second important part, or a
  // listener of onComplete that causes more damage, returns here.
  if (!IsAlive) return;
  IsAlive = false;
  if (headActor) headActor->IsAliveBody = false;
  for (PartData& part : parts) {
    JointRelationships* rel = part.Relationships.get();
    if (!rel || rel->HasChangedDeadColor) continue;
    rel->HasChangedDeadColor = true;
    for (auto& m : rel->Materials()) ApplyDeadColor(m.get());
  }
  // Ending the loop lets the current smoke cycle play out instead of cutting it off.
  for (auto& smoke : smokeEffects)
    if (smoke) smoke->main.loop = false;
  if (isUseForceLookAtCamera && headActor) headActor->ForceLookAtCamera();
  if (auto* main = Moldwork::MainSystem::Singleton())
    main->EmitHitStop(deadHitStopDuration, HIT_STOP_INTERVAL, HIT_STOP_TIME_SCALE);
  EmitShockedLook();
  // Raised last, so listeners find the colours, head state and shocked look already dealt with.
  onComplete.Invoke();
}

// Gives the same look as a death but leaves IsAlive and the colours as they are.
void FragileRagdoll::DoShock() { EmitShockedLook(); }

void FragileRagdoll::EmitShockedLook() {
  HeadActor::LookAtData look;
  look.Target.Reset(HeadTransform());
  look.Position = engine::Vec3(0);
  look.Strength = 1;
  look.Duration = 1;
  look.IsShocked = true;
  look.Priority = 2;
  Moldwork::EventEmitter::Singleton().Emit(look);
}
