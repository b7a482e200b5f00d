// The vibrator over the vibration stand-in, with a virtual SDL game controller whose rumble
// handler stands for the motor: the pulse interval, the three pulse kinds, error reporting, the
// device without vibrator, the toggle button, and the service's vibration setting.
#include <SDL.h>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "sdk/vibration.h"
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::VibrationToggleButton;
using Corvel::HyperCasual::Vibrator;

struct Motor {
  int pulses = 0;
  bool refuse = false;
};

int RumbleHandler(void* user, Uint16 low, Uint16 high) {
  auto* m = static_cast<Motor*>(user);
  if (m->refuse) return SDL_SetError("motor jammed");
  if (low || high) m->pulses += 1;  // SDL sends (0, 0) when it ends a pulse
  return 0;
}

class VirtualController {
 public:
  explicit VirtualController(Motor* motor) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Service Test Pad";
    d.userdata = motor;
    d.Rumble = RumbleHandler;
    index_ = SDL_JoystickAttachVirtualEx(&d);
  }
  ~VirtualController() {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  bool ok() const { return index_ >= 0; }

 private:
  int index_ = -1;
};

// No platform: the stand-in then uses controllers (a headless platform never vibrates).
class VibratorTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    world_ = std::make_unique<engine::World>();
    sdk_ = &world_->Service<sdk::Vibration>();  // brings up SDL's controller support
    pad_ = std::make_unique<VirtualController>(&motor_);
  }
  void TearDown() override {
    pad_.reset();
    world_.reset();
    ServicesTest::TearDown();
  }
  void At(double seconds) { engine::Time::realtimeSinceStartup = seconds; }

  Motor motor_;
  std::unique_ptr<engine::World> world_;
  sdk::Vibration* sdk_ = nullptr;
  std::unique_ptr<VirtualController> pad_;
};

TEST_F(VibratorTest, PulsesWithinTheIntervalAreDropped) {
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
  EXPECT_EQ(CountLog("0 ms", engine::LogKind::Exception), 1);
  EXPECT_EQ(CountLog("motor jammed", engine::LogKind::Exception), 1);
  EXPECT_EQ(motor_.pulses, 0);
}

TEST_F(VibratorTest, TheServiceVibratesOnlyWhenTheSettingAllows) {
  ASSERT_TRUE(pad_->ok());
  auto* service = world_->CreateObject("SystemService")->AddComponent<SystemService>();
  EXPECT_TRUE(service->HasVibrator());
  Moldwork::SystemServiceWrapper* wrapper =
      world_->CreateObject("Wrapper")->AddComponent<Moldwork::SystemServiceWrapper>();
  wrapper->systemService.Reset(service);
  At(5.0);
  wrapper->PlayVibration();  // the game's vibration: a weak pulse
  EXPECT_EQ(sdk_->pulses(), 1);
  wrapper->HandleToggleVibration();
  EXPECT_FALSE(wrapper->VibrationEnabled());
  At(6.0);
  wrapper->PlayVibration();
  service->VibrateStrong();
  EXPECT_EQ(sdk_->pulses(), 1);
  service->SetEnableVibration(true);
  service->Vibrator()->VibrateStrong();
  EXPECT_EQ(sdk_->pulses(), 2);
}

TEST_F(ServicesTest, ADeviceWithoutVibratorAndItsHiddenToggle) {
  WriteSettings(BaseSettings({{"vibration", {{"controllers", false}}}}));
  engine::World world;
  EXPECT_FALSE(Vibrator::Instance().Enabled);
  auto* service = world.CreateObject("SystemService")->AddComponent<SystemService>();
  EXPECT_FALSE(service->HasVibrator());
  EXPECT_NO_THROW(service->VibrateWeak());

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
}  // namespace servicestest
