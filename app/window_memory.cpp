/*
 * Carries the window's size and full-screen state between runs: RememberWindow stores at the end
 * what ApplyRememberedWindow reads before the next window opens.
 */
#include "app/window_memory.h"

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"

namespace gumlab {
namespace {

constexpr const char* kWidth = "WindowWidth";
constexpr const char* kHeight = "WindowHeight";
constexpr const char* kFullscreen = "WindowFullscreen";

bool Acceptable(int side) { return side >= kMinSide && side <= kMaxSide; }

}  // namespace

void ApplyRememberedWindow(Options& o) {
  using engine::Prefs;
  int w = Prefs::GetInt(kWidth, 0), h = Prefs::GetInt(kHeight, 0);
  // Both sides must pass: a missing key reads as 0, and one bad side leaves the whole default
  // size.
  if (!o.sizeGiven && Acceptable(w) && Acceptable(h)) {
    o.width = w;
    o.height = h;
  }
  if (Prefs::GetInt(kFullscreen, 0) == 1) o.fullscreen = true;
}

void RememberWindow(const engine::Platform& p) {
  using engine::Prefs;
  if (p.headless()) return;
  engine::IVec2 size = p.windowedSize();
  Prefs::SetInt(kWidth, size.x);
  Prefs::SetInt(kHeight, size.y);
  Prefs::SetInt(kFullscreen, p.fullscreen() ? 1 : 0);
}

}  // namespace gumlab
