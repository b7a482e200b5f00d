// The joint graph of a figure built from real bodies and joints: which bodies still hang
// together after edges are cut.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/characters/character_test_support.h"

using namespace engine;

namespace {

struct JointGraph : chartest::PhysicsFixture {
  GameObject* figure = nullptr;
  void SetUp() override {
    chartest::PhysicsFixture::SetUp();
    figure = h->world().CreateObject("Figure");
  }
  // A body part under the figure, hanging from `parent` by a fixed joint (none for a root).
  Rigidbody* Part(const std::string& name, Rigidbody* parent, float y) {
    Rigidbody* rb = Box(name.c_str(), {0, y, 0}, figure->transform());
    rb->SetIsKinematic(true);
    if (parent) rb->gameObject()->AddComponent<FixedJoint>()->SetConnectedBody(parent);
    return rb;
  }
  static Joint* JointOf(Rigidbody* rb) { return rb->GetComponent<Joint>(); }
  static std::string Names(const std::vector<Rigidbody*>& bodies) {
    std::string s;
    for (auto* b : bodies) s += (s.empty() ? "" : " ") + b->gameObject()->name();
    return s;
  }
};

TEST_F(JointGraph, AChainIsSearchedUpThenDownAndACutLeavesTheLowerPiece) {
  Rigidbody* root = Part("root", nullptr, 0);
  Rigidbody* a = Part("a", root, 1);
  Rigidbody* b = Part("b", a, 2);
  Rigidbody* c = Part("c", b, 3);
  Rigidbody* stray = Box("stray", {5, 0, 0});
  JointMapper mapper;
  mapper.Mapping(figure->transform());
  EXPECT_EQ(mapper.Joints().size(), 3u);
  EXPECT_EQ(Names(mapper.GetStakeholders(b)), "b a root c");
  EXPECT_EQ(Names(mapper.GetStakeholders(stray)), "");

  mapper.Insulation(JointOf(b));
  EXPECT_EQ(Names(mapper.GetStakeholders(b)), "b c");
  EXPECT_EQ(Names(mapper.GetStakeholders(c)), "c b");
  EXPECT_EQ(Names(mapper.GetStakeholders(root)), "root a");
  EXPECT_EQ(mapper.Joints().size(), 2u);
  EXPECT_EQ(mapper.JoinDatas().size(), 4u) << "an insulated body keeps its entry";
  (void)c;
}

TEST_F(JointGraph, CuttingABranchLeavesItsSubtreeAndTheRestApart) {
  Rigidbody* pelvis = Part("pelvis", nullptr, 0);
  Rigidbody* chest = Part("chest", pelvis, 1);
  Rigidbody* head = Part("head", chest, 2);
  Rigidbody* arm = Part("arm", chest, 1.5f);
  Rigidbody* hand = Part("hand", arm, 1.2f);
  Rigidbody* leg = Part("leg", pelvis, -1);
  JointMapper mapper;
  mapper.Mapping(figure->transform());
  EXPECT_EQ(Names(mapper.GetStakeholders(hand)), "hand arm chest pelvis leg head");

  mapper.Insulation(JointOf(arm));
  EXPECT_EQ(Names(mapper.GetStakeholders(hand)), "hand arm");
  EXPECT_EQ(Names(mapper.GetStakeholders(head)), "head chest pelvis leg");
  mapper.Insulation(JointOf(chest));
  EXPECT_EQ(Names(mapper.GetStakeholders(leg)), "leg pelvis");
  EXPECT_EQ(Names(mapper.GetStakeholders(head)), "head chest");
  // Cutting the same edge again changes nothing.
  mapper.Insulation(JointOf(chest));
  EXPECT_EQ(Names(mapper.GetStakeholders(head)), "head chest");
}

// A body with two joints hangs from the body of its last one; cutting the other joint must not
// take that parent away.
TEST_F(JointGraph, CuttingTheFirstOfTwoJointsKeepsTheParentOfTheSecond) {
  Rigidbody* left = Part("left", nullptr, 0);
  Rigidbody* right = Part("right", nullptr, 0);
  right->transform()->SetPosition({3, 0, 0});
  Rigidbody* bar = Part("bar", left, 1);
  auto* second = bar->gameObject()->AddComponent<FixedJoint>();
  second->SetConnectedBody(right);
  JointMapper mapper;
  mapper.Mapping(figure->transform());
  EXPECT_EQ(Names(mapper.GetStakeholders(bar)), "bar right");
  EXPECT_EQ(Names(mapper.GetStakeholders(left)), "left bar right");

  mapper.Insulation(bar->GetComponents<Joint>()[0]);
  EXPECT_EQ(Names(mapper.GetStakeholders(left)), "left");
  EXPECT_EQ(Names(mapper.GetStakeholders(bar)), "bar right");
  mapper.Insulation(second);
  EXPECT_EQ(Names(mapper.GetStakeholders(bar)), "bar");
  EXPECT_EQ(Names(mapper.GetStakeholders(right)), "right");
}

TEST_F(JointGraph, TheSearchStopsAtDepth64AndAtBodiesThatAreGone) {
  std::vector<Rigidbody*> chain{Part("p0", nullptr, 0)};
  for (int i = 1; i < 70; ++i) chain.push_back(Part("p" + std::to_string(i), chain.back(), static_cast<float>(i)));
  JointMapper mapper;
  mapper.Mapping(figure->transform());
  auto piece = mapper.GetStakeholders(chain.back());
  ASSERT_EQ(piece.size(), 64u);
  EXPECT_EQ(piece.front(), chain[69]);
  EXPECT_EQ(piece.back(), chain[6]);

  Destroy(chain[3]->gameObject());
  h->Step(1);
  EXPECT_EQ(Names(mapper.GetStakeholders(chain[1])), "p1 p0 p2");
  mapper.Dispose();
  EXPECT_TRUE(mapper.GetStakeholders(chain[1]).empty());
}

// What the ragdoll does with a report: cut the reported edge. Reports made by hand, to show
// that each joint is told once and a joint of another part never.
TEST_F(JointGraph, ABreakReportNamesTheJointThatBrokeOnceEachFromTheMomentThePartIsSetUp) {
  Rigidbody* left = Part("left", nullptr, 0);
  Rigidbody* right = Part("right", nullptr, 0);
  Rigidbody* bar = Part("bar", left, 1);
  Joint* first = JointOf(bar);
  auto* second = bar->gameObject()->AddComponent<FixedJoint>();
  second->SetConnectedBody(right);
  JointMapper mapper;
  mapper.Mapping(figure->transform());
  auto* report = bar->gameObject()->AddComponent<JointBreakEvent>();
  ASSERT_FALSE(report->started());
  EXPECT_EQ(report->joint.get(), first) << "taken when the part is set up, before any Start";
  std::vector<std::pair<Joint*, float>> seen;
  report->OnJointBreakEvent() += [&](Joint* j, float force) {
    seen.emplace_back(j, force);
    mapper.Insulation(j);
  };

  report->Report(second, 7);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<Joint*, float>(second, 7.f)));
  EXPECT_EQ(Names(mapper.GetStakeholders(bar)), "bar") << "bar hung from right";
  EXPECT_EQ(Names(mapper.GetStakeholders(left)), "left bar") << "the other edge is whole";
  EXPECT_EQ(report->joint.get(), first);

  report->Report(second, 7);
  report->Report(left->gameObject()->AddComponent<FixedJoint>(), 1);
  EXPECT_EQ(seen.size(), 1u) << "each joint once, and only this part's";
  report->Report(first, 3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, first);
  EXPECT_EQ(Names(mapper.GetStakeholders(left)), "left");
  EXPECT_FALSE(report->joint);
}

// The ragdoll's set-up as it runs in a level: a Start adds the report to a part held by a hinge
// (its first joint) and a fixed joint, and the fixed joint breaks in the physics step of that
// same frame, before the report's own Start. The real physics names the joint.
TEST_F(JointGraph, ARealBreakBeforeStartCutsTheEdgeThatWent) {
  Rigidbody* left = Part("left", nullptr, 0);
  Rigidbody* right = Part("right", nullptr, 0);
  left->transform()->SetPosition({-1, 1, 0});
  right->transform()->SetPosition({1, 1, 0});
  Rigidbody* bar = Part("bar", left, 0);
  bar->SetIsKinematic(false);
  bar->SetUseGravity(true);  // each joint carries about half its weight, some 5 N
  Joint* hinge = JointOf(bar);
  auto* fixed = bar->gameObject()->AddComponent<FixedJoint>();
  fixed->SetConnectedBody(right);

  struct Rig : Behaviour {
    JointMapper mapper;
    Rigidbody* part = nullptr;
    Joint* weak = nullptr;
    std::vector<std::pair<Joint*, bool>> seen;  // (joint, the report had started)
    void Start() override {
      mapper.Mapping(transform());
      auto* report = part->gameObject()->AddComponent<JointBreakEvent>();
      report->OnJointBreakEvent() += [this, report](Joint* j, float) {
        seen.emplace_back(j, report->started());
        mapper.Insulation(j);
      };
      weak->SetBreakForce(1);
    }
    const char* TypeName() const override { return "Rig"; }
  };
  auto* rig = figure->AddComponent<Rig>();
  rig->part = bar;
  rig->weak = fixed;

  h->Step(1);
  ASSERT_EQ(rig->seen.size(), 1u) << "a break before the report's Start is not lost";
  EXPECT_EQ(rig->seen[0].first, fixed) << "the joint that broke, not the part's first";
  EXPECT_FALSE(rig->seen[0].second);
  EXPECT_EQ(Names(rig->mapper.GetStakeholders(left)), "left bar") << "the hinge's edge is whole";
  EXPECT_EQ(Names(rig->mapper.GetStakeholders(right)), "right");

  hinge->SetBreakForce(0);
  h->Step(2);
  ASSERT_EQ(rig->seen.size(), 2u);
  EXPECT_EQ(rig->seen[1].first, hinge);
  EXPECT_EQ(Names(rig->mapper.GetStakeholders(bar)), "bar");
}

}  // namespace
