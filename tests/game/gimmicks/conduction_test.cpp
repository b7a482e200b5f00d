// Electric conduction through real triggers: power walks the contact graph one conductor update
// per hop, dies out the same way, circulates in a loop, draws internal bolts between exactly two
// terminals, and a bolt burns what it touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/abtests/ab_test_manager.h"
#include "game/abtests/ab_test_units.h"
#include "game/audio_input/full_screen_input.h"
#include "game/audio_input/input_handler_wrapper.h"
#include "game/characters/characters.h"
#include "game/core/main_system.h"
#include "game/gimmicks/gimmicks.h"
#include "tests/game/characters/character_test_support.h"
#include "tests/support/quiet_level.h"

using namespace engine;

namespace {

// Only PlaySe is recorded. Calls to PlaySeIfLouder are accepted with 0 but left out, so sounds
// that arrive that way do not disturb the counts in these tests.
class RecordingSoundPlayer : public Behaviour, public Moldwork::ISoundPlayer {
 public:
  std::vector<std::string> played;
  int PlaySe(const std::string& name, float volume, bool, bool, float, float, bool) override {
    played.push_back(name);
    return 0;
  }
  int PlaySeIfLouder(const std::string& name, float, float, bool) override { return 0; }
  bool SoundEnabled() const override { return true; }
  void HandleToggleSound() override {}
  const char* TypeName() const override { return "RecordingSoundPlayer"; }
};

// SetUp builds the main system but does not run it. Each test places its conductors first and then
// calls Start, so they take part from the first frame.
struct Conduction : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  RecordingSoundPlayer* player = nullptr;
  GameObject* root = nullptr;

  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterGameCharactersComponents();
    RegisterGameGimmicksComponents();
    PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
    Random::InitState(1);
    root = h->world().CreateObject("Main");
    root->AddComponent<Moldwork::CoroutioneManager>();
    root->AddComponent<Moldwork::MainSystem>();
    player = root->AddComponent<RecordingSoundPlayer>();
    auto* in = h->world().CreateObject("Input", root->transform());
    in->AddComponent<Moldwork::InputHandlerWrapper>()->inputHandler.Reset(
        in->AddComponent<Corvel::FullScreenInputHandler>());
    h->world().CreateObject("QuietLevel", root->transform())->AddComponent<testsupport::QuietLevel>();
  }
  // The switch flag is static and outlives the world, so it is cleared here to keep one test's
  // colour setting out of the next.
  void TearDown() override {
    ElecColorSwitch::IS_ACTIVE = false;
    h.reset();
  }
  // A failed ASSERT in here leaves only this helper, not the test that called it. The wait may use
  // several frames, so tests count their own steps from its return.
  void Start() {
    ASSERT_TRUE(h->StepUntil([] { return Moldwork::MainSystem::Singleton() != nullptr; }, 10));
  }

  // A conductor ball from the shipped template, with `terminals` entry points along x.
  Conductor* Ball(const char* name, Vec3 at, bool generator = false, int terminals = 0) {
    GameObject* g = InstantiatePath("Prefabs/Gimmicks/ConductorBall");
    EXPECT_TRUE(g);
    g->SetName(name);
    g->transform()->SetPosition(at);
    // Kinematic balls stay exactly where a test puts them, so positions alone decide who touches
    // whom.
    if (auto* rb = g->GetComponent<Rigidbody>()) rb->SetIsKinematic(true);
    auto* c = g->GetComponent<Conductor>();
    c->isSelfPowerGeneration = generator;
    for (int i = 0; i < terminals; ++i) {
      GameObject* t = h->world().CreateObject("Terminal", g->transform());
      // Terminals stand 0.3 apart starting at -0.3: two of them land at x = -0.3 and 0, and a
      // third at 0.3.
      t->transform()->SetLocalPosition({-0.3f + 0.3f * static_cast<float>(i), 0, 0});
      c->entryPoints.emplace_back(t->transform());
    }
    return c;
  }
  int Plays(const std::string& name) const {
    return static_cast<int>(std::count(player->played.begin(), player->played.end(), name));
  }
};

// Created from the end of the chain, so each conductor updates before its supplier in a frame
// and every hop takes one frame.
TEST_F(Conduction, PowerSpreadsAndDiesOutOneHopPerUpdate) {
  // Neighbours 1.1 apart touch, while C and G at 2.2 do not, so power can reach C only through B.
  // The stay counts of 1 and 2 below confirm this before any power flows.
  Conductor* c = Ball("C", {2.2f, 0, 0});
  Conductor* b = Ball("B", {1.1f, 0, 0});
  Conductor* g = Ball("G", {0, 0, 0});
  Start();
  h->Step(2);
  ASSERT_EQ(g->StayCount(), 1);
  ASSERT_EQ(b->StayCount(), 2);
  EXPECT_FALSE(b->IsPowerOn());
  g->StartPowerGeneration();
  // In this frame C and B update while B is still unpowered, then G connects B. B can pass the
  // power on only in the next frame, which is why C is still off here.
  h->Step(1);
  EXPECT_TRUE(b->IsPowerOn());
  EXPECT_TRUE(g->CheckConnected(b));
  EXPECT_FALSE(c->IsPowerOn());
  h->Step(1);
  EXPECT_TRUE(c->IsPowerOn());
  EXPECT_TRUE(c->CheckSupplied(b));
  EXPECT_FALSE(b->CheckConnected(g)) << "power never flows straight back";
  // One sound for each new connection, G to B and B to C. The frames in between add none.
  EXPECT_EQ(Plays("Lab/lightning"), 2);
  // The pointer is kept so the same bolt can be checked again after the power stops, when it
  // should be hidden.
  Lightning* bolt = g->LightningTo(b);
  ASSERT_TRUE(bolt);
  EXPECT_TRUE(bolt->gameObject()->activeSelf());
  EXPECT_EQ(bolt->StartPoint(), g->transform());
  EXPECT_EQ(bolt->EndPoint(), b->transform());

  // The cut travels like the power did: G drops B in the first frame, and C loses its supply only
  // once B has updated without power.
  g->StopPowerGeneration();
  h->Step(1);
  EXPECT_FALSE(b->IsPowerOn());
  EXPECT_TRUE(c->IsPowerOn());
  EXPECT_FALSE(bolt->gameObject()->activeSelf()) << "the bolt went back to the pool";
  h->Step(1);
  EXPECT_FALSE(c->IsPowerOn());
  h->Step(1);  // each shows its own power in its own update
  for (Conductor* x : {g, b, c})
    for (const auto& m : x->Materials()) EXPECT_EQ(m->GetFloat(Conductor::POWER_ON_PROPERTY_NAME), 0.f);
}

TEST_F(Conduction, PoweredConductorsGlow) {
  Conductor* g = Ball("G", {0, 0, 0}, true);
  Start();
  h->Step(1);
  ASSERT_FALSE(g->Materials().empty());
  EXPECT_EQ(g->Materials()[0]->GetFloat(Conductor::POWER_ON_PROPERTY_NAME), 1.f);
  EXPECT_EQ(g->Materials()[0]->GetColor(Conductor::POWER_COLOR_PROPERTY_NAME), Conductor::POWER_COLOR);
}

// A conductor already powered over the loop swings in to touch the generator and, updating
// first, connects to it: the generator is then refused (that conductor supplies it) and the loop
// keeps itself powered.
TEST_F(Conduction, ALoopStaysPoweredAfterItsGeneratorStops) {
  // D starts well away from the others. G, B and C form an open chain, since C is about 1.56 from
  // G across the diagonal and gets its power through B.
  Conductor* d = Ball("D", {-3, 3, 0});
  Conductor* g = Ball("G", {0, 0, 0}, true);
  Conductor* b = Ball("B", {1.1f, 0, 0});
  Conductor* c = Ball("C", {1.1f, 1.1f, 0});
  Start();
  h->Step(4);
  ASSERT_TRUE(c->IsPowerOn());
  d->transform()->SetPosition({1.1f, 2.2f, 0});  // touches C only
  h->Step(3);
  ASSERT_TRUE(d->IsPowerOn());
  // This closes the square: G feeds B, B feeds C, C feeds D and D now feeds G. D was created
  // first, so it updates before G and wins the connection between them.
  d->transform()->SetPosition({0, 1.1f, 0});  // touches C and the generator
  h->Step(2);
  ASSERT_TRUE(g->CheckSupplied(d));
  EXPECT_FALSE(g->CheckConnected(d));
  g->StopPowerGeneration();
  // Six frames are more than the four hops around the loop, so power that was dying out would have
  // left at least one conductor dark by now.
  h->Step(6);
  for (Conductor* x : {g, b, c, d}) EXPECT_TRUE(x->IsPowerOn()) << x->gameObject()->name();
}

// A single terminal has nothing to connect to, and three leave no single pair, so only the count
// of two may produce a bolt.
struct TerminalCase {
  int terminals;
  bool internalBolt;
};
struct InternalBolts : Conduction, ::testing::WithParamInterface<TerminalCase> {};

TEST_P(InternalBolts, OnlyBetweenExactlyTwoTerminals) {
  Conductor* g = Ball("G", {0, 0, 0}, true, GetParam().terminals);
  Start();
  h->Step(1);
  EXPECT_EQ(g->InternalLightning() != nullptr, GetParam().internalBolt);
}
INSTANTIATE_TEST_SUITE_P(Terminals, InternalBolts,
                         ::testing::Values(TerminalCase{0, false}, TerminalCase{1, false}, TerminalCase{2, true},
                                           TerminalCase{3, false}));

// Power on, off and on again: the internal bolt comes back, and every bolt went back to the pool
// once (a bolt returned twice would be handed out twice).
TEST_F(Conduction, InternalBoltReturnsOnceAndComesBack) {
  Conductor* g = Ball("G", {0, 0, 0}, true, 2);
  Start();
  h->Step(1);
  Lightning* first = g->InternalLightning();
  ASSERT_TRUE(first);
  g->StopPowerGeneration();
  h->Step(1);
  EXPECT_EQ(g->InternalLightning(), nullptr);
  // Stock counts the bolts waiting in the pool. Exactly one after switching off means the only
  // bolt came back once, and it drops to 0 when that bolt is lent again.
  EXPECT_EQ(g->Pool()->StockCount(), 1);
  g->StartPowerGeneration();
  h->Step(1);
  EXPECT_EQ(g->InternalLightning(), first) << "the pooled bolt is reused";
  EXPECT_EQ(g->Pool()->StockCount(), 0);
  // Together with the empty stock this shows that a single bolt exists and is in use, not a second
  // one made beside it.
  EXPECT_EQ(g->Pool()->Loaned().size(), 1u);
}

TEST_F(Conduction, ADisabledConductorComesBackUnpowered) {
  Conductor* g = Ball("G", {0, 0, 0}, true);
  Conductor* b = Ball("B", {1.1f, 0, 0});
  Start();
  h->Step(3);
  ASSERT_TRUE(b->IsPowerOn());
  // Taken while the two are still connected, so the test can check the bolt after the connection
  // is gone.
  Lightning* bolt = g->LightningTo(b);
  ASSERT_TRUE(bolt);
  // The generator is stopped first, so nothing can supply B when it returns: power still on then
  // could only be state kept from before.
  g->StopPowerGeneration();
  b->gameObject()->SetActive(false);
  // Checked without a step in between, because disabling has to break the connection at once and
  // not at the supplier's next update.
  EXPECT_FALSE(g->CheckConnected(b)) << "its supplier let it go";
  EXPECT_FALSE(bolt->gameObject()->activeSelf());
  h->Step(1);
  b->gameObject()->SetActive(true);
  h->Step(2);
  EXPECT_FALSE(b->IsPowerOn());
  EXPECT_FALSE(g->IsConnected());
}

// A neighbour with two colliders stays touching until the last of them leaves.
TEST_F(Conduction, TouchIsCountedPerCollider) {
  Conductor* g = Ball("G", {0, 0, 0}, true);
  Conductor* b = Ball("B", {1.1f, 0, 0});
  // The second collider is added before the start, so the generator counts two touches from the
  // same neighbour.
  auto* second = b->gameObject()->AddComponent<SphereCollider>();
  second->SetRadius(0.3f);
  Start();
  h->Step(3);
  ASSERT_TRUE(b->IsPowerOn());
  second->SetEnabled(false);  // leaves the world: no exit
  // Disabling a collider reports no exit, so the test delivers it by hand. It must lower the count
  // by one without ending the contact.
  g->HandleTriggerExit(second);
  h->Step(2);
  EXPECT_TRUE(b->IsPowerOn()) << "its other collider still touches";
  // Now the remaining collider really leaves, which brings the count to zero and cuts the power.
  b->transform()->SetPosition({5, 0, 0});
  h->Step(3);
  EXPECT_FALSE(b->IsPowerOn());
  EXPECT_EQ(g->StayCount(), 0);
}

TEST_F(Conduction, ABoltWhoseEndIsDestroyedHidesAndGoesBackToThePool) {
  Conductor* g = Ball("G", {0, 0, 0}, true, 2);
  Start();
  h->Step(1);
  Lightning* bolt = g->InternalLightning();
  ASSERT_TRUE(bolt);
  // Only the terminal object is destroyed. The conductor stays powered, so the missing end alone
  // has to bring the bolt back.
  Destroy(g->entryPoints[1]->gameObject());
  h->Step(2);  // gone at the end of the first frame, cleaned up in the next
  EXPECT_FALSE(bolt->gameObject()->activeSelf());
  EXPECT_EQ(g->InternalLightning(), nullptr);
  EXPECT_EQ(g->Pool()->StockCount(), 1);
}

TEST_F(Conduction, ABoltOfOneSegmentStillDrawsItsTwoEnds) {
  Conductor* g = Ball("G", {0, 0, 0}, true, 2);
  Start();
  h->Step(1);
  Lightning* bolt = g->InternalLightning();
  ASSERT_TRUE(bolt);
  // The bolt is already being drawn, so the new value takes effect when it redraws in the next
  // step. One segment has no inner points, and both positions must match the terminals exactly.
  bolt->segments = 1;
  h->Step(1);
  ASSERT_EQ(bolt->lineRenderer->positionCount(), 2);
  EXPECT_EQ(bolt->lineRenderer->GetPosition(0), g->entryPoints[0]->position());
  EXPECT_EQ(bolt->lineRenderer->GetPosition(1), g->entryPoints[1]->position());
}

// A bolt crossing a body burns its owner with electric damage.
TEST_F(Conduction, ABoltBurnsWhatItTouches) {
  Conductor* g = Ball("G", {0, 0, 0}, true);
  Ball("B", {1.1f, 0, 0});
  // The receiver sits on the parent and the collider with its body on the child, so the damage has
  // to find its way from the touched part up to the owner.
  GameObject* victim = h->world().CreateObject("Victim");
  auto* receiver = victim->AddComponent<chartest::RecordingReceiver>();
  GameObject* part = h->world().CreateObject("Part", victim->transform());
  part->SetLayer(Layers::NameToLayer("Ragdoll"));
  // Kept 3 units below at first, so the bolt is up before anything can touch it and the hit comes
  // from moving into it.
  part->transform()->SetPosition({0.55f, -3, 0});
  part->AddComponent<SphereCollider>()->SetRadius(0.15f);
  auto* rb = part->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Start();
  h->Step(3);
  ASSERT_TRUE(g->IsConnected());
  // The centre is 0.3 off the axis and the radius covers half of that, so a hit requires the bolt
  // to have some thickness of its own.
  part->transform()->SetPosition({0.55f, 0, 0.3f});  // 0.15 from the bolt's axis
  h->Step(3);
  ASSERT_FALSE(receiver->hits.empty());
  EXPECT_EQ(receiver->hits[0].body, rb);
  EXPECT_TRUE(receiver->hits[0].attribute.IsBurn);
  EXPECT_EQ(receiver->hits[0].attribute.Type, DamageSource::DamageType::Electric);
}

// The gray that the material starts with doubles as the expected result when the switch must leave
// it alone.
struct ColorCase {
  bool active;
  bool testSaysNew;
  Color lightning;  // expected _BaseColor of the lightning material
};
struct ColorSwitch : Conduction, ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorSwitch, RecoloursOnceAtStartUpInsideTheMainSystem) {
  const ColorCase& c = GetParam();
  // Everything from here to Start has to be set up beforehand, because the colours are chosen once
  // during start-up and later changes would not be picked up.
  ElecColorSwitch::IS_ACTIVE = c.active;
  GameObject* tests = h->world().CreateObject("AbTests", root->transform());
  auto* manager = tests->AddComponent<AbTestManager>();
  auto* unit = tests->AddComponent<ElecColorTest>();
  unit->Assign(c.testSaysNew ? "V1_New" : "V1_Current");
  // The unit is registered under the name of the test, and the manager is handed to the main
  // system before it starts, so the assigned variant is known when the switch asks for it.
  manager->units.push_back({"ElecColor", Ref<IAbTestUnit>(unit)});
  root->GetComponent<Moldwork::MainSystem>()->abTestManager.Reset(manager);
  auto* sw = h->world().CreateObject("ElecColor", root->transform())->AddComponent<ElecColorSwitch>();
  // The material belongs to this test alone, so recolouring it does not reach materials used
  // elsewhere.
  sw->lightningMaterial = std::make_shared<Material>("Lit");
  sw->lightningMaterial->SetColor("_BaseColor", colors::gray);
  sw->current.lightning = colors::red;
  sw->next.lightning = colors::blue;
  Start();
  EXPECT_EQ(sw->lightningMaterial->GetColor("_BaseColor"), c.lightning);
}
// The first row shows which setting wins: with the switch inactive the material stays gray even
// though the test says new. When it is active, the variant picks red for the current set and blue
// for the new one.
INSTANTIATE_TEST_SUITE_P(Sets, ColorSwitch,
                         ::testing::Values(ColorCase{false, true, colors::gray}, ColorCase{true, false, colors::red},
                                           ColorCase{true, true, colors::blue}));

}  // namespace
