// The developer tools that run inside a level: Automan playing a level by itself through the real
// link manager and physics, and Information's frame-rate read-out.
#include "game/ui/developer_tools.h"

#include <cstdio>

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/links/links.h"
#include "tests/game/core/game_test_support.h"

using namespace engine;
using engine::testing::Harness;

namespace {

std::shared_ptr<Template> MakeTemplate(const char* json) {
  auto t = std::make_shared<Template>();
  t->doc = Json::parse(json);
  t->file = "test template";
  return t;
}

// A main system holding one placed LocalLevel (so the level feeds the real pointer to its link
// manager every frame, as in the game) with Automan on the level root, the link manager below
// it, and two bodies that fill the view left and right of a thin gap: a random tap-drag lands on
// a body almost always and links the two about half of the time.
struct AutomanTest : ::testing::TestWithParam<int> {
  std::unique_ptr<Harness> h;
  gametest::MainScene s;
  Moldwork::LocalLevel* level = nullptr;
  Automan* automan = nullptr;
  Ref<GumManager> gm;
  Rigidbody* left = nullptr;
  Rigidbody* right = nullptr;
  int completions = 0;
  int injectedFrames = 0;

  void SetUp() override {
    gametest::ResetGlobals();
    Paths::SetContent(GUMLAB_CONTENT);  // layer names and the collision matrix
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterGameLinksComponents();
    PhysicsSettings::LoadFromContent();
    Random::InitState(12345);
    h = std::make_unique<Harness>();
    // Slowed game time, as under a hit stop: the minute and the touch interval are game time.
    Time::timeScale = kTimeScale;
    World& w = h->world();
    auto* camObj = w.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform()->SetPosition({0, 0, -10});
    camObj->AddComponent<Camera>();
    left = Body("Left", -5.05f);
    right = Body("Right", 5.05f);
    s.Build(w, "");
  }
  void TearDown() override { h.reset(); }

  Rigidbody* Body(const char* name, float x) {
    auto* g = h->world().CreateObject(name);
    g->transform()->SetPosition({x, 0, 0});
    g->AddComponent<BoxCollider>()->SetSize({10, 30, 1});
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The springs may slide the bodies together, but never turn them out of the view.
    rb->SetConstraints(kFreezeRotation | kFreezePositionZ);
    return rb;
  }

  void Place(int enemies) {
    World& w = h->world();
    auto* root = w.CreateObject("Dev", s.root->transform());
    level = root->AddComponent<Moldwork::LocalLevel>();
    automan = root->AddComponent<Automan>();
    automan->OnComplete().AddListener([this] { ++completions; });
    auto* gumObj = w.CreateObject("Gum", root->transform());
    auto* manager = gumObj->AddComponent<GumManager>();
    manager->container.Reset(w.CreateObject("Links", gumObj->transform()));
    manager->linkPrefab = MakeTemplate(R"({"name": "Link", "tag": "Gum", "layer": "Line", "components": [
        {"type": "LineRenderer"}, {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.2}]})");
    manager->pointPrefab = MakeTemplate(R"({"name": "Point"})");
    manager->sphereCastRadius = 0.05f;
    manager->layerMask = ~(1u << Layers::NameToLayer("Line"));
    manager->lineLayerMask = 1u << Layers::NameToLayer("Line");
    gm.Reset(manager);
    for (int i = 0; i < enemies; ++i)
      w.CreateObject("Enemy", root->transform())->AddComponent<gametest::GameTestEnemy>();
  }

  // Steps frame by frame, counting the frames in which the link manager worked with a pointer
  // other than the real one: those are the injected touches (the level writes the real pointer
  // every frame while it plays).
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      h->Step(1);
      Vec2 real = Input::mousePosition();
      if (gm && gm->CurrentMousePosition != Vec3(real.x, real.y, 0)) ++injectedFrames;
    }
  }
  static constexpr float kTimeScale = 0.5f;
  // Frames of the harness's 60 Hz clock that hold `seconds` of game time.
  static int Frames(float seconds) { return static_cast<int>(seconds * 60.f / kTimeScale + 0.5f); }

  int Errors(const gametest::LogCapture& log) const {
    int n = 0;
    for (auto k : log.kinds) n += (k == LogKind::Error || k == LogKind::Exception);
    return n;
  }
};

}  // namespace

// Automan alone, and beside three enemies that still have to fall.
TEST_P(AutomanTest, RandomDragsMakeRealLinksAndAMinuteOfGameTimeCompletesOnce) {
  const int enemies = GetParam();
  gametest::LogCapture log;
  Place(enemies);

  Run(Frames(59.9f));
  ASSERT_EQ(s.main->currentLevel.get(), level) << "the placed level is the one playing";
  EXPECT_EQ(level->CompleteConditionCount, 1 + enemies) << "Automan is one condition among the enemies";
  // About 59 tap-drags, half of them from one body to the other; through the latch they
  // survive the level's own per-frame pointer write.
  EXPECT_GT(injectedFrames, 100);
  ASSERT_GE(gm->liveLinkCount(), 10);
  for (auto& l : gm->links) {
    ASSERT_TRUE(l->SpringJoint);
    EXPECT_EQ(l->SpringJoint->connectedBody(), l->RigidbodyB.get());
    EXPECT_TRUE((l->RigidbodyA.get() == left && l->RigidbodyB.get() == right) ||
                (l->RigidbodyA.get() == right && l->RigidbodyB.get() == left));
  }
  EXPECT_FALSE(automan->isFinished) << "59.9 s is not yet a minute";
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(level->CompletedCount, 0);

  Run(Frames(0.2f));
  EXPECT_TRUE(automan->isFinished);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(level->CompletedCount, 1);
  EXPECT_EQ(level->IsFinished, enemies == 0) << "its own completion ends a level without enemies only";
  EXPECT_EQ(Errors(log), 0) << (log.lines.empty() ? "" : log.lines.back());

  if (enemies == 0) return;  // that level is on its way out; the one with enemies keeps playing
  int links = gm->liveLinkCount();
  int injected = injectedFrames;
  Run(Frames(5.f));
  EXPECT_EQ(injectedFrames, injected) << "no touches after completing";
  EXPECT_EQ(gm->liveLinkCount(), links);
  EXPECT_EQ(completions, 1);
  for (auto* e : s.Level()->GetComponentsInChildren<gametest::GameTestEnemy>()) e->Die();
  EXPECT_TRUE(level->IsFinished) << "the enemies' completions plus Automan's";
}

INSTANTIATE_TEST_SUITE_P(Enemies, AutomanTest, ::testing::Values(0, 3));

namespace {

struct InformationTest : ::testing::Test {
  std::unique_ptr<Harness> h;
  Text* text = nullptr;

  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterUiComponents();
    h = std::make_unique<Harness>();
    auto* g = h->world().CreateObject("Fps");
    text = g->AddComponent<Text>();
    g->AddComponent<Information>();
  }
  void TearDown() override { h.reset(); }

  struct Reading {
    float avg = 0, spk = 0;
    int w = 0, hgt = 0;
  };
  Reading Read() const {
    Reading r;
    EXPECT_EQ(std::sscanf(text->text().c_str(), "AVG: %f\nSPK: %f\n%dx%d", &r.avg, &r.spk, &r.w, &r.hgt), 4)
        << text->text();
    return r;
  }
};

}  // namespace

TEST_F(InformationTest, SteadySixtyReadsSixtyAndAHitchPullsTheSpikeRateDownFarMore) {
  // Real frame time, not game time: the game's slow motion must not change the read-out.
  Time::timeScale = 0.25f;
  h->Step(300);  // the powered average starts at zero and settles within a couple of seconds
  EXPECT_EQ(text->text(), "AVG: 60.0\nSPK: 60.0\n540x960");
  Time::timeScale = 1.f;

  h->controls().SetFrameTime(0.1f);
  h->Step(1);
  h->controls().SetFrameTime(1.f / 60.f);
  Reading r = Read();
  // One 100 ms frame at 5 % weight: the mean frame time becomes 1/60 + 0.05 (0.1 - 1/60) = 1/48 s,
  // while the 8th-power mean becomes about 0.05 * 0.1^8, whose 8th root is 0.1 * 0.05^(1/8):
  // 48 fps against about 14.5 fps.
  EXPECT_NEAR(r.avg, 48.0f, 0.1f);  // the read-out has one decimal
  EXPECT_NEAR(r.spk, 14.54f, 0.1f);
  EXPECT_GT(60.f - r.spk, 3.f * (60.f - r.avg)) << "the spike rate is dominated by the slow frame";
  EXPECT_EQ(r.w, 540);
  EXPECT_EQ(r.hgt, 960);

  // Half a second later the mean has nearly recovered; the slow frame still dominates the other:
  // 0.95^30 of the hitch is left in each.
  h->Step(30);
  r = Read();
  EXPECT_GT(r.avg, 56.5f);
  EXPECT_LT(r.spk, 18.5f);
}

// ---------------------------------------------------------------- post effect switches, sounds

namespace {

struct PanelTest : ::testing::Test {
  std::unique_ptr<Harness> h;
  gametest::MainScene s;
  void SetUp() override {
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    s.Build(h->world(), "");
  }
  std::shared_ptr<PostProfile> Profile(bool bloomOn) {
    auto p = std::make_shared<PostProfile>();
    p->GetOrAdd<Bloom>().active = bloomOn;
    p->GetOrAdd<Vignette>().active = true;
    return p;
  }
  PostVolume* MakeVolume(std::shared_ptr<PostProfile> p) {
    auto* v = h->world().CreateObject("Volume")->AddComponent<PostVolume>();
    v->profile = std::move(p);
    return v;
  }
};

TEST_F(PanelTest, SwitcherBuildsABoxPerEffectOfItsOwnVolumeOrTheMainSystems) {
  auto own = Profile(false), mains = Profile(true);
  s.main->volume.Reset(MakeVolume(mains));
  auto* withOwn = h->world().CreateObject("Own")->AddComponent<VolumeSwitcherUI>();
  withOwn->volume.Reset(MakeVolume(own));
  auto* fallback = h->world().CreateObject("Fallback")->AddComponent<VolumeSwitcherUI>();
  h->Step(2);
  EXPECT_EQ(withOwn->Profile(), own);
  EXPECT_EQ(fallback->Profile(), mains);
  auto boxes = withOwn->GetComponentsInChildren<Toggle>();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(boxes[0]->isOn());  // starts as the effect is, without switching it
  EXPECT_TRUE(boxes[1]->isOn());
  EXPECT_EQ(boxes[1]->GetComponent<RectTransform>()->anchoredPosition(), Vec2(0, -110));
  EXPECT_EQ(boxes[0]->targetGraphic->color(), colors::red);
  boxes[1]->SetIsOn(false);
  EXPECT_FALSE(own->Get<Vignette>()->active);
  EXPECT_TRUE(mains->Get<Vignette>()->active);
  auto* none = h->world().CreateObject("None")->AddComponent<VolumeSwitcherUI>();
  s.main->volume.Reset();
  h->Step(2);
  EXPECT_TRUE(none->GetComponentsInChildren<Toggle>().empty());
}

TEST_F(PanelTest, TesterKeepsTheVolumeOnBadTextAndStartsWithoutFiringItsControls) {
  engine::GameObject* panel = h->world().CreateObject("Panel");
  auto* tester = panel->AddComponent<SoundTester>();
  engine::GameObject* target = h->world().CreateObject("Target");
  target->transform()->SetPosition({5, -10, 0});
  tester->targetObject.Reset(target);
  Slider* sliders[3];
  for (int i = 0; i < 3; ++i) sliders[i] = h->world().CreateObject("S", panel->transform())->AddComponent<Slider>();
  tester->xSlider.Reset(sliders[0]);
  tester->ySlider.Reset(sliders[1]);
  tester->zSlider.Reset(sliders[2]);
  int fired = 0;
  for (Slider* sl : sliders) sl->onValueChanged.AddListener([&](float) { ++fired; });
  auto* field = h->world().CreateObject("Volume", panel->transform())->AddComponent<InputField>();
  tester->volumeInputField.Reset(field);
  tester->volume = -6;
  tester->soundName = SoundTester::Names::GumShrink;
  h->Step(2);
  EXPECT_EQ(fired, 0);
  EXPECT_FLOAT_EQ(sliders[0]->value(), 0.75f);
  EXPECT_FLOAT_EQ(sliders[1]->value(), 0.f);
  EXPECT_EQ(target->transform()->position(), Vec3(5, -10, 0));
  sliders[2]->SetValue(1);
  EXPECT_EQ(target->transform()->position(), Vec3(5, -10, 10));
  for (const char* bad : {"loud", "", "3 dB", "nan"}) {
    field->onEndEdit.Invoke(bad);
    EXPECT_FLOAT_EQ(tester->Volume(), -6) << bad;
    EXPECT_EQ(field->text(), "-6") << bad;
  }
  field->onEndEdit.Invoke("2.5");
  EXPECT_FLOAT_EQ(tester->Volume(), 2.5f);
  EXPECT_EQ(tester->RawSoundName(), "Lab/gum-shrink");
  tester->PlaySE();
  h->Step(30);  // the same sound twice in a moment is played once
  tester->PlaySE2();
  EXPECT_EQ(s.services->played, (std::vector<std::string>{"Lab/gum-shrink 3", "Lab/gum-shrink 3"}));
  // Without a target object the sliders move nothing and the position reads zero.
  tester->targetObject.Reset();
  sliders[0]->SetValue(0);
  EXPECT_EQ(target->transform()->position(), Vec3(5, -10, 10));
  EXPECT_EQ(tester->Position(), Vec3(0, 0, 0));
}

}  // namespace
