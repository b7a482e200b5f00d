// gumlab_level_solver: the player behind tools/levels/solve_levels.py. It plays gesture sequences
// on one shipped level in the main scene, headless, and says which of them complete the level.
// It knows nothing of the level's plan or solving script: it sees the bodies a press can hold
// and the gums on screen, as a player does.
//
//   gumlab_level_solver --level N --bodies   the level's bodies and gums as one JSON document
//   gumlab_level_solver --level N            sequences on stdin, one JSON line each; one result
//                                            line each on stdout, in order
//   gumlab_level_solver --level N --record DIR
//                                            the same, and writes each sequence's pointer events
//                                            as an input script DIR/<id>.jsonl (for gumlab --input)
//   gumlab_level_solver --level N --script FILE [--frames F]
//                                            plays an input script; says when the level completed
//
// A sequence: {"id": 7, "steps": [...], "settle": 600}, each step one gesture:
//   {"link": [i, j], "at": [[x, y], [x, y]], "before": 40, "drag": 8}
//       after `before` frames, press on body i, drag to body j and let go there; `at` moves the
//       press and the release off the body's centre by a fraction (-1..1) of its half size,
//       along its own axes, staying on it
//   {"snip": k, "before": 40}   after `before` frames, tap the middle of the k-th gum on screen
//   {"wait": 90}                let 90 frames pass
// and `settle` frames after the last gesture for the level to complete. The result:
//   {"id": 7, "solved": true, "frame": 312, "missed": 0, "did": ["link Ball GoalPeg"], "lost": -1}
// `frame` is the frame the run ended on (the level's completion when solved); `lost` is the
// first frame the level said it could no longer be won (-1: never); `missed` counts
// gestures that did nothing (a press that held no body, a release that made no gum, a tap on a
// gum that was no longer there); `did` says each gesture in words, with the bodies' names.
//
// Decisions:
// - Bodies are numbered in the order the level holds them, so a number names the same body in
//   every run of the same level file; the sequences carry numbers, not names, since names repeat.
// - A gesture aims at the bodies' positions in the frame it is made, through the main camera,
//   so a sequence means the same whatever moved before it.
// - A completed level ends the run at once: a sequence that wins before its last gesture is
//   reported solved, at that frame.
// - Every run is a fresh main scene seeded with 1, as the tests and the e2e runs start, so a
//   sequence plays the same in every worker.
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/core/level.h"
#include "game/links/links.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

std::vector<Rigidbody*> Bodies(LevelSession& s) {
  std::vector<Rigidbody*> out;
  GumManager* gm = s.gum();
  if (!gm || !s.levelRoot()) return out;
  for (Rigidbody* b : s.levelRoot()->gameObject()->GetComponentsInChildren<Rigidbody>())
    if (gm->layerMask & (1u << b->gameObject()->layer())) out.push_back(b);
  return out;
}

Vec2 Fraction(LevelSession& s, const Vec3& world) {
  Camera* cam = Camera::main();
  if (!cam) return {0.5f, 0.5f};
  Vec3 p = cam->WorldToScreenPoint(world);
  IVec2 size = s.harness().platform().screenSize();
  return {p.x / static_cast<float>(size.x), p.y / static_cast<float>(size.y)};
}

class Player {
 public:
  explicit Player(LevelSession& s) : s_(s), h_(s.harness()) {
    for (Rigidbody* b : Bodies(s)) bodies_.emplace_back(b);
  }

  int missed = 0;
  std::vector<std::string> did;     // each gesture as played, in words
  std::vector<std::string> events;  // each pointer event as an input script line
  int64_t lostFrame = -1;
  bool solved() const { return s_.completed() > 0; }

  // Plays one gesture; false once the level is complete.
  bool Play(const Json& step) {
    if (step.contains("wait")) {
      did.push_back(fmt::format("wait {}", step["wait"].get<int>()));
      return Wait(step["wait"].get<int>());
    }
    if (!Wait(step.value("before", 40))) return false;
    if (step.contains("link")) return Link(step);
    if (step.contains("snip")) return Snip(step["snip"].get<int>());
    Miss("?");
    return true;
  }

  bool Wait(int frames) {
    if (frames <= 0) return !solved();
    return !h_.StepUntil(
        [this] {
          WatchLost();
          return solved();
        },
        frames);
  }

  void WatchLost() {
    if (lostFrame >= 0) return;
    Transform* root = s_.levelRoot();
    auto* level = root ? root->GetComponent<Moldwork::AbstractLevel>() : nullptr;
    if (level && level->IsLost()) lostFrame = h_.frame();
  }

 private:
  Vec3 Aim(Rigidbody* b, const Json& at) {
    if (!at.is_array() || at.size() != 2) return b->transform()->position();
    // In the body's own space a unit box or sphere spans -0.5..0.5: 0.4 stays on it, however it
    // is stretched or turned.
    return b->transform()->TransformPoint(Vec3(0.4f * at[0].get<float>(), 0.4f * at[1].get<float>(), 0.f));
  }

  // The pointer, as the harness feeds it and as an input script holds it.
  void Press(InputScriptEvent::Kind kind, Vec2 at) {
    static const char* const kNames[] = {"down", "move", "up"};
    const int k = kind == InputScriptEvent::Kind::Down ? 0 : kind == InputScriptEvent::Kind::Move ? 1 : 2;
    events.push_back(fmt::format(R"({{"frame": {}, "event": "{}", "x": {:.4f}, "y": {:.4f}}})", h_.frame() + 1,
                                 kNames[k], at.x, at.y));
    if (k == 0)
      h_.Down(at);
    else if (k == 1)
      h_.Move(at);
    else
      h_.Up(at);
  }

  static std::string NameOf(const Ref<Rigidbody>& b) { return b ? b->gameObject()->name() : "?"; }

  void Miss(std::string what) {
    ++missed;
    did.push_back(what + " (missed)");
  }

  bool Link(const Json& step) {
    auto ends = step["link"];
    const int i = ends[0].get<int>(), j = ends[1].get<int>();
    const int n = static_cast<int>(bodies_.size());
    GumManager* gm = s_.gum();
    if (!gm || i < 0 || j < 0 || i >= n || j >= n || !bodies_[i] || !bodies_[j]) {
      Miss(fmt::format("link {} {}", i, j));
      return true;
    }
    const std::string what = fmt::format("link {} {}", NameOf(bodies_[i]), NameOf(bodies_[j]));
    Json at = step.value("at", Json::array({nullptr, nullptr}));
    const int drag = std::max(step.value("drag", 8), 2);
    const size_t before = gm->links.size();
    Vec2 start = Fraction(s_, Aim(bodies_[i].get(), at[0]));
    Press(InputScriptEvent::Kind::Down, start);
    if (!Wait(1)) return false;
    bool held = gm->keepHit.has_value();
    for (int f = 1; f < drag; ++f) {
      if (!bodies_[j]) break;
      float t = static_cast<float>(f) / static_cast<float>(drag);
      Press(InputScriptEvent::Kind::Move, glm::mix(start, Fraction(s_, Aim(bodies_[j].get(), at[1])), t));
      if (!Wait(1)) return false;
    }
    Press(InputScriptEvent::Kind::Up, bodies_[j] ? Fraction(s_, Aim(bodies_[j].get(), at[1])) : start);
    if (!Wait(1)) return false;
    if (!held || gm->links.size() <= before)
      Miss(what);
    else
      did.push_back(what);
    return true;
  }

  bool Snip(int k) {
    GumManager* gm = s_.gum();
    if (!gm || k < 0 || k >= static_cast<int>(gm->links.size()) || !gm->links[k]->LineRenderer) {
      Miss(fmt::format("snip {}", k));
      return true;
    }
    auto link = gm->links[k];
    const std::string what = fmt::format("snip {}-{}", NameOf(link->RigidbodyA), NameOf(link->RigidbodyB));
    const size_t before = gm->links.size();
    Vec3 m = (link->LineRenderer->GetPosition(0) + link->LineRenderer->GetPosition(1)) * 0.5f;
    Press(InputScriptEvent::Kind::Down, Fraction(s_, m));
    if (!Wait(6)) return false;
    Press(InputScriptEvent::Kind::Up, Fraction(s_, m));
    if (!Wait(1)) return false;
    if (gm->links.size() >= before)
      Miss(what);
    else
      did.push_back(what);
    return true;
  }

  LevelSession& s_;
  engine::testing::Harness& h_;
  std::vector<Ref<Rigidbody>> bodies_;
};

// Held until linked: a body that a link lets go of (a suction pad's, a golem's block) tells the
// link manager through a link listener on itself or an object above it.
bool ListensToLinks(Rigidbody* b) {
  for (GameObject* g = b->gameObject(); g; g = g->parentObject())
    if (g->GetComponent<ILinkListener>()) return true;
  return false;
}

Json DescribeBodies(LevelSession& s) {
  Json doc;
  doc["bodies"] = Json::array();
  for (Rigidbody* b : Bodies(s)) {
    Vec3 p = b->transform()->position();
    Vec2 f = Fraction(s, p);
    Vec3 scale = b->transform()->lossyScale();
    doc["bodies"].push_back({{"name", b->gameObject()->name()},
                             {"position", {p.x, p.y}},
                             {"size", {std::abs(scale.x), std::abs(scale.y)}},
                             {"screen", {f.x, f.y}},
                             {"kinematic", b->isKinematic()},
                             {"held", ListensToLinks(b)}});
  }
  doc["gums"] = s.gum() ? s.gum()->liveLinkCount() : 0;
  return doc;
}

int Serve(int level, const std::string& record) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    Json seq = Json::parse(line);
    LevelSession s(level - 1);
    Json out;
    out["id"] = seq.value("id", Json());
    if (!s.WaitForLevel()) {
      out["error"] = "the level did not start";
    } else {
      Player p(s);
      bool going = true;
      for (const Json& step : seq.at("steps"))
        if (going) going = p.Play(step);
      if (going) p.Wait(seq.value("settle", 600));
      out["solved"] = p.solved();
      out["frame"] = s.harness().frame();
      out["missed"] = p.missed;
      out["did"] = p.did;
      out["lost"] = p.lostFrame;
      if (s.errors() > 0) out["error"] = s.errorLines().front();
      if (!record.empty()) {
        std::ofstream f(fmt::format("{}/{}.jsonl", record, out["id"].dump()), std::ios::trunc);
        for (const std::string& e : p.events) f << e << "\n";
      }
    }
    std::cout << out.dump() << std::endl;
  }
  return 0;
}

int PlayScript(int level, const std::string& file, int frames) {
  LevelSession s(level - 1);
  Json out;
  if (!s.WaitForLevel()) {
    out["error"] = "the level did not start";
  } else {
    InputScript script = InputScript::Load(file);
    for (const InputScriptEvent& e : script.events()) s.harness().At(e);
    const int left = frames - static_cast<int>(s.harness().frame());
    out["solved"] = s.harness().StepUntil([&] { return s.completed() > 0; }, std::max(left, 0));
    out["frame"] = s.harness().frame();
    if (s.errors() > 0) out["error"] = s.errorLines().front();
  }
  std::cout << out.dump() << std::endl;
  return 0;
}

}  // namespace

// The scratch folder the level session keeps saves and settings in (one per process): a search
// runs thousands of these processes, so each takes its folder away when it ends.
struct ScratchCleanup {
  ~ScratchCleanup() {
    std::error_code ignored;
    std::filesystem::remove_all(levels::ScratchDir(), ignored);
  }
};

int main(int argc, char** argv) {
  ScratchCleanup cleanup;
  int level = 0, frames = 7200;
  bool bodies = false;
  std::string script, record;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--level" && a + 1 < argc)
      level = std::atoi(argv[++a]);
    else if (arg == "--bodies")
      bodies = true;
    else if (arg == "--script" && a + 1 < argc)
      script = argv[++a];
    else if (arg == "--record" && a + 1 < argc)
      record = argv[++a];
    else if (arg == "--frames" && a + 1 < argc)
      frames = std::atoi(argv[++a]);
    else {
      std::fprintf(stderr, "usage: %s --level N [--bodies | --script FILE [--frames F] | --record DIR]\n", argv[0]);
      return 2;
    }
  }
  if (level < 1 || level > levels::LevelCount()) {
    std::fprintf(stderr, "--level: expected 1 to %d\n", levels::LevelCount());
    return 2;
  }
  Log::SetLevel("error");
  // As the headless game does: sounds play into a loopback mixed by frame time, heard by no one.
  AudioDevice::OpenLoopback(48000, 2, true);
  if (bodies) {
    LevelSession s(level - 1);
    if (!s.WaitForLevel()) return 1;
    std::cout << DescribeBodies(s).dump() << std::endl;
    return 0;
  }
  if (!script.empty()) return PlayScript(level, script, frames);
  return Serve(level, record);
}
