// The service's vibration setting: the game's pulses reach the controller only while the setting
// allows them, and a device without vibrator says so. The vibrator itself is tested beside it
// (tests/game/audio_input/vibrator_test.cpp).
#include "engine/core/time.h"
#include "sdk/vibration.h"
#include "services_test_support.h"
#include "tests/support/virtual_controller.h"

namespace servicestest {
namespace {

using testsupport::Motor;
using testsupport::VirtualController;

class ServiceVibrationTest : public ServicesTest {};

TEST_F(ServiceVibrationTest, TheServiceVibratesOnlyWhenTheSettingAllows) {
  engine::World world;
  sdk::Vibration& sdk = world.Service<sdk::Vibration>();  // brings up SDL's controller support
  Motor motor;
  VirtualController pad(&motor);
  ASSERT_TRUE(pad.ok());
  auto* service = world.CreateObject("SystemService")->AddComponent<SystemService>();
  EXPECT_TRUE(service->HasVibrator());
  Moldwork::SystemServiceWrapper* wrapper =
      world.CreateObject("Wrapper")->AddComponent<Moldwork::SystemServiceWrapper>();
  wrapper->systemService.Reset(service);
  engine::Time::realtimeSinceStartup = 5.0;
  wrapper->PlayVibration();  // the game's vibration: a weak pulse
  EXPECT_EQ(sdk.pulses(), 1);
  wrapper->HandleToggleVibration();
  EXPECT_FALSE(wrapper->VibrationEnabled());
  engine::Time::realtimeSinceStartup = 6.0;
  wrapper->PlayVibration();
  service->VibrateStrong();
  EXPECT_EQ(sdk.pulses(), 1);
  service->SetEnableVibration(true);
  service->Vibrator()->VibrateStrong();
  EXPECT_EQ(sdk.pulses(), 2);
}

TEST_F(ServiceVibrationTest, ADeviceWithoutVibratorIsToldAndStaysQuiet) {
  WriteSettings(BaseSettings({{"vibration", {{"controllers", false}}}}));
  engine::World world;
  auto* service = world.CreateObject("SystemService")->AddComponent<SystemService>();
  EXPECT_FALSE(service->HasVibrator());
  EXPECT_NO_THROW(service->VibrateWeak());
  EXPECT_EQ(CountLog("", engine::LogKind::Exception), 0);
}

}  // namespace
}  // namespace servicestest
