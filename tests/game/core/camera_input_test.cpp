// Camera framing, the shaker, the look-at, the full-screen touch input and the console overlay.
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/ui/tutorial_ui.h"
#include "tests/game/core/game_test_support.h"

using namespace Moldwork;
using engine::testing::Harness;
using engine::testing::HarnessOptions;

namespace {

// Both pointers are borrowed: the objects belong to the harness's world, so a Rig must not be used
// after its Harness is gone.
struct Rig {
  CameraSafeArea* area;
  engine::Camera* camera;
};

// Builds a camera as a child of the object that carries the CameraSafeArea. The tests then read
// the camera's local z, so the parent's own place at z -10 does not enter the expected numbers.
Rig MakeRig(engine::World& w) {
  engine::GameObject* rig = w.CreateObject("Rig");
  rig->transform()->SetPosition({0, 5, -10});
  engine::GameObject* camGo = w.CreateObject("Camera", rig->transform());
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->usePhysicalProperties = true;
  cam->sensorSize = {36, 24};
  cam->focalLength = 50;
  auto* area = rig->AddComponent<CameraSafeArea>();
  area->targetCamera.Reset(cam);
  return {area, cam};
}

// The screen size has to be in the options before the harness is built, so each test that needs a
// certain screen gets its own harness.
std::unique_ptr<Harness> HarnessOf(int w, int h) {
  HarnessOptions o;
  o.screenSize = {w, h};
  return std::make_unique<Harness>(o);
}

}  // namespace

TEST(CameraSafeAreaTest, ReferenceScreenKeepsTheCameraAndWiderScreensPullItBack) {
  struct Case {
    int w, h;
    int safeHeight;
    float z;  // -(safeHeight / h - 1) x depth
  };
  // The safe height is the larger of the screen height and width x 16 / 9, cut to whole pixels:
  // 1536 gives 2730.67, so 2730, while 1080x2400 keeps 2400 because 1920 is smaller. For 1536x2048
  // z is -(1.333 - 1) = -0.333. No depth factor appears, so these figures rest on the area's depth
  // starting at 1.
  for (Case c : {Case{1080, 1920, 1920, 0.f}, Case{540, 960, 960, 0.f}, Case{1080, 2400, 2400, 0.f},
                 Case{1536, 2048, 2730, -(2730.f / 2048.f - 1.f)}, Case{1200, 1600, 2133, -(2133.f / 1600.f - 1.f)}}) {
    auto h = HarnessOf(c.w, c.h);
    Rig r = MakeRig(h->world());
    h->Step(2);
    EXPECT_EQ(r.area->screenWidth, c.w);
    EXPECT_EQ(r.area->safeWidth, c.w);
    EXPECT_EQ(r.area->safeHeight, c.safeHeight) << c.w << "x" << c.h;
    EXPECT_NEAR(r.camera->transform()->localPosition().z, c.z, 2e-3) << c.w << "x" << c.h;
    // 18 is half the sensor width of 36, over the focal length of 50. That gives about 39.6
    // degrees for every screen in the table.
    EXPECT_NEAR(r.area->horizontalFOV, 2 * std::atan(18.f / 50.f) * engine::kRad2Deg, 1e-3);
    // The safe frame's height at the depth fits the view exactly after the move.
    float visible = 2 * (r.area->depth - r.camera->transform()->localPosition().z) * std::tan(r.area->Theta());
    // z is zero or negative, so depth - z is the camera's distance to the plane at that depth.
    // HeightLength() is half the frame's height, hence the factor 2 on both sides.
    EXPECT_NEAR(visible, 2 * r.area->HeightLength(), 1e-3) << c.w << "x" << c.h;
  }
}

TEST(CameraSafeAreaTest, RecomputesOnlyWhenTheScreenOrDepthChanges) {
  auto h = HarnessOf(1536, 2048);
  Rig r = MakeRig(h->world());
  h->Step(2);
  engine::Vec3 p = r.camera->transform()->localPosition();
  // A z of 5 is a marker no update would produce: if the area recomputed during the next steps, it
  // would be overwritten with about -0.333.
  r.camera->transform()->SetLocalPosition({p.x, p.y, 5});
  h->Step(3);
  EXPECT_FLOAT_EQ(r.camera->transform()->localPosition().z, 5);
  EXPECT_FALSE(r.area->isNeedsUpdate);
  // The field is written directly, with no call to request an update, so the area has to notice
  // the change itself within the next step. The offset doubles with the depth, to about -0.666.
  r.area->depth = 2;
  h->Step(1);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, -2 * (2730.f / 2048.f - 1.f), 2e-3);
  h->controls().SetScreenSize({1080, 1920});  // a rotation back to the reference
  h->Step(2);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, 0, 2e-3);
}

TEST(CameraSafeAreaTest, DegenerateInputsSkipTheUpdateInsteadOfBreakingTheCamera) {
  auto h = HarnessOf(1536, 2048);
  Rig r = MakeRig(h->world());
  h->Step(2);
  const engine::Vec3 good = r.camera->transform()->localPosition();
  // The position is compared exactly because a skipped update must write nothing at all. The flag
  // must be down as well, so a skipped update does not stay pending.
  auto expectUntouched = [&](const char* what) {
    engine::Vec3 p = r.camera->transform()->localPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what;
    EXPECT_EQ(p, good) << what;
    EXPECT_FALSE(r.area->isNeedsUpdate) << what;
  };
  h->controls().SetScreenSize({0, 0});  // minimised
  h->Step(2);
  expectUntouched("zero size");
  h->controls().SetScreenSize({1400, 0});
  h->Step(2);
  expectUntouched("zero height");
  h->controls().SetScreenSize({1200, 1600});
  // Set before the step, together with a new screen size, so the update caused by the resize
  // already meets the narrow sensor.
  r.camera->sensorSize = {0.5f, 24};
  h->Step(2);
  expectUntouched("narrow sensor");
  r.camera->sensorSize = {36, 24};
  r.camera->focalLength = 0;
  h->Step(2);
  expectUntouched("zero focal length");
  r.camera->focalLength = 50;
  h->Step(2);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, -(2133.f / 1600.f - 1.f), 2e-3);
  // Without a camera nothing happens at all.
  r.area->targetCamera.Reset();
  h->Step(1);
  EXPECT_FALSE(r.area->isNeedsUpdate);
}

namespace {
// The home position (1, 2, 3) differs from zero on each axis, so a target put back at the origin
// would not pass for one that returned home.
struct ShakerFixture : ::testing::Test {
  Harness h;
  Shaker* shaker = nullptr;
  engine::Transform* target = nullptr;
  void SetUp() override {
    engine::GameObject* go = h.world().CreateObject("Shake");
    go->transform()->SetLocalPosition({1, 2, 3});
    shaker = go->AddComponent<Shaker>();
    target = go->transform();
    // Lets the component start before a test calls Shake. By then it has taken its own transform
    // as the target, which no code here assigns.
    h.Step(1);
  }
};
}  // namespace

TEST_F(ShakerFixture, ASmallerShakeIsIgnoredAndAnEqualOrLargerRestarts) {
  EXPECT_EQ(shaker->targetTransform.get(), target);
  shaker->Shake(0.1f, 0.25f);
  h.Step(2);
  // A weaker shake must change neither field. The amount stays 0.25, and the timer stays below 0.1
  // because two frames have run and it was not set back.
  shaker->Shake(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(shaker->amount, 0.25f);
  EXPECT_LT(shaker->timer, 0.1f);
  shaker->Shake(0.1f, 0.25f);
  EXPECT_FLOAT_EQ(shaker->timer, 0.1f);
  shaker->Shake(0.1f, 0.3f);
  EXPECT_FLOAT_EQ(shaker->amount, 0.3f);
  // In the first and third calls the amount of 1 is above the running 0.3 and would win, so only
  // the zero or negative argument can be the reason they are refused.
  for (float bad : {0.f, -1.f}) {
    shaker->Shake(bad, 1.f);
    shaker->Shake(0.1f, bad);
    shaker->Shake(0.1f, 1.f, bad);
  }
  EXPECT_FLOAT_EQ(shaker->amount, 0.3f);
}

TEST_F(ShakerFixture, OffsetsStayWithinTheAmountAndTheTargetReturnsHome) {
  shaker->Shake(0.1f, 0.25f);
  float maxOffset = 0;
  // Five frames at 60 fps are about 0.083 s, so the 0.1 s shake is still running at each sample.
  // The limit is checked per axis; the length of the offset may exceed the amount.
  for (int i = 0; i < 5; ++i) {
    h.Step(1);
    engine::Vec3 d = target->localPosition() - engine::Vec3(1, 2, 3);
    for (int k = 0; k < 3; ++k) maxOffset = std::max(maxOffset, std::abs(d[k]));
  }
  EXPECT_GT(maxOffset, 0.f);
  EXPECT_LE(maxOffset, 0.25f + 1e-5f);
  // Five more frames bring the total to about 0.167 s, past the end of the shake. The comparison
  // that follows is exact, so home must be restored as stored, not approached.
  h.Step(5);
  EXPECT_EQ(target->localPosition(), engine::Vec3(1, 2, 3));
  // A later shake starts from wherever the target stands then.
  target->SetLocalPosition({4, 0, 0});
  shaker->Shake();
  // Twelve frames are 0.2 s, twice the default duration of 0.1 s.
  h.Step(12);
  EXPECT_EQ(target->localPosition(), engine::Vec3(4, 0, 0));
}

TEST_F(ShakerFixture, ALongShakeReadsTheCurveStartUntilItsDefaultLengthRemains) {
  // Duration 0.2 against the default 0.1: t starts at -1, where the curve holds its start (1).
  shaker->Shake(0.2f, 0.5f, 10.f);
  h.Step(1);
  // After one frame the timer lies between about 0.183 and 0.2, which puts t between -1 and -0.83,
  // before the start of the curve.
  float t = 1.f - shaker->timer / shaker->defaultShakeDuration;
  EXPECT_LT(t, 0.f);
  EXPECT_FLOAT_EQ(shaker->curve.Evaluate(t), 1.f);
  EXPECT_FLOAT_EQ(shaker->defaultShakeCurve.Evaluate(1.f), 0.f);
}

TEST(LookAtMainCameraTest, FacesTheMainCameraWithWorldUp) {
  Harness h;
  engine::GameObject* camGo = h.world().CreateObject("Camera");
  // The head is given no reference to the camera; this tag is what marks it as the main one.
  camGo->SetTag("MainCamera");
  camGo->AddComponent<engine::Camera>();
  camGo->transform()->SetPosition({0, 0, -10});
  engine::GameObject* head = h.world().CreateObject("Head");
  head->transform()->SetPosition({0, 0, 0});
  head->AddComponent<LookAtMainCamera>();
  h.Step(1);
  // The camera stands at z -10 and the head at the origin, so a forward z of -1 means the head's
  // front points at the camera, not away from it.
  engine::Vec3 f = head->transform()->forward();
  EXPECT_NEAR(f.z, -1, 1e-5);
  EXPECT_NEAR(head->transform()->up().y, 1, 1e-5);
}

// ---------------------------------------------------------------- full-screen input

namespace {
// Fills in only the id and the position in pixels, which lets tests call the handler directly
// without going through the event system.
engine::PointerEventData At(int id, float x, float y) {
  engine::PointerEventData e;
  e.pointerId = id;
  e.position = {x, y};
  return e;
}
}  // namespace

TEST(FullScreenInputTest, NormalisesByTheShorterSide) {
  auto h = HarnessOf(1080, 1920);
  // The harness is not used again, but it sets the screen that the static function divides by.
  // Both axes are divided by 1080, so y is 960 / 1080 = 0.8889 and can go above 1 on a portrait
  // screen.
  engine::Vec2 n = Corvel::FullScreenInputHandler::NormalizePointer({540, 960});
  EXPECT_NEAR(n.x, 0.5f, 1e-5);
  EXPECT_NEAR(n.y, 0.8889f, 1e-4);
}

TEST(FullScreenInputTest, TwoFingersAndTheMainPointer) {
  auto h = HarnessOf(1080, 1920);
  auto* input = h->world().CreateObject("Input")->AddComponent<Corvel::FullScreenInputHandler>();
  h->Step(1);
  std::vector<engine::RaycastResult> hits;
  auto a = At(1, 100, 200), b = At(2, 800, 900);
  // Raycast does more than add a hit: it also records the pointer and its position. That is why it
  // comes before OnPointerDown here, and why the later move of b is passed on by another Raycast.
  input->Raycast(a, hits);
  input->Raycast(b, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].index, 1.f);
  EXPECT_EQ(hits[0].gameObject.get(), input->gameObject());
  input->OnPointerDown(a);
  input->OnPointerDown(b);
  EXPECT_TRUE(input->MainPointer().Down());
  // The main pointer follows the finger pressed last, here b.
  EXPECT_EQ(input->MainPointer().ScreenPosition(), engine::Vec2(800, 900));
  b.position = {850, 950};
  input->Raycast(b, hits);
  EXPECT_EQ(input->GetPointer(2)->DownScreenPositionDelta(), engine::Vec2(50, 50));
  // Releasing a lifts the main pointer although b is still held. The released pointer stays in the
  // list, and the main pointer is not counted there, so the size is still 2.
  input->OnPointerUp(a);
  EXPECT_FALSE(input->MainPointer().Down());
  EXPECT_FALSE(input->GetPointer(1)->Down());
  EXPECT_TRUE(input->GetPointer(2)->Down());
  EXPECT_EQ(input->GetPointers().size(), 2u);
}

TEST(FullScreenInputTest, OutsideTheScreenNothingIsHitOrUpdated) {
  auto h = HarnessOf(1080, 1920);
  auto* input = h->world().CreateObject("Input")->AddComponent<Corvel::FullScreenInputHandler>();
  std::vector<engine::RaycastResult> hits;
  // One point past each edge. The width and height themselves are already outside: the last valid
  // pixel is 1079 across and 1919 up.
  for (auto e : {At(3, -1, 10), At(3, 10, -1), At(3, 1080, 10), At(3, 10, 1920)}) input->Raycast(e, hits);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(input->GetPointer(3), nullptr);
  EXPECT_EQ(input->MainPointer().ScreenPosition(), engine::Vec2(0, 0));
  // The main pointer exists before any touch, with its own id and a zero position, so callers can
  // read it without a null check, unlike GetPointer(3).
  EXPECT_EQ(input->MainPointer().Id(), Corvel::FullScreenInputHandler::MAIN_POINTER_ID);
}

TEST(FullScreenInputTest, PointersNoRaycastSawAreDroppedInTheLateUpdate) {
  auto h = HarnessOf(1080, 1920);
  engine::GameObject* go = h->world().CreateObject("Input");
  auto* input = go->AddComponent<Corvel::FullScreenInputHandler>();
  auto* wrapper = go->AddComponent<InputHandlerWrapper>();
  wrapper->inputHandler.Reset(input);
  // Through the event system: a press anywhere reaches the handler.
  h->Down({0.5f, 0.5f});
  // Down takes fractions of the screen, so 0.5 becomes pixel 540 across and 960 up.
  h->Step(1);
  EXPECT_TRUE(wrapper->IsPointerDown());
  EXPECT_NEAR(wrapper->ScreenPosition().x, 540, 1);
  EXPECT_NEAR(wrapper->NormalizedScreenPosition().y, 960.f / 1080.f, 1e-3);
  h->Step(3);
  EXPECT_TRUE(wrapper->IsPointerDown());  // held: raycast every frame
  // A pointer that vanished without a release (focus loss) is dropped.
  engine::PointerEventData ghost = At(7, 10, 10);
  std::vector<engine::RaycastResult> hits;
  input->Raycast(ghost, hits);
  input->OnPointerDown(ghost);
  h->Step(2);
  EXPECT_EQ(input->GetPointer(7), nullptr);
  // The harness never released its own press, yet the wrapper reports none: dropping pointer 7,
  // the last one pressed, ends the main press too.
  EXPECT_FALSE(wrapper->IsPointerDown());
}

// ---------------------------------------------------------------- console, playable level

TEST(ConsoleTest, SingletonCreatesOneObjectNamedConsole) {
  Harness h;
  Console* c = Console::Singleton();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->gameObject()->name(), "Console");
  EXPECT_EQ(Console::Singleton(), c);
  int consoles = 0;
  // Counts by name over the whole world, so a second object left by the repeated Singleton() call
  // would show up. Returning true keeps the visit going.
  h.world().VisitAll(true, [&](const engine::GameObject& g) {
    consoles += g.name() == "Console";
    return true;
  });
  EXPECT_EQ(consoles, 1);
  EXPECT_TRUE(c->IsActive());
  // Nothing is checked after these two calls; they only have to run on a console that was created
  // on demand.
  c->Log("x");
  c->NamedLog("fps", "60");
}

TEST(PlayableLevelTest, SetsItselfUpCompletesWithoutAMainSystemAndHandsTheFirstTouchToTheTutorial) {
  // Runs before the harness is built, so globals left by an earlier test do not reach the new
  // world.
  gametest::ResetGlobals();
  Harness h;
  engine::GameObject* root = h.world().CreateObject("Playable");
  auto* level = root->AddComponent<PlayableLevel>();
  auto* gum = h.world().CreateObject("Gum", root->transform())->AddComponent<GumManagerBase>();
  auto* e1 = h.world().CreateObject("E1", root->transform())->AddComponent<gametest::GameTestEnemy>();
  auto* e2 = h.world().CreateObject("E2", root->transform())->AddComponent<gametest::GameTestEnemy>();
  engine::GameObject* tut = h.world().CreateObject("Tutorial");
  auto* group = tut->AddComponent<engine::CanvasGroup>();
  auto* tutorial = tut->AddComponent<TutorialUI>();
  // The tutorial is not under the level's root and is handed over explicitly. The gum manager and
  // the two enemies are children of the root, and the level finds them itself.
  level->tutorialUI.Reset(tutorial);
  h.Step(2);
  EXPECT_EQ(level->CompleteConditionCount, 2);
  EXPECT_EQ(level->gumManager.get(), gum);
  h.Down({0.3f, 0.3f});
  h.Step(1);
  EXPECT_TRUE(gum->IsTouchStartFrame);
  // The gum manager gets pixels, not fractions: 0.3 of the default harness width of 540 is 162.
  EXPECT_NEAR(gum->CurrentMousePosition.x, 0.3f * 540, 1);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  h.Up({0.3f, 0.3f});
  h.Step(1);
  EXPECT_TRUE(gum->IsTouchEndFrame);
  // The start flag lasts a single frame, so it must be down again in the frame that reports the
  // release.
  EXPECT_FALSE(gum->IsTouchStartFrame);
  e1->Die();
  // One of two conditions is met. IsFinished is read with no step in between, so the second death
  // has to finish the level within Die() itself.
  EXPECT_FALSE(level->IsFinished);
  e2->Die();
  EXPECT_TRUE(level->IsFinished);
}

TEST(LevelTableTestMissingData, LeavesTheScenesLevelListWithAWarning) {
  gametest::ResetGlobals();
  Harness h;
  gametest::MainScene s;
  s.Build(h.world());
  // Kept from before the first step, to compare with what the main system holds after the AB test
  // has run.
  auto sceneList = s.main->levelMasterData;
  engine::GameObject* ab = h.world().CreateObject("AbTests", s.root->transform());
  auto* manager = ab->AddComponent<AbTestManager>();
  auto* table = ab->AddComponent<LevelTableTest>();  // no items: no data for any case
  manager->units.push_back({"LevelTable", engine::Ref<IAbTestUnit>(table)});
  s.main->abTestManager.Reset(manager);
  // The callback runs while the world is stepped, so the manager and its unit must be registered
  // by then. Init comes before Assign, and the value list is built from null, so it supplies no
  // case.
  s.services->onSetup = [&] {
    manager->Init();
    manager->Assign(Corvel::HyperCasual::AbTestValueList(nullptr));
  };
  // Starts before the first step so that warnings logged during setup are caught.
  gametest::LogCapture log;
  h.Step(4);
  EXPECT_TRUE(log.Has("[LevelTableTest] Not found data for V12_E"));
  EXPECT_TRUE(log.Has("LevelTableTest has no level table"));
  EXPECT_FALSE(log.Has("test: "));
  EXPECT_EQ(s.main->levelMasterData, sceneList);
  EXPECT_EQ(s.LevelName(), "Level_A");
}
