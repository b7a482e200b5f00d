// The hidden tap code (keypad cells, edges ignored, drags counted once, no password no menu),
// the debug menu's texts and switches used through real pointer presses where it matters, the
// FPS view's averages, and the bitmap text's mesh.
#include <fmt/format.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "service_parts_test_support.h"

namespace servicepartstest {
namespace {

using Corvel::DebugMenuBase;
using Corvel::FpsView;
using Corvel::HiddenCommand;
using Corvel::HyperCasual::DebugText;

// Screen fractions of the keypad cells 1..9 (1 2 3 along the bottom, 7 8 9 at the top).
engine::Vec2 CellCentre(int cell) {
  const int column = (cell - 1) % 3, row = (cell - 1) / 3;
  return {(column + 0.5f) / 3.f, (row + 0.5f) / 3.f};
}

class DebugMenuTest : public ServicePartsTest {
 protected:
  void Tap(engine::Vec2 at) {
    h->Down(at);
    h->Step(2);
    h->Up(at);
    h->Step(2);
  }
  void TapCells(const std::string& cells) {
    for (char c : cells) Tap(CellCentre(c - '0'));
  }
  bool MenuOpen(const PartsScene& s) const { return s.overlays->debugMenu && s.overlays->debugMenu->Visible(); }
  // Presses and releases a UI object through the event system.
  void Click(engine::Component* target) {
    engine::Vec3 corners[4];
    target->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
    const engine::Vec2 centre = (engine::Vec2(corners[0]) + engine::Vec2(corners[2])) * 0.5f;
    const engine::IVec2 screen = h->platform().screenSize();
    Tap({centre.x / screen.x, centre.y / screen.y});
  }
};

TEST(HiddenCommandCells, TheScreenIsAThreeByThreeKeypadWithoutItsFarEdges) {
  const engine::IVec2 screen{540, 960};
  const std::pair<engine::Vec2, int> cases[] = {
      {{0, 0}, 1},           {{539.9f, 0}, 3},  {{270, 480}, 5}, {{0, 959.9f}, 7}, {{539.9f, 959.9f}, 9},
      {{179.9f, 319.9f}, 1}, {{180, 320}, 5},   {{360, 640}, 9}, {{540, 100}, 0},  // the right edge
      {{100, 960}, 0},                                                             // the top edge
      {{-0.1f, 100}, 0},     {{100, -0.1f}, 0},
  };
  for (auto& [p, cell] : cases) EXPECT_EQ(HiddenCommand::CellOf(p, screen), cell) << p.x << ", " << p.y;
}

TEST_F(DebugMenuTest, TheTapCodeOpensTheMenuWhateverCameBefore) {
  PartsScene s = Start();
  ASSERT_NE(s.hidden, nullptr);
  ASSERT_TRUE(s.hidden->HasPassword());
  TapCells("9");  // a stray tap first
  TapCells("246");
  EXPECT_FALSE(MenuOpen(s));
  // A tap exactly on the right edge is outside the keypad and changes nothing.
  Tap({1.f, 0.5f});
  EXPECT_FALSE(MenuOpen(s));
  TapCells("8");
  ASSERT_TRUE(MenuOpen(s));
  h->Step();
  EXPECT_TRUE(s.canvas->enabled());
  EXPECT_TRUE(s.overlays->debugMenu->transform()->IsChildOf(s.service->canvasTransform.get()));
}

TEST_F(DebugMenuTest, AWrongCodeOrADragAcrossCellsDoesNotCountTwice) {
  PartsScene s = Start();
  TapCells("2648");
  EXPECT_FALSE(MenuOpen(s));
  // 2, 4, then a press on 6 dragged over to 9 (counts as 6, once), then 8.
  TapCells("24");
  h->Down(CellCentre(6));
  h->Step(2);
  h->Move(CellCentre(9));
  h->Step(3);
  h->Up(CellCentre(9));
  h->Step(2);
  TapCells("8");
  EXPECT_TRUE(MenuOpen(s));
}

TEST_F(DebugMenuTest, WithoutAPasswordNoTapsOpenTheMenu) {
  nlohmann::json settings = BaseSettings(QuickAds());
  settings["debug"].erase("tapCodePassword");
  WriteSettings(settings);
  PartsScene s = Start();
  EXPECT_FALSE(s.hidden->HasPassword());
  EXPECT_EQ(s.hidden->word.size(), 9u);
  TapCells("2468");
  TapCells("123456789987654321");
  EXPECT_FALSE(MenuOpen(s));
}

TEST_F(DebugMenuTest, TheMenuShowsVersionsResolutionAndEverySlotOfTheStoredGroups) {
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.service->BuildVersion != 0; }, 30));
  s.overlays->ShowDebugMenu();
  DebugMenuBase* menu = s.overlays->debugMenu.get();
  ASSERT_NE(menu, nullptr);
  const int b = s.service->BuildVersion;
  EXPECT_EQ(menu->versionsText->text(), fmt::format("app: {}.{}.{}\nbuild: {}\nengine: gumlab {}.{}.{}", b / 10000,
                                                    b / 100 % 100, b % 100, b, b / 10000, b / 100 % 100, b % 100));
  EXPECT_EQ(menu->resolutionText->text(), fmt::format("540 x 960 {}dpi", s.service->ScreenDpi()));
  ASSERT_EQ(s.service->saveData().testGroupValues.size(), 2u);
  EXPECT_EQ(menu->testGroupText->text(), "0: LevelTable_V12_E\n1: Kumite_Off\n2: \n3: \n4: \n5: \n");
  // The toggles start as off, off, on without having switched anything.
  EXPECT_FALSE(menu->fpsToggle->isOn());
  EXPECT_FALSE(menu->lvMoveToggle->isOn());
  EXPECT_TRUE(menu->postEffectToggle->isOn());
  EXPECT_FALSE(s.overlays->fpsView);
  EXPECT_FALSE(s.levelButtons->activeSelf());
  // The last error shows on a frame whose number is a multiple of 64.
  engine::Log::Error("something broke");
  ASSERT_TRUE(h->StepUntil([&] { return menu->errorText->text() == "something broke"; }, 70));
}

TEST_F(DebugMenuTest, TheSwitchesAndButtonsWorkThroughPresses) {
  MakeHarness();
  engine::GameObject* cameraObject = h->world().CreateObject("Main Camera");
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  s.overlays->ShowDebugMenu();
  h->Step(2);
  DebugMenuBase* menu = s.overlays->debugMenu.get();

  // FPS view: made on first use under the service canvas, then shown and hidden.
  Click(menu->fpsToggle.get());
  ASSERT_TRUE(menu->fpsToggle->isOn());
  ASSERT_TRUE(s.overlays->fpsView);
  FpsView* fps = s.overlays->fpsView.get();
  EXPECT_TRUE(fps->Visible());
  EXPECT_TRUE(fps->background->enabled());
  h->Step(10);
  EXPECT_EQ(fps->text->Text().rfind("AVG: 60.0\nSPK: 60.0\n540x960(", 0), 0u) << fps->text->Text();

  // Level buttons.
  Click(menu->lvMoveToggle.get());
  EXPECT_TRUE(s.levelButtons->activeSelf());
  Click(menu->lvMoveToggle.get());
  EXPECT_FALSE(s.levelButtons->activeSelf());

  // Post effects on the main camera.
  ASSERT_EQ(engine::Camera::main(), camera);
  Click(menu->postEffectToggle.get());
  EXPECT_FALSE(camera->renderPostProcessing);

  // Kumite: the A/B unit's case for this run, shown when the menu started.
  EXPECT_FALSE(menu->kumiteToggle->isOn());
  Click(menu->kumiteToggle.get());
  EXPECT_EQ(s.kumite->AssignedCase(), "On");
  Click(menu->kumiteToggle.get());
  EXPECT_EQ(s.kumite->AssignedCase(), "Off");

  // The review prompt at once, whatever the play time.
  Click(menu->inAppReviewButton.get());
  ASSERT_TRUE(h->StepUntil([&] { return CountLog("CoAndroidReview end : NoError") == 1; }, 300));
  EXPECT_FALSE(s.service->saveData().reviewRequested);

  // Close: the menu hides; with the FPS view off too the canvas goes off.
  Click(menu->fpsToggle.get());
  EXPECT_FALSE(fps->Visible());
  Click(menu->closeButton.get());
  EXPECT_FALSE(menu->Visible());
  h->Step();
  EXPECT_FALSE(s.canvas->enabled());

  // Opened again: the same menu; its button opens the ad SDK's debugger.
  s.overlays->ShowDebugMenu();
  EXPECT_EQ(s.overlays->debugMenu.get(), menu);
  h->Step(2);
  Click(menu->mediationDebuggerButton.get());
  EXPECT_TRUE(Sdk().debuggerShown());
  EXPECT_EQ(CountLog("Show MediationDebugger"), 1);
}

TEST_F(DebugMenuTest, ResetSaveDataRedrawsTheGroupsAndLocksTheRecord) {
  PartsScene s = Start();
  s.overlays->ShowDebugMenu();
  DebugMenuBase* menu = s.overlays->debugMenu.get();
  s.service->Record().Edit().testGroupValues = {"X", "Y", "Z"};
  menu->UpdateAbTestText();
  EXPECT_EQ(menu->testGroupText->text(), "0: X\n1: Y\n2: Z\n3: \n4: \n5: \n");
  menu->resetSaveDataButton->onClick.Invoke();
  EXPECT_TRUE(s.service->onceSaveDataReseted());
  EXPECT_EQ(menu->testGroupText->text(), "0: LevelTable_V12_E\n1: Kumite_Off\n2: \n3: \n4: \n5: \n");
}

TEST(FpsViewTest, AverageAndSpikeFollowTheFrameTimes) {
  FpsView v;
  for (int i = 0; i < 200; ++i) v.Step(1.f / 60.f);
  EXPECT_NEAR(1.f / v.frameTime, 60.f, 1e-3f);
  EXPECT_NEAR(1.f / std::pow(v.frameTimePowered, 1.f / v.spikePower), 60.f, 1e-2f);
  // One 0.25 s frame moves the average by the interpolation share, and the spike rate far more.
  const float before = v.frameTime;
  v.Step(0.25f);
  EXPECT_NEAR(v.frameTime, before + (0.25f - before) * 0.05f, 1e-6f);
  const float average = 1.f / v.frameTime;
  const float spike = 1.f / std::pow(v.frameTimePowered, 1.f / v.spikePower);
  EXPECT_NEAR(average, 35.3f, 0.1f);
  EXPECT_LT(spike, 7.f);
  // The text before any service: finite numbers, no service values.
  const std::string t = v.Format();
  EXPECT_EQ(t.find("inf"), std::string::npos) << t;
  EXPECT_EQ(t.rfind(fmt::format("AVG: {:.1f}\nSPK: {:.1f}\n", average, spike), 0), 0u) << t;
}

TEST(FpsViewTest, AFreshViewReadsAsZeroNotInfinity) {
  FpsView v;
  const std::string t = v.Format();
  EXPECT_EQ(t.rfind("AVG: 0.0\nSPK: 0.0\n", 0), 0u) << t;
}

class DebugTextTest : public ServicePartsTest {};

TEST_F(DebugTextTest, GlyphsComeFromTheirAtlasCellsAndLinesStepDown) {
  MakeHarness();
  engine::GameObject* go = h->world().CreateObject("Text");
  auto* rt = engine::EnsureRectTransform(go);
  rt->SetSizeDelta({200, 100});
  auto* t = go->AddComponent<DebugText>();
  t->fontTexture = engine::Resources::Load<engine::Texture2D>("Corvel/Textures/DebugFont");
  ASSERT_TRUE(t->fontTexture);
  EXPECT_EQ(t->fontTexture->size(), engine::IVec2(256, 256));
  t->SetColor({1, 0.5f, 0, 1});
  t->backGroundColor = {0, 0, 0, 0.25f};
  t->SetText("A\nb c");
  const auto& parts = t->mesh();
  ASSERT_EQ(parts.size(), 2u);
  // The background covers the rectangle in its own colour.
  const auto& bg = parts[0].mesh.vertices();
  ASSERT_EQ(bg.size(), 4u);
  EXPECT_EQ(bg[0].position, engine::Vec2(-100, -50));
  EXPECT_EQ(bg[2].position, engine::Vec2(100, 50));
  EXPECT_EQ(bg[0].color, engine::Color(0, 0, 0, 0.25f));
  // Three glyphs (the space draws nothing but advances).
  const auto& g = parts[1].mesh.vertices();
  ASSERT_EQ(g.size(), 12u);
  EXPECT_EQ(parts[1].texture, t->fontTexture);
  auto quad = [&](int i) { return std::pair{g[i * 4].position, g[i * 4 + 2].position}; };
  auto uv = [&](int i) { return std::pair{g[i * 4].uv, g[i * 4 + 2].uv}; };
  // 'A' = 65: column 1, row 4 from the top; first line starts at the margin.
  EXPECT_EQ(quad(0), (std::pair{engine::Vec2(-92, 10), engine::Vec2(-76, 42)}));
  EXPECT_EQ(uv(0), (std::pair{engine::Vec2(1 / 16.f, 0.6875f), engine::Vec2(2 / 16.f, 0.75f)}));
  // 'b' = 98 on the second line, 36 lower; 'c' two advances (16 + 1) to its right.
  EXPECT_EQ(quad(1), (std::pair{engine::Vec2(-92, -26), engine::Vec2(-76, 6)}));
  EXPECT_EQ(uv(1), (std::pair{engine::Vec2(2 / 16.f, 1 - 7 / 16.f), engine::Vec2(3 / 16.f, 1 - 6 / 16.f)}));
  EXPECT_EQ(quad(2).first.x, -92 + 2 * 17.f);
  EXPECT_EQ(g[0].color, engine::Color(1, 0.5f, 0, 1));
  // Changing the text rebuilds the mesh.
  t->SetText("AB");
  EXPECT_EQ(t->mesh()[1].mesh.vertices().size(), 8u);
  // The atlas cell of 'A' holds lit pixels, the cell of a control character none.
  auto lit = [&](int code) {
    int n = 0;
    const int cx = (code % 16) * 16, cyTop = 255 - (code / 16) * 16;
    for (int y = cyTop - 15; y <= cyTop; ++y)
      for (int x = cx; x < cx + 16; ++x) n += t->fontTexture->GetPixel(x, y).a > 0.5f;
    return n;
  };
  EXPECT_GT(lit('A'), 50);
  EXPECT_EQ(lit(7), 0);
}

TEST_F(DebugTextTest, TheBackgroundCoversTheRectangleForAnyPivot) {
  MakeHarness();
  engine::GameObject* go = h->world().CreateObject("Text");
  auto* rt = engine::EnsureRectTransform(go);
  rt->SetSizeDelta({200, 100});
  rt->SetPivot({0, 0});
  auto* t = go->AddComponent<DebugText>();
  const auto& bg = t->mesh()[0].mesh.vertices();
  EXPECT_EQ(bg[0].position, engine::Vec2(0, 0));
  EXPECT_EQ(bg[2].position, engine::Vec2(200, 100));
}

}  // namespace
}  // namespace servicepartstest
