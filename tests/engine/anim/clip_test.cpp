/*
 * Checks clips from JSON text to moved objects: parsing, sampling of single tracks, mapping of
 * play time to clip time, and binding to a hierarchy. Most tests share the clip in kClip and the
 * tree Root/Body/Arm built in SetUp. A ClipBinding resolves the clip's paths against that tree
 * when it is constructed, and Apply then writes the sampled values to whichever targets were found
 * and still exist. The clip includes tracks that match nothing, so that the unbound list can be
 * checked as well.
 */
#include "engine/anim/clip.h"

#include <gtest/gtest.h>

#include "engine/anim/animated_float.h"
#include "fixture.h"

using namespace engine;
using anim_test::AnimWorld;
using anim_test::ExpectVec;

namespace {

// Two bones; "Arm" turns 90 degrees about Y over one second; the root bobs.
const char* kClip = R"({
  "length": 1, "loop": true,
  "bones": [
    {"path": "", "position": [[0, 0, 0, 0], [0.5, 0, 1, 0], [1, 0, 0, 0]]},
    {"path": "Body/Arm", "rotation": [[0, 0, 0, 0, 1], [1, 0, 0.70710678, 0, 0.70710678]]},
    {"path": "Body/Missing", "rotation": [[0, 1, 0, 0, 0]]}
  ],
  "floats": [
    {"path": "Body", "component": "Dial", "property": "level", "keys": [[0, 0], [1, 10]]},
    {"path": "Body", "property": "nobodyHasThis", "keys": [[0, 0]]},
    {"path": "Body", "component": "Transform", "property": "localScale.y", "keys": [[0, 1], [1, 3]]}
  ]
})";

// Stands in for a component with an animatable value. The level starts at -1, which no key in the
// clip produces, and sets counts accepted writes, so a test can tell "never written" from "written
// with 0".
class Dial : public Component, public AnimatedFloatTarget {
 public:
  float level = -1;
  int sets = 0;
  bool SetAnimatedFloat(std::string_view name, float v) override {
    // Returning false reports the name as unknown, so a track for another property is not taken
    // for a match.
    if (name != "level") return false;
    level = v;
    ++sets;
    return true;
  }
  const char* TypeName() const override { return "Dial"; }
};

std::shared_ptr<AnimationClip> Load(const char* text) {
  // BadClipsNameFileAndPointer expects this file name at the head of the error text.
  return AnimationClip::FromJson(Json::parse(text), "Animations/Test.json");
}

}  // namespace

// The tree matches the clip's paths except "Body/Missing", which is left out on purpose; the Dial
// sits on Body, where the float tracks point.
class ClipTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    root = Make("Root");
    body = Make("Body", root->transform());
    arm = Make("Arm", body->transform());
    dial = body->AddComponent<Dial>();
    clip = Load(kClip);
  }
  GameObject *root, *body, *arm;
  Dial* dial;
  std::shared_ptr<AnimationClip> clip;
};

TEST_F(ClipTest, SamplesAtKeysAndBetweenThem) {
  const BoneTrack* t = clip->FindBone("Body/Arm");
  ASSERT_NE(t, nullptr);
  EXPECT_LT(anim_test::QuatDegrees(t->SampleRotation(0), QuatIdentity()), 1e-3f);
  // Rotation keys are time, x, y, z, w. The 0.7071 in y and w is the sine and cosine of 45
  // degrees, half of the 90-degree turn.
  EXPECT_LT(anim_test::QuatDegrees(t->SampleRotation(1), AngleAxis(90, vec3::up)), 1e-3f);
  // Slerp: half way in time is half way in angle.
  EXPECT_LT(anim_test::QuatDegrees(t->SampleRotation(0.5f), AngleAxis(45, vec3::up)), 1e-3f);
  EXPECT_LT(anim_test::QuatDegrees(t->SampleRotation(0.25f), AngleAxis(22.5f, vec3::up)), 1e-3f);
  const BoneTrack* r = clip->FindBone("");
  // 0.25 s lies half way between the keys at 0 and 0.5 s, so the height is half of 1.
  ExpectVec(r->SamplePosition(0.25f), {0, 0.5f, 0});
  ExpectVec(r->SamplePosition(0.5f), {0, 1, 0});
  // Outside the keys a track holds its ends.
  ExpectVec(r->SamplePosition(-1), {0, 0, 0});
  EXPECT_LT(anim_test::QuatDegrees(t->SampleRotation(7), AngleAxis(90, vec3::up)), 1e-3f);
}

TEST_F(ClipTest, SlerpTakesTheShortWayEvenWhenKeysSitOnOppositeHemispheres) {
  // 170 and -170 degrees about Y are 20 degrees apart; written with opposite signs.
  Quat a = AngleAxis(170, vec3::up), b = -AngleAxis(-170, vec3::up);
  Json j = {{"length", 1},
            {"bones", Json::array({Json{{"path", "A"},
                                        {"rotation", Json::array({Json::array({0, a.x, a.y, a.z, a.w}),
                                                                  Json::array({1, b.x, b.y, b.z, b.w})})}}})}};
  auto c = AnimationClip::FromJson(j, "x.json");
  // The short way from 170 to -170 (that is, 190) passes 180 at the middle; the long way would be
  // at 0 there.
  EXPECT_LT(anim_test::QuatDegrees(c->bones[0].SampleRotation(0.5f), AngleAxis(180, vec3::up)), 1e-2f);
}

TEST_F(ClipTest, LoopingWrapsAndNonLoopingHolds) {
  EXPECT_FLOAT_EQ(clip->LocalTime(0.25f), 0.25f);
  // With a length of 1 s, 2.25 s is two full passes and 0.25 s. Without looping the same time is
  // clamped to 1, and a negative one to 0.
  EXPECT_NEAR(clip->LocalTime(2.25f), 0.25f, 1e-5f);
  clip->loop = false;
  EXPECT_FLOAT_EQ(clip->LocalTime(2.25f), 1.f);
  EXPECT_FLOAT_EQ(clip->LocalTime(-3), 0.f);
}

TEST_F(ClipTest, BindingFindsTracksByPathAndIgnoresTheRest) {
  ClipBinding b(clip, root->transform());
  EXPECT_EQ(b.boundBoneTracks(), 2);
  EXPECT_EQ(b.boundFloatTracks(), 2);
  ASSERT_EQ(b.unbound().size(), 2u);
  // Bone tracks are listed before float tracks; a float entry is its path and property joined by a
  // colon.
  EXPECT_EQ(b.unbound()[0], "Body/Missing");
  EXPECT_EQ(b.unbound()[1], "Body:nobodyHasThis");

  b.Apply(0.5f);
  ExpectVec(root->transform()->localPosition(), {0, 1, 0});
  EXPECT_LT(anim_test::QuatDegrees(arm->transform()->localRotation(), AngleAxis(45, vec3::up)), 1e-3f);
  // At half time the level is half way from 0 to 10, and the scale half way from 1 to 3.
  EXPECT_FLOAT_EQ(dial->level, 5);
  EXPECT_FLOAT_EQ(body->transform()->localScale().y, 2);
  EXPECT_FLOAT_EQ(body->transform()->localScale().x, 1);  // other axes untouched
}

TEST_F(ClipTest, FloatTrackNamingAnotherComponentTypeStaysUnbound) {
  // The Dial still has a "level", so only the component name keeps this track from binding. The
  // one float track left is localScale.y.
  clip->floats[0].component = "Thermostat";
  ClipBinding b(clip, root->transform());
  EXPECT_EQ(b.boundFloatTracks(), 1);
  b.Apply(1);
  EXPECT_EQ(dial->sets, 0);
}

TEST_F(ClipTest, DestroyedTargetsAreSkipped) {
  ClipBinding b(clip, root->transform());
  Ref<GameObject> armRef(arm);
  world->Destroy(arm);
  world->Destroy(dial);
  // Destroy only takes full effect here; the check on the reference below makes sure the arm is
  // really gone before Apply runs.
  world->FlushDestroyed();
  ASSERT_FALSE(armRef);
  b.Apply(0.75f);  // must not touch freed objects (the sanitizer build checks this)
  // The surviving tracks go on: the root is half way down from 1 to 0, and the scale is 1 + 0.75 *
  // 2 = 2.5.
  ExpectVec(root->transform()->localPosition(), {0, 0.5f, 0});
  EXPECT_FLOAT_EQ(body->transform()->localScale().y, 2.5f);
}

TEST_F(ClipTest, LengthDefaultsToTheLastKeyAndRoundTrips) {
  auto c = Load(R"({"bones": [{"path": "A", "position": [[0, 0, 0, 0], [2.5, 1, 0, 0]]}]})");
  // No "length" is given, so the last key's time, 2.5 s, becomes the length.
  EXPECT_FLOAT_EQ(c->length, 2.5f);
  EXPECT_FALSE(c->loop);
  auto again = AnimationClip::FromJson(clip->ToJson(), "again.json");
  ASSERT_EQ(again->bones.size(), clip->bones.size());
  EXPECT_EQ(again->floats.size(), clip->floats.size());
  EXPECT_TRUE(again->loop);
  EXPECT_LT(anim_test::QuatDegrees(again->bones[1].SampleRotation(0.3f), clip->bones[1].SampleRotation(0.3f)), 1e-3f);
}

TEST_F(ClipTest, BadClipsNameFileAndPointer) {
  struct Case {
    const char* json;
    const char* pointer;
  };
  // The pointer goes as deep as the fault: a rotation key with too few numbers or with a zero
  // quaternion is blamed as a whole, while a string among numbers is blamed by its own index.
  const Case cases[] = {
      {R"({"bones": [{"path": "A", "rotation": [[0, 0, 0, 1]]}]})", "/bones/0/rotation/0"},
      {R"({"bones": [{"path": "A", "rotation": [[0, 0, 0, 0, 0]]}]})", "/bones/0/rotation/0"},
      {R"({"bones": [{"rotation": []}]})", "/bones/0/path"},
      {R"({"bones": [{"path": "A", "position": [[0, 1, "2", 3]]}]})", "/bones/0/position/0/2"},
      {R"({"length": -1})", "/length"},
      {R"({"loop": 1})", "/loop"},
      {R"({"floats": [{"path": "A", "keys": []}]})", "/floats/0"},
  };
  for (const auto& c : cases) {
    try {
      Load(c.json);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      std::string m = e.what();
      // The closing colon makes the pointer match to its end; "/floats/0:" would not accept an
      // error reported at "/floats/0/keys:".
      EXPECT_NE(m.find("Animations/Test.json: " + std::string(c.pointer) + ":"), std::string::npos)
          << c.json << " -> " << m;
    }
  }
}

TEST_F(ClipTest, LoadsThroughResourcesAndIsNamedByItsFile) {
  auto walk = Resources::Load<AnimationClip>("Animations/Humanoid/Walk");
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->name(), "Walk");
  EXPECT_EQ(walk->path(), "Animations/Humanoid/Walk");
  EXPECT_NE(walk->Describe().find("Walk (1.00 s, loop)"), std::string::npos);
  // A clip that does not exist gives null, unlike malformed content, which throws.
  EXPECT_EQ(Resources::Load<AnimationClip>("Animations/Humanoid/NoSuchClip"), nullptr);
}
