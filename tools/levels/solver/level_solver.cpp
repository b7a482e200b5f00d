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
//   {"link": [i, j], "at": [[x, y], 2], "before": 40, "drag": 8}
//       after `before` frames, press on body i, drag to body j and let go there; `at` says where
//       on each body: null is its middle, a number one of its handles (as --bodies lists them),
//       and [x, y] a point off the middle by a fraction (-1..1) of its half size along the two
//       of its own axes that lie most in the screen's plane, staying on it
//   {"snip": k, "before": 40}   after `before` frames, tap the middle of the k-th gum on screen
//   {"wait": 90}                let 90 frames pass
// and `settle` frames after the last gesture for the level to complete. The result:
//   {"id": 7, "solved": true, "frame": 312, "missed": 0, "did": ["link Ball GoalPeg"], "lost": -1}
// `frame` is the frame the run ended on (the level's completion when solved); `lost` is the
// first frame the level said it could no longer be won (-1: never); `missed` counts
// gestures that did nothing (a press that held no body, a release that made no gum, a tap on a
// gum that was no longer there); `did` says each gesture in words, with the bodies' names and
// the handle pressed when it is not the middle; `appeared` describes, as --bodies does, the
// bodies that came into the level during the run (a peg a lever drops in), numbered on from
// the level's own.
//
// Decisions:
// - Bodies are numbered in the order the level holds them, so a number names the same body in
//   every run of the same level file; the sequences carry numbers, not names, since names repeat.
//   A body that appears later gets the next number when a gesture first finds it, so the same
//   sequence numbers it the same in every run.
// - A body's handles are the points a player would press: its middle, the middle of each of its
//   colliders when it has several, and both ends of a long collider (a plank, a lever's arm, whose
//   middle may be the one point that does nothing). They are kept in the body's own space, so
//   they ride with it, and lie at least kHandleApart from each other.
// - A gesture aims at the bodies' positions in the frame it is made, through the main camera,
//   so a sequence means the same whatever moved before it.
// - A completed level ends the run at once: a sequence that wins before its last gesture is
//   reported solved, at that frame.
// - Every run is a fresh main scene seeded with 1, as the tests and the e2e runs start, so a
//   sequence plays the same in every worker.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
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

constexpr float kHandleApart = 0.3f;
// A collider this many times longer than wide, on screen, is pressed at its ends as well.
constexpr float kLong = 2.5f;

struct Handle {
  std::string name;
  Vec3 local;  // in the body's own space
};

// The full extent of a box or capsule along each of its own axes, in the world; none for a
// sphere or a hull, which have no long way.
std::optional<std::array<Vec3, 3>> Extents(Collider* c) {
  Vec3 size(0.f);
  if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    size = box->size();
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
    size = Vec3(2.f * cap->radius());
    size[cap->direction()] = std::max(cap->height(), 2.f * cap->radius());
  } else {
    return std::nullopt;
  }
  std::array<Vec3, 3> out;
  for (int k = 0; k < 3; ++k) {
    Vec3 axis(0.f);
    axis[k] = size[k];
    out[k] = c->transform()->TransformVector(axis);
  }
  return out;
}

Vec3 ColliderCentre(Collider* c) {
  if (auto* box = dynamic_cast<BoxCollider*>(c)) return c->transform()->TransformPoint(box->center());
  if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) return c->transform()->TransformPoint(cap->center());
  if (auto* ball = dynamic_cast<SphereCollider*>(c)) return c->transform()->TransformPoint(ball->center());
  return c->bounds().center;
}

float OnScreen(const Vec3& v) { return std::hypot(v.x, v.y); }

// Both ends of a collider's long way, 80 % of the way out from its middle, named by where they
// point on screen; none when the collider is not long.
std::vector<std::pair<std::string, Vec3>> Ends(Collider* c) {
  auto extents = Extents(c);
  if (!extents) return {};
  std::array<Vec3, 3> v = *extents;
  std::sort(v.begin(), v.end(), [](const Vec3& a, const Vec3& b) { return OnScreen(a) > OnScreen(b); });
  if (OnScreen(v[0]) < kLong * OnScreen(v[1])) return {};
  const Vec3 mid = ColliderCentre(c);
  const bool across = std::abs(v[0].x) >= std::abs(v[0].y);
  std::vector<std::pair<std::string, Vec3>> out;
  for (float side : {-1.f, 1.f}) {
    const Vec3 way = side * v[0];
    const char* name = across ? (way.x < 0 ? "left end" : "right end") : (way.y < 0 ? "bottom end" : "top end");
    out.emplace_back(name, mid + 0.4f * way);
  }
  return out;
}

std::vector<Handle> Handles(Rigidbody* b) {
  Transform* t = b->transform();
  std::vector<Handle> out{{"middle", Vec3(0.f)}};
  auto add = [&](std::string name, const Vec3& world) {
    for (const Handle& h : out)
      if (glm::distance(t->TransformPoint(h.local), world) < kHandleApart) return;
    out.push_back({std::move(name), t->InverseTransformPoint(world)});
  };
  std::vector<Collider*> own;
  for (Collider* c : b->gameObject()->GetComponentsInChildren<Collider>())
    if (!c->isTrigger() && c->attachedRigidbody() == b) own.push_back(c);
  for (Collider* c : own) {
    const std::string prefix = own.size() > 1 ? c->gameObject()->name() : "";
    if (own.size() > 1) add(prefix, ColliderCentre(c));
    for (auto& [end, at] : Ends(c)) add(prefix.empty() ? end : prefix + " " + end, at);
  }
  return out;
}

// The two of a body's own axes that lie most in the screen's plane, in order: where a press
// off its middle can go (a lever's arm is turned so that its long way is its z axis).
std::pair<int, int> PlaneAxes(Transform* t) {
  std::array<float, 3> len;
  for (int k = 0; k < 3; ++k) {
    Vec3 axis(0.f);
    axis[k] = 1.f;
    len[k] = OnScreen(t->TransformVector(axis));
  }
  const int out = static_cast<int>(std::min_element(len.begin(), len.end()) - len.begin());
  return out == 0 ? std::pair{1, 2} : out == 1 ? std::pair{0, 2} : std::pair{0, 1};
}

// Held until linked: a body that a link lets go of (a suction pad's, a golem's block) tells the
// link manager through a link listener on itself or an object above it.
bool ListensToLinks(Rigidbody* b) {
  for (GameObject* g = b->gameObject(); g; g = g->parentObject())
    if (g->GetComponent<ILinkListener>()) return true;
  return false;
}

Json DescribeBody(LevelSession& s, Rigidbody* b, const std::vector<Handle>& handles) {
  Vec3 p = b->transform()->position();
  Vec2 f = Fraction(s, p);
  Vec3 scale = b->transform()->lossyScale();
  Json names = Json::array();
  for (const Handle& h : handles) names.push_back(h.name);
  return {{"name", b->gameObject()->name()},
          {"position", {p.x, p.y}},
          {"size", {std::abs(scale.x), std::abs(scale.y)}},
          {"screen", {f.x, f.y}},
          {"kinematic", b->isKinematic()},
          {"held", ListensToLinks(b)},
          {"handles", names}};
}

class Player {
 public:
  explicit Player(LevelSession& s) : s_(s), h_(s.harness()) {
    for (Rigidbody* b : Bodies(s)) Number(b);
    own_ = bodies_.size();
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

  // The bodies that came into the level after it started, as --bodies describes them.
  Json Appeared() {
    Refresh();
    Json out = Json::array();
    for (size_t i = own_; i < bodies_.size(); ++i)
      if (Rigidbody* b = bodies_[i].get())
        out.push_back(DescribeBody(s_, b, handles_[i]));
      else
        out.push_back({{"name", "?"}, {"kinematic", true}, {"held", false}, {"handles", {"middle"}}});
    return out;
  }

  // Every body of the level with its handles, the level's own first.
  std::vector<std::pair<Rigidbody*, const std::vector<Handle>*>> All() const {
    std::vector<std::pair<Rigidbody*, const std::vector<Handle>*>> out;
    for (size_t i = 0; i < bodies_.size(); ++i) out.emplace_back(bodies_[i].get(), &handles_[i]);
    return out;
  }

 private:
  // Numbers the bodies that have come in since the last gesture. One that lies on a live body of
  // its name (a lever tipped to and fro drops a peg on its peg each time) is the same thing to a
  // player's press and gets no number of its own; the level's own bodies are all numbered.
  void Refresh() {
    for (Rigidbody* b : Bodies(s_)) {
      bool known = false;
      for (const Ref<Rigidbody>& k : bodies_)
        known = known || k.get() == b ||
                (k && k->gameObject()->name() == b->gameObject()->name() &&
                 glm::distance(k->transform()->position(), b->transform()->position()) < kHandleApart);
      if (!known) Number(b);
    }
  }

  void Number(Rigidbody* b) {
    bodies_.emplace_back(b);
    handles_.push_back(Handles(b));
  }

  Vec3 Aim(int i, const Json& at) {
    Rigidbody* b = bodies_[i].get();
    Transform* t = b->transform();
    if (at.is_number_integer()) {
      const int h = at.get<int>();
      return h >= 0 && h < static_cast<int>(handles_[i].size()) ? t->TransformPoint(handles_[i][h].local)
                                                                : t->position();
    }
    if (!at.is_array() || at.size() != 2) return t->position();
    // In the body's own space a unit box or sphere spans -0.5..0.5: 0.4 stays on it, however it
    // is stretched or turned.
    auto [u, v] = PlaneAxes(t);
    Vec3 local(0.f);
    local[u] = 0.4f * at[0].get<float>();
    local[v] = 0.4f * at[1].get<float>();
    return t->TransformPoint(local);
  }

  std::string Named(int i, const Json& at) const {
    std::string name = NameOf(bodies_[i]);
    if (at.is_number_integer() && at.get<int>() > 0 && at.get<int>() < static_cast<int>(handles_[i].size()))
      name += ":" + handles_[i][at.get<int>()].name;
    return name;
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
    Refresh();
    const int i = ends[0].get<int>(), j = ends[1].get<int>();
    const int n = static_cast<int>(bodies_.size());
    GumManager* gm = s_.gum();
    if (!gm || i < 0 || j < 0 || i >= n || j >= n || !bodies_[i] || !bodies_[j]) {
      Miss(fmt::format("link {} {}", i, j));
      return true;
    }
    Json at = step.value("at", Json::array({nullptr, nullptr}));
    const std::string what = fmt::format("link {} {}", Named(i, at[0]), Named(j, at[1]));
    const int drag = std::max(step.value("drag", 8), 2);
    const size_t before = gm->links.size();
    Vec2 start = Fraction(s_, Aim(i, at[0]));
    Press(InputScriptEvent::Kind::Down, start);
    if (!Wait(1)) return false;
    bool held = gm->keepHit.has_value();
    for (int f = 1; f < drag; ++f) {
      if (!bodies_[j]) break;
      float t = static_cast<float>(f) / static_cast<float>(drag);
      Press(InputScriptEvent::Kind::Move, glm::mix(start, Fraction(s_, Aim(j, at[1])), t));
      if (!Wait(1)) return false;
    }
    Press(InputScriptEvent::Kind::Up, bodies_[j] ? Fraction(s_, Aim(j, at[1])) : start);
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
  std::vector<std::vector<Handle>> handles_;  // per body, as bodies_
  size_t own_ = 0;                            // how many of bodies_ the level started with
};

Json DescribeBodies(LevelSession& s) {
  Json doc;
  doc["bodies"] = Json::array();
  Player p(s);
  for (auto [b, handles] : p.All()) doc["bodies"].push_back(DescribeBody(s, b, *handles));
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
      out["appeared"] = p.Appeared();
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
