/*
 * Checks how physics settings, materials and component fields get from JSON into the engine, and
 * that they then change what bodies do. Layer names and ignored pairs are loaded or applied first,
 * then read back or watched through falling boxes; malformed documents must throw a ContentError
 * that says where the fault lies. The tests on the shared fixture start from default settings,
 * while the registry test needs no world and works on bare components.
 */
#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/core/layers.h"
#include "engine/core/paths.h"
#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Settings = PhysicsTest;

TEST_F(Settings, ContentLayersAndMatrixLoad) {
  Paths::SetContent(GUMLAB_CONTENT);
  PhysicsSettings::LoadFromContent();
  EXPECT_EQ(Layers::LayerToName(0), "Default");
  EXPECT_EQ(Layers::LayerToName(2), "Ignore Raycast");
  int line = Layers::NameToLayer("Line");
  int cutter = Layers::NameToLayer("Cutter");
  int ragdoll = Layers::NameToLayer("Ragdoll");
  // These stop the test before a failed name lookup can be used as a layer index in the matrix
  // checks below.
  ASSERT_GE(line, 0);
  ASSERT_GE(cutter, 0);
  ASSERT_GE(ragdoll, 0);
  EXPECT_TRUE(PhysicsSettings::GetIgnoreLayerCollision(line, ragdoll)) << "link lines push nothing";
  EXPECT_FALSE(PhysicsSettings::GetIgnoreLayerCollision(line, cutter)) << "cutters see link lines";
  EXPECT_TRUE(PhysicsSettings::GetIgnoreLayerCollision(Layers::NameToLayer("UI"), 0));
  // The loaded names are static state that outlives the world, so they are put back for the tests
  // that follow.
  Layers::ResetNames();
}

TEST_F(Settings, IgnoredLayerPairsPassThroughAndRefilterLivePairs) {
  Ground()->SetLayer(8);
  Rigidbody* a = BodyBox("A", Vec3(0, 3, 0));
  a->gameObject()->SetLayer(9);
  Run(60);
  EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.05f);
  // The box is already resting on the ground here, so the change has to reach a pair in contact,
  // not just pairs formed later.
  PhysicsSettings::IgnoreLayerCollision(8, 9);
  Run(30);
  EXPECT_LT(a->transform()->position().y, 0.f) << "falls through once the pair is ignored";
  Rigidbody* b = BodyBox("B", Vec3(5, 3, 0));
  // Half a second of fall from 3 m leaves B near 1.8 m under ordinary gravity, so its layer
  // changes in mid-air, before it can land.
  Run(30);
  b->gameObject()->SetLayer(9);
  Run(60);
  EXPECT_LT(b->transform()->position().y, 0.f) << "a layer change re-filters";
}

TEST_F(Settings, BadContentNamesFileAndPointer) {
  Json doc = Json::parse(R"({"layers": ["Default"], "collisions": {}})");
  try {
    PhysicsSettings::Apply(doc, "Settings/Physics.json");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Settings/Physics.json: /layers"), std::string::npos) << e.what();
  }
  // A full list of 32 names gets past the check on /layers, so the error must come from the
  // unknown name: pair 0, element 1, hence /collisions/ignore/0/1.
  Json names = Json::array();
  for (int i = 0; i < 32; ++i) names.push_back(i == 0 ? "Default" : "");
  Json bad = {{"layers", names}, {"collisions", {{"ignore", Json::array({Json::array({"Default", "Nope"})})}}}};
  try {
    PhysicsSettings::Apply(bad, "P.json");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("/collisions/ignore/0/1"), std::string::npos) << e.what();
  }
  // The rejected pair began with "Default", which is layer 0, so a partly applied document could
  // show up here.
  EXPECT_FALSE(PhysicsSettings::GetIgnoreLayerCollision(0, 0)) << "nothing applied from a bad document";
}

TEST_F(Settings, MaterialsCombineByTheHigherRankedMode) {
  EXPECT_FLOAT_EQ(PhysicMaterial::Combine(0.2f, PhysicMaterialCombine::Average, 0.6f, PhysicMaterialCombine::Average),
                  0.4f);
  EXPECT_FLOAT_EQ(PhysicMaterial::Combine(0.2f, PhysicMaterialCombine::Maximum, 0.6f, PhysicMaterialCombine::Minimum),
                  0.6f);
  // The modes disagree and the result tells which one won: Multiply gives 0.5 * 0.6 = 0.3, where
  // Minimum would give 0.5.
  EXPECT_FLOAT_EQ(PhysicMaterial::Combine(0.5f, PhysicMaterialCombine::Multiply, 0.6f, PhysicMaterialCombine::Minimum),
                  0.3f);
  auto m = PhysicMaterial::FromJson(Json::parse(R"({"bounciness": 0.5, "bounceCombine": "Maximum"})"), "M.json");
  EXPECT_FLOAT_EQ(m->bounciness, 0.5f);
  EXPECT_EQ(m->bounceCombine, PhysicMaterialCombine::Maximum);
  EXPECT_THROW(PhysicMaterial::FromJson(Json::parse(R"({"bounciness": "high"})"), "M.json"), ContentError);
}

TEST_F(Settings, BouncinessDecidesTheRebound) {
  // Drops a ball in a new world and returns the greatest height its centre reaches after the first
  // bounce. Ball and ground share the material, so both sides of the contact carry the same
  // bounciness.
  auto bounce = [&](float b) {
    world.reset();
    world = std::make_unique<World>();
    auto mat = std::make_shared<PhysicMaterial>();
    mat->bounciness = b;
    Ground()->GetComponent<BoxCollider>()->SetSharedMaterial(mat);
    Rigidbody* ball = BodySphere("Ball", Vec3(0, 3, 0), 0.25f);
    ball->GetComponent<SphereCollider>()->SetSharedMaterial(mat);
    float peak = 0;
    bool landed = false;
    for (int i = 0; i < 120; ++i) {
      Run(1);
      // Upward velocity marks the bounce; without this latch the peak would be the 3 m drop
      // height.
      if (ball->velocity().y > 0) landed = true;
      if (landed) peak = std::max(peak, ball->transform()->position().y);
    }
    return peak;
  };
  // The centre rests at 0.25, so this allows a rebound of 0.1 m. Keeping exactly 0.9 of the
  // landing speed would return 0.81 of the 2.75 m fall, a peak near 2.48, so the lower bound of
  // 1.5 leaves room for losses.
  EXPECT_LT(bounce(0), 0.35f);
  EXPECT_GT(bounce(0.9f), 1.5f);
}

}  // namespace
}  // namespace engine::testing_physics

namespace engine::testing_physics {
namespace {

TEST(PhysicsRegistry, ComponentsAreRegisteredAndTheirFieldsRoundTrip) {
  RegisterPhysicsComponents();
  for (const char* n : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "FixedJoint",
                        "HingeJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint"}) {
    auto c = ComponentRegistry::Create(n);
    ASSERT_TRUE(c) << n;
    EXPECT_STREQ(c->TypeName(), n);
  }
  SpringJoint a;
  a.SetSpring(1234);
  a.SetDamper(0.5f);
  a.SetMaxDistance(2);
  a.SetAnchor(Vec3(1, 2, 3));
  a.SetAutoConfigureConnectedAnchor(false);
  a.SetBreakForce(77);
  Json j = Json::object();
  Archive w(Archive::Mode::Write, j, "mem", "", nullptr);
  a.Serialize(w);
  SpringJoint b;
  Archive r(Archive::Mode::Read, j, "mem", "", nullptr);
  b.Serialize(r);
  // Exact comparison works because the chosen numbers have exact binary forms.
  EXPECT_EQ(b.spring(), 1234);
  EXPECT_EQ(b.damper(), 0.5f);
  EXPECT_EQ(b.maxDistance(), 2);
  EXPECT_EQ(b.anchor(), Vec3(1, 2, 3));
  EXPECT_FALSE(b.autoConfigureConnectedAnchor());
  EXPECT_EQ(b.breakForce(), 77);
  // Handwritten JSON pins the field names themselves; a round trip would still pass if a name
  // changed for writing and reading alike.
  Json cap = Json::parse(R"({"radius": 0.25, "height": 3, "direction": 2, "isTrigger": true})");
  CapsuleCollider c;
  Archive rc(Archive::Mode::Read, cap, "mem", "", nullptr);
  c.Serialize(rc);
  EXPECT_EQ(c.radius(), 0.25f);
  EXPECT_EQ(c.height(), 3);
  EXPECT_EQ(c.direction(), 2);
  EXPECT_TRUE(c.isTrigger());
}

}  // namespace
}  // namespace engine::testing_physics
