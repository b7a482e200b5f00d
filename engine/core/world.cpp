/*
 * Owns the object tree and drives one frame through it. Frame advances the clocks, then runs
 * hooks, behaviour callbacks, routines and posted work in a fixed order, and ends by freeing what
 * was destroyed meanwhile. Destroy marks and queues; FlushDestroyed and DestroyNow do the freeing.
 * Since callbacks may change the world at almost any point, the walks work on snapshots and check
 * ids, alive flags or freeEpoch_ before touching an entry again.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

namespace {
World* g_current = nullptr;
std::vector<std::pair<int, std::function<void()>>>& FrameListeners() {
  static std::vector<std::pair<int, std::function<void()>>> l;
  return l;
}
}  // namespace

World* World::Current() { return g_current; }
void World::SetCurrent(World* w) { g_current = w; }

// Listeners belong to the process, not to one world: whichever world runs Frame calls them.
int World::AddFrameListener(std::function<void()> fn) {
  static int next = 1;
  FrameListeners().emplace_back(next, std::move(fn));
  return next++;
}

// Worlds nest: the new one becomes current and remembers the one before it, which the destructor
// puts back.
World::World() : previousCurrent_(g_current) {
  g_current = this;
  // Room for a busy frame's destructions (a figure coming apart), so queueing them allocates
  // nothing.
  destroyQueue_.reserve(64);
  componentDestroyQueue_.reserve(64);
}

World::~World() {
  // Objects go first, while hooks and services still exist, because their OnDisable and OnDestroy
  // callbacks run here and may use them.
  Clear();
  hooks_.clear();
  // Services die in reverse creation order (renderer before platform-level state, ...).
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  // If another world has been made current since, that choice is left alone.
  if (g_current == this) g_current = previousCurrent_;
}

GameObject* World::CreateObject(std::string name, Transform* parent, bool built) {
  InvalidateBehaviours();
  auto owned = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
  GameObject* go = owned.get();
  objects_.emplace(go, std::move(owned));
  auto t = std::make_unique<Transform>();
  go->transform_ = t.get();
  t->gameObject_ = go;
  // The Transform is marked awake by hand, and DestroyNow sends OnDestroy just to components that
  // woke.
  t->awoken_ = true;
  go->components_.push_back(std::move(t));
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
  } else {
    roots_.push_back(go);
  }
  // With built false the object stays inactive until FinishBuild, so a whole tree can be assembled
  // first.
  if (built) {
    go->built_ = true;
    go->RefreshActive(parent ? parent->gameObject()->activeInHierarchy() : true);
  }
  return go;
}

void World::FinishBuild(GameObject* root) {
  // Mark the whole tree built first so Awake sees a complete, searchable tree.
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->built_ = true;
    for (Transform* c : g->transform()->children()) mark(c->gameObject());
  };
  mark(root);
  GameObject* p = root->parentObject();
  root->RefreshActive(p ? p->activeInHierarchy() : true);
}

void World::AddRoot(GameObject* go) {
  roots_.push_back(go);
  InvalidateBehaviours();
}
void World::RemoveRoot(GameObject* go) {
  InvalidateBehaviours();
  auto it = std::find(roots_.begin(), roots_.end(), go);
  if (it != roots_.end()) roots_.erase(it);
}

void World::Destroy(GameObject* go) {
  // A child of an object already queued carries the mark too, so destroying it again queues
  // nothing.
  if (!go || go->pendingDestroy_ || !go->IsAlive()) return;
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->pendingDestroy_ = true;
    for (Transform* c : g->transform()->children()) mark(c->gameObject());
  };
  mark(go);
  // Just the root is queued, as DestroyNow collects the tree itself. The control block goes along
  // because DestroyImmediate may free the object before the flush, and the block still tells.
  destroyQueue_.push_back({go, go->control()});
}

void World::DestroyImmediate(GameObject* go) {
  // The pending mark is not tested here, so an object already queued can still be destroyed at
  // once; the flush later skips its dead entry.
  if (!go || !go->IsAlive()) return;
  DestroyNow(go);
}

void World::Destroy(Component* c) {
  if (!c || c->pendingDestroy_ || !c->IsAlive()) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::Error("Destroy: a Transform cannot be destroyed; destroy its GameObject");
    return;
  }
  c->pendingDestroy_ = true;
  componentDestroyQueue_.push_back({c, c->control()});
}

void World::DestroyDelayed(GameObject* go, float s) {
  if (!go) return;
  if (s <= 0) {
    Destroy(go);
    return;
  }
  // The deadline is in scaled time, so it stands still at timeScale 0. At time 10 a delay of 2 is
  // stored as 12.
  delayed_.push_back({Ref<GameObject>(go), Time::time + s});
}

void World::DestroyNow(GameObject* go) {
  // Pre-order: OnDisable for everything enabled, then OnDestroy for everything that woke.
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* g) {
    tree.push_back(g);
    for (Transform* c : g->transform()->children()) collect(c->gameObject());
  };
  collect(go);
  for (GameObject* g : tree) {
    // Indexed, with the size read anew at each step, because a callback may add components and
    // move the vector's storage.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->enabledCalled_) {
        // The flag is cleared before the call, so a nested destruction does not send OnDisable
        // twice; destroyed_ guards OnDestroy in the same way below.
        c->enabledCalled_ = false;
        c->OnDisable();
      }
    }
    routines_.StopAllOn(g);
  }
  for (GameObject* g : tree) {
    g->activeInHierarchy_ = false;
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (!c->destroyed_) {
        c->destroyed_ = true;
        if (c->awoken_) c->OnDestroy();
      }
    }
  }
  // Detach the root, then free bottom-up.
  if (Transform* p = go->transform()->parent()) {
    auto& s = p->children_;
    s.erase(std::find(s.begin(), s.end(), go->transform()));
    go->transform_->parent_ = nullptr;
    ++Transform::reparentCount_;
  } else {
    RemoveRoot(go);
  }
  InvalidateBehaviours();
  // Tells walks in progress that their saved pointers may now dangle; see ForEachCallableIn.
  ++freeEpoch_;
  // The list is in pre-order, so going backwards frees children before their parents. Control
  // blocks are marked dead first, since holders of a block can outlive the object.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* g = *it;
    g->control()->alive = false;
    for (auto& c : g->components_) c->control()->alive = false;
    objects_.erase(g);
  }
}

void World::FlushDestroyed() {
  // Destruction callbacks may destroy more; loop until quiet.
  for (int guard = 0; guard < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
    // The queues' storage goes back to them once walked, so destroying allocates nothing.
    std::vector<Queued<Component>> comps;
    // Swapping leaves the member queue empty, so callbacks can queue more without disturbing this
    // walk.
    comps.swap(componentDestroyQueue_);
    for (auto& [c, block] : comps) {
      // The block is asked before c is touched, because c may already have been freed along with
      // its object.
      if (!block->alive) continue;
      GameObject* g = c->gameObject();
      if (g->pendingDestroy_) continue;  // goes with its object
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (auto* b = dynamic_cast<Behaviour*>(c)) routines_.StopAll(b);
      if (!c->destroyed_) {
        c->destroyed_ = true;
        if (c->awoken_) c->OnDestroy();
      }
      c->control()->alive = false;
      auto& v = g->components_;
      // The position is looked up after the callbacks have run, since they may have changed the
      // component list.
      auto it = std::find_if(v.begin(), v.end(), [p = c](auto& u) { return u.get() == p; });
      InvalidateBehaviours();
      ++freeEpoch_;
      if (it != v.end()) {
        g->behaviourCount_ -= c->isBehaviour_;
        v.erase(it);
      }
    }
    comps.clear();
    // Swapped back just when nothing new was queued; otherwise the new entries would be lost with
    // the local vector.
    if (componentDestroyQueue_.empty()) componentDestroyQueue_.swap(comps);
    std::vector<Queued<GameObject>> objs;
    objs.swap(destroyQueue_);
    for (auto& [g, block] : objs) {
      if (!block->alive) continue;
      // A child queued after its parent is already gone; a parent queued after a child works.
      DestroyNow(g);
    }
    objs.clear();
    if (destroyQueue_.empty()) destroyQueue_.swap(objs);
  }
}

void World::Clear() {
  bool was = inFrame_;
  inFrame_ = true;
  auto roots = roots_;
  for (GameObject* g : roots) Destroy(g);
  inFrame_ = was;
  FlushDestroyed();
  // Routines without a host survive the destruction of the objects, so they are stopped
  // separately.
  routines_.Clear();
  delayed_.clear();
}

void World::VisitAll(bool includeInactive, const std::function<bool(const GameObject&)>& f) const {
  for (size_t i = 0; i < roots_.size(); ++i)
    if (!roots_[i]->VisitPreOrder(includeInactive, f)) return;
}

// Returns the first match in pre-order among active objects, or null. Objects marked for
// destruction are passed over although they still exist until the flush.
GameObject* World::Find(std::string_view name) const {
  const GameObject* found = nullptr;
  VisitAll(false, [&](const GameObject& g) {
    if (g.name() == name && !g.pendingDestroy()) found = &g;
    return !found;
  });
  return const_cast<GameObject*>(found);
}

int World::AddHook(Phase phase, int order, std::function<void()> fn) {
  int id = nextHookId_++;
  Hook h{phase, order, id, std::make_shared<std::function<void()>>(std::move(fn))};
  // Hooks are kept sorted by phase, then order. upper_bound puts a new hook behind its equals, so
  // with orders 0 and 10 present, another 10 runs last.
  auto it = std::upper_bound(hooks_.begin(), hooks_.end(), h, [](const Hook& a, const Hook& b) {
    return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
  });
  hooks_.insert(it, std::move(h));
  return id;
}

void World::RemoveHook(int id) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
  if (it != hooks_.end()) {
    if (runningHooks_)
      it->fn = nullptr;  // removed while iterating: skip, erase later
    else
      hooks_.erase(it);
  }
}

void World::RunHooks(Phase p) {
  // Each nesting depth has its own id list, so a hook that runs another phase does not overwrite
  // the list being walked.
  if (hookWalks_.size() <= static_cast<size_t>(runningHooks_)) hookWalks_.emplace_back();
  std::vector<int>& ids = hookWalks_[static_cast<size_t>(runningHooks_)];
  ++runningHooks_;
  // Hooks may be added while running; iterate by id snapshot.
  ids.clear();
  for (auto& h : hooks_)
    if (h.phase == p) ids.push_back(h.id);
  for (int id : ids) {
    auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
    if (it == hooks_.end() || !it->fn) continue;
    // The shared copy keeps the callable alive while it runs, even when RemoveHook drops the
    // entry's own pointer.
    std::shared_ptr<std::function<void()>> fn = it->fn;  // a hook may remove itself
    try {
      (*fn)();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  --runningHooks_;
  // Removed hooks are erased when the outermost run ends, so no run still in progress loses its
  // place.
  if (!runningHooks_)
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [](const Hook& h) { return !h.fn; }), hooks_.end());
}

// Every behaviour of every object (inactive ones too) in scene pre-order, rebuilt only after a
// structural change; activity and enabled flags are checked at call time.
const std::vector<World::BehaviourEntry>& World::Behaviours() const {
  if (behavioursDirty_) {
    behaviours_.clear();
    VisitAll(true, [&](const GameObject& g) {
      for (auto& c : g.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours_.push_back({b, b->GetInstanceID()});
      return true;
    });
    behavioursDirty_ = false;
  }
  return behaviours_;
}

static bool Callable(Behaviour* b) {
  return b->IsAlive() && b->enabled() && b->gameObject()->activeInHierarchy() && !b->gameObject()->pendingDestroy() &&
         b->awoken();
}

template <class F>
void World::ForEachCallable(F&& f) {
  ForEachCallableIn(Behaviours(), std::forward<F>(f));
}

template <class F>
void World::ForEachCallableIn(const std::vector<BehaviourEntry>& source, F&& f) {
  // A snapshot: calls may create or destroy objects. Objects are freed only by DestroyNow, so
  // while no destruction ran the pointers are good; after one, each is looked up by id.
  if (behaviourWalks_.size() <= static_cast<size_t>(walkingBehaviours_)) behaviourWalks_.emplace_back();
  std::vector<BehaviourEntry>& list = behaviourWalks_[static_cast<size_t>(walkingBehaviours_)];
  // Copied because a callback can cause the source list itself to be rebuilt during the walk.
  list = source;
  struct Depth {
    int& n;
    explicit Depth(int& d) : n(++d) {}
    ~Depth() { --n; }
  } depth(walkingBehaviours_);
  uint64_t epoch = freeEpoch_;
  for (auto& e : list) {
    // The id lookup comes before any use of the pointer. FlushDestroyed raises the epoch for
    // single components too, so those are covered as well.
    if (freeEpoch_ != epoch && Object::FindByInstanceId(e.id) != e.behaviour) continue;
    if (!Callable(e.behaviour)) continue;
    try {
      f(*e.behaviour);
    } catch (const std::exception& ex) {
      Log::Exception(ex);
    }
  }
}

void World::RunStarts() {
  // The list of waiting behaviours is rebuilt after a structural change; otherwise the shortened
  // one is reused. Inactive behaviours stay in it until they can be called.
  if (unstartedVersion_ != structureVersion_) {
    unstarted_.clear();
    for (const BehaviourEntry& e : Behaviours())
      if (!e.behaviour->started_) unstarted_.push_back(e);
    unstartedVersion_ = structureVersion_;
  }
  if (unstarted_.empty()) return;
  ForEachCallableIn(unstarted_, [](Behaviour& b) {
    if (b.started_) return;
    // Set before the call, so a Start that throws is logged once and not repeated next frame.
    b.started_ = true;
    b.Start();
  });
  // Unchanged structure means no entry was freed, so each can still be asked.
  if (unstartedVersion_ == structureVersion_)
    std::erase_if(unstarted_, [](const BehaviourEntry& e) { return e.behaviour->started_; });
}

void World::CallBehaviours(void (Behaviour::*fn)()) {
  // Objects that appeared this frame get Start first (next phase), never an Update before it.
  ForEachCallable([fn](Behaviour& b) {
    if (b.started_) (b.*fn)();
  });
}

void World::SendApplicationPause(bool paused) {
  ForEachCallable([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void World::SendApplicationFocus(bool focused) {
  ForEachCallable([focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void World::SendApplicationQuit() {
  ForEachCallable([](Behaviour& b) { b.OnApplicationQuit(); });
}

void World::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void World::Frame(float unscaledDt) {
  World* prev = g_current;
  g_current = this;
  inFrame_ = true;
  ++frameCount_;
  Time::frameCount = frameCount_;
  if (!(unscaledDt >= 0)) unscaledDt = 0;  // NaN or negative from a broken clock
  Time::unscaledDeltaTime = unscaledDt;
  unscaledTime_ += unscaledDt;
  Time::unscaledTime = unscaledTime_;
  // The cap applies to scaled time, while unscaledTime_ above took the full step. With the
  // defaults and an empty accumulator, a frame of 0.5 s counts as 1/3 s and runs 20 fixed steps.
  float capped = std::min(unscaledDt, Time::maximumDeltaTime);
  float scale = std::max(0.f, Time::timeScale);
  float scaledDt = capped * scale;
  Time::deltaTime = scaledDt;
  Time::time += scaledDt;

  // 1. input and UI events
  RunHooks(Phase::Input);
  // 2.
  RunStarts();
  // 3. fixed steps
  fixedAccumulator_ += scaledDt;
  const double fdt = Time::fixedDeltaTime;
  // A fixedDeltaTime of zero would loop forever, hence the first test. The 1e-7 lets a step run
  // when rounding leaves the accumulator a hair short; the small negative rest is cleared after
  // the loop.
  while (fdt > 0 && fixedAccumulator_ + 1e-7 >= fdt) {
    fixedAccumulator_ -= fdt;
    Time::inFixedTimeStep = true;
    Time::deltaTime = static_cast<float>(fdt);
    Time::fixedTime += fdt;
    CallBehaviours(&Behaviour::FixedUpdate);
    RunHooks(Phase::FixedTweens);
    RunHooks(Phase::Physics);
    Time::inFixedTimeStep = false;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  Time::deltaTime = scaledDt;
  // Behaviours created during the fixed steps get their Start here, before the first Update.
  RunStarts();
  CallBehaviours(&Behaviour::Update);
  // 4. routines, then work posted from other threads and module listeners (async loads)
  routines_.Tick();
  // The queue is taken under the lock but run without it, so a posted function can call Post
  // itself; that work runs next frame.
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted.swap(posted_);
  }
  for (auto& fn : posted) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  for (size_t i = 0; i < FrameListeners().size(); ++i) FrameListeners()[i].second();
  Log::FlushPending();
  // 5.
  RunHooks(Phase::Animation);
  // 6.
  CallBehaviours(&Behaviour::LateUpdate);
  // 7.
  RunHooks(Phase::KinematicSync);
  // 8.
  RunHooks(Phase::Render);
  // 9.
  RunHooks(Phase::EndOfFrame);
  if (!delayed_.empty()) {
    // The list is moved aside and entries not yet due are put back. References whose object is
    // already gone are dropped.
    auto due = delayed_;
    delayed_.clear();
    for (auto& d : due) {
      if (!d.go) continue;
      if (d.at <= Time::time + 1e-9)
        Destroy(d.go.get());
      else
        delayed_.push_back(d);
    }
  }
  // Runs after rendering, so an object destroyed during the frame stays in memory through its
  // remaining phases.
  FlushDestroyed();
  inFrame_ = false;
  // With no world current before the call, this one stays current.
  g_current = prev ? prev : this;
}

}  // namespace engine
