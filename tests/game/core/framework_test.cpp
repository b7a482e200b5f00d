// The small framework pieces: event bus, pool, tween, random stream, utilities.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/core/event_emitter.h"
#include "game/core/instant_tween.h"
#include "game/core/po_pool.h"
#include "game/core/randomize.h"
#include "game/core/utils.h"

using namespace Moldwork;

namespace {
// Payloads carry no base class or tag; the bus tells them apart by their C++ type alone.
struct LookAt {
  int priority = 0;
};
struct Sound {
  float strength = 0;
};
struct LoudSound : Sound {};
}  // namespace

// ---------------------------------------------------------------- EventEmitter

TEST(EventEmitterTest, ListenersGetOnlyTheirExactPayloadTypeInRegistrationOrder) {
  EventEmitter bus;
  std::vector<std::string> heard;
  bus.On<Sound>([&](const Sound& s) { heard.push_back("a " + std::to_string(int(s.strength))); });
  bus.On<Sound>([&](const Sound& s) { heard.push_back("b " + std::to_string(int(s.strength))); });
  bus.On<LookAt>([&](const LookAt& l) { heard.push_back("look " + std::to_string(l.priority)); });
  bus.Emit(Sound{3});
  bus.Emit(LoudSound{});  // a derived payload is another type
  bus.Emit(LookAt{7});
  EXPECT_EQ(heard, (std::vector<std::string>{"a 3", "b 3", "look 7"}));
  // Counts follow the same exact-type rule: the two Sound listeners don't count for LoudSound.
  EXPECT_EQ(bus.Count<Sound>(), 2);
  EXPECT_EQ(bus.Count<LoudSound>(), 0);
}

// Emitting must not leave an empty entry behind, or EventCount would grow with payload types
// nobody listens to. After Clear the same bus has to accept and serve new listeners, so it is
// reset and not closed.
TEST(EventEmitterTest, EmitWithoutListenersCreatesNoEntryAndClearStartsFresh) {
  EventEmitter bus;
  bus.Emit(Sound{1});
  EXPECT_EQ(bus.EventCount(), 0u);
  EXPECT_FALSE(bus.Has<Sound>());
  int calls = 0;
  bus.On<Sound>([&](const Sound&) { ++calls; });
  bus.On<LookAt>([&](const LookAt&) { ++calls; });
  bus.Clear();
  EXPECT_FALSE(bus.Has<Sound>());
  EXPECT_EQ(bus.Count<LookAt>(), 0);
  EXPECT_EQ(bus.EventCount(), 0u);
  bus.Emit(Sound{1});
  EXPECT_EQ(calls, 0);
  bus.On<Sound>([&](const Sound&) { ++calls; });
  bus.Emit(Sound{1});
  EXPECT_EQ(calls, 1);
}

TEST(EventEmitterTest, OffRemovesOneListenerOrAllOfAType) {
  EventEmitter bus;
  int a = 0, b = 0;
  auto ida = bus.On<Sound>([&](const Sound&) { ++a; });
  bus.On<Sound>([&](const Sound&) { ++b; });
  bus.Off<LookAt>(ida);  // another type: nothing
  bus.Off<Sound>(ida);
  bus.Emit(Sound{});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // Without an id, Off drops every listener of the type and the type's entry too, so EventCount
  // returns to 0.
  bus.Off<Sound>();
  EXPECT_FALSE(bus.Has<Sound>());
  EXPECT_EQ(bus.EventCount(), 0u);
}

// In the first emission listener 1 removes listener 2 before its turn and adds one that pushes 3;
// the new one waits, giving {1}. In the second, listener 1 runs again, its Off finds nothing left
// to remove, and it adds yet another listener. Only the one added earlier is heard, giving {1, 3}.
TEST(EventEmitterTest, AListenerMayRemoveOthersAndAddNewOnesDuringAnEmission) {
  EventEmitter bus;
  std::vector<int> order;
  // Declared ahead of the first listener because that lambda captures it by reference; the real id
  // is filled in below, before anything is emitted.
  EventEmitter::ListenerId second = 0;
  bus.On<Sound>([&](const Sound&) {
    order.push_back(1);
    bus.Off<Sound>(second);
    bus.On<Sound>([&](const Sound&) { order.push_back(3); });
  });
  second = bus.On<Sound>([&](const Sound&) { order.push_back(2); });
  bus.Emit(Sound{});
  EXPECT_EQ(order, (std::vector<int>{1}));
  order.clear();
  bus.Emit(Sound{});
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(EventEmitterTest, AnIdOfOneTypeRemovesNothingOfAnother) {
  EventEmitter bus;
  int looks = 0;
  // The only Sound listener and the only LookAt listener are each the first of their type, so an
  // id that was matched without its type could hit the wrong one.
  auto sound = bus.On<Sound>([](const Sound&) {});
  bus.On<LookAt>([&](const LookAt&) { ++looks; });
  bus.Off<LookAt>(sound);
  bus.Emit(LookAt{});
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(bus.Count<Sound>(), 1);
}

TEST(EventEmitterTest, ClearingTheBusDuringAnEmissionEndsItAndLaterListenersDoNotHearIt) {
  // A level destroyed by a listener clears the bus while the emission still runs.
  for (bool offType : {false, true}) {
    // Both ways of emptying the bus, Clear and Off for the whole type, must stop the running
    // emission. Listener 2 does it in the middle, so 3 is never reached, and the second Emit finds
    // nobody, leaving two entries in heard.
    EventEmitter bus;
    std::vector<int> heard;
    bus.On<Sound>([&](const Sound&) { heard.push_back(1); });
    bus.On<Sound>([&](const Sound&) {
      heard.push_back(2);
      if (offType)
        bus.Off<Sound>();
      else
        bus.Clear();
    });
    bus.On<Sound>([&](const Sound&) { heard.push_back(3); });
    bus.Emit(Sound{});
    EXPECT_EQ(heard, (std::vector<int>{1, 2})) << offType;
    EXPECT_FALSE(bus.Has<Sound>());
    bus.Emit(Sound{});
    EXPECT_EQ(heard.size(), 2u);
  }
}

TEST(EventEmitterTest, SingletonIsOneSharedInstance) {
  EventEmitter& a = EventEmitter::Singleton();
  EXPECT_EQ(&a, &EventEmitter::Singleton());
  EXPECT_EQ(EventEmitter::DEFAULT_CAPACITY, 8);
}

// ---------------------------------------------------------------- PoPool

namespace {
struct Item {
  int id;
};
// Ids are given in order of creation and every hook writes its name plus the id into one list, so
// a test can compare the full order of calls, for example "init0", "preget0", "get0". Members are
// destroyed in reverse order, so the pool goes before the items and the hook list its callbacks
// refer to.
struct PoolFixture : ::testing::Test {
  std::vector<std::unique_ptr<Item>> made;
  std::vector<std::string> hooks;
  PoPool<Item*> pool{2};
  void SetUp() override {
    pool.CreateFunction = [this] {
      // The size is read before the push, so the first item gets id 0. The unique_ptr keeps each
      // address stable when the vector grows; the pool only holds raw pointers.
      made.push_back(std::make_unique<Item>(Item{static_cast<int>(made.size())}));
      return made.back().get();
    };
    // Returns a listener for the given hook name; n points to a string literal, so keeping the
    // bare pointer is fine.
    auto rec = [this](const char* n) {
      return [this, n](Item* i) { hooks.push_back(std::string(n) + std::to_string(i->id)); };
    };
    pool.OnInit() += rec("init");
    pool.OnPreGet() += rec("preget");
    pool.OnGet() += rec("get");
    pool.OnPostGet() += rec("postget");
    pool.OnPreRelease() += rec("prerelease");
    pool.OnRelease() += rec("release");
    pool.OnPostRelease() += rec("postrelease");
    pool.OnPreDestroy() += rec("predestroy");
    pool.OnDestroy() += rec("destroy");
    pool.OnPostDestroy() += rec("postdestroy");
  }
};
}  // namespace

TEST_F(PoolFixture, FullPoolReturnsNoneAndReleasedItemIsReusedWithoutTheFactory) {
  Item* a = pool.Get();
  Item* b = pool.Get();
  ASSERT_TRUE(a && b);
  // Both places are on loan, so the third Get gives null and leaves Count at 2; the hook list
  // below shows that no third item was initialised.
  EXPECT_EQ(pool.Get(), nullptr);
  EXPECT_EQ(pool.Count, 2);
  EXPECT_EQ(hooks,
            (std::vector<std::string>{"init0", "preget0", "get0", "postget0", "init1", "preget1", "get1", "postget1"}));
  hooks.clear();
  pool.Release(a);
  // The stocked item comes back with the get hooks but without "init0", since init belongs to
  // creation, and made stays at 2.
  EXPECT_EQ(pool.Get(), a);
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(hooks,
            (std::vector<std::string>{"prerelease0", "release0", "postrelease0", "preget0", "get0", "postget0"}));
}

TEST_F(PoolFixture, ReuseIsMostRecentlyReleasedFirstAndDoubleReleaseFiresOnce) {
  Item* a = pool.Get();
  Item* b = pool.Get();
  pool.Release(a);
  pool.Release(b);
  hooks.clear();
  // b is already in stock and foreign never came from this pool. Neither may fire a hook or enter
  // the stock; a second copy of b there would be lent to two users at once.
  pool.Release(b);
  Item foreign{99};
  pool.Release(&foreign);
  EXPECT_TRUE(hooks.empty());
  // Released a then b, so b comes out first: the stock works as a stack.
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
}

// When Dispose runs, b (id 1) is on loan and a (id 0) is in stock, so the hooks of 1 come before
// those of 0. Afterwards the pool stays usable only in the sense that calls do nothing: Get gives
// null and a late Release of b is ignored.
TEST_F(PoolFixture, DisposeDestroysLoanedThenStockedOnceAndStopsThePool) {
  Item* a = pool.Get();
  Item* b = pool.Get();
  pool.Release(a);
  hooks.clear();
  pool.Dispose();
  EXPECT_EQ(hooks, (std::vector<std::string>{"predestroy1", "destroy1", "postdestroy1", "predestroy0", "destroy0",
                                             "postdestroy0"}));
  EXPECT_TRUE(pool.IsDisposed);
  hooks.clear();
  pool.Dispose();
  EXPECT_EQ(pool.Get(), nullptr);
  pool.Release(b);
  EXPECT_TRUE(hooks.empty());
  EXPECT_EQ(pool.OnGet().Count(), 0);  // listeners were dropped
}

// The keep-at-most pool never refuses an item and destroys the returns it does not keep.
TEST(PoolTest, AKeepAtMostPoolMakesOnDemandAndDestroysReturnsBeyondItsKeep) {
  std::vector<std::unique_ptr<Item>> made;
  std::vector<int> destroyed;
  // The first number is the initial size, the second the number of returned items to keep.
  PoPool<Item*> pool{1, PoPool<Item*>::KeepAtMost{2}};
  pool.CreateFunction = [&] {
    made.push_back(std::make_unique<Item>(Item{static_cast<int>(made.size())}));
    return made.back().get();
  };
  pool.OnDestroy() += [&](Item* i) { destroyed.push_back(i->id); };
  std::vector<Item*> out;
  // Three Gets make ids 0, 1 and 2 from an initial size of 1. Releasing them in that order stocks
  // 0 and 1, fills the keep of two and destroys 2.
  for (int i = 0; i < 3; ++i) out.push_back(pool.Get());
  for (Item* i : out) EXPECT_NE(i, nullptr) << "never refused beyond its initial size";
  for (Item* i : out) pool.Release(i);
  EXPECT_EQ(destroyed, std::vector<int>{2}) << "the third return is beyond the keep";
  EXPECT_EQ(pool.StockCount(), 2);
  // The destroyed item no longer counts, so three made less one destroyed leaves 2.
  EXPECT_EQ(pool.Count, 2);
  EXPECT_EQ(pool.Get(), out[1]) << "the newest kept return comes first";
}

// A missing CreateFunction doesn't raise an error. Get gives null but still takes up a place, so
// callers can't use Count as the number of real items.
TEST(PoolTest, WithoutAFactoryTheItemIsNoneButCounted) {
  PoPool<Item*> pool;
  EXPECT_EQ(pool.Capacity, PoPool<Item*>::DEFAULT_CAPACITY);
  EXPECT_EQ(pool.Get(), nullptr);
  EXPECT_EQ(pool.Count, 1);
}

// ---------------------------------------------------------------- InstantTween

TEST(InstantTweenTest, FloatTweenReadsHalfwayAndCompletesOnce) {
  // From 0 to 10 in 2 seconds. Update takes the current time and not a delta: the call at 5 fixes
  // the start, 6 is halfway and gives 5, and 7.5 is past the end at 7, so the value stops at
  // exactly 10.
  InstantTweenFloat t(0, 10, 2);
  int completed = 0, updates = 0;
  t.OnCompleted() += [&] { ++completed; };
  t.OnUpdate() += [&] { ++updates; };
  t.Update(5.f);  // first update starts it
  EXPECT_FLOAT_EQ(t.Value(), 0);
  t.Update(6.f);
  EXPECT_FLOAT_EQ(t.Value(), 5);
  EXPECT_FALSE(t.IsDone());
  t.Update(7.5f);
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(t.Value(), 10);
  t.Update(9.f);
  EXPECT_EQ(completed, 1);
  // Four Update calls give only three update events.
  EXPECT_EQ(updates, 3);
}

TEST(InstantTweenTest, CurveShapesProgressAndLerpIsUnclamped) {
  // A curve that overshoots to 1.5 at its end: the float tween follows without clamping.
  InstantTweenFloat t(0, 10, 1, engine::Curve::Linear(0, 0, 1, 1.5f));
  // The start is fixed at 1, so the call at 2 is the end of the one-second tween. The curve gives
  // 1.5 there, and 0 + 10 * 1.5 = 15 lies beyond the target value of 10.
  t.Update(1.f);
  t.Update(2.f);
  EXPECT_FLOAT_EQ(t.Value(), 15);
  EXPECT_FLOAT_EQ(t.GetCurvedProgress(), 1.5f);
}

// ---------------------------------------------------------------- Randomize

TEST(RandomizeTest, SameSeedSameSequenceAndTheGlobalGeneratorIsUntouched) {
  engine::Random::InitState(1234);
  // The state is copied before the private generators are built, so seeding them is covered as
  // well as drawing from them.
  engine::RandomState before = engine::Random::state();
  Randomize a(7), b(7), c(8);
  std::vector<float> sa, sb, sc;
  for (int i = 0; i < 5; ++i) {
    sa.push_back(a.Next());
    sb.push_back(b.Next());
    sc.push_back(c.Next());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  EXPECT_EQ(engine::Random::state(), before);
  // The global stream continues as if nothing had happened.
  float g = engine::Random::value();
  // Seeding again with 1234 and drawing once must repeat g, which shows that g was the first value
  // of the global stream despite the fifteen private draws.
  engine::Random::InitState(1234);
  EXPECT_EQ(engine::Random::value(), g);
}

TEST(RandomizeTest, RangesKeepTheirBounds) {
  Randomize r(3);
  for (int i = 0; i < 500; ++i) {
    // The float range may include its upper end, while the integer range excludes it: Next(0, 3)
    // gives 0, 1 or 2.
    float f = r.Next(2.f, 3.f);
    EXPECT_TRUE(f >= 2.f && f <= 3.f);
    int n = r.Next(0, 3);
    EXPECT_TRUE(n >= 0 && n < 3);
  }
  // An empty integer range gives its lower bound, so callers need no check for equal bounds.
  EXPECT_EQ(r.Next(5, 5), 5);
}

// ---------------------------------------------------------------- Utils

TEST(UtilsTest, RemapInRangeAndLogText) {
  EXPECT_FLOAT_EQ(Utils::Remap(5.f, 0.f, 10.f, 0.f, 100.f), 50.f);
  EXPECT_EQ(Utils::Remap(5, 0, 10, 0, 100), 50);
  // The source range 3 to 3 has no width to divide by, so the result is the low end of the target
  // range, 42.
  EXPECT_EQ(Utils::Remap(7, 3, 3, 42, 100), 42);
  EXPECT_EQ(Utils::Remap(1, 0, 3, 0, 10), 3);    // 10 / 3 truncated
  EXPECT_EQ(Utils::Remap(-1, 0, 3, 0, 10), -3);  // toward zero
  // Input outside the source range is carried on along the line and not clamped: 15 of 0 to 10
  // gives 1.5.
  EXPECT_FLOAT_EQ(Utils::Remap(15.f, 0.f, 10.f, 0.f, 1.f), 1.5f);
  // Both ends belong to the range, so even the range from 1 to 1 contains 1.
  EXPECT_TRUE(Utils::InRange(1, 1, 1));
  EXPECT_FALSE(Utils::InRange(1.01f, 0, 1));
  EXPECT_EQ(Utils::LogText("Main", "hello"), "[<color=cyan>Main</color>] hello");
  engine::World w;
  engine::GameObject* go = w.CreateObject("MainSystem");
  EXPECT_EQ(Utils::LogText(go, "x"), "[<color=cyan>MainSystem</color>] x");
}

TEST(UtilsTest, ComponentHelpersAndSetOrAdd) {
  engine::World w;
  struct Probe : engine::Component {};
  engine::GameObject* go = w.CreateObject("o");
  // The object has no Probe yet, so the first call adds one; the second must find it again and not
  // add another, hence the count of 1 below.
  Probe* p = Utils::GetThoroughlyComponent<Probe>(go);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Utils::GetThoroughlyComponent<Probe>(go), p);
  EXPECT_EQ(go->GetComponents<Probe>().size(), 1u);
  Probe* cache = nullptr;
  // The cache is passed by reference and is null here, so the call looks the component up and also
  // stores it for the next time.
  EXPECT_EQ(Utils::ReturnOrGet<Probe>(go->transform(), cache), p);
  EXPECT_EQ(cache, p);
  std::map<std::string, int> m;
  Utils::SetOrAdd(m, std::string("a"), 1);
  // The second call must replace the value; a plain map insert would leave 1 in place.
  Utils::SetOrAdd(m, std::string("a"), 2);
  EXPECT_EQ(m.at("a"), 2);
  EXPECT_EQ(m.size(), 1u);
}
