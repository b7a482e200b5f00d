// Fonts (TTF / OTF / TTC through stb_truetype) and their glyph atlases.
//
// Decisions:
// - Layout uses the font's exact scaled metrics (font size = em size in canvas units), so
//   preferred sizes do not depend on the screen; glyphs are rasterised at font size x canvas
//   scale so text stays sharp on any screen.
// - Glyphs missing from a font come from its fallbacks, in order. Every font falls back to
//   the process-wide list (default "Fonts/NotoSansCJK-Regular", a collection of which face 0,
//   the Japanese one, is used), loaded on the first missing glyph. Font::Default() is
//   "Fonts/DejaVuSans". The CJK collection is about 19 MB; when the content copy is absent the
//   file of the fonts-noto-cjk package is read instead, so the copy may be dropped from content.
// - Collections (.ttc) are read through stb_truetype's face offsets; CFF outlines work.
// - Atlases are single-channel pages of 1024 x 1024 shared by all fonts, shelf-packed, never
//   repacked (a page that fills up is followed by a new one): glyphs keep
//   their UVs, so cached text meshes stay valid. A page is uploaded (GL_R8, swizzled to white
//   with coverage alpha) when it changed since the last draw.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/texture.h"

namespace engine {

class Font;

// One atlas page: a texture whose pixels the rasteriser fills.
class GlyphPage final : public Texture {
 public:
  static constexpr int kSize = 1024;
  GlyphPage();
  ~GlyphPage() override;
  unsigned glName() override;
  // Shelf allocation; false when the page is full.
  bool Allocate(int w, int h, int& x, int& y);
  uint8_t* row(int y) { return pixels_.data() + size_t(y) * kSize; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  void MarkDirty() { dirty_ = true; }

 private:
  std::vector<uint8_t> pixels_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool dirty_ = true;
};

struct Glyph {
  // Quad relative to the pen on the baseline, in pixels at the raster size (y up).
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Vec2 uvMin{0, 0}, uvMax{0, 0};
  std::shared_ptr<GlyphPage> page;  // null for blank glyphs (space)
};

class Font : public Asset {
 public:
  ~Font() override;
  // TTF / OTF bytes, or a collection with the face index. Throws std::runtime_error naming `file`.
  static std::shared_ptr<Font> FromBytes(std::string bytes, const std::string& file, int faceIndex = 0);
  static std::shared_ptr<Font> Default();
  // Resource paths of the fonts every font falls back to.
  static void SetGlobalFallbacks(std::vector<std::string> paths);

  // Own fallbacks, tried before the global ones.
  std::vector<std::shared_ptr<Font>> fallbacks;

  // Metrics at a font size (canvas units).
  float Ascent(float size) const;
  float Descent(float size) const;     // negative
  float LineHeight(float size) const;  // ascent - descent + line gap
  bool HasGlyph(uint32_t codepoint) const;

  // The font that draws a codepoint (this, a fallback, or this with the missing-glyph box).
  const Font* Resolve(uint32_t codepoint) const;
  float Advance(uint32_t codepoint, float size) const;  // of this font's glyph
  float Kerning(uint32_t a, uint32_t b, float size) const;
  // Rasterised glyph of this font at a pixel size.
  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize) const;

  const std::string& familyName() const { return family_; }
  // Atlas pages made so far, shared by all fonts (tests, statistics).
  static size_t pageCount();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string family_;
  mutable std::map<std::pair<int, int>, Glyph> glyphs_;  // (glyph index, pixel size)
};

// UTF-8 to code points (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(const std::string& s);

}  // namespace engine
