// Pacing between the game's level ends and the ad front: whether an interstitial is shown now,
// the sound around a full-screen ad, and the one-time store-review prompt that takes an
// interstitial's place once the player has played long enough. Also the store-review flow
// itself (StoreReview) and the rewarded-offer button (RewardButton), which has no caller in
// this game but is part of the kit.
//
// Decisions:
// - The pacing lives in a component on the system service's object (InterstitialPacing) and
//   works on the service through its IPacingHost: the record, the interstitial timer it reads,
//   the attempt and seen marks it sets, the sound manager and the ad front. The service's
//   CoTryShowInterstitial and the wrapper in front of it are the same whether the component is
//   there or not.
// - The review flow runs on the stand-in of the platform's review service of the current
//   world; its error codes are that service's (sdk::ReviewErrorCode names in the log).
// - Sound: the master volume is faded to the sound manager's silence level, not to a fixed
//   -80 dB, so a scene that moves the silence level keeps the fade meaningful.
// - RewardButton spins its loading icon clockwise (a negative turn about the screen normal),
//   the way loading spinners turn.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"
#include "game/services/service_parts.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Corvel {

class SoundManager;

// The store-review flow on the platform's in-app review service.
class StoreReview {
 public:
  // Starts CoRequestReview(onComplete) as a routine run by `runner`.
  static void RequestReview(engine::Behaviour* runner, std::function<void()> onComplete);
  // Runs the flow to its end, then invokes onComplete if given.
  static engine::Routine CoRequestReview(std::function<void()> onComplete);
  static engine::Routine CoRequestReview();

 private:
  static engine::Routine CoRequestReviewImpl();
};

}  // namespace Corvel

namespace Corvel::HyperCasual {

class InterstitialPacing : public engine::Behaviour, public IInterstitialPacing {
 public:
  engine::Routine CoTryShowInterstitial(IPacingHost* host, float interval,
                                        std::optional<std::string> placement) override;
  engine::Routine CoShowRewarded(IPacingHost* host) override;
  void LoadRewarded(IPacingHost* host) override;

  const char* TypeName() const override { return "InterstitialPacing"; }

 private:
  // The full-screen part shared by both kinds: silence, run, reset the device, fade back.
  engine::Routine CoWithSilence(engine::Ref<IPacingHost> host, engine::Routine show);
};

class RewardButton : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  // Set in the scene.
  std::string soundName;
  engine::Color inactiveColorTint{0.5f, 0.5f, 0.5f, 1.f};
  engine::Ref<engine::Image> baseImage;
  engine::Ref<engine::Image> movieIcon;
  engine::Ref<engine::Image> loadingIcon;
  engine::Ref<engine::Text> text;
  bool useInactiveColorWhenLocked = false;
  bool useClick = false;

  // State.
  bool Pressed = false;
  int Id = 0;
  bool loading = false;
  bool dragging = false;
  std::function<void(int)> onFire;
  std::function<void(engine::PointerEventData&)> onBeginDrag;
  std::function<void(engine::PointerEventData&)> onEndDrag;
  engine::Color originalMovieIconColor{1, 1, 1, 1};
  engine::Color originalBaseColor{1, 1, 1, 1};
  engine::Ref<Corvel::SoundManager> soundManager;

  void ManualStart(std::function<void(int)> onFire, bool free, const std::string& textOverride, int id,
                   Corvel::SoundManager* soundManager);
  void ManualUpdate(bool rewardedReady, float deltaTime);
  void ToFree();
  bool Free() const;
  void EnableClick(std::function<void(engine::PointerEventData&)> onBeginDrag,
                   std::function<void(engine::PointerEventData&)> onEndDrag);
  void Reset() { Pressed = false; }

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override {}
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override {}
  void OnEndDrag(engine::PointerEventData& e) override;

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "RewardButton"; }

 private:
  void Fire();
};

}  // namespace Corvel::HyperCasual
