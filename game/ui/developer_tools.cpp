/*
 * Backs four independent developer aids. The self-player and the frame-rate display work from
 * Update, on timers and running averages; the effect switcher and the sound panel set up their
 * controls once in Start and then react to listeners. In the sound panel the component's fields
 * and the target's position are the state: listeners write them, ShowState copies them back to the
 * controls, and the play calls read them at the moment of the call.
 */
#include "game/ui/developer_tools.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/post_effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/core/main_system.h"
#include "game/links/gum_manager.h"

using namespace engine;

namespace {
// The fixed size stands in when no platform is running, so random touches and the size display
// still have numbers to work with.
IVec2 ScreenSize() {
  Platform* p = Platform::Current();
  return p ? p->screenSize() : IVec2(540, 960);
}
}  // namespace

// The search runs once. If both places have no manager, Update returns before its timers advance,
// so neither touches nor the forced completion happen.
void Automan::Start() {
  gumManager.Reset(gameObject()->GetComponentInChildren<GumManager>());
  if (!gumManager) {
    // Placed beside the level root rather than above the link manager: look through the level.
    if (auto* level = GetComponentInParent<Moldwork::AbstractLevel>())
      gumManager.Reset(level->gameObject()->GetComponentInChildren<GumManager>());
  }
}

void Automan::Update() {
  if (isFinished || !gumManager) return;
  touchTimer += Time::deltaTime;
  clearTimer += Time::deltaTime;
  if (clearTimer >= FORCE_CLEAR_SECONDS) {
    // Set before the event goes out, so the completion is raised once even if a listener causes
    // another Update.
    isFinished = true;
    onComplete.Invoke();
  } else if (touchTimer >= TOUCH_INTERVAL_SECONDS) {
    touchTimer = 0;
    TouchOperation();
  }
}

Vec3 Automan::GetDummyMousePosition() const {
  IVec2 s = ScreenSize();
  return {static_cast<float>(Random::Range(0, s.x)), static_cast<float>(Random::Range(0, s.y)), 0.f};
}

// A drag spans several frames; the flag keeps a second one from starting before the first has
// released.
void Automan::TouchOperation() {
  if (isOperation) return;
  StartRoutine(this, CoTouch());
}

// Presses at one random point and releases at another a frame later, which makes the drag. The
// flag stays set for one frame after the release, and the manager is checked again after the wait
// because it may have gone meanwhile.
Routine Automan::CoTouch() {
  isOperation = true;
  // Touches go through SimulateTouch so the level's own per-frame pointer write cannot wipe them.
  if (gumManager) gumManager->SimulateTouch(true, false, GetDummyMousePosition());
  co_await NextFrame{};
  if (gumManager) gumManager->SimulateTouch(false, true, GetDummyMousePosition());
  co_await NextFrame{};
  isOperation = false;
}

void Information::Start() { text.Reset(GetComponent<Text>()); }

// Both averages move 5% of the way to the new sample each frame. The second averages the eighth
// power of the frame time, so one long frame outweighs many short ones. From a steady 1/60 s, a
// single 0.1 s frame takes AverageFps from 60 to 48 but SpikeFps to about 14.5.
void Information::Accumulate(float dt) {
  float k = Clamp01(INTERPOLATION);
  frameTime += (dt - frameTime) * k;
  frameTimePowered += k * (std::pow(dt, SPIKE_POWER) - frameTimePowered);
}

float Information::AverageFps() const { return frameTime > 0 ? 1.f / frameTime : 0.f; }
// The eighth root turns the powered average back into seconds. That average starts at 0, so the
// figure reads high at first: after one 1/60 s frame it shows about 87.
float Information::SpikeFps() const {
  return frameTimePowered > 0 ? 1.f / std::pow(frameTimePowered, 1.f / SPIKE_POWER) : 0.f;
}

void Information::Update() {
  // Averaging comes before the text check, so the figures are current when a disabled text is
  // enabled again. Unscaled time keeps slow motion or a pause out of them.
  Accumulate(Time::unscaledDeltaTime);
  if (!text || !text->enabled()) return;
  IVec2 s = ScreenSize();
  text->SetText(
      fmt::format("AVG: {:.1f}\nSPK: {:.1f}\n{:.0f}x{:.0f}", AverageFps(), SpikeFps(), float(s.x), float(s.y)));
}

// ---------------------------------------------------------------- post effect switches

std::shared_ptr<PostProfile> VolumeSwitcherUI::Profile() const {
  if (volume && volume->profile) return volume->profile;
  Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton();
  return m ? m->VolumeProfile() : nullptr;
}

namespace {
// Anchors at opposite corners with a zero size delta make the image fill its parent box.
Image* AddBoxImage(World& w, Transform* parent, const char* name, Color c) {
  GameObject* go = w.CreateObject(name, parent);
  RectTransform* rt = EnsureRectTransform(go);
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  auto* img = go->AddComponent<Image>();
  img->SetColor(c);
  return img;
}
}  // namespace

void VolumeSwitcherUI::Start() {
  std::shared_ptr<PostProfile> profile = Profile();
  if (!profile) {
    Log::Warning("VolumeSwitcherUI: no post-processing profile to switch");
    return;
  }
  World& w = *gameObject()->world();
  int i = 0;
  for (const std::shared_ptr<PostEffect>& effect : profile->effects) {
    GameObject* box = w.CreateObject("Toggle", transform());
    RectTransform* rt = EnsureRectTransform(box);
    rt->SetAnchorMin({0.5f, 1});
    rt->SetAnchorMax({0.5f, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({100, 100});
    // Boxes are 100 high at a step of 110, which leaves a gap of 10; the third box sits at -220.
    rt->SetAnchoredPosition({0, -110.f * static_cast<float>(i++)});
    auto* toggle = box->AddComponent<Toggle>();
    toggle->targetGraphic.Reset(AddBoxImage(w, box->transform(), "Background", colors::red));
    toggle->graphic.Reset(AddBoxImage(w, box->transform(), "Foreground", colors::green));
    toggle->SetIsOnWithoutNotify(effect->active);
    // The listener holds the effect weakly, so a box neither keeps a dropped effect alive nor
    // touches it after it is gone.
    std::weak_ptr<PostEffect> weak = effect;
    toggle->onValueChanged.AddListener([weak](bool on) {
      if (auto e = weak.lock()) e->SetActive(on);
    });
  }
}

void VolumeSwitcherUI::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("volume", volume);
}

// ---------------------------------------------------------------- sound tester

const std::array<const char*, static_cast<size_t>(SoundTester::Names::Count)> SoundTester::SOUND_MAP = {
    "Lab/break",          "Lab/collision-clay", "Lab/collision-common", "Lab/collision-metal",
    "Lab/collision-soft", "Lab/collision-toy",  "Lab/comes-off",        "Lab/completed",
    "Lab/gum-end",        "Lab/gum-shrink",     "Lab/gum-start",        "Lab/hit",
    "Lab/lightning",      "Lab/remove"};

// The order must match the Names enum and SOUND_MAP, because one index serves all three: 10 is
// GumStart here and "Lab/gum-start" there. A new sound needs an entry at the same place in each.
const std::vector<const char*>& SoundTester::NameList() {
  static const std::vector<const char*> names = {
      "Break",     "CollisionClay", "CollisionCommon", "CollisionMetal", "CollisionSoft", "CollisionToy", "ComesOff",
      "Completed", "GumEnd",        "GumShrink",       "GumStart",       "Hit",           "Lightning",    "Remove"};
  return names;
}

// The cast to an unsigned type turns a negative value into a huge one, so the single bound check
// covers both ends; Count also gives an empty name.
std::string SoundTester::RawSoundName() const {
  auto i = static_cast<size_t>(soundName);
  return i < SOUND_MAP.size() ? SOUND_MAP[i] : "";
}

Vec3 SoundTester::Position() const { return targetObject ? targetObject->transform()->position() : Vec3(0, 0, 0); }

// The whole text must be a finite number, with trailing spaces allowed: "0.5 " sets 0.5, while
// "0.5x", "inf" and an overflowing "1e99" are refused. ShowState then rewrites the field with the
// volume in force.
void SoundTester::SetVolumeText(const std::string& text) {
  char* endp = nullptr;
  float v = std::strtof(text.c_str(), &endp);
  bool number = endp != text.c_str() && std::isfinite(v);
  while (number && *endp == ' ') ++endp;
  if (number && *endp == '\0') volume = v;
  ShowState();
}

// Maps the slider's 0..1 onto the axis range: with -10..10, a value of 0.75 puts the target at 5.
// The position is read afresh on each change, so the other two axes keep their values.
void SoundTester::BindSlider(Slider* s, int axis) {
  if (!s) return;
  s->onValueChanged.AddListener([this, axis](float value) {
    if (!targetObject) return;
    Transform* t = targetObject->transform();
    Vec3 p = t->position();
    p[axis] = minPosition[axis] + Clamp01(value) * (maxPosition[axis] - minPosition[axis]);
    t->SetPosition(p);
  });
}

// InverseLerp undoes the mapping of BindSlider, so 5 in -10..10 shows as 0.75. If the sliders
// notified here, their listeners would write a clamped position back and pull a target standing
// outside the range onto its edge.
void SoundTester::ShowState() {
  Vec3 p = Position();
  Slider* sliders[3] = {xSlider.get(), ySlider.get(), zSlider.get()};
  for (int axis = 0; axis < 3; ++axis)
    if (sliders[axis] && targetObject)
      sliders[axis]->SetValueWithoutNotify(InverseLerp(minPosition[axis], maxPosition[axis], p[axis]));
  if (volumeInputField) volumeInputField->SetTextWithoutNotify(fmt::format("{}", volume));
  if (randomPitchToggle) randomPitchToggle->SetIsOnWithoutNotify(useRandomPitch);
  if (soundNameDropdown) soundNameDropdown->SetValueWithoutNotify(static_cast<int>(soundName));
}

void SoundTester::Start() {
  BindSlider(xSlider.get(), 0);
  BindSlider(ySlider.get(), 1);
  BindSlider(zSlider.get(), 2);
  if (volumeInputField)
    volumeInputField->onEndEdit.AddListener([this](const std::string& text) { SetVolumeText(text); });
  if (randomPitchToggle) randomPitchToggle->onValueChanged.AddListener([this](bool on) { useRandomPitch = on; });
  if (soundNameDropdown) {
    // Options set in the scene are dropped, so that an option's index equals its Names value.
    soundNameDropdown->ClearOptions();
    soundNameDropdown->AddOptions(std::vector<std::string>(NameList().begin(), NameList().end()));
    soundNameDropdown->onValueChanged.AddListener([this](int v) {
      if (v >= 0 && v < static_cast<int>(Names::Count)) soundName = static_cast<Names>(v);
    });
  }
  // Comes last, when the dropdown already has the options its index refers to.
  ShowState();
}

void SoundTester::PlaySE() {
  if (auto* m = Moldwork::MainSystem::Singleton())
    m->PlaySE(RawSoundName(), volume, false, true, useRandomPitch, 0, false);
}
void SoundTester::PlaySE2() {
  if (auto* m = Moldwork::MainSystem::Singleton()) m->PlaySE2(RawSoundName(), volume, useRandomPitch, false);
}
// The attenuated calls play from the target's position, or from the origin when there is no
// target.
void SoundTester::PlayAttenuationSE() {
  if (auto* m = Moldwork::MainSystem::Singleton())
    m->PlayAttenuationSE(Position(), RawSoundName(), volume, false, true, useRandomPitch, 0, false);
}
void SoundTester::PlayAttenuationSE2() {
  if (auto* m = Moldwork::MainSystem::Singleton())
    m->PlayAttenuationSE2(Position(), RawSoundName(), volume, useRandomPitch, false);
}

void SoundTester::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("targetObject", targetObject);
  ar.Field("xSlider", xSlider);
  ar.Field("ySlider", ySlider);
  ar.Field("zSlider", zSlider);
  ar.Field("volumeInputField", volumeInputField);
  ar.Field("randomPitchToggle", randomPitchToggle);
  ar.Field("soundNameDropdown", soundNameDropdown);
  ar.Field("volume", volume);
  ar.Field("useRandomPitch", useRandomPitch);
  ar.EnumField("soundName", soundName, NameList());
  ar.Field("minPosition", minPosition);
  ar.Field("maxPosition", maxPosition);
}

void RegisterDeveloperToolComponents() {
  ComponentRegistry::Register<Automan>("Automan");
  ComponentRegistry::Register<Information>("Information");
  ComponentRegistry::Register<VolumeSwitcherUI>("VolumeSwitcherUI");
  ComponentRegistry::Register<SoundTester>("SoundTester");
}
