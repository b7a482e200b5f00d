/*
 * Checks a keyed curve: evaluation between and outside its keys, the JSON forms it can be read
 * from, key insertion, and its use as a serialized field. A key holds time, value, incoming
 * tangent and outgoing tangent, and a segment is shaped by the outgoing tangent of its left key
 * and the incoming one of its right key. Parse and ErrorOf give the tests one entry to the JSON
 * reader, for good and bad content. Holder then takes the same data through Archive in both
 * directions.
 */
#include "engine/anim/curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/archive.h"

using namespace engine;

namespace {

Curve Parse(const char* text) { return Curve::FromJson(Json::parse(text), "Curves/Test.json", ""); }

std::string ErrorOf(const char* text) {
  try {
    Parse(text);
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Curve, PresetsMatchTheirDefinitions) {
  struct Case {
    const char* name;
    Curve curve;
    float t, expected;
  };
  // At a quarter the ease gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. Linear's arguments are start
  // time, start value, end time, end value, so the scaled line runs from 10 at 2 to 20 at 4 and
  // reads 15 at 3.
  const Case cases[] = {
      {"linear start", Curve::Linear(), 0.f, 0.f},
      {"linear quarter", Curve::Linear(), 0.25f, 0.25f},
      {"linear end", Curve::Linear(), 1.f, 1.f},
      // Flat ends: Hermite with zero tangents is 3s^2 - 2s^3.
      {"ease quarter", Curve::EaseInOut(), 0.25f, 0.15625f},
      {"ease half", Curve::EaseInOut(), 0.5f, 0.5f},
      {"ease three quarters", Curve::EaseInOut(), 0.75f, 0.84375f},
      // A falling line, as a shake's default falloff.
      {"line down", Curve::Linear(0, 1, 1, 0), 0.25f, 0.75f},
      {"scaled line", Curve::Linear(2, 10, 4, 20), 3.f, 15.f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.name;
}

TEST(Curve, ClampsOutsideItsKeys) {
  // The slope of 3 at both inner ends must not leak outside: before time 1 the value stays 5, and
  // after time 2 it stays 7.
  Curve c({{1, 5, 0, 3}, {2, 7, 3, 0}});
  EXPECT_FLOAT_EQ(c.Evaluate(-100), 5);
  EXPECT_FLOAT_EQ(c.Evaluate(0.999f), 5);
  EXPECT_FLOAT_EQ(c.Evaluate(2.001f), 7);
  EXPECT_FLOAT_EQ(c.Evaluate(1e9f), 7);
  // NaN compares false with every number, so it would slip past plain range checks; it has to give
  // the first key's value.
  EXPECT_FLOAT_EQ(c.Evaluate(std::nanf("")), 5);
  // A curve without keys reads 0 at any time, and one with a single key reads that key's value.
  EXPECT_FLOAT_EQ(Curve().Evaluate(3), 0);
  EXPECT_FLOAT_EQ(Curve({{4, 9, 1, 1}}).Evaluate(-4), 9);
}

TEST(Curve, HermiteUsesBothTangentsScaledByTheSegment) {
  // Segment of length 2: tangents are per second, so they count twice in unit parameter space.
  Curve c({{0, 0, 0, 1}, {2, 0, -1, 0}});
  // s = 0.5: h10 = 0.125, h11 = -0.125; value = 0.125 * 2 * 1 + (-0.125) * 2 * (-1) = 0.5.
  EXPECT_NEAR(c.Evaluate(1), 0.5f, 1e-6f);
  // Values at the keys are exact whatever the tangents.
  Curve wild({{0, 3, 40, -40}, {0.5f, -2, 80, 9}, {3, 1, -7, 7}});
  EXPECT_FLOAT_EQ(wild.Evaluate(0), 3);
  EXPECT_FLOAT_EQ(wild.Evaluate(0.5f), -2);
  EXPECT_FLOAT_EQ(wild.Evaluate(3), 1);
}

TEST(Curve, KeysWithoutTangentsMakeStraightSegments) {
  Curve c = Parse(R"({"keys": [[0, 0], [1, 2], [3, 0]]})");
  EXPECT_NEAR(c.Evaluate(0.5f), 1.f, 1e-6f);
  // The slopes are 2 in the first segment and -1 in the second, so the middle key needs a
  // different tangent on each side. One second past it the value is 2 - 1 = 1.
  EXPECT_NEAR(c.Evaluate(2.f), 1.f, 1e-6f);
  EXPECT_NEAR(c.Evaluate(2.5f), 0.5f, 1e-6f);
}

TEST(Curve, ParsesEveryKeyFormAndSortsByTime) {
  // The later key is written first and as an object, the earlier one as an array, so both forms
  // and the sorting are checked at once.
  Curve c = Parse(R"({"keys": [{"time": 1, "value": 1, "inTangent": 0, "outTangent": 0},
                                [0, 0, 0, 0]]})");
  ASSERT_EQ(c.length(), 2);
  EXPECT_FLOAT_EQ(c.keys()[0].time, 0);
  EXPECT_EQ(c, Curve::EaseInOut());
  EXPECT_EQ(Parse(R"({"preset": "Linear"})"), Curve::Linear());
  EXPECT_EQ(Parse(R"([[0, 0, 1, 1], [1, 1, 1, 1]])"), Curve::Linear());
}

TEST(Curve, InfiniteTangentHoldsTheLeftValue) {
  // JSON has no number for infinity, so the tangent is written as a string. The value steps from 1
  // to 5 exactly at the right key, with no blend before it.
  Curve c = Parse(R"({"keys": [[0, 1, 0, "inf"], [1, 5, 0, 0]]})");
  EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 1);
  EXPECT_FLOAT_EQ(c.Evaluate(1.f), 5);
  // And it writes back the same way.
  EXPECT_EQ(Curve::ParseKeys(c.KeysToJson(), "x", ""), c);
}

TEST(Curve, AddKeyKeepsOrderAndReplacesSameTime) {
  Curve c;
  // AddKey returns the index where the key ends up: 0 goes in front of 2, then 1 lands between
  // them. Adding at time 1 again returns the same index and leaves three keys, now with value 9.
  EXPECT_EQ(c.AddKey({2, 2, 0, 0}), 0);
  EXPECT_EQ(c.AddKey({0, 0, 0, 0}), 0);
  EXPECT_EQ(c.AddKey({1, 1, 0, 0}), 1);
  EXPECT_EQ(c.AddKey({1, 9, 0, 0}), 1);
  ASSERT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 9);
}

TEST(Curve, BadContentNamesFileAndPointer) {
  struct Case {
    const char* json;
    const char* pointer;
  };
  // A key that is too short or lacks its value is blamed as a whole, a wrong element by its index,
  // and a document that is no curve at all by "/".
  const Case cases[] = {
      {R"({"keys": [[0, 0], [1]]})", "/keys/1"}, {R"({"keys": [[0, "x"]]})", "/keys/0/1"},
      {R"({"keys": [{"time": 0}]})", "/keys/0"}, {R"({"keys": 3})", "/keys"},
      {R"({"preset": "Wobbly"})", "/preset"},    {R"(7)", "/"},
  };
  for (const auto& c : cases) {
    std::string e = ErrorOf(c.json);
    EXPECT_NE(e.find("Curves/Test.json"), std::string::npos) << c.json << " -> " << e;
    EXPECT_NE(e.find(std::string(c.pointer) + ":"), std::string::npos) << c.json << " -> " << e;
  }
}

namespace {
// One Serialize serves both directions; the archive's mode decides. The field starts as Linear, so
// a test can tell an untouched default from the ease curve it reads in.
struct Holder {
  Curve wave = Curve::Linear();
  void Serialize(Archive& ar) { ar.Field("waveCurve", wave); }
};
}  // namespace

TEST(Curve, WorksAsAComponentField) {
  Json doc = Json::parse(R"({"waveCurve": {"keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}})");
  Holder h;
  Archive read(Archive::Mode::Read, doc, "Props/Bomb.json", "", nullptr);
  h.Serialize(read);
  EXPECT_EQ(h.wave, Curve::EaseInOut());

  // A missing field keeps the class default; writing and reading back round-trips.
  Json empty = Json::object();
  Holder d;
  Archive readEmpty(Archive::Mode::Read, empty, "x", "", nullptr);
  d.Serialize(readEmpty);
  EXPECT_EQ(d.wave, Curve::Linear());
  Json out = Json::object();
  Archive write(Archive::Mode::Write, out, "x", "", nullptr);
  h.Serialize(write);
  Holder back;
  Archive reread(Archive::Mode::Read, out, "x", "", nullptr);
  back.Serialize(reread);
  // The new holder began as Linear and h holds the ease curve, so equality shows the value really
  // travelled through the written JSON.
  EXPECT_EQ(back.wave, h.wave);

  Json bad = Json::parse(R"({"waveCurve": {"keys": [[0]]}})");
  // The archive starts at "/components/2", and the reported pointer must join that base, the field
  // name and the place inside the curve.
  Archive readBad(Archive::Mode::Read, bad, "Props/Bomb.json", "/components/2", nullptr);
  try {
    d.Serialize(readBad);
    FAIL() << "bad curve accepted";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Props/Bomb.json: /components/2/waveCurve/keys/0"), std::string::npos)
        << e.what();
  }
}
