// The frame order other modules rely on, shown as a trace.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
// Records engine callbacks as strings and compares their order with the expected frame sequence.
// Tracer components append their tag and callback name through this pointer, while phase hooks in
// the tests append to the same vector, so both kinds of event share one timeline. The fixture owns
// the vector and sets the pointer before a test body runs. Tests usually clear the trace after
// set-up, run one or more frames, and then compare it whole or filter it by suffix.
std::vector<std::string>* g_trace;

class Tracer : public Behaviour {
 public:
  // Read at the moment of each callback, so entries made before a test sets it begin with a bare
  // dot.
  std::string tag_;
  void Awake() override { g_trace->push_back(tag_ + ".Awake"); }
  void OnEnable() override { g_trace->push_back(tag_ + ".OnEnable"); }
  void Start() override {
    g_trace->push_back(tag_ + ".Start");
    StartRoutine(this, Loop());
  }
  void FixedUpdate() override { g_trace->push_back(tag_ + ".FixedUpdate"); }
  void Update() override { g_trace->push_back(tag_ + ".Update"); }
  void LateUpdate() override { g_trace->push_back(tag_ + ".LateUpdate"); }
  void OnDisable() override { g_trace->push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { g_trace->push_back(tag_ + ".OnDestroy"); }
  // Waits before it logs, so the frame that starts the routine shows no entry; the first
  // ".routine" appears one frame later. The loop has no exit and relies on the engine to stop
  // resuming it.
  Routine Loop() {
    for (;;) {
      co_await NextFrame{};
      g_trace->push_back(tag_ + ".routine");
    }
  }
};

// Worlds are locals of the test bodies and die before this fixture, so callbacks during their
// destruction still find a valid trace.
struct FrameOrder : ::testing::Test {
  std::vector<std::string> trace;
  void SetUp() override {
    Time::Reset();
    g_trace = &trace;
  }
};
}  // namespace

TEST_F(FrameOrder, OneFrameInDesignOrder) {
  World w;
  w.AddHook(Phase::Input, 0, [&] { trace.push_back("input"); });
  w.AddHook(Phase::FixedTweens, 0, [&] { trace.push_back("fixedTweens"); });
  w.AddHook(Phase::Physics, 0, [&] { trace.push_back("physics"); });
  w.AddHook(Phase::Animation, 0, [&] { trace.push_back("animation"); });
  w.AddHook(Phase::KinematicSync, 0, [&] { trace.push_back("kinematic"); });
  w.AddHook(Phase::Render, 0, [&] { trace.push_back("render"); });
  auto* go = w.CreateObject("a");
  auto* t = go->AddComponent<Tracer>();
  t->tag_ = "A";  // set after Awake: Awake logs an empty tag
  // Drops the untagged Awake and OnEnable entries, leaving the trace to the frame itself.
  trace.clear();
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"input", "A.Start", "A.FixedUpdate", "fixedTweens", "physics", "A.Update",
                                             "animation", "A.LateUpdate", "kinematic", "render"}));
  // The second frame differs in two ways: Start is gone, and the routine begun in it now resumes
  // between Update and the animation phase.
  trace.clear();
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"input", "A.FixedUpdate", "fixedTweens", "physics", "A.Update",
                                             "A.routine", "animation", "A.LateUpdate", "kinematic", "render"}));
  trace.clear();
  w.Destroy(go);  // deferred: alive (handles true) until the end of the frame, but no more calls
  Ref<GameObject> handle(go);
  // Added late, so the earlier expected traces have no such entry. It shows that OnDisable and
  // OnDestroy come after the end-of-frame hooks.
  w.AddHook(Phase::EndOfFrame, 0, [&] { trace.push_back("endOfFrame"); });
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"input", "fixedTweens", "physics", "animation", "kinematic", "render",
                                             "endOfFrame", "A.OnDisable", "A.OnDestroy"}));
  // The raw pointer go is still non-null here, but the Ref has noticed the destruction.
  EXPECT_FALSE(handle);
}

TEST_F(FrameOrder, ObjectCreatedInUpdateStartsBeforeItsFirstUpdate) {
  World w;
  struct Spawner : Behaviour {
    bool done = false;
    void Update() override {
      // Without this guard each Update would create another object, and their entries would mix
      // with the one being checked.
      if (done) return;
      done = true;
      auto* t = gameObject()->world()->CreateObject("b")->AddComponent<Tracer>();
      t->tag_ = "B";
    }
  };
  w.CreateObject("s")->AddComponent<Spawner>();
  w.Frame(1.f / 60.f);
  // Removes what B logged while being created in the first frame, so index 0 is the second frame's
  // first event.
  trace.clear();
  w.Frame(1.f / 60.f);
  // B was made during frame 1's Update: frame 2 starts it before any FixedUpdate.
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "B.Start");
  EXPECT_EQ(trace[1], "B.FixedUpdate");
}

// Starts skip a scene whose behaviours have all started; one that waited disabled or on an
// inactive object still starts the frame it may run, in scene order with the others.
TEST_F(FrameOrder, ABehaviourThatWaitedStartsWhenItMayRunInSceneOrder) {
  World w;
  auto* a = w.CreateObject("a")->AddComponent<Tracer>();
  a->tag_ = "A";
  a->SetEnabled(false);
  GameObject* bObject = w.CreateObject("b");
  auto* b = bObject->AddComponent<Tracer>();
  b->tag_ = "B";
  bObject->SetActive(false);
  auto* c = w.CreateObject("c")->AddComponent<Tracer>();
  c->tag_ = "C";
  w.Frame(1.f / 60.f);
  w.Frame(1.f / 60.f);  // settled: only C has started
  trace.clear();
  // Released in the opposite order to the scene, b before a. The expected A, B therefore proves
  // that starts follow scene order, not the order of enabling.
  bObject->SetActive(true);
  a->SetEnabled(true);
  w.Frame(1.f / 60.f);
  std::vector<std::string> starts;
  for (const std::string& e : trace)
    if (e.ends_with(".Start")) starts.push_back(e);
  EXPECT_EQ(starts, (std::vector<std::string>{"A.Start", "B.Start"}));
  trace.clear();
  w.Frame(1.f / 60.f);
  // Neither the late starters nor C may start a second time.
  for (const std::string& e : trace) EXPECT_FALSE(e.ends_with(".Start")) << e;
}

TEST_F(FrameOrder, FixedStepsFollowScaledTime) {
  World w;
  int steps = 0;
  w.AddHook(Phase::Physics, 0, [&] { ++steps; });
  struct Case {
    float scale;
    int frames;
    int expected;
  };
  // The expected counts are scaled time divided by a 1/60 s step: 100 frames at 0.1 make 1/6 s, or
  // 10 steps, and at scale 2 each frame needs two steps, so 30 frames give 60.
  for (Case c : {Case{1.f, 60, 60}, Case{0.1f, 100, 10}, Case{0.f, 60, 0}, Case{2.f, 30, 60}}) {
    steps = 0;
    Time::timeScale = c.scale;
    for (int i = 0; i < c.frames; ++i) w.Frame(1.f / 60.f);
    EXPECT_EQ(steps, c.expected) << "time scale " << c.scale;
  }
  // A long hitch is capped by maximumDeltaTime: 1 s of real time gives 20 steps, not 60.
  Time::timeScale = 1;
  steps = 0;
  w.Frame(1.f);
  // 20 steps of 1/60 s mean that one third of a second was let through.
  EXPECT_EQ(steps, 20);
}

TEST_F(FrameOrder, BehavioursRunInScenePreOrder) {
  World w;
  auto* r1 = w.CreateObject("r1");
  auto* r2 = w.CreateObject("r2");
  auto* c1 = w.CreateObject("c1", r1->transform());
  auto* c2 = w.CreateObject("c2", r1->transform());
  auto* g1 = w.CreateObject("g1", c1->transform());
  // Components are added in shuffled order, so a result that merely followed creation of the
  // components would not match.
  for (auto [go, name] : {std::pair{r2, "r2"}, {g1, "g1"}, {c2, "c2"}, {r1, "r1a"}, {c1, "c1"}}) {
    go->AddComponent<Tracer>()->tag_ = name;
  }
  // A second Tracer on the same object: components of one object run in the order they were added,
  // and both come before the children.
  r1->AddComponent<Tracer>()->tag_ = "r1b";
  w.Frame(1.f / 60.f);
  std::vector<std::string> updates;
  for (auto& s : trace)
    if (s.ends_with(".Update")) updates.push_back(s.substr(0, s.find('.')));
  // Depth first, parent before children: r1, then c1 with its child g1, then c2, and the second
  // root r2 last although its component was added first.
  EXPECT_EQ(updates, (std::vector<std::string>{"r1a", "r1b", "c1", "g1", "c2", "r2"}));
}
