// Templates: JSON object trees, instantiated into the current world.
//
// Document shape (every key optional except where said):
//   { "name": "Crate", "id": "crate", "active": true, "tag": "Untagged", "layer": "Default" | 0,
//     "position": [x,y,z], "rotation": [x,y,z,w] | {"euler": [x,y,z]}, "scale": [x,y,z],
//     "components": [ { "type": "Rigidbody", "id": "body", "enabled": true, <fields> } ],
//     "children": [ <object>, { "template": "Props/Crate", <instance keys> } ] }
// A nested template instance may set name, id, active, tag, layer, position, rotation, scale,
// and "overrides": [ { "path": "Lid/Hinge", "component": "HingeJoint", "index": 0,
//                      "fields": {...}, "active": false } ] (path "" = the instance root).
// Instance ids live in the outer document's id space; ids inside the nested template are local
// to it. "#id" references point at objects or components with that id.
// Errors throw ContentError naming the file and the JSON pointer; Instantiate catches them,
// logs, destroys the partial tree and returns nullptr.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/archive.h"
#include "engine/assets/asset.h"
#include "engine/core/layers.h"

namespace engine {

class GameObject;
class Transform;

// Builds the template under `parent` (null = scene root) with the template's local placement.
// Awake / OnEnable run after the whole tree exists and every reference is resolved.
GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent = nullptr);
// Same, throwing ContentError instead of logging (tests and content checks).
GameObject* InstantiateOrThrow(const std::shared_ptr<Template>& t, Transform* parent = nullptr);
// Places the new root at a world position / rotation.
GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// Loads "path" as a Template and instantiates it; nullptr (logged) if missing or bad.
GameObject* InstantiatePath(const std::string& path, Transform* parent = nullptr);
// Clones a live tree (fields through Serialize; references inside the tree are remapped to the
// copies, references outside keep their target). The copy is placed with the original's local
// placement under `parent`.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
  GameObject* g = Instantiate(originalComponent->gameObject(), parent);
  return g ? g->template GetComponent<T>() : nullptr;
}

// Serialises a live tree into a template document (inspection, clone).
Json SerializeTree(const GameObject* root);

// A JSON Schema (draft 7) of template documents: the object keys the builder reads, and for each
// registered component type the fields its Serialize declares (Archive::SchemaOfFields), also
// for override fields naming that component. Unknown keys are not allowed anywhere.
Json TemplateSchema();

}  // namespace engine
