// What the stand-ins show on screen, apart from how it is drawn: a full-screen ad, a banner
// strip, a debugger panel and a small dialog. The SDK logic (ads, store review) decides what
// is shown and for how long; a Presenter only draws it and reports presses.
//
// Decisions:
// - One presenter per world, found through PresenterHost. The default is the engine-UI
//   presenter (sdk/ui_presenter.h); tests and tools may set another.
// - One slot per kind: one full-screen ad, one banner, one panel, one dialog at a time. Show*
//   of a kind that is already shown replaces its content (and its handlers).
// - Handlers are called on the main thread, from the UI event dispatch; the SDK that showed
//   something is the one that hides it, also after a press.
// - Texts are built by the SDKs and never contain a key: ad unit ids appear as their format.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace sdk {

enum class AdFormat { Interstitial, Rewarded, Banner };
std::string_view ToString(AdFormat f);

struct FullScreenAdView {
  AdFormat format = AdFormat::Interstitial;
  std::string headline;  // the network's name
  std::string body;
  float remainingSeconds = 0;
  float durationSeconds = 0;
  bool closeEnabled = false;
};

enum class BannerPosition { TopCenter, BottomCenter };

struct BannerView {
  BannerPosition position = BannerPosition::BottomCenter;
  engine::Color background{0, 0, 0, 0};
  std::string text;         // "" while no ad has loaded: the strip shows its background only
  float heightPoints = 50;  // phone points (160 dpi units), scaled by the screen's dpi
};

struct PanelView {
  std::string title;
  std::vector<std::string> lines;
};

struct DialogView {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  virtual void ShowFullScreen(const FullScreenAdView& view, std::function<void()> onClose,
                              std::function<void()> onClick) = 0;
  // Called every frame while the ad is shown (countdown, close button).
  virtual void UpdateFullScreen(const FullScreenAdView& view) = 0;
  virtual void HideFullScreen() = 0;

  virtual void ShowBanner(const BannerView& view, std::function<void()> onClick) = 0;
  virtual void HideBanner() = 0;

  virtual void ShowPanel(const PanelView& view, std::function<void()> onClose) = 0;
  virtual void HidePanel() = 0;

  // onButton receives the index of the pressed button.
  virtual void ShowDialog(const DialogView& view, std::function<void(int)> onButton) = 0;
  virtual void HideDialog() = 0;
};

class PresenterHost final : public engine::WorldService {
 public:
  explicit PresenterHost(engine::World& world) : world_(world) {}
  // The presenter in use; the engine-UI presenter unless another was set.
  Presenter& presenter();
  void Set(std::shared_ptr<Presenter> p) { presenter_ = std::move(p); }

 private:
  engine::World& world_;
  std::shared_ptr<Presenter> presenter_;
};

}  // namespace sdk
