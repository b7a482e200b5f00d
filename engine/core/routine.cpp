/*
 * Runs coroutines for the world. Start steps a new routine to its first wait and Tick resumes
 * those whose wait is over; both set running around the step. Stopping or finishing just marks an
 * entry, and Sweep frees marked entries that are not running, so a coroutine is not destroyed
 * while its own code is on the stack.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

namespace detail {
int64_t CurrentFrame() { return Time::frameCount; }
double ScaledNow() { return Time::time; }
double UnscaledNow() { return Time::unscaledTime; }
float TimeScaleNow() { return Time::timeScale; }
}  // namespace detail

bool Routine::Step() { return ready() ? Resume() : false; }

bool Routine::Resume() {
  if (!h_ || h_.done()) return true;
  // The old wait must go before resuming, because the coroutine installs its next wait during
  // resume() and a later reset would delete that one.
  h_.promise().wait.reset();
  h_.resume();
  return h_.done();
}

void Routine::RethrowIfFailed() {
  if (!h_) return;
  if (auto e = std::exchange(h_.promise().error, nullptr)) std::rethrow_exception(e);
}

RoutineRunner::RoutineRunner() = default;
RoutineRunner::~RoutineRunner() { Clear(); }

bool RoutineRunner::FinishIfDone(Entry& e) {
  if (!e.routine.done()) return false;
  try {
    e.routine.RethrowIfFailed();
  } catch (const std::exception& ex) {
    Log::Exception(ex);
  } catch (...) {
    Log::Exception("routine ended with an unknown exception");
  }
  e.stopped = true;
  return true;
}

RoutineHandle RoutineRunner::Start(Behaviour* host, Routine r) {
  if (!r.valid()) return {};
  if (host && (!host->IsAlive() || !host->gameObject()->activeInHierarchy())) {
    Log::Error("StartRoutine: the host '" + host->gameObject()->name() + "' is inactive");
    return {};
  }
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->host = host;
  if (host) e->hostBlock = host->control();
  e->routine = std::move(r);
  Entry* raw = e.get();
  // The entry is listed before its first step so that the routine can be stopped from inside it.
  // Entries are boxed, so raw stays good when nested starts grow the vector.
  entries_.push_back(std::move(e));
  raw->running = true;
  raw->routine.Step();
  raw->running = false;
  FinishIfDone(*raw);
  // A routine that finished in its first step still yields a non-zero handle, for which IsRunning
  // returns false.
  RoutineHandle h{raw->id};
  if (raw->stopped) Sweep();
  return h;
}

void RoutineRunner::Stop(RoutineHandle h) {
  // Ids start at 1, so a default handle matches nothing.
  for (auto& e : entries_)
    if (e->id == h.id) e->stopped = true;
  Sweep();
}

void RoutineRunner::StopAll(const Behaviour* host) {
  if (!host) return;
  for (auto& e : entries_)
    if (e->host == host) e->stopped = true;
  Sweep();
}

// The shared control block outlives the behaviour, so alive is tested before the host pointer is
// followed.
void RoutineRunner::StopAllOn(const GameObject* go) {
  for (auto& e : entries_)
    if (e->host && e->hostBlock && e->hostBlock->alive && e->host->gameObject() == go) e->stopped = true;
  Sweep();
}

bool RoutineRunner::IsRunning(RoutineHandle h) const {
  for (auto& e : entries_)
    if (e->id == h.id) return !e->stopped;
  return false;
}

void RoutineRunner::Sweep() {
  // A routine that stops itself (or its host) is destroyed once it has suspended.
  for (size_t i = 0; i < entries_.size();) {
    if (entries_[i]->stopped && !entries_[i]->running) {
      // The entry leaves the list before it is destroyed, so destructors that reach back into the
      // runner find a consistent list.
      auto dead = std::move(entries_[i]);
      entries_.erase(entries_.begin() + static_cast<long>(i));
      dead.reset();  // may run destructors that start or stop routines
    } else {
      ++i;
    }
  }
}

void RoutineRunner::Tick() {
  // The id list's storage is kept between ticks (a tick inside a tick starts with none).
  std::vector<int64_t> ids;
  ids.swap(tickIds_);
  ids.clear();
  ids.reserve(entries_.size());
  // Ids are walked instead of entries because a step may add or erase some. A routine started
  // during this tick is not in the list and gets its next step in a later tick.
  for (auto& e : entries_) ids.push_back(e->id);
  for (int64_t id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](auto& e) { return e->id == id; });
    if (it == entries_.end()) continue;
    Entry* e = it->get();
    if (e->stopped) continue;
    // An inactive host ends the routine for good; it does not pause it.
    if (e->host && (!e->hostBlock->alive || !e->host->gameObject()->activeInHierarchy() ||
                    e->host->gameObject()->pendingDestroy() || e->host->pendingDestroy())) {
      e->stopped = true;
      continue;
    }
    e->running = true;
    e->routine.Step();
    e->running = false;
    FinishIfDone(*e);
  }
  ids.clear();
  tickIds_.swap(ids);
  Sweep();
}

void RoutineRunner::Clear() {
  for (auto& e : entries_) e->stopped = true;
  Sweep();
}

RoutineHandle StartRoutine(Behaviour* host, Routine r) {
  World* w = host && host->world() ? host->world() : World::Current();
  return w->routines().Start(host, std::move(r));
}
void StopRoutine(RoutineHandle h) {
  if (World* w = World::Current()) w->routines().Stop(h);
}

}  // namespace engine
