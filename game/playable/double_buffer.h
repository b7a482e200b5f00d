// Two render textures used in turn: one is written this frame while the other, written last
// frame, is read. Render textures are made at run time, so the scene gives their sizes.
//
// Decisions:
// - It needs exactly two textures. With fewer it is refused: it warns once, makes none, and
//   IsValid() stays false, so its owner falls back to a single texture instead of reading
//   past the array.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class RenderTexture;
}

namespace PlayableUtilities {

class DoubleBuffer : public engine::Behaviour {
 public:
  // Pixel sizes of the two textures.
  std::vector<engine::Vec2> renderTextureSizes;

  bool IsValid() const { return valid_; }
  std::shared_ptr<engine::RenderTexture> Write() const;
  std::shared_ptr<engine::RenderTexture> Read() const;
  int CurrentWriteIndex() const { return currentWriteIndex_; }
  void Swap() { currentWriteIndex_ = (currentWriteIndex_ + 1) % 2; }
  // Makes the textures (again) from renderTextureSizes; false when they are refused.
  bool Build();

  void Awake() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "DoubleBuffer"; }

 private:
  std::array<std::shared_ptr<engine::RenderTexture>, 2> renderTextures_;
  int currentWriteIndex_ = 0;
  bool valid_ = false;
};

}  // namespace PlayableUtilities
