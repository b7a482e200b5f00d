/*
 * Runs a world frame by frame on a headless platform, with input that tests schedule ahead of
 * time. The constructor installs the platform before it makes the world, and the destructor takes
 * them down in the reverse order. Inline input calls stamp an event with the next frame number and
 * queue it in the player, which Step feeds before it runs the world. A global pointer to the
 * current harness lets the free Trace function reach its log.
 */
#include "engine/testing/harness.h"

#include "engine/core/time.h"
#include "engine/platform/input.h"

namespace engine::testing {
namespace {
Harness* g_harness = nullptr;
}

Harness::Harness() : Harness(HarnessOptions{}) {}

// A zero, negative or NaN dt falls back to 1/60 s.
Harness::Harness(const HarnessOptions& o) : dt_(o.dt > 0 ? o.dt : 1.f / 60.f) {
  Time::Reset();
  Time::fixedDeltaTime = dt_;
  Input::Reset();
  PlatformOptions po;
  po.headless = true;
  po.width = o.screenSize.x;
  po.height = o.screenSize.y;
  po.headlessFrameTime = dt_;
  platform_ = CreateHeadlessPlatform(po);
  // A view into the object platform_ owns, so it is valid only until platform_ is reset.
  controls_ = dynamic_cast<HeadlessControls*>(platform_.get());
  controls_->SetRefreshRate(o.refreshRate);
  previousPlatform_ = Platform::Current();
  Platform::SetCurrent(platform_.get());
  world_ = std::make_unique<World>();
  World::SetCurrent(world_.get());
  previousHarness_ = g_harness;
  g_harness = this;
}

Harness::~Harness() {
  world_.reset();  // OnDisable / OnDestroy may still read the platform
  // Done only while this platform is still the current one, so a platform installed later by other
  // code stays in place.
  if (Platform::Current() == platform_.get()) Platform::SetCurrent(previousPlatform_);
  platform_.reset();
  if (g_harness == this) g_harness = previousHarness_;
  Input::Reset();
  Time::Reset();
}

Harness* Harness::Current() { return g_harness; }

void Harness::Step(int n) {
  for (int i = 0; i < n; ++i) {
    Input::BeginFrame();
    platform_->PollEvents();
    // The count rises inside Frame, so the coming frame is count + 1, the same number Next stamps:
    // after 3 frames, Down queues for frame 4 and this call feeds 4.
    player_.Feed(world_->frameCount() + 1, platform_->screenSize());
    if (beforeFrame) beforeFrame();
    world_->Frame(platform_->FrameTime());
  }
}

// pred is first asked after one frame has run, so a maxFrames of 0 gives false without asking it.
bool Harness::StepUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    Step();
    if (pred()) return true;
  }
  return false;
}

InputScriptEvent Harness::Next(InputScriptEvent::Kind k) const {
  InputScriptEvent e;
  e.kind = k;
  e.frame = world_->frameCount() + 1;
  return e;
}

void Harness::Down(Vec2 fraction, int pointer, bool touch) {
  auto e = Next(InputScriptEvent::Kind::Down);
  e.position = fraction;
  e.pointer = pointer;
  e.touch = touch;
  player_.Add(std::move(e));
}

void Harness::Move(Vec2 fraction, int pointer) {
  auto e = Next(InputScriptEvent::Kind::Move);
  e.position = fraction;
  e.pointer = pointer;
  player_.Add(std::move(e));
}

void Harness::Up(Vec2 fraction, int pointer) {
  auto e = Next(InputScriptEvent::Kind::Up);
  e.position = fraction;
  e.pointer = pointer;
  player_.Add(std::move(e));
}

void Harness::Key(std::string_view name) {
  auto e = Next(InputScriptEvent::Kind::Key);
  e.key = name;
  player_.Add(std::move(e));
}

void Harness::KeyDown(std::string_view name) {
  auto e = Next(InputScriptEvent::Kind::KeyDown);
  e.key = name;
  player_.Add(std::move(e));
}

void Harness::KeyUp(std::string_view name) {
  auto e = Next(InputScriptEvent::Kind::KeyUp);
  e.key = name;
  player_.Add(std::move(e));
}

void Harness::At(InputScriptEvent e) { player_.Add(std::move(e)); }

void Harness::Play(const InputScript& script) {
  for (const auto& e : script.events()) player_.Add(e);
}

void Harness::Play(std::string_view jsonLines) { Play(InputScript::Parse(jsonLines, "<inline script>")); }

Vec2 Harness::Pixels(Vec2 fraction) const {
  IVec2 s = platform_->screenSize();
  return fraction * Vec2(float(s.x), float(s.y));
}

std::string Harness::Joined(std::string_view separator) const {
  std::string out;
  for (size_t i = 0; i < log.size(); ++i) {
    if (i) out += separator;
    out += log[i];
  }
  return out;
}

void Trace(std::string text) {
  if (g_harness) g_harness->Trace(std::move(text));
}

}  // namespace engine::testing
