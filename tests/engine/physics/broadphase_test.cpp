// The broadphase moves an object that can pair with nothing (a link's line where nothing cuts)
// without walking the trees for partners. Bullet's pair order decides the order contacts are
// solved in, so the shortcut must leave the pair cache exactly as Bullet's own walk does: the
// same pairs in the same order, after the same clean-up. Both run side by side on one script of
// moves here and are compared after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/detail/bullet_bridge.h"

namespace engine::physics_detail {
namespace {

constexpr uint32_t kBody = 1u << 0, kLine = 1u << 12, kCutter = 1u << 14;

struct CountingFilter : btOverlapFilterCallback {
  mutable int calls = 0;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    ++calls;
    auto tag = [](btBroadphaseProxy* p) {
      return static_cast<const ObjectTag*>(static_cast<btCollisionObject*>(p->m_clientObject)->getUserPointer());
    };
    return PairAllowed(tag(p0), tag(p1));
  }
};

struct Box {
  btVector3 lo, hi;
};

class Lcg {
 public:
  float Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return float(s_ >> 8) / float(1u << 24);
  }

 private:
  uint32_t s_ = 2024;
};

// One broadphase with its pair cache, filter and the proxies of the shared objects.
struct Side {
  explicit Side(std::unique_ptr<btDbvtBroadphase> b) : bp(std::move(b)) {
    bp->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  }
  std::unique_ptr<btDbvtBroadphase> bp;
  CountingFilter filter;
  std::vector<btBroadphaseProxy*> proxies;
  std::vector<std::pair<int, int>> Pairs() {
    std::vector<std::pair<int, int>> out;
    btBroadphasePairArray& a = bp->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < a.size(); ++i) out.emplace_back(a[i].m_pProxy0->getUid(), a[i].m_pProxy1->getUid());
    return out;
  }
};

struct Script {
  std::vector<ObjectTag> tags;
  std::vector<btCollisionObject> objects;
  std::vector<Box> boxes;
  std::vector<bool> line;
  LayerCensus census;

  explicit Script(bool withCutter) {
    auto add = [&](uint32_t layers, uint32_t collidesWith, bool trigger, bool dynamic) {
      ObjectTag t;
      t.layers = layers;
      t.collidesWith = collidesWith;
      t.trigger = trigger;
      t.dynamic = dynamic;
      tags.push_back(t);
      line.push_back(layers == kLine);
    };
    for (int i = 0; i < 40; ++i) add(kBody, kBody, false, true);
    for (int i = 0; i < 24; ++i) add(kLine, kCutter, false, false);
    if (withCutter) add(kCutter, kLine, true, false);
    objects.resize(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
      objects[i].setUserPointer(&tags[i]);
      census.Add(tags[i]);
    }
    Lcg r;
    for (size_t i = 0; i < tags.size(); ++i) boxes.push_back(Around(r, btVector3(8 * r.Next(), 8 * r.Next(), 0)));
  }

  static Box Around(Lcg& r, const btVector3& c) {
    btVector3 half(0.3f + 1.5f * r.Next(), 0.3f + 1.5f * r.Next(), 0.5f);
    return {c - half, c + half};
  }

  void Add(Side& s) {
    for (size_t i = 0; i < objects.size(); ++i)
      s.proxies.push_back(
          s.bp->createProxy(boxes[i].lo, boxes[i].hi, BOX_SHAPE_PROXYTYPE, &objects[i], 1, -1, nullptr));
  }
};

void RunSideBySide(bool withCutter, int* plainCalls, int* shortcutCalls) {
  Script script(withCutter);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  Side plain(std::make_unique<btDbvtBroadphase>());
  Side shortcut(std::make_unique<Broadphase>(script.census));
  script.Add(plain);
  script.Add(shortcut);
  Lcg r;
  size_t pairsSeen = 0;
  for (int step = 0; step < 300; ++step) {
    for (size_t i = 0; i < script.boxes.size(); ++i) {
      // Every line moves each step (a small slide, now and then a jump); bodies now and then.
      if (!script.line[i] && r.Next() > 0.3f) continue;
      Box& b = script.boxes[i];
      btVector3 c = (b.lo + b.hi) * 0.5f;
      bool jump = r.Next() < 0.05f;
      btVector3 d = jump ? btVector3(8 * r.Next(), 8 * r.Next(), 0) - c
                         : btVector3(0.2f * (r.Next() - 0.5f), 0.2f * (r.Next() - 0.5f), 0);
      if (script.line[i] && r.Next() < 0.2f) b = Script::Around(r, c + d);  // the line stretches
      b.lo += d;
      b.hi += d;
      plain.bp->setAabb(plain.proxies[i], b.lo, b.hi, &dispatcher);
      shortcut.bp->setAabb(shortcut.proxies[i], b.lo, b.hi, &dispatcher);
    }
    plain.bp->calculateOverlappingPairs(&dispatcher);
    shortcut.bp->calculateOverlappingPairs(&dispatcher);
    auto expected = plain.Pairs();
    ASSERT_EQ(shortcut.Pairs(), expected) << "step " << step;
    ASSERT_EQ(shortcut.bp->m_cid, plain.bp->m_cid) << "step " << step << ": the clean-up went another way";
    pairsSeen += expected.size();
  }
  EXPECT_GT(pairsSeen, 300u) << "the script should keep bodies overlapping";
  for (auto* s : {&plain, &shortcut})
    for (btBroadphaseProxy* p : s->proxies) s->bp->destroyProxy(p, &dispatcher);
  *plainCalls = plain.filter.calls;
  *shortcutCalls = shortcut.filter.calls;
}

TEST(Broadphase, LinesThatPairWithNothingMoveWithoutAWalkAndLeaveBulletsPairs) {
  int plainCalls = 0, shortcutCalls = 0;
  RunSideBySide(false, &plainCalls, &shortcutCalls);
  EXPECT_LT(shortcutCalls, plainCalls) << "the lines' walks should have been left out";
}

TEST(Broadphase, LinesWalkAsBulletDoesWhereACutterCanMeetThem) {
  int plainCalls = 0, shortcutCalls = 0;
  RunSideBySide(true, &plainCalls, &shortcutCalls);
  EXPECT_EQ(shortcutCalls, plainCalls);
}

TEST(Broadphase, CensusTellsWhatCanPair) {
  LayerCensus census;
  ObjectTag body, line, cutter;
  body.layers = body.collidesWith = kBody;
  line.layers = kLine;
  line.collidesWith = kCutter;
  cutter.layers = kCutter;
  cutter.collidesWith = kLine;
  census.Add(body);
  census.Add(line);
  EXPECT_TRUE(census.PairsWithNothing(&line));
  EXPECT_FALSE(census.PairsWithNothing(&body));
  EXPECT_TRUE(census.PairsWithNothing(nullptr));
  census.Add(cutter);
  EXPECT_FALSE(census.PairsWithNothing(&line));
  ObjectTag empty = body;
  empty.empty = true;
  EXPECT_TRUE(census.PairsWithNothing(&empty));
}

}  // namespace
}  // namespace engine::physics_detail
