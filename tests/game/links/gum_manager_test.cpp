// The link gesture end to end through real physics: press on a body, release on another.
#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/layers.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/links/links.h"

using namespace engine;

namespace {

struct CountingListener : Behaviour, ILinkListener {
  std::vector<std::pair<Rigidbody*, Rigidbody*>> calls;
  void HandleLinked(Rigidbody* self, Rigidbody* other) override { calls.emplace_back(self, other); }
};

std::shared_ptr<Template> MakeTemplate(const char* json) {
  auto t = std::make_shared<Template>();
  t->doc = Json::parse(json);
  t->file = "test template";
  return t;
}

struct Links : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  Camera* cam = nullptr;
  GumManager* gm = nullptr;
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  Rigidbody* c = nullptr;

  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterGameLinksComponents();
    PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
    World& w = h->world();
    auto* camObj = w.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform()->SetPosition({0, 0, -10});
    cam = camObj->AddComponent<Camera>();
    a = Body("A", {-2, 1, 0});
    b = Body("B", {2, 1, 0});
    c = Body("C", {0, -3, 0});
    auto* level = w.CreateObject("Level");
    auto* container = w.CreateObject("Links", level->transform());
    gm = level->AddComponent<GumManager>();
    gm->container.Reset(container);
    gm->linkPrefab = MakeTemplate(R"({"name": "Link", "tag": "Gum", "components": [
        {"type": "LineRenderer"}, {"type": "CapsuleCollider", "isTrigger": true}]})");
    gm->pointPrefab = MakeTemplate(R"({"name": "Point"})");
    gm->sphereCastRadius = 0.05f;
    gm->lineWidth = 0.1f;
    gm->layerMask = ~(1u << Layers::NameToLayer("Line"));
    gm->lineLayerMask = 1u << Layers::NameToLayer("Line");
    h->Step(1);
  }

  Rigidbody* Body(const char* name, Vec3 at) {
    auto* g = h->world().CreateObject(name);
    g->transform()->SetPosition(at);
    g->AddComponent<BoxCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    return rb;
  }

  Vec3 Screen(Vec3 world) { return cam->WorldToScreenPoint(world); }
  // One frame with the given touch flags at the screen position of `at`.
  void Touch(bool start, bool end, Vec3 at) {
    Vec3 s = Screen(at);
    h->beforeFrame = [this, start, end, s] {
      gm->IsTouchStartFrame = start;
      gm->IsTouchEndFrame = end;
      gm->CurrentMousePosition = Vec3(s.x, s.y, 0);
    };
    h->Step(1);
    h->beforeFrame = nullptr;
  }
  void Drag(Vec3 from, Vec3 to) {
    Touch(true, false, from);
    Touch(false, true, to);
  }
  SpringJoint* JointOn(Rigidbody* r) { return r->gameObject()->GetComponent<SpringJoint>(); }
};
}  // namespace

TEST_F(Links, DragFromBodyToBodyMakesAStrengtheningSpring) {
  auto* la = a->gameObject()->AddComponent<CountingListener>();
  auto* lb = b->gameObject()->AddComponent<CountingListener>();
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  SpringJoint* j = JointOn(a);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->connectedBody(), b);
  // Anchors on the front faces, 4 m apart: bonus (4 - 1) / 9 of 100.
  float d = glm::length(a->transform()->TransformPoint(j->anchor()) - b->transform()->TransformPoint(j->connectedAnchor()));
  EXPECT_NEAR(j->spring(), 100.f + 100.f * (d - 1.f) / 9.f, 0.5f);
  ASSERT_EQ(la->calls.size(), 1u);
  EXPECT_EQ(la->calls[0], std::make_pair(a, b));
  ASSERT_EQ(lb->calls.size(), 1u);
  EXPECT_EQ(lb->calls[0], std::make_pair(b, a));
  EXPECT_EQ(gm->links[0]->LineRenderer->gameObject()->name().rfind("ElasticLink_", 0), 0u);
  float k0 = j->spring();
  h->Step(60);
  EXPECT_NEAR(j->spring(), k0 + 200.f, 5.f) << "one second of game time adds 200";
  EXPECT_LT(glm::length(a->transform()->position() - b->transform()->position()), 4.f) << "the spring pulls";
}

TEST_F(Links, RefusalsMakeNoLink) {
  Drag(a->transform()->position(), a->transform()->position() + Vec3(0.3f, 0, 0));
  EXPECT_EQ(gm->liveLinkCount(), 0) << "same body";
  Drag(a->transform()->position(), {0, 3.5f, 0});
  EXPECT_EQ(gm->liveLinkCount(), 0) << "empty space";
  auto* wall = h->world().CreateObject("Wall");
  wall->transform()->SetPosition({4, -2, 0});
  wall->AddComponent<BoxCollider>();
  h->Step(1);
  Drag(a->transform()->position(), {4, -2, 0});
  EXPECT_EQ(gm->liveLinkCount(), 0) << "collider without a body";
}

TEST_F(Links, TappingALineRemovesItEvenWithABodyBehind) {
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  h->Step(2);
  // The line runs in front of nothing but the far wall; put a body behind its middle.
  Vec3 mid = (gm->links[0]->LineRenderer->GetPosition(0) + gm->links[0]->LineRenderer->GetPosition(1)) * 0.5f;
  auto* behind = Body("Behind", mid + Vec3(0, 0, 3));
  (void)behind;
  h->Step(1);
  mid = (gm->links[0]->LineRenderer->GetPosition(0) + gm->links[0]->LineRenderer->GetPosition(1)) * 0.5f;
  Drag(mid, mid);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  EXPECT_EQ(JointOn(a), nullptr) << "the joint goes with the link (end of frame)";
  // The pooled line object is reused for the next link.
  Drag(a->transform()->position(), c->transform()->position());
  EXPECT_EQ(gm->liveLinkCount(), 1);
  EXPECT_EQ(GumManager::idCounter >= 1, true);
}

TEST_F(Links, ADestroyedBodyTakesItsLinkAndAKeptHitOnItIsIgnored) {
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  Destroy(b->gameObject());
  h->Step(2);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  // Press on C, destroy it mid-drag, release on A: nothing is linked, nothing crashes.
  Touch(true, false, c->transform()->position());
  Destroy(c->gameObject());
  h->Step(1);
  Touch(false, true, a->transform()->position());
  EXPECT_EQ(gm->liveLinkCount(), 0);
}

TEST_F(Links, SixtyFourLinksAtMost) {
  // Level-authored links through the same path, without gestures.
  for (int i = 0; i < 70; ++i) gm->Link(a, Vec3(0), b, Vec3(0, 0.01f * i, 0), false, false);
  EXPECT_EQ(gm->liveLinkCount(), GumManager::MAX_LINKS);
}

TEST_F(Links, StrengtheningStopsJustAbove3000) {
  gm->Link(a, Vec3(0), b, Vec3(0), true, false);
  SpringJoint* j = JointOn(a);
  ASSERT_NE(j, nullptr);
  j->SetSpring(2990);
  h->Step(1);
  EXPECT_NEAR(j->spring(), 2990 + 200.f / 60.f, 1e-3);
  h->Step(5);
  float k = j->spring();
  EXPECT_GT(k, 3000.f);
  h->Step(10);
  EXPECT_FLOAT_EQ(j->spring(), k);
}

TEST_F(Links, BonusIsCurveAtZeroWhenMinEqualsMax) {
  gm->bonusMinDistance = gm->bonusMaxDistance = 3;
  gm->springCurve = Curve::Constant(0, 1, 0.25f);
  for (float d : {0.f, 3.f, 50.f}) EXPECT_FLOAT_EQ(gm->CalcBonusSpring(d), 25.f);
  gm->bonusMinDistance = 1;
  gm->bonusMaxDistance = 10;
  gm->springCurve = Curve::Linear();
  EXPECT_FLOAT_EQ(gm->CalcBonusSpring(1), 0.f);
  EXPECT_NEAR(gm->CalcBonusSpring(5.5f), 50.f, 1e-3);
  EXPECT_FLOAT_EQ(gm->CalcBonusSpring(10), 100.f);
}

TEST_F(Links, SettingsWindowDuringADragMakesTheLink) {
  Touch(true, false, a->transform()->position());
  Vec3 s = Screen(b->transform()->position());
  h->beforeFrame = [&] { gm->CurrentMousePosition = Vec3(s.x, s.y, 0); };
  h->Step(1);  // the cast now sees B
  gm->OpenSettingWindow();
  h->beforeFrame = nullptr;
  EXPECT_EQ(gm->liveLinkCount(), 1);
  h->Step(3);
  EXPECT_EQ(gm->liveLinkCount(), 1) << "a stale touch end is not replayed";
}

TEST_F(Links, CutterTearsTwoLinksAtTheirOwnClosestPoints) {
  gm->Link(a, Vec3(0), b, Vec3(0), false, false);
  gm->Link(a, Vec3(0, 0.4f, 0), b, Vec3(0, 0.4f, 0), false, false);
  h->Step(1);
  ASSERT_EQ(gm->liveLinkCount(), 2);
  auto* saw = h->world().CreateObject("Saw");
  saw->transform()->SetPosition({0, 1.2f, 0});
  saw->SetLayer(Layers::NameToLayer("Cutter"));
  saw->AddComponent<SphereCollider>();
  auto* rb = saw->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  saw->AddComponent<CuttingEvent>();
  std::vector<Vec3> cuts;
  for (auto& l : gm->links)
    l->LineRenderer->gameObject()->GetComponent<GumEvent>()->OnRemoveGumEvent() +=
        [&cuts](Collider*, Vec3 p) { cuts.push_back(p); };
  h->Step(2);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_NE(cuts[0], cuts[1]) << "each cut at its own line's closest point";
}
