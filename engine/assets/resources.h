// Resources by path: "Lab/gum-start" is content/Lab/gum-start.<ext> for the first extension the
// requested type knows.
//
// Decisions:
// - One cache entry per (path, type). UnloadUnusedAssets drops entries nobody else holds.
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
  static void RegisterLoader(std::type_index type, std::vector<std::string> extensions, AssetLoader loader);
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions, AssetLoader loader) {
    RegisterLoader(typeid(T), std::move(extensions), std::move(loader));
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
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  // Asset added by code under a path (tests, generated content).
  static void Add(const std::string& path, std::type_index type, std::shared_ptr<Asset> a);
  static void ClearCache();
  static size_t cachedCount();

  // Registers TextAsset (txt, json, csv, md), DataAsset (json) and Template (json).
  static void RegisterCoreLoaders();
};

// Content JSON nests at most this many arrays and objects deep: the parser, copies of a
// document and the template builder all recurse, and real content stays below twenty levels.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON with a message naming the file and the line/column on error. A text nesting
// deeper than kMaxJsonDepth is refused before it is parsed.
Json ParseJsonFile(const std::string& file, const std::string& bytes);
// Throws ContentError naming `file` when `doc` (one made in code) nests deeper than
// kMaxJsonDepth. Walks without recursion.
void CheckJsonDepth(const Json& doc, const std::string& file);

}  // namespace engine
