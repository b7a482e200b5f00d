// The enemy character: a figure of rigid-body parts joined by joints that stands kinematic and
// animated until its first counting hit, then turns physical and breaks joint by joint, and
// dies (raising OnComplete, the level's completion condition) when an important part is lost.
// It is the receiver of every hit on its parts. Its materials show stress (joint glow), burns,
// loss (dead colours) and, after death, fade out (fragile_ragdoll_effects.cpp).
//
// Decisions:
// - While standing every joint is unbreakable (infinite limits); going ragdoll waits 10 ms of
//   game time and then arms only the limits that are still infinite, so a joint that a hit set
//   to break (limit 0) in the meantime still breaks at the next physics step.
// - onRagdoll is raised once, the first time the figure is armed, however many hits follow.
// - Breaking lowers limits and lets the physics break the joint; the break comes back through
//   the part's JointBreakEvent, the one place that learns which joint went.
// - The collision sounds of the parts belong to the gimmicks library, above this one: it
//   installs PartSoundMaker when it registers its components; without it parts are silent.
// - A golem's parts are set up by its manager (golems library, above) through IGolemParts.
// - Optional references (camera shaker, joint container, animation player, hair parent, smoke
//   templates) that are missing skip their step; nothing is dereferenced unchecked.
// - The ground ray of the falling check skips the figure's own colliders, which stand in it.
// - A kumite walker stops cameraMin from the camera measured across the ground (x and z), so it
//   also stops in front of a camera raised high above the floor.
// - The joint glow's materials are looked up once, on the first frame (renderers and their
//   instances are in place by then); a slot given another material later no longer glows.
// - The material instances it writes are the renderers' own (JointRelationships::Materials,
//   Renderer::material), so they go with the figure's renderers.
// - A figure still alive can no longer be beaten once every one of its parts has left the
//   level's play area: it fell off the screen whole.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/collision.h"
#include "game/characters/animation_player.h"
#include "game/characters/damage_source.h"
#include "game/characters/head_actor.h"
#include "game/characters/joint_mapper.h"
#include "game/characters/sound_event_data.h"
#include "game/core/event.h"
#include "game/core/event_emitter.h"
#include "game/core/level.h"
#include "game/links/link_listener.h"

namespace engine {
class SkinnedMeshRenderer;
class ParticleSystem;
class Template;
class Material;
class Rigidbody;
class Joint;
}  // namespace engine

// The voice line a figure says when the level starts; the lower-cased names are sound names.
enum class GreetingType : int { None = 0, hello = 1, hi = 2, really = 3, well = 4, isee = 5 };
std::string NameOf(GreetingType type);

// What a golem's manager does for the ragdoll it drives (implemented in the golems library).
class IGolemParts {
 public:
  virtual ~IGolemParts() = default;
  virtual void SetupGolemParts(HeadActor* head) = 0;
};

class FragileRagdoll : public engine::Behaviour, public IReceiveAttack, public Moldwork::ILevelCompleteCondition {
 public:
  static constexpr float BREAK_LIMIT_SCALE = 1.15f;
  static constexpr float HP_DAMAGE_FACTOR = 0.5f;
  static constexpr float SINGLE_JOINT_DAMAGE = 50;
  static constexpr float WHOLE_PIECE_DAMAGE = 100;
  static constexpr float GO_RAGDOLL_DELAY_SECONDS = 0.01f;
  static constexpr float LITTLE_FORCE = 0.5f;
  static constexpr float STRESS_THRESHOLD = 0.5f;
  static constexpr int SMOKE_STRAIN_FRAMES = 10;
  static constexpr float BURN_PROGRESS = 0.15f;
  static constexpr float HIT_STOP_INTERVAL = 0.3f;
  static constexpr float HIT_STOP_TIME_SCALE = 0.1f;
  static constexpr int PART_MATERIAL_GROUP = 1234;
  static constexpr size_t PARTS_CAPACITY = 32;
  static constexpr float NOTIFY_DISTANCE = 20;
  static constexpr float TURN_SECONDS = 0.2f;
  static constexpr float SPEAK_SECONDS = 0.1f;
  static constexpr float VOICE_VOLUME = -6;

  // Adds the collision sound of one part (material Common in group PART_MATERIAL_GROUP, and,
  // when `withSound`, the contact relay and sound source). Installed by the gimmicks library.
  static inline std::function<void(engine::GameObject* part, bool withSound)> PartSoundMaker;

  // Set on the template.
  AnimationType animationName = AnimationType::Idle1;
  AnimationType reactionName = AnimationType::Surprised;
  GreetingType greetingType = GreetingType::None;
  engine::Ref<AnimationPlayer> animationPlayer;
  engine::Ref<engine::GameObject> jointContainer;
  engine::Ref<engine::GameObject> meshContainer;
  std::vector<engine::Ref<engine::GameObject>> importantParts;
  std::vector<engine::Ref<engine::GameObject>> ignoreSoundParts;
  engine::Ref<engine::ParticleSystem> breakEffect;
  engine::Ref<engine::ParticleSystem> lightningEffect;
  std::vector<std::shared_ptr<engine::Template>> smokeEffectPrefabs;
  std::vector<engine::Ref<engine::GameObject>> hairs;
  engine::Ref<HeadActor> headActor;
  float maxBreakForce = 10000;
  float maxBreakTorque = 10000;
  float deadSaturation = 0.75f;
  float deadValue = 0.75f;
  float breakShakeAmount = 1;
  float breakShakeDuration = 0.1f;
  float breakHitStopDuration = 0.05f;
  float deadHitStopDuration = 0.3f;
  float detectionRadius = 5;
  uint32_t detectionLayer = 0;
  int maxHP = -1;
  float walkSpeed = 5;
  float cameraMin = 5;
  bool isUseForceLookAtCamera = false;
  bool isImmediateRagdoll = false;
  bool dontFall = false;
  Moldwork::Event<> onRagdoll;
  float rayLength = 1;
  float rayOriginOffset = 0.5f;
  float terminalSpeed = 25;

  // Run time, readable by all.
  bool IsAlive = true;
  bool IsProhibitedArea = false;
  float CurrentMaxForce = 0;
  float CurrentMaxTorque = 0;
  bool IsGolem() const { return isGolem; }
  engine::Transform* HeadTransform() const { return headActor ? headActor->HeadTransform() : nullptr; }
  Moldwork::Event<>& OnComplete() override { return onComplete; }
  bool IsEnemy() const override { return true; }
  bool CanStillComplete(const Moldwork::PlayArea& area) const override;

  // Run time, readable by tests.
  const std::vector<engine::Ref<engine::Rigidbody>>& Rigidbodies() const { return rigidbodies; }
  const std::vector<PartData>& Parts() const { return parts; }
  const JointMapper& Mapper() const { return jointMapper; }
  const std::vector<engine::Ref<FragileRagdoll>>& NearbyRagdolls() const { return nearbyRagdolls; }
  AnimationType ChickenAnimationType() const { return chickenAnimationType; }
  engine::GameObject* ActiveHair() const { return activeHair.get(); }
  const std::vector<engine::Ref<engine::ParticleSystem>>& SmokeEffects() const { return smokeEffects; }
  bool HasChicken() const { return hasChicken; }
  bool HasSpark() const { return hasSpark; }
  bool HasApplyBurn() const { return hasApplyBurn; }
  bool HasReach() const { return hasReach; }
  bool IsSpeaking() const { return isSpeaking; }
  bool IsKumiteMode() const { return isKumiteMode; }
  float VerticalVelocity() const { return verticalVelocity; }
  bool IsTurning() const { return bool(rotateCoroutine); }

  // Damage, breaking and death.
  void ReceiveAttack(engine::Rigidbody* rigidbody, float damage, DamageSource::Attribute attribute) override;
  void ToRagdoll(bool isApplyLittleForce = false);
  void BreakJoint(engine::Joint* joint);
  void BreakJoint(engine::Rigidbody* rigidbody);
  void BreakStakeholders(engine::Rigidbody* rigidbody);
  // Calls `f` on each body of `body`'s piece, from a list whose storage is kept from hit to hit;
  // a piece walked while another walk runs (a break reported inside it) gets a list of its own.
  template <class F>
  void ForEachStakeholder(engine::Rigidbody* body, F&& f);
  void BreakAllJoints();
  void HandleDead();
  void DoShock();
  void StartFadeOut(float delaySeconds, float durationSeconds);

  // Animation and reactions.
  void SetAnimation(AnimationType type);
  void SetReaction(AnimationType type, bool alsoAffectChicken = false);
  void DisableReaction() { reactionName = AnimationType::None; }
  void SetKumiteMode(bool doMoveForward);
  void ScanNearbyRagdolls();
  void NotifyNearbyRagdolls();
  void ReactTo(const engine::Vec3& point);

  // Material effects (fragile_ragdoll_effects.cpp), public for the tests of their numbers.
  void ApplyDeadColor(engine::Material* material) const;
  static void MakeTransparent(engine::Material* material);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "FragileRagdoll"; }

 private:
  void SetupParts();
  void SetupPart(engine::Rigidbody* body);
  bool IsCountingHit(engine::Rigidbody* body) const;
  bool IsImportant(const engine::GameObject* g) const;
  engine::Routine CoToRagdoll(bool isApplyLittleForce);
  void FreeBodies();
  void ArmJoints(bool isApplyLittleForce);
  void HandleJointBreak(engine::Joint* joint, float breakForce);
  void ColorBrokenPart(engine::Joint* joint);
  void PrepareSkinCarries();
  void CarrySkinWithTornPart(engine::Joint* joint);
  void PlayBreakEffect(const engine::Vec3& position);
  void Burn(engine::Rigidbody* body);
  void PlaySpark();
  void MonitorStress();
  void FindGlowMaterials();
  void UpdateJointGlow(size_t partIndex, float ratio);
  void UpdateSmoke(PartData& part);
  void CheckChicken();
  void CheckFalling();
  bool GroundRay(engine::RaycastHit& hit) const;
  bool IsKumiteTestOn() const;
  void TurnToCamera();
  void WalkForward();
  void SetHair();
  void ScaleJointMeshes(float scale);
  void PlayGolemAppearance();
  void HandleSoundEvent(const SoundEventData& data);
  void EmitShockedLook();
  void TurnTowards(const engine::Vec3& point);
  void Speak(const std::string& word);
  void EndSpeakingWhenDone();
  engine::Routine CoTurn(engine::Vec3 direction, float duration);
  engine::Routine CoImmediateRagdoll();
  engine::Routine CoFadeOut(float delay, float duration);
  void RemoveEnemy();

  bool isKumiteMode = false;
  bool doMoveforawrd = false;
  IGolemParts* golemManager = nullptr;
  bool isGolem = false;
  float verticalVelocity = 0;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
  std::vector<PartData> parts;
  std::vector<std::pair<engine::Ref<engine::Joint>, size_t>> jointToPartMap;  // joint -> index in parts
  // A joint piece skinned across the joint: the bone it swaps for a stand-in on the torn part.
  struct SkinCarry {
    engine::Ref<engine::Joint> joint;
    engine::Ref<engine::SkinnedMeshRenderer> skin;
    size_t bone = 0;
    engine::Ref<engine::Transform> standIn;
  };
  std::vector<SkinCarry> skinCarries;
  std::vector<engine::Ref<FragileRagdoll>> nearbyRagdolls;
  JointMapper jointMapper;
  AnimationType chickenAnimationType = AnimationType::Surprised2;
  bool hasApplyBurn = false, hasSpark = false, hasChicken = false, isSpeaking = false, hasReach = false;
  // The pause after a word: a figure speaks at breaks, so it is timed here rather than by a
  // routine that would reach the heap.
  engine::GameTimeWait speakWait{0};
  bool hasRaisedRagdoll = false;
  engine::Ref<engine::GameObject> activeHair;
  Moldwork::Event<> onComplete;
  std::vector<engine::Ref<engine::ParticleSystem>> smokeEffects;
  // Per part, the glowing materials of its joint pieces, found on the first frame so that the
  // per-frame glow neither searches components nor allocates; weak, so they still go with
  // their renderers.
  std::vector<std::vector<std::weak_ptr<engine::Material>>> glowMaterials;
  engine::RoutineHandle rotateCoroutine;
  std::vector<engine::Joint*> jointsOfHitPart;   // BreakJoint(body)'s list, made with the parts
  std::vector<engine::Rigidbody*> stakeholders;  // ForEachStakeholder's list, made with the parts
  bool walkingStakeholders = false;
  Moldwork::EventEmitter::ListenerId soundListener = 0;
};

// A hair piece with its own body: coloured at random when chosen, and knocked off the head as a
// loose object when a link is attached to it.
class HairManager : public engine::Behaviour, public ILinkListener {
 public:
  FragileRagdoll* Parent() const { return parent_.get(); }
  void Init(FragileRagdoll* parent);
  void HandleLinked(engine::Rigidbody* self, engine::Rigidbody* other) override;
  const char* TypeName() const override { return "HairManager"; }

 private:
  engine::Ref<FragileRagdoll> parent_;
};
