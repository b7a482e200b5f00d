// The bounded priority queue: pop order for both orders and a comparer, enumeration that keeps
// the queue whole however far it is read, and the refusals at its bounds.
#include "game/core/priority_queue.h"

#include <gtest/gtest.h>

using Moldwork::PriorityQueue;

namespace {
// Empties the queue it is given and returns the elements in pop order. The loop ends when Pop
// returns no value.
std::vector<int> PopAll(PriorityQueue<int>& q) {
  std::vector<int> out;
  while (auto x = q.Pop()) out.push_back(*x);
  return out;
}
}  // namespace

// Type 0 pops the smallest first and type 1 the largest; equal elements are all kept.
TEST(PriorityQueueTest, PopsInOrderOfTheTypeOrComparer) {
  struct Case {
    int type;
    bool byDistanceFrom4;
    std::vector<int> pushed, popped;
  };
  const Case cases[] = {
      {0, false, {5, 3, 8, 3}, {3, 3, 5, 8}},
      {1, false, {5, 3, 8, 3}, {8, 5, 3, 3}},
      {0, false, {9, 1, 7, 2, 8, 3, 6, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {0, true, {1, 9, 4, 6, 3}, {4, 3, 6, 1, 9}},
  };
  for (const Case& c : cases) {
    PriorityQueue<int> q = c.byDistanceFrom4 ? PriorityQueue<int>(16,
                                                                  [](const int& a, const int& b) {
                                                                    // Doubling the distance leaves room for a tie-break
                                                                    // that puts the lower number first. The keys are 4:
                                                                    // 0, 3: 2, 6: 5, 1: 6 and 9: 11, which is the
                                                                    // expected pop order.
                                                                    int da = std::abs(a - 4) * 2 + (a > 4);
                                                                    int db = std::abs(b - 4) * 2 + (b > 4);
                                                                    return da - db;
                                                                  })
                                             : PriorityQueue<int>(16, c.type);
    for (int x : c.pushed) ASSERT_TRUE(q.Push(x));
    EXPECT_EQ(q.Count(), int(c.pushed.size()));
    EXPECT_EQ(*q.Peek(), c.popped.front());
    EXPECT_EQ(PopAll(q), c.popped) << "type " << c.type;
  }
}

TEST(PriorityQueueTest, EnumerationKeepsEveryElementEvenWhenStoppedEarly) {
  PriorityQueue<int> q(8);
  for (int x : {5, 3, 8, 3}) q.Push(x);
  EXPECT_EQ(q.ToArray(), (std::vector<int>{3, 3, 5, 8}));
  EXPECT_EQ(q.Count(), 4);
  // Leaves the loop after one element; the count and the later pops show that nothing was lost.
  for (int x : q.Elements())
    if (x == 3) break;  // a reader that stops at the first element
  EXPECT_EQ(q.Count(), 4);
  EXPECT_TRUE(q.Contains(8));
  EXPECT_FALSE(q.Contains(4));
  EXPECT_EQ(PopAll(q), (std::vector<int>{3, 3, 5, 8}));
}

// A full queue refuses even 0, which would have come first: nothing is pushed out to make room.
TEST(PriorityQueueTest, RefusesPushWhenFullAndPopOrPeekWhenEmpty) {
  PriorityQueue<int> q(2);
  EXPECT_FALSE(q.Peek());
  EXPECT_FALSE(q.Pop());
  EXPECT_TRUE(q.Push(2));
  EXPECT_TRUE(q.Push(1));
  EXPECT_FALSE(q.Push(0));
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(PopAll(q), (std::vector<int>{1, 2}));
  EXPECT_EQ(q.Count(), 0);
  // With a capacity of 0 the queue is full from the start.
  PriorityQueue<int> none(0);
  EXPECT_FALSE(none.Push(1));
  // Pushed after the queue was emptied, so Clear has something to remove.
  q.Push(7);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.Peek());
}
