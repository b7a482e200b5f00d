/*
 * Makes the UI component types available by name and installs the loaders for sprites and fonts.
 * The names are the strings that templates refer to, so changing one breaks the templates that use
 * it. The sprite loader combines the image bytes with an optional JSON file found beside the
 * image.
 */
#include <fstream>
#include <sstream>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

// A sidecar that cannot be opened is not an error: the result is an empty string, which is handed
// on to Sprite::Decode.
std::string ReadSidecar(const std::string& file) {
  // "UI/Panel.png" -> "UI/Panel.sprite.json"
  auto dot = file.find_last_of('.');
  std::string side = (dot == std::string::npos ? file : file.substr(0, dot)) + ".sprite.json";
  std::ifstream in(side, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

void RegisterUiComponents() {
  ComponentRegistry::Register<RectTransform>("RectTransform");
  ComponentRegistry::Register<Canvas>("Canvas");
  ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
  ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
  ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
  ComponentRegistry::Register<Image>("Image");
  ComponentRegistry::Register<MeshGraphic>("MeshGraphic");
  ComponentRegistry::Register<Text>("Text");
  ComponentRegistry::Register<Button>("Button");
  ComponentRegistry::Register<Toggle>("Toggle");
  ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
  ComponentRegistry::Register<Slider>("Slider");
  ComponentRegistry::Register<InputField>("InputField");
  ComponentRegistry::Register<Dropdown>("Dropdown");
  ComponentRegistry::Register<LayoutElement>("LayoutElement");
  ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter");

  // The sidecar is read from disk at load time through src.file, separately from the image bytes,
  // which arrive already loaded in src.bytes.
  Resources::RegisterLoader<Sprite>({"png"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    return Sprite::Decode(src.bytes, ReadSidecar(src.file), src.file);
  });
  Resources::RegisterLoader<Font>({"ttf", "otf", "ttc"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    return Font::FromBytes(src.bytes, src.file, 0);
  });
}

}  // namespace engine
