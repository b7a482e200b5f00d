// Explosives and launchers through real physics: the shipped bomb's wave damages and pushes by
// distance and mass, once per body; the shipped cannon's shot flies, bursts on an enemy and tears
// it; launchers fire once, along the right axis, and die quietly with their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/anim/anim.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/gimmicks/gimmicks.h"
#include "tests/game/characters/character_test_support.h"
#include "tests/game/characters/ragdoll_fixture.h"

using engine::Vec3;

namespace {

// Drops shipped prefabs and hand-built launchers into a stepped physics world and reads back the
// hits, velocities and tween state they leave. The fixture adds a coroutine manager and particle
// collisions to the ragdoll one. Each case places its objects, steps so the world takes them in,
// triggers the effect by a direct call or a real collision, and in most cases steps again before
// checking. Distances and speeds for the bomb are taken from the prefab's own fields, so the cases
// follow its tuning.
class Explosives : public chartest::Ragdolls {
 protected:
  void SetUp() override {
    Ragdolls::SetUp();
    Make("Coroutines")->AddComponent<Moldwork::CoroutioneManager>();
    gumlab::CollideParticlesWithPhysics();
  }
  void TearDown() override {
    // The ray test is static on ParticleSystem and would outlive this fixture, so it is cleared
    // before the world it looks into is torn down.
    engine::ParticleSystem::SetRayTest(nullptr);
    Ragdolls::TearDown();
  }
  template <class T>
  T* Shipped(const char* path, Vec3 at) {
    engine::GameObject* g = engine::InstantiatePath(path);
    EXPECT_TRUE(g) << path;
    g->transform()->SetPosition(at);
    return g->GetComponent<T>();
  }
  // A free body owned by a recording receiver: no gravity, no drag.
  struct Target {
    chartest::RecordingReceiver* owner;
    engine::Rigidbody* body;
  };
  // The receiver sits on the parent and the colliders on the child, so a hit has to find its way
  // up to the owner to be recorded. Extra colliders are 0.2 spheres raised by 0.1 each; they
  // overlap and all belong to the one body.
  Target Victim(Vec3 at, float mass, int colliders = 1) {
    engine::GameObject* o = Make("Owner");
    auto* owner = o->AddComponent<chartest::RecordingReceiver>();
    engine::GameObject* g = Make("Part", o->transform());
    g->transform()->SetPosition(at);
    for (int i = 0; i < colliders; ++i) {
      auto* c = g->AddComponent<engine::SphereCollider>();
      c->SetRadius(0.2f);
      c->SetCenter(Vec3(0, 0.1f * static_cast<float>(i), 0));
    }
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->SetMass(mass);
    // With gravity and drag off, the velocity read after any number of steps is just the push the
    // body was given.
    rb->SetUseGravity(false);
    rb->SetDrag(0);
    return {owner, rb};
  }
  Bomb* HeldBomb(Vec3 at) {
    Bomb* b = Shipped<Bomb>("Prefabs/Gimmicks/Bomb", at);
    // Kinematic, so the bomb neither falls nor is moved by its own blast, and distances measured
    // from `at` stay exact.
    b->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
    h->Step();
    return b;
  }
};

// Falloff: 100 at the centre, half at half the reach, none at the reach; the push is an impulse,
// so at one distance a body four times as heavy moves a quarter as fast.
TEST_F(Explosives, ABombsWaveDamagesAndPushesByDistanceAndMass) {
  Bomb* bomb = HeldBomb(Vec3(0, 20, 0));
  const float r = bomb->radius;
  Target nearLight = Victim(Vec3(r * 0.25f, 20, 0), 1);
  Target nearHeavy = Victim(Vec3(-r * 0.25f, 20, 0), 4);
  Target half = Victim(Vec3(0, 20, r * 0.5f), 1, 3);  // three colliders: one hit
  Target outside = Victim(Vec3(0, 20 + r * 1.2f, 0), 1);
  h->Step();
  bomb->Emit();
  // The tween handle is empty once the wave has ended, so this waits for the whole wave; 120 steps
  // is only the limit.
  ASSERT_TRUE(h->StepUntil([&] { return !bomb->tween; }, 120));
  h->Step();
  ASSERT_EQ(nearLight.owner->hits.size(), 1u);
  // At a quarter of the reach the damage is 100 * (1 - 0.25) = 75; at half the reach it is 50.
  EXPECT_NEAR(nearLight.owner->hits[0].damage, 75, 0.5f);
  ASSERT_EQ(half.owner->hits.size(), 1u);
  EXPECT_NEAR(half.owner->hits[0].damage, 50, 0.5f);
  EXPECT_TRUE(outside.owner->hits.empty());
  EXPECT_EQ(outside.body->velocity(), Vec3(0));
  EXPECT_EQ(nearLight.owner->hits[0].attribute.Type, DamageSource::DamageType::Explosion);

  const Vec3 vLight = nearLight.body->velocity();
  const Vec3 vHeavy = nearHeavy.body->velocity();
  EXPECT_GT(vLight.x, 1.f) << "pushed away from the bomb";
  EXPECT_LT(vHeavy.x, -0.25f);
  EXPECT_GT(vLight.y, 0.f) << "with a lift";
  // Speeds are compared, not components, because the two bodies fly to opposite sides and both get
  // a lift.
  EXPECT_NEAR(engine::Magnitude(vHeavy) * 4, engine::Magnitude(vLight), 0.05f * engine::Magnitude(vLight));
  // The mass is 1, so the speed equals the impulse: half the force at half the reach. A push for
  // each of the three colliders would give 1.5 times the force instead.
  EXPECT_NEAR(engine::Magnitude(half.body->velocity()), bomb->force * 0.5f, 0.05f * bomb->force);
}

TEST_F(Explosives, ABombGoesOffFromItsSlowestSpeedAndNotAgainDuringItsWave) {
  Bomb* bomb = HeldBomb(Vec3(0, 20, 0));
  engine::Collision hit;
  // A hand-built collision gives the exact speed on either side of the threshold. The second one
  // equals minVelocity and points down, so the limit is inclusive and does not depend on the
  // direction.
  hit.relativeVelocity = Vec3(bomb->minVelocity * 0.99f, 0, 0);
  bomb->HandleCollisionEnter(hit);
  EXPECT_FALSE(bomb->tween);
  hit.relativeVelocity = Vec3(0, -bomb->minVelocity, 0);
  bomb->HandleCollisionEnter(hit);
  ASSERT_TRUE(bomb->tween);
  // Keeps the handle of the first wave; a restart would put a different tween in the field.
  auto wave = bomb->tween;
  h->Step(3);
  bomb->HandleCollisionEnter(hit);
  EXPECT_EQ(bomb->tween, wave) << "the running wave is not restarted";
  ASSERT_TRUE(h->StepUntil([&] { return !bomb->tween; }, 120));
  bomb->HandleCollisionEnter(hit);
  EXPECT_TRUE(bomb->tween) << "armed again after its wave";
}

// A bomb with no reach, or scaled to nothing, hurts nobody and pushes nothing to NaN.
struct ZeroCase {
  const char* what;
  float radius, scale;
};
void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.what; }
struct ZeroBombs : Explosives, ::testing::WithParamInterface<ZeroCase> {};

TEST_P(ZeroBombs, ReachNothing) {
  Bomb* bomb = HeldBomb(Vec3(0, 20, 0));
  // Set after HeldBomb has stepped the bomb, so these values replace the prefab's for the wave
  // that follows.
  bomb->radius = GetParam().radius;
  bomb->transform()->SetLocalScale(Vec3(GetParam().scale));
  Target t = Victim(Vec3(0.3f, 20, 0), 1);
  h->Step();
  bomb->Emit();
  ASSERT_TRUE(h->StepUntil([&] { return !bomb->tween; }, 120));
  EXPECT_TRUE(std::isfinite(bomb->ScaledRadius()));
  EXPECT_EQ(bomb->ScaledRadius(), 0.f);
  EXPECT_TRUE(t.owner->hits.empty());
  EXPECT_TRUE(std::isfinite(t.body->velocity().x));
  // Distance 0 with reach 0 is the 0/0 case of the falloff: it must give no damage, not NaN and
  // not the 100 of a bomb's centre.
  EXPECT_EQ(Blast::DamageAt(0, bomb->radius * GetParam().scale), 0.f);
}
INSTANTIATE_TEST_SUITE_P(Zero, ZeroBombs, ::testing::Values(ZeroCase{"radius 0", 0, 1}, ZeroCase{"scale 0", 4, 0}));

// The blast query sees 32 colliders; a body with several of them is hit once.
TEST_F(Explosives, ACannonBlastSeesThirtyTwoCollidersAndHitsEachBodyOnce) {
  Cannon* cannon = Shipped<Cannon>("Prefabs/Gimmicks/Cannon", Vec3(0, 40, 0));
  cannon->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
  std::vector<Target> targets;
  for (int i = 0; i < 40; ++i) {
    const float a = static_cast<float>(i) * 0.157f;
    // 40 steps of 0.157 rad go once round an ellipse, 1.5 wide and 1 high, about the blast point.
    // Together they carry 42 colliders, more than the query takes; the cannon itself is 20 above.
    targets.push_back(Victim(Vec3(std::cos(a), 20 + std::sin(a), 0) * Vec3(1.5f, 1, 1), 1, i == 0 ? 3 : 1));
  }
  h->Step();
  cannon->Emit(Vec3(0, 20, 0));
  int hitOwners = 0;
  // Read without a step in between: Emit deals its hits before it returns.
  for (const Target& t : targets) {
    EXPECT_LE(t.owner->hits.size(), 1u);
    hitOwners += t.owner->hits.empty() ? 0 : 1;
  }
  EXPECT_EQ(targets[0].owner->hits.size(), 1u) << "three colliders, one hit";
  // Three of the 32 slots go to the first body, which leaves 29 for single-collider bodies: 29 + 1
  // = 30 owners. The count holds only if all three of its colliders are among the 32.
  EXPECT_EQ(hitOwners, 30) << "32 colliders, three of them on one body";
}

// The shipped cannon, knocked hard enough, fires its shot along its barrel; the shot bursts on
// the figure standing in its way and the blast tears a joint out.
TEST_F(Explosives, ACannonShotHitsAnEnemyAndBreaksAJoint) {
  FragileRagdoll* enemy = Spawn("Brawler", Vec3(3, 0, 0));
  MakePhysical(enemy);
  h->Step(60);  // down on the ground
  // Shows that the fall broke nothing, so a joint found broken at the end is the shot's doing.
  ASSERT_TRUE(Broken(enemy).empty());
  Cannon* cannon = Shipped<Cannon>("Prefabs/Gimmicks/Cannon", Vec3(-3, 0.6f, 0));
  cannon->transform()->SetRotation(engine::Euler(Vec3(0, 90, 0)));  // barrel along +x
  auto* cannonBody = cannon->GetComponent<engine::Rigidbody>();
  // Held still so that neither the knock nor the shot can turn the barrel off the enemy.
  cannonBody->SetIsKinematic(true);
  int blasts = 0;
  cannon->GetComponentInChildren<ParticleEvent>()->OnParticleCollisionEvent() +=
      [&](const ParticleEvent::Data&) { ++blasts; };
  h->Step();
  engine::GameObject* ball = Make("Knock");
  ball->transform()->SetPosition(Vec3(-3, 3, 0));
  ball->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
  auto* rb = ball->AddComponent<engine::Rigidbody>();
  // The ball starts 2.4 above the cannon and sets it off by a real collision, not by a call to
  // Emit.
  rb->SetVelocity(Vec3(0, -10, 0));
  ASSERT_TRUE(h->StepUntil([&] { return blasts > 0; }, 120)) << "the shot never landed";
  // Leaves time for the joint to give way and for a wrong second burst to be counted.
  h->Step(30);
  EXPECT_EQ(blasts, 1) << "the shot bursts once";
  EXPECT_FALSE(Broken(enemy).empty()) << "no joint broke";
}

// ---------------------------------------------------------------- launchers

struct LauncherFixture : Explosives {
  Launcher* launcher = nullptr;
  engine::Rigidbody* content = nullptr;
  engine::Transform* holder = nullptr;
  // The launcher has an object of its own, so it can be destroyed while its content lives on.
  // Without a parent, `holder` stays null and the content is a root object.
  void Build(bool withParent, float tiltDegrees = 0) {
    engine::GameObject* l = Make("Launcher");
    launcher = l->AddComponent<Launcher>();
    if (withParent) {
      holder = Make("Holder")->transform();
      holder->SetPosition(Vec3(0, 30, 0));
      holder->SetRotation(engine::Euler(Vec3(0, 0, tiltDegrees)));
    }
    engine::GameObject* c = Make("Content", holder);
    c->transform()->SetPosition(Vec3(0, 30, 0));
    c->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
    content = c->AddComponent<engine::Rigidbody>();
    content->SetUseGravity(false);
    content->SetDrag(0);
    // Assigned before the first step, because by the end of that step the launcher must already
    // hold the body kinematic.
    launcher->contentRigidbody.Reset(content);
    launcher->launchForce = 5;
    launcher->launchDelay = 200;
    h->Step();
  }
};

TEST_F(LauncherFixture, FiresOnceAfterItsDelayWhateverTheCallsMeanwhile) {
  Build(false);
  EXPECT_TRUE(content->isKinematic()) << "held until launched";
  launcher->Launch();
  h->Step(3);
  // A second push from this call would show as a speed of 10 instead of 5.
  launcher->Launch();  // while waiting
  h->Step(20);
  EXPECT_FALSE(content->isKinematic());
  EXPECT_NEAR(content->velocity().y, 5, 0.05f) << "one push along world up: it has no parent";
  launcher->Launch();
  h->Step(20);
  EXPECT_NEAR(content->velocity().y, 5, 0.05f);
}

TEST_F(LauncherFixture, FiresAlongItsBodysParentUp) {
  Build(true, 90);  // the parent's up is world -x
  launcher->Launch();
  h->Step(20);
  EXPECT_NEAR(content->velocity().x, -5, 0.05f);
  EXPECT_NEAR(content->velocity().y, 0, 0.05f);
}

TEST_F(LauncherFixture, DestroyedWhileWaitingNeverFires) {
  Build(false);
  launcher->Launch();
  h->Step(2);
  // Only the component goes; the body stays, still kinematic, and 30 steps are well past the
  // delay, which the other cases see end within 20.
  engine::Destroy(launcher);
  h->Step(30);
  EXPECT_TRUE(content->isKinematic());
  EXPECT_EQ(content->velocity(), Vec3(0));
}

struct CageFixture : Explosives {
  CageLauncher* cage = nullptr;
  engine::Transform* moving = nullptr;
  void SetUp() override {
    Explosives::SetUp();
    engine::GameObject* g = Make("Cage");
    moving = g->transform();
    cage = Make("CageLauncher")->AddComponent<CageLauncher>();
    cage->cage.Reset(g);
    // The move is an offset from the start position. With these times the cage waits for about 30
    // steps and then travels 2 up over the next 30.
    cage->_move = Vec3(0, 2, 0);
    cage->_duration = 0.5f;
    cage->startDelay = 0.5f;
    h->Step();
  }
};

TEST_F(CageFixture, KilledDuringItsStartDelayNeverMoves) {
  cage->Launch();
  // 10 steps are about a third of the start delay, so the kill comes before any movement.
  h->Step(10);
  cage->Kill();
  h->Step(120);
  EXPECT_EQ(moving->position(), Vec3(0));
}

TEST_F(CageFixture, OpensOnceWithoutLoopAndIgnoresASecondLaunch) {
  cage->loop = false;
  cage->Launch();
  h->Step(40);
  moving->SetPosition(Vec3(0, 1, 0));  // somebody nudged it mid-move: the running move goes on
  cage->Launch();
  h->Step(120);
  // The move ends at its first start plus 2. Had the second launch begun again from the nudged
  // height of 1, it would end at 3.
  EXPECT_NEAR(moving->position().y, 2, 1e-4f);
  EXPECT_EQ(cage->startPos, Vec3(0)) << "a second launch took no new start";
}

// Leaves `loop` at its default, which therefore has to be on.
TEST_F(CageFixture, LoopsBackAndForth) {
  cage->Launch();
  float highest = 0;
  bool backHome = false;
  for (int i = 0; i < 150; ++i) {
    h->Step();
    highest = std::max(highest, moving->position().y);
    // The cage also starts at home, so being there counts only after the top has been seen.
    if (highest > 1.99f && moving->position().y < 1e-3f) backHome = true;
  }
  EXPECT_GT(highest, 1.99f);
  EXPECT_TRUE(backHome);
}

TEST_F(Explosives, ADirectionalLauncherFlungStraightUpFiresRightOnce) {
  engine::GameObject* g = Make("Flung");
  g->transform()->SetPosition(Vec3(0, 30, 0));
  g->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
  auto* rb = g->AddComponent<engine::Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetDrag(0);
  auto* d = g->AddComponent<DirectionalForceLauncher>();
  engine::GameObject* right = Make("Right");
  right->transform()->SetPosition(Vec3(10, 30, 0));
  // Only the right side gets a target; the left one stays unset for the second half of the case.
  d->rightTargetObject.Reset(right->transform());
  d->forceMagnitude = 4;
  h->Step();
  // No sideways speed at all: x = 0 counts as the right side.
  rb->SetVelocity(Vec3(0, 10, 0));
  h->Step(2);
  EXPECT_TRUE(d->RightLaunched());
  EXPECT_FALSE(d->LeftLaunched());
  // The target is level with the start, so nearly the whole push of 4 goes into x; firing twice
  // would give about 8.
  EXPECT_NEAR(rb->velocity().x, 4, 0.05f);
  rb->SetVelocity(Vec3(-1, 12, 0));
  h->Step(2);
  EXPECT_TRUE(d->LeftLaunched()) << "the left side fires, to no target";
  // The speed stays at the -1 just set: a side without a target is marked as launched but pushes
  // nothing. A repeat of the right push would give about 3.
  EXPECT_NEAR(rb->velocity().x, -1, 0.05f);
}

}  // namespace
