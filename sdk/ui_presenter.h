// The stand-ins' screens drawn with the engine UI: full-screen ad overlay with countdown and
// close button, banner strip, debugger panel and review dialog.
//
// Decisions:
// - One root canvas of its own ("SdkOverlay", sorting order 30000, 1080 x 1920 reference
//   matched on width), so the stand-ins draw above every game canvas and take the presses
//   over them. Children in drawing order: banner, full-screen ad, panel, dialog.
// - Objects are built on first use and rebuilt if something destroyed them (a scene clear);
//   hidden slots are deactivated objects, not destroyed ones.
// - Full-screen ad and dialog lie on an opaque or dimming layer that is a raycast target, so a
//   press meant for the game below is swallowed while they are up.
// - The banner is "heightPoints" phone points high: points x dpi / 160 pixels, turned into
//   canvas units with the canvas's scale, so it has the same physical height on every screen.
// - The close button is not interactable during the countdown: it shows the seconds left.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "sdk/presenter.h"

namespace engine {
class Button;
class Image;
class Text;
class CanvasScaler;
}  // namespace engine

namespace sdk {

class UiPresenter final : public Presenter {
 public:
  explicit UiPresenter(engine::World& world);
  ~UiPresenter() override;

  void ShowFullScreen(const FullScreenAdView& view, std::function<void()> onClose,
                      std::function<void()> onClick) override;
  void UpdateFullScreen(const FullScreenAdView& view) override;
  void HideFullScreen() override;
  void ShowBanner(const BannerView& view, std::function<void()> onClick) override;
  void HideBanner() override;
  void ShowPanel(const PanelView& view, std::function<void()> onClose) override;
  void HidePanel() override;
  void ShowDialog(const DialogView& view, std::function<void(int)> onButton) override;
  void HideDialog() override;

  // The built objects (null before first use), for tests and tools.
  engine::GameObject* root() const { return root_.get(); }
  engine::GameObject* fullScreen() const { return fs_.go.get(); }
  engine::Button* closeButton() const { return fs_.close.get(); }
  engine::Button* creativeButton() const { return fs_.creative.get(); }
  engine::Text* closeLabel() const { return fs_.closeLabel.get(); }
  engine::GameObject* banner() const { return banner_.go.get(); }
  engine::Button* bannerButton() const { return banner_.button.get(); }
  engine::Text* bannerText() const { return banner_.text.get(); }
  engine::GameObject* panel() const { return panel_.go.get(); }
  engine::Text* panelLines() const { return panel_.lines.get(); }
  engine::Button* panelCloseButton() const { return panel_.close.get(); }
  engine::GameObject* dialog() const { return dialog_.go.get(); }
  std::vector<engine::Button*> dialogButtons() const;

 private:
  void EnsureRoot();
  void BuildFullScreen();
  void BuildBanner();
  void BuildPanel();
  void BuildDialog(size_t buttons);

  engine::World& world_;
  engine::Ref<engine::GameObject> root_;
  engine::Ref<engine::CanvasScaler> scaler_;
  struct FullScreenUi {
    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::Text> adLabel, headline, body, closeLabel;
    engine::Ref<engine::Button> close, creative;
    engine::Ref<engine::Image> art, progress;
  } fs_;
  struct BannerUi {
    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::Image> background;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Button> button;
  } banner_;
  struct PanelUi {
    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::Text> title, lines;
    engine::Ref<engine::Button> close;
  } panel_;
  struct DialogUi {
    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::Text> title, message;
    std::vector<engine::Ref<engine::Button>> buttons;
    std::vector<engine::Ref<engine::Text>> labels;
  } dialog_;
  std::function<void()> onClose_, onClick_, onBannerClick_, onPanelClose_;
  std::function<void(int)> onDialog_;
};

}  // namespace sdk
