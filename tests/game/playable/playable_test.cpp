// The playable pieces on a real offscreen GL context: the shadow camera writing one buffer
// while the other is read, the refusals of a short or missing buffer, vector text, the
// runtime calls (the end reported once), and the flow from a finished level to the install call.
#include "game/playable/playable.h"

#include "engine/core/log.h"
#include "game/core/level.h"
#include "sdk/playable_runtime.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using PlayableUtilities::DoubleBuffer;
using Utilities::ShadowCaster;

namespace {

// Steps small scenes by hand and checks what the playable pieces leave behind: shader globals,
// camera targets, pixels and the runtime's call counters. The shadow tests share a fixture that
// hangs camera, buffer and caster on one object, and each test then calls Step before Render so
// the components have updated when the frame is drawn. A log subscription scoped to a block counts
// the warnings raised inside it. The runtime tests clear the run state at both ends, because it
// outlives a single harness.
struct Warnings {
  int count = 0, id;
  Warnings() {
    // The callback captures this, so an instance has to stay where it was built until its
    // destructor unsubscribes.
    id = Log::Subscribe([this](const std::string&, const std::string&, LogKind k) { count += k == LogKind::Warning; });
  }
  ~Warnings() { Log::Unsubscribe(id); }
};

class ShadowTest : public rendertest::RenderFixture {
 protected:
  Camera* shadowCam = nullptr;
  ShadowCaster* caster = nullptr;
  DoubleBuffer* buffer = nullptr;

  // Puts the whole rig in place before the caller's first Step. The textures argument sets how
  // many 64x64 textures the buffer is asked for: 2 gives a usable pair, while 0 and 1 are the
  // refused cases.
  void Build(bool doubleBuffer, int textures) {
    MakeCamera({0, 0, -10});
    GameObject* go = world().CreateObject("ShadowCamera");
    go->transform()->SetPosition({0, 10, 0});
    go->transform()->SetEulerAngles({90, 0, 0});
    shadowCam = go->AddComponent<Camera>();
    shadowCam->depth = -5;
    buffer = go->AddComponent<DoubleBuffer>();
    buffer->renderTextureSizes.assign(static_cast<size_t>(textures), Vec2(64, 64));
    buffer->Build();
    caster = go->AddComponent<ShadowCaster>();
    caster->_shadowCasterCamera.Reset(shadowCam);
    caster->_doubleBuffer.Reset(buffer);
    caster->_enabledDoubleBuffer = doubleBuffer;
    caster->_shadowColor = Color(0.1f, 0.2f, 0.3f, 1);
    caster->shadowRenderTextureSize = {32, 32};
  }
};

TEST_F(ShadowTest, TheCameraWritesOneBufferWhileTheShadersReadTheOther) {
  Build(true, 2);
  h_->Step();
  Render();
  ASSERT_TRUE(caster->UsesDoubleBuffer());
  EXPECT_EQ(Shader::GetGlobalColor("_ShadowColor"), Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_ShadowAreaFade"), 0.05f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(ShadowCaster::kPlayableRuntimeGlobal), 0.f);
  // With two textures a changed index means the other one, so three frames put each texture in
  // both roles at least once.
  for (int frame = 0; frame < 3; ++frame) {
    int before = buffer->CurrentWriteIndex();
    h_->Step();
    Render();
    EXPECT_NE(buffer->CurrentWriteIndex(), before);
    EXPECT_EQ(shadowCam->targetTexture, buffer->Write());
    EXPECT_EQ(Shader::GetGlobalTexture("_ShadowCasterTexture"), buffer->Read());
    EXPECT_NE(buffer->Read(), buffer->Write());
  }
  // The matrix reaches the shaders as four vectors, one per column: the global ending in _2 has to
  // hold m[2][0] to m[2][3].
  Mat4 m = shadowCam->projectionMatrix() * shadowCam->worldToCameraMatrix();
  for (int c = 0; c < 4; ++c) {
    Vec4 v = Shader::GetGlobalVector("_ShadowCasterMatrixViewProjection_" + std::to_string(c));
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(v[r], m[c][r], 1e-5f) << c << "," << r;
  }
  caster->SetShadowAmount(0);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_ShadowAmount"), 0.f);
  // Read after the amount drops to zero, so it is the index that the following frames must leave
  // alone.
  int index = buffer->CurrentWriteIndex();
  h_->Step(2);
  Render();
  EXPECT_FALSE(shadowCam->enabled());
  EXPECT_EQ(buffer->CurrentWriteIndex(), index);  // no render, no swap
}

TEST_F(ShadowTest, AShortOrMissingBufferIsRefusedAndTheSingleTextureUsed) {
  for (int textures : {0, 1}) {
    // Subscribed before Build so that a refusal logged while the buffer is being built is counted
    // too.
    Warnings w;
    Build(true, textures);
    h_->Step(2);
    Render();
    EXPECT_FALSE(buffer->IsValid());
    EXPECT_EQ(buffer->Write(), nullptr);
    EXPECT_FALSE(caster->UsesDoubleBuffer());
    EXPECT_GE(w.count, 2) << textures;  // the buffer's refusal and the caster's
    ASSERT_TRUE(caster->ShadowRenderTexture());
    EXPECT_EQ(shadowCam->targetTexture, caster->ShadowRenderTexture());
    EXPECT_EQ(Shader::GetGlobalTexture("_ShadowCasterTexture"), caster->ShadowRenderTexture());
    // Camera, buffer and caster sit on the same object, so one Destroy clears the rig before the
    // next round builds its own.
    world().Destroy(caster->gameObject());
    h_->Step();
  }
  Build(true, 2);
  caster->_doubleBuffer.Reset();
  // Counting starts after a valid two-texture build, which leaves only the caster's complaint
  // about the cleared reference. Exactly one over two steps means it does not repeat each frame.
  Warnings w;
  h_->Step(2);
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(shadowCam->targetTexture, caster->ShadowRenderTexture());
}

// A receiver facing the camera, half of it behind a caster that only the shadow camera sees:
// that half comes out darker, the other half as lit.
TEST_F(ShadowTest, TheReceiverDarkensWhereTheCasterCoversIt) {
  Utilities::RegisterShadowReceiverShader();
  Camera* main = MakeCamera({0, 0, -10});
  main->cullingMask = ~(1u << 9);
  MakeSun({0, 0, 0}, 1.f);
  auto receiver = Mat(ShadowCaster::kReceiverShader, Color(0.8f, 0.8f, 0.8f, 1));
  MeshRenderer* wall = MakeMesh(PrimitiveType::Quad, {0, 0, 2}, receiver, Vec3(0), Vec3(20, 20, 1));
  wall->gameObject()->SetLayer(8);
  // Centred at x = -5 and 10 wide, the cube spans x from -10 to 0, the left half of the 20-wide
  // wall.
  MeshRenderer* blocker =
      MakeMesh(PrimitiveType::Cube, {-5, 0, 0}, Mat("Unlit", colors::black), Vec3(0), Vec3(10, 30, 1));
  blocker->gameObject()->SetLayer(9);
  Build(true, 2);
  // Build aims the shadow camera straight down; here it has to look along z to see the blocker in
  // front of the wall.
  shadowCam->transform()->SetPosition({0, 0, -10});
  shadowCam->transform()->SetEulerAngles({0, 0, 0});
  shadowCam->orthographic = true;
  shadowCam->orthographicSize = 10;
  shadowCam->cullingMask = 1u << 9;
  shadowCam->clearFlags = CameraClearFlags::SolidColor;
  shadowCam->backgroundColor = Color(1, 1, 1, 0);
  caster->_shadowAmount = 0.8f;
  caster->_shadowColor = Color(0, 0, 0, 1);
  // The texture being read is not the one being written, so it takes more than one frame before
  // the shaders see the blocker.
  for (int i = 0; i < 3; ++i) {
    h_->Step();
    Render();
  }
  rendertest::Rgba shaded = AtFrac(0.25f, 0.5f), lit = AtFrac(0.75f, 0.5f);
  EXPECT_LT(shaded.lum() * 2, lit.lum()) << rendertest::Str(shaded) << " vs " << rendertest::Str(lit);
  // The ratio alone would pass on a nearly black image, for example 2 against 5, so the lit half
  // needs a floor of its own.
  EXPECT_GT(lit.lum(), 60) << rendertest::Str(lit);
}

TEST(PlayableSupportTest, VectorsAsText) {
  EXPECT_EQ(PlayableSupport::ToString(Vec2(1.5f, -2), ".2f"), "(1.50, -2.00)");
  EXPECT_EQ(PlayableSupport::ToString(Vec3(1, 2, 3), ""), "(1, 2, 3)");
  // The constructor takes w first while the text puts it last. 0.25 lies exactly between two
  // one-digit values and rounds to the even digit, giving 0.2.
  EXPECT_EQ(PlayableSupport::ToString(Quat(1, 0.25f, 0, 0), ".1f"), "(0.2, 0.0, 0.0, 1.0)");
  // An unusable format falls back to the plain form that an empty one gives.
  EXPECT_EQ(PlayableSupport::ToString(Vec2(0.5f, 1), "not a spec"), "(0.5, 1)");
}

TEST(PlayableRuntimeUtilsTest, EveryEndAsksForTheInstallPageButReportsTheEndOnce) {
  engine::testing::Harness h;
  PlayableRuntimeUtils::ResetRun();
  auto& rt = h.world().Service<sdk::PlayableRuntime>();
  rt.SetOpener([](const std::string&) { return true; });
  PlayableRuntimeUtils::InstallGame();
  PlayableRuntimeUtils::EndGame();
  PlayableRuntimeUtils::EndGame();
  // One InstallGame and two EndGame calls make three requests; only the first EndGame adds to the
  // ended count.
  EXPECT_EQ(rt.installRequests(), 3);
  EXPECT_EQ(rt.gameEndedCalls(), 1);
  EXPECT_TRUE(PlayableRuntimeUtils::HasEnded());
  PlayableRuntimeUtils::ResetRun();
}

TEST(PlayableFlowTest, AFinishedLevelEndsThePlayableAfterItsDelay) {
  engine::testing::Harness h;
  PlayableRuntimeUtils::ResetRun();
  auto& rt = h.world().Service<sdk::PlayableRuntime>();
  auto* level = h.world().CreateObject("Level")->AddComponent<Moldwork::PlayableLevel>();
  auto* flow = h.world().CreateObject("Flow")->AddComponent<PlayableFlow>();
  flow->endDelay = 0.5f;
  h.Step(30);
  // The test never assigns the level, so the flow has to find it by itself during these frames.
  EXPECT_EQ(flow->level.get(), level);
  EXPECT_EQ(rt.installRequests(), 0);
  level->IsFinished = true;
  // 20 frames must stay short of the 0.5 s delay and up to 30 more must reach it; at 60 frames per
  // second that is about 0.33 s and 0.83 s.
  h.Step(20);
  EXPECT_FALSE(flow->Ended());
  ASSERT_TRUE(h.StepUntil([&] { return flow->Ended(); }, 30));
  EXPECT_EQ(rt.installRequests(), 1);
  EXPECT_EQ(rt.gameEndedCalls(), 1);
  h.Step(30);
  EXPECT_EQ(rt.installRequests(), 1);
  PlayableRuntimeUtils::ResetRun();
}

}  // namespace
