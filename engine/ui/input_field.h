// Text entry and drop-down lists.
//
// Decisions:
// - An input field takes focus when selected (pressed) and loses it when something else is
//   selected, on Return / Keypad Enter, or on DeactivateInputField; each loss of focus fires
//   onEndEdit with the text. Escape restores the text from before editing, then ends the edit.
// - Typed characters come from Input's key names (single characters, "Space", "Keypad N"),
//   with Shift for capitals; Backspace deletes. Other text sources (a platform's composed text
//   input) call InsertText. Content types restrict what is accepted (integer: digits and a
//   leading minus; decimal: also one point).
// - While focused, the shown text carries a trailing caret "|"; the placeholder is shown only
//   when the text is empty and the field is not focused.
// - A drop-down's list is built when shown, as a last child of the root canvas (so it draws on
//   top) behind which a full-canvas blocker closes it on a click outside. Items are plain
//   images with a text; the list takes the caption's font, size and colour.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  void SetTextWithoutNotify(std::string t);
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // 0 = none
  ContentType contentType = ContentType::Standard;
  bool readOnly = false;
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;
  UiEvent<const std::string&> onSubmit;

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Inserts typed text at the end (filtered by content type and limit).
  void InsertText(const std::string& utf8);
  void Backspace();

  void OnPointerClick(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "InputField"; }

 private:
  bool Accept(const std::string& current, uint32_t c) const;
  void UpdateLabel();
  void EndEdit();
  std::string text_;
  std::string original_;
  bool focused_ = false;
};

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
    void Serialize(Archive& ar);
  };

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  std::shared_ptr<Sprite> listSprite;  // background of the list and items (optional)
  float itemHeight = 60.f;
  UiEvent<int> onValueChanged;

  int value() const { return value_; }
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();
  void Show();
  void Hide();
  bool IsExpanded() const { return bool(list_); }
  // The list object while shown (tests, styling).
  GameObject* list() const { return list_.get(); }

  void OnPointerClick(PointerEventData& e) override;
  void OnDisable() override;
  void Start() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Dropdown"; }

 private:
  void Set(int v, bool notify);
  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
};

}  // namespace engine
