// Textures: 2-D images (PNG / JPG through stb_image), cubemaps and render textures.
//
// Decisions:
// - Pixels are kept on the CPU as RGBA8, row 0 at the bottom (GL and UV convention: v = 0 is the
//   bottom of the image), and uploaded on first use, so headless runs never touch GL.
// - Colour is in gamma space end to end (no sRGB decode), as the game's mobile target did.
// - A cubemap asset is JSON {"faces": ["+X", "-X", "+Y", "-Y", "+Z", "-Z" resource paths]}.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp, Mirror };

class Texture : public Asset {
 public:
  ~Texture() override;
  int width() const { return width_; }
  int height() const { return height_; }
  IVec2 size() const { return {width_, height_}; }
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;
  // Internal: GL name, uploading first if needed (0 when there is no context).
  virtual unsigned glName() = 0;
  virtual bool isCube() const { return false; }

 protected:
  void ApplySampler(unsigned target, bool mips);
  int width_ = 0, height_ = 0;
  unsigned tex_ = 0;
  uint32_t gen_ = 0;
  FilterMode appliedFilter_ = FilterMode::Bilinear;
  WrapMode appliedWrap_ = WrapMode::Repeat;
};

class Texture2D : public Texture {
 public:
  Texture2D() = default;
  Texture2D(int w, int h, Color fill = colors::white);
  // PNG / JPG bytes; throws std::runtime_error naming `file` when they are not an image. The
  // size is read at once, the pixels on first use (pixels, GetPixel, upload): headless runs
  // load every texture a level names and draw none of them.
  static std::shared_ptr<Texture2D> Decode(const std::string& bytes, const std::string& file);
  static std::shared_ptr<Texture2D> White();
  static std::shared_ptr<Texture2D> Black();
  static std::shared_ptr<Texture2D> NormalFlat();

  void Resize(int w, int h);
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  // Bilinear sample at uv with repeat wrapping.
  Color GetPixelBilinear(float u, float v) const;
  std::vector<uint8_t>& pixels() {
    DecodePending();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    DecodePending();
    return pixels_;
  }
  bool decoded() const { return encoded_.empty(); }
  // Marks the pixels changed; the next use re-uploads.
  void Apply() { dirty_ = true; }
  bool mipmaps = true;

  unsigned glName() override;

 private:
  void DecodePending() const {
    if (!encoded_.empty()) DecodeNow();
  }
  void DecodeNow() const;

  mutable std::vector<uint8_t> pixels_;  // RGBA8, bottom row first
  mutable std::string encoded_;          // the image file's bytes until the first use
  std::string file_;
  bool dirty_ = true;
};

class Cubemap : public Texture {
 public:
  // Faces in +X, -X, +Y, -Y, +Z, -Z order, all square and of one size.
  std::array<std::shared_ptr<Texture2D>, 6> faces;
  static std::shared_ptr<Cubemap> FromJson(const Json& j, const std::string& file);
  unsigned glName() override;
  bool isCube() const override { return true; }

 private:
  bool uploaded_ = false;
};

enum class RenderTextureFormat { ARGB32, ARGBHalf, RFloat };

class RenderTexture : public Texture {
 public:
  RenderTexture(int w, int h, int depthBits = 24, RenderTextureFormat f = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;
  RenderTextureFormat format() const { return format_; }
  int depth() const { return depthBits_; }
  // Changes the size; GL storage is remade on next use.
  void SetSize(int w, int h);
  bool Create();  // makes GL storage now (needs a context)
  void Release();
  bool IsCreated() const { return fbo_ != 0; }

  unsigned glName() override;
  unsigned framebuffer();  // internal
  // Reads RGBA8 pixels, bottom row first (needs a context). False without one.
  bool ReadPixels(std::vector<uint8_t>& out);
  Color ReadPixel(int x, int y);

 private:
  RenderTextureFormat format_;
  int depthBits_;
  unsigned fbo_ = 0, depthRb_ = 0;
};

}  // namespace engine
