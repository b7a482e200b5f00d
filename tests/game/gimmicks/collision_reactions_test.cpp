// Collision reactions through real contacts: impact sounds by material through a real main
// system's sound front, the sound event the characters hear, delayed bursts and pulses, and the
// relays that content wires to handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/audio_input/full_screen_input.h"
#include "game/audio_input/input_handler_wrapper.h"
#include "game/characters/characters.h"
#include "game/core/async.h"
#include "game/core/event_emitter.h"
#include "game/core/main_system.h"
#include "game/gimmicks/gimmicks.h"
#include "tests/support/quiet_level.h"

using namespace engine;

namespace {

// Takes the place of the game's sound player and keeps each accepted name and volume. The enabled
// flag is only reported through SoundEnabled and does not stop the recording, so a test can
// separate what was asked for from what the player has switched on.
class RecordingSoundPlayer : public Behaviour, public Moldwork::ISoundPlayer {
 public:
  std::vector<std::pair<std::string, float>> played;
  bool enabled = true;
  bool refuse = false;  // every voice taken by a louder sound
  int PlaySe(const std::string& name, float volume, bool, bool, float, float, bool) override {
    played.emplace_back(name, volume);
    return 0;
  }
  // A negative result tells the caller that no voice was given, and nothing is recorded then. Zero
  // stands for an accepted sound.
  int PlaySeIfLouder(const std::string& name, float volume, float, bool) override {
    if (refuse) return -1;
    played.emplace_back(name, volume);
    return 0;
  }
  bool SoundEnabled() const override { return enabled; }
  void HandleToggleSound() override {}
  const char* TypeName() const override { return "RecordingSoundPlayer"; }
};

using testsupport::QuietLevel;

// Keeps a copy of each contact, so a test can wait for the first hit and later compare its contact
// point with what the reactions reported.
class ContactProbe : public Behaviour {
 public:
  std::vector<Collision> enters;
  void OnCollisionEnter(const Collision& c) override { enters.push_back(c); }
};

// Builds a template from inline JSON instead of a content file. The file field is just a label
// here, and malformed JSON throws out of the parse.
std::shared_ptr<Template> MakeTemplate(const std::string& json) {
  auto t = std::make_shared<Template>();
  t->doc = Json::parse(json);
  t->file = "test template";
  return t;
}

// Shared ground for the contact tests: a running main system with a recording sound player, and a
// listener that collects each sound event in heard.
struct Reactions : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  RecordingSoundPlayer* player = nullptr;
  std::vector<SoundEventData> heard;
  Moldwork::EventEmitter::ListenerId listener = 0;

  // Order matters. The content path is set before the physics settings are read from it, and the
  // component types are registered before a template names them. The main system's helpers are all
  // in place below Main before the first frame runs.
  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterGameCharactersComponents();
    RegisterGameGimmicksComponents();
    PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
    World& w = h->world();
    // A fixed seed makes random choices repeat from run to run.
    Random::InitState(1);
    auto* root = w.CreateObject("Main");
    root->AddComponent<Moldwork::CoroutioneManager>();
    root->AddComponent<Moldwork::MainSystem>();
    player = root->AddComponent<RecordingSoundPlayer>();
    auto* in = w.CreateObject("Input", root->transform());
    in->AddComponent<Moldwork::InputHandlerWrapper>()->inputHandler.Reset(
        in->AddComponent<Corvel::FullScreenInputHandler>());
    w.CreateObject("QuietLevel", root->transform())->AddComponent<QuietLevel>();
    // Gives the main system up to 10 frames to come up. The assertion leaves SetUp on failure, so
    // the listener is added only to a running system.
    ASSERT_TRUE(h->StepUntil([] { return Moldwork::MainSystem::Singleton() != nullptr; }, 10));
    listener = Moldwork::EventEmitter::Singleton().On<ObjectSoundSource::SoundEventData>(
        [this](const SoundEventData& d) { heard.push_back(d); });
  }
  // The listener captures this fixture while the emitter is a singleton, so it has to be removed
  // before the fixture goes away, or a later event would call into a dead object.
  void TearDown() override {
    Moldwork::EventEmitter::Singleton().Off<SoundEventData>(listener);
    h.reset();
  }

  // A free body: no gravity and no drag, so it arrives at the speed it was given.
  Rigidbody* Body(const char* name, Vec3 at, const std::string& extraComponents = "", float mass = 1) {
    // With a radius of 0.5, two balls whose centres are 1.05 apart start with a gap of 0.05, the
    // usual setup in these tests. The extra components are spliced in after the last entry of the
    // array, so their text must begin with a comma.
    std::string json = R"({"name": ")" + std::string(name) + R"(", "components": [
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "Rigidbody", "mass": )" +
                       std::to_string(mass) + R"(, "useGravity": false, "drag": 0, "angularDrag": 0})" +
                       extraComponents + "]}";
    GameObject* g = InstantiateOrThrow(MakeTemplate(json));
    g->transform()->SetPosition(at);
    return g->GetComponent<Rigidbody>();
  }
  // The sound components as a template wires them: the relay calls the sound source.
  static std::string Sounding(int type, int group) {
    // The text starts with a comma to fit behind Body's own components. The #mat and #sound
    // references are resolved within one template, so two balls can use the same ids.
    return R"(, {"type": "ObjectMaterial", "id": "mat", "materialType": )" + std::to_string(type) + R"(, "groupId": )" +
           std::to_string(group) + R"(},
        {"type": "ObjectSoundSource", "id": "sound", "objectMaterial": "#mat"},
        {"type": "CollisionEvent", "onCollisionEnter": ["#sound"]})";
  }
};

}  // namespace

namespace {

// One row of the impact table. The volumes follow -18 + 12 x strength, where strength is speed /
// 40 capped at 1: 20 m/s gives 0.5 and -12 dB, 1.5 m/s gives 0.0375 and -17.55 dB.
struct SoundCase {
  const char* what;
  int type, group;  // the sounding ball's material
  int otherGroup;   // the struck ball's material group; -2: it has no material
  float speed;
  const char* sound;  // nullptr: silent
  float volume;       // dB reaching the player (no camera: no distance attenuation)
};
// GoogleTest finds this overload by the argument's type and prints the description for a failing
// row instead of the raw bytes of the struct.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.what; }

struct ImpactSounds : Reactions, ::testing::WithParamInterface<SoundCase> {};

TEST_P(ImpactSounds, PlayByMaterialAndSpeedAndTellTheScene) {
  const SoundCase& c = GetParam();
  Rigidbody* ball = Body("Ball", {-1.05f, 0, 0}, Sounding(c.type, c.group));
  // An empty string leaves the struck ball with a collider and a body only, which is the case of a
  // partner without a material. Otherwise only its group matters and its type stays 0.
  std::string other = c.otherGroup == -2 ? "" : Sounding(0, c.otherGroup);
  Rigidbody* struck = Body("Struck", {0, 0, 0}, other);
  // The struck ball's own sound source would be a second voice: keep it quiet for this table.
  if (auto* s = struck->GetComponent<ObjectSoundSource>()) s->SetEnabled(false);
  // The relay calls the sound source as a listener, so it is emptied as well as the source being
  // disabled.
  if (auto* e = struck->GetComponent<Moldwork::CollisionEvent>()) e->OnCollisionEnterEvent().RemoveAllListeners();
  auto* probe = ball->gameObject()->AddComponent<ContactProbe>();
  ball->SetVelocity({c.speed, 0, 0});
  ASSERT_TRUE(h->StepUntil([&] { return !probe->enters.empty(); }, 20)) << "no contact";
  // One more frame leaves room for reactions that follow the contact, and for a wrong second sound
  // to appear before the counts are checked.
  h->Step(1);
  // A silent contact must also send no sound event, or characters would react to something that
  // was not heard.
  if (!c.sound) {
    EXPECT_TRUE(player->played.empty());
    EXPECT_TRUE(heard.empty());
    return;
  }
  ASSERT_EQ(player->played.size(), 1u);
  EXPECT_EQ(player->played[0].first, c.sound);
  EXPECT_NEAR(player->played[0].second, c.volume, 1e-4f);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Target.get(), ball->transform());
  // Exact equality is right here: the event and the probe describe the same contact, so the point
  // must be passed on unchanged.
  EXPECT_EQ(heard[0].Position, probe->enters[0].contacts.at(0).point);
  // Strength is capped while the speed is not: the clay row at 60 m/s still reports 1, as 40 m/s
  // does.
  EXPECT_FLOAT_EQ(heard[0].Strength, std::min(c.speed / 40.f, 1.f));
  EXPECT_EQ(heard[0].Priority, 0);
}

// The rows cover the speed threshold from both sides, each material's sound and the group rule.
// Only a shared group other than -1 silences a pair. At full strength the level is -6 dB, and
// clay's -4.5 is that level times 0.75.
INSTANTIATE_TEST_SUITE_P(
    Materials, ImpactSounds,
    ::testing::Values(
        SoundCase{"at 1.5 m/s a common object is heard at -17.55", 0, -1, -2, 1.5f, "Lab/collision-common", -17.55f},
        SoundCase{"below 1.5 m/s it is silent", 0, -1, -2, 1.4f, nullptr, 0},
        SoundCase{"metal at 40 is heard at -6", 1, -1, -2, 40, "Lab/collision-metal", -6},
        SoundCase{"a toy at 20 is heard at -12", 2, -1, -1, 20, "Lab/collision-toy", -12},
        // The clay factor scales the negative level down: clay sounds louder.
        SoundCase{"clay at 60 is heard at -4.5", 3, -1, -2, 60, "Lab/collision-clay", -4.5f},
        SoundCase{"soft at 10 is heard at -15", 4, -1, -2, 10, "Lab/collision-soft", -15},
        SoundCase{"lightning at 40 plays its own sound", 5, -1, -2, 40, "Lab/lightning", -6},
        SoundCase{"a type outside the table sounds common", 9, -1, -2, 40, "Lab/collision-common", -6},
        SoundCase{"two members of group 2 are silent", 1, 2, 2, 40, nullptr, 0},
        SoundCase{"groups 2 and 3 sound", 1, 2, 3, 40, "Lab/collision-metal", -6},
        SoundCase{"two of group -1 sound", 1, -1, -1, 40, "Lab/collision-metal", -6},
        SoundCase{"group 2 against a body with no material sounds", 1, 2, -2, 40, "Lab/collision-metal", -6}));

// A sound the mixer refuses tells the scene nothing; one the player has switched off still does,
// so what listens for loud contacts (figures, hop boxes) works with the sound off.
TEST_F(Reactions, ARefusedSoundSendsNoSoundEventButAMutedOneDoes) {
  struct Case {
    const char* what;
    bool enabled, refuse;
    size_t events;
  } cases[] = {{"refused by the mixer", true, true, 0}, {"switched off", false, false, 1}, {"played", true, false, 1}};
  Rigidbody* ball = Body("Ball", {-1.05f, 0, 0}, Sounding(1, -1));
  auto* probe = ball->gameObject()->AddComponent<ContactProbe>();
  // Each case is played 5 units higher than the last, so the balls struck earlier stay out of the
  // way of the reused one.
  float y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->enabled = c.enabled;
    player->refuse = c.refuse;
    heard.clear();
    // The reused ball still carries motion from the previous hit, but no frame runs before its
    // velocity is set again below.
    ball->transform()->SetPosition({-1.05f, y, 0});
    Body("Struck", {0, y, 0});
    y += 5;
    // The probe keeps the contacts of earlier cases, so the wait compares against this count
    // instead of testing for an empty list.
    const size_t before = probe->enters.size();
    ball->SetVelocity({20, 0, 0});
    ASSERT_TRUE(h->StepUntil([&] { return probe->enters.size() > before; }, 20));
    h->Step(1);
    EXPECT_EQ(heard.size(), c.events);
    if (!heard.empty()) {
      // 20 m/s out of 40 gives 0.5, for the switched-off sound just as for the played one.
      EXPECT_FLOAT_EQ(heard[0].Strength, 0.5f);
    }
  }
}

// The two outcomes of the same hit, depending on whether the object that owns the reactions
// survives the delay.
struct DelayCase {
  const char* what;
  bool destroyOwner;  // during the delay
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.what; }

struct DelayedReactions : Reactions, ::testing::WithParamInterface<DelayCase> {};

// A burst and a pulse, each 0.2 s after a hit on their owner, aimed at objects of their own.
TEST_P(DelayedReactions, TouchNothingOnceTheirOwnerIsGone) {
  const DelayCase& c = GetParam();
  World& w = h->world();
  auto* burstObj = w.CreateObject("Burst");
  // Ten units above the hit, so it is plain afterwards whether the burst was moved to the contact
  // point.
  burstObj->transform()->SetPosition({0, 10, 0});
  auto* burst = burstObj->AddComponent<ParticleSystem>();
  burst->emission.enabled = false;  // only the reaction's Emit makes particles
  burst->main.startSpeed = MinMax{0.f};
  burst->Clear();
  auto* layer = w.CreateObject("Layer");
  // The starting scale of 2 tells the outcomes apart: an untouched layer stays at 2, while a
  // finished pulse leaves 1.
  layer->transform()->SetLocalScale(Vec3(2));

  // At fifty times the ball's mass, the pot hardly moves when it is hit.
  Rigidbody* pot = Body("Pot", {0, 0, 0}, "", 50);
  auto* effect = pot->gameObject()->AddComponent<EffectByCollision>();
  effect->ps.Reset(burst);
  effect->count = 3;
  effect->dleay = 0.2f;
  effect->isUseCollisionPoint = true;
  // The ball arrives at 8, above this minimum, so speed is not what decides the outcome.
  effect->minVelocity = 5;
  auto* scale = pot->gameObject()->AddComponent<ScaleByCollision>();
  scale->scaleLayer.Reset(layer);
  scale->dleay = 0.2f;
  scale->maxScale = 1.3f;
  auto* relay = pot->gameObject()->AddComponent<Moldwork::CollisionEvent>();
  // The raw pointers are captured safely in terms of lifetime, because both reactions sit on the
  // same object as the relay and go away with it.
  relay->OnCollisionEnterEvent() += [effect, scale](const Collision& col) {
    effect->HandleCollisionEnter(col);
    scale->HandleCollisionEnter(col);
  };
  auto* probe = pot->gameObject()->AddComponent<ContactProbe>();
  Rigidbody* ball = Body("Ball", {-1.05f, 0, 0});
  ball->SetVelocity({8, 0, 0});
  ASSERT_TRUE(h->StepUntil([&] { return !probe->enters.empty(); }, 20));
  const Vec3 point = probe->enters[0].contacts.at(0).point;
  // Three frames fall inside the 0.2 s delay. The assertion after them proves that the reaction is
  // still pending when the owner is destroyed.
  h->Step(3);
  ASSERT_EQ(burst->particleCount(), 0) << "still waiting";
  if (c.destroyOwner) Destroy(pot->gameObject());
  // Thirty frames reach past the delay and the pulse itself, so an unchanged scene means the
  // reactions were dropped and not merely late.
  h->Step(30);
  if (c.destroyOwner) {
    EXPECT_EQ(burst->particleCount(), 0);
    EXPECT_EQ(burstObj->transform()->position(), Vec3(0, 10, 0));
    EXPECT_EQ(layer->transform()->localScale(), Vec3(2));
  } else {
    EXPECT_EQ(burst->particleCount(), 3);
    // The burst object itself is moved to the contact point before it emits, as
    // isUseCollisionPoint asks.
    EXPECT_EQ(burstObj->transform()->position(), point);
    EXPECT_EQ(layer->transform()->localScale(), Vec3(1)) << "the pulse ran and ended";
  }
}

INSTANTIATE_TEST_SUITE_P(Owner, DelayedReactions,
                         ::testing::Values(DelayCase{"owner kept: both react", false},
                                           DelayCase{"owner destroyed in the delay: nothing moves", true}));

// The pulse of a pot hit by balls, as a level template wires it: the relay calls the pulse.
struct Pulses : Reactions {
  GameObject* layer = nullptr;
  Rigidbody* pot = nullptr;
  ScaleByCollision* scale = nullptr;
  ContactProbe* probe = nullptr;
  // The base SetUp comes first because it registers the component types and builds the world used
  // here. The layer lies outside the pot's template, so it is assigned in code after the pot
  // exists.
  void SetUp() override {
    Reactions::SetUp();
    layer = h->world().CreateObject("Layer");
    layer->transform()->SetLocalScale(Vec3(2));
    pot = Body("Pot", {0, 0, 0}, R"(, {"type": "ScaleByCollision", "id": "pulse", "maxScale": 1.3},
        {"type": "CollisionEvent", "onCollisionEnter": ["#pulse"]})",
               50);
    scale = pot->GetComponent<ScaleByCollision>();
    scale->scaleLayer.Reset(layer);
    probe = pot->gameObject()->AddComponent<ContactProbe>();
  }
  // Scales the layer takes in one pulse, recorded after each of the pulse's updates.
  std::vector<float> Follow(int maxFrames) {
    // Waits for a pulse to start, samples it, then waits for the tween to be released. If none
    // starts, the result is empty and the caller's size check fails. ASSERT cannot be used in a
    // function that returns a value.
    std::vector<float> seen;
    EXPECT_TRUE(h->StepUntil([&] { return scale->tween != nullptr; }, maxFrames));
    if (!scale->tween) return seen;
    // Added after the pulse has set up its tween, so each sample is the scale that the pulse has
    // just written.
    scale->tween->OnUpdate() += [&] { seen.push_back(layer->transform()->localScale().x); };
    h->StepUntil([&] { return scale->tween == nullptr; }, maxFrames);
    return seen;
  }
};

TEST_F(Pulses, GrowAlongTheCurveToTheMaximumAndSnapBackToOne) {
  Rigidbody* ball = Body("Ball", {-1.05f, 0, 0});
  ball->SetVelocity({8, 0, 0});
  std::vector<float> seen = Follow(30);
  // A minimum number of samples keeps the order check below from passing on a nearly empty list.
  ASSERT_GE(seen.size(), 10u);
  EXPECT_NEAR(seen.front(), 1.f, 1e-6f);
  // The last sample is still the maximum: the jump back to 1 comes after the final update and
  // shows only in the layer's scale.
  EXPECT_NEAR(seen.back(), 1.3f, 1e-6f);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(layer->transform()->localScale(), Vec3(1)) << "whatever the scale was before";
}

TEST_F(Pulses, ASlowContactStartsNone) {
  Rigidbody* ball = Body("Ball", {-1.05f, 0, 0});
  ball->SetVelocity({4.5f, 0, 0});
  ASSERT_TRUE(h->StepUntil([&] { return !probe->enters.empty(); }, 20));
  h->Step(30);
  // Any pulse would have ended at 1, so the original 2 shows that none was started.
  EXPECT_EQ(layer->transform()->localScale(), Vec3(2));
}

// Two hits inside the delay each start a pulse; the second one's delay ends while the first
// pulse runs, and it must leave that pulse to finish.
TEST_F(Pulses, APulseStartedDuringTheDelayLeavesTheRunningOneAlone) {
  scale->dleay = 0.1f;
  // The left ball closes its 0.05 gap at 6 m/s in about 0.008 s, the right one its 0.35 gap in
  // about 0.058 s. Both hits therefore land within the 0.1 s delay, roughly 0.05 s apart.
  Body("Left", {-1.05f, 0, 0})->SetVelocity({6, 0, 0});
  Body("Right", {1.35f, 0, 0})->SetVelocity({-6, 0, 0});
  std::set<Moldwork::InstantTweenFloat*> tweens;
  int frames = 0;
  // Runs until a pulse has been seen and has ended, with 60 frames as a limit so that a missing
  // pulse fails the checks instead of hanging.
  while (frames++ < 60 && (tweens.empty() || scale->tween)) {
    h->Step(1);
    if (scale->tween) tweens.insert(scale->tween.get());
  }
  ASSERT_EQ(probe->enters.size(), 2u) << "both balls hit";
  EXPECT_EQ(tweens.size(), 1u) << "the running tween was replaced";
  EXPECT_EQ(layer->transform()->localScale(), Vec3(1));
  h->Step(20);
  EXPECT_EQ(layer->transform()->localScale(), Vec3(1)) << "no second pulse after the first";
}

}  // namespace
