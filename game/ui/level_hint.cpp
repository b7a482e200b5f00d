/*
 * Waits out a delay in Update, then makes a single attempt to show a gesture on the overlay. The
 * attempt resolves its objects, projects their positions through the camera and hands screen
 * points to TutorialUI. Two flags carry the outcome: done_ ends the waiting for good, whether or
 * not anything appeared, while shown_ is set only after a gesture was handed over and decides
 * whether OnDestroy hides the overlay.
 */
#include "game/ui/level_hint.h"

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "game/core/main_system.h"
#include "game/ui/tutorial_ui.h"
#include "game/ui/ui_manager.h"

// Stores the HUD's overlay in the field once found, so OnDestroy can reach it without another
// lookup.
TutorialUI* LevelHint::Overlay() {
  if (overlay) return overlay.get();
  Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton();
  auto* hud = m ? dynamic_cast<UiManager*>(m->GetUiManager()) : nullptr;
  if (hud && hud->GetTutorialUI()) overlay.Reset(hud->GetTutorialUI());
  return overlay.get();
}

namespace {
// Searches depth first: a child's whole subtree is tried before its next sibling, and t itself is
// not tested.
engine::GameObject* Descendant(engine::Transform* t, const std::string& name) {
  for (int i = 0; i < t->childCount(); ++i) {
    engine::Transform* c = t->GetChild(i);
    if (c->gameObject()->name() == name) return c->gameObject();
    if (engine::GameObject* g = Descendant(c, name)) return g;
  }
  return nullptr;
}
}  // namespace

engine::GameObject* LevelHint::Find(const std::string& path) const {
  engine::GameObject* at = gameObject();
  size_t start = 0;
  while (at && start <= path.size()) {
    size_t end = path.find('/', start);
    std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Each name is searched below the object found for the previous one, at any depth; a name with
    // no match ends the walk with null.
    at = Descendant(at->transform(), name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return at;
}

void LevelHint::ShowNow(TutorialUI* t) {
  if (!from && !fromPath.empty()) from.Reset(Find(fromPath));
  if (!to && !toPath.empty()) to.Reset(Find(toPath));
  engine::Camera* cam = engine::Camera::main();
  // Leaving here shows nothing, and Update has already set done_, so there is no second attempt.
  if (!cam || !from || (kind == Kind::Drag && !to)) return;
  auto screen = [cam](engine::Vec3 w) {
    engine::Vec3 s = cam->WorldToScreenPoint(w);
    return engine::Vec2(s.x, s.y);
  };
  engine::Vec3 a = from->transform()->position();
  if (kind == Kind::Drag) {
    t->ShowDrag(screen(a), screen(to->transform()->position()));
  } else {
    // With no second object b equals a, and the midpoint is the first object itself.
    engine::Vec3 b = to ? to->transform()->position() : a;
    t->ShowTap(screen((a + b) * 0.5f));
  }
  shown_ = true;
}

void LevelHint::Update() {
  if (done_) return;
  Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton();
  // Tested before the delay, so a press during the wait cancels the hint.
  if (engine::Input::GetMouseButtonDown(0) || (m && m->CurrentLevelCompletedBefore())) {
    done_ = true;
    return;
  }
  waited_ += engine::Time::deltaTime;
  if (waited_ < delay) return;
  done_ = true;
  if (TutorialUI* t = Overlay()) ShowNow(t);
}

void LevelHint::OnDestroy() {
  if (shown_ && overlay) overlay->Hide();
}

void LevelHint::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.EnumField("kind", kind, {"Drag", "Tap"});
  ar.Field("from", from);
  ar.Field("to", to);
  ar.Field("fromPath", fromPath);
  ar.Field("toPath", toPath);
  ar.Field("delay", delay);
  ar.Field("overlay", overlay);
}
