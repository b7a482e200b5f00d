// Small pieces the HUD's content uses: HudSafeArea fits its rectangle to the screen's safe area
// (notches, rounded corners, system bars), so the HUD's buttons and texts never sit under them;
// HudFade lets clips and timelines fade a canvas group or a graphic through an "alpha" track.
//
// Decisions:
// - The safe area is re-read every frame and applied only when it changed; an empty safe area
//   (platforms that report none) means the whole screen.
#pragma once

#include <string_view>

#include "engine/anim/animated_float.h"
#include "engine/core/object.h"

class HudSafeArea : public engine::Behaviour {
 public:
  void Update() override;
  void OnEnable() override;
  const char* TypeName() const override { return "HudSafeArea"; }

  // Anchors (min x, min y, max x, max y) for a safe rectangle on a screen.
  static engine::Vec4 Anchors(float x, float y, float w, float h, engine::IVec2 screen);

 private:
  void Apply();
  engine::Vec4 applied_{-1, -1, -1, -1};
};

class HudFade : public engine::Behaviour, public engine::AnimatedFloatTarget {
 public:
  float alpha = 1.f;
  bool SetAnimatedFloat(std::string_view name, float value) override;
  void SetAlpha(float a);
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "HudFade"; }
};
