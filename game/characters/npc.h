// An ambient character that lives on its own: it stands, now and then walks to a random point
// inside its walking areas, and when, a while after its last talk, another NPC stands right in
// front of it, the two stop, turn to face each other and talk for a few seconds. A walk desire
// (Desire) that grows while it stands decides when it walks.
//
// Decisions:
// - The NPC drives only its root's position and facing; its look and clips are content (an
//   AnimationPlayer beside it plays Walk, Talking and Idle clips as CurrentState changes, when
//   clips are set).
// - A walk target keeps the root's own height, so a figure standing on a ledge walks along it
//   instead of sinking to y = 0.
// - Without walking areas the NPC never walks (it says so once); it can still talk.
// - A walk runs on game time, so it stops while the game is paused.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/characters/animation_player.h"
#include "game/characters/desire.h"
#include "game/core/instant_tween.h"

// An axis-aligned walking area (world space).
struct NpcArea {
  engine::Vec3 center{0, 0, 0};
  engine::Vec3 extents{0, 0, 0};
  void Serialize(engine::Archive& ar);
};

class NPC : public engine::Behaviour {
 public:
  enum class State : int { Idle = 0, Walk = 1, Talk = 2 };
  enum class DesireType : int { Walk = 0, Count };

  engine::Ref<engine::Transform> root;
  std::vector<NpcArea> area;
  float walkSpeed = 5;
  float rotationSmoothDampDuration = 0.1f;
  float walkDesireInitial = 0;
  float walkDesireAccumulate = 0.1f;
  float talkInterval = 10;
  float sphereCastLength = 3;
  float sphereCastRadius = 2.5f;
  float minTalkDuration = 3, maxTalkDuration = 5;
  // Clips played on a player beside the NPC as its state changes (None: leave the pose alone).
  AnimationType idleClip = AnimationType::None;
  AnimationType walkClip = AnimationType::None;
  AnimationType talkClip = AnimationType::None;

  Moldwork::Desire<DesireType> desire;
  std::unique_ptr<Moldwork::InstantTweenFloat> walkTween;
  engine::Vec3 rotationSmoothDampVelocity{0, 0, 0};
  engine::Vec3 rootPosition{0, 0, 0};
  engine::Vec3 rootForward{0, 0, 1};
  float talkTimer = 0;

  bool IsActive() const { return isActive_; }
  State CurrentState() const { return state_; }
  void Play() { isActive_ = true; }
  void Stop();

  // The NPC in front of this one within the partner search, or null.
  NPC* FindPartner() const;
  // A point to walk to: uniform inside one of the areas, at the root's own height.
  engine::Vec3 RandomPoint() const;
  static void FaceToFace(NPC& a, NPC& b);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "NPC"; }

 private:
  engine::Transform* Root() const;
  void StartWalk();
  void StartTalk(int milliseconds);
  void SetState(State s);
  engine::Routine CoTalk(int milliseconds);

  bool isActive_ = true;
  State state_ = State::Idle;
  bool warnedNoArea_ = false;
  engine::Ref<AnimationPlayer> player_;
};

// Critically damped approach of `current` to `target` (a spring that never overshoots);
// `velocity` is the smoother's state, `smoothTime` roughly the time to get there.
engine::Vec3 SmoothDampVec3(const engine::Vec3& current, const engine::Vec3& target, engine::Vec3& velocity,
                            float smoothTime, float deltaTime);
