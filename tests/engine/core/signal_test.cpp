/*
 * Pins down what a signal does when its listeners change while they are being called. A dispatch
 * calls, in the order of adding, the listeners that were there when it began, skips those removed
 * before their turn, and leaves new ones to the next dispatch. Later tests apply this to nested
 * dispatches, exceptions and a signal destroyed by its own listener, and check how long listeners
 * and connections live. Many of them append to a string, so that both the order and a missing call
 * show up in one comparison.
 */
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Three listeners "a", "b", "c" that write their letter to a log; one of them also changes the
// signal during the first dispatch.
struct Three {
  Signal<> signal;
  std::string log;
  ListenerId ids[3] = {};
  // Holds listener c, so that a case can drop the connection by resetting it.
  std::optional<Connection> scopedC;
  // Cleared by the test between its two dispatches. Without it "a adds d" would add a second d in
  // the second dispatch and leave five listeners instead of four.
  bool firstDispatch = true;

  // The listener keeps a pointer to this object, so a Three must stay where it is while its signal
  // is in use. The ids array is not updated: a b added again has a new id.
  ListenerId AddLogger(char letter) {
    return signal.Add([this, letter] { log += letter; });
  }
};

struct ChangeCase {
  const char* name;
  int actor;  // which of a, b, c changes the signal after logging, on the first dispatch only
  std::function<void(Three&)> change;
  // The log of the dispatch in which the change is made.
  const char* first;
  // The log of the dispatch after it. With one letter per listener, its length is also the
  // expected Count.
  const char* second;
};

}  // namespace

TEST(Signal, ChangesDuringADispatchFollowOneRule) {
  // For "a removes b and adds it back" the first log is "ac", since the new b waits for the next
  // dispatch, and the second is "acb", since it joined at the end of the list.
  const ChangeCase cases[] = {
      {"a removes b, not called yet", 0, [](Three& t) { t.signal.Remove(t.ids[1]); }, "ac", "ac"},
      {"b removes a, already called", 1, [](Three& t) { t.signal.Remove(t.ids[0]); }, "abc", "bc"},
      {"b removes itself", 1, [](Three& t) { t.signal.Remove(t.ids[1]); }, "abc", "ac"},
      {"a adds d", 0, [](Three& t) { t.AddLogger('d'); }, "abc", "abcd"},
      {"c adds d", 2, [](Three& t) { t.AddLogger('d'); }, "abc", "abcd"},
      {"a clears", 0, [](Three& t) { t.signal.Clear(); }, "a", ""},
      {"b removes c and adds d", 1,
       [](Three& t) {
         t.signal.Remove(t.ids[2]);
         t.AddLogger('d');
       },
       "ab", "abd"},
      {"a removes b and adds it back", 0,
       [](Three& t) {
         t.signal.Remove(t.ids[1]);
         t.AddLogger('b');
       },
       "ac", "acb"},
      {"a drops c's connection", 0, [](Three& t) { t.scopedC.reset(); }, "ab", "ab"},
      {"a removes b twice", 0,
       [](Three& t) {
         t.signal.Remove(t.ids[1]);
         t.signal.Remove(t.ids[1]);
       },
       "ac", "ac"},
  };
  for (const ChangeCase& c : cases) {
    Three t;
    for (int i = 0; i < 3; ++i) {
      const char letter = static_cast<char>('a' + i);
      auto fn = [&t, &c, i, letter] {
        // Logged before the change, so the actor's own letter appears even when it removes itself.
        t.log += letter;
        if (t.firstDispatch && c.actor == i) c.change(t);
      };
      // Only c is held by a Connection. Its id is stored as well, so the case that removes c by id
      // works on it too.
      if (i == 2) {
        t.scopedC = t.signal.Connect(fn);
        t.ids[i] = t.scopedC->id();
      } else {
        t.ids[i] = t.signal.Add(fn);
      }
    }
    t.signal.Invoke();
    EXPECT_EQ(t.log, c.first) << c.name;
    t.firstDispatch = false;
    t.log.clear();
    t.signal.Invoke();
    EXPECT_EQ(t.log, c.second) << c.name;
    EXPECT_EQ(t.signal.Count(), static_cast<int>(std::string(c.second).size())) << c.name;
  }
}

TEST(Signal, ArgumentsReachEveryListenerInOrder) {
  Signal<int, const std::string&> s;
  std::vector<std::string> got;
  s.Add([&](int n, const std::string& w) { got.push_back("1:" + std::to_string(n) + w); });
  s.Add([&](int n, const std::string& w) { got.push_back("2:" + std::to_string(n) + w); });
  // The temporary string made from "x" lives until Invoke returns, so both listeners can read it
  // by reference.
  s.Invoke(7, "x");
  EXPECT_EQ(got, (std::vector<std::string>{"1:7x", "2:7x"}));
}

TEST(Signal, ANestedDispatchIsTheNextDispatchForWhatWasAddedBeforeIt) {
  Signal<> s;
  std::string log;
  int depth = 0;
  s.Add([&] {
    log += 'a';
    // Only the first call of a starts a nested dispatch; without the depth check it would recurse
    // without end.
    if (depth++ == 0) {
      s.Add([&] { log += 'd'; });
      log += '(';
      s.Invoke();
      log += ')';
    }
  });
  s.Add([&] { log += 'b'; });
  s.Invoke();
  // The outer dispatch does not call d; the nested one, started after d was added, does.
  EXPECT_EQ(log, "a(abd)b");
}

TEST(Signal, ARemovalInsideANestedDispatchHoldsForTheOuterOne) {
  Signal<> s;
  std::string log;
  int depth = 0;
  // Captured by reference, because the listener that removes c is added before c has an id.
  ListenerId c = 0;
  s.Add([&] {
    log += 'a';
    if (depth++ == 0) {
      log += '(';
      s.Invoke();
      log += ')';
    }
  });
  s.Add([&] {
    log += 'b';
    // Depth is still 2 when the outer dispatch reaches b, so Remove runs a second time there with
    // an id that is already gone, and must change nothing.
    if (depth == 2) s.Remove(c);  // inside the nested dispatch
  });
  c = s.Add([&] { log += 'c'; });
  s.Invoke();
  EXPECT_EQ(log, "a(ab)b");
  EXPECT_EQ(s.Count(), 2);
  EXPECT_FALSE(s.Has(c));
}

TEST(Signal, AListenerThatRemovesItselfKeepsItsCapturesUntilTheDispatchEnds) {
  Signal<> s;
  auto probe = std::make_shared<int>(41);
  std::weak_ptr<int> watch = probe;
  ListenerId self = 0;
  bool aliveAfterRemove = false;
  int readAfterRemove = 0;
  self = s.Add([&, probe] {
    s.Remove(self);
    aliveAfterRemove = !watch.expired();
    readAfterRemove = *probe + 1;  // the capture is still there to read
  });
  // Leaves the listener's copy as the only owner, so watch expires exactly when the listener is
  // freed.
  probe.reset();
  s.Invoke();
  EXPECT_TRUE(aliveAfterRemove);
  EXPECT_EQ(readAfterRemove, 42);
  EXPECT_TRUE(watch.expired()) << "the removed listener is freed once the dispatch is over";
  EXPECT_TRUE(s.empty());
}

TEST(Signal, RemovingOutsideADispatchFreesTheListenerAtOnce) {
  Signal<> s;
  auto probe = std::make_shared<int>(0);
  std::weak_ptr<int> watch = probe;
  ListenerId id = s.Add([probe] {});
  // With the local owner gone, watch follows the listener's own copy.
  probe.reset();
  EXPECT_FALSE(watch.expired());
  s.Remove(id);
  EXPECT_TRUE(watch.expired());
}

TEST(Signal, AConnectionDisconnectsWhenDestroyedAndMovesWithItsOwner) {
  Signal<> s;
  int a = 0, b = 0;
  {
    Connection ca = s.Connect([&] { ++a; });
    s.Invoke();
    EXPECT_TRUE(ca.connected());
  }
  s.Invoke();
  EXPECT_EQ(a, 1) << "out of scope, out of the list";

  Connection moved;
  {
    Connection cb = s.Connect([&] { ++b; });
    moved = std::move(cb);
    // The moved-from connection is destroyed at the end of this block and must not take the
    // listener with it.
    EXPECT_FALSE(cb.connected());
  }
  s.Invoke();
  EXPECT_EQ(b, 1) << "the moved-from connection removes nothing";
  EXPECT_TRUE(moved.connected());

  // Assigning over a connection removes what it held.
  moved = s.Connect([&] { a += 10; });
  s.Invoke();
  // b stays at 1 because the assignment removed its listener, while a goes from 1 to 11 through
  // the new one.
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(s.Count(), 1);

  moved.Disconnect();
  EXPECT_FALSE(moved.connected());
  EXPECT_TRUE(s.empty());
}

TEST(Signal, AReleasedConnectionLeavesItsListenerForTheSignalsLife) {
  Signal<> s;
  int calls = 0;
  ListenerId id = 0;
  {
    Connection c = s.Connect([&] { ++calls; });
    // Release gives up the connection's hold, so the end of the block removes nothing and the id
    // is what the test uses to remove the listener later.
    id = c.Release();
  }
  s.Invoke();
  EXPECT_EQ(calls, 1);
  s.Remove(id);
  s.Invoke();
  EXPECT_EQ(calls, 1);
}

TEST(Signal, AConnectionMayOutliveItsSignal) {
  Connection c;
  {
    Signal<> s;
    c = s.Connect([] {});
    EXPECT_TRUE(c.connected());
  }
  EXPECT_FALSE(c.connected());
  c.Disconnect();  // nothing left to remove; must not touch the freed signal
  EXPECT_EQ(c.id(), 0);
}

TEST(Signal, IdsOfOneSignalRemoveNothingFromAnother) {
  Signal<> one, two;
  int calls = 0;
  // Each signal gets its first listener here, so ids counted separately per signal would be equal
  // and the Remove below would hit the wrong listener.
  ListenerId fromOne = one.Add([] {});
  two.Add([&] { ++calls; });
  two.Remove(fromOne);
  // 0 is the id that a connection without a listener reports, so removing it must do nothing.
  two.Remove(0);
  two.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(one.Has(fromOne));
  EXPECT_FALSE(two.Has(fromOne));
}

TEST(Signal, AListenerMayDestroyTheSignalsOwnerDuringADispatch) {
  struct Owner {
    Signal<int> changed;
  };
  for (bool nested : {false, true}) {
    auto owner = std::make_unique<Owner>();
    std::string log;
    Connection held = owner->changed.Connect([&](int n) { log += "held" + std::to_string(n) + ' '; });
    owner->changed.Add([&](int n) {
      log += "killer" + std::to_string(n) + ' ';
      if (nested && n == 1) {
        // The inner dispatch destroys the owner, and control then returns to the outer dispatch of
        // a signal that is gone, which must stop without calling "after".
        owner->changed.Invoke(2);
      } else {
        // Destroys the signal while it is calling this very listener.
        owner.reset();
      }
    });
    owner->changed.Add([&](int n) { log += "after" + std::to_string(n) + ' '; });
    owner->changed.Invoke(1);
    EXPECT_EQ(owner, nullptr);
    // Whatever comes after the destruction, in this dispatch or an outer one, is not called.
    EXPECT_EQ(log, nested ? "held1 killer1 held2 killer2 " : "held1 killer1 ") << nested;
    EXPECT_FALSE(held.connected());
  }
}

TEST(Signal, AThrowingListenerEndsTheDispatchButNotTheRule) {
  Signal<> s;
  std::string log;
  auto probe = std::make_shared<int>(0);
  std::weak_ptr<int> watch = probe;
  ListenerId b = 0;
  s.Add([&] {
    log += 'a';
    s.Remove(b);
    // Leaves Invoke before c gets its turn, with the removal of b still to be completed.
    throw std::runtime_error("listener failed");
  });
  b = s.Add([&log, probe] { log += 'b'; });
  s.Add([&] { log += 'c'; });
  probe.reset();
  EXPECT_THROW(s.Invoke(), std::runtime_error);
  EXPECT_EQ(log, "a");
  EXPECT_TRUE(watch.expired()) << "the dispatch that threw still frees what was removed in it";
  EXPECT_EQ(s.Count(), 2);
}

TEST(Signal, AMovedSignalKeepsItsListenersAndConnections) {
  Signal<> first;
  int calls = 0;
  Connection c = first.Connect([&] { ++calls; });
  Signal<> second = std::move(first);
  second.Invoke();
  // Must call nothing: the listener now belongs to second, so calls stays at 1.
  first.Invoke();
  EXPECT_EQ(calls, 1);
  // The connection was made on first but follows the listener, so this empties second.
  c.Disconnect();
  EXPECT_TRUE(second.empty());
  first.Add([&] { calls += 10; });  // a moved-from signal is an empty one, usable again
  first.Invoke();
  EXPECT_EQ(calls, 11);
}
