// Developer tools that ship in the game but stay hidden: a secret tap pattern (HiddenCommand)
// opens a debug menu (DebugMenuBase) with versions, the render resolution, the stored A/B
// values and the last error, switches for an FPS overlay (FpsView), the level-skip buttons and
// post-processing, and buttons for the ad SDK's debugger screens, a save-data reset and the
// review prompt. DebugText is a self-contained bitmap-font text element for such overlays.
//
// Decisions:
// - The tap code lives only in the settings file ("debug.tapCodePassword"). It is not a
//   template field, so no scene, clone or tree dump ever carries it, and it is never logged or
//   shown. Without it the built-in placeholder of nine non-digit characters is used, which no
//   tap sequence can match.
// - A press is counted on the first pointer evaluation that sees it held and eligible for a
//   click (the event system raycasts before it processes the press, so that is the frame after
//   the pointer went down); a press that turns into a drag counts once, at the press. The
//   keypad is the event camera's pixel rectangle, so a tap on its right or top edge is outside.
// - The screen size shown by the menu and the FPS view is the render resolution (what the
//   resolution logic set), which is what "the screen" is after it.
// - The application version is made from the build number (major * 10000 + minor * 100 +
//   patch); the engine line reads "engine: gumlab " and the same version.
// - The FPS view writes with a DebugText (fixed-width bitmap glyphs: digits do not jitter and
//   no font atlas is touched every frame).
// - The FPS view starts its average from the first frame it sees instead of from 0, so its
//   first lines are a frame rate and not infinity; a zero average still reads as 0.
// - DebugText draws its background over the element's whole rectangle for any pivot; the text
//   starts at the pivot-relative top-left corner (x0 = -px W + margin, y = py H - margin).
//   Characters are bytes; those above 255 have no cell. The atlas is sampled without filtering.
// - The kumite switch puts the kumite A/B unit on "On" or "Off" for this run (the stored
//   assignment stays), so a developer can reach the special stages on a shipped build; it shows
//   the unit's case when the menu starts.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {
class Button;
class Camera;
class Image;
class Text;
class Texture2D;
class Toggle;
}  // namespace engine

namespace Corvel::HyperCasual {
class SystemService;
class DebugText;
}  // namespace Corvel::HyperCasual

namespace Corvel {

class HiddenCommand : public engine::BaseRaycaster {
 public:
  static constexpr const char* PLACEHOLDER = "#########";

  engine::Ref<engine::Camera> camera;
  std::function<void()> onMatch;
  std::string word;
  bool down = false;

  // Cell 1..9 of a screen point, 0 outside the keypad.
  static int CellOf(engine::Vec2 position, engine::IVec2 screen);
  // Feeds one pointer evaluation (what Raycast does).
  void Evaluate(const engine::PointerEventData& eventData);
  bool HasPassword() const { return password_ != PLACEHOLDER; }
  // Re-reads the settings (after a settings reload).
  void ReloadPassword();

  void Raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& resultAppendList) override;
  engine::Camera* eventCamera() const override;
  void Awake() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "HiddenCommand"; }

 private:
  std::string password_ = PLACEHOLDER;
};

class FpsView : public engine::Behaviour {
 public:
  static inline const std::string RESOURCE_PATH = "Corvel/Prefabs/FpsView";

  engine::Ref<Corvel::HyperCasual::DebugText> text;
  engine::Ref<engine::Image> background;
  float spikePower = 8;
  float interpolation = 0.05f;
  engine::Ref<Corvel::HyperCasual::SystemService> systemService;
  float frameTime = 0;
  float frameTimePowered = 0;

  void Show(Corvel::HyperCasual::SystemService* systemService);
  void Hide();
  bool Visible() const;
  // One frame of `dt` unscaled seconds.
  void Step(float dt);
  // The overlay text for the current values.
  std::string Format() const;

  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "FpsView"; }

 private:
  bool seen_ = false;
};

class DebugMenuBase : public engine::Behaviour {
 public:
  static constexpr int AB_TEST_SLOTS = 6;

  engine::Ref<engine::GameObject> visibleRoot;
  engine::Ref<engine::Text> versionsText;
  engine::Ref<engine::Text> resolutionText;
  engine::Ref<engine::Text> testGroupText;
  engine::Ref<engine::Text> errorText;
  engine::Ref<engine::Toggle> fpsToggle;
  engine::Ref<engine::Toggle> lvMoveToggle;
  engine::Ref<engine::Toggle> postEffectToggle;
  engine::Ref<engine::Toggle> kumiteToggle;
  engine::Ref<engine::Button> mediationDebuggerButton;
  engine::Ref<engine::Button> creativeDebuggerButton;
  engine::Ref<engine::Button> resetSaveDataButton;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> inAppReviewButton;
  engine::Ref<Corvel::HyperCasual::SystemService> systemService;

  void ManualStart(Corvel::HyperCasual::SystemService* systemService);
  void Show();
  void Hide();
  bool Visible() const;
  void UpdateAbTestText();
  void UpdateResolutionText();

  void OnClickMediationDebugger();
  void OnClickCreativeDebugger();
  void OnClickResetSaveData();
  void OnClickInAppReview();
  void OnClickClose() { Hide(); }
  void OnToggleFpsView(bool on);
  void OnToggleLvMove(bool on);
  void OnTogglePostEffect(bool on);
  void OnToggleKumite(bool on);

  // "app: x.y.z\nbuild: n\nengine: gumlab x.y.z"
  static std::string VersionsText(int buildVersion);

  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "DebugMenuBase"; }
};

}  // namespace Corvel

namespace Corvel::HyperCasual {

class DebugText : public engine::Graphic {
 public:
  std::shared_ptr<engine::Texture2D> fontTexture;
  engine::Color backGroundColor{0, 0, 0, 0.5f};
  float charWidth = 16;
  float charSpace = 1;
  float lineHeight = 36;
  float margin = 8;

  const std::string& Text() const { return text_; }
  void SetText(std::string t);

  void BuildMesh(std::vector<engine::MeshPart>& parts) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "DebugText"; }

 private:
  std::string text_;
};

}  // namespace Corvel::HyperCasual
