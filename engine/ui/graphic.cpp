/*
 * Turns UI components into textured triangles and caches them until something that shapes them
 * changes. Property setters, enabling and reading from an archive mark a graphic dirty; mesh()
 * then runs BuildMesh, which has OnPopulateMesh fill a VertexHelper. mesh() also compares the rect
 * and canvas scale with those of the last build, so layout changes need no dirty mark. Cross fades
 * stay out of the mesh: rendererColor works them out from a clock on each call. A Sprite supplies
 * the texture region, border and pixel density from which Image derives its UVs and sizes.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// ---- VertexHelper ----

void VertexHelper::AddUIVertexQuad(const UiVertex q[4]) {
  // Read before the vertices are added, so the triangles refer to this quad and not to earlier
  // ones. The corners must come in order around the edge, as the two triangles share the diagonal
  // from 0 to 2.
  int s = currentVertCount();
  for (int i = 0; i < 4; ++i) AddVert(q[i]);
  AddTriangle(s, s + 1, s + 2);
  AddTriangle(s + 2, s + 3, s);
}

// Corners run bottom left, top left, top right, bottom right, with y pointing up.
void VertexHelper::AddQuad(Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, Color c) {
  UiVertex q[4] = {{{mn.x, mn.y}, {uvMin.x, uvMin.y}, c},
                   {{mn.x, mx.y}, {uvMin.x, uvMax.y}, c},
                   {{mx.x, mx.y}, {uvMax.x, uvMax.y}, c},
                   {{mx.x, mn.y}, {uvMax.x, uvMin.y}, c}};
  AddUIVertexQuad(q);
}

// ---- Graphic ----

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& c) {
  if (c == color_) return;
  color_ = c;
  SetVerticesDirty();
}

RectTransform* Graphic::rectTransform() const { return EnsureRectTransform(gameObject()); }

// The search starts at the graphic's own object, so a canvas beside it wins over one on a parent.
Canvas* Graphic::canvas() const {
  for (GameObject* g = gameObject(); g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>()) return c;
  return nullptr;
}

float Graphic::canvasScale() const {
  Canvas* c = canvas();
  return c ? c->rootCanvas()->scaleFactor() : 1.f;
}

// A fade has to be started and read on the same clock, which is why fadeRealtime_ is kept with it.
static double FadeClock(bool realtime) { return realtime ? Time::unscaledTime : Time::time; }

// With no duration the target applies at once, which also avoids dividing by zero. Clamping holds
// the target after the end: alpha from 1 to 0 over 2 seconds is 0.75 after half a second.
Color Graphic::rendererColor() const {
  if (fadeDuration_ <= 0) return fadeTo_;
  float t = float((FadeClock(fadeRealtime_) - fadeStart_) / fadeDuration_);
  return Color::Lerp(fadeFrom_, fadeTo_, std::clamp(t, 0.f, 1.f));
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  // Read before the fade fields are overwritten, so a new fade begins at the colour shown now and
  // does not jump. Channels that are not selected freeze there: an alpha fade started halfway
  // through an RGB fade holds the halfway RGB.
  Color cur = rendererColor();
  Color to = cur;
  if (useRGB) to.r = target.r, to.g = target.g, to.b = target.b;
  if (useAlpha) to.a = target.a;
  fadeFrom_ = cur;
  fadeTo_ = to;
  fadeDuration_ = std::max(0.f, duration);
  fadeRealtime_ = ignoreTimeScale;
  fadeStart_ = FadeClock(ignoreTimeScale);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // The zero RGB is ignored because useRGB is false.
  CrossFadeColor(Color(0, 0, 0, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rectTransform()->rect();
  vh.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, color_);
}

// Produces a single part with one texture. The mesh is cleared first because OnPopulateMesh only
// appends.
void Graphic::BuildMesh(std::vector<MeshPart>& parts) {
  parts.resize(1);
  parts[0].texture = mainTexture();
  parts[0].mesh.Clear();
  OnPopulateMesh(parts[0].mesh);
}

// The returned list is reused, so its contents are replaced by the next rebuild.
const std::vector<MeshPart>& Graphic::mesh() {
  Rect r = rectTransform()->rect();
  float s = canvasScale();
  if (dirty_ || r != builtRect_ || s != builtScale_) {
    parts_.clear();
    BuildMesh(parts_);
    builtRect_ = r;
    builtScale_ = s;
    dirty_ = false;
  }
  return parts_;
}

void Graphic::Awake() { EnsureRectTransform(gameObject()); }
void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDisable() {
  // Leave the drawing lists now: they are rebuilt next update, but must never hold a graphic
  // that is about to be destroyed.
  if (auto* ui = world()->FindService<UiSystem>()) ui->Forget(this);
  depth_ = -1;
}

void Graphic::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("color", color_);
  ar.Field("raycastTarget", raycastTarget);
  // Reading writes color_ directly and bypasses SetColor, so the cached mesh has to be marked
  // here.
  if (ar.reading()) SetAllDirty();
}

// ---- Sprite ----

Vec2 Sprite::uvMin() const {
  // Without a usable texture the UVs span 0 to 1, which avoids a division by zero. Otherwise a
  // rect from x = 64 to 192 in a texture 256 wide gives 0.25 and 0.75.
  if (!texture || texture->width() == 0) return {0, 0};
  return {rect.x / texture->width(), rect.y / texture->height()};
}
Vec2 Sprite::uvMax() const {
  if (!texture || texture->width() == 0) return {1, 1};
  return {rect.xMax() / texture->width(), rect.yMax() / texture->height()};
}

// Covers the whole texture and changes the wrap and mipmap settings on the texture object itself,
// so others holding it see them too. A density of zero or less becomes 100, since it is used as a
// divisor.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> tex, Vec4 border, float ppu) {
  auto s = std::make_shared<Sprite>();
  if (tex) {
    tex->wrapMode = WrapMode::Clamp;
    tex->mipmaps = false;
    s->rect = Rect(0, 0, float(tex->width()), float(tex->height()));
  }
  // Moved only after the size has been read above.
  s->texture = std::move(tex);
  s->border = border;
  s->pixelsPerUnit = ppu > 0 ? ppu : 100.f;
  return s;
}

std::shared_ptr<Sprite> Sprite::Decode(const std::string& png, const std::string& sidecar, const std::string& file) {
  auto tex = Texture2D::Decode(png, file);
  Vec4 border{0, 0, 0, 0};
  float ppu = 100;
  if (!sidecar.empty()) {
    Json j = ParseJsonFile(file + " (sprite sidecar)", sidecar);
    Archive ar(Archive::Mode::Read, j, file, "", nullptr);
    ar.Field("border", border);
    ar.Field("pixelsPerUnit", ppu);
  }
  auto s = Create(std::move(tex), border, ppu);
  return s;
}

// ---- Image ----

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  SetVerticesDirty();
}

void Image::SetFillAmount(float f) {
  // Clamped before the comparison, so setting 1.5 on a full image causes no rebuild.
  f = std::clamp(f, 0.f, 1.f);
  if (f == fillAmount_) return;
  fillAmount_ = f;
  SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
  return sprite_ ? std::static_pointer_cast<Texture>(sprite_->texture) : nullptr;
}

// The result multiplies sprite pixels into canvas units. With a reference of 100 and a sprite
// density of 200 it is 0.5, so 64 pixels span 32 units; a multiplier of 2 halves that again.
float Image::UnitsPerPixel() const {
  // Sprite pixels per canvas unit, as the canvas reference pixels per unit defines it.
  float ref = 100;
  if (Canvas* c = canvas()) ref = c->rootCanvas()->referencePixelsPerUnit();
  float ppu = sprite_ ? sprite_->pixelsPerUnit : 100.f;
  float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.f;
  return ref / (ppu * mult);
}

float Image::preferredWidth() const {
  if (!sprite_) return 0;
  // A sliced image can stretch its middle, so it asks only for room for its left and right
  // borders.
  if (type_ == Type::Sliced) return (sprite_->border.x + sprite_->border.z) * UnitsPerPixel();
  return sprite_->rect.width * UnitsPerPixel();
}
float Image::preferredHeight() const {
  if (!sprite_) return 0;
  // Here y is the bottom border and w the top one.
  if (type_ == Type::Sliced) return (sprite_->border.y + sprite_->border.w) * UnitsPerPixel();
  return sprite_->rect.height * UnitsPerPixel();
}

void Image::SetNativeSize() {
  if (!sprite_) return;
  float u = UnitsPerPixel();
  auto* rt = rectTransform();
  // The anchors are brought together first, so that the size delta set next is the full size and
  // not an addition to a stretched span.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({sprite_->rect.width * u, sprite_->rect.height * u});
}

// The aspect fit adjusts the rect first, then exactly one of the sliced, filled or simple paths
// draws into it. A sliced image without a border falls through to the simple quad.
void Image::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rectTransform()->rect();
  Color c = color();
  Vec2 uv0{0, 0}, uv1{1, 1};
  if (sprite_) uv0 = sprite_->uvMin(), uv1 = sprite_->uvMax();

  if (sprite_ && preserveAspect && type_ != Type::Sliced) {
    // Fits the sprite inside the rect and places the spare room by the pivot. A 200 x 100 sprite
    // in a 100 x 100 rect has ratio 2 against 1, so the height becomes 50 and a pivot of 0.5
    // raises y by 25. The lower bounds prevent division by zero.
    float sa = sprite_->rect.width / std::max(1.f, sprite_->rect.height);
    float ra = r.width / std::max(1e-6f, r.height);
    if (sa > ra) {
      float h = r.width / sa;
      r.y += (r.height - h) * rectTransform()->pivot().y;
      r.height = h;
    } else {
      float w = r.height * sa;
      r.x += (r.width - w) * rectTransform()->pivot().x;
      r.width = w;
    }
  }

  if (type_ == Type::Sliced && sprite_ && sprite_->border != Vec4(0, 0, 0, 0)) {
    float u = UnitsPerPixel();
    Vec4 b = sprite_->border * u;  // canvas units
    // Shrink the borders proportionally when the rect is smaller than they are.
    float sx = (b.x + b.z) > r.width && (b.x + b.z) > 0 ? r.width / (b.x + b.z) : 1.f;
    // Borders of 30 and 30 in a side of 40 are scaled by 2/3 to 20 each, which leaves the middle
    // band empty.
    float sy = (b.y + b.w) > r.height && (b.y + b.w) > 0 ? r.height / (b.y + b.w) : 1.f;
    b.x *= sx, b.z *= sx, b.y *= sy, b.w *= sy;
    float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    float tw = float(sprite_->texture->width()), th = float(sprite_->texture->height());
    const Rect& sr = sprite_->rect;
    const Vec4& pb = sprite_->border;
    // UVs use the unscaled pixel borders while the positions use the scaled ones, so corners in a
    // small rect are squeezed, not cropped.
    float us[4] = {sr.x / tw, (sr.x + pb.x) / tw, (sr.xMax() - pb.z) / tw, sr.xMax() / tw};
    float vs[4] = {sr.y / th, (sr.y + pb.y) / th, (sr.yMax() - pb.w) / th, sr.yMax() / th};
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi) {
        // Leaves out the middle cell, so only the frame is drawn.
        if (xi == 1 && yi == 1 && !fillCenter) continue;
        // Drops cells with no area, such as the middle when the borders meet.
        if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
        vh.AddQuad({xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]}, {us[xi + 1], vs[yi + 1]}, c);
      }
    return;
  }

  if (type_ == Type::Filled) {
    if (fillAmount_ <= 0) return;
    Vec2 mn = r.min(), mx = r.max();
    // Index into the vectors below: 0 is x, 1 is y.
    int a = fillMethod == FillMethod::Horizontal ? 0 : 1;
    // Rect and UVs are cut by the same fraction, so the picture is revealed and not squashed. At
    // 0.25 a width of 0 to 200 becomes 0 to 50 with the first quarter of the UVs; with any origin
    // other than 0 it becomes 150 to 200 with the last quarter.
    if (fillOrigin == 0) {
      mx[a] = mn[a] + (mx[a] - mn[a]) * fillAmount_;
      uv1[a] = uv0[a] + (uv1[a] - uv0[a]) * fillAmount_;
    } else {
      mn[a] = mx[a] - (mx[a] - mn[a]) * fillAmount_;
      uv0[a] = uv1[a] - (uv1[a] - uv0[a]) * fillAmount_;
    }
    vh.AddQuad(mn, mx, uv0, uv1, c);
    return;
  }

  // Simple (tiled images are drawn stretched).
  vh.AddQuad(r.min(), r.max(), uv0, uv1, c);
}

void Image::Serialize(Archive& ar) {
  // The base call marks the mesh dirty before the fields below are read. That is early enough,
  // because the mesh is rebuilt only when mesh() is next called.
  Graphic::Serialize(ar);
  ar.Field("sprite", sprite_);
  // "type" names the component in templates, so the image type is "imageType".
  ar.EnumField("imageType", type_, {"Simple", "Sliced", "Tiled", "Filled"});
  ar.Field("preserveAspect", preserveAspect);
  ar.Field("fillCenter", fillCenter);
  ar.EnumField("fillMethod", fillMethod, {"Horizontal", "Vertical"});
  ar.Field("fillOrigin", fillOrigin);
  ar.Field("fillAmount", fillAmount_);
  ar.Field("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
}

// ---- MeshGraphic ----

void MeshGraphic::SetMesh(std::vector<UiVertex> verts, std::vector<uint32_t> indices) {
  verts_ = std::move(verts);
  indices_ = std::move(indices);
  SetVerticesDirty();
}

void MeshGraphic::OnPopulateMesh(VertexHelper& vh) {
  Color c = color();
  // Works on a copy, so the stored vertices keep their own colours and a later tint does not build
  // on an earlier one. A red of 0.5 under a colour with red 0.5 is drawn at 0.25.
  for (auto v : verts_) {
    v.color = Color(v.color.r * c.r, v.color.g * c.g, v.color.b * c.b, v.color.a * c.a);
    vh.AddVert(v);
  }
  // Leftover indices that do not make a full triangle are ignored, and i + 2 < size cannot wrap
  // around on an empty list. Indices are passed on without an offset, so the helper has to be
  // empty on entry, as BuildMesh leaves it.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    if (indices_[i] >= verts_.size() || indices_[i + 1] >= verts_.size() || indices_[i + 2] >= verts_.size())
      continue;  // a bad index would read outside the batch
    vh.AddTriangle(int(indices_[i]), int(indices_[i + 1]), int(indices_[i + 2]));
  }
}

}  // namespace engine
