/*
 * Holds two maps in one shared state: name to type and factory for building, type to name for
 * writing. Several names may build the same type, yet a live component reports only the first of
 * them.
 */
#include "engine/assets/registry.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace engine {

namespace {
struct Reg {
  std::map<std::string, std::pair<std::type_index, ComponentRegistry::Factory>> byName;
  std::unordered_map<std::type_index, std::string> byType;
};
Reg& R() {
  static Reg r;
  return r;
}
}  // namespace

void ComponentRegistry::Add(const std::string& name, std::type_index type, Factory f) {
  auto& r = R();
  // A repeated name replaces the factory here.
  r.byName.insert_or_assign(name, std::make_pair(type, std::move(f)));
  r.byType.emplace(type, name);  // first name wins for writing
}
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
  auto it = R().byName.find(name);
  return it == R().byName.end() ? nullptr : it->second.second();
}
bool ComponentRegistry::Has(const std::string& name) { return R().byName.count(name) > 0; }
std::string ComponentRegistry::NameOf(const Component& c) {
  // typeid gives the dynamic type, so an unregistered subclass yields "" even when its base is
  // registered.
  auto it = R().byType.find(typeid(c));
  return it == R().byType.end() ? "" : it->second;
}
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, _] : R().byName) out.push_back(n);
  return out;
}

void RegisterAssetComponents() {}  // Transform is built into every object

}  // namespace engine
