/*
 * Drives an ambient character from one per-frame Update. Walk tweens and conversations change
 * rootPosition and rootForward, and Update then writes both to the root, so code that wants to
 * move an active NPC has to change those fields, not the transform. Talking goes before walking:
 * the partner search comes first, and a conversation drops the walk tweens of both sides. Start
 * must run before the first Update because it copies the root's pose into the fields; otherwise
 * the root would jump to their defaults.
 */
#include "game/characters/npc.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

void NpcArea::Serialize(engine::Archive& ar) {
  ar.Field("center", center);
  ar.Field("extents", extents);
}

engine::Vec3 SmoothDampVec3(const engine::Vec3& current, const engine::Vec3& target, engine::Vec3& velocity,
                            float smoothTime, float deltaTime) {
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  engine::Vec3 change = current - target;
  engine::Vec3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  engine::Vec3 out = target + (change + temp) * e;
  // Never past the target.
  if (glm::dot(target - current, out - target) > 0) {
    out = target;
    velocity = (out - target) / std::max(deltaTime, 1e-6f);
  }
  return out;
}

engine::Transform* NPC::Root() const { return root ? root.get() : transform(); }

void NPC::Stop() {
  isActive_ = false;
  walkTween.reset();
}

void NPC::SetState(State s) {
  // Returning here for an unchanged state keeps its clip from being started again.
  if (state_ == s) return;
  state_ = s;
  if (!player_) return;
  AnimationType clip = s == State::Walk ? walkClip : (s == State::Talk ? talkClip : idleClip);
  if (clip != AnimationType::None) player_->Play(clip);
}

void NPC::Start() {
  player_.Reset(GetComponentInChildren<AnimationPlayer>());
  rootPosition = Root()->position();
  rootForward = Root()->forward();
  desire.SetOptions(DesireType::Walk, {walkDesireInitial, walkDesireAccumulate}, true);
  if (player_ && idleClip != AnimationType::None) player_->Play(idleClip);
}

void NPC::Update() {
  if (!isActive_) return;
  float dt = engine::Time::deltaTime;
  talkTimer += dt;
  if (walkTween) {
    walkTween->Update(static_cast<float>(engine::Time::time));
    // Dropped here, not in its own completion callback, which runs inside its Update.
    if (walkTween->IsDone()) walkTween.reset();
  }
  engine::Transform* r = Root();
  r->SetPosition(rootPosition);
  // FaceToFace stores a zero forward when both roots coincide; that gives no direction to look
  // along, so the old rotation stays.
  if (engine::Magnitude(rootForward) > 1e-6f) r->SetRotation(engine::LookRotation(rootForward));
  // While no partner is found, talkTimer stays above the interval and the search is repeated every
  // frame.
  if (talkTimer >= talkInterval) {
    if (NPC* partner = FindPartner()) {
      FaceToFace(*this, *partner);
      return;
    }
  }
  if (state_ != State::Idle) return;
  desire.Update(dt);
  if (desire.Check() && desire.MaximumDesire() == DesireType::Walk) StartWalk();
}

NPC* NPC::FindPartner() const {
  engine::Transform* r = Root();
  engine::RaycastHit hit;
  if (!engine::Physics::SphereCast(r->position(), sphereCastRadius, r->forward(), &hit, sphereCastLength))
    return nullptr;
  if (!hit.collider) return nullptr;
  // The collider may sit on a child object of the NPC, hence the search through parents. The
  // sphere can also hit this NPC's own collider, which the next line rejects.
  NPC* other = hit.collider->gameObject()->GetComponentInParent<NPC>();
  return other && other != this ? other : nullptr;
}

void NPC::FaceToFace(NPC& a, NPC& b) {
  engine::Vec3 d = b.Root()->position() - a.Root()->position();
  d = engine::Magnitude(d) > 1e-6f ? engine::Normalized(d) : engine::Vec3(0, 0, 0);
  // One length, drawn from a's limits, serves both sides so that they stop together. A draw of
  // 3.4567 seconds becomes 3456 ms.
  int t = static_cast<int>(std::floor(engine::Random::Range(a.minTalkDuration, a.maxTalkDuration) * 1000.f));
  for (NPC* n : {&a, &b}) {
    n->walkTween.reset();
    // Either side may have been walking, so its position is pinned to where it stands now.
    n->rootPosition = n->Root()->position();
  }
  a.rootForward = d;
  b.rootForward = d * -1.f;
  a.StartTalk(t);
  b.StartTalk(t);
}

void NPC::StartTalk(int milliseconds) {
  // FaceToFace can run again during a talk, since talkTimer is reset only at its end; this check
  // prevents a second CoTalk.
  if (state_ == State::Talk) return;
  SetState(State::Talk);
  engine::StartRoutine(this, CoTalk(milliseconds));
}

engine::Routine NPC::CoTalk(int milliseconds) {
  co_await engine::WaitSeconds{static_cast<float>(milliseconds) / 1000.f};
  SetState(State::Idle);
  talkTimer = 0;
}

engine::Vec3 NPC::RandomPoint() const {
  // The area list must not be empty, which StartWalk checks first. Extents are half sizes: a
  // center x of 10 with an extent of 2 gives x from 8 to 12.
  const NpcArea& a = area[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(area.size())))];
  float x = engine::Random::Range(a.center.x - a.extents.x, a.center.x + a.extents.x);
  float z = engine::Random::Range(a.center.z - a.extents.z, a.center.z + a.extents.z);
  return {x, Root()->position().y, z};
}

void NPC::StartWalk() {
  if (state_ == State::Walk) return;
  if (area.empty()) {
    if (!warnedNoArea_) engine::Log::Warning("NPC " + gameObject()->name() + " has no walking area");
    warnedNoArea_ = true;
    return;
  }
  SetState(State::Walk);
  engine::Vec3 from = Root()->position();
  engine::Vec3 to = RandomPoint();
  // At speed 5, a target 10 units away takes 2 seconds. A speed of zero or less gives duration 0
  // and avoids the division.
  float duration = walkSpeed > 0 ? engine::Magnitude(to - from) / walkSpeed : 0.f;
  walkTween = std::make_unique<Moldwork::InstantTweenFloat>(0.f, 1.f, duration);
  engine::Vec3 heading = engine::Magnitude(to - from) > 1e-6f ? engine::Normalized(to - from) : rootForward;
  // Runs inside walkTween->Update and reads walkTween, so the tween must not be reset from here.
  walkTween->OnUpdate() += [this, from, to, heading] {
    float k = engine::Clamp01(walkTween->Value());
    rootPosition = from + (to - from) * k;
    rootForward = SmoothDampVec3(Root()->forward(), heading, rotationSmoothDampVelocity, rotationSmoothDampDuration,
                                 engine::Time::deltaTime);
  };
  walkTween->OnCompleted() += [this] {
    desire.ClearDesire(DesireType::Walk);
    SetState(State::Idle);
  };
}

void NPC::OnDestroy() { desire.Dispose(); }

void NPC::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("root", root);
  ar.Field("area", area);
  ar.Field("walkSpeed", walkSpeed);
  ar.Field("rotationSmoothDampDuration", rotationSmoothDampDuration);
  ar.Field("walkDesireInitial", walkDesireInitial);
  ar.Field("walkDesireAccumulate", walkDesireAccumulate);
  ar.Field("talkInterval", talkInterval);
  ar.Field("sphereCastLength", sphereCastLength);
  ar.Field("sphereCastRadius", sphereCastRadius);
  ar.Field("minTalkDuration", minTalkDuration);
  ar.Field("maxTalkDuration", maxTalkDuration);
  AnimationTypeField(ar, "idleClip", idleClip);
  AnimationTypeField(ar, "walkClip", walkClip);
  AnimationTypeField(ar, "talkClip", talkClip);
}
