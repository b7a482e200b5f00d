/*
 * Keeps images, cubemaps and render targets as plain objects and creates their OpenGL side only
 * when a GL name or framebuffer is asked for. An image is checked by its header in Decode,
 * unpacked by DecodeNow when its pixels are first needed, and uploaded by glName, which a cubemap
 * does with the pixels of its six faces. Each object remembers the context generation its names
 * came from, so after a context is lost the next request builds them again. Requests made before a
 * context is ready return 0 or false and can simply be repeated later. Pixel rows are stored
 * bottom row first throughout.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <cmath>
#include <stdexcept>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/gl.h"

namespace engine {

Texture::~Texture() { gl::DeleteTexture(tex_, gen_); }

// The texture must already be bound to target on the active unit. A mipmap filter is used only if
// mips is true, since a texture without its mip chain would be incomplete and sample as black.
// Magnification has no mipmap modes, so it stays linear or nearest.
void Texture::ApplySampler(unsigned target, bool mips) {
  GLint minF = GL_LINEAR, magF = GL_LINEAR;
  if (filterMode == FilterMode::Point)
    minF = magF = GL_NEAREST;
  else if (mips)
    minF = filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  GLint wrap = wrapMode == WrapMode::Repeat   ? GL_REPEAT
               : wrapMode == WrapMode::Mirror ? GL_MIRRORED_REPEAT
                                              : GL_CLAMP_TO_EDGE;
  // Clamping keeps filtering at a face's border from picking up texels of the opposite edge.
  if (target == GL_TEXTURE_CUBE_MAP) wrap = GL_CLAMP_TO_EDGE;
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minF);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magF);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  if (target == GL_TEXTURE_CUBE_MAP) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  // Records the requested modes, not the GL values, so that glName can see later changes to the
  // public fields by a plain comparison.
  appliedFilter_ = filterMode;
  appliedWrap_ = wrapMode;
}

Texture2D::Texture2D(int w, int h, Color fill) {
  Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(x, y, fill);
}

// Drops the old content, including encoded bytes still waiting, which would otherwise be decoded
// over the new buffer. The new pixels are opaque white, and negative sizes become 0.
void Texture2D::Resize(int w, int h) {
  encoded_.clear();
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  pixels_.assign(size_t(width_) * height_ * 4, 255);
  dirty_ = true;
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Must come before the write, because decoding refills the whole buffer and would erase the new
  // pixel.
  DecodePending();
  uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  // Clamps and rounds to nearest: 0.5 becomes 127.5 and is stored as 128.
  auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = b(c.a);
}

// Coordinates outside the image take the nearest edge pixel, whereas SetPixel ignores them. An
// empty texture gives clear.
Color Texture2D::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return colors::clear;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  DecodePending();
  const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (width_ == 0 || height_ == 0) return colors::clear;
  // Texel centres lie at half positions, hence the 0.5. With width 4, u = 0.5 gives 1.5 and blends
  // texels 1 and 2 equally.
  float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  // The second modulo handles negative indices: -1 in a width of 4 becomes 3. Sampling repeats
  // here whatever wrapMode says.
  auto wrapc = [](int i, int n) { return ((i % n) + n) % n; };
  auto px = [&](int x, int y) { return GetPixel(wrapc(x, width_), wrapc(y, height_)); };
  Color a = Color::Lerp(px(x0, y0), px(x0 + 1, y0), tx), b = Color::Lerp(px(x0, y0 + 1), px(x0 + 1, y0 + 1), tx);
  return Color::Lerp(a, b, ty);
}

// Reads only the header, so size and format errors surface at load time as an exception naming the
// file, while the costly unpacking waits. The encoded bytes are kept until then.
std::shared_ptr<Texture2D> Texture2D::Decode(const std::string& bytes, const std::string& file) {
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &n) || w <= 0 ||
      h <= 0)
    throw std::runtime_error(file + ": not a readable image (" + stbi_failure_reason() + ")");
  auto t = std::make_shared<Texture2D>();
  t->width_ = w;
  t->height_ = h;
  t->encoded_ = bytes;
  t->file_ = file;
  return t;
}

void Texture2D::DecodeNow() const {
  // Taken out of the member first, so the compressed copy is freed on return and a broken image is
  // tried and logged only once.
  std::string bytes = std::move(encoded_);
  encoded_.clear();
  int w = 0, h = 0, n = 0;
  stbi_uc* data =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &n, 4);
  // Sized from the header and filled with white before the result is checked, so a failure still
  // leaves a buffer that the pixel accessors and the upload can use.
  pixels_.assign(size_t(width_) * height_ * 4, 255);
  if (!data || w != width_ || h != height_) {
    // The header read at load time was fine, the body is not: draw it white and say which file.
    Log::Errorf("{}: not a readable image ({})", file_, data ? "size changed" : stbi_failure_reason());
    if (data) stbi_image_free(data);
    return;
  }
  // stb gives the top row first; keep the bottom row first (v = 0 at the bottom).
  for (int y = 0; y < h; ++y) std::memcpy(&pixels_[size_t(h - 1 - y) * w * 4], data + size_t(y) * w * 4, size_t(w) * 4);
  stbi_image_free(data);
}

std::shared_ptr<Texture2D> Texture2D::White() { return std::make_shared<Texture2D>(4, 4, colors::white); }
std::shared_ptr<Texture2D> Texture2D::Black() { return std::make_shared<Texture2D>(4, 4, colors::black); }
// With the usual n * 2 - 1 unpacking this colour is a normal pointing straight out, (0, 0, 1) up
// to 8-bit rounding.
std::shared_ptr<Texture2D> Texture2D::NormalFlat() {
  return std::make_shared<Texture2D>(4, 4, Color(0.5f, 0.5f, 1, 1));
}

unsigned Texture2D::glName() {
  if (!GlContext::ready() || width_ == 0 || height_ == 0) return 0;
  // The name is forgotten, not deleted, because the same number may belong to another object in
  // the new context.
  if (tex_ && gen_ != gl::Generation()) tex_ = 0;  // made by a dead context
  bool fresh = !tex_;
  if (fresh) {
    glGenTextures(1, &tex_);
    gen_ = gl::Generation();
    dirty_ = true;
  }
  // A change of filter or wrap alone gets past this test but skips the upload below; only the
  // sampler state is set again.
  if (!dirty_ && appliedFilter_ == filterMode && appliedWrap_ == wrapMode) return tex_;
  gl::ScratchUnit();
  glBindTexture(GL_TEXTURE_2D, tex_);
  if (dirty_) {
    DecodePending();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    // Has to follow the upload, since the smaller levels are computed from level 0.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    dirty_ = false;
  }
  ApplySampler(GL_TEXTURE_2D, mipmaps);
  return tex_;
}

std::shared_ptr<Cubemap> Cubemap::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object() || !j.contains("faces") || !j["faces"].is_array() || j["faces"].size() != 6)
    throw ContentError(file + ": /faces: expected 6 texture paths (+X, -X, +Y, -Y, +Z, -Z)");
  auto c = std::make_shared<Cubemap>();
  for (int i = 0; i < 6; ++i) {
    const Json& f = j["faces"][i];
    if (!f.is_string()) throw ContentError(file + ": /faces/" + std::to_string(i) + ": expected a texture path");
    c->faces[i] = Resources::Load<Texture2D>(f.get<std::string>());
    if (!c->faces[i])
      throw ContentError(file + ": /faces/" + std::to_string(i) + ": texture \"" + f.get<std::string>() +
                         "\" not found");
    // Face 0 is compared with itself first, so for it only the square test counts; the others must
    // match its width and be square too.
    if (c->faces[i]->width() != c->faces[0]->width() || c->faces[i]->height() != c->faces[i]->width())
      throw ContentError(file + ": /faces/" + std::to_string(i) + ": faces must be square and of one size");
  }
  c->width_ = c->height_ = c->faces[0]->width();
  return c;
}

unsigned Cubemap::glName() {
  if (!GlContext::ready()) return 0;
  // uploaded_ is reset along with the name, otherwise the new, empty texture would be returned as
  // finished.
  if (tex_ && gen_ != gl::Generation()) tex_ = 0, uploaded_ = false;
  if (!tex_) {
    glGenTextures(1, &tex_);
    gen_ = gl::Generation();
  }
  if (uploaded_) return tex_;
  gl::ScratchUnit();
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 6; ++i) {
    if (!faces[i]) continue;
    // Cubemap faces are addressed with the image's top row first.
    const auto& px = faces[i]->pixels();
    int w = faces[i]->width(), h = faces[i]->height();
    std::vector<uint8_t> flipped(px.size());
    // Reverses the rows: in a face 4 pixels high, row 0 is copied from row 3.
    for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(y) * w * 4], &px[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    // The six face targets have consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, the order
    // FromJson expects.
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  }
  ApplySampler(GL_TEXTURE_CUBE_MAP, false);
  uploaded_ = true;
  return tex_;
}

// Makes no GL calls, so a target can be constructed before the context exists. Sizes are at least
// 1 because a zero-sized attachment makes a framebuffer incomplete.
RenderTexture::RenderTexture(int w, int h, int depthBits, RenderTextureFormat f) : format_(f), depthBits_(depthBits) {
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  wrapMode = WrapMode::Clamp;
}

RenderTexture::~RenderTexture() { Release(); }

// Only releases the old objects; the next Create builds them at the new size, and the previous
// picture is lost.
void RenderTexture::SetSize(int w, int h) {
  if (w == width_ && h == height_) return;
  Release();
  width_ = std::max(1, w);
  height_ = std::max(1, h);
}

void RenderTexture::Release() {
  gl::DeleteFramebuffer(fbo_, gen_);
  gl::DeleteRenderbuffer(depthRb_, gen_);
  gl::DeleteTexture(tex_, gen_);
}

bool RenderTexture::Create() {
  if (!GlContext::ready()) return false;
  if (fbo_ && gen_ == gl::Generation()) return true;
  // Names from a dead context are dropped without deletion, as in Texture2D::glName.
  fbo_ = depthRb_ = tex_ = 0;
  gen_ = gl::Generation();
  glGenTextures(1, &tex_);
  gl::ScratchUnit();
  glBindTexture(GL_TEXTURE_2D, tex_);
  GLenum internal = GL_RGBA8, fmt = GL_RGBA, type = GL_UNSIGNED_BYTE;
  if (format_ == RenderTextureFormat::ARGBHalf) internal = GL_RGBA16F, type = GL_HALF_FLOAT;
  if (format_ == RenderTextureFormat::RFloat) internal = GL_R32F, fmt = GL_RED, type = GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, fmt, type, nullptr);
  ApplySampler(GL_TEXTURE_2D, false);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  if (depthBits_ > 0) {
    // A depthBits above 0 gives 24-bit depth with 8-bit stencil; 16 and 32 have the same result.
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  }
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Leaves the default framebuffer bound. As glName and framebuffer() may come through here, bind
  // your own target after calling them, not before.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

unsigned RenderTexture::glName() {
  if (!Create()) return 0;
  if (appliedFilter_ != filterMode || appliedWrap_ != wrapMode) {
    gl::ScratchUnit();
    glBindTexture(GL_TEXTURE_2D, tex_);
    ApplySampler(GL_TEXTURE_2D, false);
  }
  return tex_;
}

unsigned RenderTexture::framebuffer() { return Create() ? fbo_ : 0; }

// Gives 4 bytes per pixel, bottom row first, whatever the format: float values are clamped to
// 0..1, and an RFloat target yields its value in red with green and blue 0 and alpha 255.
bool RenderTexture::ReadPixels(std::vector<uint8_t>& out) {
  if (!Create()) return false;
  out.resize(size_t(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return true;
}

// Reads back the whole target for one pixel and waits for the GPU, so use ReadPixels once when
// several pixels are needed.
Color RenderTexture::ReadPixel(int x, int y) {
  std::vector<uint8_t> px;
  if (!ReadPixels(px)) return colors::clear;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &px[(size_t(y) * width_ + x) * 4];
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

}  // namespace engine
