#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Queries = PhysicsTest;

TEST_F(Queries, RaycastReportsPointNormalDistanceColliderBodyTransform) {
  Ground();
  Rigidbody* rb = BodyBox("Crate", Vec3(0, 0.5f, 0));
  rb->SetIsKinematic(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), vec3::down, &hit));
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  EXPECT_NEAR(glm::length(hit.point - Vec3(0, 1, 0)), 0, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  EXPECT_EQ(hit.rigidbody.get(), rb);
  EXPECT_EQ(hit.transform.get(), rb->transform());
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), vec3::down, &hit, 3.9f)) << "max distance";
}

TEST_F(Queries, MasksTriggersAndStartingInside) {
  GameObject* floor = Ground();
  GameObject* zone = StaticBox("Zone", Vec3(0, 2, 0), Vec3(1));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  zone->SetLayer(4);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), vec3::down, &hit));
  EXPECT_EQ(hit.collider->gameObject(), zone);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), vec3::down, &hit, kInfinity, Physics::kDefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject(), floor);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), vec3::down, &hit, kInfinity, ~(1u << 4)));
  EXPECT_EQ(hit.collider->gameObject(), floor);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 2, 0), vec3::down, &hit)) << "from inside the zone";
  EXPECT_EQ(hit.collider->gameObject(), floor);
  floor->SetLayer(2);  // Ignore Raycast
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 1, 0), vec3::down, &hit));
}

TEST_F(Queries, RaycastAllNearestFirstOneHitPerCollider) {
  for (int i = 0; i < 4; ++i) StaticBox("W" + std::to_string(3 - i), Vec3(0, 0, 2.f * (4 - i)), Vec3(1, 1, 0.2f));
  auto hits = Physics::RaycastAll(Vec3(0), vec3::forward, 100);
  ASSERT_EQ(hits.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hits[i].collider->gameObject()->name(), "W" + std::to_string(i));
    if (i) {
      EXPECT_GT(hits[i].distance, hits[i - 1].distance);
    }
  }
}

TEST_F(Queries, SphereCastHitsTheRightColliderOfACompoundBody) {
  GameObject* root = Make("Body", Vec3(0, 0, 0));
  auto* rb = root->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  GameObject* left = Make("Left", Vec3(-1, 0, 0), root->transform());
  left->AddComponent<SphereCollider>()->SetRadius(0.4f);
  GameObject* right = Make("Right", Vec3(1, 0, 0), root->transform());
  right->AddComponent<BoxCollider>()->SetSize(Vec3(0.8f));
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(Vec3(1.2f, 5, 0), 0.2f, vec3::down, &hit));
  EXPECT_EQ(hit.collider->gameObject(), right);
  EXPECT_EQ(hit.rigidbody.get(), rb);
  EXPECT_EQ(hit.transform.get(), root->transform());
  EXPECT_NEAR(hit.distance, 5 - 0.4f - 0.2f, 0.01f);
  EXPECT_NEAR(hit.point.y, 0.4f, 0.01f);
  ASSERT_TRUE(Physics::SphereCast(Vec3(-1, 5, 0.1f), 0.2f, vec3::down, &hit));
  EXPECT_EQ(hit.collider->gameObject(), left);
  // Moved by script this frame: the query sees the new pose.
  root->transform()->SetPosition(Vec3(10, 0, 0));
  EXPECT_FALSE(Physics::SphereCast(Vec3(1.2f, 5, 0), 0.2f, vec3::down, &hit));
  EXPECT_TRUE(Physics::SphereCast(Vec3(11.2f, 5, 0), 0.2f, vec3::down, &hit));
}

TEST_F(Queries, SphereCastIgnoresWhatItStartsIn) {
  StaticBox("Around", Vec3(0), Vec3(2));
  StaticBox("Below", Vec3(0, -5, 0), Vec3(2, 1, 2));
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(Vec3(0), 0.25f, vec3::down, &hit, 20));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Below");
}

TEST_F(Queries, OverlapSphereIsBoundedAndStable) {
  std::vector<Collider*> made;
  for (int i = 0; i < 10; ++i) {
    GameObject* g = StaticBox("S" + std::to_string(i), Vec3(0.1f * ((i * 7) % 10), 0, 0), Vec3(0.2f));
    made.push_back(g->GetComponent<Collider>());
  }
  StaticBox("Far", Vec3(50, 0, 0), Vec3(1));
  Collider* buf[4] = {};
  int n = Physics::OverlapSphereNonAlloc(Vec3(0.5f, 0, 0), 2, buf, 4);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[i], made[i]) << "creation order";
  Collider* again[4] = {};
  Physics::OverlapSphereNonAlloc(Vec3(0.5f, 0, 0), 2, again, 4);
  EXPECT_TRUE(std::equal(buf, buf + 4, again));
  auto all = Physics::OverlapSphere(Vec3(0.5f, 0, 0), 2);
  EXPECT_EQ(all.size(), 10u);
  // A compound body: one entry per collider, not per body.
  GameObject* root = Make("Body", Vec3(0, 10, 0));
  root->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Make("A", Vec3(0, 10, 0), root->transform())->AddComponent<SphereCollider>();
  Make("B", Vec3(0.5f, 10, 0), root->transform())->AddComponent<SphereCollider>();
  EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 10, 0), 1).size(), 2u);
}

TEST_F(Queries, DeactivatedObjectsLeaveQueries) {
  GameObject* wall = StaticBox("Wall", Vec3(0, 0, 3), Vec3(1));
  EXPECT_TRUE(Physics::Raycast(Vec3(0), vec3::forward));
  wall->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(Vec3(0), vec3::forward));
  wall->SetActive(true);
  wall->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(Vec3(0), vec3::forward));
  EXPECT_TRUE(Physics::OverlapSphere(Vec3(0, 0, 3), 0.2f).empty());
}

// The sweep's normal is the hit surface's outward normal where the sphere touches it: a flat top,
// a tilted top, and a sphere met off its axis (normal along the line between the two centres).
TEST_F(Queries, SphereCastNormalIsTheSurfaceNormalWhereItTouches) {
  StaticBox("Floor", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));
  GameObject* ramp = StaticBox("Ramp", Vec3(20, 0, 0), Vec3(4, 1, 4));
  ramp->transform()->SetRotation(Euler(Vec3(0, 0, 30)));
  GameObject* ball = Make("Ball", Vec3(-20, 0, 0));
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  StaticBox("Wall", Vec3(0, 10, 10), Vec3(4, 4, 1));
  const float castRadius = 0.2f;
  // Off the ball's axis by 0.3: the centres are 0.7 apart at the touch.
  const Vec3 ballNormal = Normalized(Vec3(0.3f, std::sqrt(0.7f * 0.7f - 0.3f * 0.3f), 0));
  struct Case {
    const char* name;
    Vec3 origin, direction, normal;
  };
  for (Case c : {Case{"Floor", Vec3(0.5f, 5, 0), vec3::down, vec3::up},
                 Case{"Ramp", Vec3(20, 5, 0), vec3::down, Euler(Vec3(0, 0, 30)) * vec3::up},
                 Case{"Ball", Vec3(-19.7f, 5, 0), vec3::down, ballNormal},
                 Case{"Wall", Vec3(0, 10, 0), vec3::forward, -vec3::forward}}) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(c.origin, castRadius, c.direction, &hit, 20));
    EXPECT_EQ(hit.collider->gameObject()->name(), c.name);
    EXPECT_GT(glm::dot(hit.normal, c.normal), 0.9995f) << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
    EXPECT_NEAR(glm::length(hit.normal), 1, 1e-4f);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(Vec3(-19.7f, 5, 0), castRadius, vec3::down, &hit, 20));
  EXPECT_NEAR(glm::length(hit.point - (Vec3(-20, 0, 0) + ballNormal * 0.5f)), 0, 0.01f) << "the point is on the ball";
  EXPECT_NEAR(hit.distance, 5 - 0.7f * ballNormal.y, 0.01f);
}

// One stack, seen through every mask and trigger choice: Ignored (layer 2, "Ignore Raycast") on
// top, then a trigger Zone, then Shelf (layer 4), then Floor. The cast goes down through all four;
// the overlap holds all four. Sphere casts default to every layer but 2, overlaps to all layers.
TEST_F(Queries, SphereCastAndOverlapFollowTheMaskAndTriggerChoice) {
  GameObject* floor = StaticBox("Floor", Vec3(0), Vec3(4, 1, 4));
  GameObject* shelf = StaticBox("Shelf", Vec3(0, 2, 0), Vec3(2, 0.5f, 2));
  shelf->SetLayer(4);
  GameObject* zone = StaticBox("Zone", Vec3(0, 4, 0), Vec3(2, 0.5f, 2));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  GameObject* ignored = StaticBox("Ignored", Vec3(0, 6, 0), Vec3(2, 0.5f, 2));
  ignored->SetLayer(2);
  const Vec3 from(0, 9, 0), centre(0, 3, 0);
  const float castRadius = 0.2f, overlapRadius = 3.2f;
  using Q = QueryTriggerInteraction;
  const uint32_t all = Physics::kAllLayers, noShelf = ~(1u << 4), onlyShelf = 1u << 4;
  struct Case {
    uint32_t mask;
    Q q;
    bool global;
    const char* castHit;
    std::vector<std::string> overlap;
  };
  for (const Case& c : {
           Case{all, Q::UseGlobal, true, "Ignored", {"Floor", "Shelf", "Zone", "Ignored"}},
           Case{all, Q::UseGlobal, false, "Ignored", {"Floor", "Shelf", "Ignored"}},
           Case{Physics::kDefaultRaycastLayers, Q::UseGlobal, true, "Zone", {"Floor", "Shelf", "Zone"}},
           Case{Physics::kDefaultRaycastLayers, Q::UseGlobal, false, "Shelf", {"Floor", "Shelf"}},
           Case{Physics::kDefaultRaycastLayers, Q::Collide, false, "Zone", {"Floor", "Shelf", "Zone"}},
           Case{Physics::kDefaultRaycastLayers, Q::Ignore, true, "Shelf", {"Floor", "Shelf"}},
           Case{Physics::kDefaultRaycastLayers & noShelf, Q::Ignore, true, "Floor", {"Floor"}},
           Case{onlyShelf, Q::Collide, true, "Shelf", {"Shelf"}},
           Case{1u << 7, Q::Collide, true, "", {}},
       }) {
    SCOPED_TRACE("mask " + std::to_string(c.mask) + " q " + std::to_string(static_cast<int>(c.q)) + " global " +
                 std::to_string(c.global));
    Physics::queriesHitTriggers = c.global;
    RaycastHit hit;
    bool any = Physics::SphereCast(from, castRadius, vec3::down, &hit, 20, c.mask, c.q);
    EXPECT_EQ(any ? hit.collider->gameObject()->name() : std::string(), c.castHit);
    std::vector<std::string> names;
    for (Collider* col : Physics::OverlapSphere(centre, overlapRadius, c.mask, c.q))
      names.push_back(col->gameObject()->name());
    EXPECT_EQ(names, c.overlap);
    Collider* buf[8] = {};
    int n = Physics::OverlapSphereNonAlloc(centre, overlapRadius, buf, 8, c.mask, c.q);
    std::vector<std::string> bufNames;
    for (int i = 0; i < n; ++i) bufNames.push_back(buf[i]->gameObject()->name());
    EXPECT_EQ(bufNames, c.overlap) << "NonAlloc filters alike";
  }
  Physics::queriesHitTriggers = true;
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(from, castRadius, vec3::down, &hit));
  EXPECT_EQ(hit.collider->gameObject(), zone) << "default mask skips Ignore Raycast";
  EXPECT_EQ(Physics::OverlapSphere(centre, overlapRadius).size(), 4u) << "default overlap mask is every layer";
  (void)floor;

  // A compound body passes the mask as a whole; each of its colliders must pass on its own layer.
  GameObject* rack = Make("Rack", Vec3(20, 0, 0));
  rack->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* hook = Make("Hook", Vec3(19, 0, 0), rack->transform());
  hook->AddComponent<BoxCollider>();
  hook->SetLayer(4);
  Make("Post", Vec3(21, 0, 0), rack->transform())->AddComponent<BoxCollider>();
  EXPECT_FALSE(Physics::SphereCast(Vec3(19, 5, 0), castRadius, vec3::down, &hit, 20, noShelf))
      << hit.collider->gameObject()->name();
  ASSERT_TRUE(Physics::SphereCast(Vec3(19, 5, 0), castRadius, vec3::down, &hit, 20, onlyShelf));
  EXPECT_EQ(hit.collider->gameObject(), hook);
  std::vector<std::string> names;
  for (Collider* col : Physics::OverlapSphere(Vec3(20, 0, 0), 1.2f, noShelf))
    names.push_back(col->gameObject()->name());
  EXPECT_EQ(names, std::vector<std::string>{"Post"});
}

// A standing figure's parts are kinematic bodies an animation turns every frame, their colliders
// off their pivots, far from the origin and under a turned root. Queries find each part where
// its transform puts it for as long as the animation runs: a part whose pose was rebuilt from
// the physics pose of the frame before drifted a little each frame until it was no longer
// finite, and then no ray in the world hit anything.
TEST_F(Queries, AnimatedKinematicPartsStayWhereTheirTransformsPutThem) {
  GameObject* root = Make("Figure", Vec3(0.3f, -7.5f, 0));
  root->transform()->SetRotation(glm::angleAxis(glm::radians(180.f), vec3::up));
  std::vector<Rigidbody*> parts;
  Transform* parent = root->transform();
  for (int i = 0; i < 4; ++i) {
    GameObject* g = Make("Part" + std::to_string(i), Vec3(0), parent);
    g->transform()->SetLocalPosition(Vec3(0, i == 0 ? 0.97f : 0.3f, 0));
    auto* sphere = g->AddComponent<SphereCollider>();
    sphere->SetRadius(0.12f);
    sphere->SetCenter(Vec3(0, 0.15f, 0));
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    parts.push_back(rb);
    parent = g->transform();
  }
  StaticBox("Wall", Vec3(0, -6, 2), Vec3(20, 20, 0.2f));
  for (int frame = 0; frame < 240; ++frame) {
    for (size_t i = 0; i < parts.size(); ++i) {
      float a = 0.2f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(i));
      parts[i]->transform()->SetLocalRotation(glm::angleAxis(a, glm::normalize(Vec3(1, 0.3f, 0.2f))));
    }
    Run(1);
    for (Rigidbody* part : parts) {
      Vec3 centre = part->transform()->TransformPoint(Vec3(0, 0.15f, 0));
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(centre - Vec3(0, 0, 5), vec3::forward, &hit)) << "frame " << frame;
      ASSERT_EQ(hit.rigidbody.get(), part) << "frame " << frame;
      EXPECT_NEAR(hit.distance, 5 - 0.12f, 0.01f) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace engine::testing_physics

namespace engine::testing_physics {
namespace {

// A kinematic body carried by an animated parent, its capsule off its centre (a club in a
// swinging hand): its pose is rebuilt from frame to frame and must stay finite, and queries must
// keep seeing the rest of the world (one body whose bounds are not finite hides every other).
TEST_F(Queries, AKinematicBodySwungByItsParentStaysFiniteAndHidesNothing) {
  Ground();
  GameObject* hand = Make("Hand", Vec3(0, 1, 0));
  GameObject* club = Make("Club", Vec3(0, 0, 0), hand->transform());
  club->transform()->SetLocalPosition(Vec3(0, -0.08f, 0.02f));
  club->transform()->SetLocalEulerAngles(Vec3(-80, 0, 0));
  auto* rb = club->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  auto* capsule = club->AddComponent<CapsuleCollider>();
  capsule->SetCenter(Vec3(0, -0.38f, 0));
  int misses = 0;
  for (int i = 0; i < 240; ++i) {
    const float t = static_cast<float>(i) / 60.f;
    hand->transform()->SetLocalEulerAngles(Vec3(37 * std::sin(t * 3.1f), 11 * t, 23 * std::cos(t * 1.7f)));
    hand->transform()->SetPosition(Vec3(0.1f * std::sin(t), 1, 0.05f * t));
    Run(1);
    if (!Physics::Raycast(Vec3(3, 0.5f, 0), vec3::down, nullptr, 1)) ++misses;
  }
  EXPECT_EQ(misses, 0);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(club->transform()->TransformPoint(Vec3(0, -0.38f, 0)) + Vec3(0, 2, 0), vec3::down, &hit,
                               3, ~0u));
  EXPECT_EQ(hit.rigidbody.get(), rb) << "the club is where its object is";
}

}  // namespace
}  // namespace engine::testing_physics
