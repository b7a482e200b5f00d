/*
 * Forwards the game core's setup, level, sound, vibration and interstitial calls to the services
 * set on two scene components. HandleSetup must run first: it starts the system service and hands
 * the drawn test values to the A/B manager, and the later calls rely on that start. Level events
 * reach the system service and the CPI test kit through separate wrappers. Later calls test their
 * reference and do nothing, or return a neutral value, when it is empty.
 */
#include "game/services/service_wrappers.h"

#include "engine/assets/archive.h"
#include "game/abtests/ab_test_manager.h"
#include "game/audio_input/sound_manager.h"
#include "game/services/cpi_test_kit.h"
#include "game/services/system_service.h"

namespace Moldwork {

void SystemServiceWrapper::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("systemService", systemService);
  ar.Field("cpiTestKit", cpiTestKit);
  ar.Field("abTestManager", abTestManager);
}

// All three references are checked before anything starts, so a failed setup leaves no service
// half started. The tag puts the object's name in front: on an object called "Main" the message
// begins with "[Main] ".
void SystemServiceWrapper::HandleSetup() {
  const std::string tag = "[" + gameObject()->name() + "] ";
  if (!systemService) throw ServiceSetupError(tag + "SystemServiceが見つかりません。");
  if (!cpiTestKit) throw ServiceSetupError(tag + "CpiTestKitが見つかりません。");
  if (!abTestManager) throw ServiceSetupError(tag + "AbTestManagerが見つかりません。");
  // Init comes before Entries is read, and Assign comes after ManualStart, because the draw that
  // fills the value list happens inside ManualStart.
  abTestManager->Init();
  // A new test-group assignment needs nothing more from the game.
  systemService->ManualStart(cpiTestKit.get(), abTestManager->Entries, [] {});
  abTestManager->Assign(systemService->GetAbTestValueList());
}

void SystemServiceWrapper::HandleGameStart() {
  if (systemService) systemService->OnLevelStart(true, false);
}

// isJustLooped is not used here, so a looped end is reported like any other; CpiTestKitWrapper
// does pass it on.
void SystemServiceWrapper::HandleGameEnd(bool isJustLooped) {
  if (systemService) systemService->OnLevelEnd(true);
}

Awaitable SystemServiceWrapper::CoTryShowInterstitial(float interval) {
  // An already completed awaitable lets the caller go on at once instead of waiting for an ad that
  // cannot come.
  if (!systemService) return CompletedAwaitable();
  return Promise::GetAwaiter(systemService->CoTryShowInterstitial(interval, std::nullopt), destroyCts_.Token());
}

int SystemServiceWrapper::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                                 float delay, bool useNativeAudio) {
  Corvel::SoundManager* m = systemService ? systemService->SoundManager() : nullptr;
  return m ? m->PlaySe(name, volume, loop, stopSame, pitch, delay, useNativeAudio) : -1;
}

int SystemServiceWrapper::PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) {
  Corvel::SoundManager* m = systemService ? systemService->SoundManager() : nullptr;
  return m ? m->PlaySeIfLouder(name, volume, pitch, useNativeAudio) : -1;
}

bool SystemServiceWrapper::SoundEnabled() const { return systemService && systemService->SoundEnabled(); }

void SystemServiceWrapper::HandleToggleSound() {
  if (systemService) systemService->SetEnableSound(!SoundEnabled());
}

void SystemServiceWrapper::PlayMusic(const std::string& name) {
  if (systemService) systemService->PlayMusic(name);
}

float SystemServiceWrapper::InterstitialTimer() const {
  return systemService ? systemService->InterstitialTimer() : 0.f;
}
int SystemServiceWrapper::InterstitialCount() const { return systemService ? systemService->InterstitialCount() : 0; }
// The service clears this flag at the start of each interstitial attempt, so it describes the
// latest attempt.
bool SystemServiceWrapper::InterstitialLastShown() const {
  return systemService && systemService->LastInterstitialShown;
}

void SystemServiceWrapper::PlayVibration() {
  if (systemService) systemService->VibrateWeak();
}

bool SystemServiceWrapper::VibrationEnabled() const { return systemService && systemService->VibrationEnabled(); }

void SystemServiceWrapper::HandleToggleVibration() {
  if (systemService) systemService->SetEnableVibration(!VibrationEnabled());
}

void SystemServiceWrapper::OnDestroy() { destroyCts_.Cancel(); }

// ---------------------------------------------------------------- CPI test kit

void CpiTestKitWrapper::HandleGameStart() {
  if (cpiTestKit) cpiTestKit->OnLevelStart();
}

void CpiTestKitWrapper::HandleGameEnd(bool isJustLooped) {
  if (cpiTestKit) cpiTestKit->OnLevelEnd(isJustLooped);
}

void CpiTestKitWrapper::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("cpiTestKit", cpiTestKit);
}

}  // namespace Moldwork
