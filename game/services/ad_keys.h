// Ad unit ids and attribution-tracker tokens: AdKeys is the single source the ad service and
// the tracker wrapper read them from; the build's own key class (AdKeysCpiTest) supplies them.
//
// Decisions:
// - The build's secrets do not live in code: AdKeysCpiTest reads the app token and the three ad
//   unit ids from the key set "AdKeysCpiTest" of the SDK settings file (settings.json in the
//   config folder) when it is created; a key the file does not hold reads as null, which
//   switches its feature off, as an unset key does on a phone.
// - The event tokens are not configuration: this key set sends no engagement, level or
//   session-start events, so its four event tokens are "" and its session-start token is null
//   whatever the settings file says (a file cannot switch on events the build never sends).
// - "The first derived type among the game's types" cannot be found by reflection here, so key
//   classes are registered explicitly (RegisterDerivative, called by the module's register
//   function); registration order stands in for declaration order. InstantiateDerivative<T>
//   creates the first registered class other than T that is a T.
// - Values are never logged: the registry logs class names only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Corvel {

class AdKeys {
 public:
  using Value = std::optional<std::string>;
  static constexpr const char* ClassName = "AdKeys";

  virtual ~AdKeys() = default;
  virtual Value InterstitialAdUnitId() const { return std::nullopt; }
  virtual Value RewardedAdUnitId() const { return std::nullopt; }
  virtual Value BannerAdUnitId() const { return std::nullopt; }
  virtual Value TrackerAppToken() const { return std::nullopt; }
  virtual Value TrackerEngagementEventToken() const { return std::nullopt; }
  virtual Value TrackerLevelEndEventToken() const { return std::nullopt; }
  virtual Value TrackerLevelLoopEventToken() const { return std::nullopt; }
  virtual Value TrackerLevelStartEventToken() const { return std::nullopt; }
  virtual Value TrackerSessionStartEventToken() const { return std::nullopt; }

  static std::shared_ptr<AdKeys> Instantiate() { return InstantiateDerivative<AdKeys>(); }

  // The first registered class that differs from T and is a T; when there is none, logs
  // "<T> の派生クラスが見当たりません。" as an error and creates a T.
  template <class T>
  static std::shared_ptr<T> InstantiateDerivative() {
    for (const auto& d : Derivatives()) {
      if (d.type == std::type_index(typeid(T))) continue;
      std::shared_ptr<AdKeys> made = d.create();
      if (auto t = std::dynamic_pointer_cast<T>(made)) return t;
    }
    LogNoDerivative(T::ClassName);
    return std::make_shared<T>();
  }

  // Adds a key class (once; a second registration of the same class is ignored).
  template <class T>
  static void RegisterDerivative() {
    Register(typeid(T), [] { return std::shared_ptr<AdKeys>(std::make_shared<T>()); });
  }
  static void ClearDerivativesForTest();

 private:
  struct Derivative {
    std::type_index type;
    std::function<std::shared_ptr<AdKeys>()> create;
  };
  static std::vector<Derivative>& Derivatives();
  static void Register(std::type_index type, std::function<std::shared_ptr<AdKeys>()> create);
  static void LogNoDerivative(const char* className);
};

}  // namespace Corvel

// The key set of the cost-per-install test build, read from the settings file.
class AdKeysCpiTest : public Corvel::AdKeys {
 public:
  static constexpr const char* ClassName = "AdKeysCpiTest";
  AdKeysCpiTest();

  Value InterstitialAdUnitId() const override { return interstitialAdUnitId_; }
  Value RewardedAdUnitId() const override { return rewardedAdUnitId_; }
  Value BannerAdUnitId() const override { return bannerAdUnitId_; }
  Value TrackerAppToken() const override { return trackerAppToken_; }
  Value TrackerEngagementEventToken() const override { return std::string(); }
  Value TrackerLevelEndEventToken() const override { return std::string(); }
  Value TrackerLevelLoopEventToken() const override { return std::string(); }
  Value TrackerLevelStartEventToken() const override { return std::string(); }
  Value TrackerSessionStartEventToken() const override { return std::nullopt; }

 private:
  Value interstitialAdUnitId_, rewardedAdUnitId_, bannerAdUnitId_, trackerAppToken_;
};
