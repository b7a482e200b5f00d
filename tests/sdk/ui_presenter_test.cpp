// The engine-UI presenter driven by the real stand-ins: presses through the event system
// (scripted pointers), the countdown on the close button, the banner's physical height, the
// review dialog, and one frame drawn with real GL (offscreen Mesa) as evidence.
#include "sdk/ui_presenter.h"

#include <stb_image_write.h>

#include <cstdlib>

#include "engine/render/gl_context.h"
#include "engine/render/internal/gl.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "sdk/ad_mediation.h"
#include "sdk/store_review.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using engine::Vec2;

// Runs AdMediation and StoreReview against the UiPresenter that shows their overlays, so that a
// press travels through layout and the event system back to the service. Start writes the
// settings, builds a 540 by 960 harness and initialises the ads with auto close off, which keeps
// an ad open until a test acts. ShowInterstitial loads and shows one ad, Tap presses the middle of
// a widget where it currently lies, and trace_ keeps the interstitial's events in order. The last
// test draws into an offscreen framebuffer and checks single pixels.
class UiPresenterTest : public SdkTest {
 protected:
  // At the default of 160 dpi one banner point is one pixel, which keeps the expected sizes
  // simple.
  void Start(const nlohmann::json& extra = nlohmann::json::object(), float dpi = 160) {
    WriteSettings(BaseSettings(extra));
    engine::Paths::SetContent(GUMLAB_CONTENT);
    engine::testing::HarnessOptions o;
    o.screenSize = {540, 960};
    h_ = std::make_unique<engine::testing::Harness>(o);
    h_->controls().SetDpi(dpi);
    ads_ = &h_->world().Service<sdk::AdMediation>();
    ads_->SetAutoClose(false);
    // The cast gives null if the host holds some other kind of presenter, and the assertion then
    // stops Start before the ads are initialised.
    ui_ = dynamic_cast<sdk::UiPresenter*>(&h_->world().Service<sdk::PresenterHost>().presenter());
    ASSERT_NE(ui_, nullptr);
    ads_->interstitialEvents.onClicked.Add(
        [this](const std::string&, const sdk::AdInfo&) { trace_.push_back("clicked"); });
    ads_->interstitialEvents.onHidden.Add(
        [this](const std::string&, const sdk::AdInfo&) { trace_.push_back("hidden"); });
    ads_->Initialize();
    ASSERT_TRUE(h_->StepUntil([&] { return ads_->IsInitialized(); }, 10));
  }
  // Waits up to 600 frames, ten seconds, for the load. The Step after showing lets the overlay be
  // laid out before a test reads its rectangles.
  void ShowInterstitial() {
    ads_->LoadInterstitial(kInterstitialId);
    ASSERT_TRUE(h_->StepUntil([&] { return ads_->IsInterstitialReady(kInterstitialId); }, 600));
    ads_->ShowInterstitial(kInterstitialId);
    h_->Step();
  }
  // Takes corners 0 and 2 as the lowest and highest points, which holds for widgets that are not
  // rotated. The result is in screen pixels with y growing upwards.
  static engine::Rect ScreenRect(engine::Component* c) {
    engine::Vec3 w[4];
    c->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners(w);
    return {w[0].x, w[0].y, w[2].x - w[0].x, w[2].y - w[0].y};
  }
  // A press and release at the centre of a widget, one frame each.
  void Tap(engine::Component* c) {
    engine::Rect r = ScreenRect(c);
    // The harness takes pointer positions as fractions of the screen: a centre at (270, 480)
    // becomes (0.5, 0.5).
    Vec2 f{r.center().x / 540.f, r.center().y / 960.f};
    h_->Down(f);
    h_->Step();
    h_->Up(f);
    h_->Step();
  }

  std::unique_ptr<engine::testing::Harness> h_;
  sdk::AdMediation* ads_ = nullptr;
  sdk::UiPresenter* ui_ = nullptr;
  std::vector<std::string> trace_;
};

TEST_F(UiPresenterTest, CloseButtonCountsDownAndClosesTheAdOnlyAfterwards) {
  Start({{"ads", {{"interstitial", {{"latencySeconds", 0.0}, {"durationSeconds", 3.0}}}}}});
  ShowInterstitial();
  ASSERT_TRUE(ui_->fullScreen());
  EXPECT_TRUE(ui_->fullScreen()->activeInHierarchy());
  EXPECT_EQ(ui_->closeLabel()->text(), "3");
  EXPECT_FALSE(ui_->closeButton()->interactable());
  // The overlay covers the whole screen.
  engine::Rect full = ScreenRect(ui_->fullScreen()->GetComponent<engine::Image>());
  EXPECT_NEAR(full.width, 540, 0.5);
  EXPECT_NEAR(full.height, 960, 0.5);

  // The button is not interactable yet, so the tap must neither close the ad nor add an event to
  // the trace.
  Tap(ui_->closeButton());  // during the countdown: nothing
  EXPECT_TRUE(ads_->fullScreenAdShowing());
  Tap(ui_->creativeButton());
  EXPECT_EQ(trace_, std::vector<std::string>{"clicked"});
  // The label rounds up. One frame after showing, four for the two taps and these 60 make 65,
  // about 1.08 seconds; 1.92 of the 3 seconds are left and the label says 2. The next 120 frames
  // pass the end of the countdown.
  h_->Step(60);
  EXPECT_EQ(ui_->closeLabel()->text(), "2");
  h_->Step(120);
  // The two escaped bytes are the multiplication sign in UTF-8.
  EXPECT_EQ(ui_->closeLabel()->text(), "Close \xC3\x97");
  EXPECT_TRUE(ui_->closeButton()->interactable());
  Tap(ui_->closeButton());
  EXPECT_FALSE(ads_->fullScreenAdShowing());
  EXPECT_FALSE(ui_->fullScreen()->activeInHierarchy());
  EXPECT_EQ(trace_, (std::vector<std::string>{"clicked", "hidden"}));
}

TEST_F(UiPresenterTest, OverlayIsRebuiltAfterSomethingDestroyedIt) {
  // A duration of zero means no countdown, so the close button works at once.
  Start({{"ads", {{"interstitial", {{"latencySeconds", 0.0}, {"durationSeconds", 0.0}}}}}});
  ShowInterstitial();
  Tap(ui_->closeButton());
  // A press on nothing first: the event system holds the hovered objects as plain pointers.
  h_->Down({0.5f, 0.5f});
  h_->Step();
  h_->Up({0.5f, 0.5f});
  h_->Step();
  ASSERT_TRUE(ui_->root());
  h_->world().Destroy(ui_->root());  // as a scene clear would
  h_->Step();
  // The presenter must notice that its objects are gone and return null, so that the next show
  // builds a new overlay instead of using the destroyed one.
  EXPECT_FALSE(ui_->root());
  EXPECT_FALSE(ui_->fullScreen());
  ShowInterstitial();
  ASSERT_TRUE(ui_->fullScreen());
  EXPECT_TRUE(ui_->fullScreen()->activeInHierarchy());
  Tap(ui_->closeButton());
  // One event for each closed ad; destroying the overlay in between adds none.
  EXPECT_EQ(trace_, (std::vector<std::string>{"hidden", "hidden"}));
}

TEST_F(UiPresenterTest, BannerHasThePhysicalHeightOfItsPoints) {
  struct Case {
    float dpi;
    sdk::BannerPosition position;
  };
  for (Case c : {Case{160, sdk::BannerPosition::BottomCenter}, Case{320, sdk::BannerPosition::TopCenter}}) {
    SCOPED_TRACE(c.dpi);
    // Ends the old world before Start writes new settings. Without it, Start would build the
    // second harness while the first was still alive.
    h_.reset();
    trace_.clear();
    Start({{"ads", {{"banner", {{"latencySeconds", 0.0}}}}}}, c.dpi);
    int clicks = 0;
    ads_->bannerEvents.onClicked.Add([&](const std::string&, const sdk::AdInfo&) { ++clicks; });
    ads_->CreateBanner(kBannerId, c.position);
    ads_->SetBannerBackgroundColor(kBannerId, engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
    ads_->ShowBanner(kBannerId);
    h_->Step(3);
    ASSERT_TRUE(ui_->banner());
    EXPECT_TRUE(ui_->banner()->activeInHierarchy());
    engine::Rect r = ScreenRect(ui_->bannerButton());
    // The banner is 50 points high and a point is 1/160 inch, so it takes 50 pixels at 160 dpi and
    // 100 at 320.
    EXPECT_NEAR(r.height, 50 * c.dpi / 160, 0.5);
    EXPECT_NEAR(r.width, 540, 0.5);
    // With y growing upwards, a bottom banner starts at 0 and a top banner ends at 960.
    if (c.position == sdk::BannerPosition::BottomCenter)
      EXPECT_NEAR(r.y, 0, 0.5);
    else
      EXPECT_NEAR(r.yMax(), 960, 0.5);
    EXPECT_NE(ui_->bannerText()->text().find("Stand-in Network"), std::string::npos);
    Tap(ui_->bannerButton());
    h_->Step();
    EXPECT_EQ(clicks, 1);
    // Hiding takes effect within the call, with no frame needed.
    ads_->HideBanner(kBannerId);
    EXPECT_FALSE(ui_->banner()->activeInHierarchy());
  }
}

TEST_F(UiPresenterTest, ReviewDialogEndsWhenItsButtonIsPressed) {
  Start();
  auto& review = h_->world().Service<sdk::StoreReview>();
  review.SetAutoClose(false);
  auto request = review.RequestReviewFlow();
  ASSERT_TRUE(h_->StepUntil([&] { return request->isDone(); }, 100));
  auto launch = review.LaunchReviewFlow(request->result());
  // Lays the dialog out, since Tap reads the button's position from the current layout.
  h_->Step();
  ASSERT_TRUE(ui_->dialog());
  auto buttons = ui_->dialogButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_FALSE(launch->isDone());
  // The second button is the refusal. The launch still ends with NoError, so only the log line
  // tells which button was pressed.
  Tap(buttons[1]);
  EXPECT_TRUE(launch->isDone());
  EXPECT_EQ(launch->error(), sdk::ReviewErrorCode::NoError);
  EXPECT_FALSE(ui_->dialog()->activeInHierarchy());
  EXPECT_NE(AllLogText().find("review dialog closed: not now"), std::string::npos);
}

TEST_F(UiPresenterTest, DebuggerPanelListsItsLinesAndCloses) {
  Start();
  ads_->ShowMediationDebugger();
  h_->Step();
  ASSERT_TRUE(ui_->panel());
  EXPECT_NE(ui_->panelLines()->text().find("Country: US"), std::string::npos);
  // The press has to reach the service as well as the panel: debuggerShown() and the visible
  // object change together.
  Tap(ui_->panelCloseButton());
  EXPECT_FALSE(ads_->debuggerShown());
  EXPECT_FALSE(ui_->panel()->activeInHierarchy());
}

TEST_F(UiPresenterTest, DrawnFrameShowsTheAdAboveTheBanner) {
  // The last argument of 0 keeps a value that is already in the environment. Both variables must
  // be set before the context is created, as they are read at that point.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  ASSERT_TRUE(engine::GlContext::Init(nullptr)) << "no offscreen GL context";
  Start({{"ads", {{"interstitial", {{"latencySeconds", 0.0}}}, {"banner", {{"latencySeconds", 0.0}}}}}});
  ads_->CreateBanner(kBannerId, sdk::BannerPosition::BottomCenter);
  ads_->SetBannerBackgroundColor(kBannerId, engine::Color(0.75f, 0.75f, 0.75f, 1));
  ads_->ShowBanner(kBannerId);
  h_->Step(2);

  const int w = 540, hgt = 960;
  // A framebuffer of the test's own, with a known size and RGBA8 colour, so the readings do not
  // depend on a window surface.
  GLuint fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, hgt);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  // Clears to blue, draws the UI over it and reads everything back. Blue in the result therefore
  // means that no UI covers that pixel.
  auto draw = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, hgt);
    glClearColor(0, 0, 1, 1);  // the "game": blue
    glClear(GL_COLOR_BUFFER_BIT);
    h_->world().Service<engine::UiSystem>().Draw({fbo, {w, hgt}});
    std::vector<uint8_t> px(size_t(w) * hgt * 4);
    // With alignment 1 the rows are packed without padding, which matches the buffer size of w *
    // hgt * 4 for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, hgt, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  // Rows start at the bottom, as glReadPixels delivers them: pixel (270, 10) is at (10 * 540 +
  // 270) * 4 = 22680. The pointer refers into the vector, which must stay alive.
  auto at = [&](const std::vector<uint8_t>& px, int x, int y) { return &px[(size_t(y) * w + x) * 4]; };

  auto banner = draw();
  // The banner colour 0.75 times 255 is about 191.
  EXPECT_NEAR(at(banner, 270, 10)[0], 191, 3);  // grey strip at the bottom
  EXPECT_EQ(at(banner, 270, 480)[2], 255);      // the game shows above it
  EXPECT_EQ(at(banner, 270, 480)[0], 0);

  ShowInterstitial();
  auto ad = draw();
  // PNG rows run from top to bottom and the GL rows the other way, so writing starts at the last
  // row and uses a negative stride.
  stbi_write_png("sdk_interstitial.png", w, hgt, 4, ad.data() + size_t(hgt - 1) * w * 4, -w * 4);
  const uint8_t* centre = at(ad, 100, 300);  // inside the creative, clear of its texts
  EXPECT_NEAR(centre[0], 242, 4);
  EXPECT_NEAR(centre[1], 140, 4);
  EXPECT_NEAR(centre[2], 51, 4);
  const uint8_t* edge = at(ad, 4, 480);  // the dark backdrop covers the game
  EXPECT_LT(edge[2], 40);
  EXPECT_LT(at(ad, 270, 10)[0], 40);  // and the banner

  // The debugger panel with the review dialog above it.
  ads_->SetAutoClose(true);
  ASSERT_TRUE(h_->StepUntil([&] { return !ads_->fullScreenAdShowing(); }, 600));
  ads_->SetAutoClose(false);
  ads_->ShowMediationDebugger();
  auto& review = h_->world().Service<sdk::StoreReview>();
  review.SetAutoClose(false);
  auto request = review.RequestReviewFlow();
  ASSERT_TRUE(h_->StepUntil([&] { return request->isDone(); }, 100));
  review.LaunchReviewFlow(request->result());
  h_->Step();
  auto screens = draw();
  stbi_write_png("sdk_panel_dialog.png", w, hgt, 4, screens.data() + size_t(hgt - 1) * w * 4, -w * 4);
  EXPECT_GT(at(screens, 60, 480)[0], 240);  // the dialog's light box, left of its texts
  // This point lies outside the dialog but inside the panel. The game alone would give a blue of
  // 255, so low red and blue show that the panel covers it.
  EXPECT_LT(at(screens, 100, 150)[0], 40);  // the dark panel under the dimmer, not the blue game
  EXPECT_LT(at(screens, 100, 150)[2], 60);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &rb);
  glDeleteFramebuffers(1, &fbo);
}

}  // namespace
}  // namespace sdktest
