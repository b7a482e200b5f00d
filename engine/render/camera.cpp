/*
 * Derives a camera's projection and view matrices and maps points between world, viewport and
 * screen with them. Screen conversions are thin steps over the viewport ones: pixelRect, built
 * from outputSize and rect, scales between the two, and the viewport methods do the matrix work.
 * Enabling a camera registers it with the world's RenderSystem, which main and allCameras then
 * ask. Matrices are computed afresh on each call, so changed fields take effect at once.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace engine {

Camera::Camera() = default;
Camera::~Camera() = default;

Camera* Camera::main() {
  World* w = World::Current();
  if (!w) return nullptr;
  auto* rs = w->FindService<RenderSystem>();
  return rs ? rs->mainCamera() : nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  World* w = World::Current();
  if (!w) return {};
  auto* rs = w->FindService<RenderSystem>();
  return rs ? rs->cameras() : std::vector<Camera*>{};
}

void Camera::OnEnable() { world()->Service<RenderSystem>().Add(this); }
void Camera::OnDisable() {
  // The render system may be absent by now, which is why it is looked up and tested here.
  if (auto* rs = world()->FindService<RenderSystem>()) rs->Remove(this);
}

IVec2 Camera::outputSize() const {
  if (targetTexture) return targetTexture->size();
  World* w = gameObject() ? gameObject()->world() : World::Current();
  if (w)
    if (auto* rs = w->FindService<RenderSystem>()) return rs->outputSize();
  // Portrait fallback for a camera with no target texture, world or render system to ask.
  return {540, 960};
}

// At least one pixel, so aspect() and ScreenToViewportPoint never divide by zero. A rect width of
// 0.5 on a 540-pixel output gives 270.
int Camera::pixelWidth() const { return std::max(1, int(std::lround(rect.z * outputSize().x))); }
int Camera::pixelHeight() const { return std::max(1, int(std::lround(rect.w * outputSize().y))); }
Vec4 Camera::pixelRect() const {
  IVec2 o = outputSize();
  return {rect.x * o.x, rect.y * o.y, float(pixelWidth()), float(pixelHeight())};
}
float Camera::aspect() const {
  if (aspectOverride_ > 0) return aspectOverride_;
  return float(pixelWidth()) / float(pixelHeight());
}

float Camera::fieldOfView() const {
  if (!usePhysicalProperties) return fov_;
  // With the default 36 mm sensor width and 50 mm focal length, the half-angle's tangent is 18 /
  // 50 = 0.36. At aspect 1.5 that becomes 0.24 vertically, about 27 degrees in full. The floor on
  // focalLength avoids dividing by zero.
  float hfov = 2.f * std::atan(sensorSize.x * 0.5f / std::max(focalLength, 1e-4f));
  return 2.f * std::atan(std::tan(hfov * 0.5f) / aspect()) * kRad2Deg;
}

float Camera::horizontalFieldOfView() const {
  if (usePhysicalProperties) return 2.f * std::atan(sensorSize.x * 0.5f / std::max(focalLength, 1e-4f)) * kRad2Deg;
  return 2.f * std::atan(std::tan(fov_ * 0.5f * kDeg2Rad) * aspect()) * kRad2Deg;
}

void Camera::SetFieldOfView(float degrees) {
  // The limits keep the tangent of the half-angle positive and finite. The value is stored for
  // physical cameras too, and applies once usePhysicalProperties is turned off.
  fov_ = std::clamp(degrees, 1e-3f, 179.f);
  if (usePhysicalProperties) {
    float hfov = 2.f * std::atan(std::tan(fov_ * 0.5f * kDeg2Rad) * aspect());
    focalLength = sensorSize.x * 0.5f / std::tan(hfov * 0.5f);
  }
}

Mat4 Camera::projectionMatrix() const {
  if (orthographic) return OrthographicLH(orthographicSize, aspect(), nearClipPlane, farClipPlane);
  return PerspectiveLH(fieldOfView(), aspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::cameraToWorldMatrix() const {
  Transform* t = transform();
  // Unit scale on purpose: the object's own scale must not stretch the view.
  return TRS(t->position(), t->rotation(), Vec3(1));
}
Mat4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  Vec4 r = pixelRect();
  return {(s.x - r.x) / r.z, (s.y - r.y) / r.w, s.z};
}
Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  Vec4 r = pixelRect();
  return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Ray Camera::ViewportPointToRay(const Vec3& v) const {
  Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  Vec2 ndc(v.x * 2.f - 1.f, v.y * 2.f - 1.f);
  // Unprojects the same viewport position at both ends of the depth range, -1 for the near plane
  // and 1 for the far one. The ray runs from the first to the second, so v.z plays no part.
  Vec4 n = inv * Vec4(ndc, -1.f, 1.f), f = inv * Vec4(ndc, 1.f, 1.f);
  Vec3 a = Vec3(n) / n.w, b = Vec3(f) / f.w;
  return {a, Normalized(b - a)};
}
Ray Camera::ScreenPointToRay(const Vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Vec3 Camera::WorldToViewportPoint(const Vec3& w) const {
  Vec4 view = worldToCameraMatrix() * Vec4(w, 1.f);
  Vec4 clip = projectionMatrix() * view;
  // A perspective point level with the camera has w near 0 and no finite projection; the viewport
  // centre stands in, with the depth kept.
  if (std::abs(clip.w) < 1e-12f) return {0.5f, 0.5f, view.z};
  Vec3 ndc = Vec3(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}
Vec3 Camera::WorldToScreenPoint(const Vec3& w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  Mat4 invP = glm::inverse(projectionMatrix());
  Vec2 ndc(v.x * 2.f - 1.f, v.y * 2.f - 1.f);
  Vec4 n = invP * Vec4(ndc, -1.f, 1.f), f = invP * Vec4(ndc, 1.f, 1.f);
  Vec3 pn = Vec3(n) / n.w, pf = Vec3(f) / f.w;
  // Depth is linear along this view-space line, so t picks the point at depth v.z. With planes at
  // 0.3 and 1000, depth 10 gives 9.7 / 999.7, about 0.0097. Depths outside the planes extrapolate.
  float t = std::abs(pf.z - pn.z) < 1e-12f ? 0.f : (v.z - pn.z) / (pf.z - pn.z);
  Vec3 pv = pn + (pf - pn) * t;
  return Vec3(cameraToWorldMatrix() * Vec4(pv, 1.f));
}
Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

int Camera::AddPostRenderHook(std::function<void(Camera&)> fn) {
  hooks_.push_back({nextHook_, std::move(fn)});
  // Ids count up from 1, so a removed hook's id is not handed out again.
  return nextHook_++;
}
void Camera::RemovePostRenderHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}
void Camera::RunPostRender() {
  auto copy = hooks_;  // a hook may remove itself
  // Hooks run in the order they were added. One removed during this pass still runs in it, and one
  // added waits for the next.
  for (auto& h : copy) h.fn(*this);
}

void Camera::Serialize(Archive& ar) {
  Component::Serialize(ar);
  // The stored angle goes to the archive, not the one fieldOfView() derives for physical cameras.
  float fov = fov_;
  ar.Field("fieldOfView", fov);
  fov_ = fov;
  ar.Field("usePhysicalProperties", usePhysicalProperties);
  ar.Field("sensorSize", sensorSize);
  ar.Field("focalLength", focalLength);
  ar.Field("orthographic", orthographic);
  ar.Field("orthographicSize", orthographicSize);
  ar.Field("nearClipPlane", nearClipPlane);
  ar.Field("farClipPlane", farClipPlane);
  ar.Field("depth", depth);
  ar.EnumField("clearFlags", clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"});
  ar.Field("backgroundColor", backgroundColor);
  ar.Field("cullingMask", cullingMask);
  ar.Field("rect", rect);
  ar.Field("renderPostProcessing", renderPostProcessing);
  ar.Field("allowHDR", allowHDR);
  ar.Field("allowMSAA", allowMSAA);
  ar.Field("shadowDistance", shadowDistance);
  ar.Field("skybox", skyboxOverride);
  // Target textures are made at run time (RenderTexture is not a content asset).
}

}  // namespace engine
