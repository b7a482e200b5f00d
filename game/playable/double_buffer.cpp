/*
 * Creates a pair of render textures and hands them out by role: one index picks the slot to write,
 * and the other slot is the one to read. Both getters return null until Build has succeeded; Awake
 * makes the first attempt.
 */
#include "game/playable/double_buffer.h"

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace PlayableUtilities {

bool DoubleBuffer::Build() {
  // Cleared first, so a refused rebuild does not leave the old pair in use.
  valid_ = false;
  renderTextures_ = {};
  if (renderTextureSizes.size() < 2) {
    engine::Log::Warning("DoubleBuffer on " + gameObject()->name() + " needs two render textures, has " +
                         std::to_string(renderTextureSizes.size()));
    return false;
  }
  for (size_t i = 0; i < 2; ++i) {
    engine::IVec2 s(static_cast<int>(renderTextureSizes[i].x), static_cast<int>(renderTextureSizes[i].y));
    if (s.x <= 0 || s.y <= 0) {
      engine::Log::Warning("DoubleBuffer on " + gameObject()->name() + ": render texture size must be positive");
      // Drops the first texture when only the second size is bad, so the pair exists whole or not
      // at all.
      renderTextures_ = {};
      return false;
    }
    renderTextures_[i] = std::make_shared<engine::RenderTexture>(s.x, s.y, 16);
  }
  valid_ = true;
  return true;
}

std::shared_ptr<engine::RenderTexture> DoubleBuffer::Write() const {
  return valid_ ? renderTextures_[static_cast<size_t>(currentWriteIndex_)] : nullptr;
}

std::shared_ptr<engine::RenderTexture> DoubleBuffer::Read() const {
  // XOR with 1 gives the other slot: writing 0 reads 1, writing 1 reads 0.
  return valid_ ? renderTextures_[static_cast<size_t>(currentWriteIndex_ ^ 1)] : nullptr;
}

void DoubleBuffer::Awake() { Build(); }

void DoubleBuffer::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("renderTextureSizes", renderTextureSizes);
}

}  // namespace PlayableUtilities
