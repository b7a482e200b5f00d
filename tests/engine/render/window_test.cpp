// The windowed path: the context lives on the platform's SDL window, every frame renders, and
// the frame is copied into the window's back buffer. Runs on SDL's offscreen driver.
#include <epoxy/gl.h>

#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Renders through two GL contexts in one process: first one on the SDL window of the current
// platform, then, after a shutdown, one made by GlContext::Init(nullptr). Each half builds its own
// World with a camera and an unlit quad and checks pixels. The platform must be current before the
// first RenderSystem is requested, and each World's scope closes before the context under it is
// replaced.
TEST(WindowTest, SdlWindowGetsEveryFramePresentedAndAContextChangeIsSurvived) {
  // The final 0 keeps a value already set in the environment, so a run can choose another driver
  // from outside.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  RegisterRenderComponents();
  QualitySettings::SetTiers({{"T", 512, 1, 1, 40.f, 0.5f, true}}, 0);
  GlContext::Shutdown();  // other tests made one on a hidden window
  PlatformOptions o;
  o.width = 120;
  o.height = 200;
  o.allowOffscreen = true;
  auto platform = CreateSdlPlatform(o);
  // The current platform is global to the process, so the old one is kept here and put back once
  // the window half is done.
  Platform* previous = Platform::Current();
  Platform::SetCurrent(platform.get());
  {
    World w;
    auto& rs = w.Service<RenderSystem>();
    ASSERT_TRUE(GlContext::ready());
    EXPECT_FALSE(GlContext::offscreen());
    EXPECT_FALSE(rs.headless());
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform()->SetPosition({0, 0, -5});
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = colors::blue;
    GameObject* q = w.CreateObject("Quad");
    q->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Quad);
    auto m = std::make_shared<Material>(std::string("Unlit"));
    m->SetColor(colors::red);
    q->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    w.Frame(1.f / 60.f);
    w.Frame(1.f / 60.f);
    EXPECT_EQ(rs.framesRendered(), 2) << "a window renders every frame";
    EXPECT_EQ(rs.outputSize(), platform->screenSize());
    // For a 120 x 200 screen this is 60 x 100.
    EXPECT_EQ(rs.renderSize(), platform->screenSize() / 2) << "render scale applies to the window size";
    unsigned char px[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Pixel (2, 2) lies outside the quad, so it shows the blue clear colour, and px[2] is the blue
    // channel. The centre pixel read next lies on the red quad.
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[2], 255) << "the window's back buffer holds the frame";
    IVec2 s = platform->screenSize();
    glReadPixels(s.x / 2, s.y / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    // The swap comes after the reads because the back buffer's contents are undefined once it has
    // been swapped.
    platform->SwapBuffers();
  }
  GlContext::Shutdown();
  Platform::SetCurrent(previous);
  // Meshes and textures uploaded under the old context come back under a new one.
  ASSERT_TRUE(GlContext::Init(nullptr));
  {
    World w;
    auto& rs = w.Service<RenderSystem>();
    rs.SetOutputSize({32, 32});
    GameObject* cam = w.CreateObject("Main Camera");
    cam->transform()->SetPosition({0, 0, -5});
    cam->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    GameObject* q = w.CreateObject("Quad");
    q->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Quad);
    auto m = std::make_shared<Material>(std::string("Unlit"));
    m->SetColor(colors::green);
    q->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    ASSERT_TRUE(rs.RenderFrame(false));
    std::vector<uint8_t> out;
    IVec2 size;
    ASSERT_TRUE(rs.ReadPixels(out, size));
    // Byte offset of pixel (16, 16) in a 32-wide RGBA image: (16 * 32 + 16) * 4 = 2112, so green
    // is byte 2113.
    size_t mid = (size_t(16) * 32 + 16) * 4;
    EXPECT_EQ(out[mid + 1], 255);
    EXPECT_EQ(out[mid + 0], 0);
  }
}

}  // namespace
}  // namespace engine::rendertest
