#include "game/ui/developer_tools.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/registry.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "game/links/gum_manager.h"

using namespace engine;

namespace {
IVec2 ScreenSize() {
  Platform* p = Platform::Current();
  return p ? p->screenSize() : IVec2(540, 960);
}
}  // namespace

void Automan::Start() {
  gumManager.Reset(gameObject()->GetComponentInChildren<GumManager>());
  if (!gumManager) {
    // Placed beside the level root rather than above the link manager: look through the level.
    if (auto* level = GetComponentInParent<Moldwork::AbstractLevel>())
      gumManager.Reset(level->gameObject()->GetComponentInChildren<GumManager>());
  }
}

void Automan::Update() {
  if (isFinished || !gumManager) return;
  touchTimer += Time::deltaTime;
  clearTimer += Time::deltaTime;
  if (clearTimer >= FORCE_CLEAR_SECONDS) {
    isFinished = true;
    onComplete.Invoke();
  } else if (touchTimer >= TOUCH_INTERVAL_SECONDS) {
    touchTimer = 0;
    TouchOperation();
  }
}

Vec3 Automan::GetDummyMousePosition() const {
  IVec2 s = ScreenSize();
  return {static_cast<float>(Random::Range(0, s.x)), static_cast<float>(Random::Range(0, s.y)), 0.f};
}

void Automan::TouchOperation() {
  if (isOperation) return;
  StartRoutine(this, CoTouch());
}

Routine Automan::CoTouch() {
  isOperation = true;
  // Touches go through SimulateTouch so the level's own per-frame pointer write cannot wipe them.
  if (gumManager) gumManager->SimulateTouch(true, false, GetDummyMousePosition());
  co_await NextFrame{};
  if (gumManager) gumManager->SimulateTouch(false, true, GetDummyMousePosition());
  co_await NextFrame{};
  isOperation = false;
}

void Information::Start() { text.Reset(GetComponent<Text>()); }

void Information::Accumulate(float dt) {
  float k = Clamp01(INTERPOLATION);
  frameTime += (dt - frameTime) * k;
  frameTimePowered += k * (std::pow(dt, SPIKE_POWER) - frameTimePowered);
}

float Information::AverageFps() const { return frameTime > 0 ? 1.f / frameTime : 0.f; }
float Information::SpikeFps() const {
  return frameTimePowered > 0 ? 1.f / std::pow(frameTimePowered, 1.f / SPIKE_POWER) : 0.f;
}

void Information::Update() {
  Accumulate(Time::unscaledDeltaTime);
  if (!text || !text->enabled()) return;
  IVec2 s = ScreenSize();
  text->SetText(
      fmt::format("AVG: {:.1f}\nSPK: {:.1f}\n{:.0f}x{:.0f}", AverageFps(), SpikeFps(), float(s.x), float(s.y)));
}

void RegisterDeveloperToolComponents() {
  ComponentRegistry::Register<Automan>("Automan");
  ComponentRegistry::Register<Information>("Information");
}
