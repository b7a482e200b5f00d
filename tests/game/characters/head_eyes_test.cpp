// Heads follow look-at events by strength and priority, turn the neck within its limits, and
// write the body's state into the eyes; the eyes turn lids and eyeballs and feed the eyeball
// material.
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "tests/game/characters/character_fixture.h"

using engine::Quat;
using engine::Vec3;

namespace {

// Fixture for the head tests: a hand-built rig of one body, neck and face, driven only through
// look-at events and public fields. Tests read the result back from the neck's rotation and from
// the values the head writes into the eyes, so they need no eyelid or eyeball objects.
class Heads : public chartest::CharacterWorld {
 protected:
  // Body at the origin, neck at 1.5 m, the head 0.2 m above it, eyes on the head.
  void SetUp() override {
    CharacterWorld::SetUp();
    body = Make("Body");
    neck = Make("Neck", body->transform());
    neck->transform()->SetLocalPosition(Vec3(0, 1.5f, 0));
    engine::GameObject* face = Make("Face", neck->transform());
    eyes = face->AddComponent<Eyes>();
    head = body->AddComponent<HeadActor>();
    // One transform serves as both neck and head, so the look vector starts at the neck's own
    // position. A target at height 1.5 therefore asks for yaw alone, with no pitch.
    head->neckTransform.Reset(neck->transform());
    head->headTransform.Reset(neck->transform());
    head->minRotation = Vec3(-30, -60, -20);
    head->maxRotation = Vec3(30, 60, 20);
    head->lookAtTransitionScale = 12;
    head->eyes.Reset(eyes);
    // One frame lets the components start before a test emits its first event.
    h->Step();
  }
  // Goes through the global emitter as the game's events do, not straight to the head. Target
  // stays unset, so the fixed Position is what gets followed. The default point lies straight
  // ahead at neck height and asks for no turn.
  void Emit(float strength, int priority, float duration = 1, Vec3 at = Vec3(0, 1.5f, 5), bool shocked = false) {
    HeadActor::LookAtData d;
    d.Position = at;
    d.Strength = strength;
    d.Priority = priority;
    d.Duration = duration;
    d.IsShocked = shocked;
    Moldwork::EventEmitter::Singleton().Emit(d);
  }
  // Normalised so that a turn to the left reads as -45 and not as 315.
  float NeckYaw() const { return HeadActor::NormalizeAngle(neck->transform()->localEulerAngles().y); }

  engine::GameObject* body = nullptr;
  engine::GameObject* neck = nullptr;
  HeadActor* head = nullptr;
  Eyes* eyes = nullptr;
};

struct StrengthCase {
  float strength;
  bool followed;
  float easeSeconds;  // time for lookAtRatio to reach 1
  bool surprised;
};

class HeadStrength : public Heads, public ::testing::WithParamInterface<StrengthCase> {};

// The threshold is strict: 0.2 itself is ignored, 0.21 is followed. A stronger event also eases in
// faster, 0.3 s at 0.21 against 0.1 s at 0.8.
TEST_P(HeadStrength, FollowsAboveTwoTenthsAndEasesInByStrength) {
  const StrengthCase& c = GetParam();
  Emit(c.strength, 0, 1.0f);
  EXPECT_EQ(head->IsFollowing(), c.followed);
  EXPECT_EQ(head->IsSurprised, c.surprised);
  if (!c.followed) {
    h->Step(30);
    EXPECT_EQ(head->lookAtRatio, 0.f);
    return;
  }
  // The tween starts at its first update; it is done once the ease time has passed.
  int frames = static_cast<int>(std::ceil(c.easeSeconds * 60)) + 1;
  // For an ease of 0.3 s, frames is 18 + 1 = 19: the ratio must still be short of 1 after 17
  // frames and be exactly 1 after 19. This catches an ease that is too fast as well as one that is
  // too slow.
  h->Step(frames - 2);
  EXPECT_LT(head->lookAtRatio, 1.f);
  h->Step(2);
  EXPECT_FLOAT_EQ(head->lookAtRatio, 1.f);
  // Surprise (wide eyes) lasts until the follow ends, then the weight eases back to 0.
  EXPECT_EQ(eyes->IsNeedsOverrideOpenProgress, c.surprised);
  // Together with the ease-in frames this passes the one-second follow (60 frames) in both
  // followed cases.
  h->Step(60);
  EXPECT_FALSE(head->IsFollowing());
  EXPECT_FALSE(head->IsSurprised);
  h->Step(25);
  EXPECT_EQ(head->lookAtRatio, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Strengths, HeadStrength,
                         ::testing::Values(StrengthCase{0.2f, false, 0, false}, StrengthCase{0.21f, true, 0.3f, false},
                                           StrengthCase{0.8f, true, 0.1f, true}));

// No frame is stepped between the events, so each one is accepted or refused while it is being
// emitted. The refused event must leave both the position and the priority untouched.
TEST_F(Heads, HigherPriorityHoldsAndEqualPriorityTakesOver) {
  Emit(0.5f, 2, 1, Vec3(3, 1.5f, 0));
  Emit(0.5f, 1, 1, Vec3(-3, 1.5f, 0));
  EXPECT_EQ(head->FollowPosition, Vec3(3, 1.5f, 0));
  EXPECT_EQ(head->CurrentPriority(), 2);
  Emit(0.5f, 2, 1, Vec3(0, 1.5f, 4));
  EXPECT_EQ(head->FollowPosition, Vec3(0, 1.5f, 4));
  // The first accepted event made the head a chicken for good.
  EXPECT_TRUE(head->IsChicken);
}

TEST_F(Heads, TurnsTowardsAMovingTargetWithinTheNeckLimits) {
  engine::GameObject* target = Make("Target");
  target->transform()->SetPosition(Vec3(2, 1.5f, 2));  // 45 degrees to the right
  HeadActor::LookAtData d;
  d.Target.Reset(target->transform());
  d.Strength = 0.5f;
  // Ten seconds are 600 frames and the test steps 330, so the follow cannot run out while the
  // target moves.
  d.Duration = 10;
  Moldwork::EventEmitter::Singleton().Emit(d);
  h->Step(90);
  EXPECT_NEAR(NeckYaw(), 45.f, 2.f);
  EXPECT_NEAR(eyes->eyeballsXProgress, 0.f, 0.05f);     // the face is on it: eyes straight ahead
  // The direction (3, -1) is a yaw of about 108 degrees, which leaves some 48 degrees beyond the
  // neck's limit.
  target->transform()->SetPosition(Vec3(3, 1.5f, -1));  // behind to the right: clamped at 60
  h->Step(120);
  EXPECT_NEAR(NeckYaw(), 60.f, 1.f);
  EXPECT_GT(eyes->eyeballsXProgress, 0.5f);  // the eyes take the rest of the way
  target->transform()->SetPosition(Vec3(-2, 1.5f, 2));
  h->Step(120);
  EXPECT_NEAR(NeckYaw(), -45.f, 2.f);
}

TEST_F(Heads, WithAllLimitsZeroTheNeckCannotTurn) {
  head->minRotation = head->maxRotation = Vec3(0);
  // The point is up and to the right, so both pitch and yaw would show if a limit of zero were
  // taken to mean no limit.
  Emit(0.5f, 0, 10, Vec3(3, 3, 1));
  h->Step(90);
  Vec3 e = neck->transform()->localEulerAngles();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(HeadActor::NormalizeAngle(e[i]), 0.f, 0.01f) << i;
}

TEST_F(Heads, ALookPointAtTheEyePointKeepsTheRotationItHad) {
  Emit(0.5f, 0, 10, Vec3(2, 1.5f, 2));
  h->Step(90);
  Quat before = neck->transform()->localRotation();
  // Same priority as the running event, so it takes over. A zero vector has no direction, and
  // normalising it would give NaN.
  Emit(0.5f, 0, 10, neck->transform()->position());  // zero look vector
  h->Step(30);
  Quat after = neck->transform()->localRotation();
  // Checked first and with ASSERT, because the angle comparisons below mean nothing on a NaN
  // rotation.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(std::isfinite(after[i]));
  EXPECT_LT(engine::AngleBetween(before, after), 0.5f);
  EXPECT_NEAR(NeckYaw(), 45.f, 2.f);
}

TEST_F(Heads, ARagdollBodyKeepsItsNeckButItsEyesFollow) {
  head->IsRagdollBody = true;
  // About 72 degrees to the right, far enough for the eyes to show a clear turn while the neck
  // stays at rest.
  Emit(0.5f, 0, 10, Vec3(3, 1.5f, 1));
  h->Step(60);
  EXPECT_NEAR(NeckYaw(), 0.f, 0.01f);
  EXPECT_GT(eyes->eyeballsXProgress, 0.5f);
}

TEST_F(Heads, ADeadBodyHasWideEyesNoPupilsTearsAndFullJump) {
  head->IsAliveBody = false;
  h->Step();
  EXPECT_TRUE(eyes->IsNeedsOverrideOpenProgress);
  EXPECT_EQ(eyes->OpenOverridenProgress, 1.f);
  EXPECT_EQ(eyes->pupilsProgress, 0.f);
  EXPECT_EQ(eyes->tearyProgress, 1.f);
  EXPECT_EQ(eyes->jumpingProgress, 1.f);
}

TEST_F(Heads, PanicShrinksThePupilsAndForcesTheEyesWide) {
  // Set by hand here; a ratio of 0.55 comes out as one half on both the pupil and the jumping
  // scale.
  head->CurrentForceRatio = 0.55f;
  h->Step();
  EXPECT_TRUE(eyes->IsNeedsOverrideOpenProgress);
  EXPECT_NEAR(eyes->pupilsProgress, 0.5f, 1e-5f);
  EXPECT_NEAR(eyes->jumpingProgress, 0.5f, 1e-5f);
  EXPECT_EQ(eyes->tearyProgress, 0.f);
  // The force is cleared first so that the broken state acts alone: only the tears may remain.
  head->CurrentForceRatio = 0;
  head->IsBrokenBody = true;  // alive but broken: tears, normal eyes
  h->Step();
  EXPECT_FALSE(eyes->IsNeedsOverrideOpenProgress);
  EXPECT_EQ(eyes->pupilsProgress, 1.f);
  EXPECT_EQ(eyes->tearyProgress, 1.f);
}

TEST_F(Heads, AShockFollowsItsCurveAndEnds) {
  // The curve ends at 2, so progress read through it differs from plain elapsed time: halfway
  // through the shock it is about 1, not 0.5.
  head->shockedCurve = engine::Curve::Linear(0, 0, 1, 2);
  Emit(0.5f, 0, 0.5f, Vec3(0, 1.5f, 5), true);
  h->Step(16);  // about half of the half second
  EXPECT_TRUE(head->IsShocked);
  EXPECT_GT(head->ShockedProgress(), 0.8f);
  EXPECT_LT(head->ShockedProgress(), 1.2f);
  EXPECT_NEAR(eyes->jumpingProgress, head->ShockedProgress(), 0.05f);
  // 36 frames in all, past the 30 of the half-second shock.
  h->Step(20);
  EXPECT_FALSE(head->IsShocked);
  EXPECT_EQ(head->ShockedProgress(), 0.f);
}

// Angles fold into the range above -180 up to and including 180: -200 + 360 = 160 and 725 - 720 =
// 5. ClampAngle folds before it clamps, so 350 counts as -10 and meets the lower limit of -5;
// clamped unfolded, it would land on the upper limit of 5.
TEST(HeadAngles, NormaliseAndClamp) {
  EXPECT_FLOAT_EQ(HeadActor::NormalizeAngle(270), -90);
  EXPECT_FLOAT_EQ(HeadActor::NormalizeAngle(180), 180);
  EXPECT_FLOAT_EQ(HeadActor::NormalizeAngle(-200), 160);
  EXPECT_FLOAT_EQ(HeadActor::NormalizeAngle(725), 5);
  EXPECT_FLOAT_EQ(HeadActor::ClampAngle(350, -5, 5), -5);
  EXPECT_FLOAT_EQ(HeadActor::ClampAngle(350, -20, 5), -10);
}

class ForceLook : public Heads, public ::testing::WithParamInterface<bool> {};

// The parameter is the body's kinematic state before the call. The look must be in place at once,
// before any frame, with the body held kinematic; the state found comes back within three frames.
TEST_P(ForceLook, FacesTheCameraAndGivesBackTheKinematicStateItFound) {
  bool kinematic = GetParam();
  engine::GameObject* cam = Make("Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  // Directly behind the ball, which faces +z at first, so it takes a half turn to pass.
  cam->transform()->SetPosition(Vec3(0, 1.6f, -6));
  engine::GameObject* ball = Make("HeadBody");
  ball->transform()->SetPosition(Vec3(0, 1.6f, 0));
  ball->AddComponent<engine::SphereCollider>();
  auto* rb = ball->AddComponent<engine::Rigidbody>();
  rb->SetIsKinematic(kinematic);
  // Without gravity the non-kinematic case stays where it was placed.
  rb->SetUseGravity(false);
  head->SetHeadTransform(ball->transform());
  h->Step();
  head->ForceLookAtCamera();
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_GT(glm::dot(ball->transform()->forward(), Vec3(0, 0, -1)), 0.99f);
  h->Step(3);
  EXPECT_EQ(rb->isKinematic(), kinematic);
}

INSTANTIATE_TEST_SUITE_P(States, ForceLook, ::testing::Bool());

TEST_F(Heads, EyesTurnLidsAndEyeballsAndFeedTheEyeballMaterial) {
  engine::GameObject* top = Make("TopLid", eyes->transform());
  engine::GameObject* bottom = Make("BottomLid", eyes->transform());
  engine::GameObject* ball = Make("Eyeball", eyes->transform());
  engine::GameObject* shape = Make("Shape", ball->transform());
  shape->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Primitive(engine::PrimitiveType::Sphere);
  auto* r = shape->AddComponent<engine::MeshRenderer>();
  auto shared = std::make_shared<engine::Material>(engine::Shader::Find(kCharacterEyeShader));
  r->SetSharedMaterial(shared);
  engine::GameObject* jump = Make("Jump", eyes->transform());
  // The empty second entry checks that a missing lid is skipped.
  eyes->topEyelids = {engine::Ref<engine::GameObject>(top), engine::Ref<engine::GameObject>()};
  eyes->bottomEyelids = {engine::Ref<engine::GameObject>(bottom)};
  eyes->eyeballs = {engine::Ref<engine::GameObject>(ball)};
  eyes->jumpingLayer.Reset(jump);
  eyes->topEyelidsOpenRotation = Vec3(-60, 0, 0);
  eyes->topEyelidsCloseRotation = Vec3(20, 0, 0);
  eyes->bottomEyelidsOpenRotation = Vec3(40, 0, 0);
  eyes->bottomEyelidsCloseRotation = Vec3(0, 0, 0);
  // x limits the yaw and y the pitch, so progress (1, -1) becomes Euler (-20, 30, 0).
  eyes->eyeballsMinRotation = engine::Vec2(-30, -20);
  eyes->eyeballsMaxRotation = engine::Vec2(30, 20);
  eyes->jumpingMinScale = 1;
  eyes->jumpingMaxScale = 1.5f;
  eyes->Start();       // the rig was built after the eyes started
  // Otherwise the head would overwrite the values set below in the next frame.
  head->eyes.Reset();  // drive the eyes by hand
  eyes->openProgress = 0.5f;
  eyes->eyeballsXProgress = 1;
  eyes->eyeballsYProgress = -1;
  eyes->pupilsProgress = 0.25f;
  eyes->tearyProgress = 0.75f;
  eyes->jumpingProgress = 2;  // clamped to 1
  h->Step();
  // Half open lies midway between closed and open: 20 + 0.5 * (-60 - 20) = -20 for the top lid, 0
  // + 0.5 * 40 = 20 for the bottom one.
  EXPECT_LT(engine::AngleBetween(top->transform()->localRotation(), engine::Euler(Vec3(-20, 0, 0))), 0.01f);
  EXPECT_LT(engine::AngleBetween(bottom->transform()->localRotation(), engine::Euler(Vec3(20, 0, 0))), 0.01f);
  EXPECT_LT(engine::AngleBetween(ball->transform()->localRotation(), engine::Euler(Vec3(-20, 30, 0))), 0.01f);
  // Progress 2 would give a scale of 2 if it were not clamped.
  EXPECT_NEAR(jump->transform()->localScale().z, 1.5f, 1e-5f);
  auto m = eyes->EyeballMaterial(ball);
  ASSERT_TRUE(m);
  EXPECT_NE(m, shared);  // its own instance, the shared one untouched
  EXPECT_FLOAT_EQ(m->GetFloat(Eyes::THRESHOLD_PROGRESS_NAME), 0.25f);
  EXPECT_FLOAT_EQ(m->GetFloat(Eyes::TEARY_PROGRESS_NAME), 0.75f);
  EXPECT_FLOAT_EQ(shared->GetFloat(Eyes::TEARY_PROGRESS_NAME), 0.f);
  // An override wins over the clip's opening.
  eyes->IsNeedsOverrideOpenProgress = true;
  // openProgress is still 0.5, so the fully open -60 can only come from the override.
  eyes->OpenOverridenProgress = 1;
  h->Step();
  EXPECT_LT(engine::AngleBetween(top->transform()->localRotation(), engine::Euler(Vec3(-60, 0, 0))), 0.01f);
}

}  // namespace
