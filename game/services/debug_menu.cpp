/*
 * Connects developer input and displays to the running game. Pointer evaluations reach
 * HiddenCommand through Raycast, and a completed tap code calls onMatch, which its owner supplies.
 * DebugMenuBase needs ManualStart first: it stores the service, sets the switches and attaches the
 * handlers, which then pass clicks and toggles on to the service, the main camera or the kumite
 * unit. FpsView smooths frame times in Update and turns them into text only while visible.
 * DebugText builds its mesh from a background quad and one quad per printable byte.
 */
#include "game/services/debug_menu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/abtests/ab_test_manager.h"
#include "game/abtests/ab_test_units.h"
#include "game/core/main_system.h"
#include "game/core/utils.h"
#include "game/services/system_service.h"
#include "sdk/settings.h"

namespace Corvel {

using HyperCasual::SystemService;

namespace {

engine::IVec2 RenderResolution() { return engine::QualitySettings::RenderSizeFor(Moldwork::Utils::ScreenSize()); }

// The kumite unit taking part: the main system's, or (a service scene without one) the first
// A/B manager's in the scene.
KumiteTest* KumiteUnit() {
  // Looked up afresh on each call and null when neither source has the unit or there is no current
  // world, so callers must check the result.
  KumiteTest* unit = nullptr;
  if (Moldwork::MainSystem::TryGetTestUnit(unit)) return unit;
  if (engine::World* w = engine::World::Current())
    for (AbTestManager* m : w->FindObjectsOfType<AbTestManager>())
      if (m->TryGetTestUnit(unit)) return unit;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- hidden command

void HiddenCommand::Serialize(engine::Archive& ar) {
  engine::BaseRaycaster::Serialize(ar);
  ar.Field("camera", camera);
}

void HiddenCommand::Awake() { ReloadPassword(); }

void HiddenCommand::ReloadPassword() {
  std::optional<std::string> fromSettings = sdk::Settings::Current().tapCodePassword();
  password_ = fromSettings && !fromSettings->empty() ? *fromSettings : std::string(PLACEHOLDER);
  // Blanks as many as the code has characters: a four-digit code needs four taps after a reload,
  // because earlier taps are forgotten here.
  word.assign(password_.size(), ' ');
}

engine::Camera* HiddenCommand::eventCamera() const { return camera ? camera.get() : engine::Camera::main(); }

// The cells count from the origin of the pointer coordinates, x first. On a 300 x 600 screen the
// point (250, 100) gives column 2 and row 0, so cell 3. floor matters for points just outside: x =
// -10 gives -0.1 and column -1, which is rejected, where a plain cast would round to column 0.
int HiddenCommand::CellOf(engine::Vec2 p, engine::IVec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return 0;
  const int column = static_cast<int>(std::floor(p.x * 3.f / static_cast<float>(screen.x)));
  const int row = static_cast<int>(std::floor(p.y * 3.f / static_cast<float>(screen.y)));
  if (column < 0 || column > 2 || row < 0 || row > 2) return 0;
  return 1 + column + 3 * row;
}

void HiddenCommand::Evaluate(const engine::PointerEventData& e) {
  if (!down && e.eligibleForClick) {
    engine::IVec2 screen = Moldwork::Utils::ScreenSize();
    if (engine::Camera* cam = eventCamera()) screen = {cam->pixelWidth(), cam->pixelHeight()};
    const int cell = CellOf(e.position, screen);
    // Until ReloadPassword has sized it, word is empty and taps are ignored; otherwise the push
    // below would grow it from nothing.
    if (cell > 0 && !word.empty()) {
      // A sliding window of the latest taps, so a wrong start needs no reset. With the code "123",
      // the taps 9, 1, 2, 3 leave "912" after the third and "123" after the fourth, which matches.
      word.erase(0, 1);
      word.push_back(static_cast<char>('0' + cell));
      if (word == password_ && onMatch) onMatch();
    }
  }
  // Updated on each evaluation, even if the press was not counted, so holding the pointer adds no
  // further taps and the next one needs a release to be seen first.
  down = e.pressed;
}

// Adds nothing to the result list, so this raycaster only listens and does not become the target
// of a press meant for the UI.
void HiddenCommand::Raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>&) {
  Evaluate(eventData);
}

// ---------------------------------------------------------------- FPS view

void FpsView::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("text", text);
  ar.Field("background", background);
  ar.Field("spikePower", spikePower);
  ar.Field("interpolation", interpolation);
}

void FpsView::Show(SystemService* s) {
  systemService.Reset(s);
  if (text) text->SetEnabled(true);
  if (background) background->SetEnabled(true);
}

// Switches off only the two graphics, not the view itself, so Update can go on smoothing and the
// numbers are current when the overlay returns.
void FpsView::Hide() {
  if (text) text->SetEnabled(false);
  if (background) background->SetEnabled(false);
}

bool FpsView::Visible() const { return text && text->enabled(); }

void FpsView::Step(float dt) {
  const float t = std::clamp(interpolation, 0.f, 1.f);
  // Averaging a power of the time makes long frames dominate: at power 8 a frame twice as long
  // weighs 256 times as much. Format takes the root to get back to seconds.
  const float powered = std::pow(dt, spikePower);
  if (!seen_) {
    frameTime = dt;
    frameTimePowered = powered;
    seen_ = true;
  } else {
    // Moves the mean a fixed share towards the new frame. At 0.05, a mean of 0.016 s and a frame
    // of 0.036 s give 0.017 s.
    frameTime += (dt - frameTime) * t;
    frameTimePowered += (powered - frameTimePowered) * t;
  }
}

std::string FpsView::Format() const {
  const float average = frameTime > 0 ? 1.f / frameTime : 0.f;
  // Undoes the power from Step. After a steady 60 frames per second, a single frame of 1/30 s at
  // the default settings gives an average of about 57.1 but a spike value of about 43.2.
  const float spikeTime = frameTimePowered > 0 ? std::pow(frameTimePowered, 1.f / spikePower) : 0.f;
  // A tiny step raised to the power can underflow to 0 in single precision; zero and non-finite
  // times read as 0 here rather than as an infinite rate.
  const float spike = spikeTime > 0 && std::isfinite(spikeTime) ? 1.f / spikeTime : 0.f;
  const engine::IVec2 size = RenderResolution();
  SystemService* s = systemService.get();
  return fmt::format("AVG: {0:.1f}\nSPK: {1:.1f}\n{2:.0f}x{3:.0f}({4})\nadT: {5:.1f}\naa{6} cs{7}", average, spike,
                     static_cast<float>(size.x), static_cast<float>(size.y), s ? s->ScreenDpi() : 0.f,
                     s ? s->InterstitialTimer() : 0.f, s ? s->MsaaSamples() : 1, s && s->ShadowCascaded() ? "1" : "0");
}

void FpsView::Update() {
  Step(engine::Time::unscaledDeltaTime);
  if (Visible()) text->SetText(Format());
}

// ---------------------------------------------------------------- debug menu

void DebugMenuBase::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("visibleRoot", visibleRoot);
  ar.Field("versionsText", versionsText);
  ar.Field("resolutionText", resolutionText);
  ar.Field("testGroupText", testGroupText);
  ar.Field("errorText", errorText);
  ar.Field("fpsToggle", fpsToggle);
  ar.Field("lvMoveToggle", lvMoveToggle);
  ar.Field("postEffectToggle", postEffectToggle);
  ar.Field("kumiteToggle", kumiteToggle);
  ar.Field("mediationDebuggerButton", mediationDebuggerButton);
  ar.Field("creativeDebuggerButton", creativeDebuggerButton);
  ar.Field("resetSaveDataButton", resetSaveDataButton);
  ar.Field("closeButton", closeButton);
  ar.Field("inAppReviewButton", inAppReviewButton);
}

// Call once per menu: handlers are added and none are removed, so a second call would make each
// click and toggle act twice.
void DebugMenuBase::ManualStart(SystemService* s) {
  systemService.Reset(s);
  // The switches are set silently and before their handlers are attached, so showing the starting
  // state changes nothing in the game.
  if (fpsToggle) fpsToggle->SetIsOnWithoutNotify(false);
  if (lvMoveToggle) lvMoveToggle->SetIsOnWithoutNotify(false);
  if (postEffectToggle) postEffectToggle->SetIsOnWithoutNotify(true);
  KumiteTest* kumite = KumiteUnit();
  if (kumiteToggle) kumiteToggle->SetIsOnWithoutNotify(kumite && kumite->AssignedCase() == "On");
  engine::Ref<DebugMenuBase> self(this);
  auto on = [self](void (DebugMenuBase::*fn)()) {
    // The handle is tested when the event fires, not when the handler is made, so a widget that
    // outlives the menu does not call into it.
    return [self, fn] {
      if (self) (self.get()->*fn)();
    };
  };
  auto toggled = [self](void (DebugMenuBase::*fn)(bool)) {
    return [self, fn](bool v) {
      if (self) (self.get()->*fn)(v);
    };
  };
  if (fpsToggle) fpsToggle->onValueChanged.AddListener(toggled(&DebugMenuBase::OnToggleFpsView));
  if (lvMoveToggle) lvMoveToggle->onValueChanged.AddListener(toggled(&DebugMenuBase::OnToggleLvMove));
  if (postEffectToggle) postEffectToggle->onValueChanged.AddListener(toggled(&DebugMenuBase::OnTogglePostEffect));
  if (kumiteToggle) kumiteToggle->onValueChanged.AddListener(toggled(&DebugMenuBase::OnToggleKumite));
  if (mediationDebuggerButton)
    mediationDebuggerButton->onClick.AddListener(on(&DebugMenuBase::OnClickMediationDebugger));
  if (creativeDebuggerButton) creativeDebuggerButton->onClick.AddListener(on(&DebugMenuBase::OnClickCreativeDebugger));
  if (resetSaveDataButton) resetSaveDataButton->onClick.AddListener(on(&DebugMenuBase::OnClickResetSaveData));
  if (closeButton) closeButton->onClick.AddListener(on(&DebugMenuBase::OnClickClose));
  if (inAppReviewButton) inAppReviewButton->onClick.AddListener(on(&DebugMenuBase::OnClickInAppReview));
  UpdateAbTestText();
  Hide();
}

std::string DebugMenuBase::VersionsText(int buildVersion) {
  const std::string version =
      fmt::format("{}.{}.{}", buildVersion / 10000, buildVersion / 100 % 100, buildVersion % 100);
  return fmt::format("app: {0}\nbuild: {1}\n", version, buildVersion) + "engine: gumlab " + version;
}

void DebugMenuBase::Show() {
  if (visibleRoot) visibleRoot->SetActive(true);
  if (versionsText) versionsText->SetText(VersionsText(systemService ? systemService->BuildVersion : 0));
  // Refreshed at once, because Update could otherwise leave an old size on show for up to 64
  // frames.
  UpdateResolutionText();
}

void DebugMenuBase::Hide() {
  if (visibleRoot) visibleRoot->SetActive(false);
}

bool DebugMenuBase::Visible() const { return visibleRoot && visibleRoot->activeSelf(); }

void DebugMenuBase::UpdateResolutionText() {
  if (!resolutionText) return;
  const engine::IVec2 size = RenderResolution();
  resolutionText->SetText(fmt::format("{0:.0f} x {1:.0f} {2}dpi", static_cast<float>(size.x),
                                      static_cast<float>(size.y), systemService ? systemService->ScreenDpi() : 0.f));
}

void DebugMenuBase::UpdateAbTestText() {
  if (!testGroupText) return;
  std::string s;
  const std::vector<std::string>* values = systemService ? &systemService->saveData().testGroupValues : nullptr;
  for (int i = 0; i < AB_TEST_SLOTS; ++i) {
    // The list may be missing or shorter than the slot count; such slots print their number with a
    // blank value, so the text keeps the same number of lines.
    const std::string value = values && i < static_cast<int>(values->size()) ? (*values)[i] : std::string();
    s += fmt::format("{0}: {1}\n", i, value);
  }
  testGroupText->SetText(s);
}

void DebugMenuBase::Update() {
  // Runs on one frame in 64, about once a second at 60 frames per second, so a new error may take
  // that long to appear.
  if (engine::Time::frameCount % 64 != 0) return;
  UpdateResolutionText();
  if (errorText && systemService) errorText->SetText(systemService->LastError);
}

void DebugMenuBase::OnClickMediationDebugger() {
  if (systemService) systemService->ShowMediationDebugger();
  engine::Log::Info("Show MediationDebugger");
}

void DebugMenuBase::OnClickCreativeDebugger() {
  if (systemService) systemService->ShowCreativeDebugger();
  engine::Log::Info("Show CreativeDebugger");
}

void DebugMenuBase::OnClickResetSaveData() {
  if (systemService) systemService->ResetSaveData();
  // The slots are read from the save data, so they are printed again after the reset; the old
  // values would stay on screen otherwise.
  UpdateAbTestText();
}

void DebugMenuBase::OnClickInAppReview() {
  if (systemService) systemService->RequestInAppReviewForDebug();
}

void DebugMenuBase::OnToggleFpsView(bool on) {
  if (systemService) systemService->SetEnableFpsView(on);
}

void DebugMenuBase::OnToggleLvMove(bool on) {
  if (systemService) systemService->SetEnableLevelMoveDebug(on);
}

void DebugMenuBase::OnTogglePostEffect(bool on) {
  // Written straight to the current main camera and kept nowhere else, so a camera that becomes
  // the main one later has its own setting.
  if (engine::Camera* cam = engine::Camera::main()) cam->renderPostProcessing = on;
}

void DebugMenuBase::OnToggleKumite(bool on) {
  KumiteTest* kumite = KumiteUnit();
  if (!kumite) return;
  kumite->Assign(on ? "On" : "Off");
  // Logs the case the unit reports after the assignment, not the one asked for.
  engine::Log::Info("Kumite " + kumite->AssignedCase());
}

}  // namespace Corvel

namespace Corvel::HyperCasual {

// ---------------------------------------------------------------- debug text

void DebugText::Serialize(engine::Archive& ar) {
  engine::Graphic::Serialize(ar);
  ar.Field("fontTexture", fontTexture);
  ar.Field("backGroundColor", backGroundColor);
  ar.Field("text", text_);
  ar.Field("charWidth", charWidth);
  ar.Field("charSpace", charSpace);
  ar.Field("lineHeight", lineHeight);
  ar.Field("margin", margin);
  // Reading fills the fields directly and bypasses SetText, so the mesh has to be marked for
  // rebuilding here.
  if (ar.reading()) SetVerticesDirty();
}

void DebugText::SetText(std::string t) {
  // Callers may set the text every frame; an unchanged string costs no mesh rebuild.
  if (t == text_) return;
  text_ = std::move(t);
  SetVerticesDirty();
}

void DebugText::BuildMesh(std::vector<engine::MeshPart>& parts) {
  parts.resize(2);
  engine::RectTransform* rt = rectTransform();
  const engine::Rect r = rt->rect();
  const float W = r.width, H = r.height;
  const engine::Vec2 pivot = rt->pivot();

  // Background (plain white texture, tinted by its own colour).
  parts[0].texture = nullptr;
  // The parts can come back from an earlier build, so each mesh is emptied first; otherwise old
  // quads would pile up under the new ones.
  parts[0].mesh.Clear();
  parts[0].mesh.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, backGroundColor);

  // Glyphs from the 16 x 16 atlas, tinted by the graphic's colour.
  if (fontTexture) fontTexture->filterMode = engine::FilterMode::Point;
  parts[1].texture = fontTexture;
  engine::VertexHelper& vh = parts[1].mesh;
  vh.Clear();
  const engine::Color tint = color();
  const float x0 = -pivot.x * W + margin;
  float x = x0;
  float y = pivot.y * H - margin;
  constexpr float cell = 1.f / 16.f;
  // Read as unsigned, since a signed char from 128 up would be negative and give a negative column
  // and row.
  for (unsigned char c : text_) {
    if (c == '\n') {
      y -= lineHeight;
      x = x0;
      continue;
    }
    // Spaces and control characters get no quad but still move the pen below, so columns stay
    // aligned; without a font texture just the background is drawn.
    if (c > ' ' && fontTexture) {
      // The font texture is a 16 x 16 grid of glyphs in code order.
      const int column = c % 16;
      const int row = c / 16;
      const float u = static_cast<float>(column) * cell;
      // Rows count down from the top of the atlas while v grows upwards. 'A' (65) is column 1, row
      // 4: u starts at 0.0625, and v runs from 0.6875 to 0.75.
      const float vTop = 1.f - static_cast<float>(row) * cell;
      // A glyph is twice as tall as it is wide: the default width of 16 gives a height of 32,
      // which leaves 4 units between lines at the default line height of 36.
      vh.AddQuad({x, y - 2.f * charWidth}, {x + charWidth, y}, {u, vTop - cell}, {u + cell, vTop}, tint);
    }
    x += charWidth + charSpace;
  }
}

}  // namespace Corvel::HyperCasual
