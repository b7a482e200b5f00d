// The offline notice: a modal window that blocks the flow between levels while the device has
// been offline for longer than a tolerance. The system service creates it on request and
// updates it every frame; the interstitial pacing waits on CoTryShow when it exists.
//
// Decisions:
// - "Any internet connection" is the SDK stand-in's reachability (host state, settings and the
//   debug override), the same source the ad loads use.
// - The text follows the platform's language name: "Chinese" and "ChineseSimplified" get the
//   Chinese text, "Japanese" the Japanese one, every other language (traditional Chinese
//   included, as the table has it) the English one.
// - The tolerance is whole seconds; the default (the largest float) means "never".
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Corvel {

class NoConnectionWindow : public engine::Behaviour {
 public:
  static inline const std::string RESOURCE_PATH = "Corvel/Prefabs/NoConnectionWindow";
  static inline const std::string TEXT_CHINESE = "读取数据失败\n请检查您的网络连接状态";
  static inline const std::string TEXT_JAPANESE = "データを読み込めません\n接続を確認してください";
  static inline const std::string TEXT_OTHER = "Can't load data\nCheck your connection";

  // Set in the template.
  engine::Ref<engine::Image> blackScreen;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Transform> frameTransform;
  engine::Ref<engine::Text> text;
  float checkInterval = 1;
  // State.
  float animGoal = 0;
  float animCurrent = 0;
  float disconnection = 0;
  float torrelanceSeconds = std::numeric_limits<float>::max();
  float checkTimer = 0;

  // Creates the window from its resource under `parent`; null when the resource is missing.
  static NoConnectionWindow* Instantiate(engine::Transform* parent);

  void ManualStart(int torrelanceSeconds);
  void ManualUpdate(float unscaledDeltaTime);
  bool Visible() const;
  bool TryShow();
  void Show();
  void Hide() { animGoal = 0; }
  engine::Routine CoTryShow();

  // The message for a platform language name.
  static const std::string& TextFor(const std::string& systemLanguage);

  // Version texts such as "1.12.3" (nothing calls them in the game).
  static int ExtractNumber(std::optional<int>& number, const std::string& text, int start);
  static void ExtractVersionNumber(std::optional<int>& major, std::optional<int>& minor, std::optional<int>& patch,
                                   const std::string& text);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "NoConnectionWindow"; }

 private:
  void ApplyAnimation();
};

}  // namespace Corvel
