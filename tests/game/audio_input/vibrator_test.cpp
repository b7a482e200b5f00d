// The vibrator over the vibration stand-in, with a virtual SDL game controller standing for the
// motor: the pulse interval, the three pulse kinds, error reporting, a device without vibrator,
// and the on/off button.
#include "game/audio_input/vibrator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "sdk/vibration.h"
#include "tests/support/settings_file.h"
#include "tests/support/virtual_controller.h"

namespace {

using Corvel::HyperCasual::VibrationToggleButton;
using Corvel::HyperCasual::Vibrator;
using testsupport::Motor;
using testsupport::VirtualController;

// A config folder holding the tests' settings file, and the exceptions the vibrator logs. No
// platform: the stand-in then uses controllers (a headless platform never vibrates).
class VibratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gumlab_vibrator_XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    engine::Paths::SetConfig(root_);
    testsupport::WriteSettingsFile(root_, testsupport::BaseSettings().dump());
    Vibrator::ResetInstance();
    logId_ = engine::Log::Subscribe([this](const std::string& text, const std::string&, engine::LogKind k) {
      if (k == engine::LogKind::Exception) exceptions_.push_back(text);
    });
  }
  void TearDown() override {
    pad_.reset();
    world_.reset();
    engine::Log::Unsubscribe(logId_);
    Vibrator::ResetInstance();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    sdk::Settings::Reload();  // the config folder is gone: later tests see no keys
  }
  // The world whose stand-in the vibrator uses, with the controller attached.
  void StartWithController() {
    world_ = std::make_unique<engine::World>();
    sdk_ = &world_->Service<sdk::Vibration>();  // brings up SDL's controller support
    pad_ = std::make_unique<VirtualController>(&motor_);
  }
  void At(double seconds) { engine::Time::realtimeSinceStartup = seconds; }

  std::string root_;
  Motor motor_;
  std::unique_ptr<engine::World> world_;
  sdk::Vibration* sdk_ = nullptr;
  std::unique_ptr<VirtualController> pad_;
  std::vector<std::string> exceptions_;
  int logId_ = 0;
};

TEST_F(VibratorTest, PulsesWithinTheIntervalAreDropped) {
  StartWithController();
  ASSERT_TRUE(pad_->ok()) << SDL_GetError();
  Vibrator& v = Vibrator::Instance();
  EXPECT_TRUE(v.Enabled);
  // Pulses are counted where they reach the controller (SDL itself merges a repeated rumble
  // into the running one, so the motor sees fewer starts than there were pulses).
  At(10.0);
  v.VibrateWeak();
  EXPECT_EQ(motor_.pulses, 1);
  At(10.05);
  v.VibrateWeak();  // 0.05 s after the first: dropped
  EXPECT_EQ(sdk_->pulses(), 1);
  At(10.2);
  v.VibrateWeak();  // 0.2 s after the first: a second pulse
  EXPECT_EQ(sdk_->pulses(), 2);
  struct Step {
    double at;
    void (Vibrator::*pulse)();
    int pulses;
  };
  for (const Step& s : {Step{10.3, &Vibrator::VibrateStrong, 2}, Step{10.325, &Vibrator::VibrateStrong, 3},
                        Step{10.4, &Vibrator::VibrateDefault, 3}, Step{10.45, &Vibrator::VibrateDefault, 4}}) {
    At(s.at);
    (v.*s.pulse)();
    EXPECT_EQ(sdk_->pulses(), s.pulses) << "at " << s.at;
  }
}

TEST_F(VibratorTest, PlatformErrorsAreLoggedAndReported) {
  StartWithController();
  ASSERT_TRUE(pad_->ok());
  Vibrator& v = Vibrator::Instance();
  std::vector<std::string> reported;
  v.OnError = [&](const std::exception& e) { reported.push_back(e.what()); };
  v.AndroidWeakDuration = 0;  // a duration the platform does not take
  At(1.0);
  EXPECT_NO_THROW(v.VibrateWeak());
  motor_.refuse = true;
  At(2.0);
  EXPECT_NO_THROW(v.VibrateStrong());
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("0 ms"), std::string::npos) << reported[0];
  EXPECT_NE(reported[1].find("motor jammed"), std::string::npos) << reported[1];
  ASSERT_EQ(exceptions_.size(), 2u);
  EXPECT_NE(exceptions_[0].find("0 ms"), std::string::npos) << exceptions_[0];
  EXPECT_NE(exceptions_[1].find("motor jammed"), std::string::npos) << exceptions_[1];
  EXPECT_EQ(motor_.pulses, 0);
}

TEST_F(VibratorTest, ADeviceWithoutVibratorAndItsHiddenToggle) {
  testsupport::WriteSettingsFile(root_, testsupport::BaseSettings({{"vibration", {{"controllers", false}}}}).dump());
  engine::World world;
  EXPECT_FALSE(Vibrator::Instance().Enabled);
  EXPECT_NO_THROW(Vibrator::Instance().VibrateWeak());
  EXPECT_TRUE(exceptions_.empty());

  engine::GameObject* go = world.CreateObject("VibrationToggle");
  auto* button = go->AddComponent<engine::Button>();
  auto* icon = world.CreateObject("Icon", go->transform())->AddComponent<engine::Image>();
  auto* toggle = go->AddComponent<VibrationToggleButton>();
  toggle->button.Reset(button);
  toggle->icon.Reset(icon);
  toggle->onSprite = std::make_shared<engine::Sprite>();
  toggle->offSprite = std::make_shared<engine::Sprite>();
  toggle->ManualStart(false, true);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(button->onClick.listenerCount(), 0u);

  go->SetActive(true);
  toggle->ManualStart(true, false);
  EXPECT_EQ(icon->sprite(), toggle->offSprite);
  button->onClick.Invoke();
  EXPECT_TRUE(toggle->Clicked);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(icon->sprite(), toggle->onSprite);
  toggle->ResetClicked();
  EXPECT_FALSE(toggle->Clicked);
  button->onClick.Invoke();
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(icon->sprite(), toggle->offSprite);
}

}  // namespace
