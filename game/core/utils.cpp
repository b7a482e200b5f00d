/*
 * Builds tagged log texts, each overload reducing its argument to a tag for the first one.
 */
#include "game/core/utils.h"

namespace Moldwork {

std::string Utils::LogText(std::string_view tag, std::string_view message) {
  std::string s = "[<color=cyan>";
  s += tag;
  s += "</color>] ";
  s += message;
  return s;
}

std::string Utils::LogText(const engine::GameObject* object, std::string_view message) {
  return LogText(object ? std::string_view(object->name()) : std::string_view("null"), message);
}

std::string Utils::LogText(const engine::Component* object, std::string_view message) {
  // A null component is passed on as a null object, so its tag reads "null".
  return LogText(object ? object->gameObject() : nullptr, message);
}

}  // namespace Moldwork
