// Spring links: accuracy against the analytic oscillator, and a soak over the game's range.
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Springs = PhysicsTest;

// A body of `mass` linked by a spring from its centre to a world anchor at the origin.
SpringJoint* Link(PhysicsTest& t, Rigidbody** out, float mass, float k, float c, Vec3 start) {
  GameObject* g = t.Make("Bob", start);
  g->AddComponent<SphereCollider>()->SetRadius(0.05f);
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0);
  auto* s = g->AddComponent<SpringJoint>();
  s->SetAutoConfigureConnectedAnchor(false);
  s->SetConnectedAnchor(Vec3(0));
  s->SetSpring(k);
  s->SetDamper(c);
  *out = rb;
  return s;
}

TEST_F(Springs, SingleLinkOscillatesAtSqrtKOverMAndPullsWithKX) {
  Rigidbody* rb;
  SpringJoint* s = Link(*this, &rb, 1.f, 100.f, 0.f, Vec3(1, 0, 0));
  Run(1);
  // First step: the stretch was 1 m.
  EXPECT_NEAR(glm::length(s->currentForce()), 100.f, 5.f);
  EXPECT_LT(s->currentForce().x, 0) << "pulls towards the anchor";
  // Force against stretch over a few periods (the stretch at the start of each step).
  float x = rb->transform()->position().x;
  std::vector<double> crossings;
  double worstForce = 0;
  for (int i = 1; i < 600; ++i) {
    float before = x;
    Run(1);
    x = rb->transform()->position().x;
    if (std::abs(before) > 0.2f)
      worstForce = std::max(worstForce, std::abs(glm::length(s->currentForce()) / (100.0 * std::abs(before)) - 1.0));
    if ((before > 0) != (x > 0)) crossings.push_back(i + before / (before - x));
  }
  EXPECT_LT(worstForce, 0.05) << "force / (k x)";
  ASSERT_GE(crossings.size(), 10u);
  double halfPeriod = (crossings.back() - crossings.front()) / (crossings.size() - 1) / 60.0;
  double omega = 3.14159265358979 / halfPeriod;
  EXPECT_NEAR(omega, 10.0, 0.5) << "sqrt(k / m) = 10 rad/s";
  RecordProperty("omega", std::to_string(omega));
  RecordProperty("force_error", std::to_string(worstForce));
}

TEST_F(Springs, HeldPartCarriesKXWhateverItsMassAndStiffness) {
  struct Case {
    float mass, k;
  };
  for (Case cs : {Case{1, 3200}, Case{0.1f, 3200}, Case{10, 100}, Case{0.1f, 100}}) {
    world.reset();
    world = std::make_unique<World>();
    Rigidbody* rb;
    SpringJoint* s = Link(*this, &rb, cs.mass, cs.k, 0.1f, Vec3(0, 2, 0));
    // Held in place by a joint to the world, like a limb held by its ragdoll.
    rb->gameObject()->AddComponent<FixedJoint>();
    Run(30);
    EXPECT_NEAR(glm::length(s->currentForce()) / (cs.k * Distance(rb->position(), Vec3(0))), 1.f, 0.01f)
        << cs.mass << " kg, k " << cs.k;
  }
}

struct SoakCase {
  float mass, k, stretch;
  bool bothDynamic;
  float drag;  // 0, or the 0.15 the levels' bodies carry
};

TEST_F(Springs, SoakStaysFiniteBoundedAndCentredOverTheGamesRange) {
  std::vector<SoakCase> cases;
  for (float m : {0.1f, 1.f, 10.f})
    for (float k : {100.f, 400.f, 1600.f, 3200.f})
      for (float x : {1.f, 8.f})
        for (bool both : {false, true})
          for (float drag : {0.f, 0.15f}) cases.push_back({m, k, x, both, drag});
  for (const SoakCase& c : cases) {
    world.reset();
    world = std::make_unique<World>();
    std::string what = std::to_string(c.mass) + " kg, k " + std::to_string(c.k) + ", " + std::to_string(c.stretch) +
                       " m" + (c.bothDynamic ? ", two bodies" : "") + (c.drag > 0 ? ", drag" : "");
    Rigidbody* a;
    SpringJoint* s = Link(*this, &a, c.mass, c.k, 0.1f, Vec3(c.stretch, 0, 0));
    Rigidbody* b = nullptr;
    if (c.bothDynamic) {
      b = BodySphere("Other", Vec3(0), 0.05f, c.mass * 0.5f + 0.05f);
      b->SetUseGravity(false);
      s->SetConnectedBody(b);
      s->SetConnectedAnchor(Vec3(0));
    }
    a->SetDrag(c.drag);
    if (b) b->SetDrag(c.drag);
    auto energy = [&] {
      float d = c.bothDynamic ? Distance(a->position(), b->position()) : glm::length(a->position());
      float e = 0.5f * c.k * d * d + 0.5f * a->mass() * glm::dot(a->velocity(), a->velocity());
      if (b) e += 0.5f * b->mass() * glm::dot(b->velocity(), b->velocity());
      return e;
    };
    float e0 = energy();
    // Symplectic stepping makes the sampled energy and amplitude breathe (up to 1 / sqrt(1 -
    // h^2 k / 4m) at the explicit end); what must never happen is growth.
    float eEarly = 0, eLate = 0, ampEarly = 0, ampLate = 0, lo = 1e9f, hi = -1e9f;
    bool finite = true;
    for (int i = 0; i < 600; ++i) {
      Run(1);
      float e = energy();
      finite = finite && std::isfinite(e);
      float sep = c.bothDynamic ? a->position().x - b->position().x : a->position().x;
      if (i < 120) {
        eEarly = std::max(eEarly, e);
        ampEarly = std::max(ampEarly, std::abs(sep));
      }
      if (i >= 360) {
        eLate = std::max(eLate, e);
        ampLate = std::max(ampLate, std::abs(sep));
        lo = std::min(lo, sep);
        hi = std::max(hi, sep);
      }
    }
    ASSERT_TRUE(finite) << what;
    EXPECT_LE(eEarly, e0 * 3.f) << what;
    EXPECT_LE(eLate, eEarly * 1.01f) << what << ": energy never grows";
    EXPECT_LE(ampLate, ampEarly * 1.01f + 1e-3f) << what << ": amplitude never grows";
    EXPECT_LE(ampEarly, c.stretch * 1.5f) << what;
    EXPECT_NEAR(0.5f * (lo + hi), 0.f, 0.05f * c.stretch) << what << ": oscillates about the anchor";
    // The damper alone (0.1) barely damps these masses; with the levels' drag the anchors come
    // together: amplitude falls as exp(-drag t / 2), to about 0.7 between the two windows.
    if (c.drag > 0) {
      EXPECT_LE(ampLate, ampEarly * 0.8f) << what << ": the anchors converge";
    }
  }
}

TEST_F(Springs, SlackBetweenMinAndMaxDistanceDoesNotPull) {
  Rigidbody* rb;
  SpringJoint* s = Link(*this, &rb, 1.f, 200.f, 0.f, Vec3(1.5f, 0, 0));
  s->SetMinDistance(1);
  s->SetMaxDistance(2);
  Run(30);
  EXPECT_NEAR(rb->position().x, 1.5f, 1e-4f);
  rb->transform()->SetPosition(Vec3(3, 0, 0));
  Run(1);
  EXPECT_NEAR(glm::length(s->currentForce()), 200.f * 1.f, 10.f) << "pulls the stretch beyond maxDistance";
}

}  // namespace
}  // namespace engine::testing_physics
