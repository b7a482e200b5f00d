#include "game/ui/tutorial_ui.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

bool TutorialUI::IsShowing() const { return canvasGroup ? canvasGroup->alpha > 0 : gameObject()->activeInHierarchy(); }

void TutorialUI::HandleTouchStart() {
  if (!IsShowing()) return;
  if (canvasGroup) {
    canvasGroup->alpha = 0;
    canvasGroup->blocksRaycasts = false;
  }
  playing_ = false;
}

void TutorialUI::Show() {
  if (canvasGroup) canvasGroup->alpha = 1;
  playing_ = true;
  startTime_ = engine::Time::unscaledTime;
}

void TutorialUI::Awake() {
  if (!canvasGroup) canvasGroup.Reset(GetComponent<engine::CanvasGroup>());
  startTime_ = engine::Time::unscaledTime;
}

void TutorialUI::Pose(float phase, float& along, float& scale, float& alpha) {
  // 0-0.15 press, 0.15-0.65 drag, 0.65-0.8 hold, 0.8-1 lift and fade.
  auto smooth = [](float t) { return t * t * (3 - 2 * t); };
  if (phase < 0.15f) {
    along = 0;
    scale = 1.f - 0.15f * smooth(phase / 0.15f);
    alpha = smooth(phase / 0.15f);
  } else if (phase < 0.65f) {
    along = smooth((phase - 0.15f) / 0.5f);
    scale = 0.85f;
    alpha = 1;
  } else if (phase < 0.8f) {
    along = 1;
    scale = 0.85f;
    alpha = 1;
  } else {
    float t = (phase - 0.8f) / 0.2f;
    along = 1;
    scale = 0.85f + 0.15f * smooth(t);
    alpha = 1.f - smooth(t);
  }
}

void TutorialUI::Update() {
  if (!playing_ || !hand || period <= 0) return;
  float phase = static_cast<float>(std::fmod(engine::Time::unscaledTime - startTime_, double(period)) / period);
  float along, scale, alpha;
  Pose(phase, along, scale, alpha);
  hand->SetAnchoredPosition(from + (to - from) * along);
  hand->transform()->SetLocalScale(engine::Vec3(scale, scale, 1));
  if (auto* g = hand->GetComponent<engine::CanvasGroup>()) g->alpha = alpha;
}

void TutorialUI::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("canvasGroup", canvasGroup);
  ar.Field("hand", hand);
  ar.Field("from", from);
  ar.Field("to", to);
  ar.Field("period", period);
}
