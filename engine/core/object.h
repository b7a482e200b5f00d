// The object model: scene objects, components, behaviours, transforms and weak handles.
//
// Decisions:
// - The World owns every GameObject; a GameObject owns its components (Transform first). Parent
//   and child links are plain pointers inside one world, never owning.
// - Destroy is deferred to the end of the frame, so a raw pointer obtained during a frame stays
//   valid until that frame ends. Anything kept across frames is a Ref<T>, which tests false once
//   its object is gone (the control block outlives the object).
// - Every component has an enabled flag, not only behaviours; engine
//   components use OnEnable/OnDisable to join or leave their system (physics, render, audio).
// - Searches match by dynamic_cast, so an interface implemented by a component is found too; a
//   final type (Transform, RectTransform, ...) matches by its exact type instead, which is the
//   same answer without walking the class hierarchy.
//   Pre-order: the object first, then its children depth-first in sibling order; components in
//   attach order; inactive objects and their subtrees are skipped unless includeInactive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;
class GameObject;
class Component;
class Transform;
class Archive;
struct Collision;
class Collider;
class Joint;

// Shared between an object and the handles that point at it.
struct ControlBlock {
  bool alive = true;
};

// Base of GameObject and Component: identity, name and the handle block.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int64_t GetInstanceID() const { return id_; }
  const std::shared_ptr<ControlBlock>& control() const { return control_; }
  bool IsAlive() const { return control_->alive; }
  // Live object by instance id (main thread), or nullptr.
  static Object* FindByInstanceId(int64_t id);

 private:
  int64_t id_;
  std::shared_ptr<ControlBlock> control_;
};

// Weak handle. T may be a component class, GameObject, or an interface implemented by a
// component (found by dynamic_cast to Object).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : block_(o.block()), ptr_(o.raw()) {}

  void Reset(T* p = nullptr) {
    ptr_ = p;
    block_.reset();
    if (!p) return;
    const Object* o;
    if constexpr (std::is_base_of_v<Object, T>) {
      o = static_cast<const Object*>(p);
    } else {
      o = dynamic_cast<const Object*>(p);
    }
    if (o)
      block_ = o->control();
    else
      ptr_ = nullptr;
  }

  explicit operator bool() const { return ptr_ && block_ && block_->alive; }
  T* get() const { return *this ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // The pointer even if the object died: for identity comparisons of stale handles only.
  T* raw() const { return ptr_; }
  const std::shared_ptr<ControlBlock>& block() const { return block_; }

  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return !*this; }

 private:
  std::shared_ptr<ControlBlock> block_;
  T* ptr_ = nullptr;
};

template <class T>
bool Alive(const T* p) {
  if (!p) return false;
  if constexpr (std::is_base_of_v<Object, T>)
    return p->IsAlive();
  else {
    auto* o = dynamic_cast<const Object*>(p);
    return o && o->IsAlive();
  }
}

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  World* world() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Life cycle. Awake runs once when the object is first active (even if the component is
  // disabled); OnEnable/OnDisable follow "enabled and active in hierarchy"; OnDestroy once.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Fields for templates, cloning and inspection. Call the base first.
  virtual void Serialize(Archive& ar);
  // Registered type name (for templates and error messages).
  virtual const char* TypeName() const;
  // Called after a clone or template load has set every field and resolved references, before
  // Awake. Engine components rebuild derived state here.
  virtual void OnAfterDeserialize() {}

  bool awoken() const { return awoken_; }
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;      // OnDestroy ran (or pending removal)
  bool pendingDestroy_ = false;
  bool isBehaviour_ = false;  // set when attached, so message sends need no cast per component
};

// Script components: receive frame, physics and message calls.
class Behaviour : public Component {
 public:
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}

  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  // The joint that broke, so an object with several joints can tell which one went; it is alive
  // during the call and its currentForce is the one from the breaking step.
  virtual void OnJointBreak(Joint* joint, float breakForce) {}
  virtual void OnParticleCollision(GameObject* other) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  // The application is about to end, before the scene is torn down: the last moment to store.
  virtual void OnApplicationQuit() {}

  bool started() const { return started_; }

 private:
  friend class World;
  bool started_ = false;
};

class Transform final : public Component {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const;
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& e);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& e);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;
  Vec3 up() const;
  Vec3 right() const;
  void SetForward(const Vec3& f);
  void SetUp(const Vec3& u);

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const;  // rotation only
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;  // rotation and scale
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& d, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = vec3::up);

  Transform* parent() const { return parent_; }
  Transform* root() const;
  // worldPositionStays keeps the world placement; false keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int i);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;  // true for itself too
  // Slash-separated path of child names, relative to this transform ("Arm/Hand").
  Transform* Find(std::string_view path) const;
  // Path from `ancestor` down to this transform, "" for the ancestor itself.
  std::string PathFrom(const Transform* ancestor) const;

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Transform"; }

  // Bumped on every change of this transform or an ancestor: lets physics and rendering spot
  // moved objects without callbacks.
  uint64_t version() const;
  // Bumped on every change of any transform (of any world): a system that has seen this count
  // knows that no transform moved since, without visiting them.
  static uint64_t changeCount() { return changeCount_; }
  // Bumped whenever any transform changes parent: a lookup along the parent chain made since
  // still holds.
  static uint64_t reparentCount() { return reparentCount_; }

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();
  void UpdateWorld() const;

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable bool dirty_ = true;
  mutable Mat4 world_{1.f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  // The world scale when it is the same on all three axes down the whole chain, else 0: then the
  // world matrix is a rotation times that scale, and its inverse is the rotation's transpose
  // over the scale (bodies write their pose back under their parent every step).
  mutable float worldUniformScale_ = 1.f;
  mutable uint64_t version_ = 1;
  static inline uint64_t changeCount_ = 0;
  static inline uint64_t reparentCount_ = 0;
};

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l);

  Transform* transform() const { return transform_; }
  World* world() const { return world_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool a);

  // Creates, attaches and (when the object is active and built) wakes a component.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* p = c.get();
    AttachComponent(std::move(c));
    return p;
  }
  Component* AttachComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->pendingDestroy_)
        if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (!c->pendingDestroy_)
        if (auto* t = As<T>(c.get())) out.push_back(t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> v;
    GetComponents(v);
    return v;
  }

  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitPreOrder(includeInactive, [&](const GameObject& g) {
      found = g.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    VisitPreOrder(includeInactive, [&](const GameObject& g) {
      g.GetComponents(out);
      return true;
    });
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> v;
    GetComponentsInChildren(v, includeInactive);
    return v;
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* g = this; g; g = g->parentObject()) {
      if (!includeInactive && !g->activeInHierarchy()) continue;
      if (auto* t = g->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  GameObject* parentObject() const;
  // Visits this object and its descendants in pre-order; the callback returns false to stop.
  // Inactive objects and their subtrees are skipped unless includeInactive.
  // Returns false if the visit was stopped.
  bool VisitPreOrder(bool includeInactive, const std::function<bool(const GameObject&)>& f) const;

  // Sends a call to every enabled behaviour on this object, in attach order.
  void ForEachBehaviour(const std::function<void(Behaviour&)>& f) const;
  // Whether any behaviour is attached (enabled or not): a sender with nothing to tell can skip
  // building the message.
  bool hasBehaviours() const { return behaviourCount_ > 0; }

  bool pendingDestroy() const { return pendingDestroy_; }
  // False while a template or clone is still being assembled.
  bool built() const { return built_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  // The component as a T, or null.
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  GameObject(World* w, std::string name);
  void RefreshActive(bool parentActive);
  void ActivateComponents();
  void DeactivateComponents();

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool built_ = false;
  bool pendingDestroy_ = false;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  int behaviourCount_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
  return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent(bool inc) const {
  return gameObject_->GetComponentInParent<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return gameObject_->GetComponentsInChildren<T>(inc);
}

// Free functions acting on the current world (World::Current()).
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
void Destroy(GameObject* go);
void Destroy(Component* c);
void Destroy(GameObject* go, float delaySeconds);  // scaled time

}  // namespace engine
