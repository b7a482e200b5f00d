/*
 * Keeps the list of registered key classes and fills the test build's keys from the SDK settings.
 * A key class has to be registered before AdKeys::Instantiate runs, which otherwise logs an error
 * and returns the base class with no keys.
 */
#include "game/services/ad_keys.h"

#include "engine/core/log.h"
#include "sdk/settings.h"

namespace Corvel {

std::vector<AdKeys::Derivative>& AdKeys::Derivatives() {
  // Built on first use, so registering from another file's static initialiser would work too.
  static std::vector<Derivative> list;
  return list;
}

void AdKeys::Register(std::type_index type, std::function<std::shared_ptr<AdKeys>()> create) {
  for (const auto& d : Derivatives())
    if (d.type == type) return;
  Derivatives().push_back({type, std::move(create)});
}

void AdKeys::ClearDerivativesForTest() { Derivatives().clear(); }

void AdKeys::LogNoDerivative(const char* className) {
  engine::Log::Error(std::string(className) + " の派生クラスが見当たりません。");
}

}  // namespace Corvel

AdKeysCpiTest::AdKeysCpiTest() {
  // Without the set the four members stay empty.
  auto set = sdk::Settings::Current().adKeySet(ClassName);
  if (!set) {
    // Quiet on purpose beyond one line: a build without keys simply runs without ads and tracker.
    engine::Log::Warning(std::string("AdKeysCpiTest: the settings hold no key set \"") + ClassName +
                         "\"; ads and the tracker stay off");
    return;
  }
  interstitialAdUnitId_ = set->interstitialAdUnitId;
  rewardedAdUnitId_ = set->rewardedAdUnitId;
  bannerAdUnitId_ = set->bannerAdUnitId;
  trackerAppToken_ = set->trackerAppToken;
}
