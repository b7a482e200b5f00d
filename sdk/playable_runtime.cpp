#include "sdk/playable_runtime.h"

#include <SDL.h>

#include "engine/platform/platform.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {
bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!starts("https://") && !starts("http://")) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '`') return false;
  return true;
}
}  // namespace

PlayableRuntime::PlayableRuntime(engine::World&)
    : settings_(Settings::Shared()), log_(std::make_unique<detail::SdkLog>("playable", settings_)) {
  opener_ = [this](const std::string& url) {
    engine::Platform* p = engine::Platform::Current();
    if (!p || p->headless()) {
      log_->Info("headless: would open " + url);
      return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
      log_->Warning(std::string("cannot open the install page: ") + SDL_GetError());
      return false;
    }
    return true;
  };
}

PlayableRuntime::~PlayableRuntime() = default;

void PlayableRuntime::OpenInstallPage() {
  ++installRequests_;
  const std::string& url = settings_->playable().installUrl;
  if (url.empty()) {
    log_->Info("install page requested (no playable.installUrl set: nothing to open)");
    return;
  }
  if (!IsWebAddress(url)) {
    log_->Warning("install page requested, but playable.installUrl is not an http(s) address; not opened");
    return;
  }
  log_->Info("install page requested: " + url);
  if (opener_ && opener_(url)) ++opened_;
}

void PlayableRuntime::GameEnded() {
  ++gameEnded_;
  log_->Info("game ended");
}

}  // namespace sdk
