// The props through real physics and a real main system: wave items hop to loud sounds after the
// wave's travel time (also when the sounding object is gone), the lever's events, the chest's
// jolt and re-arming, gravity modifiers that always restore the level's gravity, moves and turns
// that a kill during their wait cancels, rubber pieces and the hanging thread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/core/event_emitter.h"
#include "tests/game/gimmicks/props_fixture.h"

using namespace engine;

namespace {

struct Props : propstest::Stage {
  // A free body (no gravity, no drag) carrying a wave item.
  WaveItem* Item(Vec3 at, float maxY = 100, float mass = 100) {
    GameObject* g = Make(R"({"name": "Item", "components": [
        {"type": "MeshFilter", "mesh": "Builtin/Cube"}, {"type": "MeshRenderer", "material": "Materials/LevelCrate"},
        {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": )" +
                         std::to_string(mass) +
                         R"(, "useGravity": false, "drag": 0, "angularDrag": 0},
        {"type": "WaveItem", "minY": 0, "maxY": )" +
                         std::to_string(maxY) + R"(, "maxEmission": [1, 0.5, 0, 1]}]})");
    g->transform()->SetPosition(at);
    return g->GetComponent<WaveItem>();
  }
  static void Sound(Transform* target, Vec3 position, float strength) {
    SoundEventData d;
    d.Target.Reset(target);
    d.Position = position;
    d.Strength = strength;
    Moldwork::EventEmitter::Singleton().Emit(d);
  }
  // Frames until the body moves upwards, at most max; -1 when it never does.
  int FramesUntilHop(Rigidbody* rb, int max) {
    for (int f = 1; f <= max; ++f) {
      h->Step(1);
      if (rb->velocity().y > 0.01f) return f;
    }
    return -1;
  }
};

}  // namespace

// The hop waits for the wave to travel (50 units a second, at most a second) and is as strong as
// the sound above the hearing threshold.
TEST_F(Props, WaveItemsHopAfterTheWaveReachesThemAsHardAsTheSoundIsLoud) {
  struct Case {
    float distance, strength;
    int frames;     // 60 frames a second; -1: no hop
    float speedUp;  // maxY (100) x 50 x forceScale, on 100 kg
  } cases[] = {{0, 1.f, 1, 50}, {25, 1.f, 30, 50}, {80, 1.f, 60, 50}, {0, 0.2f, 1, 5}, {0, 0.19f, -1, 0}};
  h->Step(1);
  auto* source = h->world().CreateObject("Source");
  for (const Case& c : cases) {
    WaveItem* item = Item({c.distance, 0, 0});
    h->Step(1);
    auto* rb = item->selfRigidbody.get();
    Sound(source->transform(), {0, 0, 0}, c.strength);
    const int frames = FramesUntilHop(rb, 80);
    if (c.frames < 0) {
      EXPECT_EQ(frames, -1) << c.strength;
    } else {
      EXPECT_NEAR(frames, c.frames, 2) << c.distance;
      EXPECT_NEAR(rb->velocity().y, c.speedUp, c.speedUp * 0.02f) << c.strength;
    }
    Destroy(item->gameObject());
    h->Step(1);
  }
}

// A sound whose object broke right after it sounded still reaches the items, from where it was.
TEST_F(Props, ASoundWhoseObjectIsGoneStartsTheWaveWhereItWasMade) {
  WaveItem* item = Item({0, 0, 0});
  auto* source = h->world().CreateObject("Source");
  source->transform()->SetPosition({80, 0, 0});
  h->Step(1);
  Ref<Transform> gone(source->transform());
  Destroy(source);
  h->Step(1);
  ASSERT_FALSE(gone);
  Sound(gone.get(), {25, 0, 0}, 1.f);
  EXPECT_NEAR(FramesUntilHop(item->selfRigidbody.get(), 80), 30, 2);
}

// An item that has risen to maxY stops there, and glows fully; one destroyed during its wait
// neither hops nor fails.
TEST_F(Props, AWaveItemStopsAtItsTopGlowingFullyAndDiesQuietlyDuringItsWait) {
  WaveItem* item = Item({0, 0, 0}, 2, 1);
  WaveItem* far = Item({40, 0, 0}, 2, 1);
  h->Step(1);
  item->PlayWave({0, 0, 0}, 0.1f);  // 10 units/s up
  far->PlayWave({0, 0, 0});
  h->Step(5);
  Destroy(far->gameObject());
  h->Step(60);
  EXPECT_FLOAT_EQ(item->transform()->position().y, 2.f);
  EXPECT_NEAR(glm::length(item->selfRigidbody->velocity()), 0.f, 1e-3f);
  const Color glow = item->selfMaterial->GetColor("_EmissionColor");
  EXPECT_NEAR(glow.r, 1.f, 1e-4f);
  EXPECT_NEAR(glow.g, 0.5f, 1e-4f);
  EXPECT_TRUE(item->selfMaterial->IsKeywordEnabled("_EMISSION"));
}

// The lever reads the tilt of its arm each frame: strictly beyond the threshold is down; a flip
// from front to back inside one frame says nothing.
TEST_F(Props, TheLeverReportsGoingDownAndUpOnlyOnChanges) {
  struct Case {
    std::vector<float> tilts;
    std::string events;
  } cases[] = {{{0, 30}, ""},
               {{0, 31}, "down(front)"},
               {{0, -31}, "down(back)"},
               {{0, 31, 0}, "down(front) up"},
               {{0, 31, -31}, "down(front)"},
               {{31, 45, 20, 29}, "down(front) up"}};
  for (const Case& c : cases) {
    GameObject* g = Make(R"({"name": "Lever", "children": [{"name": "Arm", "id": "arm"}],
                             "components": [{"type": "Lever", "rotObject": "#arm"}]})");
    auto* lever = g->GetComponent<Lever>();
    std::string events;
    lever->onDown() +=
        [&](bool front) { events += std::string(events.empty() ? "" : " ") + (front ? "down(front)" : "down(back)"); };
    lever->onUp() += [&] { events += events.empty() ? "up" : " up"; };
    for (float t : c.tilts) {
      lever->rotObject->SetLocalEulerAngles({t, 0, 0});
      h->Step(1);
    }
    EXPECT_EQ(events, c.events) << c.tilts.size();
    Destroy(g);
    h->Step(1);
  }
}

// A lid on a hinge: a jolt opens it with its sound, once; swung back near its first angle it is
// armed again. Without a hinge the chest switches itself off with an error.
TEST_F(Props, AJoltedChestCreaksOpenOnceAndRearmsWhenTheLidIsBack) {
  GameObject* lid = Make(R"({"name": "Lid", "position": [0, 0, 0], "scale": [2, 0.2, 1], "components": [
      {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 1, "angularDrag": 3, "useGravity": false},
      {"type": "HingeJoint", "anchor": [-0.5, 0, 0], "axis": [0, 0, 1]}, {"type": "ChestManager"}]})");
  auto* chest = lid->GetComponent<ChestManager>();
  auto* rb = lid->GetComponent<Rigidbody>();
  std::vector<std::string> logs;
  const int sub = Log::Subscribe([&](const std::string& text, const std::string&, LogKind) { logs.push_back(text); });
  h->Step(5);
  rb->SetAngularVelocity({0, 0, 10});
  h->Step(1);
  EXPECT_TRUE(chest->hasOpened);
  EXPECT_EQ(Played("Lab/open"), 1);
  ASSERT_FALSE(sounds->played.empty());
  EXPECT_FLOAT_EQ(sounds->played.back().volume, 20.f);
  EXPECT_TRUE(sounds->played.back().stopSame);
  EXPECT_FALSE(sounds->played.back().loop);
  h->Step(10);
  EXPECT_EQ(Played("Lab/open"), 1);
  // Back to where it started: armed again, and a new jolt opens it again.
  rb->SetAngularVelocity({0, 0, 0});
  lid->transform()->SetRotation(Quat(1, 0, 0, 0));
  h->Step(2);
  EXPECT_FALSE(chest->hasOpened);
  rb->SetAngularVelocity({0, 0, -10});
  h->Step(1);
  EXPECT_EQ(Played("Lab/open"), 2);
  Log::Unsubscribe(sub);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Open triggered due to sudden angular change!"), logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Reset: Chest returned to initial position."), logs.end());

  GameObject* bare = Make(R"({"name": "Bare", "components": [{"type": "Rigidbody"}, {"type": "ChestManager"}]})");
  h->Step(1);
  EXPECT_FALSE(bare->GetComponent<ChestManager>()->enabled());
}

// Two modifiers of 0.5 quarter the gravity, and bodies fall accordingly; whichever goes first,
// the last one to go brings back the gravity the level started with.
TEST_F(Props, GravityComesBackToTheLevelsOwnWhateverOrderTheModifiersGoIn) {
  const Vec3 start = Physics::gravity();
  for (bool firstGoesFirst : {true, false}) {
    GameObject* a = Make(R"({"name": "A", "components": [{"type": "GravityModifier", "gravityModifier": 0.5}]})");
    GameObject* b = Make(R"({"name": "B", "components": [{"type": "GravityModifier", "gravityModifier": 0.5}]})");
    GameObject* ball = Make(R"({"name": "Ball", "components": [{"type": "SphereCollider"},
        {"type": "Rigidbody", "mass": 1, "drag": 0, "angularDrag": 0}]})");
    h->Step(1);
    EXPECT_NEAR(glm::distance(Physics::gravity(), start * 0.25f), 0.f, 1e-5f);
    const float v0 = ball->GetComponent<Rigidbody>()->velocity().y;
    h->Step(60);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y - v0, start.y * 0.25f, 0.05f);
    Destroy(firstGoesFirst ? a : b);
    h->Step(1);
    EXPECT_NEAR(glm::distance(Physics::gravity(), start * 0.5f), 0.f, 1e-5f);
    Destroy(firstGoesFirst ? b : a);
    Destroy(ball);
    h->Step(1);
    EXPECT_NEAR(glm::distance(Physics::gravity(), start), 0.f, 1e-5f) << firstGoesFirst;
  }
}

// A platform goes there and back again after its waits; a kill (or its end) during the start
// wait cancels the whole move.
TEST_F(Props, AMoveRunsAfterItsWaitsAndAKillDuringTheStartWaitCancelsIt) {
  auto platform = [&](const char* name) {
    return Make(std::string(R"({"name": ")") + name + R"(", "components": [{"type": "BoxCollider"},
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "SimpleMove", "_move": [3, 0, 0], "_duration": 1, "startDelay": 0.5, "delay1": 0.25, "delay2": 0.5}]})");
  };
  GameObject* moving = platform("Moving");
  GameObject* killed = platform("Killed");
  GameObject* ended = platform("Ended");
  h->Step(20);
  killed->GetComponent<SimpleMove>()->Kill();
  Destroy(ended->GetComponent<SimpleMove>());
  h->Step(20);  // 0.67 s: still waiting
  EXPECT_NEAR(moving->transform()->position().x, 0.f, 1e-4f);
  h->Step(75);  // 1.92 s: arrived (0.5 + 0.25 + 1 s), resting before going back
  EXPECT_NEAR(moving->transform()->position().x, 3.f, 1e-3f);
  h->Step(60);  // 2.92 s: two thirds of the way back (after the 0.5 s wait; linear)
  EXPECT_NEAR(moving->transform()->position().x, 1.f, 0.1f);
  EXPECT_EQ(killed->GetComponent<SimpleMove>(), nullptr);
  EXPECT_NEAR(killed->transform()->position().x, 0.f, 1e-6f);
  EXPECT_NEAR(ended->transform()->position().x, 0.f, 1e-6f);
}

// (0, 360, 0) is a full turn, repeated; a turn killed during its wait never starts. The spin
// replaces the template's rotation at its first step.
TEST_F(Props, TurnsAndSpins) {
  GameObject* turning = Make(R"({"name": "Turn", "components": [
      {"type": "SimpleRotation", "_rotation": [0, 360, 0], "_duration": 1, "delay": 0.5}]})");
  GameObject* killed = Make(R"({"name": "Killed", "components": [
      {"type": "SimpleRotation", "_rotation": [0, 360, 0], "_duration": 1, "delay": 0.5}]})");
  GameObject* spin = Make(R"({"name": "Spin", "rotation": {"euler": [0, 0, 45]}, "components": [
      {"type": "RotationAutomator", "rotationSpeed": [0, 0, 90]}]})");
  h->Step(10);
  killed->GetComponent<SimpleRotation>()->Kill();
  auto facing = [](GameObject* g) { return g->transform()->localRotation() * Vec3(0, 0, 1); };
  h->Step(50);  // 1 s: half a turn done
  EXPECT_NEAR(facing(turning).z, -1.f, 0.02f);
  EXPECT_NEAR(spin->transform()->localEulerAngles().z, 90.f, 3.f);
  h->Step(30);  // 1.5 s: the first turn done, the second just begun
  EXPECT_NEAR(facing(turning).z, 1.f, 0.02f);
  h->Step(15);  // a quarter into the second turn
  EXPECT_NEAR(std::abs(facing(turning).x), 1.f, 0.02f);
  EXPECT_NEAR(std::abs(killed->transform()->localRotation().w), 1.f, 1e-5f);
}

// A rubber piece thins as 1 / length, never thicker than 1; its line follows both ends.
TEST_F(Props, RubberThinsAsItStretches) {
  for (auto [length, thickness] : {std::pair{4.f, 0.25f}, {0.5f, 1.f}, {2.f, 0.5f}}) {
    GameObject* g = Make(R"({"name": "Rubber", "children": [{"name": "Start", "id": "s"}, {"name": "End", "id": "e"},
        {"name": "Body", "id": "b"}, {"name": "Target", "id": "t"}], "components": [
        {"type": "LineRenderer"}, {"type": "GomManager", "startPoint": "#s", "endPoint": "#e"},
        {"type": "Gom", "startPos": "#s", "endPos": "#e", "scale": "#b", "endObject": "#t"}]})");
    g->transform()->Find("Target")->SetPosition({length, 0, 0});
    h->Step(1);
    h->Step(1);
    EXPECT_NEAR(g->transform()->Find("Body")->localScale().x, thickness, 1e-5f) << length;
    EXPECT_NEAR(g->transform()->Find("Body")->localScale().z, 1.f, 1e-5f);
    auto* line = g->GetComponent<LineRenderer>();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_NEAR(line->positions()[1].x, length, 1e-5f);
    Destroy(g);
  }
}

// The thread is drawn while its body hangs kinematic, and gone for good once the body is free.
TEST_F(Props, TheThreadShowsWhileItsBodyHangsAndGoesWhenItFalls) {
  auto thread = [&](const std::string& bodyComps) {
    return Make(R"({"name": "Thread", "children": [{"name": "Wall", "id": "w", "position": [0, 3, 0]},
        {"name": "Body", "id": "b", "components": [)" +
                bodyComps + R"(]}], "components": [{"type": "LineRenderer"},
        {"type": "threadManger", "wall": "#w", "body": "#b"}]})");
  };
  GameObject* dynamic = thread(R"({"type": "SphereCollider"}, {"type": "Rigidbody"})");
  GameObject* bare = thread(R"({"type": "SphereCollider"})");
  GameObject* held = thread(R"({"type": "SphereCollider"}, {"type": "Rigidbody", "isKinematic": true})");
  h->Step(2);
  EXPECT_FALSE(dynamic->GetComponent<LineRenderer>()->enabled());
  EXPECT_TRUE(bare->GetComponent<LineRenderer>()->enabled());
  EXPECT_TRUE(held->GetComponent<LineRenderer>()->enabled());
  EXPECT_NEAR(held->GetComponent<LineRenderer>()->positions()[0].y, 3.f, 1e-5f);
  auto* body = held->transform()->Find("Body")->gameObject()->GetComponent<Rigidbody>();
  body->SetIsKinematic(false);
  h->Step(2);
  body->SetIsKinematic(true);
  h->Step(2);
  EXPECT_FALSE(held->GetComponent<LineRenderer>()->enabled());
  auto* t = held->GetComponent<threadManger>();
  t->SetTargets(t->wall.get(), t->body.get());
  h->Step(1);
  EXPECT_TRUE(held->GetComponent<LineRenderer>()->enabled());
}
