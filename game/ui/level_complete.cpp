/*
 * Animates two images with no progress variable of its own: the scales and the alpha on the images
 * are the animation's state. Show writes the starting values, and each ManualUpdate reads the
 * current ones back and moves them a share of the way to their targets. The enabled flag of main
 * doubles as the "showing" flag, so Hide also stops the stepping.
 */
#include "game/ui/level_complete.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"

namespace Corvel::HyperCasual {

namespace {
// Reading x is enough, since SetScale writes the same value to x and y.
float ScaleOf(const engine::Image* i) { return i->transform()->localScale().x; }
void SetScale(engine::Image* i, float s) { i->transform()->SetLocalScale(engine::Vec3(s, s, 1)); }
// The share of the way left that an exponential approach at `speed` covers in dt.
float Approach(float speed, float dt) { return 1.f - std::exp(-speed * dt); }
}  // namespace

void LevelComplete::Show() {
  if (!main || !back) return;
  main->SetEnabled(true);
  main->SetColor(engine::colors::white);
  // Restores the alpha that an earlier run faded; without this a second Show would start with a
  // faint back image.
  back->SetColor(engine::colors::white);
  if (animationEnabled) {
    SetScale(main.get(), 0);
    SetScale(back.get(), 0);
    back->SetEnabled(true);
  } else {
    back->SetEnabled(false);
    SetScale(main.get(), 1);
  }
}

void LevelComplete::Hide() {
  if (main) main->SetEnabled(false);
  if (back) back->SetEnabled(false);
}

void LevelComplete::SetEnableAnimation(bool enabled) {
  bool showing = main && main->enabled();
  animationEnabled = enabled;
  // While main is hidden only the flag changes, and the next Show picks the matching pose.
  if (enabled || !showing || !back) return;
  back->SetEnabled(false);
  SetScale(main.get(), 1);
  main->SetColor(engine::colors::white);
}

void LevelComplete::ManualUpdate(float dt) {
  if (!main || !back || !main->enabled() || !animationEnabled) return;
  float s = ScaleOf(main.get());
  // With speed 16 and dt 1/60 the share is about 0.23, so the scale goes from 0 to 0.23, then to
  // 0.41.
  SetScale(main.get(), s + (1 - s) * Approach(mainScaleSpeed, dt));
  float b = ScaleOf(back.get());
  SetScale(back.get(), b + (backMaxScale - b) * Approach(backScaleSpeed, dt));
  float a = back->color().a;
  back->SetColor(engine::Color(1, 1, 1, a - a * Approach(backAlphaDecaySpeed, dt)));
}

// A Show made before Start runs is undone here.
void LevelComplete::Start() { Hide(); }

void LevelComplete::Update() {
  if (autoUpdate) ManualUpdate(engine::Time::deltaTime);
}

void LevelComplete::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("autoUpdate", autoUpdate);
  ar.Field("animationEnabled", animationEnabled);
  ar.Field("mainScaleSpeed", mainScaleSpeed);
  ar.Field("backScaleSpeed", backScaleSpeed);
  ar.Field("backMaxScale", backMaxScale);
  ar.Field("backAlphaDecaySpeed", backAlphaDecaySpeed);
  ar.Field("back", back);
  ar.Field("main", main);
}

}  // namespace Corvel::HyperCasual
