/*
 * Lays out a UTF-8 string as positioned glyphs and turns them into textured quads. LayoutAt splits
 * the string into lines and places a pen for each glyph at one given size; the rest of the class
 * picks the size and calls it. Layout adds quad corners measured from glyphs rasterised at the
 * canvas scale, and BuildMesh fetches the same glyphs again to group the quads by font page. The
 * setters lay out nothing themselves: they mark the vertices dirty.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

bool IsCjk(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, kana, CJK symbols, unified ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
         (c >= 0x20000 && c <= 0x2FFFF);
}

// U+3000, the ideographic space, counts as a space too, so it is trimmed at line ends although
// IsCjk also covers it.
bool IsSpace(uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

struct Item {
  uint32_t cp;
  const Font* font;
  float advance;
};

// In "ab cd" a line may start at 'c', whose predecessor is a space, but not at the space itself.
// Next to a CJK character a break is allowed on either side.
bool CanBreakBefore(const std::vector<Item>& items, size_t j) {
  if (j == 0) return false;
  uint32_t prev = items[j - 1].cp, cur = items[j].cp;
  return IsSpace(prev) || IsCjk(prev) || IsCjk(cur);
}

}  // namespace

Text::Text() { raycastTarget = true; }

void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  SetVerticesDirty();
}
void Text::SetFont(std::shared_ptr<Font> f) {
  font_ = std::move(f);
  SetVerticesDirty();
}
void Text::SetFontSize(int s) {
  if (s == fontSize_) return;
  fontSize_ = s;
  SetVerticesDirty();
}
void Text::SetAlignment(TextAnchor a) {
  alignment_ = a;
  SetVerticesDirty();
}
void Text::SetLineSpacing(float s) {
  lineSpacing_ = s;
  SetVerticesDirty();
}

std::shared_ptr<Font> Text::resolvedFont() const { return font_ ? font_ : Font::Default(); }

// Works in the local space of r with y pointing up. Without a font, or at size 0 or below, the
// result has no glyphs and lineCount 0.
TextLayout Text::LayoutAt(const Rect& r, int size, bool wrap, bool truncate) const {
  TextLayout out;
  out.fontSize = size;
  auto font = resolvedFont();
  if (!font || size <= 0) return out;
  const float fs = float(size);
  const float lh = font->LineHeight(fs) * lineSpacing_;
  const float asc = font->Ascent(fs);
  std::u32string cps = DecodeUtf8(text_);

  struct Line {
    std::vector<Item> items;
    float width = 0;
  };
  std::vector<Line> lines;
  // An empty range still adds a line, so a blank line in the text keeps its height. Trimming also
  // keeps trailing spaces out of the width used for centring and right alignment.
  auto emit = [&](std::vector<Item>& para, size_t a, size_t b) {
    while (b > a && IsSpace(para[b - 1].cp)) --b;  // trailing spaces take no room
    Line l;
    l.items.assign(para.begin() + a, para.begin() + b);
    for (auto& it : l.items) l.width += it.advance;
    lines.push_back(std::move(l));
  };

  std::vector<Item> para;
  // Greedy wrapping. With r.width 50 and every advance 10, "aaa bbb" overflows at the second 'b'
  // (50 + 10); j steps back to the first 'b', "aaa" is emitted with width 30, and the new line
  // carries on with one 'b' already in it.
  auto flushParagraph = [&] {
    size_t start = 0;
    float width = 0;
    for (size_t k = 0; k < para.size(); ++k) {
      float adv = para[k].advance;
      // A space never starts a wrap, it hangs past the edge. k > start leaves at least one glyph
      // on each line, so a box narrower than a glyph cannot stall the loop.
      if (wrap && k > start && width + adv > r.width + 1e-3f && !IsSpace(para[k].cp)) {
        size_t j = k;
        while (j > start && !CanBreakBefore(para, j)) --j;
        if (j == start) {  // one word wider than the box: break inside it
          j = k;
          out.brokeWord = true;
        }
        emit(para, start, j);
        start = j;
        while (start < para.size() && IsSpace(para[start].cp)) ++start;
        width = 0;
        // Glyphs from start to k - 1 move to the new line, so their advances are summed again;
        // glyph k is added below.
        for (size_t m = start; m < k; ++m) width += para[m].advance;
        if (start > k) {
          k = start - 1;
          continue;
        }
      }
      width += adv;
    }
    emit(para, start, para.size());
    para.clear();
  };

  const Font* prevFont = nullptr;
  uint32_t prev = 0;
  for (char32_t c : cps) {
    if (c == '\r') continue;
    if (c == '\n') {
      flushParagraph();
      prevFont = nullptr;
      continue;
    }
    uint32_t cp = c == '\t' ? ' ' : uint32_t(c);
    const Font* f = font->Resolve(cp);
    float adv = f->Advance(cp, fs);
    // Kerning applies only between neighbours from the same font, so a pair that straddles a
    // fallback font gets none.
    if (prevFont == f && !para.empty()) adv += f->Kerning(prev, cp, fs);
    para.push_back({cp, f, adv});
    prevFont = f;
    prev = cp;
  }
  // Also runs for an empty string, which therefore has one line and a height of lh.
  flushParagraph();

  if (truncate && lh > 0) {
    // Height 50 with lh 16 keeps 3 lines; height 10 would give 0 and is raised to 1.
    size_t fit = size_t(std::max(1.f, std::floor((r.height + 1e-3f) / lh)));
    if (lines.size() > fit) lines.resize(fit);
  }

  out.lineCount = int(lines.size());
  out.height = lh * lines.size();
  // Relies on TextAnchor running row by row, as in the names in Serialize: MiddleRight is 5, so ha
  // = 2 (right) and va = 1 (middle).
  int ha = int(alignment_) % 3, va = int(alignment_) / 3;
  float top = va == 0 ? r.yMax() : va == 1 ? r.center().y + out.height * 0.5f : r.y + out.height;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    out.width = std::max(out.width, l.width);
    float x = ha == 0 ? r.x : ha == 1 ? r.x + (r.width - l.width) * 0.5f : r.xMax() - l.width;
    // With top 100, asc 12 and lh 16 the baselines fall at 88, 72, 56.
    float baseline = top - asc - lh * li;
    for (const Item& it : l.items) {
      PlacedGlyph g;
      g.codepoint = it.cp;
      g.pen = {x, baseline};
      g.line = int(li);
      out.glyphs.push_back(g);
      x += it.advance;
    }
  }
  return out;
}

// Stores nothing: with best fit on, each call lays the text out several times. The binary search
// assumes that if a size fits, smaller ones fit too.
int Text::cachedFontSize() const {
  if (!resizeTextForBestFit) return fontSize_;
  Rect r = const_cast<Text*>(this)->rectTransform()->rect();
  bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  auto font = resolvedFont();
  if (!font) return fontSize_;
  auto fits = [&](int s) {
    TextLayout l = LayoutAt(r, s, wrap, false);
    if (l.height > r.height + 1e-3f) return false;
    // Needed in wrap mode as well: a single glyph wider than the box is not split and leaves
    // brokeWord false.
    if (l.width > r.width + 1e-3f) return false;
    // A word broken between characters means the size is too large.
    if (wrap && l.brokeWord) return false;
    return true;
  };
  int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
  // The minimum size is returned even when the text does not fit at it.
  if (!fits(lo)) return lo;
  while (lo < hi) {
    // Rounds up so that lo = mid always advances; with lo 10 and hi 11, rounding down would test
    // 10 for ever.
    int mid = (lo + hi + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

TextLayout Text::Layout(const Rect& r) const {
  int size = cachedFontSize();
  TextLayout l =
      LayoutAt(r, size, horizontalOverflow == HorizontalWrapMode::Wrap, verticalOverflow == VerticalWrapMode::Truncate);
  // Quads at the raster size of the current canvas scale.
  float scale = canvasScale();
  // Size 14 at canvas scale 1.5 rasterises at 21 pixels, and k = 14 / 21 brings the glyph boxes
  // back to canvas units.
  int ps = std::max(1, int(std::lround(size * scale)));
  float k = float(size) / ps;
  auto font = resolvedFont();
  if (!font) return l;
  for (auto& g : l.glyphs) {
    const Font* f = font->Resolve(g.codepoint);
    if (IsSpace(g.codepoint) || g.codepoint < 0x20) continue;
    const Glyph& gl = f->GetGlyph(g.codepoint, ps);
    // A glyph without a page keeps its empty quad, which BuildMesh skips.
    if (!gl.page) continue;
    g.min = g.pen + Vec2(gl.x0, gl.y0) * k;
    g.max = g.pen + Vec2(gl.x1, gl.y1) * k;
  }
  return l;
}

// Measures unwrapped at fontSize_, ignoring best fit. Without wrapping the empty rectangle has no
// effect on the width.
float Text::preferredWidth() const {
  TextLayout l = LayoutAt(Rect(0, 0, 0, 0), fontSize_, false, false);
  return l.width;
}

// Depends on the current rectangle when wrapping or best fit is on, so the width has to be settled
// before this is asked.
float Text::preferredHeight() const {
  Rect r = const_cast<Text*>(this)->rectTransform()->rect();
  bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  return LayoutAt(r, cachedFontSize(), wrap, false).height;
}

void Text::BuildMesh(std::vector<MeshPart>& parts) {
  parts.clear();
  Rect r = rectTransform()->rect();
  TextLayout l = Layout(r);
  float scale = canvasScale();
  // Must match the raster size computed in Layout, or the UVs would belong to a different glyph
  // image than the quad corners.
  int ps = std::max(1, int(std::lround(l.fontSize * scale)));
  auto font = resolvedFont();
  if (!font) return;
  Color c = color();
  for (auto& g : l.glyphs) {
    if (g.max.x <= g.min.x) continue;
    const Glyph& gl = font->Resolve(g.codepoint)->GetGlyph(g.codepoint, ps);
    MeshPart* part = nullptr;
    for (auto& p : parts)
      if (p.texture == gl.page) part = &p;
    if (!part) {
      parts.push_back({gl.page, {}});
      part = &parts.back();
    }
    part->mesh.AddQuad(g.min, g.max, gl.uvMin, gl.uvMax, c);
  }
}

void Text::Serialize(Archive& ar) {
  Graphic::Serialize(ar);
  ar.Field("text", text_);
  ar.Field("font", font_);
  ar.Field("fontSize", fontSize_);
  ar.EnumField("fontStyle", fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"});
  ar.Field("lineSpacing", lineSpacing_);
  ar.EnumField("alignment", alignment_,
               {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                "LowerCenter", "LowerRight"});
  ar.EnumField("horizontalOverflow", horizontalOverflow, {"Wrap", "Overflow"});
  ar.EnumField("verticalOverflow", verticalOverflow, {"Truncate", "Overflow"});
  ar.Field("resizeTextForBestFit", resizeTextForBestFit);
  ar.Field("resizeTextMinSize", resizeTextMinSize);
  ar.Field("resizeTextMaxSize", resizeTextMaxSize);
  ar.Field("supportRichText", supportRichText);
}

}  // namespace engine
