// Post effects: a profile of bloom, vignette and colour grading, each switchable at run time.
//
// Decisions:
// - The profile in use is the one of the highest-priority enabled PostVolume in the world (or
//   RenderSystem::SetPostProfile's). It applies to screen cameras with renderPostProcessing.
// - All effects run in one composite pass that also scales the render-size image into the
//   window-size target; bloom adds a bright-pass, a downsample chain and an upsample chain at
//   half resolution and below. With every effect off the pass is a plain scaled copy.
// - Parameter ranges follow the game's content: bloom threshold (gamma-space brightness) and
//   intensity; vignette intensity and smoothness in 0..1; colour grading post exposure in
//   stops, contrast and saturation in -100..100, hue shift in degrees, a colour filter.
// - Content JSON: {"effects": [{"type": "Bloom", "active": true, "threshold": 0.9,
//   "intensity": 1}, {"type": "Vignette", ...}, {"type": "ColorAdjustments", ...}]}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/object.h"

namespace engine {

class PostEffect {
 public:
  virtual ~PostEffect() = default;
  virtual const char* name() const = 0;
  bool active = true;
  void SetActive(bool a) { active = a; }
  virtual void Serialize(Archive& ar);
};

class Bloom : public PostEffect {
 public:
  const char* name() const override { return "Bloom"; }
  float threshold = 0.9f;
  float intensity = 1.f;
  float scatter = 0.7f;  // how far the glow spreads, 0..1
  Color tint = colors::white;
  void Serialize(Archive& ar) override;
};

class Vignette : public PostEffect {
 public:
  const char* name() const override { return "Vignette"; }
  Color color = colors::black;
  Vec2 center{0.5f, 0.5f};
  float intensity = 0.3f;
  float smoothness = 0.3f;
  bool rounded = false;
  void Serialize(Archive& ar) override;
};

class ColorAdjustments : public PostEffect {
 public:
  const char* name() const override { return "ColorAdjustments"; }
  float postExposure = 0.f;
  float contrast = 0.f;
  float saturation = 0.f;
  float hueShift = 0.f;
  Color colorFilter = colors::white;
  void Serialize(Archive& ar) override;
};

class PostProfile : public Asset {
 public:
  std::vector<std::shared_ptr<PostEffect>> effects;
  template <class T>
  T* Get() const {
    for (auto& e : effects)
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }
  template <class T>
  T& GetOrAdd() {
    if (T* t = Get<T>()) return *t;
    auto e = std::make_shared<T>();
    T& r = *e;
    effects.push_back(std::move(e));
    return r;
  }
  std::shared_ptr<PostProfile> Clone() const;
  // Throws ContentError naming `file`.
  static std::shared_ptr<PostProfile> FromJson(const Json& j, const std::string& file);
  Json ToJson() const;
};

// The scene's post-processing volume (global only).
class PostVolume : public Component {
 public:
  std::shared_ptr<PostProfile> profile;
  float priority = 0.f;
  float weight = 1.f;  // 0 turns the volume off
  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Volume"; }
};

}  // namespace engine
