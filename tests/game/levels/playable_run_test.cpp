// The playable-ad build's scene played to its end without a main system: the finger shows the
// first gesture, the first touch hides it, the people on the level animate from the scene's own
// clip list, the shadow camera writes its double buffer, and the solved level ends the playable
// with one install call and one end report to the runtime. The gestures it plays are the input
// script tests/e2e/playable.sh plays through the built game (GUMLAB_WRITE_SOLUTIONS=1 rewrites
// it; otherwise the committed script must be what the run gives).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/testing/harness.h"
#include "game/characters/npc.h"
#include "game/core/main_system.h"
#include "game/links/gum_manager.h"
#include "game/playable/playable.h"
#include "game/ui/tutorial_ui.h"
#include "sdk/playable_runtime.h"
#include "tests/game/levels/level_play.h"

using namespace engine;

namespace {

struct PlayableRun : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  void SetUp() override {
    levels::RegisterAll();
    PlayableRuntimeUtils::ResetRun();
    h = std::make_unique<engine::testing::Harness>();
    ASSERT_NE(InstantiatePath("Scenes/Playable"), nullptr);
  }
  void TearDown() override { PlayableRuntimeUtils::ResetRun(); }
  template <class T>
  T* Find() {
    return h->world().FindObjectOfType<T>();
  }
  Rigidbody* Body(const std::string& name) {
    for (Rigidbody* b : h->world().FindObjectsOfType<Rigidbody>())
      if (b->gameObject()->name() == name) return b;
    return nullptr;
  }
  Vec2 Fraction(Vec3 world) {
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    IVec2 size = h->platform().screenSize();
    return {s.x / float(size.x), s.y / float(size.y)};
  }
  // Input for the next frame, recorded as a script line (the app feeds frame N before running it).
  void Emit(const char* kind, Vec2 f) {
    f = {std::round(f.x * 10000) / 10000, std::round(f.y * 10000) / 10000};
    lines.push_back(
        fmt::format(R"({{"frame": {}, "event": "{}", "x": {:.4f}, "y": {:.4f}}})", h->frame() + 1, kind, f.x, f.y));
    if (kind[0] == 'd') h->Down(f);
    if (kind[0] == 'm') h->Move(f);
    if (kind[0] == 'u') h->Up(f);
  }
  void Drag(Vec3 from, Vec3 to) {
    Emit("down", Fraction(from));
    h->Step(1);
    for (int i = 1; i <= 8; ++i) {
      Emit("move", Fraction(from + (to - from) * (float(i) / 8)));
      h->Step(2);
    }
    Emit("up", Fraction(to));
    h->Step(1);
  }
  std::vector<std::string> lines;
  std::optional<Vec3> GumMiddle(GumManager* gm, Rigidbody* a, Rigidbody* b) {
    for (auto& l : gm->links) {
      bool joins = (l->RigidbodyA.get() == a && l->RigidbodyB.get() == b) ||
                   (l->RigidbodyA.get() == b && l->RigidbodyB.get() == a);
      if (joins && l->LineRenderer) return (l->LineRenderer->GetPosition(0) + l->LineRenderer->GetPosition(1)) * 0.5f;
    }
    return std::nullopt;
  }
};

TEST_F(PlayableRun, SolvedWithoutAMainSystemItEndsWithTheInstallCall) {
  auto& rt = h->world().Service<sdk::PlayableRuntime>();
  h->Step(40);
  ASSERT_EQ(Moldwork::MainSystem::Singleton(), nullptr);
  auto* tutorial = Find<TutorialUI>();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_TRUE(tutorial->IsShowing());
  for (NPC* p : h->world().FindObjectsOfType<NPC>()) {
    Animator* a = p->GetComponentInChildren<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->hasClip()) << p->gameObject()->name() << " does not animate";
  }
  auto* caster = Find<Utilities::ShadowCaster>();
  ASSERT_NE(caster, nullptr);
  EXPECT_TRUE(caster->UsesDoubleBuffer());

  GumManager* gm = Find<GumManager>();
  Rigidbody *ball = Body("Ball"), *goal = Body("GoalPeg"), *top = Body("TopPeg");
  ASSERT_TRUE(gm && ball && goal && top);
  Drag(ball->transform()->position(), goal->transform()->position());
  EXPECT_FALSE(tutorial->IsShowing());
  ASSERT_EQ(gm->links.size(), 2u);
  h->Step(120);
  auto middle = GumMiddle(gm, ball, top);
  ASSERT_TRUE(middle);
  Emit("down", Fraction(*middle));
  h->Step(3);
  Emit("up", Fraction(*middle));
  h->Step(1);
  ASSERT_EQ(gm->links.size(), 1u);
  auto* flow = Find<PlayableFlow>();
  ASSERT_TRUE(h->StepUntil([&] { return flow->Ended(); }, 600));
  EXPECT_FALSE(flow->level->IsFailed);
  EXPECT_EQ(rt.installRequests(), 1);
  EXPECT_EQ(rt.gameEndedCalls(), 1);

  std::string path = levels::SourcePath("tests/e2e/solutions/Playable.jsonl");
  std::string text;
  for (auto& l : lines) text += l + "\n";
  if (std::getenv("GUMLAB_WRITE_SOLUTIONS")) {
    std::ofstream(path, std::ios::trunc) << text;
  } else {
    std::stringstream committed;
    committed << std::ifstream(path).rdbuf();
    EXPECT_EQ(committed.str(), text) << path << " is not what the run gives: run with GUMLAB_WRITE_SOLUTIONS=1";
  }
}

}  // namespace
