#include "engine/core/prefs.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "engine/core/atomic_file.h"
#include "engine/core/bounded_read.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"

namespace engine {

namespace {
using Value = std::variant<int, float, std::string>;
struct Store {
  std::string path;
  std::map<std::string, Value, std::less<>> values;
  // Why the file found at Open is left as it is (empty: the store may write it).
  std::string keptBecause;
  bool refusalLogged = false;
};
Store& S() {
  static Store s;
  return s;
}

// File shape: {"ints": {...}, "floats": {...}, "strings": {...}} - typed, so a float key never
// reads back as an int after a restart.
nlohmann::ordered_json ToJson() {
  nlohmann::ordered_json j = {{"ints", nlohmann::ordered_json::object()},
                              {"floats", nlohmann::ordered_json::object()},
                              {"strings", nlohmann::ordered_json::object()}};
  for (auto& [k, v] : S().values) {
    if (auto* i = std::get_if<int>(&v))
      j["ints"][k] = *i;
    else if (auto* f = std::get_if<float>(&v))
      j["floats"][k] = *f;
    else
      j["strings"][k] = std::get<std::string>(v);
  }
  return j;
}

// Far beyond any store the game writes; a larger file is not ours.
constexpr uint64_t kMaxPrefsBytes = 16u * 1024 * 1024;

std::optional<Value> IntFrom(const nlohmann::json& v) {
  constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return std::nullopt;
    return static_cast<int>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  int64_t i = v.get<int64_t>();
  if (i < lo || i > hi) return std::nullopt;
  return static_cast<int>(i);
}

// A float key holds a finite float: 1e39 or null (what a non-finite float is written as) would
// otherwise come back as infinity or throw.
std::optional<Value> FloatFrom(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(d);
}

std::optional<Value> StringFrom(const nlohmann::json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// Reads the keys of one typed group; a key whose value its type cannot hold is dropped and named
// in `dropped`, so one bad value never costs the others.
void ReadGroup(const nlohmann::json& j, const char* group, std::optional<Value> (*convert)(const nlohmann::json&),
               const char* expected, std::vector<std::string>& dropped) {
  auto g = j.find(group);
  if (g == j.end()) return;
  if (!g->is_object()) {
    dropped.push_back(std::string(group) + " (expected an object, got " + g->type_name() + ")");
    return;
  }
  for (auto& [k, v] : g->items()) {
    if (std::optional<Value> value = convert(v))
      S().values[k] = std::move(*value);
    else
      dropped.push_back(std::string(group) + "/" + k + " (expected " + expected + ", got " + v.type_name() + ")");
  }
}

void MoveAside(const std::string& filePath, const std::string& why) {
  std::string aside = filePath + ".corrupt-" + std::to_string(std::time(nullptr));
  std::rename(filePath.c_str(), aside.c_str());
  Log::Warning("preferences file " + filePath + " is unreadable (" + why + "); moved to " + aside +
               " and starting empty");
}

// False (with one warning per run) while the file found at Open must be left as it is.
bool MayWrite() {
  auto& s = S();
  if (s.keptBecause.empty()) return true;
  if (!s.refusalLogged)
    Log::Warning("preferences not saved: " + s.path + " could not be read at start (" + s.keptBecause +
                 ") and is left as it is");
  s.refusalLogged = true;
  return false;
}

}  // namespace

void Prefs::Open(const std::string& filePath) {
  auto& s = S();
  s.path = filePath;
  s.values.clear();
  s.keptBecause.clear();
  s.refusalLogged = false;
  BoundedRead file = ReadRegularFile(filePath, kMaxPrefsBytes);
  if (file.outcome == ReadOutcome::Missing) return;  // first start
  if (file.outcome == ReadOutcome::Refused) {
    s.keptBecause = file.why;
    Log::Warning("preferences file " + filePath + " exists but cannot be read (" + file.why +
                 "); starting with defaults, and the file is left as it is: nothing is saved this run");
    return;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(file.bytes);
    if (!j.is_object()) throw std::runtime_error("not an object");
  } catch (const std::exception& e) {
    MoveAside(filePath, e.what());
    return;
  }
  std::vector<std::string> dropped;
  ReadGroup(j, "ints", IntFrom, "an integer of 32 bits", dropped);
  ReadGroup(j, "floats", FloatFrom, "a number within float range", dropped);
  ReadGroup(j, "strings", StringFrom, "a string", dropped);
  if (!dropped.empty()) {
    std::string list;
    for (const std::string& d : dropped) list += (list.empty() ? "" : "; ") + d;
    Log::Warning("preferences file " + filePath + ": kept the other keys, dropped " + list);
  }
}

const std::string& Prefs::path() { return S().path; }

void Prefs::SetInt(std::string_view k, int v) { S().values[std::string(k)] = v; }
void Prefs::SetFloat(std::string_view k, float v) { S().values[std::string(k)] = v; }
void Prefs::SetString(std::string_view k, std::string_view v) { S().values[std::string(k)] = std::string(v); }

int Prefs::GetInt(std::string_view k, int def) {
  auto it = S().values.find(k);
  if (it == S().values.end()) return def;
  auto* i = std::get_if<int>(&it->second);
  return i ? *i : def;
}
float Prefs::GetFloat(std::string_view k, float def) {
  auto it = S().values.find(k);
  if (it == S().values.end()) return def;
  auto* f = std::get_if<float>(&it->second);
  return f ? *f : def;
}
std::string Prefs::GetString(std::string_view k, std::string_view def) {
  auto it = S().values.find(k);
  if (it == S().values.end()) return std::string(def);
  auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string(def);
}
bool Prefs::HasKey(std::string_view k) { return S().values.find(k) != S().values.end(); }
void Prefs::DeleteKey(std::string_view k) {
  auto it = S().values.find(k);
  if (it != S().values.end()) S().values.erase(it);
}
void Prefs::DeleteAll() { S().values.clear(); }

// The store holds the save record, which may be personal: only the user reads it.
constexpr unsigned kPrefsMode = 0600;

bool Prefs::SaveWithoutCommitForTest() {
  auto& s = S();
  if (s.path.empty()) return true;
  if (!MayWrite()) return false;
  return WriteFileDurably(AtomicTempPath(s.path), JsonText(ToJson(), 1), kPrefsMode);
}

bool Prefs::Save() {
  auto& s = S();
  if (s.path.empty()) return true;
  if (!MayWrite()) return false;
  std::string error;
  if (!WriteFileAtomically(s.path, JsonText(ToJson(), 1), kPrefsMode, &error)) {
    Log::Error("preferences not saved: " + error);
    return false;
  }
  return true;
}

void Prefs::ResetForTest() {
  S().values.clear();
  S().path.clear();
  S().keptBecause.clear();
  S().refusalLogged = false;
}

}  // namespace engine
