// The link gesture end to end through real physics: press on a body, release on another. Its
// sounds go through a real main system's sound front to a recording player.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/layers.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/audio_input/full_screen_input.h"
#include "game/audio_input/input_handler_wrapper.h"
#include "game/core/async.h"
#include "game/core/main_system.h"
#include "game/links/links.h"
#include "tests/support/quiet_level.h"

using namespace engine;

namespace {

// Keeps each call as a (self, other) pair in arrival order. self is the body at the listener's own
// end of the link, so one link from A to B gives (A, B) at A's end and (B, A) at B's.
struct CountingListener : Behaviour, ILinkListener {
  std::vector<std::pair<Rigidbody*, Rigidbody*>> calls;
  void HandleLinked(Rigidbody* self, Rigidbody* other) override { calls.emplace_back(self, other); }
};

// Parses the JSON straight into a template, so the manager's prefabs need no content file.
std::shared_ptr<Template> MakeTemplate(const char* json) {
  auto t = std::make_shared<Template>();
  t->doc = Json::parse(json);
  t->file = "test template";
  return t;
}

// A and B stand 4 m apart at height 1 and C below them, seen by a camera 10 m in front. The world
// owns the objects behind these raw pointers, so a test that destroys one must stop using its
// pointer. The gesture helpers read gm at the time of the call, so a test that builds another
// manager has to assign it to gm.
struct Links : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  Camera* cam = nullptr;
  GumManager* gm = nullptr;
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  Rigidbody* c = nullptr;

  void SetUp() override {
    // The content root has to be set before PhysicsSettings loads from it further down.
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
    gm = MakeManager("Level");
    // One frame lets the manager start, so that a test body begins with a running one.
    h->Step(1);
  }

  // A level object carrying a link manager wired as the level templates wire theirs; it starts
  // with the next frame.
  GumManager* MakeManager(const char* levelName, std::vector<GumManager::InitLinkData> initLinks = {}) {
    auto* level = h->world().CreateObject(levelName);
    auto* container = h->world().CreateObject("Links", level->transform());
    // The fields below are filled in right after the component is added and before the next step,
    // so the manager finds its container, templates, masks and authored links in place when it
    // starts.
    auto* m = level->AddComponent<GumManager>();
    m->container.Reset(container);
    m->linkPrefab = MakeTemplate(R"({"name": "Link", "tag": "Gum", "components": [
        {"type": "LineRenderer"}, {"type": "CapsuleCollider", "isTrigger": true}]})");
    m->pointPrefab = MakeTemplate(R"({"name": "Point"})");
    m->sphereCastRadius = 0.05f;
    m->lineWidth = 0.1f;
    // The two masks are complements: body casts skip the Line layer and line casts see nothing
    // else. That is how a press can be told to be on a line even when a body lies behind it.
    m->layerMask = ~(1u << Layers::NameToLayer("Line"));
    m->lineLayerMask = 1u << Layers::NameToLayer("Line");
    m->initLinkDataList = std::move(initLinks);
    return m;
  }

  Rigidbody* Body(const char* name, Vec3 at) {
    auto* g = h->world().CreateObject(name);
    g->transform()->SetPosition(at);
    g->AddComponent<BoxCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    // Without gravity a body stays where it was put until a spring pulls it, so positions read
    // before a drag still hold. It also lets the ReleaseByLink test see gravity being switched on.
    rb->SetUseGravity(false);
    return rb;
  }

  Vec3 Screen(Vec3 world) { return cam->WorldToScreenPoint(world); }
  // One frame with the given touch flags at the screen position of `at`.
  void Touch(bool start, bool end, Vec3 at) {
    Vec3 s = Screen(at);
    // The screen point is worked out beforehand and captured by value; the hook then writes the
    // flags and position into the manager just ahead of the frame.
    h->beforeFrame = [this, start, end, s] {
      gm->IsTouchStartFrame = start;
      gm->IsTouchEndFrame = end;
      gm->CurrentMousePosition = Vec3(s.x, s.y, 0);
    };
    h->Step(1);
    // Clearing the hook keeps later steps from setting the same touch again.
    h->beforeFrame = nullptr;
  }
  // Takes two frames, the press in the first and the release in the second. The target is
  // projected to the screen only after the first frame has run.
  void Drag(Vec3 from, Vec3 to) {
    Touch(true, false, from);
    Touch(false, true, to);
  }
  // The joint sits on the body where the link begins, with the other body as its connectedBody.
  // For a link from A to B, look on A; a body that is only the far end gives null.
  SpringJoint* JointOn(Rigidbody* r) { return r->gameObject()->GetComponent<SpringJoint>(); }
  // Reads the line's current end points, so the result is good for this frame only if the bodies
  // can move. i must be below the live link count.
  Vec3 LineMiddle(int i = 0) {
    auto& lr = gm->links[static_cast<size_t>(i)]->LineRenderer;
    return (lr->GetPosition(0) + lr->GetPosition(1)) * 0.5f;
  }
};
}  // namespace

// Follows one link from the gesture to its joint, listeners and line name, then lets a second of
// game time pass to see the spring grow and pull.
TEST_F(Links, DragFromBodyToBodyMakesAStrengtheningSpring) {
  auto* la = a->gameObject()->AddComponent<CountingListener>();
  auto* lb = b->gameObject()->AddComponent<CountingListener>();
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  SpringJoint* j = JointOn(a);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->connectedBody(), b);
  // Anchors on the front faces, 4 m apart: bonus (4 - 1) / 9 of 100.
  float d =
      glm::length(a->transform()->TransformPoint(j->anchor()) - b->transform()->TransformPoint(j->connectedAnchor()));
  // With d = 4 the spring starts at 100 + 100 * 3 / 9 = 133.3. The distance is measured from the
  // joint's own anchors because the casts decide where on the bodies they land.
  EXPECT_NEAR(j->spring(), 100.f + 100.f * (d - 1.f) / 9.f, 0.5f);
  ASSERT_EQ(la->calls.size(), 1u);
  EXPECT_EQ(la->calls[0], std::make_pair(a, b));
  ASSERT_EQ(lb->calls.size(), 1u);
  EXPECT_EQ(lb->calls[0], std::make_pair(b, a));
  // rfind with position 0 can match only at the start, so this tests for the prefix and leaves the
  // number after it open.
  EXPECT_EQ(gm->links[0]->LineRenderer->gameObject()->name().rfind("ElasticLink_", 0), 0u);
  float k0 = j->spring();
  h->Step(60);
  EXPECT_NEAR(j->spring(), k0 + 200.f, 5.f) << "one second of game time adds 200";
  EXPECT_LT(glm::length(a->transform()->position() - b->transform()->position()), 4.f) << "the spring pulls";
}

TEST_F(Links, AListenerIsFoundOnTheNearestAncestorThatHasOne) {
  // Enemy (listener) > Arm (listener) > A; B under Enemy directly; C has its own listener under
  // Enemy: the nearest one is called for each end, and only it.
  auto* enemy = h->world().CreateObject("Enemy");
  auto* arm = h->world().CreateObject("Arm", enemy->transform());
  auto* enemyListener = enemy->AddComponent<CountingListener>();
  auto* armListener = arm->AddComponent<CountingListener>();
  a->transform()->SetParent(arm->transform(), true);
  b->transform()->SetParent(enemy->transform(), true);
  c->transform()->SetParent(enemy->transform(), true);
  auto* own = c->gameObject()->AddComponent<CountingListener>();
  h->Step(1);
  gm->Link(a, Vec3(0), b, Vec3(0), true, false);
  using Calls = std::vector<std::pair<Rigidbody*, Rigidbody*>>;
  // Enemy is an ancestor of A too, but the search from A stops at Arm, so Enemy hears only of B's
  // end.
  EXPECT_EQ(armListener->calls, (Calls{{a, b}}));
  EXPECT_EQ(enemyListener->calls, (Calls{{b, a}}));
  gm->Link(c, Vec3(0), b, Vec3(0), true, false);
  EXPECT_EQ(own->calls, (Calls{{c, b}}));
  // B is the far end of both links, so Enemy gains a second call with B as self. C's end stops at
  // the listener on C itself.
  EXPECT_EQ(enemyListener->calls, (Calls{{b, a}, {b, c}}));
  EXPECT_EQ(armListener->calls.size(), 1u);
}

TEST_F(Links, OneListenerOverBothEndsIsCalledOncePerEnd) {
  auto* enemy = h->world().CreateObject("Enemy");
  auto* listener = enemy->AddComponent<CountingListener>();
  a->transform()->SetParent(enemy->transform(), true);
  b->transform()->SetParent(enemy->transform(), true);
  h->Step(1);
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  // The calls are not merged when both ends lead to the same listener, and the end where the drag
  // began comes first.
  EXPECT_EQ(listener->calls, (std::vector<std::pair<Rigidbody*, Rigidbody*>>{{a, b}, {b, a}}));
}

TEST_F(Links, ReleaseByLinkFreesTheBodyAndMovesItUnderItsParentWhereItWas) {
  auto* holder = h->world().CreateObject("Released");
  // The holder is moved, turned and scaled so that a change of parent which kept the local values
  // would visibly shift A. With a holder at the origin the pose checks below would pass either
  // way.
  holder->transform()->SetPosition({1, 2, 3});
  holder->transform()->SetRotation(Quat(glm::radians(Vec3(10, 40, -20))));
  holder->transform()->SetLocalScale({2, 2, 2});
  // A starts kinematic and without gravity, the opposite of what the release must leave behind.
  a->SetIsKinematic(true);
  a->transform()->SetRotation(Quat(glm::radians(Vec3(0, 0, 30))));
  auto* release = a->gameObject()->AddComponent<ReleaseByLink>();
  release->parent.Reset(holder);
  h->Step(1);
  const Vec3 position = a->transform()->position();
  const Quat rotation = a->transform()->rotation();
  Drag(position, b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  EXPECT_FALSE(a->isKinematic());
  EXPECT_TRUE(a->useGravity());
  EXPECT_EQ(a->transform()->parent(), holder->transform());
  EXPECT_LT(glm::length(a->transform()->position() - position), 1e-4f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_GT(std::abs(glm::dot(a->transform()->rotation(), rotation)), 1 - 1e-5f);
  EXPECT_FALSE(b->useGravity()) << "the other end is not touched";
}

// The refused drags share one fixture, which works because each must leave the count at 0 for the
// next.
TEST_F(Links, RefusalsMakeNoLink) {
  Drag(a->transform()->position(), a->transform()->position() + Vec3(0.3f, 0, 0));
  EXPECT_EQ(gm->liveLinkCount(), 0) << "same body";
  Drag(a->transform()->position(), {0, 3.5f, 0});
  EXPECT_EQ(gm->liveLinkCount(), 0) << "empty space";
  auto* wall = h->world().CreateObject("Wall");
  wall->transform()->SetPosition({4, -2, 0});
  wall->AddComponent<BoxCollider>();
  // The new wall gets a frame in the world before the drag is cast at it.
  h->Step(1);
  Drag(a->transform()->position(), {4, -2, 0});
  EXPECT_EQ(gm->liveLinkCount(), 0) << "collider without a body";
}

TEST_F(Links, TappingALineRemovesItEvenWithABodyBehind) {
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  // Kept only to compare identity at the end, where the next link should be using this same line
  // object.
  LineRenderer* line = gm->links[0]->LineRenderer.get();
  h->Step(2);
  // The line runs in front of nothing but the far wall; put a body behind its middle.
  Vec3 mid = (gm->links[0]->LineRenderer->GetPosition(0) + gm->links[0]->LineRenderer->GetPosition(1)) * 0.5f;
  // Further along z than the line as seen from the camera at z = -10, so the line is met first and
  // the body would be met by a cast that ignores lines.
  auto* behind = Body("Behind", mid + Vec3(0, 0, 3));
  (void)behind;
  h->Step(1);
  // The middle is taken again because the spring has been moving the bodies since it was last
  // read.
  mid = (gm->links[0]->LineRenderer->GetPosition(0) + gm->links[0]->LineRenderer->GetPosition(1)) * 0.5f;
  Drag(mid, mid);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  EXPECT_EQ(JointOn(a), nullptr) << "the joint goes with the link (end of frame)";
  // The pooled line object is reused for the next link.
  Drag(a->transform()->position(), c->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  EXPECT_EQ(gm->links[0]->LineRenderer.get(), line);
}

TEST_F(Links, APressOnOneLineAndAReleaseOnAnotherRemovesNothing) {
  for (Rigidbody* r : {a, b, c}) r->SetIsKinematic(true);  // the lines stay where they are drawn
  gm->Link(a, Vec3(0), b, Vec3(0), false, false);
  gm->Link(a, Vec3(0), c, Vec3(0), false, false);
  h->Step(1);
  ASSERT_EQ(gm->liveLinkCount(), 2);
  const Vec3 first = LineMiddle(0), second = LineMiddle(1);
  // Both links start at A, so the far body is what tells them apart, and its index shows that
  // neither was removed and replaced.
  auto bothLinesStay = [&](const char* when) {
    EXPECT_EQ(gm->links[0]->RigidbodyB.get(), b) << when;
    EXPECT_EQ(gm->links[1]->RigidbodyB.get(), c) << when;
  };
  Drag(first, second);
  EXPECT_EQ(gm->liveLinkCount(), 2);
  bothLinesStay("nothing behind the lines");

  // With a body behind each line the body casts meet them too, and those bodies are linked.
  Rigidbody* behindFirst = Body("BehindFirst", first + Vec3(0, 0, 3));
  Rigidbody* behindSecond = Body("BehindSecond", second + Vec3(0, 0, 3));
  h->Step(1);
  // The same gesture as before now has a body under each end, so it counts as a drag from body to
  // body. The lines in front neither block it nor get removed.
  Drag(first, second);
  ASSERT_EQ(gm->liveLinkCount(), 3);
  bothLinesStay("bodies behind the lines");
  EXPECT_EQ(gm->links[2]->RigidbodyA.get(), behindFirst);
  EXPECT_EQ(gm->links[2]->RigidbodyB.get(), behindSecond);
}

TEST_F(Links, ADestroyedBodyTakesItsLinkAndAKeptHitOnItIsIgnored) {
  Drag(a->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 1);
  Destroy(b->gameObject());
  h->Step(2);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  // Press on C, destroy it mid-drag, release on A: nothing is linked, nothing crashes.
  Touch(true, false, c->transform()->position());
  // The press has already stored a hit on C; the release must cope with that body being gone.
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
  // Each frame adds 200 / 60 = 3.33, so 2990 becomes 2993.33 after one frame and reaches about
  // 3000 after three. Without a stop the six frames below would give 3010.
  j->SetSpring(2990);
  h->Step(1);
  EXPECT_NEAR(j->spring(), 2990 + 200.f / 60.f, 1e-3);
  h->Step(5);
  float k = j->spring();
  // The spring is not clamped to the limit: the increase that crosses 3000 is applied whole, and
  // then growth ends.
  EXPECT_GT(k, 3000.f);
  h->Step(10);
  EXPECT_FLOAT_EQ(j->spring(), k);
}

TEST_F(Links, BonusIsCurveAtZeroWhenMinEqualsMax) {
  // Equal limits leave a range of zero to divide by, so the distance cannot be scaled. The bonus
  // is then the curve's value times 100, here 0.25 * 100 = 25 at any distance.
  gm->bonusMinDistance = gm->bonusMaxDistance = 3;
  gm->springCurve = Curve::Constant(0, 1, 0.25f);
  for (float d : {0.f, 3.f, 50.f}) EXPECT_FLOAT_EQ(gm->CalcBonusSpring(d), 25.f);
  gm->bonusMinDistance = 1;
  gm->bonusMaxDistance = 10;
  gm->springCurve = Curve::Linear();
  EXPECT_FLOAT_EQ(gm->CalcBonusSpring(1), 0.f);
  // Halfway through the range: (5.5 - 1) / 9 = 0.5, and the linear curve turns that into 50.
  EXPECT_NEAR(gm->CalcBonusSpring(5.5f), 50.f, 1e-3);
  EXPECT_FLOAT_EQ(gm->CalcBonusSpring(10), 100.f);
}

TEST_F(Links, SettingsWindowDuringADragMakesTheLink) {
  Touch(true, false, a->transform()->position());
  Vec3 s = Screen(b->transform()->position());
  // Only the pointer moves here, with no touch end sent. The link must come from opening the
  // window, which is why the count is checked before another frame runs.
  h->beforeFrame = [&] { gm->CurrentMousePosition = Vec3(s.x, s.y, 0); };
  h->Step(1);  // the cast now sees B
  gm->OpenSettingWindow();
  h->beforeFrame = nullptr;
  EXPECT_EQ(gm->liveLinkCount(), 1);
  // The gesture is over once the window has made the link, so further frames must not make a
  // second one from it.
  h->Step(3);
  EXPECT_EQ(gm->liveLinkCount(), 1) << "a stale touch end is not replayed";
}

TEST_F(Links, CutterTearsTwoLinksAtTheirOwnClosestPoints) {
  gm->Link(a, Vec3(0), b, Vec3(0), false, false);
  gm->Link(a, Vec3(0, 0.4f, 0), b, Vec3(0, 0.4f, 0), false, false);
  h->Step(1);
  ASSERT_EQ(gm->liveLinkCount(), 2);
  auto* saw = h->world().CreateObject("Saw");
  // The links run at heights 1 and 1.4, and the saw sits midway so that it touches both in the
  // same pass.
  saw->transform()->SetPosition({0, 1.2f, 0});
  saw->SetLayer(Layers::NameToLayer("Cutter"));
  saw->AddComponent<SphereCollider>();
  auto* rb = saw->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  saw->AddComponent<CuttingEvent>();
  std::vector<Vec3> cuts;
  // Listens on each line's own event before the saw has had a frame to touch anything; afterwards
  // the links are gone and their events can't be reached through the list.
  for (auto& l : gm->links)
    l->LineRenderer->gameObject()->GetComponent<GumEvent>()->OnRemoveGumEvent() +=
        [&cuts](Collider*, Vec3 p) { cuts.push_back(p); };
  h->Step(2);
  EXPECT_EQ(gm->liveLinkCount(), 0);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_NE(cuts[0], cuts[1]) << "each cut at its own line's closest point";
}

namespace {

// The sound player at the end of the main system's sound front, keeping every call whole.
class RecordingSoundPlayer : public Behaviour, public Moldwork::ISoundPlayer {
 public:
  struct Call {
    std::string name;
    float volume, pitch, delay;
    bool loop, stopSame, native;
  };
  std::vector<Call> calls;
  int PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
             bool useNativeAudio) override {
    // Call groups the numbers before the flags, so this order differs from the parameter order of
    // PlaySe. Keep it in step with the struct, since the floats, and likewise the bools, would
    // swap silently.
    calls.push_back({name, volume, pitch, delay, loop, stopSame, useNativeAudio});
    return 0;
  }
  int PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) override {
    // The prefix makes a sound that came by this route differ from the plain names in the table,
    // so it fails the comparison. The arguments this call lacks are filled with 0 and false.
    calls.push_back({"(if louder) " + name, volume, pitch, 0, false, false, useNativeAudio});
    return 0;
  }
  bool SoundEnabled() const override { return true; }
  void HandleToggleSound() override {}
  const char* TypeName() const override { return "RecordingSoundPlayer"; }
};

using testsupport::QuietLevel;

// The fixture needs SoundCase as its parameter type while SoundCase holds functions that take the
// fixture. Declaring the name first breaks the circle.
struct SoundCase;

// The link fixture under a real main system, whose sound front feeds a recorder.
struct LinkSounds : Links, ::testing::WithParamInterface<SoundCase> {
  RecordingSoundPlayer* player = nullptr;

  void SetUp() override {
    // The base set-up comes first because it makes the harness, the bodies and the manager used
    // below.
    Links::SetUp();
    // Held still: the cases are about what plays, not where the springs pull the bodies.
    for (Rigidbody* r : {a, b, c}) r->SetIsKinematic(true);
    // A fixed seed gives the same pitches on each run, so the check that a pitch is not exactly 1
    // can't fail by chance.
    Random::InitState(1);
    World& w = h->world();
    auto* root = w.CreateObject("Main");
    root->AddComponent<Moldwork::CoroutioneManager>();
    root->AddComponent<Moldwork::MainSystem>();
    player = root->AddComponent<RecordingSoundPlayer>();
    auto* in = w.CreateObject("Input", root->transform());
    auto* wrapper = in->AddComponent<Moldwork::InputHandlerWrapper>();
    wrapper->inputHandler.Reset(in->AddComponent<Corvel::FullScreenInputHandler>());
    w.CreateObject("QuietLevel", root->transform())->AddComponent<QuietLevel>();
    gm->removeEffect.Reset(w.CreateObject("RemoveBurst")->AddComponent<ParticleSystem>());
    gm->tearEffect.Reset(w.CreateObject("TearBurst")->AddComponent<ParticleSystem>());
    ASSERT_TRUE(h->StepUntil([] { return Moldwork::MainSystem::Singleton() != nullptr; }, 10));
    // Without this check the cases that expect silence would also pass if the main system were
    // sending its sounds elsewhere.
    ASSERT_EQ(Moldwork::MainSystem::Singleton()->soundPlayer.get(), player);
  }

  // Raises the line's cut event by hand with its own collider and middle point, so no saw is
  // needed. Callers step a frame afterwards.
  void Cut(int i) {
    auto& l = gm->links[static_cast<size_t>(i)];
    l->LineRenderer->gameObject()->GetComponent<GumEvent>()->OnRemoveGumEvent().Invoke(l->CapsuleCollider.get(),
                                                                                       LineMiddle(i));
  }
};

// Plain function pointers are enough because the lambdas capture nothing and reach everything
// through the fixture. Sounds made in setup are dropped, but particles are not, so a setup must
// not set off a burst.
struct SoundCase {
  const char* what;
  void (*setup)(LinkSounds&);  // not recorded
  void (*act)(LinkSounds&);
  std::vector<std::pair<std::string, float>> sounds;  // name and volume reaching the player, in order
  int linksAfter;
  const char* burst;  // "remove", "tear" or none
};

// Lets a failing case be printed by its name.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.what; }

// Above A and B, which stand at height 1, and well away from C.
const Vec3 kEmpty{0, 3.5f, 0};

// setup is called without a null check, so a case with nothing to prepare still has to name a
// function.
void Nothing(LinkSounds&) {}
void LinkAB(LinkSounds& t) {
  t.gm->Link(t.a, Vec3(0), t.b, Vec3(0), false, false);
  t.h->Step(1);
}

// Pressing on a body plays gum-start, and letting go over a body adds gum-end and gum-shrink.
// Letting go over anything else adds nothing, and a tap on a line plays only its removal.
const SoundCase kSoundCases[] = {
    {"PressOnABody",
     Nothing,
     [](LinkSounds& t) { t.Touch(true, false, t.a->transform()->position()); },
     {{"Lab/gum-start", -12}},
     0,
     nullptr},
    {"PressOnEmptySpace", Nothing, [](LinkSounds& t) { t.Touch(true, false, kEmpty); }, {}, 0, nullptr},
    {"ReleaseOnAnotherBody",
     Nothing,
     [](LinkSounds& t) { t.Drag(t.a->transform()->position(), t.b->transform()->position()); },
     {{"Lab/gum-start", -12}, {"Lab/gum-end", -12}, {"Lab/gum-shrink", -6}},
     1,
     nullptr},
    // The release sounds follow the gesture, not whether a link came of it.
    {"ReleaseOnTheSameBody",
     Nothing,
     [](LinkSounds& t) { t.Drag(t.a->transform()->position(), t.a->transform()->position() + Vec3(0.3f, 0, 0)); },
     {{"Lab/gum-start", -12}, {"Lab/gum-end", -12}, {"Lab/gum-shrink", -6}},
     0,
     nullptr},
    {"ReleaseWithSixtyFourLinksLive",
     [](LinkSounds& t) {
       // Fills the manager to its cap, so the drag that follows is refused and the count stays at
       // MAX_LINKS while its sounds still play.
       for (int i = 0; i < GumManager::MAX_LINKS; ++i)
         t.gm->Link(t.a, Vec3(0), t.b, Vec3(0, 0.005f * i, 0), false, false);
       t.h->Step(1);
     },
     [](LinkSounds& t) { t.Drag(t.a->transform()->position(), t.c->transform()->position()); },
     {{"Lab/gum-start", -12}, {"Lab/gum-end", -12}, {"Lab/gum-shrink", -6}},
     GumManager::MAX_LINKS,
     nullptr},
    {"ReleaseOverEmptySpace",
     Nothing,
     [](LinkSounds& t) { t.Drag(t.a->transform()->position(), kEmpty); },
     {{"Lab/gum-start", -12}},
     0,
     nullptr},
    {"ReleaseOnAColliderWithoutABody",
     [](LinkSounds& t) {
       auto* wall = t.h->world().CreateObject("Wall");
       wall->transform()->SetPosition({4, -2, 0});
       wall->AddComponent<BoxCollider>();
       t.h->Step(1);
     },
     [](LinkSounds& t) {
       t.Drag(t.a->transform()->position(), {4, -2, 0});
     },
     {{"Lab/gum-start", -12}},
     0,
     nullptr},
    {"TapOnALine",
     LinkAB,
     [](LinkSounds& t) { t.Drag(t.LineMiddle(0), t.LineMiddle(0)); },
     {{"Lab/remove", -6}},
     0,
     "remove"},
    {"CutWithATearEffect",
     LinkAB,
     [](LinkSounds& t) {
       t.Cut(0);
       t.h->Step(1);
     },
     {{"Lab/tear", -12}},
     0,
     "tear"},
    {"CutWithoutATearEffect",
     [](LinkSounds& t) {
       // With the effect gone the cut is expected to be silent as well, though the link is still
       // removed. The tear sound therefore depends on the effect being set.
       t.gm->tearEffect.Reset();
       LinkAB(t);
     },
     [](LinkSounds& t) {
       t.Cut(0);
       t.h->Step(1);
     },
     {},
     0,
     nullptr},
    {"ALinkedBodyIsDestroyed",
     LinkAB,
     [](LinkSounds& t) {
       // Losing a body removes the link with the same burst as a tap, but without its sound.
       Destroy(t.b->gameObject());
       t.h->Step(2);
     },
     {},
     0,
     "remove"},
};

}  // namespace

TEST_P(LinkSounds, PlaysTheGumSoundsOfEachOccasion) {
  const SoundCase& c = GetParam();
  c.setup(*this);
  // From here on only the sounds of the act itself are counted.
  player->calls.clear();
  c.act(*this);
  std::vector<std::pair<std::string, float>> got;
  for (auto& call : player->calls) got.emplace_back(call.name, call.volume);
  // Whole lists are compared, so an extra, missing or reordered sound fails the case.
  EXPECT_EQ(got, c.sounds);
  EXPECT_EQ(gm->liveLinkCount(), c.linksAfter);
  for (auto& call : player->calls) {
    SCOPED_TRACE(call.name);
    EXPECT_FALSE(call.loop);
    EXPECT_TRUE(call.stopSame);
    EXPECT_EQ(call.delay, 0.f);
    EXPECT_FALSE(call.native);
    EXPECT_NE(call.pitch, 1.f) << "a random pitch";
    EXPECT_GE(call.pitch, 0.75f);
    EXPECT_LE(call.pitch, 1.25f);
  }
  std::string bursts;
  // One case clears tearEffect, hence the null checks. If both effects fired, the text would be
  // "removetear", which matches no case.
  if (gm->removeEffect && gm->removeEffect->particleCount() > 0) bursts += "remove";
  if (gm->tearEffect && gm->tearEffect->particleCount() > 0) bursts += "tear";
  EXPECT_EQ(bursts, c.burst ? c.burst : "");
}

// The case's text becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Occasions, LinkSounds, ::testing::ValuesIn(kSoundCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Anchors that meet leave no direction to look along; the collider keeps the one it had.
TEST_F(Links, AnchorsThatMeetKeepTheColliderRotation) {
  a->SetIsKinematic(true);
  b->SetIsKinematic(true);
  // Raised and set back so that the first line runs from (-2, 1, 0) to (2, 2, 1). Its slant gives
  // the collider a rotation that can't be mistaken for a reset to identity.
  const Vec3 anchorB(0, 1, 1);
  gm->Link(a, Vec3(0), b, anchorB, false, false);
  h->Step(1);
  Transform* ct = gm->links[0]->CapsuleCollider->transform();
  const Quat before = ct->rotation();
  ASSERT_LT(std::abs(glm::dot(before, QuatIdentity())), 0.99f) << "the start rotation must differ from identity";
  // One gap is exactly zero and the other only nearly so, since a test for zero length alone would
  // let the second through.
  for (Vec3 gap : {Vec3(0), Vec3(0, 0, 3e-6f)}) {
    SCOPED_TRACE(gap.z);
    const Vec3 wA = a->transform()->position();
    // Places B so that its anchor lands on A's centre plus the gap. With A at (-2, 1, 0) and no
    // gap, B goes to (-2, 0, -1).
    b->transform()->SetPosition(wA - anchorB + gap);
    h->Step(1);
    EXPECT_LT(gm->links[0]->CapsuleCollider->height(), 1e-4f);
    const Quat r = ct->rotation();
    // Normalising a zero-length direction would give values that are not numbers, so that is ruled
    // out before the comparison.
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
    EXPECT_NEAR(std::abs(glm::dot(r, before)), 1.f, 1e-5f);
    EXPECT_NEAR(glm::length(ct->position() - wA), 0.f, 1e-4f);
  }
}

// A link object that lost its line or collider, resting in the pool or live, is thrown away with
// its joint; the next link gets a whole object and only its own joint.
TEST_F(Links, ABrokenLinkObjectIsDroppedAndTheNextLinkIsWhole) {
  for (Rigidbody* r : {a, b, c}) r->SetIsKinematic(true);
  struct Case {
    const char* what;
    bool live;        // broken while its link is live (else while resting in the pool)
    bool lineObject;  // destroy the whole line object (else only its collider)
  };
  for (Case k : {Case{"resting, line object", false, true}, Case{"resting, collider", false, false},
                 Case{"live, line object", true, true}, Case{"live, collider", true, false}}) {
    SCOPED_TRACE(k.what);
    gm->Link(a, Vec3(0), b, Vec3(0), true, false);
    h->Step(1);
    ASSERT_EQ(gm->liveLinkCount(), 1);
    // Holding the link here keeps its collider within reach after a tap has taken it out of the
    // live list.
    GumManager::LinkPtr broken = gm->links[0];
    Ref<GameObject> brokenLine(broken->LineRenderer->gameObject());
    if (!k.live) {
      // A tap puts the link into the pool, which is the resting state these cases break.
      Drag(LineMiddle(), LineMiddle());
      ASSERT_EQ(gm->liveLinkCount(), 0);
      ASSERT_EQ(gm->linkPool->StockCount(), 1);
    }
    if (k.lineObject) {
      Destroy(brokenLine.get());
    } else {
      Destroy(broken->CapsuleCollider.get());
    }
    h->Step(2);
    EXPECT_EQ(gm->liveLinkCount(), 0);
    EXPECT_EQ(a->gameObject()->GetComponents<SpringJoint>().size(), 0u);
    // A link broken while resting was already in stock, so for that case the pool is judged by its
    // total count after the next link.
    if (k.live) {
      EXPECT_EQ(gm->linkPool->StockCount(), 0) << "a broken object went back into the pool";
    }

    gm->Link(a, Vec3(0), c, Vec3(0), true, false);
    ASSERT_EQ(gm->liveLinkCount(), 1);
    auto& l = *gm->links[0];
    EXPECT_TRUE(l.LineRenderer && l.CapsuleCollider && l.PointObjectA && l.PointObjectB);
    // By handle: a fresh object may sit where the broken one was freed.
    EXPECT_TRUE(!brokenLine || l.LineRenderer->gameObject() != brokenLine.get()) << "the broken object came back";
    auto joints = a->gameObject()->GetComponents<SpringJoint>();
    ASSERT_EQ(joints.size(), 1u) << "a joint was left for the broken object";
    EXPECT_EQ(joints[0]->connectedBody(), c);
    // The total covers objects in use as well as in stock, so 1 means that only the new link's
    // object is left.
    EXPECT_EQ(gm->linkPool->Count, 1) << "the broken object is still held by the pool";
    h->Step(2);
    EXPECT_FALSE(brokenLine) << "the broken line object stays in the scene";
    ASSERT_EQ(gm->liveLinkCount(), 1);
    // A and C are sqrt(2 * 2 + 4 * 4) = 4.47 apart, so a collider that follows its link is far
    // longer than 1.
    EXPECT_GT(gm->links[0]->CapsuleCollider->height(), 1.f) << "the new link is not refreshed";
    // Back to no links for the next case.
    Drag(LineMiddle(), LineMiddle());
    ASSERT_EQ(gm->liveLinkCount(), 0);
    h->Step(1);
  }
}

// Level-authored links exist from the first frame and tell their listeners, but keep their
// strength; a player's link in the same level grows.
TEST_F(Links, AuthoredLinksDoNotStrengthenButPlayerLinksDo) {
  // The fixture's manager has no authored links, so it is replaced by one that gets its list
  // before it starts. The listeners are added in between so that they are there to hear the first
  // link.
  Destroy(gm->gameObject());
  h->Step(1);
  auto* la = a->gameObject()->AddComponent<CountingListener>();
  auto* lb = b->gameObject()->AddComponent<CountingListener>();
  auto* pa = h->world().CreateObject("PinA", a->transform());
  auto* pb = h->world().CreateObject("PinB", b->transform());
  // The pins are children of the bodies, so their local offsets are the very values expected as
  // the joint's anchors.
  pa->transform()->SetLocalPosition({0.5f, 0, 0});
  pb->transform()->SetLocalPosition({-0.5f, 0, 0});
  GumManager::InitLinkData init;
  init.rigidbodyA.Reset(a);
  init.pointA.Reset(pa);
  init.rigidbodyB.Reset(b);
  init.pointB.Reset(pb);
  gm = MakeManager("Level2", {init});
  h->Step(1);
  ASSERT_EQ(gm->liveLinkCount(), 1);
  SpringJoint* authored = JointOn(a);
  ASSERT_NE(authored, nullptr);
  EXPECT_EQ(authored->connectedBody(), b);
  EXPECT_NEAR(glm::length(authored->anchor() - Vec3(0.5f, 0, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(authored->connectedAnchor() - Vec3(-0.5f, 0, 0)), 0.f, 1e-5f);
  ASSERT_EQ(la->calls.size(), 1u);
  EXPECT_EQ(la->calls[0], std::make_pair(a, b));
  ASSERT_EQ(lb->calls.size(), 1u);
  EXPECT_EQ(lb->calls[0], std::make_pair(b, a));

  // The drag starts at C because A already carries the authored joint; each link's joint can then
  // be found on its own body.
  Drag(c->transform()->position(), b->transform()->position());
  ASSERT_EQ(gm->liveLinkCount(), 2);
  SpringJoint* played = JointOn(c);
  ASSERT_NE(played, nullptr);
  const float k0 = authored->spring(), p0 = played->spring();
  h->Step(60);
  EXPECT_FLOAT_EQ(authored->spring(), k0);
  EXPECT_NEAR(played->spring(), p0 + 200.f, 5.f);
}

// The link object numbering is one count for the whole run: a later level continues it.
TEST_F(Links, LinkNamesCountOnAcrossLevels) {
  // The count is read rather than taken to be 0, since earlier tests in the same process may have
  // made links.
  const int first = GumManager::idCounter;
  gm->Link(a, Vec3(0), b, Vec3(0), false, false);
  ASSERT_EQ(gm->liveLinkCount(), 1);
  EXPECT_EQ(gm->links[0]->LineRenderer->gameObject()->name(), "ElasticLink_" + std::to_string(first));
  Destroy(gm->gameObject());
  h->Step(1);
  gm = MakeManager("NextLevel");
  h->Step(1);
  gm->Link(a, Vec3(0), b, Vec3(0), false, false);
  ASSERT_EQ(gm->liveLinkCount(), 1);
  EXPECT_EQ(gm->links[0]->LineRenderer->gameObject()->name(), "ElasticLink_" + std::to_string(first + 1));
  // The counter holds the next number to hand out: two links used first and first + 1, and
  // replacing the manager neither reset it nor used one up.
  EXPECT_EQ(GumManager::idCounter, first + 2);
}
