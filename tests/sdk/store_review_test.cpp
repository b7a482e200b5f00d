// The store-review stand-in: the request and the launch as asynchronous operations with error
// codes, the dialog through the presenter, single-use review information.
#include "sdk/store_review.h"

#include "engine/core/routine.h"
#include "engine/testing/harness.h"
#include "sdk/presenter.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using sdk::ReviewErrorCode;
using sdk::StoreReview;

// Drives StoreReview frame by frame through its two operations, a request and then a launch that
// uses the request's result. DialogRecorder takes the place of the screen: it keeps the dialog's
// view and button callback, so a test can see whether a dialog is open and press a button by
// calling the callback. ReviewTest::Start writes the settings, builds the world and installs the
// recorder, and must run before review_ is used. Time moves through Step and StepUntil, which lets
// the tests name the exact frame on which an operation ends.
class DialogRecorder final : public sdk::Presenter {
 public:
  // Only dialogs are recorded. The callbacks given to the other calls are dropped, so nothing can
  // press them.
  void ShowFullScreen(const sdk::FullScreenAdView&, std::function<void()>, std::function<void()>) override {}
  void UpdateFullScreen(const sdk::FullScreenAdView&) override {}
  void HideFullScreen() override {}
  void ShowBanner(const sdk::BannerView&, std::function<void()>) override {}
  void HideBanner() override {}
  void ShowPanel(const sdk::PanelView&, std::function<void()>) override {}
  void HidePanel() override {}
  void ShowDialog(const sdk::DialogView& v, std::function<void(int)> b) override {
    dialog = v;
    onButton = std::move(b);
  }
  // Clears the view but leaves onButton set, so dialog alone tells whether one is open.
  void HideDialog() override { dialog.reset(); }
  std::optional<sdk::DialogView> dialog;
  std::function<void(int)> onButton;
};

class ReviewTest : public SdkTest {
 protected:
  // The file is written first so that the world built after it finds the test's settings, and the
  // recorder is in place before a launch can open a dialog.
  void Start(const nlohmann::json& extra = nlohmann::json::object()) {
    WriteSettings(BaseSettings(extra));
    h_ = std::make_unique<engine::testing::Harness>();
    presenter_ = std::make_shared<DialogRecorder>();
    h_->world().Service<sdk::PresenterHost>().Set(presenter_);
    review_ = &h_->world().Service<StoreReview>();
  }
  std::unique_ptr<engine::testing::Harness> h_;
  std::shared_ptr<DialogRecorder> presenter_;
  // Borrowed from the world inside h_, so it is valid only while that harness lives.
  StoreReview* review_ = nullptr;
};

TEST_F(ReviewTest, RequestThenLaunchShowsTheDialogUntilItClosesByItself) {
  Start({{"review", {{"requestSeconds", 0.5}, {"dialogSeconds", 1.0}}}});
  auto request = review_->RequestReviewFlow();
  int completions = 0;
  request->OnCompleted([&](const sdk::ReviewOperation& op) {
    ++completions;
    EXPECT_EQ(op.error(), ReviewErrorCode::NoError);
  });
  // A frame is a sixtieth of a second, so 0.5 seconds are 30 frames: still pending after 29, done
  // on the next.
  h_->Step(29);
  EXPECT_FALSE(request->isDone());
  h_->Step(1);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(completions, 1);
  // A nonzero id marks usable review information; a failed request leaves it at 0.
  EXPECT_NE(request->result().id, 0);

  auto launch = review_->LaunchReviewFlow(request->result());
  // The dialog opens inside the launch call, with no frame in between.
  ASSERT_TRUE(presenter_->dialog);
  EXPECT_EQ(presenter_->dialog->buttons.size(), 2u);
  EXPECT_TRUE(review_->dialogShown());
  h_->Step(59);
  EXPECT_FALSE(launch->isDone());
  h_->Step(1);
  EXPECT_TRUE(launch->isDone());
  EXPECT_EQ(launch->error(), ReviewErrorCode::NoError);
  EXPECT_FALSE(presenter_->dialog);
}

// With auto close off the dialog has no time limit: 600 frames, ten seconds, pass and the launch
// is still pending.
TEST_F(ReviewTest, PressingAButtonEndsTheLaunch) {
  Start();
  review_->SetAutoClose(false);
  auto request = review_->RequestReviewFlow();
  ASSERT_TRUE(h_->StepUntil([&] { return request->isDone(); }, 100));
  auto launch = review_->LaunchReviewFlow(request->result());
  h_->Step(600);
  EXPECT_FALSE(launch->isDone());
  // The launch completes inside the button callback, so no Step is needed before checking it.
  presenter_->onButton(1);
  EXPECT_TRUE(launch->isDone());
  EXPECT_EQ(launch->error(), ReviewErrorCode::NoError);
  EXPECT_FALSE(presenter_->dialog);
}

// The settings patch and the offline flag cause the failure; the two codes are what each operation
// must return. If the request code is an error the test ends before launching, so the launch code
// is then not looked at.
struct ErrorCase {
  const char* name;
  nlohmann::json settings;
  bool offline;
  ReviewErrorCode request, launch;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReviewErrorTest : public ReviewTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReviewErrorTest, ConfiguredErrorsComeBackAsCodes) {
  Start(GetParam().settings);
  // Passing false forces the network to count as unreachable. It has to be set before the request
  // that should fail.
  if (GetParam().offline) sdk::Network::SetDebugOverride(false);
  auto request = review_->RequestReviewFlow();
  ASSERT_TRUE(h_->StepUntil([&] { return request->isDone(); }, 100));
  EXPECT_EQ(request->error(), GetParam().request);
  if (GetParam().request != ReviewErrorCode::NoError) {
    EXPECT_EQ(request->result().id, 0);
    return;
  }
  auto launch = review_->LaunchReviewFlow(request->result());
  EXPECT_FALSE(launch->isDone());  // even a failure arrives on a later frame
  h_->Step();
  ASSERT_TRUE(launch->isDone());
  EXPECT_EQ(launch->error(), GetParam().launch);
  EXPECT_FALSE(presenter_->dialog);
}

// The offline case has no review settings, so its error comes from the network alone. An error
// name that is not known, such as Oops, still makes the launch fail, as InternalError, instead of
// being ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ReviewErrorTest,
                         ::testing::Values(ErrorCase{"RequestError",
                                                     {{"review", {{"requestError", "ServiceUnavailable"}}}},
                                                     false,
                                                     ReviewErrorCode::ServiceUnavailable,
                                                     ReviewErrorCode::NoError},
                                           ErrorCase{"Offline", nlohmann::json::object(), true,
                                                     ReviewErrorCode::NetworkError, ReviewErrorCode::NoError},
                                           ErrorCase{"LaunchError",
                                                     {{"review", {{"launchError", "InternalError"}}}},
                                                     false,
                                                     ReviewErrorCode::NoError,
                                                     ReviewErrorCode::InternalError},
                                           ErrorCase{"UnknownNameInSettings",
                                                     {{"review", {{"launchError", "Oops"}}}},
                                                     false,
                                                     ReviewErrorCode::NoError,
                                                     ReviewErrorCode::InternalError}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewTest, ReviewInformationIsGoodForOneLaunch) {
  Start({{"review", {{"dialogSeconds", 0.0}}}});
  auto request = review_->RequestReviewFlow();
  ASSERT_TRUE(h_->StepUntil([&] { return request->isDone(); }, 100));
  auto first = review_->LaunchReviewFlow(request->result());
  // Waits for the first launch to finish, so the second is refused for reusing its information and
  // not because a dialog is still open.
  ASSERT_TRUE(h_->StepUntil([&] { return first->isDone(); }, 10));
  auto second = review_->LaunchReviewFlow(request->result());
  // The id is nonzero but was not handed out by a request, so being nonzero is not enough to
  // launch.
  auto forged = review_->LaunchReviewFlow(sdk::ReviewInfo{12345});
  h_->Step();
  EXPECT_EQ(first->error(), ReviewErrorCode::NoError);
  EXPECT_EQ(second->error(), ReviewErrorCode::InvalidRequest);
  EXPECT_EQ(forged->error(), ReviewErrorCode::InvalidRequest);
}

TEST_F(ReviewTest, TheWholeFlowAsARoutine) {
  Start({{"review", {{"requestSeconds", 0.1}, {"dialogSeconds", 0.2}}}});
  // An empty component, needed only because a routine runs on a behaviour.
  struct Host : engine::Behaviour {};
  auto* host = h_->world().CreateObject("host")->AddComponent<Host>();
  std::vector<std::string> steps;
  // The lambda captures by reference and is itself a coroutine, so its captures live in the lambda
  // object and not in the coroutine frame. Keeping it in a named variable lets it outlive each
  // suspension; calling a temporary lambda would leave the captures dangling after the first
  // co_await.
  auto flow = [&]() -> engine::Routine {
    auto request = review_->RequestReviewFlow();
    co_await request;
    steps.push_back(std::string(sdk::ToString(request->error())));
    auto launch = review_->LaunchReviewFlow(request->result());
    co_await launch;
    steps.push_back(std::string(sdk::ToString(launch->error())));
  };
  engine::StartRoutine(host, flow());
  // The request takes about 6 frames and the dialog about 12, so 60 leave ample room for both and
  // for resuming the routine.
  h_->Step(60);
  EXPECT_EQ(steps, (std::vector<std::string>{"NoError", "NoError"}));
}

}  // namespace
}  // namespace sdktest
