/*
 * Tracks how long the network has been unreachable and shows a modal notice once that exceeds a
 * tolerance. ManualUpdate drives everything: it eases animCurrent towards animGoal, draws the
 * result and polls the network. Show and Hide set the goal, and a successful poll sets it back to
 * 0, so the window closes by itself on reconnection. CoTryShow holds a caller until the frame is
 * inactive, which needs ManualUpdate to keep running meanwhile.
 */
#include "game/services/no_connection.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "sdk/network.h"

namespace Corvel {

namespace {
// The easing approaches 0 without landing on it, so hiding needs a cut-off; here the black
// screen's alpha is already below 0.001.
constexpr float kHiddenBelow = 1.f / 512.f;
constexpr float kPi = 3.14159265358979f;
}  // namespace

void NoConnectionWindow::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("blackScreen", blackScreen);
  ar.Field("icon", icon);
  ar.Field("frameTransform", frameTransform);
  ar.Field("text", text);
  ar.Field("checkInterval", checkInterval);
}

NoConnectionWindow* NoConnectionWindow::Instantiate(engine::Transform* parent) {
  auto t = engine::Resources::Load<engine::Template>(RESOURCE_PATH);
  if (!t) return nullptr;
  engine::GameObject* go = engine::Instantiate(t, parent);
  return go ? go->GetComponentInChildren<NoConnectionWindow>(true) : nullptr;
}

// With the goal still at its initial 0, the ApplyAnimation call hides the window at once. Until
// this runs, the tolerance is the largest float and TryShow cannot open the window.
void NoConnectionWindow::ManualStart(int tolerance) {
  animCurrent = 0;
  torrelanceSeconds = static_cast<float>(tolerance);
  ApplyAnimation();
}

bool NoConnectionWindow::Visible() const { return frameTransform && frameTransform->gameObject()->activeSelf(); }

void NoConnectionWindow::ManualUpdate(float dt) {
  // 1.
  animCurrent += (animGoal - animCurrent) * dt * 16.f;
  // 2.
  if (Visible()) ApplyAnimation();
  // 3.
  checkTimer += dt;
  // Offline time grows by the time really elapsed since the last poll, not by checkInterval. With
  // an interval of 1 and polls 1.02 apart, three failures give 3.06, which passes a tolerance of
  // 3. A single success clears the sum.
  if (checkTimer >= checkInterval) {
    if (sdk::Network::IsReachable()) {
      disconnection = 0;
      animGoal = 0;
    } else {
      disconnection += checkTimer;
    }
    checkTimer = 0;
  }
}

void NoConnectionWindow::ApplyAnimation() {
  if (blackScreen) blackScreen->SetColor(engine::Color(0, 0, 0, animCurrent * 0.5f));
  if (frameTransform) frameTransform->SetLocalScale(engine::Vec3(animCurrent * 0.75f, animCurrent * 0.75f, 1));
  if (icon) {
    // One pulse takes two seconds, and red swings between 0.5 (pulse -1) and 1 (pulse 1). Unscaled
    // time keeps it moving while the game is paused.
    const float pulse = static_cast<float>(std::sin(engine::Time::unscaledTime * kPi));
    icon->SetColor(engine::Color(0.5f + 0.25f * (1.f + pulse), 0.25f, 0.25f, 1));
  }
  // The goal is tested too, because an opening window also starts near 0 and would otherwise be
  // hidden on its first frame.
  if (animGoal == 0 && animCurrent < kHiddenBelow) {
    if (blackScreen) blackScreen->SetEnabled(false);
    if (frameTransform) frameTransform->gameObject()->SetActive(false);
  }
}

bool NoConnectionWindow::TryShow() {
  // Asks the network afresh, since disconnection may still hold offline time from before a
  // reconnection that the next poll has yet to notice.
  if (sdk::Network::IsReachable()) return false;
  engine::Log::Info(fmt::format("CheckConnection : {} <> {}", disconnection, torrelanceSeconds));
  if (disconnection > torrelanceSeconds) {
    Show();
    return true;
  }
  return false;
}

const std::string& NoConnectionWindow::TextFor(const std::string& language) {
  if (language == "Chinese" || language == "ChineseSimplified") return TEXT_CHINESE;
  if (language == "Japanese") return TEXT_JAPANESE;
  return TEXT_OTHER;
}

// The frame is activated before any animation, because ManualUpdate animates a visible window
// only. With no platform the empty language name selects the English text.
void NoConnectionWindow::Show() {
  if (blackScreen) blackScreen->SetEnabled(true);
  if (frameTransform) frameTransform->gameObject()->SetActive(true);
  animGoal = 1;
  engine::Platform* p = engine::Platform::Current();
  if (text) text->SetText(TextFor(p ? p->systemLanguage() : std::string()));
}

engine::Routine NoConnectionWindow::CoTryShow() {
  // The window may be destroyed between frames, so the loop tests this Ref before touching it. If
  // nothing is showing, the routine ends without waiting a frame.
  engine::Ref<NoConnectionWindow> self(this);
  TryShow();
  while (self && self->Visible()) co_await engine::NextFrame{};
}

// Returns how many characters it consumed, counting skipped ones, so the caller can add it to its
// position. On "1.12.3", start 0 gives 1 and returns 2, start 2 gives 12 and returns 3, and start
// 5 gives 3 and returns 1. Without a digit, number stays empty and the rest of the text is
// consumed.
int NoConnectionWindow::ExtractNumber(std::optional<int>& number, const std::string& text, int start) {
  number.reset();
  const int n = static_cast<int>(text.size());
  int i = std::max(0, start);
  auto digit = [&](int k) { return text[k] >= '0' && text[k] <= '9'; };
  while (i < n && !digit(i)) ++i;
  if (i < n) {
    int value = 0;
    while (i < n && digit(i)) value = value * 10 + (text[i++] - '0');
    number = value;
    if (i < n) ++i;  // the first non-digit after the number is consumed too
  }
  return i - std::max(0, start);
}

// Parts that are missing come out empty: "2.5" gives major 2, minor 5 and no patch.
void NoConnectionWindow::ExtractVersionNumber(std::optional<int>& major, std::optional<int>& minor,
                                              std::optional<int>& patch, const std::string& text) {
  int pos = 0;
  pos += ExtractNumber(major, text, pos);
  pos += ExtractNumber(minor, text, pos);
  ExtractNumber(patch, text, pos);
}

}  // namespace Corvel
