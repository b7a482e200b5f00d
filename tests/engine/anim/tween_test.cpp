/*
 * Runs tweens on a box in a world stepped at a fixed frame length and checks position, callbacks
 * and handle state at exact frames. At 60 frames a second a 1 s tween takes 60 frames, and the
 * expected numbers follow from that. Tweens are started by the static Tweens functions, shaped by
 * chained setters and then advanced by the world's frames, on the frame or the physics channel.
 * Many callbacks capture test locals by reference, so a tween that could still fire has to end
 * before those locals do.
 */
#include "engine/anim/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

using namespace engine;
using anim_test::AnimWorld;
using anim_test::ExpectVec;

class TweenTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    box = Make("Box");
  }
  float X() const { return box->transform()->position().x; }
  // Frames until the condition holds (max 100000), counted from now.
  int FramesUntil(const std::function<bool()>& done) {
    for (int i = 1; i <= 100000; ++i) {
      world->Frame(1.f / 60.f);
      if (done()) return i;
    }
    return -1;
  }
  GameObject* box;
};

// Frame and physics channels at the time scales the game uses (normal, hit stop, pause).
TEST_F(TweenTest, DurationInFramesAtEachTimeScaleAndChannel) {
  struct Case {
    TweenUpdate channel;
    float scale;
    int frames;  // frames until complete, -1 = never
  };
  // The count is duration * 60 / scale: 1 s at scale 0.1 takes 600 frames. At scale 0 neither
  // channel advances.
  const Case cases[] = {
      {TweenUpdate::Frame, 1.f, 60},     {TweenUpdate::Physics, 1.f, 60}, {TweenUpdate::Frame, 0.1f, 600},
      {TweenUpdate::Physics, 0.1f, 600}, {TweenUpdate::Frame, 0.f, -1},   {TweenUpdate::Physics, 0.f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << int(c.channel) << " scale " << c.scale);
    Time::timeScale = c.scale;
    // The tween takes its start from the box, so each case has to begin at 0 for the half-way
    // value to be 3.
    box->transform()->SetPosition({0, 0, 0});
    int completed = 0;
    Tween t = Tweens::Move(box->transform(), {6, 0, 0}, 1.f).SetUpdate(c.channel).OnComplete([&] { ++completed; });
    if (c.frames < 0) {
      for (int i = 0; i < 200; ++i) world->Frame(1.f / 60.f);
      EXPECT_FLOAT_EQ(X(), 0);
      EXPECT_TRUE(t.IsActive());
      // The tween is still alive here and its callback refers to this iteration's counter, so it
      // is killed before the counter goes out of scope.
      t.Kill();
      continue;
    }
    // Half-way first, then exactly on the last frame.
    for (int i = 0; i < c.frames / 2; ++i) world->Frame(1.f / 60.f);
    EXPECT_NEAR(X(), 3.f, 1e-3f);
    EXPECT_EQ(completed, 0);
    int more = FramesUntil([&] { return completed > 0; });
    // Completion has to fall on the exact frame, for instance 30 + 30 = 60, not one early or late.
    EXPECT_EQ(c.frames / 2 + more, c.frames);
    EXPECT_FLOAT_EQ(X(), 6);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(t.IsComplete());
    Frames(10);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(TweenTest, IgnoreTimeScaleRunsOnUnscaledTime) {
  Time::timeScale = 0;
  bool done = false;
  Tweens::Move(box->transform(), {1, 0, 0}, 0.5f).SetUpdate(TweenUpdate::Frame, true).OnComplete([&] { done = true; });
  // 0.5 s of unscaled time is 30 frames, although the time scale is 0.
  EXPECT_EQ(FramesUntil([&] { return done; }), 30);
}

TEST_F(TweenTest, DelayRunsOnceAndTheStartIsReadAfterIt) {
  Tween t = Tweens::Move(box->transform(), {10, 0, 0}, 1.f).SetDelay(0.5f).SetLoops(2);
  Frames(15);
  box->transform()->SetPosition({4, 0, 0});  // moved during the delay
  Frames(15);                                // delay over: starts from 4
  EXPECT_NEAR(X(), 4.f, 1e-4f);
  Frames(30);
  // Half-way from 4 to 10. Had the start been read when the tween was made, this would be 5.
  EXPECT_NEAR(X(), 7.f, 1e-3f);
  Frames(30);  // end of the first loop; the second starts without a delay
  Frames(30);
  // Half-way through the second loop, which starts from 4 again. A repeated delay would still be
  // running at this frame.
  EXPECT_NEAR(X(), 7.f, 1e-3f);
  Frames(30);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FLOAT_EQ(X(), 10);
}

TEST_F(TweenTest, LoopTypes) {
  struct Sample {
    int frame;
    float x;
  };
  // Samples are absolute frames. In the yoyo case frame 40 is 10 frames into the backward pass, so
  // x = 1 - 10/30 = 0.6667. In the incremental case each pass starts where the last one ended, so
  // frame 45 gives 1 + 0.5.
  struct Case {
    const char* name;
    LoopType type;
    std::vector<Sample> samples;
  };
  // 0 -> 1 over 0.5 s (30 frames), three loops.
  const Case cases[] = {
      {"restart", LoopType::Restart, {{15, 0.5f}, {45, 0.5f}, {75, 0.5f}, {90, 1.f}}},
      {"yoyo", LoopType::Yoyo, {{15, 0.5f}, {40, 0.6667f}, {60, 0.f}, {75, 0.5f}, {90, 1.f}}},
      {"incremental", LoopType::Incremental, {{15, 0.5f}, {45, 1.5f}, {75, 2.5f}, {90, 3.f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box->transform()->SetPosition({0, 0, 0});
    int steps = 0, completes = 0;
    Tween t = Tweens::Move(box->transform(), {1, 0, 0}, 0.5f)
                  .SetLoops(3, c.type)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { ++completes; });
    int frame = 0;
    for (const auto& s : c.samples) {
      // Frames takes a count, so only the distance from the previous sample is stepped: 45 - 15 =
      // 30.
      Frames(s.frame - frame);
      frame = s.frame;
      EXPECT_NEAR(X(), s.x, 1e-3f) << "frame " << s.frame;
    }
    // The last pass counts as a step as well as completing the tween.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(TweenTest, ForeverLoopsNeverComplete) {
  bool completed = false;
  int steps = 0;
  Tween t = Tweens::Move(box->transform(), {1, 0, 0}, 0.1f)
                .SetLoops(-1, LoopType::Yoyo)
                .OnStepComplete([&] { ++steps; })
                .OnComplete([&] { completed = true; });
  Frames(600);
  // One pass of 0.1 s is 6 frames, so 600 frames make 100 passes.
  EXPECT_EQ(steps, 100);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(t.IsActive());
  t.Complete();  // cannot complete: it is simply killed
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCompleting) {
  bool completed = false, killed = false;
  Tween t = Tweens::Move(box->transform(), {6, 0, 0}, 1.f).OnComplete([&] { completed = true; }).OnKill([&] {
    killed = true;
  });
  Frames(30);
  t.Kill();
  EXPECT_TRUE(killed);
  float x = X();
  EXPECT_NEAR(x, 3.f, 1e-3f);
  Frames(60);
  EXPECT_FLOAT_EQ(X(), x);
  EXPECT_FALSE(completed);
  // A killed tween is inactive but not complete, so the handle can still tell the two endings
  // apart.
  EXPECT_FALSE(t.IsComplete());
  t.Kill();  // twice is harmless
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
  int completed = 0;
  Tween t = Tweens::Move(box->transform(), {1, 0, 0}, 1.f).SetLoops(3, LoopType::Incremental).OnComplete([&] {
    ++completed;
  });
  Frames(10);
  t.Kill(true);
  // Completing jumps to the end of the last loop, not of the current one: three increments of 1.
  EXPECT_FLOAT_EQ(X(), 3);
  EXPECT_EQ(completed, 1);
  // Not even started yet: still lands on the end.
  box->transform()->SetPosition({0, 0, 0});
  Tween u = Tweens::Move(box->transform(), {2, 0, 0}, 1.f).SetDelay(5);
  u.Complete();
  EXPECT_FLOAT_EQ(X(), 2);
}

TEST_F(TweenTest, KillByTargetAndFromItsOwnCallback) {
  Tween a = Tweens::Move(box->transform(), {1, 0, 0}, 1.f);
  Tween b = Tweens::Scale(box->transform(), 2.f, 1.f);
  GameObject* other = Make("Other");
  Tween c = Tweens::Move(other->transform(), {1, 0, 0}, 1.f);
  // Kill by target returns how many tweens it ended: the move and the scale on the box, but not
  // the move on the other object.
  EXPECT_EQ(Tweens::Kill(box->transform()), 2);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(c.IsActive());

  Tween self;
  int updates = 0;
  // The callback captures the handle by reference, so it sees the tween assigned here even though
  // the lambda is built first. Killing from inside an update makes that third update the last,
  // though more frames follow.
  self = Tweens::Move(box->transform(), {5, 0, 0}, 1.f).OnUpdate([&] {
    if (++updates == 3) self.Kill();
  });
  Frames(10);
  EXPECT_EQ(updates, 3);
  EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenTest, DiesSilentlyWithItsTargetOrLink) {
  int calls = 0;
  // Both callbacks share one counter, so 0 at the end shows that neither completion nor kill was
  // reported.
  Tween t = Tweens::Move(box->transform(), {1, 0, 0}, 1.f).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
  Frames(5);
  world->Destroy(box);  // gone at the end of the next frame
  // More than the 60 frames the tween needs, so it would have completed had it outlived the box.
  Frames(100);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(calls, 0);

  GameObject* owner = Make("Owner");
  float v = 0;
  // A float tween has no transform as its target. The link is what ties its life to the owner.
  Tween f = Tweens::Float(0, 1, 1.f, [&](float x) { v = x; }).SetLink(owner);
  Frames(30);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  world->Destroy(owner);
  // Destroys the owner at once instead of at the end of the next frame, so the tween gets no
  // further update and v stays at 0.5.
  world->FlushDestroyed();
  Frames(60);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  EXPECT_FALSE(f.IsActive());
  // The runner must also let go of dead tweens, not just skip them.
  EXPECT_EQ(world->Service<TweenRunner>().activeCount(), 0u);
}

TEST_F(TweenTest, FloatToReadsTheStartFromTheGetter) {
  float r = 3;
  Tweens::To([&] { return r; }, [&](float x) { r = x; }, 5.f, 1.f);
  Frames(30);
  // Half-way from the getter's 3 to the given end of 5.
  EXPECT_NEAR(r, 4.f, 1e-3f);
  Frames(30);
  EXPECT_FLOAT_EQ(r, 5.f);
}

TEST_F(TweenTest, LocalMoveAndScaleWorkInLocalSpace) {
  GameObject* child = Make("Child", box->transform());
  box->transform()->SetPosition({10, 0, 0});
  Tweens::LocalMove(child->transform(), {0, 2, 0}, 0.5f);
  Tweens::Scale(child->transform(), Vec3(3, 1, 1), 0.5f);
  Frames(30);
  ExpectVec(child->transform()->localPosition(), {0, 2, 0});
  // The parent sits at x = 10, so the local target (0, 2, 0) lands at (10, 2, 0) in the world.
  ExpectVec(child->transform()->position(), {10, 2, 0});
  ExpectVec(child->transform()->localScale(), {3, 1, 1});
}

TEST_F(TweenTest, RotateFastTakesTheShortWayBeyond360LerpsEulerAngles) {
  Transform* t = box->transform();
  // Fast to 270 about Y is the short way round: -90.
  Tweens::LocalRotate(t, {0, 270, 0}, 1.f);
  Frames(30);
  // Half of the short way is -45. The long way round would stand at 135 here.
  EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(-45, vec3::up)), 0.05f);
  Frames(30);
  EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(270, vec3::up)), 0.05f);

  // Beyond 360: (0, 360, 0) is a full turn, passing 90, 180 and 270 on the way.
  t->SetLocalRotation(QuatIdentity());
  // 0 and 360 degrees are the same orientation, so a shortest-way rotation would not move at all.
  // Interpolating the angles themselves gives the full turn, 90 degrees in 15 frames.
  Tween spin = Tweens::LocalRotate(t, {0, 360, 0}, 1.f, RotateMode::Beyond360).SetLoops(-1);
  const float expected[] = {90, 180, 270, 0};
  for (float e : expected) {
    Frames(15);
    EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(e, vec3::up)), 0.05f) << e;
  }
  Frames(15);  // and it restarts for ever
  EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(90, vec3::up)), 0.05f);
  // An endless spin would overwrite the rotation given to the parent below.
  spin.Kill();

  // World rotation under a turned parent.
  GameObject* child = Make("Child", t);
  t->SetLocalRotation(AngleAxis(90, vec3::right));
  Tweens::Rotate(child->transform(), {0, 0, 45}, 0.5f);
  Frames(30);
  // The target is a world rotation, so the parent's 90 degree tilt must not show in the result.
  EXPECT_LT(AngleBetween(child->transform()->rotation(), Euler({0, 0, 45})), 0.05f);
}

TEST_F(TweenTest, PhysicsChannelAdvancesInsideFixedSteps) {
  // Two frames of 1/30 s hold two fixed steps each; the physics tween sees four steps.
  int updates = 0;
  bool inFixed = true;
  // The 10 s length keeps the tween running well past the four steps counted here.
  Tweens::Float(0, 1, 10.f, [](float) {}).SetUpdate(TweenUpdate::Physics).OnUpdate([&] {
    ++updates;
    // Once false it stays false, so a single update outside a fixed step fails the test.
    inFixed = inFixed && Time::inFixedTimeStep;
  });
  world->Frame(1.f / 30.f);
  world->Frame(1.f / 30.f);
  EXPECT_EQ(updates, 4);
  EXPECT_TRUE(inFixed);
}

TEST_F(TweenTest, EasesComeFromTweenyWithPinnedEnds) {
  const auto& names = EaseNames();
  ASSERT_EQ(names.size(), 31u);
  for (size_t i = 0; i < names.size(); ++i) {
    // The position in the name list is the enum value, so the two must keep the same order.
    Ease e = static_cast<Ease>(i);
    // Compared exactly: both ends are pinned, so a finished tween lands on its target without
    // rounding error.
    EXPECT_EQ(EaseValue(e, 0), 0) << names[i];
    EXPECT_EQ(EaseValue(e, 1), 1) << names[i];
    EXPECT_EQ(ParseEase(names[i]), e) << names[i];
  }
  EXPECT_NEAR(EaseValue(Ease::InQuad, 0.5f), 0.25f, 1e-6f);
  EXPECT_NEAR(EaseValue(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
  EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
  EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.f);  // overshoots are kept
  // Names with the direction at the end, and "quadratic" for Quad, are accepted as well. An
  // unknown name gives an empty result.
  EXPECT_EQ(ParseEase("bounceInOut"), Ease::InOutBounce);
  EXPECT_EQ(ParseEase("quadraticOut"), Ease::OutQuad);
  EXPECT_FALSE(ParseEase("Wobble"));

  // The ease shapes the move; a curve may replace it.
  Tweens::Move(box->transform(), {1, 0, 0}, 1.f).SetEase(Ease::InQuad);
  Frames(30);
  EXPECT_NEAR(X(), 0.25f, 1e-3f);
  // The first move is only half done and would fight the second one over the box's position.
  Tweens::Kill(box->transform());
  box->transform()->SetPosition({0, 0, 0});
  Tweens::Move(box->transform(), {1, 0, 0}, 1.f).SetEase(Curve::EaseInOut());
  Frames(15);
  // A quarter of the way along the curve: 3 * 0.25^2 - 2 * 0.25^3 = 0.15625.
  EXPECT_NEAR(X(), 0.15625f, 1e-3f);
}

TEST_F(TweenTest, TweensCreatedInACallbackStartOnTheNextRun) {
  // A yoyo built from two tweens chained by completion, as the sliding cage does.
  Transform* t = box->transform();
  // Both are declared before either is filled, because each one's callback calls the other by
  // reference.
  std::function<void()> out, back;
  int legs = 0;
  out = [&] {
    Tweens::Move(t, {1, 0, 0}, 0.25f).SetUpdate(TweenUpdate::Physics).OnComplete([&] {
      ++legs;
      back();
    });
  };
  back = [&] {
    Tweens::Move(t, {0, 0, 0}, 0.25f).SetUpdate(TweenUpdate::Physics).OnComplete([&] {
      ++legs;
      out();
    });
  };
  out();
  Frames(15);
  EXPECT_EQ(legs, 1);
  // The way back was created in the callback that has just run. Had it advanced in the same step,
  // x would already be below 1.
  EXPECT_FLOAT_EQ(X(), 1);
  Frames(15);
  EXPECT_EQ(legs, 2);
  EXPECT_FLOAT_EQ(X(), 0);
  Frames(60);
  // 60 more frames are four more legs of 15, so the handover from one tween to the next loses no
  // frame.
  EXPECT_EQ(legs, 6);
  // The sixth leg has already started a seventh, whose callback refers to the locals of this test.
  Tweens::Kill(t);
}
