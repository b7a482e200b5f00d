/*
 * Counts and logs the two playable-ad calls, and passes the install address to a replaceable
 * opener once it is non-empty and has the form of a web address. The default opener, built in the
 * constructor, declines when there is no platform or a headless one.
 */
#include "sdk/playable_runtime.h"

#include "engine/platform/browser.h"
#include "engine/platform/platform.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {
bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!starts("https://") && !starts("http://")) return false;
  // Rejects control characters, spaces and quotes. The cast matters where char is signed: byte
  // 0xC3 would read as -61 and be rejected, while unsigned it is 195 and passes.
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
    std::string why;
    if (!engine::OpenUrlInBrowser(url, &why)) {
      log_->Warning("cannot open the install page: " + why);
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
  // Counts only pages the opener reports as handed on, so opened_ can stay below installRequests_.
  if (opener_ && opener_(url)) ++opened_;
}

void PlayableRuntime::GameEnded() {
  ++gameEnded_;
  log_->Info("game ended");
}

}  // namespace sdk
