/*
 * Implements the scene graph: game objects own components, transforms form the tree, and active
 * state and world matrices are worked out along it. A transform setter stores local values and
 * marks the subtree dirty; UpdateWorld recomputes a matrix when it is next read. SetActive and
 * SetParent go through RefreshActive, which walks down the tree and fires Awake, OnEnable and
 * OnDisable. Those callbacks may change the hierarchy or component list during the walk, so flags
 * are set before a callback runs and tested again afterwards. Objects not yet built record changes
 * without callbacks.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {
std::atomic<int64_t> g_nextId{1};
// Maps ids to Objects from constructor to destructor. It is never freed, so objects destroyed
// during static teardown can still erase themselves. Unlike the id counter it is not synchronized,
// so creation, destruction and lookup belong on one thread.
std::unordered_map<int64_t, Object*>& Live() {
  static auto* m = new std::unordered_map<int64_t, Object*>();
  return *m;
}
}  // namespace

Object::Object() : id_(g_nextId++), control_(std::make_shared<ControlBlock>()) { Live()[id_] = this; }
Object::~Object() {
  control_->alive = false;
  Live().erase(id_);
}
Object* Object::FindByInstanceId(int64_t id) {
  auto it = Live().find(id);
  return it == Live().end() || !it->second->IsAlive() ? nullptr : it->second;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
World* Component::world() const { return gameObject_ ? gameObject_->world() : nullptr; }
// name(), tag() and CompareTag() need an attached component, as they use gameObject_ without the
// null check made above.
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag() == t; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyed_;
}

// Records the flag and fires OnEnable or OnDisable when that is due now. enabledCalled_ keeps the
// two paired: OnDisable runs only after an OnEnable. On an inactive or unbuilt object only the
// flag changes, and ActivateComponents calls OnEnable later.
void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!gameObject_ || !gameObject_->built() || destroyed_) return;
  if (e) {
    if (gameObject_->activeInHierarchy() && awoken_ && !enabledCalled_) {
      enabledCalled_ = true;
      OnEnable();
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::Serialize(Archive&) {}
const char* Component::TypeName() const { return "Component"; }

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  ++changeCount_;
  for (Transform* c : children_) c->MarkDirty();
}

uint64_t Transform::version() const { return version_; }

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Mat4 local = TRS(localPosition_, localRotation_, localScale_);
  bool uniform = localScale_.x == localScale_.y && localScale_.x == localScale_.z;
  // A scale of 0 marks a transform with no single scale factor. It carries down by multiplication:
  // 2 above 3 gives 6, but one uneven scale makes it 0 for each descendant too, and inverses then
  // take the general matrix route.
  float scale = uniform ? localScale_.x : 0.f;
  if (parent_) {
    world_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    // Valid only after the localToWorldMatrix() call above, which brings the parent's cached
    // values up to date.
    scale *= parent_->worldUniformScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  worldUniformScale_ = scale;
  dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }
Vec3 Transform::localEulerAngles() const { return EulerAngles(localRotation_); }

const Mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}
Mat4 Transform::worldToLocalMatrix() const {
  UpdateWorld();
  if (worldUniformScale_ == 0.f) return glm::inverse(world_);
  // For rotation R, scale s and position t, the inverse is R transposed over s, with minus that
  // matrix times t as its translation.
  Mat4 inv(glm::transpose(glm::mat3_cast(worldRotation_)) * (1.f / worldUniformScale_));
  inv[3] = Vec4(-(Mat3(inv) * Vec3(world_[3])), 1.f);
  return inv;
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }
Quat Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}
Vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
// Multiplies scales per axis and leaves rotation out, so under a rotated parent with uneven scale
// it is an approximation.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const Vec3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
void Transform::SetRotation(const Quat& q) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }
void Transform::SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
// Sets both values before one MarkDirty, so the subtree is walked once.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

Vec3 Transform::forward() const { return rotation() * vec3::forward; }
Vec3 Transform::up() const { return rotation() * vec3::up; }
Vec3 Transform::right() const { return rotation() * vec3::right; }
void Transform::SetForward(const Vec3& f) { SetRotation(LookRotation(f, vec3::up)); }
void Transform::SetUp(const Vec3& u) { SetRotation(FromToRotation(vec3::up, u)); }

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  UpdateWorld();
  if (worldUniformScale_ == 0.f) return Vec3(glm::inverse(world_) * Vec4(p, 1));
  return glm::conjugate(worldRotation_) * (p - Vec3(world_[3])) * (1.f / worldUniformScale_);
}
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
Vec3 Transform::TransformVector(const Vec3& v) const { return Mat3(localToWorldMatrix()) * v; }
Vec3 Transform::InverseTransformVector(const Vec3& v) const { return glm::inverse(Mat3(localToWorldMatrix())) * v; }

void Transform::Translate(const Vec3& d, bool worldSpace) {
  SetPosition(position() + (worldSpace ? d : TransformDirection(d)));
}
void Transform::Rotate(const Vec3& e, bool worldSpace) {
  Quat r = Euler(e);
  if (worldSpace)
    SetRotation(r * rotation());
  else
    SetLocalRotation(localRotation_ * r);
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = AngleAxis(degrees, axis);
  Vec3 p = point + q * (position() - point);
  SetPositionAndRotation(p, q * rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  if (glm::length(d) > kEpsilonNormalize) SetRotation(LookRotation(d, worldUp));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  // IsChildOf starts at the transform itself, so this also rejects parenting to itself. A cycle
  // would make root() and MarkDirty run without end.
  if (p && p->IsChildOf(this)) {
    Log::Error("SetParent: cannot parent '" + gameObject()->name() + "' under its own descendant");
    return;
  }
  if (p && p->gameObject()->world() != gameObject()->world()) {
    Log::Error("SetParent: parent is in another world");
    return;
  }
  // The world pose must be read before relinking, since these getters go through parent_.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  World* w = gameObject()->world();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  } else {
    w->RemoveRoot(gameObject());
  }
  parent_ = p;
  ++reparentCount_;
  if (p)
    p->children_.push_back(this);
  else
    w->AddRoot(gameObject());
  w->InvalidateBehaviours();
  if (worldPositionStays) {
    if (p) {
      localPosition_ = p->InverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(p->rotation()) * wr);
      Vec3 ps = p->lossyScale();
      // World scale 6 under a parent scale of 2 becomes 3. An axis on which the parent has scale 0
      // can't be restored and is set to 0.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when local values are unchanged, as the new parent alters the world matrix.
  MarkDirty();
  GameObject* g = gameObject();
  // Comes last because it may run callbacks, which then find the tree fully linked.
  if (g->built()) g->RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
  }
  auto& r = gameObject()->world()->roots();
  return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
}

void Transform::SetSiblingIndex(int i) {
  auto move = [i](auto& vec, auto* item) {
    auto it = std::find(vec.begin(), vec.end(), item);
    if (it == vec.end()) return;
    // The item is removed before the clamp, so i is its place in the final list: moving A to 1 in
    // [A, B, C] gives [B, A, C].
    vec.erase(it);
    int idx = std::clamp(i, 0, static_cast<int>(vec.size()));
    vec.insert(vec.begin() + idx, item);
  };
  if (parent_)
    move(parent_->children_, this);
  else
    move(gameObject()->world()->roots_, gameObject());
  gameObject()->world()->InvalidateBehaviours();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Walks the path one name at a time through direct children, inactive ones included. The first
// child with a matching name is taken and there is no backtracking, so a later twin is not
// searched. An empty path returns this transform, and "a/" finds the same as "a".
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// Names are gathered upwards and joined in reverse, without the ancestor's own. If ancestor is
// null or not above this transform, the path starts at the root.
std::string Transform::PathFrom(const Transform* ancestor) const {
  std::vector<const std::string*> parts;
  for (const Transform* t = this; t && t != ancestor; t = t->parent_) parts.push_back(&t->gameObject()->name());
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += **it;
  }
  return out;
}

// The field code lives with the archive (engine/assets), which core does not link.
void (*g_transformSerialize)(Transform&, Archive&) = nullptr;
void Transform::Serialize(Archive& ar) {
  if (g_transformSerialize) g_transformSerialize(*this, ar);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World* w, std::string name) : world_(w), name_(std::move(name)) {}
GameObject::~GameObject() {
  // Marks the components dead before components_ frees the first of them, so during teardown none
  // of them looks alive to another.
  for (auto& c : components_) c->control()->alive = false;
}

void GameObject::SetLayer(int l) {
  if (l < 0 || l >= 32) {
    Log::Error("SetLayer: layer " + std::to_string(l) + " is out of range");
    return;
  }
  layer_ = l;
  // Systems that filter by layer (physics) watch the transform version.
  transform_->MarkDirty();
}

GameObject* GameObject::parentObject() const {
  return transform_->parent() ? transform_->parent()->gameObject() : nullptr;
}

// Takes ownership and, on a built and active object, runs Awake and any due OnEnable before
// returning; otherwise they wait for ActivateComponents. The raw pointer stays valid when
// components_ grows, because the vector holds unique_ptrs.
Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* p = c.get();
  p->gameObject_ = this;
  p->isBehaviour_ = dynamic_cast<Behaviour*>(p) != nullptr;
  behaviourCount_ += p->isBehaviour_;
  components_.push_back(std::move(c));
  world_->InvalidateBehaviours();
  if (built_ && activeInHierarchy_) {
    p->awoken_ = true;
    p->Awake();
    // Awake may have disabled or destroyed the component or deactivated the object, and a nested
    // SetEnabled may already have called OnEnable, so the conditions are checked afresh.
    if (p->enabled_ && !p->enabledCalled_ && activeInHierarchy_ && !p->destroyed_) {
      p->enabledCalled_ = true;
      p->OnEnable();
    }
  }
  return p;
}

void GameObject::SetActive(bool a) {
  if (activeSelf_ == a) return;
  activeSelf_ = a;
  if (!built_) return;
  GameObject* p = parentObject();
  RefreshActive(p ? p->activeInHierarchy() : true);
}

void GameObject::ActivateComponents() {
  // Index loop: Awake may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_ || !activeInHierarchy_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_ && !c->destroyed_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

void GameObject::DeactivateComponents() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  world_->routines().StopAllOn(this);
}

// Recomputes the active state from the parent's and carries it down the subtree. An unbuilt object
// counts as inactive.
void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_ && built_;
  if (now == activeInHierarchy_) {
    // Children may still differ (a reparent under an active parent).
    for (size_t i = 0; i < transform_->children_.size(); ++i)
      transform_->children_[i]->gameObject()->RefreshActive(now);
    return;
  }
  activeInHierarchy_ = now;
  if (now)
    ActivateComponents();
  else
    DeactivateComponents();
  // Iterates over a copy, since callbacks may reparent children and change children_. The member
  // is passed on rather than now because a callback may have switched this object again.
  auto kids = transform_->children_;
  for (Transform* c : kids) c->gameObject()->RefreshActive(activeInHierarchy_);
}

// A false from f stops the whole walk, while skipping an inactive subtree returns true so that its
// siblings are still visited.
bool GameObject::VisitPreOrder(bool includeInactive, const std::function<bool(const GameObject&)>& f) const {
  if (!includeInactive && !activeInHierarchy_) return true;
  if (!f(*this)) return false;
  for (size_t i = 0; i < transform_->children_.size(); ++i)
    if (!transform_->children_[i]->gameObject()->VisitPreOrder(includeInactive, f)) return false;
  return true;
}

void GameObject::ForEachBehaviour(const std::function<void(Behaviour&)>& f) const {
  if (behaviourCount_ == 0) return;
  // The index loop lets f add components, which are visited in the same pass. activeInHierarchy_
  // is tested for each one, so calls stop once f deactivates the object.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->isBehaviour_) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (b->enabled() && !b->destroyed_ && activeInHierarchy_) f(*b);
  }
}

// ---------------------------------------------------------------- free functions

GameObject* CreateGameObject(std::string name, Transform* parent) {
  // New objects go into the current world, which must exist; the Destroy overloads use the
  // object's own world and ignore null.
  return World::Current()->CreateObject(std::move(name), parent);
}
void Destroy(GameObject* go) {
  if (go) go->world()->Destroy(go);
}
void Destroy(Component* c) {
  if (c && c->gameObject()) c->gameObject()->world()->Destroy(c);
}
void Destroy(GameObject* go, float delay) {
  if (go) go->world()->DestroyDelayed(go, delay);
}

}  // namespace engine
