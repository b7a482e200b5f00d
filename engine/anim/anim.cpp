/*
 * Registers the animation components by name and, for each of the four asset types, a JSON loader
 * that hands the parsed file to that type's own reader. The loaders share one extension, so the
 * asset type is what tells them apart.
 */
#include "engine/anim/anim.h"

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"

namespace engine {

void RegisterAnimComponents() {
  ComponentRegistry::Register<Animator>("Animator");
  ComponentRegistry::Register<TimelinePlayer>("TimelinePlayer");
  Resources::RegisterLoader<AnimationClip>({"json"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    auto clip = AnimationClip::FromJson(ParseJsonFile(src.file, src.bytes), src.file);
    // A name given inside the JSON wins; only a missing name, or one that merely repeats the path,
    // is replaced. A path "player/Walk" becomes "Walk", and a path without a slash is used whole.
    if (clip->name().empty() || clip->name() == src.path) {
      // Logs and the player name clips by their file name ("Walk"), not the whole path.
      auto slash = src.path.rfind('/');
      clip->SetName(slash == std::string::npos ? src.path : src.path.substr(slash + 1));
    }
    return clip;
  });
  Resources::RegisterLoader<CurveAsset>({"json"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    auto a = std::make_shared<CurveAsset>();
    a->curve = Curve::FromJson(ParseJsonFile(src.file, src.bytes), src.file, "");
    return a;
  });
  Resources::RegisterLoader<TimelineAsset>({"json"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    return TimelineAsset::FromJson(ParseJsonFile(src.file, src.bytes), src.file);
  });
  Resources::RegisterLoader<SkeletonDefinition>({"json"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    return SkeletonDefinition::FromJson(ParseJsonFile(src.file, src.bytes), src.file);
  });
}

}  // namespace engine
