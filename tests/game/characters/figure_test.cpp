// The humanoid figures as the levels get them: built from the shared skeleton, they stand
// animated on kinematic parts, hold together when they go physical from any clip pose or
// drop a metre, turn their heads to what the scene announces, and blink.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/humanoid.h"
#include "engine/assets/template.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "tests/game/characters/character_fixture.h"

using engine::Vec3;
namespace hum = engine::humanoid;

namespace {

// A joint's limit once the figure is a ragdoll: maxBreakForce 10000 x 1.15.
constexpr float kBreakForce = 11500;
const char* kLooks[] = {"Brawler", "Clerk", "Punk"};

std::string TemplatePath(const std::string& look) { return "Prefabs/Characters/Humanoid_" + look; }

class Figures : public chartest::CharacterWorld {
 protected:
  void SetUp() override {
    CharacterWorld::SetUp();
    engine::GameObject* ground = Make("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<engine::BoxCollider>()->SetSize(Vec3(40, 1, 40));
  }
  engine::GameObject* Spawn(const std::string& look, Vec3 at = Vec3(0)) {
    auto t = engine::Resources::Load<engine::Template>(TemplatePath(look));
    EXPECT_TRUE(t) << look;
    engine::GameObject* g = engine::InstantiateOrThrow(t);
    g->transform()->SetPosition(at);
    h->Step();  // the joints are built in the rest pose
    return g;
  }
  // The ragdoll's parts: every body under the rig but the held props.
  static std::vector<engine::Rigidbody*> Parts(engine::GameObject* figure) {
    std::vector<engine::Rigidbody*> out;
    for (auto* rb : figure->transform()->Find("Rig")->gameObject()->GetComponentsInChildren<engine::Rigidbody>())
      if (!rb->CompareTag("Weapon")) out.push_back(rb);
    return out;
  }
  static void GoPhysical(engine::GameObject* figure) {
    figure->transform()->Find("Rig")->gameObject()->GetComponent<engine::Animator>()->SetEnabled(false);
    for (auto* rb : Parts(figure)) {
      rb->SetIsKinematic(false);
      rb->SetUseGravity(true);
    }
  }
  // Largest force ratio and joint gap (metres between the two anchors) of this step.
  static std::pair<float, float> Strain(engine::GameObject* figure) {
    float ratio = 0, gap = 0;
    for (auto* j : figure->GetComponentsInChildren<engine::CharacterJoint>()) {
      ratio = std::max(ratio, glm::length(j->currentForce()) / kBreakForce);
      Vec3 a = j->transform()->TransformPoint(j->anchor());
      Vec3 b = j->connectedBody()->transform()->TransformPoint(j->connectedAnchor());
      gap = std::max(gap, glm::distance(a, b));
    }
    return {ratio, gap};
  }
};

TEST_F(Figures, EachLookIsOneRootPartAndOneBodyColliderAndJointPerPart) {
  for (const char* look : kLooks) {
    SCOPED_TRACE(look);
    engine::GameObject* f = Spawn(look, Vec3(3, 0, 0));
    auto parts = Parts(f);
    ASSERT_EQ(parts.size(), size_t(hum::kPartCount));
    float mass = 0;
    int roots = 0;
    for (auto* rb : parts) {
      mass += rb->mass();
      EXPECT_TRUE(rb->isKinematic()) << rb->name();
      EXPECT_TRUE(rb->GetComponent<engine::Collider>()) << rb->name();
      auto* rel = rb->GetComponent<JointRelationships>();
      ASSERT_TRUE(rel) << rb->name();
      EXPECT_FALSE(rel->Renderers().empty()) << rb->name();
      for (auto& r : rel->Renderers()) EXPECT_TRUE(r) << rb->name();
      // Its children are exactly the parts jointed to it.
      size_t hanging = 0;
      for (auto* other : parts)
        if (auto* oj = other->GetComponent<engine::CharacterJoint>(); oj && oj->connectedBody() == rb) {
          ++hanging;
          auto* childRel = other->GetComponent<JointRelationships>();
          EXPECT_EQ(std::count_if(rel->JointRelationshipsChildren().begin(), rel->JointRelationshipsChildren().end(),
                                  [&](auto& c) { return c.get() == childRel; }),
                    1)
              << rb->name() << " > " << other->name();
        }
      EXPECT_EQ(rel->JointRelationshipsChildren().size(), hanging) << rb->name();
      auto* j = rb->GetComponent<engine::CharacterJoint>();
      if (j) {  // a jointed part shows its joint piece, the one its stress makes glow
        int glowing = 0;
        for (auto& r : rel->Renderers()) glowing += r && r->name().find("Joint") != std::string::npos;
        EXPECT_EQ(glowing, 1) << rb->name();
      }
      if (!j) {
        ++roots;
        EXPECT_EQ(rb->name(), "Pelvis");
        continue;
      }
      EXPECT_NE(j->connectedBody(), nullptr);
      EXPECT_EQ(std::count(parts.begin(), parts.end(), j->connectedBody()), 1) << rb->name();
    }
    EXPECT_EQ(roots, 1);
    EXPECT_NEAR(mass, 68.f, 1e-3f);
    // The glowing joint pieces are skinned across both bones of their joint.
    int jointPieces = 0;
    for (auto* r :
         f->transform()->Find("Meshes")->gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
      ASSERT_TRUE(r->sharedMesh) << r->name();
      EXPECT_EQ(r->bones.size(), r->sharedMesh->bindposes.size()) << r->name();
      for (auto& b : r->bones) EXPECT_TRUE(b) << r->name();
      std::string lower = r->name();
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      if (lower.find("joint") == std::string::npos) continue;
      ++jointPieces;
      EXPECT_EQ(r->bones.size(), 2u) << r->name();
      EXPECT_TRUE(r->sharedMaterial()->HasProperty("_BurnProgress")) << r->name();
    }
    EXPECT_EQ(jointPieces, hum::kPartCount - 1);
    auto* head = f->GetComponentInChildren<HeadActor>();
    ASSERT_TRUE(head);
    ASSERT_TRUE(head->eyes);
    EXPECT_EQ(head->eyes->eyeballs.size(), 2u);
    EXPECT_TRUE(head->eyes->EyeballMaterial(head->eyes->eyeballs[0].get()));
    EXPECT_TRUE(head->HeadTransform()->GetComponent<engine::Rigidbody>());
    auto* player = f->GetComponent<AnimationPlayer>();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->animator);
    EXPECT_EQ(f->transform()->Find("HeadWrapper/Hairs")->childCount(), 3);
    EXPECT_TRUE(f->transform()->Find("Effects/Break")->GetComponent<engine::ParticleSystem>());
    EXPECT_TRUE(f->transform()->Find("Effects/Lightning")->GetComponent<engine::ParticleSystem>());
    world().Destroy(f);
    h->Step();
  }
}

TEST_F(Figures, HeldPropsAreWeaponsOutsideTheParts) {
  int weapons = 0;
  for (const char* look : kLooks) {
    engine::GameObject* f = Spawn(look);
    for (auto* rb : f->GetComponentsInChildren<engine::Rigidbody>())
      if (rb->CompareTag("Weapon")) ++weapons;
    world().Destroy(f);
    h->Step();
  }
  EXPECT_EQ(weapons, 2);
}

// Going physical from a clip at its start and its middle: no joint is pulled towards breaking
// and no part leaves its joint in the first ten steps.
struct ClipCase {
  int clip;  // index into the clip names
  bool middle;
};
std::string ClipCaseName(const ::testing::TestParamInfo<ClipCase>& i) {
  return std::string(hum::kClipNames[size_t(i.param.clip)]) + (i.param.middle ? "_Middle" : "_Start");
}
std::vector<ClipCase> AllClipCases() {
  std::vector<ClipCase> out;
  for (int c = 0; c < hum::kClipCount; ++c) out.push_back({c, false}), out.push_back({c, true});
  return out;
}

class GoingPhysical : public Figures, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(GoingPhysical, KeepsEveryJointBelowHalfItsBreakForce) {
  const ClipCase& c = GetParam();
  engine::GameObject* f = Spawn("Clerk");
  auto clip = engine::Resources::Load<engine::AnimationClip>(std::string(hum::kClipFolder) +
                                                             std::string(hum::kClipNames[size_t(c.clip)]));
  ASSERT_TRUE(clip);
  auto* animator = f->transform()->Find("Rig")->gameObject()->GetComponent<engine::Animator>();
  animator->Play(clip);
  animator->SetTime(c.middle ? clip->length * 0.5f : 0.f);
  animator->SetSpeed(0);
  h->Step(2);  // the kinematic parts take the pose
  GoPhysical(f);
  float worstRatio = 0, worstGap = 0;
  for (int i = 0; i < 10; ++i) {
    h->Step();
    auto [ratio, gap] = Strain(f);
    worstRatio = std::max(worstRatio, ratio);
    worstGap = std::max(worstGap, gap);
  }
  RecordProperty("worstForceRatio", std::to_string(worstRatio));
  RecordProperty("worstJointGapMetres", std::to_string(worstGap));
  EXPECT_LT(worstRatio, 0.5f);
  // Poses that press parts into the ground (lying, sitting up) open elbows and knees by up to
  // about 4 cm for a step or two while the contacts push back; 60 Hz with raised inertia.
  EXPECT_LT(worstGap, 0.045f);
  for (auto* rb : Parts(f)) EXPECT_LT(glm::length(rb->velocity()), 8.f) << rb->name();
}

INSTANTIATE_TEST_SUITE_P(Clips, GoingPhysical, ::testing::ValuesIn(AllClipCases()), ClipCaseName);

TEST_F(Figures, DroppedFromAMetreStaysWhole) {
  for (const char* look : kLooks) {
    SCOPED_TRACE(look);
    engine::GameObject* f = Spawn(look, Vec3(0, 1, 0));
    GoPhysical(f);
    float worstRatio = 0, worstGap = 0;
    for (int i = 0; i < 150; ++i) {
      h->Step();
      auto [ratio, gap] = Strain(f);
      worstRatio = std::max(worstRatio, ratio);
      worstGap = std::max(worstGap, gap);
    }
    RecordProperty(std::string("worstForceRatio") + look, std::to_string(worstRatio));
    RecordProperty(std::string("worstJointGapMetres") + look, std::to_string(worstGap));
    EXPECT_LT(worstRatio, 1.f);  // nothing would have broken
    // The landing opens a knee or an elbow by about 5 cm for a few steps; it closes again.
    EXPECT_LT(worstGap, 0.07f);
    EXPECT_LT(Strain(f).second, 0.025f);  // and it closes again once the figure lies still
    EXPECT_LT(f->transform()->Find("Rig/Pelvis")->position().y, 0.5f);  // it did fall
    world().Destroy(f);
    h->Step();
  }
}

TEST_F(Figures, TheHeadTurnsToAnAnnouncedTargetWithinItsNeckAngles) {
  engine::GameObject* f = Spawn("Punk");
  auto* head = f->GetComponentInChildren<HeadActor>();
  engine::Transform* neck = head->NeckTransform();
  engine::GameObject* target = Make("Target");
  Vec3 eye = neck->position() + head->neckOffset;
  HeadActor::LookAtData d;
  d.Target.Reset(target->transform());
  d.Strength = 0.5f;
  d.Duration = 20;
  struct Case {
    Vec3 offset;
    float yaw;  // expected local yaw of the neck
  } cases[] = {{Vec3(2, 0, 2), 45},
               {Vec3(-2, 0, 2), -45},
               {Vec3(3, 0, -1), head->maxRotation.y},
               {Vec3(-3, 0, -1), head->minRotation.y}};
  for (const Case& c : cases) {
    target->transform()->SetPosition(eye + c.offset);
    Moldwork::EventEmitter::Singleton().Emit(d);
    h->Step(150);
    Vec3 e = neck->localEulerAngles();
    EXPECT_NEAR(HeadActor::NormalizeAngle(e.y), c.yaw, 3.f) << c.offset.x << "," << c.offset.z;
    EXPECT_GE(HeadActor::NormalizeAngle(e.x), head->minRotation.x - 0.5f);
    EXPECT_LE(HeadActor::NormalizeAngle(e.x), head->maxRotation.x + 0.5f);
  }
}

TEST_F(Figures, TheEyesBlinkAndStayOpenBetweenBlinks) {
  engine::GameObject* f = Spawn("Brawler");
  auto* eyes = f->GetComponentInChildren<Eyes>();
  ASSERT_TRUE(eyes);
  engine::Transform* lid = eyes->topEyelids[0]->transform();
  float lowest = 1, highest = 0;
  int closedFrames = 0;
  engine::Quat open = engine::Euler(eyes->topEyelidsOpenRotation);
  engine::Quat closed = engine::Euler(eyes->topEyelidsCloseRotation);
  float mostClosed = 0;
  for (int i = 0; i < 60 * 8; ++i) {
    h->Step();
    lowest = std::min(lowest, eyes->openProgress);
    highest = std::max(highest, eyes->openProgress);
    if (eyes->openProgress < 0.1f) ++closedFrames;
    float towardsClosed = engine::AngleBetween(lid->localRotation(), open) / engine::AngleBetween(open, closed);
    mostClosed = std::max(mostClosed, towardsClosed);
  }
  EXPECT_LT(lowest, 0.05f);
  EXPECT_GT(highest, 0.95f);
  EXPECT_GT(mostClosed, 0.9f);  // the lid really came down
  EXPECT_GT(closedFrames, 2);
  EXPECT_LT(closedFrames, 60);  // a blink, not a nap: well under a second in eight
}

}  // namespace
