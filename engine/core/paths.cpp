/*
 * Works out the base folders for data, config, cache and content on first request and remembers
 * them in one process-wide record. An empty field means "not decided yet": a getter then fills it
 * from the environment or a fallback, while a non-empty value from a setter is returned as it is.
 * Getters hand out copies, so a setter called later does not reach strings already taken. Only
 * EnsureDir touches the disk to create anything.
 */
#include "engine/core/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace engine {

namespace {
struct P {
  std::string data, config, cache, content;
};
P& S() {
  static P p;
  return p;
}
std::string Env(const char* n) {
  const char* v = std::getenv(n);
  return v ? v : "";
}
// An empty variable counts as unset. With HOME=/home/a and no XDG_CONFIG_HOME, the config folder
// becomes /home/a/.config/gumlab.
std::string Xdg(const char* var, const char* fallback) {
  std::string v = Env(var);
  if (!v.empty()) return Paths::Join(v, "gumlab");
  std::string home = Env("HOME");
  if (home.empty()) home = "/tmp";
  return Paths::Join(Paths::Join(home, fallback), "gumlab");
}
bool IsDir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string Paths::Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string Paths::data() {
  if (S().data.empty()) S().data = Xdg("XDG_DATA_HOME", ".local/share");
  return S().data;
}
std::string Paths::config() {
  if (S().config.empty()) S().config = Xdg("XDG_CONFIG_HOME", ".config");
  return S().config;
}
std::string Paths::cache() {
  if (S().cache.empty()) S().cache = Xdg("XDG_CACHE_HOME", ".cache");
  return S().cache;
}
std::string Paths::content() {
  if (!S().content.empty()) return S().content;
  std::string env = Env("GUMLAB_CONTENT");
  if (!env.empty() && IsDir(env)) return S().content = env;
  // A copied build: content/ beside or above the executable. An installed one: share/gumlab
  // where the install put it, relative to the executable's bin/ folder.
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n > 0) {
    std::string dir(buf, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
#ifdef GUMLAB_INSTALL_CONTENT
    if (std::string installed = Join(dir, GUMLAB_INSTALL_CONTENT); IsDir(Join(installed, "Scenes")))
      return S().content = installed;
#endif
    // Tests the executable's folder and up to three above it: for /opt/g/build/app that is
    // /opt/g/build, /opt/g and /opt, then dir is empty and the loop ends. Requiring Settings or
    // Scenes inside keeps an unrelated folder named content from matching.
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
      if (IsDir(Join(dir, "content/Settings")) || IsDir(Join(dir, "content/Scenes")))
        return S().content = Join(dir, "content");
      dir = dir.substr(0, dir.rfind('/'));
    }
  }
#ifdef GUMLAB_SOURCE_CONTENT
  return S().content = GUMLAB_SOURCE_CONTENT;
#else
  return S().content = "content";
#endif
}
void Paths::SetData(std::string d) { S().data = std::move(d); }
void Paths::SetConfig(std::string d) { S().config = std::move(d); }
void Paths::SetCache(std::string d) { S().cache = std::move(d); }
void Paths::SetContent(std::string d) { S().content = std::move(d); }

bool Paths::EnsureDir(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a", then "/a/b" once find
    // returns npos.
    pos = dir.find('/', pos + 1);
    cur = dir.substr(0, pos);
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the last word is whether the full path is a
  // directory.
  return IsDir(dir);
}

}  // namespace engine
