/*
 * Finds content files, decodes them through the loader registered for the requested type and
 * caches the results by path and type. Load does all of this in one call; LoadAsync moves only the
 * file read to another thread and leaves the decode to Poll, which a World frame listener runs.
 * Every use stamps a cache entry with the current round, and unloads compare those stamps. The
 * shared state has no lock, so the worker touches nothing but its own copies of the path and file
 * name.
 */
#include "engine/assets/resources.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"

namespace engine {

namespace {
struct LoaderEntry {
  std::vector<std::string> exts;
  AssetLoader loader;
  Retention retention = Retention::Rounds;
};
struct Pending {
  std::shared_ptr<ResourceRequest> req;
  std::type_index type;
  std::future<LoadSource> read;
};
struct Cached {
  std::shared_ptr<Asset> asset;
  uint64_t usedInRound = 0;  // the unload round in which it was last loaded or asked for
  Retention retention = Retention::Rounds;
};
struct State {
  std::unordered_map<std::type_index, LoaderEntry> loaders;
  std::map<std::pair<std::string, std::type_index>, Cached> cache;
  uint64_t round = 1;  // counts unloads
  std::vector<Pending> pending;
  bool listening = false;
};
State& S() {
  static State s;
  return s;
}

bool FileExists(const std::string& f) {
  struct stat st;
  return ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFile(const std::string& f, std::string& out) {
  std::ifstream in(f, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

// Resource paths are relative and stay inside content/: no "..", no absolute paths.
bool SafePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
  size_t start = 0;
  // Checks the text between slashes piece by piece: "Lab/../x" passes "Lab" and fails on "..".
  // After a trailing slash start equals the size, where substr still returns "" rather than
  // throwing.
  while (start <= p.size()) {
    size_t e = p.find('/', start);
    std::string part = p.substr(start, e == std::string::npos ? std::string::npos : e - start);
    if (part == ".." || part == ".") return false;
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return true;
}

// The pointer stays good while other types are registered, because unordered_map does not move its
// elements when it grows.
const LoaderEntry* FindLoader(std::type_index t) {
  auto it = S().loaders.find(t);
  return it == S().loaders.end() ? nullptr : &it->second;
}

std::string FindFile(const std::string& path, const LoaderEntry& e) {
  if (!SafePath(path)) return "";
  std::string base = Paths::Join(Paths::content(), path);
  for (auto& ext : e.exts) {
    // The extension goes after the whole path, so "a.b" looks for "a.b.json" and keeps its dot.
    std::string f = base;
    f += '.';
    f += ext;
    if (FileExists(f)) return f;
  }
  return "";
}

// Turns a loader's exception or null result into a log line and nullptr. Failures are not cached,
// so the next load reads the file again.
std::shared_ptr<Asset> Decode(const LoadSource& src, std::type_index type, const LoaderEntry& e) {
  try {
    auto a = e.loader(src);
    if (!a) {
      Log::Error(src.file + ": could not be loaded as " + std::string(type.name()));
      return nullptr;
    }
    a->SetPath(src.path);
    S().cache[{src.path, type}] = {a, S().round, e.retention};
    return a;
  } catch (const std::exception& ex) {
    Log::Error(ex.what());
    return nullptr;
  }
}
}  // namespace

void Resources::RegisterLoader(std::type_index type, std::vector<std::string> exts, AssetLoader loader,
                               Retention retention) {
  S().loaders[type] = {std::move(exts), std::move(loader), retention};
}

bool Resources::Exists(const std::string& path, std::type_index type) {
  // An asset put in by Add counts as existing even with no file behind it.
  if (S().cache.count({path, type})) return true;
  auto* e = FindLoader(type);
  return e && !FindFile(path, *e).empty();
}

std::string Resources::FileOf(const std::string& path, std::type_index type) {
  auto* e = FindLoader(type);
  return e ? FindFile(path, *e) : "";
}

void Resources::Forget(const std::string& path, std::type_index type) { S().cache.erase({path, type}); }

std::shared_ptr<Asset> Resources::Load(const std::string& path, std::type_index type) {
  auto it = S().cache.find({path, type});
  if (it != S().cache.end()) {
    // A hit renews the stamp; this is what carries a shared asset over the next KeepRecent unload.
    it->second.usedInRound = S().round;
    return it->second.asset;
  }
  auto* e = FindLoader(type);
  if (!e) {
    Log::Error("Resources.Load(\"" + path + "\"): no loader for " + type.name());
    return nullptr;
  }
  std::string file = FindFile(path, *e);
  if (file.empty()) {
    Log::Warning("Resources.Load: \"" + path + "\" not found");
    return nullptr;
  }
  LoadSource src{path, file, {}};
  if (!ReadFile(file, src.bytes)) {
    Log::Error(file + ": cannot be read");
    return nullptr;
  }
  return Decode(src, type, *e);
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(const std::string& path, std::type_index type) {
  auto req = std::make_shared<ResourceRequest>();
  req->path_ = path;
  auto it = S().cache.find({path, type});
  if (it != S().cache.end()) {
    it->second.usedInRound = S().round;
    req->asset_ = it->second.asset;
    req->done_ = true;
    return req;
  }
  auto* e = FindLoader(type);
  std::string file = e ? FindFile(path, *e) : "";
  if (file.empty()) {
    Log::Warning("Resources.LoadAsync: \"" + path + "\" not found");
    // A failed request is done with a null asset, so a routine waiting on it still goes on.
    req->done_ = true;
    return req;
  }
  if (!S().listening) {
    S().listening = true;
    World::AddFrameListener([] { Resources::Poll(); });
  }
  auto fut = std::async(std::launch::async, [path, file] {
    LoadSource src{path, file, {}};
    // An empty file name tells Poll that the read failed. Empty bytes cannot serve for that, since
    // an empty file is valid.
    if (!ReadFile(file, src.bytes)) src.file.clear();
    return src;
  });
  // The future has to be kept: one from std::async waits for its thread when destroyed, which
  // would make this call block on the read.
  S().pending.push_back({req, type, std::move(fut)});
  return req;
}

void Resources::Poll() {
  auto& p = S().pending;
  for (size_t i = 0; i < p.size();) {
    if (p[i].read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    // Taken out of the list before decoding, because a loader may itself call LoadAsync and
    // reallocate the vector. The next entry slides into slot i, so i does not advance here.
    Pending done = std::move(p[i]);
    p.erase(p.begin() + static_cast<long>(i));
    LoadSource src = done.read.get();
    auto cached = S().cache.find({src.path, done.type});
    if (cached != S().cache.end()) {
      done.req->asset_ = cached->second.asset;  // a synchronous load got there first
    } else if (src.file.empty()) {
      Log::Error("Resources.LoadAsync: \"" + src.path + "\" cannot be read");
    } else if (auto* e = FindLoader(done.type)) {
      done.req->asset_ = Decode(src, done.type, *e);
    }
    done.req->done_ = true;
  }
}

namespace {
// The unload finishes inside the call, so the operation it returns is done from the start.
class DoneOperation : public AsyncOperation {
 public:
  bool isDone() const override { return true; }
};
}  // namespace

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets(UnloadScope scope) {
  // Assets may hold other assets (materials hold textures): repeat until nothing more goes. An
  // asset a kept one holds stays with it, whenever it was last asked for.
  const uint64_t keepFrom = scope == UnloadScope::KeepRecent ? S().round : UINT64_MAX;
  // An asset last used in round 5 survives a KeepRecent unload in round 5 (5 < 5 is false). The
  // round is then 6, and if nobody asks for the asset again, the next unload finds 5 < 6 and may
  // drop it.
  ++S().round;
  bool removed = true;
  while (removed) {
    removed = false;
    for (auto it = S().cache.begin(); it != S().cache.end();) {
      const Cached& c = it->second;
      const bool expired =
          c.retention == Retention::Rounds ? c.usedInRound < keepFrom : scope == UnloadScope::Everything;
      // A count of 1 means only the cache holds the asset. A texture visited before its material
      // still counts the material's hold, so it goes in the following pass.
      if (c.asset.use_count() == 1 && expired) {
        it = S().cache.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
  }
  Archive::ClearRuntimeAssets();
  return std::make_shared<DoneOperation>();
}

void Resources::Add(const std::string& path, std::type_index type, std::shared_ptr<Asset> a) {
  if (!a) return;
  a->SetPath(path);
  // No retention is given, so the entry follows Retention::Rounds whatever the type's loader
  // declares.
  S().cache[{path, type}] = {std::move(a), S().round};
}
void Resources::ClearCache() { S().cache.clear(); }
size_t Resources::cachedCount() { return S().cache.size(); }

Json ParseJsonFile(const std::string& file, const std::string& bytes) {
  try {
    return ParseNestingLimited(bytes, file);
  } catch (const Json::parse_error& e) {
    size_t line = 1, col = 1;
    // Columns count bytes, not characters. At an unexpected end the parser's position can lie past
    // the last byte, hence the second bound.
    for (size_t i = 0; i < e.byte && i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ++line;
        col = 1;
      } else
        ++col;
    }
    throw ContentError(file + ":" + std::to_string(line) + ":" + std::to_string(col) + ": invalid JSON (" + e.what() +
                       ")");
  } catch (const Json::exception& e) {
    // Valid syntax that cannot be held, such as a number beyond a double (1e400).
    throw ContentError(file + ": invalid JSON (" + e.what() + ")");
  }
}

void Resources::RegisterCoreLoaders() {
  // The three core types all accept .json. As the type is part of the cache key, one file can be
  // cached as text, data and template side by side.
  RegisterLoader<TextAsset>({"txt", "json", "csv", "md", "bytes"}, [](const LoadSource& s) {
    auto a = std::make_shared<TextAsset>();
    a->text = s.bytes;
    return a;
  });
  RegisterLoader<DataAsset>({"json"}, [](const LoadSource& s) {
    auto a = std::make_shared<DataAsset>();
    a->data = ParseJsonFile(s.file, s.bytes);
    return a;
  });
  RegisterLoader<Template>(
      {"json"},
      [](const LoadSource& s) {
        auto a = std::make_shared<Template>();
        a->doc = ParseJsonFile(s.file, s.bytes);
        a->file = s.file;
        if (!a->doc.is_object())
          throw ContentError(s.file + ": /: expected a template object, got " + std::string(a->doc.type_name()));
        return a;
      },
      Retention::UntilLowMemory);
}

}  // namespace engine
