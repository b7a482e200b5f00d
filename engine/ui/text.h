// Text: a graphic that lays out and draws a UTF-8 string in its rectangle.
//
// Decisions:
// - Font size is the em size in canvas units. Lines are font line height x lineSpacing apart;
//   the first baseline sits one ascent below the top of the block.
// - Wrapping breaks at spaces and between CJK characters; a word wider than the rectangle is
//   broken between characters. Explicit "\n" always breaks.
// - Vertical Truncate drops lines that do not fit, but always keeps the first line, so a
//   slightly too small box still shows its text.
// - Best fit searches the largest size in [resizeTextMinSize, resizeTextMaxSize] whose wrapped
//   block fits the rectangle (integer sizes).
// - Rich-text tags are not interpreted; the text is drawn as written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// A laid-out glyph, local space of the text (canvas units).
struct PlacedGlyph {
  uint32_t codepoint = 0;
  Vec2 min{0, 0}, max{0, 0};  // quad (empty for blanks)
  Vec2 pen{0, 0};             // pen position on the baseline
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  int lineCount = 0;
  float width = 0;         // widest line
  float height = 0;        // lines x line height
  int fontSize = 0;        // the size used (best fit may change it)
  bool brokeWord = false;  // a word wider than the box was broken between characters
};

class Text : public Graphic, public ILayoutElement {
 public:
  Text();

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> f);
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s);
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  FontStyle fontStyle = FontStyle::Normal;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool supportRichText = true;

  // The font actually used (font() or Font::Default()).
  std::shared_ptr<Font> resolvedFont() const;
  // Size after best fit for the current rectangle.
  int cachedFontSize() const;
  // Layout in a rectangle (local space) at the current settings.
  TextLayout Layout(const Rect& r) const;
  float preferredWidth() const override;
  float preferredHeight() const override;

  void BuildMesh(std::vector<MeshPart>& parts) override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Text"; }

 private:
  TextLayout LayoutAt(const Rect& r, int size, bool wrap, bool truncate) const;
  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1.f;
};

}  // namespace engine
