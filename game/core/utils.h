// Small static helpers of the game framework: log texts, ranges, remapping, component lookups.
//
// Decisions:
// - LogText only builds the text (the rich-text colour tag is for the developer console; the
//   engine's sinks keep it verbatim).
// - The integer Remap divides with truncation toward zero, as the game's tables were tuned with;
//   an empty source range answers from2 instead of dividing by zero.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/object.h"

namespace Moldwork {

struct Utils {
  static std::string LogText(std::string_view tag, std::string_view message);
  static std::string LogText(const engine::GameObject* object, std::string_view message);
  static std::string LogText(const engine::Component* object, std::string_view message);

  // The screen in drawable pixels (the platform's), or the 1080 x 1920 reference frame when
  // there is no platform (tools and tests that never made one).
  static engine::IVec2 ScreenSize();

  static bool InRange(float value, float min, float max) { return min <= value && value <= max; }
  static float Remap(float value, float from1, float to1, float from2, float to2) {
    return (value - from1) * (to2 - from2) / (to1 - from1) + from2;
  }
  static int Remap(int value, int from1, int to1, int from2, int to2) {
    if (to1 == from1) return from2;
    return (value - from1) * (to2 - from2) / (to1 - from1) + from2;
  }

  // The object's T, adding one when it has none.
  template <class T>
  static T* GetThoroughlyComponent(engine::GameObject* object) {
    if (!object) return nullptr;
    if (T* t = object->GetComponent<T>()) return t;
    return object->AddComponent<T>();
  }
  // `cache` when set, else the T on the component's object (stored into `cache`).
  template <class T>
  static T* ReturnOrGet(const engine::Component* component, T*& cache) {
    if (cache) return cache;
    if (component) cache = component->GetComponent<T>();
    return cache;
  }
  template <class T>
  static T* ReturnOrGet(const engine::Component* component, engine::Ref<T>& cache) {
    if (cache) return cache.get();
    if (component) cache.Reset(component->GetComponent<T>());
    return cache.get();
  }
  template <class Map, class K, class V>
  static void SetOrAdd(Map& dictionary, const K& key, V&& value) {
    dictionary.insert_or_assign(key, std::forward<V>(value));
  }
};

}  // namespace Moldwork
