// Stand-in of the phone platform's in-app review service: request the review information,
// then launch the review dialog with it. Both are asynchronous operations with error codes.
//
// Decisions:
// - Operations are engine::AsyncOperation, so a routine can co_await them; each also takes
//   completion handlers (main thread).
// - The request takes "review.requestSeconds" of unscaled world time and ends with the error
//   named by "review.requestError" (NoError by default), or NetworkError while the network is
//   unreachable. The launch ends with "review.launchError" at once, or shows a small dialog
//   through the world's Presenter and ends when it is closed; with nobody to press it
//   (headless, no platform) it closes by itself after "review.dialogSeconds".
// - As on the phone, the launch never tells whether the player rated: the dialog's choice is
//   only logged. A review information is good for one launch; a second launch with it ends
//   with InvalidRequest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "sdk/settings.h"

namespace sdk {

namespace detail {
class SdkLog;
}

enum class ReviewErrorCode {
  NoError,
  NetworkError,
  ServiceUnavailable,
  InvalidRequest,
  InternalError,
  Unknown,
};
std::string_view ToString(ReviewErrorCode c);
std::optional<ReviewErrorCode> ReviewErrorCodeFromString(std::string_view s);

struct ReviewInfo {
  int64_t id = 0;  // 0: none
};

class ReviewOperation : public engine::AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  ReviewErrorCode error() const { return error_; }
  // Runs on completion (main thread); at once when already done.
  void OnCompleted(std::function<void(const ReviewOperation&)> fn);

 protected:
  friend class StoreReview;
  void Complete(ReviewErrorCode e);
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  std::vector<std::function<void(const ReviewOperation&)>> handlers_;
};

class ReviewInfoOperation final : public ReviewOperation {
 public:
  // Valid when done with NoError.
  const ReviewInfo& result() const { return info_; }

 private:
  friend class StoreReview;
  ReviewInfo info_;
};

class StoreReview final : public engine::WorldService {
 public:
  explicit StoreReview(engine::World& world);
  ~StoreReview() override;

  std::shared_ptr<ReviewInfoOperation> RequestReviewFlow();
  std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info);

  void SetAutoClose(bool on) { autoClose_ = on; }
  bool dialogShown() const { return dialog_ != nullptr; }

 private:
  struct Pending {
    std::shared_ptr<ReviewInfoOperation> op;
    double dueAt;
    ReviewErrorCode error;
  };
  void Tick();
  void CloseDialog(int button);
  ReviewErrorCode Configured(const std::string& name, const char* setting) const;

  engine::World& world_;
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  int hook_ = 0;
  bool autoClose_ = true;
  std::vector<Pending> requests_;
  std::vector<std::pair<std::shared_ptr<ReviewOperation>, ReviewErrorCode>> finishNextFrame_;
  std::shared_ptr<ReviewOperation> dialog_;
  double dialogCloseAt_ = 0;
  int64_t nextInfo_ = 1;
  std::vector<int64_t> usedInfos_;
  std::vector<int64_t> issuedInfos_;
};

}  // namespace sdk
