// Assets: immutable content shared by path (templates, texts, data, textures, clips...).
//
// An asset is held by std::shared_ptr; Resources keeps one per (path, type) until
// UnloadUnusedAssets finds nobody else holding it. Modules add their own asset types and
// loaders (render: textures, materials, meshes; audio: clips; anim: clips, curves).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

using Json = nlohmann::ordered_json;

class Asset : public std::enable_shared_from_this<Asset> {
 public:
  virtual ~Asset() = default;
  // Resource path without extension ("Lab/gum-start"); "" for assets made at run time.
  const std::string& path() const { return path_; }
  void SetPath(std::string p) { path_ = std::move(p); }
  const std::string& name() const { return name_.empty() ? path_ : name_; }
  void SetName(std::string n) { name_ = std::move(n); }

 private:
  std::string path_;
  std::string name_;
};

// A text file (.txt, .json, .csv ... read as text).
class TextAsset : public Asset {
 public:
  std::string text;
};

// A JSON document used as data (level lists, resource lists, tables).
class DataAsset : public Asset {
 public:
  Json data;
};

// A scene / prefab template: an object tree (see engine/assets/template.h).
class Template : public Asset {
 public:
  Json doc;
  std::string file;  // for error messages
};

}  // namespace engine
