#include "game/services/interstitial_pacing.h"

#include <fmt/format.h>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/audio_input/sound_manager.h"
#include "game/services/ad_service.h"
#include "game/services/no_connection.h"
#include "game/services/service_overlays.h"
#include "game/services/system_service.h"
#include "sdk/store_review.h"

namespace Corvel {

// ---------------------------------------------------------------- store review

void StoreReview::RequestReview(engine::Behaviour* runner, std::function<void()> onComplete) {
  engine::Routine r = CoRequestReview(std::move(onComplete));
  if (runner && runner->world())
    runner->world()->routines().Start(runner, std::move(r));
  else
    engine::StartRoutine(nullptr, std::move(r));
}

engine::Routine StoreReview::CoRequestReview(std::function<void()> onComplete) {
  engine::Routine flow = CoRequestReviewImpl();
  co_await flow;
  if (onComplete) onComplete();
}

engine::Routine StoreReview::CoRequestReview() {
  engine::Routine flow = CoRequestReviewImpl();
  co_await flow;
}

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

AdService* InterstitialPacing::AdServiceOf(const SystemService& systemService) {
  return dynamic_cast<AdService*>(systemService.adService.get());
}

engine::Routine InterstitialPacing::CoTryShowInterstitial(SystemService* systemService, float interval,
                                                          std::optional<std::string> placement) {
  engine::Ref<SystemService> service(systemService);
  if (!service) co_return;
  // 1.
  service->LastInterstitialShown = false;

  // 2. An offline notice, when the service has one, holds the flow until it is gone.
  if (auto* overlays = dynamic_cast<ServiceOverlays*>(service->overlays.get())) {
    if (NoConnectionWindow* window = overlays->noConnectionWindow.get()) {
      engine::Routine notice = window->CoTryShow();
      co_await notice;
      if (!service) co_return;
    }
  }

  // 3. The review takes this level end's place, once in the installation's life.
  SaveData& record = service->saveData;
  if (!record.reviewRequested && record.totalPlayTime >= service->reviewRequestTimeInSeconds) {
    engine::Log::Info(fmt::format("StoreReview: {} >= {}", record.totalPlayTime, service->reviewRequestTimeInSeconds));
    engine::Routine review = Corvel::StoreReview::CoRequestReview();
    co_await review;
    if (!service) co_return;
    if (service->analytics) service->analytics->AddEvent("qz_store_review");
    service->saveData.reviewRequested = true;
    service->Save();
    co_return;
  }

  // 4.
  if (service->interstitialTimer < interval) co_return;

  // 5.
  service->interstitialCount += 1;
  engine::Ref<AdService> ads(AdServiceOf(*service));
  engine::Routine show = ads ? ads->CoShowInterstitial(std::move(placement)) : engine::Routine();
  engine::Routine silenced = CoWithSilence(service, std::move(show));
  co_await silenced;
  if (!service) co_return;

  // 6. Only an ad actually seen restarts the clock; a missing ad leaves it running.
  if (ads && ads->LastAdShown()) {
    service->interstitialTimer = 0;
    service->LastInterstitialShown = true;
  }
}

engine::Routine InterstitialPacing::CoShowRewarded(SystemService* systemService) {
  engine::Ref<SystemService> service(systemService);
  if (!service) co_return;
  engine::Ref<AdService> ads(AdServiceOf(*service));
  engine::Routine show = ads ? ads->CoShowRewarded() : engine::Routine();
  engine::Routine silenced = CoWithSilence(service, std::move(show));
  co_await silenced;
}

engine::Routine InterstitialPacing::CoWithSilence(engine::Ref<SystemService> service, engine::Routine show) {
  float remembered = 0;
  if (Corvel::SoundManager* sound = service ? service->SoundManager() : nullptr) {
    sound->StopAllSe();
    remembered = sound->MasterVolume();
    sound->FadeMasterVolume(sound->SilenceThresholdDb(), 0.5f);
  }
  if (show.valid()) co_await show;
  if (!service) co_return;
  if (Corvel::SoundManager* sound = service->SoundManager()) {
    sound->ResetAudioDevice();
    sound->FadeMasterVolume(remembered, 0.5f);
  }
}

void InterstitialPacing::LoadRewarded(SystemService* systemService) {
  if (!systemService) return;
  if (AdService* ads = AdServiceOf(*systemService)) ads->LoadRewarded();
}

// ---------------------------------------------------------------- reward button

void RewardButton::Serialize(engine::Archive& ar) {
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

void RewardButton::ToFree() {
  if (movieIcon) movieIcon->gameObject()->SetActive(false);
}

bool RewardButton::Free() const { return !(movieIcon && movieIcon->gameObject()->activeSelf()); }

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
  loading = !Free() && !rewardedReady;
  if (loading || Pressed) {
    if (baseImage) baseImage->SetColor(inactiveColorTint);
    if (movieIcon) movieIcon->SetColor(inactiveColorTint);
    if (loadingIcon) {
      if (Pressed) {
        loadingIcon->gameObject()->SetActive(false);
      } else {
        loadingIcon->gameObject()->SetActive(true);
        loadingIcon->transform()->Rotate(engine::Vec3(0, 0, -deltaTime * 360.f));
      }
    }
  } else {
    if (baseImage) baseImage->SetColor(originalBaseColor);
    if (movieIcon) movieIcon->SetColor(originalMovieIconColor);
    if (loadingIcon) loadingIcon->gameObject()->SetActive(false);
  }
  if (useInactiveColorWhenLocked && movieIcon && movieIcon->gameObject()->activeSelf() && baseImage)
    baseImage->SetColor(inactiveColorTint);
}

void RewardButton::EnableClick(std::function<void(engine::PointerEventData&)> begin,
                               std::function<void(engine::PointerEventData&)> end) {
  useClick = true;
  onBeginDrag = std::move(begin);
  onEndDrag = std::move(end);
}

void RewardButton::OnPointerDown(engine::PointerEventData&) {
  if (!useClick) Fire();
}

void RewardButton::OnPointerClick(engine::PointerEventData&) {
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

void RewardButton::Fire() {
  if (Pressed || loading || !gameObject()->activeInHierarchy()) return;
  if (!soundName.empty() && soundManager) soundManager->PlaySe(soundName, 0, false, true, 1, 0);
  if (onFire) onFire(Id);
}

}  // namespace Corvel::HyperCasual
