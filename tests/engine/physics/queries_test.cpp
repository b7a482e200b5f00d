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

}  // namespace
}  // namespace engine::testing_physics
