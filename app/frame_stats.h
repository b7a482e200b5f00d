// CPU time per frame for the run report (mean, p50, p99, max in milliseconds).
#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace gumlab {

class FrameStats {
 public:
  void Add(double ms) { samples_.push_back(ms); }
  size_t count() const { return samples_.size(); }
  nlohmann::ordered_json ToJson() const {
    if (samples_.empty()) return nullptr;
    std::vector<double> s = samples_;
    std::sort(s.begin(), s.end());
    double sum = 0;
    for (double v : s) sum += v;
    auto pct = [&](double p) {
      size_t i = static_cast<size_t>(p * static_cast<double>(s.size() - 1) + 0.5);
      return s[std::min(i, s.size() - 1)];
    };
    return {{"mean", sum / static_cast<double>(s.size())}, {"p50", pct(0.5)}, {"p99", pct(0.99)}, {"max", s.back()}};
  }

 private:
  std::vector<double> samples_;
};

}  // namespace gumlab
