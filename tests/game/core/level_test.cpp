// The level base: conditions, failure, pointer ratios, the objects that need their level.
#include <string>

#include "tests/game/core/game_test_support.h"

using namespace Moldwork;
using engine::testing::Harness;
using gametest::MainScene;

namespace {

// Asks for its level under both types and notes the order of the calls, so a test can see that the
// base level arrives before the normal one. The overloads differ only in the pointer type.
struct LevelSeat : engine::Behaviour, INeedsLevel<AbstractLevel>, INeedsLevel<LocalLevel> {
  AbstractLevel* base = nullptr;
  LocalLevel* local = nullptr;
  std::string order;
  void SetLevel(AbstractLevel* l) override {
    base = l;
    order += "base ";
  }
  void SetLevel(LocalLevel* l) override {
    local = l;
    order += "local ";
  }
};

// The globals are reset before the harness is made, so no listener or setting of an earlier test
// reaches the new world. Tests call Build themselves, because some must set the level index or
// place a level first.
struct LevelTest : ::testing::Test {
  std::unique_ptr<Harness> h;
  MainScene s;
  void SetUp() override {
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
  }
  // Counts the "GameEnd looped" and "GameEnd -" entries alike; rfind from position 0 can only
  // match at the start of the text. It needs a scene built with the fake services.
  int Ends() const {
    int n = 0;
    for (auto& t : s.services->trace)
      if (t.rfind("GameEnd", 0) == 0) ++n;
    return n;
  }
};

}  // namespace

TEST_F(LevelTest, ThirdOfThreeConditionsStartsOneGameEndAndAFourthIsIgnored) {
  engine::Prefs::SetInt("LevelIndex", 2);  // Level_C: three active enemies, one inactive
  s.Build(h->world());
  h->Step(4);
  auto* level = dynamic_cast<AbstractLevel*>(s.main->currentLevel.get());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->CompleteConditionCount, 3);
  // The inactive enemy is left out both of this search and of the level's count, so three deaths
  // are enough.
  auto enemies = s.Level()->GetComponentsInChildren<gametest::GameTestEnemy>();
  ASSERT_EQ(enemies.size(), 3u);
  enemies[0]->Die();
  enemies[1]->Die();
  EXPECT_FALSE(level->IsFinished);
  EXPECT_EQ(Ends(), 0);
  enemies[2]->Die();
  EXPECT_TRUE(level->IsFinished);
  EXPECT_EQ(Ends(), 1);
  // Fires a condition again after the level has finished: neither the completed count nor the
  // number of game ends may move.
  enemies[2]->Die();
  EXPECT_EQ(level->CompletedCount, 3);
  EXPECT_EQ(Ends(), 1);
}

TEST_F(LevelTest, AFailedLevelStopsWithoutAGameEnd) {
  s.Build(h->world());
  // A level already placed under the main object is used as the current one in place of a level
  // loaded from the list.
  engine::GameObject* placed = h->world().CreateObject("Dev", s.root->transform());
  auto* level = placed->AddComponent<LocalLevel>();
  auto* fail = h->world().CreateObject("Trap", placed->transform())->AddComponent<gametest::GameTestFail>();
  auto* enemy = h->world().CreateObject("E", placed->transform())->AddComponent<gametest::GameTestEnemy>();
  h->Step(4);
  fail->onFail.Invoke();
  EXPECT_TRUE(level->IsFailed);
  EXPECT_TRUE(level->IsFinished);
  // This is the level's only completion condition, so without the earlier failure it would finish
  // the level and start a game end.
  enemy->Die();
  EXPECT_EQ(Ends(), 0);
}

TEST_F(LevelTest, ALevelWithoutConditionsNeverCompletesByItself) {
  s.Build(h->world());
  auto* level = h->world().CreateObject("Dev", s.root->transform())->AddComponent<LocalLevel>();
  // Zero completed of zero needed must not count as done, however many frames pass.
  h->Step(30);
  EXPECT_EQ(level->CompleteConditionCount, 0);
  EXPECT_FALSE(level->IsFinished);
  EXPECT_EQ(Ends(), 0);
}

// The base set-up serves INeedsLevel<AbstractLevel>; a normal level then hands itself to the
// objects that need a normal level, once its own set-up is done.
TEST_F(LevelTest, InitSeedsTheRandomStreamWithTheIndexAndServesTheBaseLevelThenTheNormalLevel) {
  // The list has only three levels, so 7 shows that the seed is the running index itself and not a
  // position in the list.
  engine::Prefs::SetInt("LevelIndex", 7);
  s.Build(h->world());
  engine::GameObject* placed = h->world().CreateObject("Dev", s.root->transform());
  auto* level = placed->AddComponent<LocalLevel>();
  auto* seat = h->world().CreateObject("Seat", placed->transform())->AddComponent<LevelSeat>();
  h->Step(4);
  EXPECT_EQ(seat->base, level);
  EXPECT_EQ(seat->local, level);
  EXPECT_EQ(seat->order, "base local ");
  ASSERT_TRUE(level->Randomize.has_value());
  Randomize same(7);
  // The first values agree only if nothing has drawn from the level's stream during set-up.
  EXPECT_EQ(level->Randomize->Next(), same.Next());
  EXPECT_EQ(level->MainSystem.get(), s.main);
}

TEST_F(LevelTest, DestroyingALocalLevelClearsTheEventBus) {
  s.Build(h->world());
  h->Step(4);
  int heard = 0;
  EventEmitter::Singleton().On<gametest::Ping>([&](const gametest::Ping&) { ++heard; });
  engine::Destroy(s.Level());
  // Destroy only marks the object; the step lets the removal run, and with it the clearing of the
  // bus.
  h->Step(1);
  EventEmitter::Singleton().Emit(gametest::Ping{});
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(EventEmitter::Singleton().Has<gametest::Ping>());
}

TEST(PointerRatioTest, ReferenceFrameIsCentredAndClamped) {
  struct Case {
    float x, y, w, h, rx, ry;
  };
  // The pointer is measured inside a 1080 by 1920 frame, scaled to fit the screen and centred. On
  // 1080 by 2400 the scale is 1 and the margin (2400 - 1920) / 2 = 240, so y = 2160 gives 1. On
  // 1536 by 2048 the scale is 2048 / 1920, the frame is 1152 wide and the side margin 192, so x =
  // 1344 gives 1.
  for (Case c : {
           Case{540, 240, 1080, 2400, 0.5f, 0.f},  // narrow: s = 1, my = 240
           Case{540, 2160, 1080, 2400, 0.5f, 1.f},
           Case{540, 100, 1080, 2400, 0.5f, 0.f},  // below the band: clamped
           Case{540, 2300, 1080, 2400, 0.5f, 1.f},
           Case{100, 1024, 1536, 2048, 0.f, 0.5f},  // wide: s = 1.0667, mx = 192
           Case{192, 0, 1536, 2048, 0.f, 0.f},
           Case{1344, 2048, 1536, 2048, 1.f, 1.f},
           Case{768, 1024, 1536, 2048, 0.5f, 0.5f},
           Case{270, 480, 540, 960, 0.5f, 0.5f},
       }) {
    engine::Vec2 r = AbstractLevel::PointerRatio({c.x, c.y}, c.w, c.h);
    EXPECT_NEAR(r.x, c.rx, 1e-4) << c.x << "," << c.y << " on " << c.w << "x" << c.h;
    EXPECT_NEAR(r.y, c.ry, 1e-4) << c.x << "," << c.y << " on " << c.w << "x" << c.h;
  }
}

namespace {
// The base level's own per-frame pointer bookkeeping (the concrete levels replace it).
struct BareLevel : AbstractLevel {};
}  // namespace

TEST_F(LevelTest, PressMoveAQuarterRightHoldAndRelease) {
  s.Build(h->world());
  auto* level = h->world().CreateObject("Dev", s.root->transform())->AddComponent<BareLevel>();
  h->Step(4);
  ASSERT_EQ(s.main->currentLevel.get(), level);
  // The input wrapper follows the full-screen handler's main pointer; drive it directly.
  Corvel::Pointer& p = s.input->MainPointer();
  // The harness screen has the same shape as the reference frame, so there are no margins and the
  // ratio equals fx.
  auto at = [&](float fx) { return engine::Vec2(fx * 540.f, 480.f); };
  // The press carries the current frame number, so the wrapper can see it as new in the next step.
  p.OnDown(at(0.25f), static_cast<int>(h->frame()));
  h->Step(1);
  EXPECT_TRUE(level->IsDowned);
  EXPECT_NEAR(level->DownXRatio, 0.25f, 1e-4);
  EXPECT_FLOAT_EQ(level->DiffX, 0);
  p.screenPosition = at(0.5f);
  h->Step(1);
  EXPECT_NEAR(level->DiffX, 0.25f, 1e-4);
  // DiffX is the distance from the press point and not the movement since the last frame: with the
  // pointer held still at 0.5 it stays 0.5 - 0.25 = 0.25.
  h->Step(3);
  EXPECT_NEAR(level->DiffX, 0.25f, 1e-4);
  // Releasing clears both the distance and the press point, so nothing carries over into the next
  // press.
  p.down = false;
  h->Step(1);
  EXPECT_FALSE(level->IsDowned);
  EXPECT_FLOAT_EQ(level->DiffX, 0);
  EXPECT_FLOAT_EQ(level->DownXRatio, 0);
}
