/*
 * Plays shipped levels headlessly inside tests: a session boots the main scene at a chosen level,
 * a plan of waits, links and snips is turned into pointer events, and a tracker logs where the
 * bodies went. Plan steps name bodies, whose current positions are projected through the main
 * camera to screen fractions and queued on the harness for the next frame. The game's own input
 * code then acts on them, and the runner checks the link manager's list afterwards. Preferences,
 * run statistics and the random seed are process-wide, so each session resets them before building
 * its harness. A session must outlive the runners and trackers that refer to it.
 */
#include "tests/game/levels/level_play.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/modules.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/core/event_emitter.h"
#include "game/core/main_system.h"
#include "game/core/run_stats.h"
#include "game/links/links.h"

using namespace engine;

namespace levels {

std::string SourcePath(const std::string& relative) { return std::string(GUMLAB_CONTENT) + "/../" + relative; }
// Plans and solutions are numbered from 1 with three digits, while LevelSession takes an index
// from 0: plan 7 is Level_007 and is played in LevelSession(6).
std::string PlanPath(int number) { return SourcePath(fmt::format("tools/levels/plans/Level_{:03d}.json", number)); }
std::string SolutionPath(int number) {
  return SourcePath(fmt::format("tests/e2e/solutions/Level_{:03d}.jsonl", number));
}

// Throws when the file cannot be opened, and the parser throws on malformed JSON, so a caller
// never gets an empty plan in place of a broken one.
Json LoadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Json::parse(in);
}

std::vector<std::string> LevelList() {
  return LoadJson(std::string(GUMLAB_CONTENT) + "/Data/LevelMasterData.json")
      .at("leveList")
      .get<std::vector<std::string>>();
}

int LevelCount() { return static_cast<int>(LevelList().size()); }

std::string ScratchDir() { return ::testing::TempDir() + "gumlab-levels-" + std::to_string(::getpid()); }

// The content path is set again on every call; the scratch folders, the settings copy and the
// registration happen once per process, so later sessions share the same folders.
void RegisterAll() {
  Paths::SetContent(GUMLAB_CONTENT);
  static bool done = false;
  if (done) return;
  done = true;
  // Saves, analytics lines and settings of the services go to a scratch folder, not the user's;
  // one per process, since ctest runs the level cases side by side and a settings file being
  // rewritten by one of them reads as broken JSON in another.
  std::string scratch = ScratchDir();
  Paths::SetData(scratch + "/data");
  Paths::SetConfig(scratch + "/config");
  Paths::EnsureDir(Paths::data());
  Paths::EnsureDir(Paths::config());
  // A first start of the game seeds its settings from the shipped example; so does this one.
  std::ifstream example(Paths::Join(Paths::content(), "Settings/settings.example.json"), std::ios::binary);
  std::ofstream(Paths::Join(Paths::config(), "settings.json"), std::ios::binary | std::ios::trunc) << example.rdbuf();
  gumlab::RegisterEverything();
}

// With storedLevelIndex the saved progress and the level played differ: (4, size, 2) saves 2 but
// starts level index 4. Without it the saved index alone picks the level.
LevelSession::LevelSession(int levelIndex, IVec2 screen, std::optional<int> storedLevelIndex) {
  RegisterAll();
  Prefs::ResetForTest();
  Prefs::SetInt("LevelIndex", storedLevelIndex.value_or(levelIndex));
  if (storedLevelIndex) Moldwork::MainSystem::StartAtLevel(levelIndex, true);
  Random::InitState(1);
  Moldwork::EventEmitter::Singleton().Clear();
  Moldwork::MainSystem::isInSlowMotion = false;
  Moldwork::ResetRunStats();
  // Subscribed before the harness and the scene exist, so that errors logged while they start are
  // counted too.
  logId_ = Log::Subscribe([this](const std::string& text, const std::string&, LogKind k) {
    if (k == LogKind::Error || k == LogKind::Exception) {
      ++errors_;
      // Every error is counted, but only the first ten texts are kept.
      if (errorLines_.size() < 10) errorLines_.push_back(text);
    }
  });
  engine::testing::HarnessOptions options;
  // A size with a zero or negative side leaves the harness's default screen in place.
  if (screen.x > 0 && screen.y > 0) options.screenSize = screen;
  h_ = std::make_unique<engine::testing::Harness>(options);
  if (!InstantiatePath("Scenes/Main")) Log::Error("the main scene did not start");
}

LevelSession::~LevelSession() {
  // The harness goes first, while the log subscription is still live, so errors during teardown
  // still reach a valid session. Unsubscribing matters because the callback holds this session's
  // pointer; clearing the start level keeps it from leaking into the next session.
  h_.reset();
  Moldwork::MainSystem::ClearStartLevel();
  Log::Unsubscribe(logId_);
}

GumManager* LevelSession::gum() const {
  auto all = h_->world().FindObjectsOfType<GumManager>();
  return all.empty() ? nullptr : all.front();
}

Transform* LevelSession::levelRoot() const {
  auto all = h_->world().FindObjectsOfType<Moldwork::LocalLevel>();
  return all.empty() ? nullptr : all.front()->transform();
}

// The manager is looked up afresh at each check because it may not exist in the first frames. Its
// link pool being set is what counts as ready; false means maxFrames ran out.
bool LevelSession::WaitForLevel(int maxFrames) {
  return h_->StepUntil([this] { return gum() && gum()->linkPool; }, maxFrames);
}

namespace {
// Depth first, parent before children, and the starting transform itself can match. Where names
// repeat, the first one in child order wins.
Transform* FindDeep(Transform* t, const std::string& name) {
  if (!t) return nullptr;
  if (t->gameObject()->name() == name) return t;
  for (Transform* c : t->children())
    if (Transform* f = FindDeep(c, name)) return f;
  return nullptr;
}
}  // namespace

// "A/B": B found inside the first A, for bodies whose own names repeat (the blocks of two golems).
Rigidbody* LevelSession::Body(const std::string& name) const {
  Transform* t = levelRoot();
  // Each segment is searched below the previous match. For "Golem/ChestBlock" the slash is at 5,
  // so "Golem" is sought from the level root, then start becomes 6 and "ChestBlock" is sought
  // inside it. A segment that is not found makes t null and ends the loop.
  for (size_t start = 0; t;) {
    const size_t slash = name.find('/', start);
    t = FindDeep(t, name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return t ? t->gameObject()->GetComponent<Rigidbody>() : nullptr;
}

int LevelSession::completed() const { return Moldwork::GetRunStats().levelsCompleted; }

namespace {

const char* KindName(InputScriptEvent::Kind k) {
  switch (k) {
    case InputScriptEvent::Kind::Down:
      return "down";
    case InputScriptEvent::Kind::Move:
      return "move";
    case InputScriptEvent::Kind::Up:
      return "up";
    default:
      return "key";
  }
}

// Carries one plan through one session. With a committed script, next_ walks its events in step
// with those the plan produces, and both are compared as they go.
class Runner {
 public:
  Runner(LevelSession& s, const InputScript* committed, float tolerance)
      : s_(s), h_(s.harness()), committed_(committed), tolerance_(tolerance) {}

  PlanResult result;

  void Run(const Json& plan) {
    result.framesAfter = plan.value("framesAfter", 360);
    for (const Json& step : plan.at("steps")) {
      // A problem stops the plan before its next step, since later steps build on the links of
      // earlier ones. The step that failed still runs on to its own end where it can.
      if (!result.problems.empty()) return;
      if (step.contains("wait")) {
        h_.Step(step["wait"].get<int>());
      } else if (step.contains("link")) {
        Link(step["link"][0], step["link"][1], step.value("dragFrames", 16));
      } else if (step.contains("snip")) {
        Snip(step["snip"][0].get<std::string>(), step["snip"][1].get<std::string>(), step.value("holdFrames", 6));
      } else {
        Problem("unknown plan step " + step.dump());
      }
    }
    if (committed_ && next_ < committed_->events().size())
      Problem(fmt::format("the committed script has {} events more than the plan gives",
                          committed_->events().size() - next_));
  }

 private:
  void Problem(std::string p) { result.problems.push_back(std::move(p)); }

  // Screen position as fractions of the width and height, so (540, 1440) on 1080 x 1920 gives
  // (0.5, 0.75). Without a camera it falls back to the centre.
  Vec2 Fraction(const Vec3& world) {
    Camera* cam = Camera::main();
    if (!cam) return {0.5f, 0.5f};
    Vec3 s = cam->WorldToScreenPoint(world);
    IVec2 size = h_.platform().screenSize();
    return {s.x / static_cast<float>(size.x), s.y / static_cast<float>(size.y)};
  }

  // Gives the target's position at this moment only. Bodies move between frames, so callers aim
  // again before each event; "local" offsets follow the body's rotation and scale.
  std::optional<Vec3> Aim(const Json& target) {
    std::string name = target.at("body").get<std::string>();
    Rigidbody* b = s_.Body(name);
    if (!b) {
      Problem("no body named " + name);
      return std::nullopt;
    }
    if (target.contains("local")) {
      auto l = target["local"];
      return b->transform()->TransformPoint(Vec3(l[0].get<float>(), l[1].get<float>(), l[2].get<float>()));
    }
    return b->transform()->position();
  }

  // One event for the next frame: formatted as the script file holds it, parsed back, checked
  // against the committed script and played.
  void Emit(InputScriptEvent::Kind kind, Vec2 at) {
    // Stamped for the coming frame, so the caller has to step the harness before the event takes
    // effect.
    int64_t frame = h_.frame() + 1;
    std::string line =
        fmt::format(R"({{"frame": {}, "event": "{}", "x": {:.4f}, "y": {:.4f}}})", frame, KindName(kind), at.x, at.y);
    // Read back the way the script parser reads it (a JSON double, then float).
    Json j = Json::parse(line);
    InputScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.position = Vec2(float(j["x"].get<double>()), float(j["y"].get<double>()));
    if (committed_) {
      if (next_ >= committed_->events().size()) {
        Problem("the committed script ends before the plan's event " + line);
        return;
      }
      // The index advances even on a mismatch, so one differing event does not shift the
      // comparison of those after it. In the message next_ is therefore the event's number counted
      // from 1.
      const InputScriptEvent& c = committed_->events()[next_++];
      if (c.frame != e.frame || c.kind != e.kind || glm::length(c.position - e.position) > tolerance_)
        Problem(fmt::format("event {} of the committed script (frame {}, {}, {:.4f} {:.4f}) differs from the plan's {}",
                            next_, c.frame, KindName(c.kind), c.position.x, c.position.y, line));
      // The committed event is what gets played, even where it differs from the plan within
      // tolerance, so the run proves the script itself. The recorded line is rebuilt to match.
      e = c;
      line = fmt::format(R"({{"frame": {}, "event": "{}", "x": {:.4f}, "y": {:.4f}}})", c.frame, KindName(c.kind),
                         c.position.x, c.position.y);
    }
    h_.At(e);
    result.lines.push_back(line);
  }

  // A figure is one target: a press or a release aimed at its head that lands on the hand
  // it has raised in fright still holds the figure.
  static bool Is(const Rigidbody* body, Rigidbody* wanted) {
    if (!body || !wanted) return false;
    if (body == wanted) return true;
    auto* figure = wanted->GetComponentInParent<FragileRagdoll>();
    return figure && body->GetComponentInParent<FragileRagdoll>() == figure;
  }

  // The order of the two ends does not matter: a link dragged from b to a counts as well.
  static bool Joins(const GumManager::LinkData& l, Rigidbody* a, Rigidbody* b) {
    return (Is(l.RigidbodyA.get(), a) && Is(l.RigidbodyB.get(), b)) ||
           (Is(l.RigidbodyA.get(), b) && Is(l.RigidbodyB.get(), a));
  }

  void Link(const Json& from, const Json& to, int dragFrames) {
    GumManager* gm = s_.gum();
    Rigidbody* a = s_.Body(from.at("body").get<std::string>());
    Rigidbody* b = s_.Body(to.at("body").get<std::string>());
    auto pa = Aim(from);
    auto pb = Aim(to);
    if (!gm || !pa || !pb) return;
    size_t before = gm->links.size();
    Vec2 start = Fraction(*pa);
    Emit(InputScriptEvent::Kind::Down, start);
    h_.Step(1);
    // Checked after the step, because the press is handled during that frame. A wrong hold is
    // noted but the drag continues, so the finger is still lifted.
    if (!gm->keepHit || !Is(gm->keepHit->rigidbody.get(), a))
      Problem(fmt::format(
          "the press for {} does not hold it (it holds {})", from.dump(),
          gm->keepHit && gm->keepHit->rigidbody ? gm->keepHit->rigidbody->gameObject()->name() : "nothing"));
    // Down and Up are dragFrames frames apart. With 16, f runs from 1 to 15 and the finger moves
    // at 2, 4, ... 14, from 0.125 to 0.875 of the way; with 2 there is no move in between.
    dragFrames = std::max(dragFrames, 2);
    for (int f = 1; f < dragFrames; ++f) {
      if (f % 2 == 0) {
        // The target may be moving, so each move heads for where it is now, while the start stays
        // where the press landed.
        pb = Aim(to);
        if (!pb) return;
        float t = static_cast<float>(f) / static_cast<float>(dragFrames);
        Emit(InputScriptEvent::Kind::Move, glm::mix(start, Fraction(*pb), t));
      }
      h_.Step(1);
    }
    pb = Aim(to);
    if (!pb) return;
    // Read before the release is played, so a failure can report what the finger was over while
    // still down.
    std::string under = !gm->currentHit || !gm->currentHit->collider ? "nothing"
                        : gm->currentHit->rigidbody                  ? gm->currentHit->rigidbody->gameObject()->name()
                                                    : gm->currentHit->collider->gameObject()->name() + " (no body)";
    Emit(InputScriptEvent::Kind::Up, Fraction(*pb));
    h_.Step(1);
    // Exactly one new link, last in the list, must join the two; a link to something in between
    // fails here.
    if (gm->links.size() != before + 1 || !Joins(*gm->links.back(), a, b))
      Problem(fmt::format("the drag from {} to {} made no link between them (the finger was over {})", from.dump(),
                          to.dump(), under));
  }

  void Snip(const std::string& na, const std::string& nb, int holdFrames) {
    GumManager* gm = s_.gum();
    Rigidbody* a = s_.Body(na);
    Rigidbody* b = s_.Body(nb);
    if (!gm || !a || !b) {
      Problem("snip: no body " + (a ? nb : na));
      return;
    }
    // Looked up anew at each call: the gum's ends move with their bodies, and an empty result also
    // tells that the gum is gone.
    auto middle = [&]() -> std::optional<Vec3> {
      for (auto& l : gm->links)
        if (Joins(*l, a, b) && l->LineRenderer)
          return (l->LineRenderer->GetPosition(0) + l->LineRenderer->GetPosition(1)) * 0.5f;
      return std::nullopt;
    };
    auto m = middle();
    if (!m) {
      Problem("snip: no gum between " + na + " and " + nb);
      return;
    }
    size_t before = gm->links.size();
    Emit(InputScriptEvent::Kind::Down, Fraction(*m));
    // At least one frame must pass, or the press and the release would carry the same frame
    // number. With 6, the release comes six frames after the press.
    h_.Step(std::max(holdFrames, 1));
    // If the gum vanished during the hold, the last known point is used so that the finger still
    // lifts.
    if (auto again = middle()) m = again;
    Emit(InputScriptEvent::Kind::Up, Fraction(*m));
    h_.Step(1);
    // One link fewer, and none left between the pair: two gums between the same bodies, or another
    // gum lost in the same frames, count as a failure.
    if (middle() || gm->links.size() + 1 != before)
      Problem("the tap did not remove the gum between " + na + " and " + nb);
  }

  LevelSession& s_;
  engine::testing::Harness& h_;
  const InputScript* committed_;
  float tolerance_;
  size_t next_ = 0;
};

}  // namespace

// The set of bodies is fixed here, so build the tracker after the level is up. Kinematic bodies
// are left out unless they carry ReleaseByLink.
BodyTracker::BodyTracker(LevelSession& session) : s_(session) {
  if (Transform* root = s_.levelRoot())
    for (Rigidbody* b : root->gameObject()->GetComponentsInChildren<Rigidbody>()) {
      if (b->isKinematic() && !b->GetComponent<ReleaseByLink>()) continue;
      Track t;
      t.name = b->gameObject()->name();
      t.body = b;
      tracks_.push_back(std::move(t));
    }
  // Built while frame() reads 100, it records nothing until frame() reads 101.
  firstFrame_ = s_.harness().frame() + 1;
  // The hook runs before each frame, so it records the state the frame before left.
  previous_ = s_.harness().beforeFrame;
  s_.harness().beforeFrame = [this] {
    if (previous_) previous_();
    if (s_.harness().frame() >= firstFrame_) Record();
  };
}

// Puts back the hook found at construction. Nested trackers must therefore go in reverse order of
// creation, and before their session.
BodyTracker::~BodyTracker() { s_.harness().beforeFrame = previous_; }

const BodyTracker::Track* BodyTracker::Find(const std::string& name) const {
  for (const Track& t : tracks_)
    if (t.name == name) return &t;
  return nullptr;
}

void BodyTracker::Record() {
  for (Track& t : tracks_) {
    Rigidbody* b = t.body.get();
    // A body that is gone keeps the track gathered so far; its path just stops growing.
    if (!b) continue;
    Bounds box;
    bool any = false;
    for (Collider* c : b->gameObject()->GetComponentsInChildren<Collider>()) {
      // Triggers have no solid surface, so they do not widen the box.
      if (c->isTrigger()) continue;
      if (!any)
        box = c->bounds();
      else
        box.Encapsulate(c->bounds());
      any = true;
    }
    if (!any) box.center = b->transform()->position();
    // Strictly higher only, so topFrame is the first frame that reached the peak.
    if (box.max().y > t.top) {
      t.top = box.max().y;
      t.topFrame = s_.harness().frame();
    }
    t.bottom = std::min(t.bottom, box.min().y);
    t.left = std::min(t.left, box.min().x);
    t.right = std::max(t.right, box.max().x);
    t.path.push_back(b->transform()->position());
    Camera* cam = Camera::main();
    // World extents and the path are kept without a camera; only the screen extents miss this
    // frame.
    if (!cam) continue;
    const IVec2 size = s_.harness().platform().screenSize();
    // The bits of corner choose the signs: 5 (binary 101) is +x, -y, +z. All eight are projected
    // because under perspective the nearer corners land farther from the centre than the far ones.
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 c = box.center + box.extents * Vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
      Vec3 sp = cam->WorldToScreenPoint(c);
      float x = sp.x / static_cast<float>(size.x), y = sp.y / static_cast<float>(size.y);
      t.screenTop = std::max(t.screenTop, y);
      t.screenBottom = std::min(t.screenBottom, y);
      t.screenLeft = std::min(t.screenLeft, x);
      t.screenRight = std::max(t.screenRight, x);
    }
  }
}

// Each call starts a new runner, so a committed script is matched from its first event. With a
// null script the plan's own events are played, and the returned lines are the script it yields.
PlanResult RunPlan(LevelSession& session, const Json& plan, const InputScript* committed, float tolerance) {
  Runner r(session, committed, tolerance);
  r.Run(plan);
  return std::move(r.result);
}

}  // namespace levels
