/*
 * Keeps one process-wide table of 32 layer names and turns names into indices and bit masks.
 */
#include "engine/core/layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[0] = "Default";
    return n;
  }();
  return names;
}
}  // namespace

int Layers::NameToLayer(const std::string& name) {
  // Unnamed slots hold empty strings, so without this check an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}
std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return "";
  return Names()[layer];
}
void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) Names()[layer] = std::move(name);
}
void Layers::ResetNames() {
  auto& n = Names();
  n.fill("");
  n[0] = "Default";
}
uint32_t Layers::GetMask(std::initializer_list<const char*> names) {
  uint32_t m = 0;
  for (const char* s : names) {
    int l = NameToLayer(s);
    // The index is at most 31, which keeps the shift within 32 bits; layers 0 and 3 give 9.
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

}  // namespace engine
