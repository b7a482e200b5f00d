// Interactive widgets: the selectable base (states and colour tint), buttons, toggles, toggle
// groups and sliders.
//
// Decisions:
// - A selectable's state (normal, highlighted, pressed, selected, disabled) is re-evaluated
//   on every pointer event and once per frame, so changes of `interactable` or of a canvas
//   group take effect without notifications. The colour tint goes to the target graphic's
//   renderer colour over fadeDuration of unscaled time.
// - Events fire only when the widget is active, enabled and interactable (its own flag and
//   every canvas group above it).
// - Toggle::SetIsOnWithoutNotify and Slider::SetValueWithoutNotify change the value and the
//   visuals but call no listener. A toggle's check graphic is shown through its renderer alpha.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"

namespace engine {

struct ColorBlock {
  Color normalColor = Color(1, 1, 1, 1);
  Color highlightedColor = Color(0.9608f, 0.9608f, 0.9608f, 1);
  Color pressedColor = Color(0.7843f, 0.7843f, 0.7843f, 1);
  Color selectedColor = Color(0.9608f, 0.9608f, 0.9608f, 1);
  Color disabledColor = Color(0.7843f, 0.7843f, 0.7843f, 0.502f);
  float colorMultiplier = 1.f;
  float fadeDuration = 0.1f;
  void Serialize(Archive& ar);
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap };
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;
  // Sprite swap sprites (target graphic must be an Image).
  std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;

  // interactable and every canvas group above allows interaction.
  bool IsInteractable() const;
  State currentState() const { return state_; }
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Serialize(Archive& ar) override;

 protected:
  void EvaluateAndTransition(bool instant);
  State ComputeState() const;

 private:
  void DoTransition(State s, bool instant);
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
  State state_ = State::Normal;
  bool transitioned_ = false;
  std::shared_ptr<Sprite> baseSprite_;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UiEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  const char* TypeName() const override { return "Button"; }
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  enum class ToggleTransition { None, Fade };

  bool isOn() const { return isOn_; }
  void SetIsOn(bool v);
  void SetIsOnWithoutNotify(bool v);
  UiEvent<bool> onValueChanged;
  Ref<Graphic> graphic;  // check mark, shown while on
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);

  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Toggle"; }

 private:
  friend class ToggleGroup;
  void Set(bool v, bool notify);
  void PlayEffect(bool instant);
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

class ToggleGroup final : public Behaviour {
 public:
  bool allowSwitchOff = false;
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  void NotifyToggleOn(Toggle* t, bool notify = true);
  bool AnyTogglesOn() const;
  void SetAllTogglesOff(bool notify = true);
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "ToggleGroup"; }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool w);
  float value() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  Direction direction() const { return direction_; }
  void SetDirection(Direction d);
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  UiEvent<float> onValueChanged;

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnEnable() override;
  void Serialize(Archive& ar) override;
  void OnAfterDeserialize() override;
  const char* TypeName() const override { return "Slider"; }

 private:
  void Set(float v, bool notify);
  float ClampValue(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  int axis() const;
  bool reversed() const;
  RectTransform* clickRect() const;
  float minValue_ = 0, maxValue_ = 1, value_ = 0;
  bool wholeNumbers_ = false;
  Direction direction_ = Direction::LeftToRight;
  Vec2 offset_{0, 0};
};

}  // namespace engine
