// Cameras: projection, screen <-> world mapping, render order and target.
//
// Decisions:
// - Screen space is the output's pixels (the window's drawable, or the target texture's),
//   origin bottom-left. The scene may render at a lower render size (quality tiers), but
//   pointer positions and ScreenPointToRay stay in window pixels, so input never depends on
//   the quality tier.
// - Physical cameras fit the sensor horizontally: horizontal FOV = 2 atan(sensor.x / 2 / f),
//   vertical FOV = 2 atan(tan(hfov / 2) / aspect). The camera framing code relies on this.
//   SetFieldOfView on a physical camera changes the focal length so that the vertical FOV at
//   the current aspect becomes the given one.
// - WorldToScreenPoint's z and ScreenToWorldPoint's z are distances along the camera's forward
//   axis (view depth), in world units. ScreenPointToRay starts on the near plane.
// - Camera::main() is the first enabled camera tagged "MainCamera", in the order the cameras
//   were enabled, in the current world.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class RenderTexture;
class Material;

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float d) const { return origin + direction * d; }
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  static Camera* main();
  static std::vector<Camera*> allCameras();

  // Projection.
  float fieldOfView() const;  // vertical, degrees (physical cameras: derived)
  void SetFieldOfView(float degrees);
  bool usePhysicalProperties = false;
  Vec2 sensorSize{36.f, 24.f};  // millimetres
  float focalLength = 50.f;     // millimetres
  bool orthographic = false;
  float orthographicSize = 5.f;  // half height
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  float horizontalFieldOfView() const;

  // Order and output.
  float depth = 0.f;  // lower renders first
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
  uint32_t cullingMask = 0xffffffffu;
  Vec4 rect{0, 0, 1, 1};  // normalised viewport x, y, w, h
  std::shared_ptr<RenderTexture> targetTexture;
  bool renderPostProcessing = true;  // post effects apply when the first screen camera has it
  bool allowHDR = true;              // float scene target (lets bloom see values above 1)
  bool allowMSAA = true;
  float shadowDistance = -1.f;  // -1: the active quality tier's

  // Pixel size of the camera's viewport on its output.
  int pixelWidth() const;
  int pixelHeight() const;
  Vec4 pixelRect() const;  // x, y, w, h
  float aspect() const;
  // Forces an aspect (e.g. for a texture rendered elsewhere); 0 = from the viewport.
  void SetAspect(float a) { aspectOverride_ = a; }

  Mat4 projectionMatrix() const;
  Mat4 worldToCameraMatrix() const;  // view (left-handed, +Z forward)
  Mat4 cameraToWorldMatrix() const;

  Ray ScreenPointToRay(const Vec3& screen) const;
  Ray ViewportPointToRay(const Vec3& viewport) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

  // Called after this camera has rendered (before post effects). Returns an id.
  int AddPostRenderHook(std::function<void(Camera&)> fn);
  void RemovePostRenderHook(int id);

  // Per-camera sky override (the Skybox component's job elsewhere); null = RenderSettings'.
  std::shared_ptr<Material> skyboxOverride;

  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Camera"; }

  // Internal.
  void RunPostRender();
  // Output size the camera maps screen points against (set by the render system each frame,
  // read from the platform before the first frame).
  IVec2 outputSize() const;

 private:
  float fov_ = 60.f;
  float aspectOverride_ = 0.f;
  struct Hook {
    int id;
    std::function<void(Camera&)> fn;
  };
  std::vector<Hook> hooks_;
  int nextHook_ = 1;
};

}  // namespace engine
