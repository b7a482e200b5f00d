// The link manager: turns the player's touches into gum links between rigid bodies, and taps
// on a link's line into its removal.
//
// Every frame: two sphere casts from the main camera through the pointer (bodies, lines), the
// touch start / end handling, a refresh of every live link's line, collider and markers, and
// the preview line that follows the finger.
//
// Decisions:
// - The level writes IsTouchStartFrame / IsTouchEndFrame before this component's Update (it is
//   the level's ancestor object, earlier in scene order). They are consumed here: a frame in
//   which the level skips its touch update (finished, settings window open) never replays the
//   previous frame's start or end.
// - Developer tools (Automan) inject touches with SimulateTouch, which latches until the next
//   Update, so the level's own per-frame write cannot wipe them.
// - A kept hit whose body or collider was destroyed during the drag counts as absent.
// - A link whose anchors meet (length ~0) keeps its collider's previous rotation.
// - A pooled link object that lost its line, collider or markers is dropped from the pool
//   instead of being reused, and a link's joint is added only once its link object is whole.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/assets/asset.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "game/core/level.h"
#include "game/core/po_pool.h"

class GumManager : public Moldwork::GumManagerBase {
 public:
  static constexpr int MAX_LINKS = 64;
  static inline int idCounter = 0;

  class LinkData {
   public:
    engine::Ref<engine::LineRenderer> LineRenderer;
    engine::Ref<engine::GameObject> PointObjectA;
    engine::Ref<engine::GameObject> PointObjectB;
    engine::Ref<engine::CapsuleCollider> CapsuleCollider;
    engine::Ref<engine::SpringJoint> SpringJoint;
    engine::Ref<engine::Rigidbody> RigidbodyA;
    engine::Vec3 PointA{0, 0, 0};
    engine::Ref<engine::Rigidbody> RigidbodyB;
    engine::Vec3 PointB{0, 0, 0};
    // Where UpdateLinks last laid the link out; a link between two resting bodies is left as it
    // lies.
    bool Placed = false;
    engine::Vec3 PlacedA{0, 0, 0}, PlacedB{0, 0, 0};
  };
  using LinkPtr = std::shared_ptr<LinkData>;

  struct InitLinkData {
    engine::Ref<engine::Rigidbody> rigidbodyA;
    engine::Ref<engine::GameObject> pointA;
    engine::Ref<engine::Rigidbody> rigidbodyB;
    engine::Ref<engine::GameObject> pointB;
    void Serialize(engine::Archive& ar);
  };

  struct Hit {
    engine::Vec3 point{0, 0, 0};
    engine::Ref<engine::Collider> collider;
    engine::Ref<engine::Rigidbody> rigidbody;
    engine::Ref<engine::Transform> transform;
  };

  // Content.
  engine::Ref<engine::GameObject> container;
  engine::Ref<engine::LineRenderer> masterLineRenderer;
  float sphereCastRadius = 0.1f;
  float sphereCastDistance = 100.f;
  float spring = 100.f;
  float bonusSpring = 100.f;
  float bonusMinDistance = 1.f;
  float bonusMaxDistance = 10.f;
  float damper = 0.1f;
  engine::Curve springCurve = engine::Curve::Linear();
  float lineWidth = 1.f;
  int numVertices = 4;
  engine::Vec2 textureScale{1, 1};
  float colliderScale = 1.f;
  std::shared_ptr<engine::Material> linkMaterial;
  std::shared_ptr<engine::Template> linkPrefab;
  std::shared_ptr<engine::Template> pointPrefab;
  engine::Ref<engine::ParticleSystem> removeEffect;
  engine::Ref<engine::ParticleSystem> tearEffect;
  uint32_t layerMask = ~0u;
  uint32_t lineLayerMask = ~0u;
  std::vector<InitLinkData> initLinkDataList;

  // Run-time state.
  engine::Ref<engine::GameObject> keepPointObject;
  std::optional<Hit> currentHit, currentLineHit, keepHit, keepLineHit;
  engine::Vec3 keepLocalHitPoint{0, 0, 0};
  std::unique_ptr<Moldwork::PoPool<LinkPtr>> linkPool;
  std::vector<LinkPtr> links;

  void OpenSettingWindow() override;
  // Developer input: a touch that the next Update handles whatever the level writes.
  void SimulateTouch(bool start, bool end, const engine::Vec3& screenPosition);

  float CalcBonusSpring(float distance) const;
  void Link(engine::Rigidbody* a, const engine::Vec3& pointA, engine::Rigidbody* b, const engine::Vec3& pointB,
            bool graduallyStrong, bool isTear);
  int liveLinkCount() const { return static_cast<int>(links.size()); }
  int LiveGumCount() const override { return liveLinkCount(); }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GumManager"; }

 private:
  void Clear();
  LinkPtr CreateNewLink();
  void HandleTouchStart();
  void HandleTouchEnd();
  void RemoveLink(engine::Collider* col);
  void TearLink(engine::Collider* collider, const engine::Vec3& hitPoint);
  void SafeRemoveLink(const LinkPtr& item);
  void UpdateRaycastHit();
  void UpdateAction();
  void UpdateLinks();
  void UpdateMasterLine();
  void PlaySE(const std::string& name, float volume);
  static bool Whole(const LinkData& l);
  std::optional<Hit> Valid(const std::optional<Hit>& h) const;
  LinkPtr FindLink(engine::Collider* col) const;
  void ReleaseOrDrop(const LinkPtr& item);

  struct Simulated {
    bool start = false, end = false;
    engine::Vec3 position{0, 0, 0};
  };
  std::optional<Simulated> simulated_;
  bool started_ = false;
};

// Template data only: a marked point of interest and a line reference for level authors.
class GumPoint : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> pointObject;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GumPoint"; }
};

class LinkManager : public engine::Behaviour {
 public:
  engine::Ref<engine::LineRenderer> lineRenderer;
  void Start() override {}
  void Update() override {}
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LinkManager"; }
};
