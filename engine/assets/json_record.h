// Plain records to and from JSON text, keeping the order in which Serialize declares fields
// (save records are compared and read by people, and the order is part of their format).
//
//   struct SaveData { int level = 0; std::string name; void Serialize(Archive& ar) {...} };
//   std::string text = ToJsonText(save);
//   bool ok = FromJsonTextOverwrite(text, save);   // missing keys keep their current values
//
// Reading never throws: bad text or a wrong field type returns false (with the reason in `error`
// when given) and leaves the record as it was before the call.
#pragma once

#include <string>

#include "engine/assets/archive.h"
#include "engine/core/json_text.h"

namespace engine {

template <ArchiveStruct T>
std::string ToJsonText(const T& record, bool pretty = false) {
  Json j = Json::object();
  Archive ar(Archive::Mode::Write, j, "record", "", nullptr);
  const_cast<T&>(record).Serialize(ar);
  return JsonText(j, pretty ? 2 : -1);
}

template <ArchiveStruct T>
bool FromJsonTextOverwrite(const std::string& text, T& record, std::string* error = nullptr) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  T copy = record;
  try {
    Archive ar(Archive::Mode::Read, j, "record", "", nullptr);
    copy.Serialize(ar);
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return false;
  }
  record = std::move(copy);
  return true;
}

}  // namespace engine
