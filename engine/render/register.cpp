// RegisterRenderComponents: component names, asset loaders and built-in meshes.
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/render/render.h"

namespace engine {

void RegisterRenderComponents() {
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<MeshFilter>("MeshFilter");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentRegistry::Register<Light>("Light");
  ComponentRegistry::Register<Skybox>("Skybox");
  ComponentRegistry::Register<LineRenderer>("LineRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
  ComponentRegistry::Register<PostVolume>("Volume");

  Resources::RegisterLoader<Texture2D>({"png", "jpg", "jpeg"}, [](const LoadSource& s) -> std::shared_ptr<Asset> {
    return Texture2D::Decode(s.bytes, s.file);
  });
  Resources::RegisterLoader<Texture>({"png", "jpg", "jpeg"}, [](const LoadSource& s) -> std::shared_ptr<Asset> {
    return Texture2D::Decode(s.bytes, s.file);
  });
  Resources::RegisterLoader<Cubemap>({"cubemap"}, [](const LoadSource& s) -> std::shared_ptr<Asset> {
    return Cubemap::FromJson(ParseJsonFile(s.file, s.bytes), s.file);
  });
  // Mesh files are vertex lists in JSON, tens of kilobytes, but parsing one costs more than a
  // whole level's materials: a mesh that two levels far apart share (the saw blade) would be
  // parsed again each time the game came back to it, so meshes stay until memory runs low.
  Resources::RegisterLoader<Mesh>(
      {"mesh"},
      [](const LoadSource& s) -> std::shared_ptr<Asset> {
        return Mesh::FromJson(ParseJsonFile(s.file, s.bytes), s.file);
      },
      Retention::UntilLowMemory);
  Resources::RegisterLoader<Material>({"mat", "json"}, [](const LoadSource& s) -> std::shared_ptr<Asset> {
    return Material::FromJson(ParseJsonFile(s.file, s.bytes), s.file);
  });
  Resources::RegisterLoader<PostProfile>({"postfx", "json"}, [](const LoadSource& s) -> std::shared_ptr<Asset> {
    return PostProfile::FromJson(ParseJsonFile(s.file, s.bytes), s.file);
  });

  const std::pair<const char*, PrimitiveType> prims[] = {
      {"Builtin/Cube", PrimitiveType::Cube},       {"Builtin/Sphere", PrimitiveType::Sphere},
      {"Builtin/Capsule", PrimitiveType::Capsule}, {"Builtin/Cylinder", PrimitiveType::Cylinder},
      {"Builtin/Plane", PrimitiveType::Plane},     {"Builtin/Quad", PrimitiveType::Quad}};
  for (auto& [path, type] : prims) {
    auto m = Mesh::Primitive(type);
    if (m->path().empty()) m->SetPath(path);
    Resources::Add(path, typeid(Mesh), m);
  }
}

}  // namespace engine
