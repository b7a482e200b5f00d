// Resources by path: "Lab/gum-start" is content/Lab/gum-start.<ext> for the first extension the
// requested type knows.
//
// Decisions:
// - One cache entry per (path, type). UnloadUnusedAssets drops entries nobody else holds and
//   nobody asked for since the unload before: the game unloads between levels, after the old
//   level is gone and before the next one loads, so a strict unload would drop every prefab,
//   material, mesh and texture the two levels share only to decode them again a frame later.
//   Memory stays bounded by the assets of the last two levels. UnloadScope::Everything (low
//   memory) drops everything unused at once.
// - A loader may declare its assets kept until low memory instead (Retention::UntilLowMemory):
//   templates are parsed text, a few kilobytes per level, yet parsing a level's file again when
//   the game comes back to it was a third of the load; levels return after the whole list.
// - LoadAsync reads the file on a worker thread; the decode finishes on the main thread at the
//   next Poll (World post queue), because GL / AL objects are made there. isDone() turns true
//   only after that, so a routine awaiting the request sees a finished asset.
// - A missing file returns nullptr with a warning; bad content logs an error naming the file
//   and pointer and returns nullptr. Nothing here throws to the game.
// - Loaders are registered per asset type by the module that owns it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;

struct LoadSource {
  std::string path;   // resource path
  std::string file;   // file on disk
  std::string bytes;  // its contents
};

// Decodes an asset from its bytes (main thread). Throws ContentError / runtime_error on bad data.
using AssetLoader = std::function<std::shared_ptr<Asset>(const LoadSource&)>;

// How long an unused asset of a loader's type stays cached across the unloads between levels.
enum class Retention {
  Rounds,          // until an unload finds it unused since the unload before (UnloadScope above)
  UntilLowMemory,  // until an UnloadScope::Everything unload finds it unused
};

enum class UnloadScope {
  KeepRecent,  // keep unused assets that were loaded or asked for since the previous unload
  Everything,  // drop every asset nobody holds
};

class ResourceRequest : public AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  std::shared_ptr<Asset> asset() const { return asset_; }
  template <class T>
  std::shared_ptr<T> get() const {
    return std::dynamic_pointer_cast<T>(asset_);
  }
  const std::string& path() const { return path_; }

 private:
  friend class Resources;
  std::string path_;
  bool done_ = false;
  std::shared_ptr<Asset> asset_;
};

class Resources {
 public:
  // Extensions are tried in order ("ogg", "wav").
  static void RegisterLoader(std::type_index type, std::vector<std::string> extensions, AssetLoader loader,
                             Retention retention = Retention::Rounds);
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions, AssetLoader loader,
                             Retention retention = Retention::Rounds) {
    RegisterLoader(typeid(T), std::move(extensions), std::move(loader), retention);
  }

  static std::shared_ptr<Asset> Load(const std::string& path, std::type_index type);
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(Load(path, typeid(T)));
  }
  static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path, std::type_index type);
  template <class T>
  static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path) {
    return LoadAsync(path, typeid(T));
  }
  // Does a file exist for this path and type?
  static bool Exists(const std::string& path, std::type_index type);
  // The file a load of this path and type reads ("" when there is none).
  static std::string FileOf(const std::string& path, std::type_index type);
  // Drops the cached asset of this path and type, so the next load reads its file again (a file
  // edited on disk while the game runs). Holders of the old asset keep it.
  static void Forget(const std::string& path, std::type_index type);
  // Finishes async loads whose file read is complete (called by the world every frame).
  static void Poll();
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets(UnloadScope scope = UnloadScope::KeepRecent);
  // Asset added by code under a path (tests, generated content).
  static void Add(const std::string& path, std::type_index type, std::shared_ptr<Asset> a);
  static void ClearCache();
  static size_t cachedCount();

  // Registers TextAsset (txt, json, csv, md), DataAsset (json) and Template (json).
  static void RegisterCoreLoaders();
};

// Parses JSON with a message naming the file and the line/column on error.
Json ParseJsonFile(const std::string& file, const std::string& bytes);

}  // namespace engine
