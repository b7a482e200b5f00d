// The shared humanoid: the skeleton file agrees with humanoid.h, and every character clip loads,
// binds every track on the skeleton and keeps every joint inside its ragdoll limits.
#include "engine/anim/humanoid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "fixture.h"

using namespace engine;
namespace hum = engine::humanoid;
using anim_test::AnimWorld;

class HumanoidTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    skeleton = Resources::Load<SkeletonDefinition>(std::string(hum::kSkeletonResource));
    ASSERT_TRUE(skeleton);
  }
  std::shared_ptr<SkeletonDefinition> skeleton;
};

TEST_F(HumanoidTest, SkeletonFileMatchesTheSharedNames) {
  ASSERT_EQ(skeleton->bones.size(), size_t(hum::kBoneCount));
  int parts = 0;
  for (int i = 0; i < hum::kBoneCount; ++i) {
    const SkeletonBone& b = skeleton->bones[size_t(i)];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.name, hum::kBoneNames[size_t(i)]);
    EXPECT_EQ(b.path, hum::kBonePaths[size_t(i)]);
    EXPECT_EQ(b.parentIndex, hum::kBoneParents[size_t(i)]);
    EXPECT_EQ(b.body, hum::kBoneNames[size_t(hum::kBoneBody[size_t(i)])]);
    EXPECT_EQ(b.part, hum::IsPart(static_cast<hum::Bone>(i)));
    EXPECT_TRUE(b.hasCollider);
    EXPECT_EQ(b.hasLimits, i != 0);  // everything but the root is jointed
    EXPECT_EQ(b.rotation, QuatIdentity());
    parts += b.part;
  }
  EXPECT_EQ(parts, hum::kPartCount);
  EXPECT_EQ(hum::Path(hum::Bone::Hand_L), "Pelvis/Chest/UpperArm_L/LowerArm_L/Hand_L");
  // The 68 kg figure whose joint loads were measured for the ragdoll.
  EXPECT_NEAR(skeleton->totalMass(), 68.f, 1e-4f);
  // Left and right mirror each other.
  for (auto [l, r] : {std::pair{"UpperArm_L", "UpperArm_R"}, {"LowerLeg_L", "LowerLeg_R"}, {"Foot_L", "Foot_R"}}) {
    const SkeletonBone *a = skeleton->Find(l), *b = skeleton->Find(r);
    EXPECT_FLOAT_EQ(a->position.x, -b->position.x);
    EXPECT_EQ(a->limits.swingX, b->limits.swingX);
    EXPECT_EQ(a->limits.twistY, Vec2(-b->limits.twistY.y, -b->limits.twistY.x));
    EXPECT_EQ(a->limits.swingZ, Vec2(-b->limits.swingZ.y, -b->limits.swingZ.x));
  }
}

TEST_F(HumanoidTest, BuiltSkeletonStandsOnTheGround) {
  GameObject* root = Make("Enemy");
  GameObject* pelvis = skeleton->Build(root->transform());
  ASSERT_EQ(pelvis->name(), "Pelvis");
  for (auto path : hum::kBonePaths) EXPECT_NE(root->transform()->Find(path), nullptr) << path;
  // Ankles a little above the floor, head at person height, left hand on the left (-X).
  Transform* foot = root->transform()->Find(hum::Path(hum::Bone::Foot_L));
  Transform* head = root->transform()->Find(hum::Path(hum::Bone::Head));
  Transform* hand = root->transform()->Find(hum::Path(hum::Bone::Hand_L));
  EXPECT_NEAR(foot->position().y, 0.08f, 0.02f);
  EXPECT_GT(head->position().y, 1.4f);
  EXPECT_LT(hand->position().x, -0.1f);
}

TEST(JointAngles, SingleAxisRotationsReadAsThatAxis) {
  struct Case {
    Vec3 axis;
    float degrees;
    JointAngles expected;
  };
  const Case cases[] = {
      {vec3::right, 40, {40, 0, 0}}, {vec3::right, -120, {-120, 0, 0}}, {vec3::up, 30, {0, 30, 0}},
      {vec3::up, -75, {0, -75, 0}},  {vec3::forward, 60, {0, 0, 60}},   {vec3::forward, -150, {0, 0, -150}},
  };
  for (const auto& c : cases) {
    JointAngles a = DecomposeJointRotation(QuatIdentity(), AngleAxis(c.degrees, c.axis));
    EXPECT_NEAR(a.swingX, c.expected.swingX, 1e-3f);
    EXPECT_NEAR(a.twistY, c.expected.twistY, 1e-3f);
    EXPECT_NEAR(a.swingZ, c.expected.swingZ, 1e-3f);
  }
  // Relative to a turned rest pose, the rest itself reads zero.
  Quat rest = Euler({10, 20, 30});
  JointAngles z = DecomposeJointRotation(rest, rest);
  EXPECT_NEAR(z.swingX, 0, 1e-3f);
  EXPECT_NEAR(z.twistY, 0, 1e-3f);
  // A swing after a twist separates cleanly.
  JointAngles st = DecomposeJointRotation(QuatIdentity(), AngleAxis(50, vec3::right) * AngleAxis(-35, vec3::up));
  EXPECT_NEAR(st.swingX, 50, 1e-3f);
  EXPECT_NEAR(st.twistY, -35, 1e-3f);
  BoneLimits knee{{-5, 160}, {-15, 15}, {-8, 8}};
  EXPECT_TRUE(knee.Contains({90, 0, 0}));
  EXPECT_FALSE(knee.Contains({-20, 0, 0}));
  EXPECT_TRUE(knee.Contains({-5.4f, 0, 0}, 0.5f));
}

TEST_F(HumanoidTest, ClipFolderHoldsExactlyTheCharacterClips) {
  std::set<std::string> names(hum::kClipNames.begin(), hum::kClipNames.end());
  EXPECT_EQ(names.size(), size_t(hum::kClipCount));
  EXPECT_EQ(hum::kClipNames.front(), "Angry");
  EXPECT_EQ(hum::kClipNames[21], "Idle1");      // AnimationType Idle1 = 22
  EXPECT_EQ(hum::kClipNames[45], "Surprised");  // Surprised = 46
  EXPECT_EQ(hum::kClipNames.back(), "Laying");  // Laying = 59
  // The folder itself: a clip the generator stopped writing, or a stray file, shows up here.
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GUMLAB_CONTENT) / hum::kClipFolder))
    if (e.path().extension() == ".json") files.insert(e.path().stem().string());
  EXPECT_EQ(files, names);
}

// Every clip, on a skeleton built from the definition, played through an Animator.
class EveryClip : public HumanoidTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryClip, LoadsBindsEveryTrackAndStaysInsideTheJointLimits) {
  std::string name(hum::kClipNames[size_t(GetParam())]);
  auto clip = Resources::Load<AnimationClip>(std::string(hum::kClipFolder) + name);
  ASSERT_TRUE(clip) << name;
  EXPECT_GT(clip->length, 0.2f);
  EXPECT_LE(clip->length, 6.f);

  GameObject* root = Make("Enemy");
  skeleton->Build(root->transform());
  auto* animator = root->AddComponent<Animator>();
  animator->Play(clip);
  const ClipBinding& b = animator->binding();
  EXPECT_TRUE(b.unbound().empty()) << b.unbound().front();
  // A rotation track for every bone, so one clip fully replaces the last one's pose.
  EXPECT_EQ(b.boundBoneTracks(), hum::kBoneCount);
  for (auto path : hum::kBonePaths) {
    const BoneTrack* t = clip->FindBone(path);
    ASSERT_NE(t, nullptr) << path;
    EXPECT_FALSE(t->rotation.empty()) << path;
    // Only the root moves; a jointed part that moved would tear its ragdoll joint.
    EXPECT_EQ(!t->position.empty(), path == hum::Path(hum::Bone::Pelvis)) << path;
  }

  std::vector<Transform*> bones;
  for (auto path : hum::kBonePaths) bones.push_back(root->transform()->Find(path));
  const int steps = int(clip->length * 60);
  float lowest = 1e9f;
  for (int i = 0; i <= steps; ++i) {
    animator->SetTime(clip->length * float(i) / float(steps));
    for (int k = 1; k < hum::kBoneCount; ++k) {
      const SkeletonBone& sb = skeleton->bones[size_t(k)];
      JointAngles a = DecomposeJointRotation(sb.rotation, bones[size_t(k)]->localRotation());
      ASSERT_TRUE(sb.limits.Contains(a, 0.5f))
          << name << " at " << animator->time() << " s: " << sb.name << " (" << a.swingX << ", " << a.twistY << ", "
          << a.swingZ << ") outside x[" << sb.limits.swingX.x << ", " << sb.limits.swingX.y << "] y["
          << sb.limits.twistY.x << ", " << sb.limits.twistY.y << "] z[" << sb.limits.swingZ.x << ", "
          << sb.limits.swingZ.y << "]";
    }
    for (Transform* t : bones) lowest = std::min(lowest, t->position().y);
  }
  // Nobody sinks into the floor (joint centres stay above it).
  EXPECT_GT(lowest, -0.02f) << name;
  if (clip->loop) {
    // The last frame meets the first, so the loop has no pop.
    std::vector<Quat> first;
    animator->SetTime(0);
    for (Transform* t : bones) first.push_back(t->localRotation());
    Vec3 p0 = bones[0]->localPosition();
    animator->SetTime(clip->length - 1e-4f);
    for (size_t k = 0; k < bones.size(); ++k)
      EXPECT_LT(AngleBetween(first[k], bones[k]->localRotation()), 1.5f) << name << " " << bones[k]->name();
    EXPECT_LT(Distance(p0, bones[0]->localPosition()), 0.01f) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Humanoid, EveryClip, ::testing::Range(0, hum::kClipCount),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(hum::kClipNames[size_t(i.param)]);
                         });
