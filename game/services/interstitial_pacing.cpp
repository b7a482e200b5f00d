/*
 * Decides at a level end between a store review, an interstitial and nothing, and wraps
 * full-screen ads in silence. CoTryShowInterstitial waits out an offline notice, then tries the
 * review, then the timer, and hands the ad routine to CoWithSilence, which rewarded ads share. The
 * flows hold the host in a Ref and test it again after a wait before using it, since it may be
 * gone by then. RewardButton stands apart: its owner calls ManualStart once, then ManualUpdate
 * each frame, and the pointer events end in Fire.
 */
#include "game/services/interstitial_pacing.h"

#include <fmt/format.h>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/audio_input/sound_manager.h"
#include "game/services/analytics.h"
#include "game/services/save_record.h"
#include "sdk/store_review.h"

namespace Corvel {

// ---------------------------------------------------------------- store review

void StoreReview::RequestReview(engine::Behaviour* runner, std::function<void()> onComplete) {
  // A runner that belongs to a world has the routine run by that world's scheduler; a null or
  // worldless runner falls back to engine::StartRoutine with no owner.
  engine::Routine r = CoRequestReview(std::move(onComplete));
  if (runner && runner->world())
    runner->world()->routines().Start(runner, std::move(r));
  else
    engine::StartRoutine(nullptr, std::move(r));
}

// onComplete runs after a failed review too, because the inner flow ends normally on an error and
// reports it in the log alone.
engine::Routine StoreReview::CoRequestReview(std::function<void()> onComplete) {
  engine::Routine flow = CoRequestReviewImpl();
  co_await flow;
  if (onComplete) onComplete();
}

engine::Routine StoreReview::CoRequestReview() {
  engine::Routine flow = CoRequestReviewImpl();
  co_await flow;
}

// Two dependent steps: the request yields the review info, and the launch needs that info. A
// request error therefore ends the flow before the launch, while a launch error is logged and
// still reaches the closing log line.
engine::Routine StoreReview::CoRequestReviewImpl() {
  engine::World* world = engine::World::Current();
  if (!world) co_return;
  sdk::StoreReview& review = world->Service<sdk::StoreReview>();

  // 1.
  std::shared_ptr<sdk::ReviewInfoOperation> request = review.RequestReviewFlow();
  co_await request;
  // 2.
  engine::Log::Info("CoAndroidReview: RequestReviewFlow()");
  if (request->error() != sdk::ReviewErrorCode::NoError) {
    engine::Log::Error("RequestReviewFlow Error: " + std::string(sdk::ToString(request->error())));
    co_return;
  }
  // 3.
  std::shared_ptr<sdk::ReviewOperation> launch = review.LaunchReviewFlow(request->result());
  engine::Log::Info("CoAndroidReview: LauncheReviewFlow()");
  co_await launch;
  // 4.
  if (launch->error() != sdk::ReviewErrorCode::NoError)
    engine::Log::Error("LaunchReviewFlow Error: " + std::string(sdk::ToString(launch->error())));
  engine::Log::Info("CoAndroidReview end : " + std::string(sdk::ToString(launch->error())));
}

}  // namespace Corvel

namespace Corvel::HyperCasual {

// ---------------------------------------------------------------- pacing

engine::Routine InterstitialPacing::CoTryShowInterstitial(IPacingHost* h, float interval,
                                                          std::optional<std::string> placement) {
  // The caller's pointer is wrapped before the first wait, so that later tests of host can tell
  // whether the object still exists.
  engine::Ref<IPacingHost> host(h);
  if (!host) co_return;

  // 2. An offline notice, when the service has one, holds the flow until it is gone.
  if (engine::Routine notice = host->CoWaitForConnection(); notice.valid()) {
    co_await notice;
    if (!host) co_return;
  }

  // 3. The review takes this level end's place, once in the installation's life.
  const SaveData& record = host->Record().data();
  // The comparison includes the limit: with a limit of 600, a play time of 600 already asks. The
  // flag is checked first, so a player who was asked before goes on to the ad timer.
  if (!record.reviewRequested && record.totalPlayTime >= host->ReviewRequestTimeInSeconds()) {
    engine::Log::Info(fmt::format("StoreReview: {} >= {}", record.totalPlayTime, host->ReviewRequestTimeInSeconds()));
    engine::Routine review = Corvel::StoreReview::CoRequestReview();
    co_await review;
    if (!host) co_return;
    if (Analytics* analytics = host->AnalyticsFront()) analytics->AddEvent("qz_store_review");
    // Set and saved whatever the review's outcome, since the flow returns none. Saving at once
    // keeps the prompt from coming back after a restart.
    host->Record().Edit().reviewRequested = true;
    host->Record().Save();
    co_return;
  }

  // 4.
  if (host->InterstitialTimer() < interval) co_return;

  // 5.
  host->CountInterstitialAttempt();
  // The attempt is already counted, so a missing ad front counts as one too. The front gets its
  // own Ref because it may go away during the ad while the host stays.
  IAdService* ads = host->AdFront();
  engine::Ref<IAdService> adsAlive(ads);
  // Without an ad front this is an invalid routine, which CoWithSilence skips while still fading
  // the sound out and back.
  engine::Routine show = ads ? ads->CoShowInterstitial(std::move(placement)) : engine::Routine();
  engine::Routine silenced = CoWithSilence(host, std::move(show));
  co_await silenced;
  if (!host) co_return;

  // 6. Only an ad actually seen restarts the clock; a missing ad leaves it running.
  if (adsAlive && adsAlive->LastAdShown()) host->MarkInterstitialSeen();
}

// Uses the same silence wrapper as interstitials, but reads no timer, counts no attempt and sets
// no seen mark, so a rewarded ad does not delay the next interstitial through this class.
engine::Routine InterstitialPacing::CoShowRewarded(IPacingHost* h) {
  engine::Ref<IPacingHost> host(h);
  if (!host) co_return;
  IAdService* ads = host->AdFront();
  engine::Routine show = ads ? ads->CoShowRewarded() : engine::Routine();
  engine::Routine silenced = CoWithSilence(host, std::move(show));
  co_await silenced;
}

engine::Routine InterstitialPacing::CoWithSilence(engine::Ref<IPacingHost> host, engine::Routine show) {
  // Stays 0 when there is no sound manager at the start; one that appears during the ad is then
  // faded to 0.
  float remembered = 0;
  if (Corvel::SoundManager* sound = host ? host->SoundManager() : nullptr) {
    sound->StopAllSe();
    // Must be read before the fade begins, or the fade back would aim at the silence level. The
    // fade is not awaited, so the ad routine is awaited while it is still under way.
    remembered = sound->MasterVolume();
    sound->FadeMasterVolume(sound->SilenceThresholdDb(), 0.5f);
  }
  if (show.valid()) co_await show;
  if (!host) co_return;
  // Looked up again because the earlier pointer may be stale after the wait. The device is reset
  // before the volume comes back.
  if (Corvel::SoundManager* sound = host->SoundManager()) {
    sound->ResetAudioDevice();
    sound->FadeMasterVolume(remembered, 0.5f);
  }
}

void InterstitialPacing::LoadRewarded(IPacingHost* host) {
  if (IAdService* ads = host ? host->AdFront() : nullptr) ads->LoadRewarded();
}

// ---------------------------------------------------------------- reward button

void RewardButton::Serialize(engine::Archive& ar) {
  // Stores the scene-set fields; the callbacks, flags and original colours are run-time state
  // filled by ManualStart and ManualUpdate.
  engine::Behaviour::Serialize(ar);
  ar.Field("soundName", soundName);
  ar.Field("inactiveColorTint", inactiveColorTint);
  ar.Field("baseImage", baseImage);
  ar.Field("movieIcon", movieIcon);
  ar.Field("loadingIcon", loadingIcon);
  ar.Field("text", text);
  ar.Field("useInactiveColorWhenLocked", useInactiveColorWhenLocked);
  ar.Field("useClick", useClick);
}

// Call this while the images show their own colours: the colours read here are what ManualUpdate
// restores after a tint. An empty textOverride keeps the scene's text, and free set to false
// leaves the movie icon as the scene has it.
void RewardButton::ManualStart(std::function<void(int)> fire, bool free, const std::string& textOverride, int id,
                               Corvel::SoundManager* sound) {
  onFire = std::move(fire);
  Id = id;
  soundManager.Reset(sound);
  Pressed = false;
  if (free) ToFree();
  if (!textOverride.empty() && text) text->SetText(textOverride);
  if (movieIcon) originalMovieIconColor = movieIcon->color();
  if (baseImage) originalBaseColor = baseImage->color();
}

// Hiding the movie icon is itself the record of being free, because Free() reads the icon's active
// state. A button with no movie icon counts as free as well.
void RewardButton::ToFree() {
  if (movieIcon) movieIcon->gameObject()->SetActive(false);
}

bool RewardButton::Free() const { return !(movieIcon && movieIcon->gameObject()->activeSelf()); }

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
  // A free button is never loading, as it needs no ad. Fire() reads this flag, so the result of
  // the last update decides whether a press counts.
  loading = !Free() && !rewardedReady;
  if (loading || Pressed) {
    if (baseImage) baseImage->SetColor(inactiveColorTint);
    if (movieIcon) movieIcon->SetColor(inactiveColorTint);
    if (loadingIcon) {
      // Pressed keeps the inactive tint but hides the spinner, which belongs to waiting for an ad.
      if (Pressed) {
        loadingIcon->gameObject()->SetActive(false);
      } else {
        loadingIcon->gameObject()->SetActive(true);
        // One full turn per second: a deltaTime of 0.25 gives -90 degrees.
        loadingIcon->transform()->Rotate(engine::Vec3(0, 0, -deltaTime * 360.f));
      }
    }
  } else {
    if (baseImage) baseImage->SetColor(originalBaseColor);
    if (movieIcon) movieIcon->SetColor(originalMovieIconColor);
    if (loadingIcon) loadingIcon->gameObject()->SetActive(false);
  }
  // Runs after both branches so that it overrides the restored base colour: the base stays tinted
  // as long as the movie icon is visible, even with an ad ready.
  if (useInactiveColorWhenLocked && movieIcon && movieIcon->gameObject()->activeSelf() && baseImage)
    baseImage->SetColor(inactiveColorTint);
}

void RewardButton::EnableClick(std::function<void(engine::PointerEventData&)> begin,
                               std::function<void(engine::PointerEventData&)> end) {
  useClick = true;
  onBeginDrag = std::move(begin);
  onEndDrag = std::move(end);
}

// useClick picks one of the two events, so a single press cannot fire on both pointer down and
// click.
void RewardButton::OnPointerDown(engine::PointerEventData&) {
  if (!useClick) Fire();
}

void RewardButton::OnPointerClick(engine::PointerEventData&) {
  // A click that arrives while a drag is still open is ignored, which lets the button sit inside
  // something draggable.
  if (useClick && !dragging) Fire();
}

void RewardButton::OnBeginDrag(engine::PointerEventData& e) {
  dragging = true;
  if (onBeginDrag) onBeginDrag(e);
}

void RewardButton::OnEndDrag(engine::PointerEventData& e) {
  dragging = false;
  if (onEndDrag) onEndDrag(e);
}

// Pressed is read here but not set, so blocking a second press is up to the owner, who sets it and
// clears it with Reset(). The sound plays before the callback.
void RewardButton::Fire() {
  if (Pressed || loading || !gameObject()->activeInHierarchy()) return;
  if (!soundName.empty() && soundManager) soundManager->PlaySe(soundName, 0, false, true, 1, 0);
  if (onFire) onFire(Id);
}

}  // namespace Corvel::HyperCasual
