/*
 * Keeps typed preferences in a process-wide map and stores them as one JSON file. Open replaces
 * the map with the file's contents, the setters, getters and deletes work on memory alone, and
 * Save writes the whole map out again. Saving goes through a synced temporary file that is then
 * renamed over the real one. While the path is empty the store lives in memory only, and Save
 * reports success without writing.
 */
#include "engine/core/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/core/json_text.h"
#include "engine/core/log.h"

namespace engine {

namespace {
using Value = std::variant<int, float, std::string>;
// The transparent std::less<> lets find take a string_view without building a std::string for each
// lookup.
struct Store {
  std::string path;
  std::map<std::string, Value, std::less<>> values;
};
Store& S() {
  static Store s;
  return s;
}

// File shape: {"ints": {...}, "floats": {...}, "strings": {...}} - typed, so a float key never
// reads back as an int after a restart.
nlohmann::ordered_json ToJson() {
  // All three sections are created up front, so an empty store still writes a complete file. A key
  // holds one value at a time, so it lands in exactly one section.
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

// write may accept fewer bytes than asked, so off advances by what was taken and the loop sends
// the rest. A call interrupted by a signal is simply repeated.
bool WriteAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// O_TRUNC discards whatever an earlier interrupted save left under this name. The fsync puts the
// contents on disk before the caller renames the file, and close runs even when writing failed, so
// the descriptor does not leak.
bool WriteTemp(const std::string& tmp, const std::string& data) {
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// A rename is recorded in the folder, so the folder needs its own fsync to make it last.
// "/x/p.json" gives "/x", "/p.json" gives "/", and a bare "p.json" gives ".". This is best effort:
// a failure is not reported.
void SyncDir(const std::string& file) {
  auto slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

void Prefs::Open(const std::string& filePath) {
  auto& s = S();
  s.path = filePath;
  s.values.clear();
  std::ifstream in(filePath, std::ios::binary);
  if (!in) return;  // first start
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto j = nlohmann::json::parse(ss.str());
    if (!j.is_object()) throw std::runtime_error("not an object");
    if (j.contains("ints"))
      for (auto& [k, v] : j["ints"].items()) s.values[k] = v.get<int>();
    if (j.contains("floats"))
      for (auto& [k, v] : j["floats"].items()) s.values[k] = v.get<float>();
    if (j.contains("strings"))
      for (auto& [k, v] : j["strings"].items()) s.values[k] = v.get<std::string>();
  } catch (const std::exception& e) {
    // Keys read before the exception go too, so a failed load never leaves the store half filled.
    // The rename takes the file out of the way of the next Save, which would otherwise replace it.
    s.values.clear();
    std::string aside = filePath + ".corrupt-" + std::to_string(std::time(nullptr));
    std::rename(filePath.c_str(), aside.c_str());
    Log::Warning("preferences file " + filePath + " is unreadable (" + e.what() + "); moved to " + aside +
                 " and starting empty");
  }
}

const std::string& Prefs::path() { return S().path; }

void Prefs::SetInt(std::string_view k, int v) { S().values[std::string(k)] = v; }
void Prefs::SetFloat(std::string_view k, float v) { S().values[std::string(k)] = v; }
void Prefs::SetString(std::string_view k, std::string_view v) { S().values[std::string(k)] = std::string(v); }

// After SetFloat("v", 2), GetInt("v", 7) returns 7: the stored type must match, and nothing is
// converted.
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

bool Prefs::SaveWithoutCommitForTest() {
  auto& s = S();
  if (s.path.empty()) return true;
  return WriteTemp(s.path + ".tmp", JsonText(ToJson(), 1));
}

bool Prefs::Save() {
  auto& s = S();
  if (s.path.empty()) return true;
  std::string tmp = s.path + ".tmp";
  // The temporary file sits beside the target because rename can only replace a file within one
  // filesystem. Until that rename, the old preferences stay untouched.
  if (!WriteTemp(tmp, JsonText(ToJson(), 1))) {
    // The message is built before unlink, which could overwrite errno.
    Log::Error("cannot write preferences " + tmp + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), s.path.c_str()) != 0) {
    Log::Error("cannot replace preferences " + s.path + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  // Runs only after the rename, since it is the new folder entry that must reach the disk.
  SyncDir(s.path);
  return true;
}

// Clearing the path as well makes the store memory-only until the next Open.
void Prefs::ResetForTest() {
  S().values.clear();
  S().path.clear();
}

}  // namespace engine
