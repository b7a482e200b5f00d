// The settings window: a pop-up with a vibration toggle, a sound toggle, a credits button that
// unfolds the credits text, and a close button. The HUD instantiates it from its template with
// the game paused and runs CoOpen until the window closes.
//
// Decisions:
// - Buttons are polled: each UiButton records what happened to it this frame (the "just" flags
//   live from the pointer event until the late update), and the window's routine reads them once
//   per frame.
// - A missing player (no service layer) shows its toggle as Off, and the toggle then does
//   nothing: the player decides what is on, and there is none.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"

namespace engine {
class Image;
class Text;
class Sprite;
class RectTransform;
}  // namespace engine

namespace Moldwork {
class ISoundPlayer;
class IVibrationPlayer;
}  // namespace Moldwork

class UiButton : public engine::Behaviour,
                 public engine::IPointerClickHandler,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler {
 public:
  bool justClicked = false;
  bool justPointerDown = false;
  bool justPointerUp = false;
  bool pointerDown = false;

  void OnPointerClick(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void SetActive(bool active) { SetEnabled(active); }

  void LateUpdate() override;
  void OnEnable() override { ClearAll(); }
  void OnDisable() override { ClearAll(); }
  const char* TypeName() const override { return "UiButton"; }

 private:
  void ClearAll() { justClicked = justPointerDown = justPointerUp = pointerDown = false; }
};

class UiSettingToggleButton : public UiButton {
 public:
  engine::Ref<engine::Image> _iconImage;
  engine::Ref<engine::Text> _text;
  std::shared_ptr<engine::Sprite> _onSprite;
  std::shared_ptr<engine::Sprite> _offSprite;

  void SetIcon(bool enabled);
  void Serialize(engine::Archive& ar) override;

 protected:
  virtual const char* Label() const = 0;
};

class UiSettingVibrationButton : public UiSettingToggleButton {
 public:
  void OnOpen(bool vibrationEnabled) { SetIcon(vibrationEnabled); }
  const char* TypeName() const override { return "UiSettingVibrationButton"; }

 protected:
  const char* Label() const override { return "Vibration"; }
};

class UiSettingSoundButton : public UiSettingToggleButton {
 public:
  void OnOpen(bool soundEnabled) { SetIcon(soundEnabled); }
  const char* TypeName() const override { return "UiSettingSoundButton"; }

 protected:
  const char* Label() const override { return "Sound"; }
};

class UiSettingCreditButton : public UiButton {
 public:
  engine::Ref<engine::RectTransform> _rectTransform;
  engine::Ref<engine::GameObject> _buttonRoot;
  engine::Ref<engine::GameObject> _creditRoot;

  void OnOpen();
  void Show();
  void Hide();
  bool IsShown() const { return _creditRoot && _creditRoot->activeSelf(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "UiSettingCreditButton"; }

 private:
  void SetSize(float w, float h);
  void Relayout();
};

class UiSettingWindow : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> root;
  engine::Ref<UiButton> closeButton;
  engine::Ref<UiSettingVibrationButton> vibrationButton;
  engine::Ref<UiSettingSoundButton> soundButton;
  engine::Ref<UiSettingCreditButton> creditButton;

  bool IsOpen() const { return isOpen_; }
  // As the close button does: the window's routine ends it in its next frame.
  void Close() { isOpen_ = false; }

  engine::Routine CoOpen(Moldwork::IVibrationPlayer* vibrationPlayer, Moldwork::ISoundPlayer* soundPlayer);
  static engine::Routine CoOutBack(float duration, std::function<void(float)> onUpdate, bool realTime);
  // The ease of CoOutBack at linear progress t (overshoots above 1, ends at exactly 1).
  static float OutBack(float t);
  void SetLScale(float xyz);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "UiSettingWindow"; }

 private:
  bool isOpen_ = false;
};
