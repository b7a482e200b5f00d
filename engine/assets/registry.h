// Component types by name, for templates and clones.
//
// Registration is explicit: each module has a Register<Module>Components() function that the
// app and the test harness call (static initialisers in static libraries get dropped by the
// linker). Registering the same name twice with the same type is harmless.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  static void Register(const std::string& name) {
    Add(name, typeid(T), [] { return std::unique_ptr<Component>(new T()); });
  }
  static void Add(const std::string& name, std::type_index type, Factory f);
  // nullptr for unknown names.
  static std::unique_ptr<Component> Create(const std::string& name);
  static bool Has(const std::string& name);
  // Registered name of a live component ("" if its type was never registered).
  static std::string NameOf(const Component& c);
  static std::vector<std::string> Names();
};

// Registers the core components (none but Transform, which every object has).
void RegisterAssetComponents();

}  // namespace engine
