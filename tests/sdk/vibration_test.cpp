// The vibration stand-in against SDL's own game-controller code, with a virtual controller
// (tests/support) whose rumble handler records what reached the "motor".
#include "sdk/vibration.h"

#include <SDL.h>

#include "engine/core/world.h"
#include "engine/testing/harness.h"
#include "sdk_fixture.h"
#include "tests/support/virtual_controller.h"

namespace sdktest {
namespace {

using testsupport::Motor;
using testsupport::VirtualController;

// Exercises the vibration service end to end: a request passes through SDL to a virtual pad, whose
// handler appends to the test's Motor what SDL sent. The fixture writes settings before a test
// body builds its World, and a test then fetches the service, which brings up SDL's controller
// support, before it attaches a pad. The parameterised cases start SDL themselves, since there the
// service is expected to leave controllers alone.
class VibrationTest : public SdkTest {
 protected:
  VibrationTest() { WriteSettings(BaseSettings({{"vibration", {{"lowStrength", 0.25}, {"highStrength", 1.0}}}})); }
};

TEST_F(VibrationTest, NoControllerMeansNoVibratorAndQuietRequests) {
  engine::World world;
  auto& v = world.Service<sdk::Vibration>();
  EXPECT_FALSE(v.HasVibrator());
  EXPECT_NO_THROW(v.Vibrate(16));
  EXPECT_NO_THROW(v.VibrateDefault());
  EXPECT_EQ(v.pulses(), 0);
}

TEST_F(VibrationTest, ControllerWithRumbleIsTheVibrator) {
  engine::World world;
  auto& v = world.Service<sdk::Vibration>();  // brings up SDL's controller support
  Motor motor;
  // The pad keeps a pointer to the motor as SDL user data, so the motor is declared first and
  // outlives it.
  VirtualController pad(&motor);
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  EXPECT_TRUE(v.HasVibrator());
  EXPECT_EQ(v.deviceName(), "Test Pad");
  v.Vibrate(16);
  // SDL stops a pulse once its time is up (checked when the device list is updated), so the
  // next pulse starts the motor again.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  v.Vibrate(125);
  v.VibrateDefault();
  EXPECT_EQ(v.pulses(), 3);
  using P = std::pair<Uint16, Uint16>;
  // 0.25 * 65535 = 16383.75, cut to 0x3FFF. The (0, 0) ends the 16 ms pulse, which expired during
  // the sleep. None precedes the last entry because the 125 ms pulse is still running and the
  // default one, at full strength, replaces it.
  EXPECT_EQ(motor.rumbles, (std::vector<P>{P(0x3FFF, 0xFFFF), P(0, 0), P(0x3FFF, 0xFFFF), P(0xFFFF, 0xFFFF)}));
}

TEST_F(VibrationTest, ControllerWithoutRumbleIsNoVibrator) {
  engine::World world;
  auto& v = world.Service<sdk::Vibration>();
  Motor motor;
  VirtualController pad(&motor, false);
  // Proves the pad is attached, so the false below comes from its lack of a rumble handler.
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  EXPECT_FALSE(v.HasVibrator());
}

TEST_F(VibrationTest, UnpluggingTakesTheVibratorAway) {
  engine::World world;
  auto& v = world.Service<sdk::Vibration>();
  Motor motor;
  {
    VirtualController pad(&motor);
    ASSERT_TRUE(v.HasVibrator());
  }
  EXPECT_FALSE(v.HasVibrator());
  EXPECT_NO_THROW(v.Vibrate(16));
  // Also shows that asking HasVibrator() while the pad was attached sent nothing to the motor.
  EXPECT_EQ(motor.rumbles.size(), 0u);
}

TEST_F(VibrationTest, ErrorsAreRaised) {
  engine::World world;
  auto& v = world.Service<sdk::Vibration>();
  Motor motor;
  VirtualController pad(&motor);
  ASSERT_TRUE(pad.ok());
  EXPECT_THROW(v.Vibrate(0), std::invalid_argument);
  EXPECT_THROW(v.Vibrate(-5), std::invalid_argument);
  EXPECT_THROW(v.Vibrate(10001), std::invalid_argument);
  // The handler now fails before it records anything, and its SDL error text must reach the
  // exception's message.
  motor.refuse = true;
  try {
    v.Vibrate(16);
    FAIL() << "no error";
  } catch (const sdk::VibrationError& e) {
    EXPECT_NE(std::string(e.what()).find("motor jammed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(v.pulses(), 0);
}

struct Off {
  const char* name;
  bool headless;
  bool controllersSetting;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const Off& c, std::ostream* os) { *os << c.name; }
class VibrationOffTest : public VibrationTest, public ::testing::WithParamInterface<Off> {};

TEST_P(VibrationOffTest, ControllersAreNotUsed) {
  WriteSettings(BaseSettings({{"vibration", {{"controllers", GetParam().controllersSetting}}}}));
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // so the pad exists whatever the service does
  Motor motor;
  VirtualController pad(&motor);
  ASSERT_TRUE(pad.ok());
  std::unique_ptr<engine::testing::Harness> h;
  std::unique_ptr<engine::World> w;
  if (GetParam().headless)
    h = std::make_unique<engine::testing::Harness>();
  else
    w = std::make_unique<engine::World>();
  engine::World& world = h ? h->world() : *w;
  auto& v = world.Service<sdk::Vibration>();
  EXPECT_FALSE(v.HasVibrator());
  v.Vibrate(16);
  EXPECT_TRUE(motor.rumbles.empty());
  // The world goes before the test gives back its own hold on SDL's controller support.
  h.reset();
  w.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Each case turns off one thing: the first keeps the setting on under the harness, the second uses
// a plain World with the setting off.
INSTANTIATE_TEST_SUITE_P(Cases, VibrationOffTest,
                         ::testing::Values(Off{"HeadlessPlatform", true, true}, Off{"SettingOff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sdktest
