// The 32 named layers and layer masks. Names come from content ("Settings/Physics", loaded with
// the collision matrix by the physics module); until then layer 0 is "Default", the rest unnamed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine {

struct Layers {
  static constexpr int kCount = 32;
  static int NameToLayer(const std::string& name);  // -1 if unknown
  static std::string LayerToName(int layer);        // "" if unnamed or out of range
  static void SetName(int layer, std::string name);
  static void ResetNames();
  // Bit mask of the named layers (unknown names are skipped).
  static uint32_t GetMask(std::initializer_list<const char*> names);
};

}  // namespace engine
