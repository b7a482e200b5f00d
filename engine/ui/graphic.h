// Graphics: everything a canvas draws. Images (sprites), custom mesh graphics, and the base
// class that text and game graphics derive from.
//
// Decisions:
// - A graphic builds its mesh in its own local space (canvas units, relative to the pivot) and
//   keeps it until something marks it dirty or its rect, canvas scale or colour changes; the
//   canvas pass transforms vertices to screen pixels and batches them.
// - Two colours multiply: `color` (content) and the renderer colour (CrossFadeColor /
//   CrossFadeAlpha, used by selectables' tints and toggles' check marks), times canvas groups.
// - Sprites are PNGs (render's Texture2D) with an optional sidecar "<name>.sprite.json"
//   {"border": [left, bottom, right, top], "pixelsPerUnit": 100} for nine-slicing.
// - An image's type is the template field "imageType" ("type" names the component there).
// - Graphics with alpha 0 are still raycast targets (as content expects of invisible
//   full-screen blockers); only raycastTarget, CanvasGroup.blocksRaycasts and activity count.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_types.h"

namespace engine {

class Texture;
class Texture2D;
class Canvas;
class RectTransform;

struct UiVertex {
  Vec2 position{0, 0};
  Vec2 uv{0, 0};
  Color color = colors::white;
};

// Collects a graphic's vertices and triangles.
class VertexHelper {
 public:
  void Clear() {
    verts_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(Vec2 pos, Color c, Vec2 uv) { verts_.push_back({pos, uv, c}); }
  void AddVert(const UiVertex& v) { verts_.push_back(v); }
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  // Four corners in order (two triangles 0-1-2, 2-3-0).
  void AddUIVertexQuad(const UiVertex q[4]);
  void AddQuad(Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, Color c);
  const std::vector<UiVertex>& vertices() const { return verts_; }
  std::vector<UiVertex>& vertices() { return verts_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

 private:
  std::vector<UiVertex> verts_;
  std::vector<uint32_t> indices_;
};

// One texture's share of a graphic's mesh (text may span several glyph atlas pages).
struct MeshPart {
  std::shared_ptr<Texture> texture;  // null = plain white
  VertexHelper mesh;
};

class Graphic : public Behaviour {
 public:
  Graphic();
  ~Graphic() override;

  Color color() const { return color_; }
  void SetColor(const Color& c);
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // The canvas that draws this graphic (nearest canvas above), or null.
  Canvas* canvas() const;
  // Index in the canvas's drawing order at the last update; -1 when not drawn.
  int depth() const { return depth_; }

  // Renderer colour: tints on top of `color`, animated over `duration` seconds.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  Color rendererColor() const;

  void SetVerticesDirty() { dirty_ = true; }
  void SetAllDirty() { dirty_ = true; }

  // Hit test beyond the rectangle (override for shaped graphics); the point is in screen pixels.
  virtual bool Raycast(Vec2 screenPoint) const { return true; }

  // Mesh building. Simple graphics override OnPopulateMesh (and mainTexture); graphics that use
  // several textures override BuildMesh.
  virtual void OnPopulateMesh(VertexHelper& vh);
  virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
  virtual void BuildMesh(std::vector<MeshPart>& parts);
  // The cached mesh, rebuilt when dirty (or rect / canvas scale changed).
  const std::vector<MeshPart>& mesh();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Graphic"; }

 protected:
  // Canvas scale factor of the last mesh build (text rasterises at size x scale).
  float canvasScale() const;

 private:
  friend class UiSystem;
  Color color_ = colors::white;
  bool dirty_ = true;
  std::vector<MeshPart> parts_;
  Rect builtRect_{};
  float builtScale_ = 0;
  int depth_ = -1;
  float groupAlpha_ = 1.f;  // canvas-group alpha found by the last canvas update
  // Renderer colour animation.
  Color fadeFrom_ = colors::white, fadeTo_ = colors::white;
  double fadeStart_ = 0;
  float fadeDuration_ = 0;
  bool fadeRealtime_ = true;
};

// A sprite: a texture and the part of it to draw, with nine-slice borders.
class Sprite : public Asset {
 public:
  std::shared_ptr<Texture2D> texture;
  Rect rect;                // pixels inside the texture, origin bottom-left
  Vec4 border{0, 0, 0, 0};  // left, bottom, right, top, pixels
  float pixelsPerUnit = 100.f;
  Vec2 pivot{0.5f, 0.5f};

  // UVs of rect.
  Vec2 uvMin() const;
  Vec2 uvMax() const;
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> tex, Vec4 border = {0, 0, 0, 0},
                                        float pixelsPerUnit = 100.f);
  // PNG bytes and an optional sidecar JSON text (may be empty). Throws naming `file`.
  static std::shared_ptr<Sprite> Decode(const std::string& png, const std::string& sidecarJson,
                                        const std::string& file);
};

class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  Type type() const { return type_; }
  void SetType(Type t) {
    type_ = t;
    SetVerticesDirty();
  }
  bool preserveAspect = false;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0 = left / bottom, 1 = right / top
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f);
  float pixelsPerUnitMultiplier = 1.f;

  // Sprite size in canvas units.
  void SetNativeSize();
  float preferredWidth() const override;
  float preferredHeight() const override;
  float flexibleWidth() const override { return -1; }
  float flexibleHeight() const override { return -1; }

  void OnPopulateMesh(VertexHelper& vh) override;
  std::shared_ptr<Texture> mainTexture() const override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Image"; }

 private:
  float UnitsPerPixel() const;
  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  float fillAmount_ = 1.f;
};

// A graphic whose mesh is set from code (local-space vertices and triangles), optionally
// textured. Game graphics with a computed mesh may instead derive from Graphic directly.
class MeshGraphic : public Graphic {
 public:
  void SetMesh(std::vector<UiVertex> verts, std::vector<uint32_t> indices);
  std::shared_ptr<Texture> texture;

  void OnPopulateMesh(VertexHelper& vh) override;
  std::shared_ptr<Texture> mainTexture() const override { return texture; }
  const char* TypeName() const override { return "MeshGraphic"; }

 private:
  std::vector<UiVertex> verts_;
  std::vector<uint32_t> indices_;
};

}  // namespace engine
