// A small desire model: one value per kind of an enumeration, growing over time; the kind with
// the largest value wins once it reaches the threshold. An NPC walks by it.
//
// Decisions:
// - T's kinds are 0 .. kCount - 1 (T::Count names the count), kept in numeric order, so ties
//   go to the kind with the smaller number.
// - Only kinds that have options grow; every kind gets the default options at construction.
// - Clearing a kind sets it to 0, not to its initial value.
#pragma once

#include <limits>
#include <map>

namespace Moldwork {

template <class T>
class Desire {
 public:
  static constexpr float DEFAULT_INITIAL_VALUE = 0;
  static constexpr float DEFAULT_ACCUMULATED_VALUE = 1;
  static constexpr float THRESHOLD = 1;

  struct DesireOptions {
    float InitialValue = DEFAULT_INITIAL_VALUE;
    float AccumulatedValue = DEFAULT_ACCUMULATED_VALUE;
  };

  Desire() {
    for (int i = 0; i < static_cast<int>(T::Count); ++i) {
      desires[static_cast<T>(i)] = DEFAULT_INITIAL_VALUE;
      options[static_cast<T>(i)] = DesireOptions{};
    }
  }

  T MaximumDesire() const { return maximum_; }
  float MaximumDesireValue() const {
    auto it = desires.find(maximum_);
    return it == desires.end() ? 0.f : it->second;
  }
  float Value(T type) const {
    auto it = desires.find(type);
    return it == desires.end() ? 0.f : it->second;
  }

  void SetOptions(T type, DesireOptions o, bool isImmediate = true) {
    options[type] = o;
    if (isImmediate) desires[type] = o.InitialValue;
  }

  void Update(float deltaTime) {
    for (auto& [type, o] : options) desires[type] += o.AccumulatedValue * deltaTime;
    T best = static_cast<T>(0);
    float bestValue = std::numeric_limits<float>::lowest();
    for (auto& [type, v] : desires)
      if (v > bestValue) {
        best = type;
        bestValue = v;
      }
    maximum_ = best;
  }

  bool Check() const { return MaximumDesireValue() >= THRESHOLD; }

  void ClearDesire(T type) {
    auto it = desires.find(type);
    if (it != desires.end() && options.contains(type)) it->second = 0;
  }

  void Dispose() {
    desires.clear();
    options.clear();
  }

  // std::map keeps the kinds in numeric order, which is the order ties are decided in.
  std::map<T, float> desires;
  std::map<T, DesireOptions> options;

 private:
  T maximum_ = static_cast<T>(0);
};

}  // namespace Moldwork
