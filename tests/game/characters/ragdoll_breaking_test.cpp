// How hard a figure is to tear, measured on the real templates: a link is a spring of the
// gum's full strength (just above 3000 N/m) stretched the way a player stretches it, against
// the 11.5 kN limit of every joint.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/joints.h"
#include "tests/game/characters/ragdoll_fixture.h"

using engine::Vec3;

namespace {

constexpr float kLinkLength = 3.6f;  // m: 11.2 kN at full strength
constexpr float kFrames20s = 20 * 60;

class Breaking : public chartest::Ragdolls {
 protected:
  // Which parts lost their joint, in which frame, and where every part ended (as float bits), for
  // one scripted tearing in a fresh world: an immediate ragdoll kicked by the seeded random
  // numbers, two links on each of two limbs, then a hit that detaches the other arm.
  struct Trace {
    std::vector<std::pair<int64_t, std::string>> breaks;
    std::vector<uint32_t> poseBits;
  };
  Trace TearByScript(int seed) {
    h.reset();
    Moldwork::EventEmitter::Singleton().Clear();
    h = std::make_unique<engine::testing::Harness>();
    engine::GameObject* ground = Make("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<engine::BoxCollider>()->SetSize(Vec3(60, 1, 60));
    engine::Random::InitState(seed);
    auto trace = std::make_shared<Trace>();
    FragileRagdoll* r = Spawn("Clerk", Vec3(0), {{"isImmediateRagdoll", true}});
    for (auto& p : r->Parts()) {
      if (!p.Joint) continue;
      engine::testing::Harness* run = h.get();
      std::string name = p.Rigidbody->name();
      p.Rigidbody->GetComponent<JointBreakEvent>()->OnJointBreakEvent() +=
          [trace, run, name](engine::Joint*, float) { trace->breaks.emplace_back(run->frame(), name); };
    }
    h->Step(30);
    for (const char* limb : {"LowerArm_L", "LowerLeg_R"}) {
      engine::Rigidbody* b = Part(r, limb);
      const Vec3 at = b->transform()->position();
      Link(b, Post(at + Vec3(-1, kLinkLength - 0.15f, 0)));
      Link(b, Post(at + Vec3(1, kLinkLength - 0.15f, 0)));
    }
    h->Step(30);
    r->ReceiveAttack(Part(r, "UpperArm_R"), 50, {});
    h->Step(90);
    for (auto& p : r->Parts()) {
      const Vec3 x = p.Rigidbody->transform()->position();
      for (int i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &x[i], sizeof bits);
        trace->poseBits.push_back(bits);
      }
    }
    return *trace;
  }
  // Largest joint force of this step over the limit.
  static float WorstRatio(FragileRagdoll* r) {
    float worst = 0;
    for (auto& p : r->Parts())
      if (p.Joint) worst = std::max(worst, glm::length(p.Joint->currentForce()) / chartest::kBreakForce);
    return worst;
  }
};

// The figure is held at the pelvis (as by a heavy weight), so the pull goes through the arm and
// the spine for the whole time instead of flinging the figure towards the post.
TEST_F(Breaking, OneFullStrengthLinkHoldsALimbForTwentySeconds) {
  FragileRagdoll* r = Spawn("Clerk");
  MakePhysical(r);
  Part(r, "Pelvis")->SetIsKinematic(true);
  engine::Rigidbody* forearm = Part(r, "LowerArm_L");
  engine::SpringJoint* link = Link(forearm, Post(forearm->transform()->position() + Vec3(0, kLinkLength, 0)));
  float worst = 0, strongestPull = 0;
  for (int i = 0; i < kFrames20s && Broken(r).empty(); ++i) {
    h->Step();
    worst = std::max(worst, WorstRatio(r));
    strongestPull = std::max(strongestPull, glm::length(link->currentForce()));
  }
  RecordProperty("worstForceRatio", std::to_string(worst));
  RecordProperty("strongestPullNewtons", std::to_string(strongestPull));
  EXPECT_GT(strongestPull, 10500.f);  // the link did pull at full strength
  std::string torn;
  for (const std::string& part : Broken(r)) torn += part + " ";
  EXPECT_TRUE(torn.empty()) << torn << "tore after " << h->frame() << " frames";
  EXPECT_TRUE(r->IsAlive);
}

TEST_F(Breaking, TwoFullStrengthLinksOnOnePieceTearIt) {
  FragileRagdoll* r = Spawn("Clerk");
  MakePhysical(r);
  engine::Rigidbody* forearm = Part(r, "LowerArm_L");
  const Vec3 at = forearm->transform()->position();
  Link(forearm, Post(at + Vec3(-1, kLinkLength - 0.15f, 0)));
  Link(forearm, Post(at + Vec3(1, kLinkLength - 0.15f, 0)));
  int frames = 0;
  while (frames < 60 && Broken(r).empty()) {
    h->Step();
    ++frames;
  }
  RecordProperty("framesToTear", std::to_string(frames));
  const std::vector<std::string> broken = Broken(r);
  ASSERT_FALSE(broken.empty()) << "held for a second";
  for (const std::string& part : broken) EXPECT_TRUE(part == "LowerArm_L" || part == "UpperArm_L") << part;
  EXPECT_TRUE(r->IsAlive);  // an arm is not an important part
}

TEST_F(Breaking, ADropOfOneMetreLeavesTheFigureWhole) {
  for (const char* look : {"Brawler", "Clerk", "Punk"}) {
    SCOPED_TRACE(look);
    FragileRagdoll* r = Spawn(look, Vec3(0, 1, 0));
    MakePhysical(r);
    float worst = 0;
    for (int i = 0; i < 150; ++i) {
      h->Step();
      worst = std::max(worst, WorstRatio(r));
    }
    RecordProperty(std::string("worstForceRatio") + look, std::to_string(worst));
    EXPECT_TRUE(Broken(r).empty());
    EXPECT_TRUE(r->IsAlive);
    EXPECT_LT(Part(r, "Pelvis")->transform()->position().y, 0.6f);  // it did fall
    world().Destroy(r->transform()->parent()->gameObject());
    h->Step();
  }
}

// The ball is a damage source of the second formula: at 10 m/s its hit (about 27) turns the
// standing figure physical, below the 50 that would break a joint.
TEST_F(Breaking, AOneKiloBallAtTenMetresPerSecondKnocksItOverWhole) {
  FragileRagdoll* r = Spawn("Brawler");
  const Vec3 chest = Part(r, "Chest")->transform()->position() + Vec3(0, 0.2f, 0);
  engine::GameObject* ball = Make("Ball");
  ball->transform()->SetPosition(chest + Vec3(0, 0, -1.2f));
  ball->AddComponent<engine::SphereCollider>()->SetRadius(0.11f);
  auto* body = ball->AddComponent<engine::Rigidbody>();
  body->SetMass(1);
  body->SetUseGravity(false);
  auto* damage = ball->AddComponent<DamageSource>();
  damage->formulaType = DamageSource::FormulaType::B;
  damage->isSelfCollisionEvent = true;
  body->SetVelocity(Vec3(0, 0, 10));
  float worst = 0;
  for (int i = 0; i < 180; ++i) {
    h->Step();
    worst = std::max(worst, WorstRatio(r));
  }
  RecordProperty("worstForceRatio", std::to_string(worst));
  EXPECT_TRUE(r->headActor->IsRagdollBody);  // the ball's hit counted
  EXPECT_TRUE(Broken(r).empty());
  EXPECT_TRUE(r->IsAlive);
  EXPECT_LT(Part(r, "Chest")->transform()->position().y, 0.6f);  // it is down
}

TEST_F(Breaking, TheSameScriptAndSeedBreakTheSameJointsInTheSameOrderBitForBit) {
  const Trace first = TearByScript(7);
  const Trace second = TearByScript(7);
  ASSERT_GE(first.breaks.size(), 3u);  // both pulled limbs and the hit arm
  EXPECT_EQ(first.breaks, second.breaks);
  EXPECT_EQ(first.poseBits, second.poseBits);
  std::string order;
  for (auto& [frame, part] : first.breaks) order += part + "@" + std::to_string(frame) + " ";
  RecordProperty("breakOrder", order);
}

}  // namespace
