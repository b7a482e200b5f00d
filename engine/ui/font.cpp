/*
 * Reads TrueType and OpenType faces through stb_truetype, scales their metrics to canvas units and
 * rasterises glyphs on demand into atlas textures. DecodeUtf8 turns a string into code points,
 * Resolve picks the font for each one, and that font then supplies the advance and the Glyph.
 * GetGlyph writes coverage into a page's CPU pixels and marks the page dirty; the upload waits
 * until glName is called. Every font shares one page list and one list of global fallbacks, which
 * is loaded on first need.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/gl.h"

namespace engine {

// ---- GlyphPage ----

GlyphPage::GlyphPage() : pixels_(size_t(kSize) * kSize, 0) {
  width_ = height_ = kSize;
  filterMode = FilterMode::Bilinear;
  wrapMode = WrapMode::Clamp;
}

GlyphPage::~GlyphPage() = default;

// Fills shelves from left to right and stacks them by increasing y. A first glyph of 20 x 30 lands
// at (1, 1) and moves shelfX_ to 22; if that stays the tallest on its shelf, the next shelf starts
// at y = 1 + 30 + 1 = 32. On false, x and y are left untouched.
bool GlyphPage::Allocate(int w, int h, int& x, int& y) {
  // The empty pixel around each glyph keeps bilinear filtering from blending in a neighbour.
  const int pad = 1;
  // Tested before any shelf moves, so a glyph that could never fit does not close the current
  // shelf. The largest side accepted is 1022.
  if (w + 2 * pad > kSize || h + 2 * pad > kSize) return false;
  if (shelfX_ + w + pad > kSize) {
    shelfY_ += shelfH_ + pad;
    shelfX_ = pad;
    shelfH_ = 0;
  }
  if (shelfY_ + h + pad > kSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + pad;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

unsigned GlyphPage::glName() {
  // Without a context the pixels stay in memory and the page stays dirty, so nothing is lost for a
  // later call.
  if (!GlContext::ready()) return 0;
  // The old name is forgotten, not deleted, because it means nothing in the new context. The
  // branch below then uploads the whole page again from pixels_.
  if (tex_ && gen_ != gl::Generation()) tex_ = 0;  // made under a context that is gone
  if (!tex_) {
    glGenTextures(1, &tex_);
    gen_ = gl::Generation();
    glBindTexture(GL_TEXTURE_2D, tex_);
    // Rows are tightly packed bytes, so alignment 1 holds for any page width; GL's default of 4 is
    // put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Coverage as alpha on white, so one UI shader draws sprites and glyphs alike.
    GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirty_ = false;
  } else if (dirty_) {
    glBindTexture(GL_TEXTURE_2D, tex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Sends the whole page even for one new glyph, but all glyphs added since the last call share
    // this one upload.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirty_ = false;
  }
  return tex_;
}

// ---- UTF-8 ----

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  // False past the end of the string, so a sequence that is cut off falls through to U+FFFD.
  auto cont = [&](size_t k) { return k < n && (uint8_t(s[k]) & 0xC0) == 0x80; };
  while (i < n) {
    uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
      continue;
    }
    if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
      out.push_back(((c & 0x1F) << 6) | (uint8_t(s[i + 1]) & 0x3F));
      i += 2;
      continue;
    }
    // Three bytes carry 4 + 6 + 6 bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
    if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      out.push_back(((c & 0x0F) << 12) | ((uint8_t(s[i + 1]) & 0x3F) << 6) | (uint8_t(s[i + 2]) & 0x3F));
      i += 3;
      continue;
    }
    if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      out.push_back(((c & 0x07) << 18) | ((uint8_t(s[i + 1]) & 0x3F) << 12) | ((uint8_t(s[i + 2]) & 0x3F) << 6) |
                    (uint8_t(s[i + 3]) & 0x3F));
      i += 4;
      continue;
    }
    // Only one byte is skipped, so decoding picks up again at the next valid character: E2 41
    // gives U+FFFD and then "A".
    out.push_back(0xFFFD);
    i += 1;
  }
  return out;
}

// ---- Font ----

struct Font::Impl {
  // Must live as long as info, which keeps a pointer into these bytes.
  std::string bytes;
  stbtt_fontinfo info{};
  float unitsPerEm = 1000;  // em scale: size / unitsPerEm
  int ascent = 0, descent = 0, lineGap = 0;
};

namespace {
// Pages are only ever appended here and the list holds a reference to each, so they last until the
// process ends.
std::vector<std::shared_ptr<GlyphPage>>& SharedPages() {
  static std::vector<std::shared_ptr<GlyphPage>> pages;
  return pages;
}

// Guards the paths, the loaded fonts and the loaded flag below, which have to change together.
std::mutex g_fallbackMutex;
std::vector<std::string> g_fallbackPaths = {"Fonts/NotoSansCJK-Regular"};
std::vector<std::shared_ptr<Font>> g_fallbackFonts;
bool g_fallbacksLoaded = false;

// Where the Debian package fonts-noto-cjk installs the collection: used when the content copy
// is left out (it is about 19 MB).
const char* kSystemCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Only the default path has a system file to turn to. A file that cannot be parsed is logged and
// counts as missing, so the caller sees null in both cases.
std::shared_ptr<Font> LoadFallback(const std::string& path) {
  if (auto f = Resources::Load<Font>(path)) return f;
  if (path != "Fonts/NotoSansCJK-Regular") return nullptr;
  std::ifstream in(kSystemCjk, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return Font::FromBytes(ss.str(), kSystemCjk, 0);
  } catch (const std::exception& e) {
    Log::Warning(e.what());
    return nullptr;
  }
}

const std::vector<std::shared_ptr<Font>>& GlobalFallbacks() {
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  if (!g_fallbacksLoaded) {
    // Set before loading, so a missing font is tried and warned about once, not on every lookup.
    g_fallbacksLoaded = true;
    for (auto& p : g_fallbackPaths)
      if (auto f = LoadFallback(p))
        g_fallbackFonts.push_back(f);
      else
        Log::Warningf("UI: fallback font \"{}\" is missing; those glyphs show as boxes", p);
  }
  return g_fallbackFonts;
}
}  // namespace

Font::~Font() = default;

size_t Font::pageCount() { return SharedPages().size(); }

// Loads nothing itself. Resolve keeps no cache, so the next code point that needs a global
// fallback loads the new list.
void Font::SetGlobalFallbacks(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  g_fallbackPaths = std::move(paths);
  g_fallbackFonts.clear();
  g_fallbacksLoaded = false;
}

std::shared_ptr<Font> Font::FromBytes(std::string bytes, const std::string& file, int faceIndex) {
  auto f = std::shared_ptr<Font>(new Font());
  f->impl_ = std::make_unique<Impl>();
  Impl& im = *f->impl_;
  // Moved into place before the data pointer is taken, since stb keeps that pointer and the bytes
  // must not move afterwards.
  im.bytes = std::move(bytes);
  auto* data = reinterpret_cast<const unsigned char*>(im.bytes.data());
  int count = stbtt_GetNumberOfFonts(data);
  if (count <= 0) throw std::runtime_error(file + ": not a TrueType / OpenType font");
  if (faceIndex < 0 || faceIndex >= count)
    throw std::runtime_error(file + ": face " + std::to_string(faceIndex) + " of " + std::to_string(count));
  int offset = stbtt_GetFontOffsetForIndex(data, faceIndex);
  if (offset < 0 || !stbtt_InitFont(&im.info, data, offset))
    throw std::runtime_error(file + ": cannot read the font tables");
  // The scale for an em of one pixel is 1 / unitsPerEm, so its reciprocal gives the em size:
  // 1/2048 gives 2048.
  im.unitsPerEm = 1.f / stbtt_ScaleForMappingEmToPixels(&im.info, 1.f);
  stbtt_GetFontVMetrics(&im.info, &im.ascent, &im.descent, &im.lineGap);
  // Family name (name id 1), for logs and tests; UTF-16BE in Microsoft records.
  int len = 0;
  const char* nm = stbtt_GetFontNameString(&im.info, &len, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                           STBTT_MS_LANG_ENGLISH, 1);
  if (nm)
    for (int i = 1; i < len; i += 2) f->family_.push_back(nm[i]);
  return f;
}

std::shared_ptr<Font> Font::Default() {
  // Weak, so the cache does not keep the font alive. A failed load leaves it empty and the next
  // call tries again.
  static std::weak_ptr<Font> cached;
  if (auto f = cached.lock()) return f;
  auto f = Resources::Load<Font>("Fonts/DejaVuSans");
  cached = f;
  return f;
}

float Font::Ascent(float size) const { return impl_->ascent * size / impl_->unitsPerEm; }
float Font::Descent(float size) const { return impl_->descent * size / impl_->unitsPerEm; }
// Descent is negative, so subtracting it adds its depth: 800, -200 and a gap of 0 at 1000 units
// per em give 20 for size 20.
float Font::LineHeight(float size) const {
  return (impl_->ascent - impl_->descent + impl_->lineGap) * size / impl_->unitsPerEm;
}

bool Font::HasGlyph(uint32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, int(cp)) != 0; }

// Looks one level deep: the fallbacks of a fallback are not searched.
const Font* Font::Resolve(uint32_t cp) const {
  // Control codes such as newline stay with this font, otherwise they could trigger loading the
  // large fallback collection.
  if (cp < 0x20 || HasGlyph(cp)) return this;
  for (auto& f : fallbacks)
    if (f && f->HasGlyph(cp)) return f.get();
  for (auto& f : GlobalFallbacks())
    if (f.get() != this && f->HasGlyph(cp)) return f.get();
  return this;
}

// Not rounded to pixels, so line widths do not depend on the raster size.
float Font::Advance(uint32_t cp, float size) const {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
  return adv * size / impl_->unitsPerEm;
}

float Font::Kerning(uint32_t a, uint32_t b, float size) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b)) * size / impl_->unitsPerEm;
}

// Cached by glyph index, so code points that share a glyph share one entry, and all missing ones
// share glyph 0. The returned reference survives later insertions because map nodes do not move.
const Glyph& Font::GetGlyph(uint32_t cp, int pixelSize) const {
  int gi = stbtt_FindGlyphIndex(&impl_->info, int(cp));
  auto key = std::make_pair(gi, pixelSize);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, float(pixelSize));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&impl_->info, gi, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&impl_->info, gi)) {
    int px = 0, py = 0;
    // One set of pages for every font, so text mixing Latin and CJK faces still batches.
    auto& pages = SharedPages();
    // Only the newest page is tried; space left on earlier pages is not used again.
    std::shared_ptr<GlyphPage> page = pages.empty() ? nullptr : pages.back();
    if (!page || !page->Allocate(w, h, px, py)) {
      page = std::make_shared<GlyphPage>();
      pages.push_back(page);
      if (!page->Allocate(w, h, px, py)) {
        glyphs_[key] = g;  // larger than a page: drawn blank
        return glyphs_[key];
      }
    }
    // stb writes rows top-down; the page is bottom-up (v = 0 at the bottom), so flip.
    std::vector<unsigned char> tmp(size_t(w) * h);
    stbtt_MakeGlyphBitmap(&impl_->info, tmp.data(), w, h, w, scale, scale, gi);
    for (int r = 0; r < h; ++r) std::memcpy(page->row(py + (h - 1 - r)) + px, tmp.data() + size_t(r) * w, w);
    page->MarkDirty();
    // The box is relative to the pen, with the baseline at 0. An stb box from y -12 to 3 becomes a
    // quad from -3 to 12.
    g.x0 = float(x0);
    g.x1 = float(x1);
    g.y0 = float(-y1);  // stb's y grows downwards
    g.y1 = float(-y0);
    float inv = 1.f / GlyphPage::kSize;
    g.uvMin = {px * inv, py * inv};
    g.uvMax = {(px + w) * inv, (py + h) * inv};
    g.page = page;
  }
  // Blank glyphs are cached too, with a null page, so a space is measured only once per size.
  return glyphs_[key] = g;
}

}  // namespace engine
