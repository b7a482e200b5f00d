#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {
struct IMarker {
  virtual ~IMarker() = default;
  virtual std::string label() const = 0;
};
struct Tagged : Behaviour, IMarker {
  std::string l;
  std::string label() const override { return l; }
};
struct Other : Component {};

constexpr float kEps = 1e-4f;
void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}
}  // namespace

TEST(Handles, GoFalseAfterEndOfFrameDestruction) {
  World w;
  auto* go = w.CreateObject("x");
  auto* c = go->AddComponent<Tagged>();
  Ref<GameObject> rg(go);
  Ref<Tagged> rc(c);
  Ref<IMarker> ri(static_cast<IMarker*>(c));
  w.AddHook(Phase::Animation, 0, [&] {
    if (w.frameCount() == 1) {
      w.Destroy(go);
      EXPECT_TRUE(rg) << "destruction is deferred to the end of the frame";
    }
  });
  w.Frame(1.f / 60.f);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(ri);
  EXPECT_EQ(rc.get(), nullptr);
  EXPECT_TRUE(w.roots().empty());
}

TEST(Handles, DestroyedComponentDisappearsFromSearchAtOnce) {
  World w;
  auto* go = w.CreateObject("x");
  auto* a = go->AddComponent<Other>();
  Ref<Other> ra(a);
  w.AddHook(Phase::Animation, 0, [&] {
    w.Destroy(a);
    EXPECT_EQ(go->GetComponent<Other>(), nullptr);
    EXPECT_TRUE(ra);
  });
  w.Frame(1.f / 60.f);
  EXPECT_FALSE(ra);
}

namespace {
// Destroys a component of another object while its own object is being torn down, the way a
// link drops the joint it added to a body.
struct DropsOnDestroy : Behaviour {
  Component* target = nullptr;
  void OnDestroy() override { world()->Destroy(target); }
};
}  // namespace

// A component queued for destruction may be freed with its object before the queue reaches it
// (its object went down in the same flush, or at once); the queue must not touch it then.
// Under the address sanitizer the unsound form reads freed memory here.
TEST(Handles, AComponentQueuedAndThenFreedWithItsObjectIsSkipped) {
  {
    World w;
    auto* parent = w.CreateObject("parent");
    auto* child = w.CreateObject("child");
    child->transform()->SetParent(parent->transform(), false);
    auto* joint = child->AddComponent<Other>();
    parent->AddComponent<DropsOnDestroy>()->target = joint;
    Ref<Other> rj(joint);
    w.AddHook(Phase::Animation, 0, [&] {
      if (w.frameCount() == 1) w.Destroy(parent);
    });
    w.Frame(1.f / 60.f);
    EXPECT_FALSE(rj);
    EXPECT_TRUE(w.roots().empty());
    w.Frame(1.f / 60.f);
  }
  {
    World w;
    auto* go = w.CreateObject("x");
    auto* c = go->AddComponent<Other>();
    Ref<Other> rc(c);
    w.AddHook(Phase::Animation, 0, [&] {
      if (w.frameCount() != 1) return;
      w.Destroy(c);
      w.DestroyImmediate(go);
    });
    w.Frame(1.f / 60.f);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(w.roots().empty());
  }
}

// Tags are matched whole and case-sensitively (the camera search and the gum's contact filter
// depend on it), and a component asks its object's current tag.
TEST(Tags, CompareTagMatchesTheWholeTagOfTheObject) {
  World w;
  auto* go = w.CreateObject("x");
  auto* c = go->AddComponent<Other>();
  EXPECT_TRUE(go->CompareTag("Untagged")) << "every object starts untagged";
  EXPECT_TRUE(c->CompareTag("Untagged"));
  go->SetTag("MainCamera");
  struct Case {
    const char* query;
    bool match;
  };
  for (Case k : {Case{"MainCamera", true}, Case{"maincamera", false}, Case{"Main", false}, Case{"MainCamera2", false},
                 Case{"MainCamera ", false}, Case{"", false}, Case{"Untagged", false}}) {
    EXPECT_EQ(go->CompareTag(k.query), k.match) << "object, " << k.query;
    EXPECT_EQ(c->CompareTag(k.query), k.match) << "component, " << k.query;
  }
}

TEST(Search, PreOrderAttachOrderAndInactiveSubtrees) {
  World w;
  // root(A) -> [c1(B) -> [g1(C, inactive subtree) -> [gg(D)]], c2(E, F)]
  auto* root = w.CreateObject("root");
  auto* c1 = w.CreateObject("c1", root->transform());
  auto* g1 = w.CreateObject("g1", c1->transform());
  auto* gg = w.CreateObject("gg", g1->transform());
  auto* c2 = w.CreateObject("c2", root->transform());
  auto add = [](GameObject* g, const char* l) { g->AddComponent<Tagged>()->l = l; };
  add(root, "A");
  add(c1, "B");
  add(g1, "C");
  add(gg, "D");
  add(c2, "E");
  add(c2, "F");
  c2->AddComponent<Other>();
  g1->SetActive(false);
  auto labels = [](const std::vector<IMarker*>& v) {
    std::string s;
    for (auto* m : v) s += m->label();
    return s;
  };
  EXPECT_EQ(labels(root->GetComponentsInChildren<IMarker>()), "ABEF");
  EXPECT_EQ(labels(root->GetComponentsInChildren<IMarker>(true)), "ABCDEF");
  EXPECT_EQ(gg->GetComponentInParent<IMarker>()->label(), "B") << "inactive ancestors are skipped";
  EXPECT_EQ(g1->GetComponentInChildren<IMarker>(), nullptr);
  EXPECT_EQ(g1->GetComponentInChildren<IMarker>(true)->label(), "C");
  // Disabled components are still found.
  c1->GetComponent<Tagged>()->SetEnabled(false);
  EXPECT_EQ(labels(root->GetComponentsInChildren<IMarker>()), "ABEF");
  EXPECT_EQ(w.FindObjectsOfType<Other>().size(), 1u);
}

TEST(TransformTest, ParentingKeepsOrSetsWorldPlacement) {
  World w;
  auto* p = w.CreateObject("p");
  p->transform()->SetPosition({1, 2, 3});
  p->transform()->SetRotation(Euler({0, 90, 0}));
  p->transform()->SetLocalScale({2, 2, 2});
  auto* c = w.CreateObject("c");
  c->transform()->SetPosition({1, 2, 5});
  c->transform()->SetParent(p->transform(), true);
  ExpectNear(c->transform()->position(), {1, 2, 5});
  // Yaw 90 turns +Z into +X: the child 2 m ahead in world is 1 m (scale 2) along the parent's -X.
  ExpectNear(c->transform()->localPosition(), {-1, 0, 0});
  auto* d = w.CreateObject("d");
  d->transform()->SetLocalPosition({0, 0, 1});
  d->transform()->SetParent(p->transform(), false);
  ExpectNear(d->transform()->localPosition(), {0, 0, 1});
  ExpectNear(d->transform()->position(), {3, 2, 3});
  ExpectNear(p->transform()->InverseTransformPoint(d->transform()->position()), {0, 0, 1});
  ExpectNear(p->transform()->forward(), {1, 0, 0});
  // Sibling order.
  EXPECT_EQ(c->transform()->GetSiblingIndex(), 0);
  d->transform()->SetAsFirstSibling();
  EXPECT_EQ(p->transform()->GetChild(0), d->transform());
  EXPECT_EQ(p->transform()->Find("c"), c->transform());
  EXPECT_EQ(c->transform()->PathFrom(p->transform()), "c");
  // Refused: a cycle.
  p->transform()->SetParent(c->transform());
  EXPECT_EQ(p->transform()->parent(), nullptr);
}

// The world-to-local mapping takes a rotation-and-scale shortcut when every scale down the chain
// is uniform; a non-uniform scale anywhere above must send it back to the full inverse.
TEST(Transforms, WorldToLocalUndoesLocalToWorldForEveryScaleChain) {
  struct Case {
    const char* name;
    Vec3 parentScale, childScale;
  };
  const Case cases[] = {
      {"uniform", {2, 2, 2}, {0.5f, 0.5f, 0.5f}},
      {"mirrored", {-1.5f, -1.5f, -1.5f}, {1, 1, 1}},
      {"non-uniform parent", {1, 3, 1}, {2, 2, 2}},
      {"non-uniform child", {1, 1, 1}, {1, 0.5f, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    auto* p = w.CreateObject("p");
    p->transform()->SetPosition({1, -2, 3});
    p->transform()->SetRotation(Euler({30, 70, -20}));
    p->transform()->SetLocalScale(k.parentScale);
    auto* c = w.CreateObject("c");
    c->transform()->SetParent(p->transform(), false);
    c->transform()->SetLocalPosition({0.5f, 1, -2});
    c->transform()->SetLocalRotation(Euler({-40, 15, 60}));
    c->transform()->SetLocalScale(k.childScale);
    Transform* t = c->transform();
    Mat4 full = glm::inverse(t->localToWorldMatrix());
    Mat4 inv = t->worldToLocalMatrix();
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(inv[col][row], full[col][row], kEps);
    for (Vec3 q : {Vec3(0, 0, 0), Vec3(1, 2, 3), Vec3(-4, 0.5f, 2)})
      ExpectNear(t->InverseTransformPoint(t->TransformPoint(q)), q);
    // A body writing its pose back under the parent lands where it was asked to.
    Vec3 target(2, 5, -1);
    Quat turn = glm::normalize(Euler({10, 20, 30}));
    t->SetPositionAndRotation(target, turn);
    ExpectNear(t->position(), target);
  }
}

TEST(Lifecycle, ActivationCallsAndReparentUnderInactive) {
  World w;
  std::vector<std::string> log;
  struct L : Behaviour {
    explicit L(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    void Awake() override { log->push_back("Awake"); }
    void OnEnable() override { log->push_back("OnEnable"); }
    void OnDisable() override { log->push_back("OnDisable"); }
    void OnDestroy() override { log->push_back("OnDestroy"); }
  };
  auto* inactive = w.CreateObject("inactive");
  inactive->SetActive(false);
  auto* go = w.CreateObject("go");
  // Awake of an inactive object waits until it is first active.
  auto* l = go->AddComponent<L>(&log);
  EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable"}));
  log.clear();
  go->transform()->SetParent(inactive->transform());
  EXPECT_EQ(log, (std::vector<std::string>{"OnDisable"}));
  EXPECT_FALSE(go->activeInHierarchy());
  EXPECT_TRUE(go->activeSelf());
  inactive->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"OnDisable", "OnEnable"}));
  l->SetEnabled(false);
  l->SetEnabled(false);
  EXPECT_EQ(log.back(), "OnDisable");
  EXPECT_EQ(log.size(), 3u);
  w.Destroy(go);
  EXPECT_EQ(log.back(), "OnDisable") << "destruction waits for the end of the frame";
  w.Frame(1.f / 60.f);
  EXPECT_EQ(log.back(), "OnDestroy");
}

namespace {
struct HearsTheApp : Behaviour {
  std::vector<std::string>* log = nullptr;
  GameObject* victim = nullptr;
  void OnApplicationPause(bool p) override {
    log->push_back(gameObject()->name() + (p ? " pause" : " resume"));
    if (victim) world()->Destroy(victim);
    victim = nullptr;
  }
  void OnApplicationFocus(bool f) override { log->push_back(gameObject()->name() + (f ? " focus" : " blur")); }
  void OnApplicationQuit() override { log->push_back(gameObject()->name() + " quit"); }
};
}  // namespace

// Minimising and quitting reach the live, enabled behaviours (the audio and the save hang on
// them), never a disabled one or one under an inactive object, and a handler may tear the scene
// down.
TEST(Lifecycle, ApplicationPauseAndFocusReachEnabledBehavioursOnly) {
  World w;
  std::vector<std::string> log;
  auto add = [&](const char* name) {
    auto* b = w.CreateObject(name)->AddComponent<HearsTheApp>();
    b->log = &log;
    return b;
  };
  HearsTheApp* a = add("a");
  add("off")->SetEnabled(false);
  add("hidden")->gameObject()->SetActive(false);
  HearsTheApp* b = add("b");
  w.Frame(1.f / 60.f);
  w.SendApplicationFocus(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a focus", "b focus"}));
  log.clear();
  a->victim = b->gameObject();
  w.SendApplicationPause(true);
  w.SendApplicationFocus(false);
  w.Frame(1.f / 60.f);
  w.SendApplicationPause(false);
  // b was queued for destruction by a's handler before its turn: no more calls reach it.
  EXPECT_EQ(log, (std::vector<std::string>{"a pause", "a blur", "a resume"}));
  EXPECT_EQ(w.Find("b"), nullptr);
  log.clear();
  w.SendApplicationQuit();
  EXPECT_EQ(log, (std::vector<std::string>{"a quit"}));
}
