// A level's onboarding hint: placed on a level's root by the level generator, it shows the
// HUD's instruction overlay with the one gesture that level teaches (a drag from one body to
// another, or a tap on the gum between two bodies) until the player's first touch, on every
// try of that level until the player has completed it once.
//
// Decisions:
// - Which levels teach what is level data, not code: a level that needs a new gesture carries
//   a hint, the rest carry none.
// - The hint waits `delay` seconds of game time, so the camera has framed the level and held
//   bodies are still; a player who touches the screen before then never sees it.
// - The gesture's ends are the bodies' screen positions through the main camera; a tap lands
//   halfway between its two bodies, on the gum that joins them. An end inside a template
//   instance (a golem's block) is named by a path of object names from the hint's object
//   ("Golem/HeadBlock": the first "HeadBlock" below the first "Golem").
// - The overlay is hidden again when the level goes, so it never outlives its level.
// - "Completed once" is the progress the game already stores (the saved level index is past
//   this level), not a record of gestures made: a player who made the gesture and still lost
//   the level is shown it again on the next try, and a replay of a solved level shows nothing.
//   With no main system (the playable build) the hint always shows.
#pragma once

#include <string>

#include "engine/core/object.h"

class TutorialUI;

class LevelHint : public engine::Behaviour {
 public:
  enum class Kind : int { Drag = 0, Tap = 1 };

  Kind kind = Kind::Drag;
  engine::Ref<engine::GameObject> from;
  engine::Ref<engine::GameObject> to;
  std::string fromPath, toPath;  // used when from / to are not set
  float delay = 0.4f;
  // The overlay to show; the main system's HUD overlay when not set.
  engine::Ref<TutorialUI> overlay;

  bool Shown() const { return shown_; }

  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LevelHint"; }

 private:
  TutorialUI* Overlay();
  engine::GameObject* Find(const std::string& path) const;
  void ShowNow(TutorialUI* t);

  float waited_ = 0;
  bool shown_ = false;
  bool done_ = false;
};
