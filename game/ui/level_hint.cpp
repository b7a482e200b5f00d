#include "game/ui/level_hint.h"

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "game/core/main_system.h"
#include "game/ui/tutorial_ui.h"
#include "game/ui/ui_manager.h"

TutorialUI* LevelHint::Overlay() {
  if (overlay) return overlay.get();
  Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton();
  auto* hud = m ? dynamic_cast<UiManager*>(m->GetUiManager()) : nullptr;
  if (hud && hud->GetTutorialUI()) overlay.Reset(hud->GetTutorialUI());
  return overlay.get();
}

void LevelHint::ShowNow(TutorialUI* t) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || !from || (kind == Kind::Drag && !to)) return;
  auto screen = [cam](engine::Vec3 w) {
    engine::Vec3 s = cam->WorldToScreenPoint(w);
    return engine::Vec2(s.x, s.y);
  };
  engine::Vec3 a = from->transform()->position();
  if (kind == Kind::Drag) {
    t->ShowDrag(screen(a), screen(to->transform()->position()));
  } else {
    engine::Vec3 b = to ? to->transform()->position() : a;
    t->ShowTap(screen((a + b) * 0.5f));
  }
  shown_ = true;
}

void LevelHint::Update() {
  if (done_) return;
  if (engine::Input::GetMouseButtonDown(0)) {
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
  ar.Field("delay", delay);
  ar.Field("overlay", overlay);
}
