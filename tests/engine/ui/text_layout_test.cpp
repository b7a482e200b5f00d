// Fonts and text layout without GL: fallback to the CJK face, line breaking, truncation and
// best fit.
#include "ui_fixture.h"

namespace uitest {
namespace {

// Checks the default font's fallback and the line layout of a Text component through computed
// metrics, with nothing drawn. The layout tests build one Text on a fresh canvas through MakeText,
// then change its string, rect or overflow mode and call Layout again with the current rect.
// Wrapping and truncation limits are mostly derived from the font's own Advance and LineHeight, so
// they follow its metrics.
class UiTextTest : public UiTest {
 protected:
  Text* MakeText(const std::string& s, Vec2 size, int fontSize) {
    Canvas* c = MakeCanvas();
    RectTransform* rt = MakeRect(c->transform(), "T", {0, 0}, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText(s);
    t->SetFontSize(fontSize);
    return t;
  }
  // Text of each laid-out line.
  static std::vector<std::u32string> Lines(const TextLayout& l) {
    // Sized from lineCount, so a line without glyphs still shows up as an empty string; each
    // glyph's line index must be below lineCount.
    std::vector<std::u32string> out(l.lineCount);
    for (auto& g : l.glyphs) out[g.line].push_back(char32_t(g.codepoint));
    return out;
  }
};

TEST_F(UiTextTest, JapaneseFallsBackToTheCjkFace) {
  auto f = Font::Default();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->familyName(), "DejaVu Sans");
  EXPECT_TRUE(f->HasGlyph('A'));
  EXPECT_FALSE(f->HasGlyph(U'デ'));
  const Font* j = f->Resolve(U'デ');
  ASSERT_NE(j, f.get());
  // rfind with position 0 can match only at the start, so this is a prefix test that accepts any
  // regional variant of the family name.
  EXPECT_EQ(j->familyName().rfind("Noto Sans CJK", 0), 0u) << j->familyName();
  EXPECT_NEAR(j->Advance(U'読', 100), 100, 1);  // full-width: one em
  EXPECT_EQ(f->Resolve('A'), f.get());
  float lh = f->LineHeight(100);
  EXPECT_GT(lh, 110);
  EXPECT_LT(lh, 125);
}

TEST_F(UiTextTest, BadFontBytesNameTheFile) {
  try {
    Font::FromBytes("not a font at all", "Fonts/Broken.ttf");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Fonts/Broken.ttf"), std::string::npos);
  }
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::vector<std::u32string> lines;
  bool brokeWord;
};

TEST_F(UiTextTest, LinesBreakAtSpacesBetweenCjkCharactersAndInsideOverlongWords) {
  Text* t = MakeText("", {100, 1000}, 40);
  float em = 40;
  float w5 = 0;  // width of "aaaaa"
  // Summed advances set the limits below: w5 + 1 holds five letters but not a sixth, so ten
  // letters split 5 + 5.
  for (int i = 0; i < 5; ++i) w5 += t->resolvedFont()->Advance('a', em);
  const WrapCase cases[] = {
      {"fits", "aaaaa", w5 + 1, {U"aaaaa"}, false},
      {"space break", "aaaaa aaaaa", w5 + 5, {U"aaaaa", U"aaaaa"}, false},
      {"explicit newline", "aa\naa", 1000, {U"aa", U"aa"}, false},
      {"overlong word", "aaaaaaaaaa", w5 + 1, {U"aaaaa", U"aaaaa"}, true},
      {"cjk between characters", "データ読込", em * 3 + 1, {U"データ", U"読込"}, false},
      {"latin then cjk", "Lv データ", 1000, {U"Lv データ"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t->SetText(c.text);
    // A height of 1000 leaves ample room for two lines at size 40, so vertical truncation cannot
    // hide a wrapping result.
    t->rectTransform()->SetSizeDelta({c.width, 1000});
    TextLayout l = t->Layout(t->rectTransform()->rect());
    EXPECT_EQ(Lines(l), c.lines);
    EXPECT_EQ(l.brokeWord, c.brokeWord);
    EXPECT_LE(l.width, c.width + 1e-3f);
  }
}

TEST_F(UiTextTest, TruncateDropsLinesThatDoNotFitButKeepsTheFirst) {
  Text* t = MakeText("one\ntwo\nthree", {400, 10}, 40);
  float lh = t->resolvedFont()->LineHeight(40);
  EXPECT_EQ(t->Layout(t->rectTransform()->rect()).lineCount, 1);
  // Two lines need 2 * lh and three need 3 * lh, so 2.5 * lh has room for exactly two.
  t->rectTransform()->SetSizeDelta({400, lh * 2.5f});
  EXPECT_EQ(t->Layout(t->rectTransform()->rect()).lineCount, 2);
  t->verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(t->Layout(t->rectTransform()->rect()).lineCount, 3);
  // Preferred height counts every line whatever the overflow mode.
  EXPECT_NEAR(t->preferredHeight(), 3 * lh, 1e-3f);
}

TEST_F(UiTextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = MakeText("Vibration: Off", {300, 200}, 14);
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 10;
  t->resizeTextMaxSize = 120;
  int s = t->cachedFontSize();
  // Strict bounds show that the size came from fitting the text, not from stopping at either
  // limit.
  EXPECT_GT(s, 10);
  EXPECT_LT(s, 120);
  Rect r = t->rectTransform()->rect();
  // The chosen size fits without breaking a word; one larger does not.
  TextLayout l = t->Layout(r);
  EXPECT_FALSE(l.brokeWord);
  EXPECT_LE(l.height, r.height + 1e-3f);
  t->verticalOverflow = VerticalWrapMode::Overflow;  // show every line the larger size needs
  // Equal minimum and maximum leave best fit a single candidate, s + 1.
  t->resizeTextMinSize = s + 1;
  t->resizeTextMaxSize = s + 1;
  TextLayout bigger = t->Layout(r);
  EXPECT_TRUE(bigger.brokeWord || bigger.height > r.height + 1e-3f);
}

}  // namespace
}  // namespace uitest
