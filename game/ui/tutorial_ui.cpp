/*
 * Holds one gesture as two anchored points and a period, and plays it through an Instruction.
 * Requests in screen pixels are converted, stored and passed to Show, which makes the overlay
 * visible and has Apply copy the gesture into the Instruction and restart it. Update then watches
 * for a press and advances the finger. playing_ starts out true, so the default gesture runs from
 * Awake without a call to Show.
 */
#include "game/ui/tutorial_ui.h"

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

bool TutorialUI::IsShowing() const {
  if (!gameObject()->activeInHierarchy()) return false;
  // Without a canvas group, being active is all it takes to count as showing.
  return canvasGroup ? canvasGroup->alpha > 0 : true;
}

void TutorialUI::HandleTouchStart() {
  if (!IsShowing()) return;
  if (canvasGroup) {
    canvasGroup->alpha = 0;
    // Zero alpha only makes the group invisible; raycasts are switched off as well so that it does
    // not catch touches meant for what lies beneath.
    canvasGroup->blocksRaycasts = false;
  }
  playing_ = false;
}

void TutorialUI::EnsureInstruction() {
  if (instruction || !hand) return;
  auto* made = gameObject()->AddComponent<Corvel::HyperCasual::Instruction>();
  // Instruction falls back to its own object when root is empty. Here that is the overlay, so
  // without this line Instruction::Hide would deactivate the whole overlay instead of the hand.
  made->root.Reset(hand->gameObject());
  made->fingerImage.Reset(hand->GetComponent<engine::Image>());
  instruction.Reset(made);
}

void TutorialUI::Apply() {
  EnsureInstruction();
  if (!instruction) return;
  instruction->start = from;
  instruction->end = to;
  instruction->moveDuration = period;
  instruction->Show();
}

void TutorialUI::Show() {
  gameObject()->SetActive(true);
  if (canvasGroup) canvasGroup->alpha = 1;
  playing_ = true;
  Apply();
}

void TutorialUI::Hide() {
  HandleTouchStart();
  // Done separately because HandleTouchStart returns early when the overlay is not showing.
  if (instruction) instruction->Hide();
}

engine::Vec2 TutorialUI::ToOverlay(engine::Vec2 screen) const {
  // Preset so that an object without a RectTransform gets the screen point back unchanged.
  engine::Vec2 local = screen;
  auto* rt = GetComponent<engine::RectTransform>();
  if (rt) engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen, local);
  return local;
}

void TutorialUI::ShowDrag(engine::Vec2 screenFrom, engine::Vec2 screenTo) {
  from = ToOverlay(screenFrom);
  to = ToOverlay(screenTo);
  Show();
}

void TutorialUI::ShowTap(engine::Vec2 screenPoint) {
  to = ToOverlay(screenPoint);
  // A tap at (100, 200) starts its finger at (190, 110).
  from = to + engine::Vec2(kTapReach, -kTapReach);
  Show();
}

void TutorialUI::Awake() {
  if (!canvasGroup) canvasGroup.Reset(GetComponent<engine::CanvasGroup>());
  if (playing_) Apply();
}

void TutorialUI::Update() {
  if (!playing_) return;
  // Catches a hand that was assigned after Awake; once an Instruction exists this no longer runs.
  if (!instruction && hand) Apply();
  if (!instruction) return;
  // In the game nobody hands the overlay its touch: the first press anywhere hides it.
  if (engine::Input::GetMouseButtonDown(0)) {
    HandleTouchStart();
    return;
  }
  instruction->ManualUpdate(engine::Time::unscaledDeltaTime);
}

void TutorialUI::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("canvasGroup", canvasGroup);
  ar.Field("hand", hand);
  ar.Field("instruction", instruction);
  ar.Field("from", from);
  ar.Field("to", to);
  ar.Field("period", period);
}
