// Stand-in of a playable-ad runtime: the two calls a playable advertisement makes, "open the
// install page" and "the game has ended".
//
// Decisions:
// - Both calls are logged. The install request opens "playable.installUrl" from the settings
//   only when one is set, only an http or https address, and only through the system's URL
//   handler in a windowed run; a headless run logs what it would open. Nothing is ever
//   downloaded or run: the runtime's own code does not exist on a desktop.
// - The opener can be replaced (tests, tools); it receives the address to open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "sdk/settings.h"

namespace sdk {

namespace detail {
class SdkLog;
}

class PlayableRuntime final : public engine::WorldService {
 public:
  explicit PlayableRuntime(engine::World& world);
  ~PlayableRuntime() override;

  void OpenInstallPage();
  void GameEnded();

  // Returns true when the address was handed on.
  using Opener = std::function<bool(const std::string& url)>;
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  int64_t installRequests() const { return installRequests_; }
  int64_t gameEndedCalls() const { return gameEnded_; }
  int64_t pagesOpened() const { return opened_; }

 private:
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  Opener opener_;
  int64_t installRequests_ = 0, gameEnded_ = 0, opened_ = 0;
};

}  // namespace sdk
