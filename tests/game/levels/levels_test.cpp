// The shipped levels: every entry of the level list builds from its template without errors and
// is well formed; no level completes by itself; the solving script of each level completes it;
// a saw really tears a gum that crosses it; and falling bodies are heard landing.
//
// The solving scripts (tests/e2e/solutions/Level_NNN.jsonl) come from the plans in
// tools/levels/plans: GUMLAB_WRITE_SOLUTIONS=1 writes them from the plans (and still checks that
// they complete their levels); without it the committed scripts are played, and each event must
// stay within 0.004 of the screen (2 pixels across a 540-wide screen) of what the plan gives on
// the level as it is now.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/core/event_emitter.h"
#include "game/core/level.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"
#include "game/gimmicks/explosives.h"
#include "game/gimmicks/goal_zone.h"
#include "game/gimmicks/level_variants.h"
#include "game/gimmicks/object_sound_source.h"
#include "game/links/links.h"
#include "game/ui/ui_manager.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

std::vector<std::string> LevelPaths() {
  levels::RegisterAll();
  auto list = Resources::Load<Moldwork::LevelMasterData>("Data/LevelMasterData");
  return list ? list->LeveList() : std::vector<std::string>{};
}

bool InMask(uint32_t mask, int layer) { return layer >= 0 && (mask & (1u << layer)) != 0; }

// Frozen position z: the levels' bodies and the centres of the figures' parts stay in the play plane.
constexpr int kFrozenZ = 8;

}  // namespace

// The game reads the same list the suites here are sized by, and the generator numbers it in
// order, one plan per level.
TEST(Levels, TheListNumbersTheLevelsInOrder) {
  auto paths = LevelPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths, levels::LevelList());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i], fmt::format("Local/Resources/Level_{:03d}", i + 1));
    EXPECT_TRUE(std::ifstream(levels::PlanPath(static_cast<int>(i) + 1)).good()) << paths[i] << " has no plan";
  }
}

// Each template on its own: it instantiates and runs a second with no error or warning, has its
// level, its link manager wired to the gum prefabs, and goal zones whose targets can move.
TEST(Levels, EveryTemplateBuildsAndIsWellFormed) {
  auto paths = LevelPaths();
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    levels::RegisterAll();
    engine::testing::Harness h;
    std::vector<std::string> complaints;
    int id = Log::Subscribe([&](const std::string& t, const std::string&, LogKind k) {
      if (k == LogKind::Error || k == LogKind::Exception || k == LogKind::Warning) complaints.push_back(t);
    });
    auto t = Resources::Load<Template>(path);
    ASSERT_TRUE(t) << "missing";
    const Json authored = t->doc;
    GameObject* root = nullptr;
    EXPECT_NO_THROW(root = InstantiateOrThrow(t));
    ASSERT_TRUE(root);
    h.Step(60);
    Log::Unsubscribe(id);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    // The cache hands the same document to every later load of the level: building reads it only.
    EXPECT_EQ(t->doc, authored);

    EXPECT_TRUE(root->GetComponent<Moldwork::LocalLevel>());
    auto gums = root->GetComponentsInChildren<GumManager>();
    ASSERT_EQ(gums.size(), 1u);
    GumManager* gm = gums[0];
    EXPECT_TRUE(gm->container && gm->masterLineRenderer && gm->linkMaterial && gm->linkPrefab && gm->pointPrefab);
    EXPECT_TRUE(gm->removeEffect && gm->tearEffect);
    EXPECT_EQ(gm->lineLayerMask, 1u << Layers::NameToLayer("Line"));
    EXPECT_FALSE(InMask(gm->layerMask, Layers::NameToLayer("Line")));
    // The authored links exist from the start.
    EXPECT_EQ(gm->liveLinkCount(), static_cast<int>(gm->initLinkDataList.size()));

    // Something for the player to achieve: a goal zone, or an enemy to beat.
    EXPECT_FALSE(root->GetComponentsInChildren<Moldwork::ILevelCompleteCondition>().empty());
    auto goals = root->GetComponentsInChildren<GoalZone>();
    // A figure can be linked by any part and stays in the play plane like the level's bodies,
    // whatever pulls it (a golem's parts are its manager's).
    for (FragileRagdoll* f : root->GetComponentsInChildren<FragileRagdoll>()) {
      if (f->IsGolem()) continue;
      SCOPED_TRACE(f->gameObject()->name());
      EXPECT_TRUE(f->IsAlive);
      for (auto& part : f->Rigidbodies()) {
        ASSERT_TRUE(part);
        EXPECT_TRUE(InMask(gm->layerMask, part->gameObject()->layer()))
            << part->gameObject()->name() << " cannot be linked";
        EXPECT_EQ(part->constraints() & kFrozenZ, kFrozenZ)
            << part->gameObject()->name() << " can leave the play plane";
      }
    }
    for (GoalZone* g : goals) {
      SCOPED_TRACE(g->gameObject()->name());
      EXPECT_FALSE(InMask(gm->layerMask, g->gameObject()->layer())) << "a goal zone must not catch presses";
      auto* c = g->GetComponent<Collider>();
      ASSERT_TRUE(c);
      EXPECT_TRUE(c->isTrigger());
      ASSERT_FALSE(g->targets.empty());
      for (auto& target : g->targets) {
        ASSERT_TRUE(target);
        // Held bodies move once the gum or their launcher lets them go.
        auto launchers = root->GetComponentsInChildren<Launcher>();
        bool launched = std::any_of(launchers.begin(), launchers.end(),
                                    [&](Launcher* l) { return l->contentRigidbody.get() == target.get(); });
        bool canMove = !target->isKinematic() || target->GetComponent<ReleaseByLink>() || launched;
        EXPECT_TRUE(canMove) << target->gameObject()->name() << " can never reach the goal";
        EXPECT_FALSE(g->IsReached()) << target->gameObject()->name() << " starts in its goal";
      }
    }
    // Masses come in plain bodies of 20 kg, the weight that makes the gum's pull a visible
    // stretch (tools/levels/README.md); a level uses half a plain body to five of them.
    for (auto* body : root->GetComponentsInChildren<Rigidbody>()) {
      if (body->isKinematic() && !body->GetComponent<ReleaseByLink>()) continue;
      // Whatever moves sounds when it strikes something, as its material does.
      auto* sound = body->GetComponent<ObjectSoundSource>();
      EXPECT_TRUE(sound && sound->ObjectMaterial()) << body->gameObject()->name() << " strikes without a sound";
      EXPECT_GE(body->mass(), 10.f) << body->gameObject()->name();
      EXPECT_LE(body->mass(), 100.f) << body->gameObject()->name();
    }
    for (auto* saw : root->GetComponentsInChildren<CuttingEvent>()) {
      EXPECT_EQ(saw->gameObject()->layer(), Layers::NameToLayer("Cutter"));
      EXPECT_FALSE(InMask(gm->layerMask, saw->gameObject()->layer())) << "a saw must not be linkable";
    }
    Destroy(root);
    h.Step(1);
  }
}

TEST(Levels, TheLinkPrefabIsACuttableLine) {
  levels::RegisterAll();
  engine::testing::Harness h;
  auto t = Resources::Load<Template>("Prefabs/Gum/Link");
  ASSERT_TRUE(t);
  GameObject* line = InstantiateOrThrow(t);
  EXPECT_EQ(line->tag(), "Gum");
  EXPECT_EQ(line->layer(), Layers::NameToLayer("Line"));
  EXPECT_TRUE(line->GetComponent<LineRenderer>());
  auto* cap = line->GetComponent<CapsuleCollider>();
  ASSERT_TRUE(cap);
  EXPECT_TRUE(cap->isTrigger());
  EXPECT_FALSE(line->GetComponent<Rigidbody>()) << "a link line is a body-less collider";
}

class LevelPlay : public ::testing::TestWithParam<int> {};

bool InHiddenCrew(const FragileRagdoll* f) {
  for (FragileSwitch* sw : f->gameObject()->world()->FindObjectsOfType<FragileSwitch>())
    for (GameObject* crew : {sw->common.get(), sw->lite.get()})
      if (crew && !crew->activeSelf() && f->transform()->IsChildOf(crew->transform())) return true;
  return false;
}

// Left alone, a level never completes: its goals need the player. Nor is it lost.
TEST_P(LevelPlay, DoesNotCompleteWithoutInput) {
  LevelSession s(GetParam() - 1);
  ASSERT_TRUE(s.WaitForLevel());
  s.harness().Step(600);
  EXPECT_EQ(s.completed(), 0);
  EXPECT_FALSE(s.levelRoot()->GetComponent<Moldwork::LocalLevel>()->WasLost());
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
  for (GoalZone* g : s.harness().world().FindObjectsOfType<GoalZone>()) EXPECT_EQ(g->reachedCount(), 0);
}

// The solving script completes the level, every gesture doing what its plan step says, and
// the level never says it is lost on the way.
TEST_P(LevelPlay, TheSolvingScriptCompletesIt) {
  const int n = GetParam();
  const bool write = std::getenv("GUMLAB_WRITE_SOLUTIONS") != nullptr;
  Json plan = levels::LoadJson(levels::PlanPath(n));
  std::optional<InputScript> committed;
  if (!write) {
    ASSERT_NO_THROW(committed = InputScript::Load(levels::SolutionPath(n)))
        << "no solving script: run with GUMLAB_WRITE_SOLUTIONS=1";
  }
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  auto result = levels::RunPlan(s, plan, committed ? &*committed : nullptr);
  for (auto& p : result.problems) ADD_FAILURE() << p;
  ASSERT_TRUE(result.problems.empty()) << "regenerate with GUMLAB_WRITE_SOLUTIONS=1 if the level changed on purpose";
  int64_t end = s.harness().frame();
  EXPECT_EQ(s.completed(), 0) << "completed before the last gesture";
  EXPECT_TRUE(s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter))
      << "not complete " << result.framesAfter << " frames after the last gesture";
  EXPECT_FALSE(s.levelRoot()->GetComponent<Moldwork::LocalLevel>()->WasLost()) << "lost on its solving run";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
  // A level with figures is won by beating every one of them, counted down to 0 on the HUD.
  // A crew switch's hidden crew does not play.
  auto figures = s.levelRoot()->gameObject()->GetComponentsInChildren<FragileRagdoll>(true);
  std::erase_if(figures, [](FragileRagdoll* f) { return InHiddenCrew(f); });
  for (FragileRagdoll* f : figures) EXPECT_FALSE(f->IsAlive) << f->gameObject()->name() << " still stands";
  if (!figures.empty()) {
    auto* hud = dynamic_cast<UiManager*>(Moldwork::MainSystem::Singleton()->GetUiManager());
    ASSERT_TRUE(hud && hud->enemyCounterText);
    EXPECT_TRUE(hud->enemyCounter->activeInHierarchy());
    EXPECT_EQ(hud->enemyCounterText->text(), "0");
  }
  RecordProperty("completedAtFrame", static_cast<int>(s.harness().frame()));
  if (write) {
    std::ofstream out(levels::SolutionPath(n), std::ios::trunc);
    for (auto& l : result.lines) out << l << "\n";
    ASSERT_TRUE(out.good());
    std::printf("wrote %s: %zu events, last gesture at frame %lld, complete at %lld\n", levels::SolutionPath(n).c_str(),
                result.lines.size(), static_cast<long long>(end), static_cast<long long>(s.harness().frame()));
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlay, ::testing::Range(1, levels::LevelCount() + 1),
                         [](const auto& info) { return fmt::format("Level_{:03d}", info.param); });

// The gear opening the settings window in the middle of a drag ends the drag as a release: the
// gum is made, and no preview stays on screen behind the window.
TEST(Levels, OpeningTheSettingsDuringADragMakesTheLink) {
  LevelSession s(0);
  ASSERT_TRUE(s.WaitForLevel());
  auto script = InputScript::Load(levels::SolutionPath(1));
  const auto& events = script.events();
  ASSERT_GE(events.size(), 3u);
  ASSERT_EQ(events.back().kind, InputScriptEvent::Kind::Up);
  auto& h = s.harness();
  h.Step(static_cast<int>(events.front().frame) - 1 - static_cast<int>(h.frame()));
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (i == 0)
      h.Down(events[i].position);
    else
      h.Move(events[i].position);
    h.Step(2);
  }
  h.Move(events.back().position);  // over the peg, still held
  h.Step(2);
  GumManager* gm = s.gum();
  ASSERT_TRUE(gm);
  ASSERT_TRUE(gm->keepHit) << "the press did not hold the ball";
  ASSERT_EQ(gm->liveLinkCount(), 0);
  auto mains = h.world().FindObjectsOfType<Moldwork::MainSystem>();
  ASSERT_EQ(mains.size(), 1u);
  mains.front()->OpenSettingUi();
  EXPECT_EQ(gm->liveLinkCount(), 1);
  EXPECT_FALSE(gm->keepHit);
  EXPECT_TRUE(mains.front()->IsOpenSettingUi());
  h.Step(2);
  ASSERT_TRUE(gm->masterLineRenderer);
  EXPECT_FALSE(gm->masterLineRenderer->gameObject()->activeSelf()) << "the preview line stays behind the window";
  EXPECT_EQ(gm->liveLinkCount(), 1);
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

// What falls and strikes sounds: in the topple level's solution the guard, the weight and the star
// land in the pit, and each landing plays its material's impact sound through the main system.
TEST(Levels, ImpactsPlayTheirMaterialsSounds) {
  LevelSession s(5);
  ASSERT_TRUE(s.WaitForLevel());
  std::vector<std::string> sounding;
  auto id = Moldwork::EventEmitter::Singleton().On<ObjectSoundSource::SoundEventData>(
      [&](const SoundEventData& d) { sounding.push_back(d.Target ? d.Target->gameObject()->name() : "?"); });
  auto result = levels::RunPlan(s, levels::LoadJson(levels::PlanPath(6)), nullptr);
  s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter);
  Moldwork::EventEmitter::Singleton().Off<ObjectSoundSource::SoundEventData>(id);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  std::set<std::string> heard(sounding.begin(), sounding.end());
  EXPECT_TRUE(heard.count("Weight")) << "the iron weight landed without a sound";
  EXPECT_TRUE(heard.count("Star")) << "the star landed without a sound";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

// Level 4's straight gum runs through its saw: the blade tears it at once, with the tear burst.
TEST(Levels, TheSawTearsAGumThatCrossesIt) {
  LevelSession s(3);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan = Json::parse(R"({"steps": [{"wait": 30},
      {"link": [{"body": "Ball"}, {"body": "GoalPeg"}], "dragFrames": 8}]})");
  GumManager* gm = s.gum();
  ASSERT_TRUE(gm);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  ASSERT_EQ(gm->liveLinkCount(), 1);
  s.harness().Step(2);
  EXPECT_EQ(gm->liveLinkCount(), 0) << "the saw did not cut the gum";
  EXPECT_GT(gm->tearEffect->particleCount(), 0) << "no tear burst";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}
