// The World: one scene's objects, the frame loop, engine systems and the main-thread queue.
//
// Frame order (tests depend on it):
//  1. Input phase hooks (platform input was polled before Frame; UI event dispatch runs here).
//  2. Start for active, enabled behaviours that have not started.
//  3. Fixed steps while the accumulator holds one: FixedUpdate -> FixedTweens hooks -> Physics
//     hooks (step + event dispatch). Then Start again for newcomers, then Update.
//  4. Routines resume; posted main-thread work runs.
//  5. Animation hooks (animators, timelines, frame tweens).
//  6. LateUpdate.
//  7. KinematicSync hooks.
//  8. Render hooks.
//  9. End of frame: deferred destruction (OnDisable, OnDestroy), then handles go false.
// Behaviours are called in scene pre-order: roots in creation order, children depth-first in
// sibling order, attach order on one object. Objects created during a phase join the next one.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

enum class Phase { Input, FixedTweens, Physics, Animation, KinematicSync, Render, EndOfFrame };

// An engine system that lives as long as its world (physics world, renderer, audio mixer...).
class WorldService {
 public:
  virtual ~WorldService() = default;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that free functions (Destroy, Instantiate, CreateGameObject) act on. The newest
  // live world is current; tests may switch explicitly.
  static World* Current();
  static void SetCurrent(World* w);

  // Objects. A new object is active; its Awake/OnEnable run as components are added. For
  // assembling trees (templates, clones) create with built=false and call FinishBuild(root).
  GameObject* CreateObject(std::string name, Transform* parent = nullptr, bool built = true);
  void FinishBuild(GameObject* root);
  void Destroy(GameObject* go);
  void Destroy(Component* c);
  void DestroyDelayed(GameObject* go, float scaledSeconds);
  // Now, with OnDisable / OnDestroy: for half-built trees and shutdown, not for game code.
  void DestroyImmediate(GameObject* go);
  // Runs the end-of-frame destruction now (tests and tools outside the frame loop).
  void FlushDestroyed();
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Visits every object in scene pre-order.
  void VisitAll(bool includeInactive, const std::function<bool(const GameObject&)>& f) const;
  GameObject* Find(std::string_view name) const;  // first active object with this name
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    VisitAll(includeInactive, [&](const GameObject& g) {
      found = g.GetComponent<T>();
      return !found;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitAll(includeInactive, [&](const GameObject& g) {
      g.GetComponents(out);
      return true;
    });
    return out;
  }

  // Runs one frame of `unscaledDt` seconds of real time.
  void Frame(float unscaledDt);
  // Destroys everything now (OnDisable, OnDestroy) - used at shutdown and by tests.
  void Clear();

  // Hooks of engine modules, called in (phase, order) order. Returns an id for RemoveHook.
  int AddHook(Phase phase, int order, std::function<void()> fn);
  void RemoveHook(int id);

  // One service per type, created on first use with World& as constructor argument.
  template <class T>
  T& Service() {
    auto it = services_.find(typeid(T));
    if (it != services_.end()) return static_cast<T&>(*it->second);
    auto s = std::make_unique<T>(*this);
    T& ref = *s;
    services_.emplace(typeid(T), std::move(s));
    serviceOrder_.push_back(typeid(T));
    return ref;
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Application state changes, sent to every active, enabled behaviour in scene order.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();

  // Thread-safe: runs `fn` on the main thread in step 4 of the next frame.
  void Post(std::function<void()> fn);

  RoutineRunner& routines() { return routines_; }

  // Bumped whenever an object is made or destroyed, moves to another parent or sibling place,
  // or gains or loses a component: lets a service that derives something from the hierarchy
  // (UI placement) skip the work in frames where nothing changed.
  uint64_t structureVersion() const { return structureVersion_; }

  // Process-wide listeners called in step 4 of every world's frame (async asset completion).
  static int AddFrameListener(std::function<void()> fn);

  // Unscaled seconds the world has run (sum of frame dts) - the time base of real-time waits
  // in deterministic runs.
  double unscaledTime() const { return unscaledTime_; }
  int64_t frameCount() const { return frameCount_; }
  bool inFrame() const { return inFrame_; }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;
  struct BehaviourEntry {
    Behaviour* behaviour;
    int64_t id;
  };
  const std::vector<BehaviourEntry>& Behaviours() const;
  template <class F>
  void ForEachCallable(F&& f);
  template <class F>
  void ForEachCallableIn(const std::vector<BehaviourEntry>& source, F&& f);
  void InvalidateBehaviours() {
    behavioursDirty_ = true;
    ++structureVersion_;
  }
  void RunStarts();
  void CallBehaviours(void (Behaviour::*fn)());
  void RunHooks(Phase p);
  void DestroyNow(GameObject* go);
  void RemoveRoot(GameObject* go);
  void AddRoot(GameObject* go);

  std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  // Queued with their control blocks: an entry's object may be freed (with its parent's tree, or
  // its object's) before the queue reaches it, and the block is the only safe way to know.
  template <class T>
  struct Queued {
    T* ptr;
    std::shared_ptr<ControlBlock> block;
  };
  std::vector<Queued<GameObject>> destroyQueue_;
  std::vector<Queued<Component>> componentDestroyQueue_;
  struct Delayed {
    Ref<GameObject> go;
    double at;
  };
  std::vector<Delayed> delayed_;
  struct Hook {
    Phase phase;
    int order;
    int id;
    // Shared, so that a hook running while it is removed keeps its callable without copying it.
    std::shared_ptr<std::function<void()>> fn;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  int runningHooks_ = 0;
  // Per nesting depth, the hook ids and behaviour lists being walked: kept for their storage, so
  // that a frame allocates nothing to walk them. A deque, so a deeper walk never moves them.
  std::deque<std::vector<int>> hookWalks_;
  std::deque<std::vector<BehaviourEntry>> behaviourWalks_;
  int walkingBehaviours_ = 0;
  mutable std::vector<BehaviourEntry> behaviours_;
  mutable bool behavioursDirty_ = true;
  // The behaviours not started yet, in scene order, listed when the structure was at
  // unstartedVersion_: starts run twice a frame, and a settled scene has none left to walk.
  std::vector<BehaviourEntry> unstarted_;
  uint64_t unstartedVersion_ = 0;
  uint64_t structureVersion_ = 1;
  uint64_t freeEpoch_ = 0;
  std::unordered_map<std::type_index, std::unique_ptr<WorldService>> services_;
  std::vector<std::type_index> serviceOrder_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  RoutineRunner routines_;
  double fixedAccumulator_ = 0;
  double unscaledTime_ = 0;
  int64_t frameCount_ = 0;
  bool inFrame_ = false;
  World* previousCurrent_ = nullptr;
};

}  // namespace engine
