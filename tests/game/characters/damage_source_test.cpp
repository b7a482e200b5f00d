// Damage from a source's contacts and trigger overlaps reaches the owner of the hit part, and its
// hit points, with the numbers of the two formulas; through real Bullet contacts.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/characters/character_test_support.h"

using namespace engine;
using chartest::RecordingReceiver;
using DT = DamageSource::DamageType;
using FT = DamageSource::FormulaType;

namespace {

// Counts the source's contacts, and hands its trigger overlaps to the damage source as a relay
// bound in content would.
class SourceProbe : public Behaviour {
 public:
  int contacts = 0;
  void OnCollisionEnter(const Collision&) override { contacts += 1; }
  void OnTriggerEnter(Collider* other) override {
    contacts += 1;
    if (auto* d = GetComponent<DamageSource>()) d->HandleTriggerEnter(other);
  }
};

struct DamageCase {
  const char* what;
  FT formula;
  bool trigger;  // the source is a trigger (formula B's path without impulse)
  bool ownBody;  // the source carries a rigid body
  float mass;    // of the source's body
  float speed;   // closing speed, m/s
  float spin;    // angular speed of the source's angularRigidbody, rad/s (0: none set)
  bool ignoreVelocity;
  float damage;  // the source's damage field (formula A)
  DamageSource::Attribute attribute;
  float expected;  // damage reaching the receiver; < 0 for none
  int hpAfter;     // of the hit part, from 100
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

using DamageSourceTest = chartest::PhysicsFixture;

struct DamageTable : chartest::PhysicsFixture, ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTable, ReachesTheReceiverAndTheHitPoints) {
  const DamageCase& c = GetParam();
  World& w = h->world();
  auto* enemy = w.CreateObject("Enemy");
  auto* receiver = enemy->AddComponent<RecordingReceiver>();
  // The hit part hangs under the receiver's object: found as the nearest ancestor.
  Rigidbody* part = Ball("Arm", {0, 0, 0}, 0.5f, 1.f, enemy->transform());
  auto* hp = part->gameObject()->AddComponent<HPModule>();
  hp->Setup(100);

  GameObject* src = w.CreateObject("Source");
  src->transform()->SetPosition({-1.2f, 0, 0});
  auto* shape = src->AddComponent<SphereCollider>();
  shape->SetRadius(0.5f);
  shape->SetIsTrigger(c.trigger);
  Rigidbody* srcBody = nullptr;
  if (c.ownBody) {
    srcBody = src->AddComponent<Rigidbody>();
    srcBody->SetMass(c.mass);
    srcBody->SetUseGravity(false);
    srcBody->SetDrag(0);
    srcBody->SetAngularDrag(0);
    srcBody->SetVelocity({c.speed, 0, 0});
  } else {
    part->SetVelocity({-c.speed, 0, 0});
  }
  auto* probe = src->AddComponent<SourceProbe>();
  auto* ds = src->AddComponent<DamageSource>();
  ds->formulaType = c.formula;
  ds->damage = c.damage;
  ds->isIgnoreVelocity = c.ignoreVelocity;
  ds->isSelfCollisionEvent = !c.trigger;
  ds->attribute = c.attribute;
  if (c.spin > 0) {
    Rigidbody* spinner = Ball("Spinner", {0, 20, 0});
    spinner->SetAngularVelocity({0, 0, c.spin});
    ds->angularRigidbody.Reset(spinner);
  }

  h->StepUntil([&] { return probe->contacts > 0; }, 30);
  h->Step(2);
  ASSERT_GE(probe->contacts, 1) << "the source never touched the part";
  if (c.expected < 0) {
    EXPECT_TRUE(receiver->hits.empty());
  } else {
    ASSERT_EQ(receiver->hits.size(), 1u);
    EXPECT_EQ(receiver->hits[0].body, part);
    EXPECT_NEAR(receiver->hits[0].damage, c.expected, 0.01f);
    EXPECT_EQ(receiver->hits[0].attribute, c.attribute);
  }
  EXPECT_EQ(hp->CurrentHP(), c.hpAfter);
  EXPECT_EQ(ds->selfRigidbody.get(), srcBody) << "the own body is taken at start";
}

// Formula B at impulse 0: 100 / (exp(-0.1 (x - 50)) + 1), x = sqrt(mass) 0.35 u^2.
INSTANTIATE_TEST_SUITE_P(
    Formulas, DamageTable,
    ::testing::Values(
        DamageCase{"A at 15.5 m/s deals 25", FT::A, false, true, 1, 15.5f, 0, false, 100, {}, 25, 88},
        DamageCase{"A at 17 m/s deals the full 50", FT::A, false, true, 1, 17, 0, false, 100, {true, DT::Fire}, 50, 75},
        // 4.6f - 4 is 0.5999999 in floats: the hit is 29.99998 and the part loses floor(15 - e) = 14.
        DamageCase{"A at 14 m/s spinning 4.6 deals 30",
                   FT::A,
                   false,
                   true,
                   1,
                   14,
                   4.6f,
                   false,
                   100,
                   {true, DT::Electric},
                   30,
                   86},
        DamageCase{"A at 14 m/s spinning 4 deals nothing", FT::A, false, true, 1, 14, 4, false, 100, {}, -1, 100},
        DamageCase{"A ignoring velocity deals half its damage at 2 m/s",
                   FT::A,
                   false,
                   true,
                   1,
                   2,
                   0,
                   true,
                   100,
                   {false, DT::Explosion},
                   50,
                   75},
        DamageCase{"A below its minimum of 10 deals nothing", FT::A, false, true, 1, 20, 0, false, 19, {}, -1, 100},
        DamageCase{"A with damage 40 at 20 m/s deals 20", FT::A, false, true, 1, 20, 0, false, 40, {}, 20, 90},
        DamageCase{"B trigger at 10 m/s, mass 1, deals about 18",
                   FT::B,
                   true,
                   true,
                   1,
                   10,
                   0,
                   false,
                   100,
                   {false, DT::Fire},
                   18.2426f,
                   91},
        DamageCase{"B trigger at 12 m/s, mass 1, deals about 51",
                   FT::B,
                   true,
                   true,
                   1,
                   12,
                   0,
                   false,
                   100,
                   {true, DT::Electric},
                   50.9999f,
                   75},
        DamageCase{"B trigger at 10 m/s, mass 4, deals about 88",
                   FT::B,
                   true,
                   true,
                   4,
                   10,
                   0,
                   false,
                   100,
                   {false, DT::Explosion},
                   88.0797f,
                   56},
        DamageCase{
            "B counts spin x 2.5 when it beats the speed", FT::B, true, true, 1, 1, 4, false, 100, {}, 18.2426f, 91},
        DamageCase{"B without an own body: mass 1, only the part's velocity",
                   FT::B,
                   true,
                   false,
                   1,
                   12,
                   0,
                   false,
                   100,
                   {},
                   50.9999f,
                   75},
        DamageCase{"B ignoring velocity computes 0.67, below its minimum of 1",
                   FT::B,
                   true,
                   true,
                   1,
                   12,
                   0,
                   true,
                   100,
                   {},
                   -1,
                   100}));

// A contact hands formula B its impulse as well: the hit is the formula of the contact's own
// speed and impulse, and more than the speed alone would deal.
TEST_F(DamageSourceTest, FormulaBCountsTheContactImpulse) {
  World& w = h->world();
  auto* enemy = w.CreateObject("Enemy");
  auto* receiver = enemy->AddComponent<RecordingReceiver>();
  Rigidbody* part = Ball("Arm", {0, 0, 0}, 0.5f, 1.f, enemy->transform());
  Rigidbody* src = Ball("Hammer", {-1.2f, 0, 0}, 0.5f, 2.f);
  src->SetVelocity({8, 0, 0});
  Collision seen;
  struct Recorder : Behaviour {
    Collision* out;
    void OnCollisionEnter(const Collision& c) override { *out = c; }
  };
  src->gameObject()->AddComponent<Recorder>()->out = &seen;
  auto* ds = src->gameObject()->AddComponent<DamageSource>();
  ds->formulaType = FT::B;
  ds->isSelfCollisionEvent = true;
  ASSERT_TRUE(h->StepUntil([&] { return !receiver->hits.empty(); }, 30));
  const float j = Magnitude(seen.impulse), m = Magnitude(seen.relativeVelocity);
  ASSERT_GT(j, 1.f);
  const float r = std::sqrt(2.f);
  const float x = r * j * 0.3f + r * 0.5f * m * m * 0.7f;
  EXPECT_NEAR(receiver->hits[0].damage, 100.f / (std::exp(-0.1f * (x - 50.f)) + 1.f), 0.01f);
  EXPECT_GT(receiver->hits[0].damage, ds->FormulaB(m, 0, 0) + 1.f);
  EXPECT_EQ(receiver->hits[0].body, part);
}

// Doubles the damage and makes it burn; what it returns as the attribute stays with the source.
class BurnStage : public IDamagePipeline {
 public:
  int calls = 0;
  std::pair<float, DamageSource::Attribute> Pipe(float damage, DamageSource::Attribute a) override {
    calls += 1;
    a.IsBurn = true;
    a.Type = DT::Fire;
    return {damage * 2, a};
  }
};

TEST_F(DamageSourceTest, PipelineStagesRewriteTheHitAndTheSourceKeepsTheirAttribute) {
  World& w = h->world();
  auto* enemy = w.CreateObject("Enemy");
  auto* receiver = enemy->AddComponent<RecordingReceiver>();
  Ball("Arm", {0, 0, 0}, 0.5f, 1.f, enemy->transform());
  Rigidbody* src = Ball("Hammer", {-1.2f, 0, 0});
  src->SetVelocity({17, 0, 0});
  auto* ds = src->gameObject()->AddComponent<DamageSource>();
  ds->isSelfCollisionEvent = true;
  auto stage = std::make_shared<BurnStage>();
  ds->DamagePipelines().push_back(stage);
  ASSERT_TRUE(h->StepUntil([&] { return receiver->hits.size() == 1; }, 30));
  EXPECT_FLOAT_EQ(receiver->hits[0].damage, 100);
  EXPECT_EQ(receiver->hits[0].attribute, (DamageSource::Attribute{true, DT::Fire}));
  EXPECT_EQ(ds->attribute, (DamageSource::Attribute{true, DT::Fire}));

  // A body with no receiver above it: nothing is dealt and no stage runs.
  Rigidbody* loose = Ball("Loose", {0, 10, 0});
  src->transform()->SetPosition({-1.2f, 10, 0});
  src->SetVelocity({17, 0, 0});
  src->SetAngularVelocity({0, 0, 0});
  ASSERT_TRUE(h->StepUntil([&] { return Magnitude(loose->velocity()) > 1.f; }, 30)) << "the hammer missed";
  h->Step(2);
  EXPECT_EQ(stage->calls, 1);
  EXPECT_EQ(receiver->hits.size(), 1u);
}

}  // namespace
