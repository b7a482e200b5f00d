// Canvas drawing on real GL (offscreen Mesa): text where its rect says, canvases scaled on
// phone and tablet screens, sprites, canvas-group alpha, custom meshes and batching.
// Each test writes its frame as ui_<name>.png in the working directory for a look.
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "engine/render/gl_context.h"
#include "engine/render/internal/gl.h"
#include "engine/render/render_system.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // bottom row first
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
  int lum(int x, int y) const { return at(x, y)[0]; }
  void Save(const std::string& name) const {
    // PNG rows go top-down.
    stbi_write_png(("ui_" + name + ".png").c_str(), w, h, 4, rgba.data() + size_t(h - 1) * w * 4, -w * 4);
  }
};

class Offscreen {
 public:
  Offscreen(int w, int h) : w_(w), h_(h) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_);
  }
  ~Offscreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb_);
    glDeleteFramebuffers(1, &fbo_);
  }
  bool complete() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  Pixels Draw(UiSystem& ui, Color clear = Color(0.1f, 0.1f, 0.1f, 1)) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w_, h_);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.Draw({fbo_, {w_, h_}});
    Pixels p;
    p.w = w_;
    p.h = h_;
    p.rgba.resize(size_t(w_) * h_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
  }

 private:
  int w_, h_;
  GLuint fbo_ = 0, rb_ = 0;
};

bool StartGl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  return GlContext::Init(nullptr);
}

// Bounding box of pixels brighter than `threshold` inside [x0, x1) x [y0, y1).
struct Ink {
  int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
  int count = 0;
};
Ink FindInk(const Pixels& p, int threshold, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = p.w;
  if (y1 < 0) y1 = p.h;
  Ink k;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (p.lum(x, y) > threshold) {
        ++k.count;
        k.minX = std::min(k.minX, x), k.maxX = std::max(k.maxX, x);
        k.minY = std::min(k.minY, y), k.maxY = std::max(k.maxY, y);
      }
  return k;
}

class UiRenderTest : public UiTest {
 protected:
  explicit UiRenderTest(IVec2 screen = {540, 960}) : UiTest(screen) {}
  void SetUp() override { ASSERT_TRUE(StartGl()) << "no offscreen GL context"; }
  UiSystem& ui() { return world().Service<UiSystem>(); }
  Text* Label(Transform* parent, const std::string& s, Vec2 pos, Vec2 size, int fontSize, TextAnchor a) {
    RectTransform* rt = MakeRect(parent, "Label", pos, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText(s);
    t->SetFontSize(fontSize);
    t->SetAlignment(a);
    return t;
  }
};

TEST_F(UiRenderTest, TextGlyphsAreDrawnInsideTheirRect) {
  Canvas* c = MakeCanvas();  // 540 x 960: scale 0.5
  // Rect 600 x 200 reference units at (0, 300): pixels x 120..420, y 580..680.
  struct Case {
    TextAnchor anchor;
    const char* text;
  };
  const Case cases[] = {{TextAnchor::UpperLeft, "Lv 12"},
                        {TextAnchor::MiddleCenter, "00:30"},
                        {TextAnchor::LowerRight, "Sound: On"},
                        {TextAnchor::MiddleCenter, "データを読み込めません"}};
  Offscreen fb(540, 960);
  ASSERT_TRUE(fb.complete());
  int i = 0;
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.text);
    Text* t = Label(c->transform(), cs.text, {0, 300}, {600, 200}, 72, cs.anchor);
    harness().Step(1);
    Pixels p = fb.Draw(ui());
    p.Save("text_" + std::to_string(i++));
    Ink all = FindInk(p, 128);
    ASSERT_GT(all.count, 200) << "no glyphs drawn";
    EXPECT_GE(all.minX, 120);
    EXPECT_LE(all.maxX, 420);
    EXPECT_GE(all.minY, 580);
    EXPECT_LE(all.maxY, 680);
    int ha = int(cs.anchor) % 3, va = int(cs.anchor) / 3;
    // Ink hugs the aligned edge (glyph side bearings are a few pixels).
    if (ha == 0) {
      EXPECT_LE(all.minX - 120, 8);
    }
    if (ha == 2) {
      EXPECT_LE(420 - all.maxX, 8);
    }
    if (ha == 1) {
      EXPECT_NEAR((all.minX + all.maxX) * 0.5, 270, 6);
    }
    if (va == 0) {
      EXPECT_LE(680 - all.maxY, 14);
    }
    if (va == 2) {
      EXPECT_LE(all.minY - 580, 14);
    }
    Destroy(t->gameObject());
    harness().Step(1);
  }
}

TEST_F(UiRenderTest, WrappedTextStaysInItsColumnAndUsesMoreLines) {
  Canvas* c = MakeCanvas();
  Text* t =
      Label(c->transform(), "Can't load data Check your connection", {0, 0}, {400, 600}, 60, TextAnchor::UpperLeft);
  harness().Step(1);
  Offscreen fb(540, 960);
  Pixels p = fb.Draw(ui());
  p.Save("wrap");
  // Rect: x 170..370, y 330..630 in pixels.
  Ink k = FindInk(p, 128);
  ASSERT_GT(k.count, 200);
  EXPECT_GE(k.minX, 170);
  EXPECT_LE(k.maxX, 370);
  EXPECT_GE(k.minY, 330);
  TextLayout l = t->Layout(t->rectTransform()->rect());
  EXPECT_GE(l.lineCount, 3);
  EXPECT_FALSE(l.brokeWord);
}

struct ScreenCase {
  int w, h;
  const char* name;
};

class UiScaledCanvasTest : public ::testing::TestWithParam<ScreenCase> {};

// A reference-resolution layout drawn on a tall phone and on a tablet: a red 400 x 400 square
// in the centre, a green 100 x 100 square in the bottom-right corner and a blue strip 150 high
// across the top.
TEST_P(UiScaledCanvasTest, CanvasScalesAgainstTheReference) {
  const ScreenCase& sc = GetParam();
  engine::testing::Harness h(Screen(sc.w, sc.h));
  Paths::SetContent(GUMLAB_CONTENT);
  RegisterUiComponents();
  ASSERT_TRUE(StartGl());
  World& w = h.world();
  GameObject* cgo = w.CreateObject("Canvas");
  auto* canvas = cgo->AddComponent<Canvas>();
  cgo->AddComponent<CanvasScaler>();  // match width
  auto box = [&](const char* name, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size, Color col) {
    GameObject* g = w.CreateObject(name, cgo->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->SetAnchors(amin, amax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    g->AddComponent<Image>()->SetColor(col);
  };
  box("Red", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}, colors::red);
  box("Green", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100}, colors::green);
  box("Blue", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}, colors::blue);
  h.Step(1);
  float s = canvas->scaleFactor();
  EXPECT_NEAR(s, sc.w / 1080.f, 1e-4f);

  Offscreen fb(sc.w, sc.h);
  ASSERT_TRUE(fb.complete());
  Pixels p = fb.Draw(w.Service<UiSystem>(), colors::black);
  p.Save(std::string("scaled_") + sc.name);
  auto is = [&](int x, int y, int r, int g, int b) {
    const uint8_t* q = p.at(x, y);
    return q[0] == r && q[1] == g && q[2] == b;
  };
  int cx = sc.w / 2, cy = sc.h / 2, half = int(200 * s);
  EXPECT_TRUE(is(cx, cy, 255, 0, 0));
  EXPECT_TRUE(is(cx + half - 2, cy + half - 2, 255, 0, 0));
  EXPECT_TRUE(is(cx + half + 2, cy, 0, 0, 0));
  EXPECT_TRUE(is(cx, cy - half - 2, 0, 0, 0));
  int g = int(100 * s);
  EXPECT_TRUE(is(sc.w - 2, 1, 0, 255, 0));
  EXPECT_TRUE(is(sc.w - g + 2, g - 2, 0, 255, 0));
  EXPECT_TRUE(is(sc.w - g - 2, g / 2, 0, 0, 0));
  int strip = int(150 * s);
  EXPECT_TRUE(is(1, sc.h - 1, 0, 0, 255));
  EXPECT_TRUE(is(sc.w - 2, sc.h - strip + 2, 0, 0, 255));
  EXPECT_TRUE(is(sc.w / 2, sc.h - strip - 2, 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(UiScreens, UiScaledCanvasTest,
                         ::testing::Values(ScreenCase{1080, 2400, "1080x2400"}, ScreenCase{1536, 2048, "1536x2048"}),
                         [](const auto& info) { return std::string("s") + std::to_string(info.param.w); });

TEST_F(UiRenderTest, SlicedSpriteKeepsCornersAndGroupAlphaBlends) {
  MakeCanvas("Canvas", 0);
  Canvas* c = world().FindObjectOfType<Canvas>();
  auto sprite = Resources::Load<Sprite>("UI/Panel");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->border, Vec4(28, 28, 28, 28));
  // 800 x 400 reference units: 400 x 200 pixels centred at (270, 480).
  RectTransform* rt = MakeRect(c->transform(), "Panel", {0, 0}, {800, 400});
  auto* img = rt->gameObject()->AddComponent<Image>();
  img->SetSprite(sprite);
  img->SetType(Image::Type::Sliced);
  // A half-transparent group to the right.
  RectTransform* half = MakeRect(c->transform(), "Half", {0, -600}, {200, 200});
  half->gameObject()->AddComponent<Image>();
  half->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  harness().Step(1);
  Offscreen fb(540, 960);
  Pixels p = fb.Draw(ui(), colors::black);
  p.Save("sliced");
  EXPECT_EQ(p.lum(270, 480), 255);      // centre filled
  EXPECT_EQ(p.lum(71, 381), 0);         // the very corner is rounded away
  EXPECT_EQ(p.lum(71 + 20, 480), 255);  // the left edge is a straight full-height band
  // Corner radius stays 24 sprite pixels = 12 screen pixels however big the panel is.
  EXPECT_EQ(p.lum(71 + 14, 381 + 14), 255);
  int mid = p.lum(270, 480 - 300);
  EXPECT_NEAR(mid, 128, 2);
}

TEST_F(UiRenderTest, MeshGraphicDrawsItsTrianglesWithVertexColours) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Tri", {0, 0}, {400, 400});
  auto* m = rt->gameObject()->AddComponent<MeshGraphic>();
  // Local units (scale 0.5 -> pixels / 2): a red triangle with its corner at the pivot.
  m->SetMesh({{{0, 0}, {0, 0}, colors::red}, {{200, 0}, {0, 0}, colors::red}, {{0, 200}, {0, 0}, colors::red}},
             {0, 1, 2});
  harness().Step(1);
  Offscreen fb(540, 960);
  Pixels p = fb.Draw(ui(), colors::black);
  p.Save("mesh");
  EXPECT_EQ(p.at(270 + 10, 480 + 10)[0], 255);
  EXPECT_EQ(p.at(270 + 10, 480 + 10)[1], 0);
  EXPECT_EQ(p.at(270 + 90, 480 + 90)[0], 0);  // beyond the hypotenuse
  EXPECT_EQ(p.at(270 - 10, 480 + 10)[0], 0);  // left of the pivot
}

TEST_F(UiRenderTest, GraphicsSharingATextureBatchIntoOneDraw) {
  Canvas* c = MakeCanvas();
  for (int i = 0; i < 20; ++i)
    MakeRect(c->transform(), "Box" + std::to_string(i), {-400.f + 40 * i, 0}, {30, 30})
        ->gameObject()
        ->AddComponent<Image>();
  Label(c->transform(), "Batch", {0, 400}, {600, 200}, 80, TextAnchor::MiddleCenter);
  harness().Step(1);
  Offscreen fb(540, 960);
  fb.Draw(ui());
  // White images in one run, then the glyph page.
  EXPECT_EQ(ui().lastDrawCalls(), 2);
  EXPECT_EQ(ui().lastVertexCount(), 20 * 4 + 5 * 4);
}

TEST_F(UiRenderTest, DisabledCanvasAndZeroAlphaDrawNothing) {
  Canvas* c = MakeCanvas();
  MakeRect(c->transform(), "Box", {0, 0}, {200, 200})->gameObject()->AddComponent<Image>();
  harness().Step(1);
  Offscreen fb(540, 960);
  EXPECT_EQ(fb.Draw(ui(), colors::black).lum(270, 480), 255);
  c->SetEnabled(false);
  harness().Step(1);
  EXPECT_EQ(fb.Draw(ui(), colors::black).lum(270, 480), 0);
  c->SetEnabled(true);
  c->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
  harness().Step(1);
  EXPECT_EQ(fb.Draw(ui(), colors::black).lum(270, 480), 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A settings-style window from the stock sprites, for a look at everything together; checks
// that the slider handle and the toggle's check mark are drawn where their values put them.
TEST_F(UiRenderTest, StockWidgetsDrawWhereTheirValuesPutThem) {
  Canvas* c = MakeCanvas();
  auto sprite = [](const char* n) { return Resources::Load<Sprite>(std::string("UI/") + n); };
  RectTransform* win = MakeRect(c->transform(), "Window", {0, 0}, {900, 1000});
  auto* bg = win->gameObject()->AddComponent<Image>();
  bg->SetSprite(sprite("Panel"));
  bg->SetType(Image::Type::Sliced);
  bg->SetColor(Color::FromBytes(40, 60, 110));
  Text* title = Label(win->transform(), "Settings / 設定", {0, 380}, {800, 120}, 72, TextAnchor::MiddleCenter);
  title->raycastTarget = false;

  // Check box: button sprite with a check mark, on.
  RectTransform* box = MakeRect(win->transform(), "Sound", {-300, 150}, {120, 120});
  auto* boxImg = box->gameObject()->AddComponent<Image>();
  boxImg->SetSprite(sprite("Button"));
  boxImg->SetType(Image::Type::Sliced);
  RectTransform* check = MakeRect(box->transform(), "Check", {0, 0}, {100, 100});
  auto* checkImg = check->gameObject()->AddComponent<Image>();
  checkImg->SetSprite(sprite("Checkmark"));
  checkImg->SetColor(Color::FromBytes(30, 160, 60));
  auto* toggle = box->gameObject()->AddComponent<Toggle>();
  toggle->graphic = checkImg;
  toggle->toggleTransition = Toggle::ToggleTransition::None;
  Label(win->transform(), "Sound: On", {100, 150}, {500, 120}, 60, TextAnchor::MiddleLeft);

  // Slider at 0.25: track 600 wide, handle on a stretch area.
  RectTransform* sl = MakeRect(win->transform(), "Volume", {0, -100}, {600, 40});
  auto* track = sl->gameObject()->AddComponent<Image>();
  track->SetSprite(sprite("SliderTrack"));
  track->SetType(Image::Type::Sliced);
  track->SetColor(Color::FromBytes(200, 200, 200));
  RectTransform* area = MakeRect(sl->transform(), "Handle Area", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* handle = MakeRect(area->transform(), "Handle", {0, 0}, {80, 0}, {0, 0}, {0, 1});
  auto* himg = handle->gameObject()->AddComponent<Image>();
  himg->SetSprite(sprite("SliderHandle"));
  himg->preserveAspect = true;
  himg->SetColor(Color::FromBytes(255, 200, 40));
  auto* slider = sl->gameObject()->AddComponent<Slider>();
  slider->handleRect = handle;
  slider->SetValue(0.25f);

  RectTransform* close = MakeRect(win->transform(), "Close", {0, -380}, {400, 140});
  auto* cimg = close->gameObject()->AddComponent<Image>();
  cimg->SetSprite(sprite("Button"));
  cimg->SetType(Image::Type::Sliced);
  cimg->SetColor(Color::FromBytes(220, 80, 70));
  close->gameObject()->AddComponent<Button>();
  Label(close->transform(), "Close", {0, 0}, {400, 140}, 64, TextAnchor::MiddleCenter)->raycastTarget = false;

  harness().Step(1);
  Offscreen fb(540, 960);
  Pixels p = fb.Draw(ui());
  p.Save("widgets");
  // Handle centre: track x 120..420 in pixels, value 0.25 -> x 195, y 430.
  const uint8_t* h = p.at(195, 430);
  EXPECT_EQ(h[0], 255);
  EXPECT_EQ(h[1], 200);
  // The check mark's stroke passes through the box centre region (x 120, y 555).
  Ink greenInk;
  for (int y = 530; y < 580; ++y)
    for (int x = 95; x < 145; ++x)
      if (p.at(x, y)[1] > 120 && p.at(x, y)[0] < 80) ++greenInk.count;
  EXPECT_GT(greenInk.count, 50);
  toggle->SetIsOnWithoutNotify(false);
  harness().Step(1);
  Pixels q = fb.Draw(ui());
  int after = 0;
  for (int y = 530; y < 580; ++y)
    for (int x = 95; x < 145; ++x)
      if (q.at(x, y)[1] > 120 && q.at(x, y)[0] < 80) ++after;
  EXPECT_EQ(after, 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The canvas reaches the screen through the renderer's overlay, as in the game.
TEST_F(UiRenderTest, CanvasIsInTheRenderersScreenshot) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Box", {0, 0}, {200, 200});
  rt->gameObject()->AddComponent<Image>()->SetColor(colors::red);
  auto& rs = world().Service<RenderSystem>();
  harness().Step(1);
  ASSERT_TRUE(rs.SaveScreenshot("ui_screenshot.png"));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load("ui_screenshot.png", &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(w, 540);
  ASSERT_EQ(h, 960);
  auto at = [&](int x, int yFromBottom) { return px + (size_t(h - 1 - yFromBottom) * w + x) * 4; };
  EXPECT_EQ(at(270, 480)[0], 255);
  EXPECT_EQ(at(270, 480)[1], 0);
  EXPECT_NE(at(270 + 60, 480)[0], 255);  // outside the 100 px box
  stbi_image_free(px);
}

// Image meshes without GL: filled and aspect-kept quads.
struct FillCase {
  Image::FillMethod method;
  int origin;
  float amount;
  Rect expected;  // local rect of the drawn quad (image 200 x 100, pivot centre)
};

TEST_F(UiRenderTest, FilledAndAspectKeptImagesBuildTheirQuads) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Img", {0, 0}, {200, 100});
  auto* img = rt->gameObject()->AddComponent<Image>();
  img->SetSprite(Resources::Load<Sprite>("UI/ToggleKnob"));  // 64 x 64
  img->SetType(Image::Type::Filled);
  const FillCase cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f, Rect(-100, -50, 50, 100)},
      {Image::FillMethod::Horizontal, 1, 0.25f, Rect(50, -50, 50, 100)},
      {Image::FillMethod::Vertical, 0, 0.5f, Rect(-100, -50, 200, 50)},
      {Image::FillMethod::Vertical, 1, 1.f, Rect(-100, -50, 200, 100)},
  };
  auto quad = [&] {
    const auto& parts = img->mesh();
    if (parts.empty() || parts[0].mesh.vertices().size() != 4) return Rect(0, 0, -1, -1);
    const auto& v = parts[0].mesh.vertices();
    return Rect(v[0].position.x, v[0].position.y, v[2].position.x - v[0].position.x, v[2].position.y - v[0].position.y);
  };
  for (const auto& fc : cases) {
    img->fillMethod = fc.method;
    img->fillOrigin = fc.origin;
    img->SetFillAmount(fc.amount);
    img->SetVerticesDirty();
    EXPECT_EQ(quad(), fc.expected);
  }
  img->SetFillAmount(0);
  EXPECT_TRUE(img->mesh().empty() || img->mesh()[0].mesh.vertices().empty());
  img->SetType(Image::Type::Simple);
  img->preserveAspect = true;
  img->SetVerticesDirty();
  EXPECT_EQ(quad(), Rect(-50, -50, 100, 100));  // square sprite in a wide rect
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(UiRenderTest, RowsOfSpriteAndLabelBatchButOverlapsKeepTheirOrder) {
  Canvas* c = MakeCanvas();
  auto panel = Resources::Load<Sprite>("UI/Panel");
  for (int i = 0; i < 10; ++i) {
    RectTransform* row = MakeRect(c->transform(), "Row", {0, 800.f - 160 * i}, {800, 140});
    auto* img = row->gameObject()->AddComponent<Image>();
    img->SetSprite(panel);
    img->SetType(Image::Type::Sliced);
    img->SetColor(Color::FromBytes(60, 60, 160));
    Label(row->transform(), "Row " + std::to_string(i) + " サウンド", {0, 0}, {760, 120}, 60, TextAnchor::MiddleLeft);
  }
  harness().Step(1);
  Offscreen fb(540, 960);
  Pixels rows = fb.Draw(ui());
  rows.Save("rows");
  EXPECT_EQ(ui().lastDrawCalls(), 2);  // panels, then glyphs (Latin and CJK share pages)

  // A red box over the last label must stay above the text even though the text's page and
  // the panels could otherwise merge.
  RectTransform* cover = MakeRect(c->transform(), "Cover", {-200, 800 - 160 * 9}, {300, 140});
  cover->gameObject()->AddComponent<Image>()->SetColor(colors::red);
  harness().Step(1);
  Pixels p = fb.Draw(ui());
  p.Save("rows_cover");
  EXPECT_EQ(ui().lastDrawCalls(), 3);
  // Cover spans x 95..245, y 125..195 in pixels: all red, no glyph ink shows through.
  for (int y = 130; y < 190; y += 3)
    for (int x = 100; x < 240; x += 3) {
      const uint8_t* q = p.at(x, y);
      ASSERT_TRUE(q[0] == 255 && q[1] == 0 && q[2] == 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace uitest
