/*
 * Turns vectors and rotations into bracketed text, and passes install and end requests to the
 * runtime service of the current world. Without a world those requests do nothing.
 */
#include "game/playable/playable_support.h"

#include <fmt/format.h>

#include "engine/core/world.h"
#include "sdk/playable_runtime.h"

namespace {
std::string Part(float v, const std::string& format) {
  if (!format.empty()) {
    try {
      // The spec is put into a replacement field at run time: ".2f" becomes "{:.2f}", so 1.5
      // prints as 1.50.
      return fmt::format(fmt::runtime("{:" + format + "}"), v);
    } catch (const fmt::format_error&) {
      // A spec fmt cannot read falls back to the shortest form.
    }
  }
  return fmt::format("{}", v);
}

sdk::PlayableRuntime* Runtime() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<sdk::PlayableRuntime>() : nullptr;
}
}  // namespace

std::string PlayableSupport::ToString(const engine::Vec2& v, const std::string& f) {
  return "(" + Part(v.x, f) + ", " + Part(v.y, f) + ")";
}

std::string PlayableSupport::ToString(const engine::Vec3& v, const std::string& f) {
  return "(" + Part(v.x, f) + ", " + Part(v.y, f) + ", " + Part(v.z, f) + ")";
}

std::string PlayableSupport::ToString(const engine::Quat& q, const std::string& f) {
  return "(" + Part(q.x, f) + ", " + Part(q.y, f) + ", " + Part(q.z, f) + ", " + Part(q.w, f) + ")";
}

void PlayableRuntimeUtils::InstallGame() {
  if (auto* r = Runtime()) r->OpenInstallPage();
}

void PlayableRuntimeUtils::EndGame() {
  InstallGame();
  if (ended_) return;
  // Set before the report goes out, so a call to EndGame from inside GameEnded could not report a
  // second time.
  ended_ = true;
  if (auto* r = Runtime()) r->GameEnded();
}
