/*
 * Turns review requests and launches into operations that end through completion handlers. A
 * request is queued with its due time and outcome; the tick in the world's Input phase ends it,
 * and a successful one receives a fresh id that is recorded as issued. A launch spends such an id,
 * then either queues a failure for the next tick or puts a dialog on the world's presenter and
 * ends when that dialog closes. Times are unscaled world time, and the settings are the snapshot
 * taken at construction, so a later reload does not reach a live service.
 */
#include "sdk/store_review.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/platform/platform.h"
#include "sdk/internal/support.h"
#include "sdk/network.h"
#include "sdk/presenter.h"

namespace sdk {

namespace {
constexpr std::pair<ReviewErrorCode, std::string_view> kNames[] = {
    {ReviewErrorCode::NoError, "NoError"},
    {ReviewErrorCode::NetworkError, "NetworkError"},
    {ReviewErrorCode::ServiceUnavailable, "ServiceUnavailable"},
    {ReviewErrorCode::InvalidRequest, "InvalidRequest"},
    {ReviewErrorCode::InternalError, "InternalError"},
    {ReviewErrorCode::Unknown, "Unknown"},
};
// CloseDialog relies on this order: index 0 is the choice to rate, index 1 is "Not now". The
// escaped bytes are five UTF-8 star characters.
const char* const kButtons[] = {"Rate \xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", "Not now"};
}  // namespace

std::string_view ToString(ReviewErrorCode c) {
  for (auto& [v, n] : kNames)
    if (v == c) return n;
  return "Unknown";
}

std::optional<ReviewErrorCode> ReviewErrorCodeFromString(std::string_view s) {
  for (auto& [v, n] : kNames)
    if (n == s) return v;
  return std::nullopt;
}

void ReviewOperation::OnCompleted(std::function<void(const ReviewOperation&)> fn) {
  if (!fn) return;
  if (done_)
    fn(*this);
  else
    handlers_.push_back(std::move(fn));
}

// The result is stored before the handlers run, so a handler reads the final error, and one it
// adds in turn runs at once. The list is moved out first so the loop never walks a vector that is
// being changed.
void ReviewOperation::Complete(ReviewErrorCode e) {
  error_ = e;
  done_ = true;
  auto handlers = std::move(handlers_);
  handlers_.clear();
  for (auto& h : handlers) h(*this);
}

StoreReview::StoreReview(engine::World& world)
    : world_(world), settings_(Settings::Shared()), log_(std::make_unique<detail::SdkLog>("review", settings_)) {
  engine::Platform* p = engine::Platform::Current();
  autoClose_ = !p || p->headless();
  hook_ = world_.AddHook(engine::Phase::Input, 1000, [this] { Tick(); });
}

// The hook's lambda holds this, so it must leave the world before the service is gone.
StoreReview::~StoreReview() { world_.RemoveHook(hook_); }

// A misspelt name in the settings becomes an error, so it cannot pass for success.
ReviewErrorCode StoreReview::Configured(const std::string& name, const char* setting) const {
  if (auto c = ReviewErrorCodeFromString(name)) return *c;
  log_->Warning(fmt::format("settings {} \"{}\" is not an error code; using InternalError", setting, name));
  return ReviewErrorCode::InternalError;
}

std::shared_ptr<ReviewInfoOperation> StoreReview::RequestReviewFlow() {
  auto op = std::make_shared<ReviewInfoOperation>();
  // The outcome is decided now, not at the due time: losing the network during the delay changes
  // nothing.
  ReviewErrorCode e = Network::IsReachable() ? Configured(settings_->review().requestError, "review.requestError")
                                             : ReviewErrorCode::NetworkError;
  requests_.push_back({op, world_.unscaledTime() + settings_->review().requestSeconds, e});
  return op;
}

std::shared_ptr<ReviewOperation> StoreReview::LaunchReviewFlow(const ReviewInfo& info) {
  auto op = std::make_shared<ReviewOperation>();
  // Failures are queued for the next tick, so the caller receives an unfinished operation and can
  // attach handlers first.
  auto finish = [&](ReviewErrorCode e, const char* why) {
    log_->Warning(std::string("LaunchReviewFlow: ") + why);
    finishNextFrame_.emplace_back(op, e);
    return op;
  };
  // A default ReviewInfo has id 0, which is never issued because nextInfo_ starts at 1.
  bool issued = std::find(issuedInfos_.begin(), issuedInfos_.end(), info.id) != issuedInfos_.end();
  if (!issued) return finish(ReviewErrorCode::InvalidRequest, "this review information was not issued by a request");
  if (std::find(usedInfos_.begin(), usedInfos_.end(), info.id) != usedInfos_.end())
    return finish(ReviewErrorCode::InvalidRequest, "this review information was used already");
  // The id is spent before the two checks below, so a launch that fails in them still needs a new
  // request.
  usedInfos_.push_back(info.id);
  ReviewErrorCode e = Configured(settings_->review().launchError, "review.launchError");
  if (e != ReviewErrorCode::NoError) return finish(e, "failed (settings review.launchError)");
  if (dialog_) return finish(ReviewErrorCode::InvalidRequest, "a review dialog is on screen already");
  dialog_ = op;
  dialogCloseAt_ = world_.unscaledTime() + settings_->review().dialogSeconds;
  DialogView v;
  v.title = "Enjoying gumlab?";
  v.message = "Tap the stars to rate it in the store.";
  v.buttons = {kButtons[0], kButtons[1]};
  world_.Service<PresenterHost>().presenter().ShowDialog(v, [this](int button) { CloseDialog(button); });
  log_->Info("review dialog shown");
  return op;
}

// The dialog is released and hidden before Complete, because a handler may launch another review:
// hiding afterwards would take down the new dialog. Button -1 comes from the tick's automatic
// close.
void StoreReview::CloseDialog(int button) {
  if (!dialog_) return;
  auto op = std::move(dialog_);
  dialog_.reset();
  world_.Service<PresenterHost>().presenter().HideDialog();
  log_->Info(button == 0   ? "review dialog closed: the player chose to rate"
             : button == 1 ? "review dialog closed: not now"
                           : "review dialog closed by itself");
  op->Complete(ReviewErrorCode::NoError);
}

void StoreReview::Tick() {
  // Failures queued by a handler during this loop land in the emptied member and wait for the next
  // tick.
  auto finishing = std::move(finishNextFrame_);
  finishNextFrame_.clear();
  for (auto& [op, e] : finishing) op->Complete(e);

  const double now = world_.unscaledTime();
  // Due requests are taken out before any is completed, since a handler may call RequestReviewFlow
  // and grow requests_ under the iterator.
  std::vector<Pending> due;
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (now + 1e-9 >= it->dueAt) {
      due.push_back(std::move(*it));
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    if (p.error == ReviewErrorCode::NoError) {
      // The id is issued before Complete so a handler can launch with result() straight away;
      // after an error it stays 0.
      p.op->info_.id = nextInfo_++;
      issuedInfos_.push_back(p.op->info_.id);
    }
    p.op->Complete(p.error);
  }
  if (dialog_ && autoClose_ && now + 1e-9 >= dialogCloseAt_) CloseDialog(-1);
}

}  // namespace sdk
