// Folders: config and cache follow XDG with HOME fallbacks; overrides win and a chosen folder stays.
#include "engine/core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace engine;

namespace {
// Sets or unsets environment variables for one scope and puts the old values back after it.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Puts back the folders the process had chosen before a test moved them.
struct ScopedFolders {
  std::string config = Paths::config(), cache = Paths::cache();
  ~ScopedFolders() {
    Paths::SetConfig(config);
    Paths::SetCache(cache);
  }
};
}  // namespace

// settings.json and the cache go where the desktop expects a program's files: the XDG folder when
// it is set, else under HOME, always in a "gumlab" folder of their own.
TEST(PathsTest, ConfigAndCacheFollowTheEnvironment) {
  ScopedFolders folders;
  struct Case {
    const char* config;  // XDG_CONFIG_HOME; null: unset
    const char* cache;   // XDG_CACHE_HOME
    const char* home;
    std::string wantConfig, wantCache;
  };
  const Case cases[] = {
      {"/x/conf", "/x/cache", "/home/u", "/x/conf/gumlab", "/x/cache/gumlab"},
      {"/x/conf/", "/x/cache/", "/home/u", "/x/conf/gumlab", "/x/cache/gumlab"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/gumlab", "/home/u/.cache/gumlab"},
      {"", "", "/home/u/", "/home/u/.config/gumlab", "/home/u/.cache/gumlab"},
      {"/x/conf", nullptr, "/home/u", "/x/conf/gumlab", "/home/u/.cache/gumlab"},
      {nullptr, "/x/cache", "/home/u", "/home/u/.config/gumlab", "/x/cache/gumlab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("config ") + (c.config ? c.config : "unset") + ", cache " + (c.cache ? c.cache : "unset") +
                 ", home " + c.home);
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", c.config);
    env.Set("XDG_CACHE_HOME", c.cache);
    env.Set("HOME", c.home);
    // An empty choice leaves the folder to the environment again.
    Paths::SetConfig("");
    Paths::SetCache("");
    EXPECT_EQ(Paths::config(), c.wantConfig);
    EXPECT_EQ(Paths::cache(), c.wantCache);
  }
}

// --config-dir and the like win over the environment, and a folder once chosen stays put for the
// run, so files written early and late land together.
TEST(PathsTest, OverridesWinAndAChosenFolderStaysPut) {
  ScopedFolders folders;
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", "/x/conf");
  env.Set("XDG_CACHE_HOME", "/x/cache");
  Paths::SetConfig("/o/settings");
  Paths::SetCache("/o/cache");
  EXPECT_EQ(Paths::config(), "/o/settings");
  EXPECT_EQ(Paths::cache(), "/o/cache");
  Paths::SetConfig("");
  Paths::SetCache("");
  EXPECT_EQ(Paths::config(), "/x/conf/gumlab");
  EXPECT_EQ(Paths::cache(), "/x/cache/gumlab");
  env.Set("XDG_CONFIG_HOME", "/y/conf");
  env.Set("XDG_CACHE_HOME", "/y/cache");
  EXPECT_EQ(Paths::config(), "/x/conf/gumlab");
  EXPECT_EQ(Paths::cache(), "/x/cache/gumlab");
}
