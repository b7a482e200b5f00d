/*
 * Makes, lays out and removes elastic links between rigid bodies. Start prepares the pool and
 * joins the bodies listed in the content. Update casts through the pointer, turns touch start and
 * end into Link or RemoveLink, then moves the live links along with their bodies. Link takes an
 * object from linkPool and adds it to links; RemoveLink, TearLink and SafeRemoveLink take it out
 * again and pass it to ReleaseOrDrop, which pools or destroys it. Cutters reach TearLink through
 * the GumEvent on each line.
 */
#include "game/links/gum_manager.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/assets/template.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "game/core/main_system.h"
#include "game/links/gum_event.h"
#include "game/links/link_listener.h"
#include "game/links/spring_manager.h"

using namespace engine;

namespace {
constexpr int kBurstCount = 32;

// Searches from the body's own object up through its parents, so the nearest listener wins. The
// body must not be null; Link checks that first.
ILinkListener* FindListener(Rigidbody* body) {
  for (GameObject* g = body->gameObject(); g; g = g->parentObject())
    if (auto* l = g->GetComponent<ILinkListener>()) return l;
  return nullptr;
}

void SetActive(const Ref<GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}
}  // namespace

void GumManager::InitLinkData::Serialize(Archive& ar) {
  ar.Field("rigidbodyA", rigidbodyA);
  ar.Field("pointA", pointA);
  ar.Field("rigidbodyB", rigidbodyB);
  ar.Field("pointB", pointB);
}

void GumManager::Serialize(Archive& ar) {
  GumManagerBase::Serialize(ar);
  ar.Field("container", container);
  ar.Field("masterLineRenderer", masterLineRenderer);
  ar.Field("sphereCastRadius", sphereCastRadius);
  ar.Field("sphereCastDistance", sphereCastDistance);
  ar.Field("spring", spring);
  ar.Field("bonusSpring", bonusSpring);
  ar.Field("bonusMinDistance", bonusMinDistance);
  ar.Field("bonusMaxDistance", bonusMaxDistance);
  ar.Field("damper", damper);
  ar.Field("springCurve", springCurve);
  ar.Field("lineWidth", lineWidth);
  ar.Field("numVertices", numVertices);
  ar.Field("textureScale", textureScale);
  ar.Field("colliderScale", colliderScale);
  ar.Field("linkMaterial", linkMaterial);
  ar.Field("linkPrefab", linkPrefab);
  ar.Field("pointPrefab", pointPrefab);
  ar.Field("removeEffect", removeEffect);
  ar.Field("tearEffect", tearEffect);
  // Masks may be written as a list of layer names in content.
  for (auto [name, mask] : {std::pair{"layerMask", &layerMask}, std::pair{"lineLayerMask", &lineLayerMask}}) {
    // Only reading accepts a list of names; writing goes on to the plain number below.
    if (ar.reading()) {
      ar.Known(name);
      auto it = ar.node().find(name);
      if (it != ar.node().end() && it->is_array()) {
        // Each name sets one bit: layers 3 and 5 give 8 + 32 = 40. An empty list gives 0.
        uint32_t m = 0;
        for (size_t i = 0; i < it->size(); ++i) {
          const Json& n = (*it)[i];
          int l = n.is_string() ? Layers::NameToLayer(n.get<std::string>()) : -1;
          // An entry that is not a string is reported like an unknown name, with its index in the
          // path.
          if (l < 0) ar.Fail(ar.Child(name) + "/" + std::to_string(i), "a layer name", n);
          m |= 1u << l;
        }
        *mask = m;
        continue;
      }
    }
    ar.Field(name, *mask);
    // The schema allows both forms, matching what the reading branch accepts.
    ar.FieldSchema(name, [] {
      engine::Json names = {{"type", "array"}, {"items", {{"type", "string"}}}};
      return engine::Json{{"anyOf", engine::Json::array({engine::Archive::SchemaOf<uint32_t>(), names})}};
    });
  }
  ar.Field("initLinkDataList", initLinkDataList);
}

void GumManager::Start() {
  // A second call would clear the live links and join the listed bodies again.
  if (started_) return;
  started_ = true;
  links.clear();
  links.reserve(MAX_LINKS);
  if (pointPrefab) {
    if (GameObject* p = Instantiate(pointPrefab, container ? container->transform() : nullptr)) {
      p->SetActive(false);
      keepPointObject.Reset(p);
    }
  }
  linkPool = std::make_unique<Moldwork::PoPool<LinkPtr>>(MAX_LINKS);
  // The callbacks must be in place before the initial links below, because Link draws from this
  // pool.
  linkPool->CreateFunction = [this] { return CreateNewLink(); };
  linkPool->OnPostGet() += [](const LinkPtr& l) {
    if (l && l->LineRenderer) l->LineRenderer->gameObject()->SetActive(true);
  };
  // A resting object keeps its line, capsule and markers but loses its joint and bodies. Link
  // builds a new joint each time, since the joint sits on body A and not on the line.
  linkPool->OnPostRelease() += [](const LinkPtr& l) {
    if (!l) return;
    if (l->LineRenderer) l->LineRenderer->gameObject()->SetActive(false);
    SetActive(l->PointObjectA, false);
    SetActive(l->PointObjectB, false);
    if (l->SpringJoint) engine::Destroy(l->SpringJoint.get());
    l->SpringJoint.Reset();
    l->RigidbodyA.Reset();
    l->RigidbodyB.Reset();
    l->PointA = l->PointB = Vec3(0);
  };
  linkPool->OnPostDestroy() += [](const LinkPtr& l) {
    if (!l) return;
    if (l->SpringJoint) engine::Destroy(l->SpringJoint.get());
    if (l->PointObjectA) engine::Destroy(l->PointObjectA.get());
    if (l->PointObjectB) engine::Destroy(l->PointObjectB.get());
    if (l->LineRenderer) engine::Destroy(l->LineRenderer->gameObject());
    *l = LinkData{};
  };
  for (auto& init : initLinkDataList) {
    // An entry with a missing body or point is skipped; the others are still linked.
    if (!init.rigidbodyA || !init.rigidbodyB || !init.pointA || !init.pointB) continue;
    // Link expects anchors in each body's local space, so the world positions of the points are
    // converted here.
    Vec3 a = init.rigidbodyA->transform()->InverseTransformPoint(init.pointA->transform()->position());
    Vec3 b = init.rigidbodyB->transform()->InverseTransformPoint(init.pointB->transform()->position());
    Link(init.rigidbodyA.get(), a, init.rigidbodyB.get(), b, false, false);
  }
}

// Returns null without a prefab or when no line can be made; Link then gives up quietly.
GumManager::LinkPtr GumManager::CreateNewLink() {
  if (!linkPrefab) return nullptr;
  Transform* parent = container ? container->transform() : nullptr;
  GameObject* line = Instantiate(linkPrefab, parent);
  if (!line) return nullptr;
  auto l = std::make_shared<LinkData>();
  l->LineRenderer.Reset(line->GetComponent<LineRenderer>());
  l->CapsuleCollider.Reset(line->GetComponent<CapsuleCollider>());
  if (pointPrefab) {
    l->PointObjectA.Reset(Instantiate(pointPrefab, line->transform()));
    l->PointObjectB.Reset(Instantiate(pointPrefab, line->transform()));
  }
  // Subscribed once, at creation. A reused line keeps its handler, so Link must not add another or
  // one cut would call TearLink twice.
  auto* ev = line->AddComponent<GumEvent>();
  ev->OnRemoveGumEvent() += [this](Collider* c, Vec3 p) { TearLink(c, p); };
  line->SetName("ElasticLink_" + std::to_string(idCounter));
  ++idCounter;
  SetActive(l->PointObjectA, false);
  SetActive(l->PointObjectB, false);
  int lineLayer = Layers::NameToLayer("Line");
  // Without a layer named "Line" the object keeps the layer it was created with.
  if (lineLayer >= 0) line->SetLayer(lineLayer);
  if (auto* lr = l->LineRenderer.get()) {
    lr->SetPositionCount(2);
    lr->SetWidth(lineWidth);
    lr->numCapVertices = numVertices;
    lr->numCornerVertices = numVertices;
    lr->shadowCastingMode = ShadowCastingMode::Off;
    lr->receiveShadows = false;
    lr->textureMode = LineTextureMode::Tile;
    if (linkMaterial) lr->SetSharedMaterial(linkMaterial);
    lr->textureScale = textureScale;
  }
  if (auto* c = l->CapsuleCollider.get()) {
    // Axis 2 is z, the axis that LookRotation in UpdateLinks points from A to B.
    c->SetDirection(2);
    c->SetRadius(lineWidth * colliderScale);
    // The length stays 0 until UpdateLinks first lays the link out.
    c->SetHeight(0);
  }
  return l;
}

// A marker counts as lost only if it was once set and has since been destroyed. With no
// pointPrefab the markers were never set, and the link is still whole.
bool GumManager::Whole(const LinkData& l) {
  return l.LineRenderer && l.CapsuleCollider && (!l.PointObjectA.raw() || l.PointObjectA) &&
         (!l.PointObjectB.raw() || l.PointObjectB);
}

// The item must already be out of links, or the list would keep an object that is resting or
// destroyed.
void GumManager::ReleaseOrDrop(const LinkPtr& item) {
  if (!linkPool || !item) return;
  if (Whole(*item)) {
    linkPool->Release(item);
    return;
  }
  // A broken link object must not come back out of the pool.
  if (item->SpringJoint) engine::Destroy(item->SpringJoint.get());
  if (item->PointObjectA) engine::Destroy(item->PointObjectA.get());
  if (item->PointObjectB) engine::Destroy(item->PointObjectB.get());
  // Line and capsule share one game object, so the capsule can still lead to it when the line
  // component is gone.
  if (item->LineRenderer)
    engine::Destroy(item->LineRenderer->gameObject());
  else if (item->CapsuleCollider)
    engine::Destroy(item->CapsuleCollider->gameObject());
  linkPool->Forget(item);
}

float GumManager::CalcBonusSpring(float distance) const {
  // Equal bounds would divide by zero, so they count as t = 0. With bounds 1 and 10, a distance of
  // 5.5 gives 4.5 / 9 = 0.5; if the curve also gives 0.5 there, a bonusSpring of 100 adds 50.
  float t = bonusMinDistance == bonusMaxDistance
                ? 0.f
                : Clamp01((distance - bonusMinDistance) / (bonusMaxDistance - bonusMinDistance));
  return springCurve.Evaluate(t) * bonusSpring;
}

// Both points are local to their bodies. A full list, a missing or dead body, or a body linked to
// itself returns without a link and without a signal to the caller.
void GumManager::Link(Rigidbody* a, const Vec3& pointA, Rigidbody* b, const Vec3& pointB, bool graduallyStrong,
                      bool /*isTear*/) {
  if (static_cast<int>(links.size()) >= MAX_LINKS || !a || !b || a == b || !Alive(a) || !Alive(b)) return;
  if (!linkPool) return;
  LinkPtr l;
  // Skip (and drop) pooled objects that lost a part while resting.
  for (int tries = 0; tries <= MAX_LINKS; ++tries) {
    l = linkPool->Get();
    if (!l || Whole(*l)) break;
    ReleaseOrDrop(l);
    // If the tries run out, this keeps a dropped object from being used below.
    l = nullptr;
  }
  if (!l) return;
  ILinkListener* la = FindListener(a);
  ILinkListener* lb = FindListener(b);
  auto* joint = a->gameObject()->AddComponent<SpringJoint>();
  a->gameObject()->AddComponent<SpringManager>()->Init(joint, graduallyStrong);
  Vec3 wA = a->transform()->TransformPoint(pointA);
  Vec3 wB = b->transform()->TransformPoint(pointB);
  // The distance is measured once, at linking; the bonus spring does not change as the bodies move
  // later.
  float d = glm::length(wA - wB);
  l->LineRenderer->SetPosition(0, wA);
  l->LineRenderer->SetPosition(1, wB);
  SetActive(l->PointObjectA, true);
  SetActive(l->PointObjectB, true);
  joint->SetConnectedBody(b);
  // Turned off so that the joint keeps the connected anchor set below instead of working out its
  // own.
  joint->SetAutoConfigureConnectedAnchor(false);
  joint->SetEnableCollision(true);
  joint->SetSpring(spring + CalcBonusSpring(d));
  joint->SetDamper(damper);
  joint->SetAnchor(pointA);
  joint->SetConnectedAnchor(pointB);
  l->SpringJoint.Reset(joint);
  l->RigidbodyA.Reset(a);
  l->RigidbodyB.Reset(b);
  l->PointA = pointA;
  l->PointB = pointB;
  // A reused object may still carry the flag and positions of its previous link; clearing the flag
  // forces UpdateLinks to lay it out anew.
  l->Placed = false;
  // The listeners run when the joint is complete but before the link is in the list, so
  // liveLinkCount does not include it yet.
  if (la) la->HandleLinked(a, b);
  if (lb) lb->HandleLinked(b, a);
  links.push_back(l);
}

void GumManager::SimulateTouch(bool start, bool end, const Vec3& screenPosition) {
  // A second call before the next Update replaces the first; touches are not queued.
  simulated_ = Simulated{start, end, screenPosition};
}

void GumManager::Update() {
  if (simulated_) {
    IsTouchStartFrame = simulated_->start;
    IsTouchEndFrame = simulated_->end;
    CurrentMousePosition = simulated_->position;
    simulated_.reset();
  }
  // The order matters: the touch handlers need this frame's hits, and a link they make is laid out
  // by UpdateLinks in the same frame.
  UpdateRaycastHit();
  UpdateAction();
  // Consumed: a frame without a fresh write from the level starts with no touch.
  IsTouchStartFrame = false;
  IsTouchEndFrame = false;
  UpdateLinks();
  UpdateMasterLine();
}

void GumManager::UpdateRaycastHit() {
  // Cleared first, so a frame without a main camera has no hits instead of the previous frame's.
  currentHit.reset();
  currentLineHit.reset();
  Camera* cam = Camera::main();
  if (!cam) return;
  Ray ray = cam->ScreenPointToRay(CurrentMousePosition);
  auto cast = [&](uint32_t mask) -> std::optional<Hit> {
    RaycastHit h;
    if (!Physics::SphereCast(ray.origin, sphereCastRadius, ray.direction, &h, sphereCastDistance, mask,
                             QueryTriggerInteraction::Collide))
      return std::nullopt;
    Hit out;
    out.point = h.point;
    out.collider = h.collider;
    out.rigidbody = h.rigidbody;
    out.transform = h.transform;
    return out;
  };
  currentHit = cast(layerMask);
  currentLineHit = cast(lineLayerMask);
}

// A collider that never had a body passes with an empty rigidbody, so callers that need a body
// test for it themselves.
std::optional<GumManager::Hit> GumManager::Valid(const std::optional<Hit>& h) const {
  if (!h || !h->collider) return std::nullopt;
  if (h->rigidbody.raw() && !h->rigidbody) return std::nullopt;  // its body was destroyed
  return h;
}

void GumManager::UpdateAction() {
  // Start runs before end, so a tap that begins and ends in one frame still has its kept hit when
  // the end is handled.
  if (IsTouchStartFrame) HandleTouchStart();
  if (IsTouchEndFrame) {
    HandleTouchEnd();
    Clear();
  }
}

// Drops the current hits too, so UpdateMasterLine hides the preview in the frame the touch ends.
void GumManager::Clear() {
  currentHit.reset();
  currentLineHit.reset();
  keepHit.reset();
  keepLineHit.reset();
}

void GumManager::PlaySE(const std::string& name, float volume) {
  if (auto* m = Moldwork::MainSystem::Singleton()) m->PlaySE(name, volume, false, true, true, 0, false);
}

void GumManager::HandleTouchStart() {
  auto hit = Valid(currentHit);
  if (hit && hit->rigidbody) {
    keepHit = hit;
    // Kept in the body's local space, so the grabbed point follows the body if it moves during the
    // drag.
    keepLocalHitPoint = hit->rigidbody->transform()->InverseTransformPoint(hit->point);
    PlaySE("Lab/gum-start", -12);
  }
  // Kept apart from the body hit: one touch may hold both, and HandleTouchEnd decides which
  // counts.
  if (auto line = Valid(currentLineHit)) keepLineHit = line;
}

void GumManager::HandleTouchEnd() {
  auto curLine = Valid(currentLineHit), keptLine = Valid(keepLineHit);
  // Lines come first: starting and ending on the same line removes it, even if the pointer also
  // hit bodies. Ending on another line falls through to linking.
  if (curLine && keptLine && curLine->collider.get() == keptLine->collider.get()) {
    RemoveLink(curLine->collider.get());
    PlaySE("Lab/remove", -6);
    return;
  }
  auto cur = Valid(currentHit), kept = Valid(keepHit);
  if (kept && !kept->rigidbody) kept.reset();
  if (!cur || !kept) return;
  if (!cur->rigidbody) return;
  Rigidbody* b = cur->rigidbody.get();
  Vec3 anchorB = b->transform()->InverseTransformPoint(cur->point);
  Link(kept->rigidbody.get(), keepLocalHitPoint, b, anchorB, true, false);
  PlaySE("Lab/gum-end", -12);
  PlaySE("Lab/gum-shrink", -6);
}

// Matches by the LineRenderer on the collider's object. Only live links are searched, so a resting
// line gives null.
GumManager::LinkPtr GumManager::FindLink(Collider* col) const {
  if (!col) return nullptr;
  auto* lr = col->gameObject()->GetComponent<LineRenderer>();
  if (!lr) return nullptr;
  for (auto& l : links)
    if (l && l->LineRenderer.get() == lr) return l;
  return nullptr;
}

void GumManager::RemoveLink(Collider* col) {
  LinkPtr l = FindLink(col);
  if (!l || !l->LineRenderer) return;
  if (removeEffect) {
    auto* cap = l->CapsuleCollider.get();
    if (cap) {
      // The capsule's height is the link's length, so half of it makes the burst span the line
      // from its centre: length 6 gives radius 3.
      removeEffect->shape.radius = cap->height() * 0.5f;
      removeEffect->transform()->SetPositionAndRotation(cap->transform()->position(), cap->transform()->rotation());
    }
    removeEffect->Emit(kBurstCount);
  }
  // FindLink took l from this list, so the search cannot miss. The local pointer keeps the link
  // alive after the erase.
  links.erase(std::find(links.begin(), links.end(), l));
  ReleaseOrDrop(l);
}

void GumManager::TearLink(Collider* collider, const Vec3& hitPoint) {
  LinkPtr l = FindLink(collider);
  if (!l || !l->LineRenderer) return;
  if (tearEffect) {
    // The burst sits at the cut and is turned along the line, or left unturned if the capsule is
    // gone.
    Quat r = l->CapsuleCollider ? l->CapsuleCollider->transform()->rotation() : QuatIdentity();
    tearEffect->transform()->SetPositionAndRotation(hitPoint, r);
    tearEffect->Emit(kBurstCount);
    tearEffect->Play();
    PlaySE("Lab/tear", -12);
  }
  links.erase(std::find(links.begin(), links.end(), l));
  ReleaseOrDrop(l);
}

void GumManager::SafeRemoveLink(const LinkPtr& item) {
  if (!item) return;
  // A link that can still be found by its collider leaves with the usual effect, for example when
  // only a body was destroyed. Otherwise it is erased by pointer, without an effect.
  if (item->CapsuleCollider && FindLink(item->CapsuleCollider.get()) == item) {
    RemoveLink(item->CapsuleCollider.get());
    return;
  }
  auto it = std::find(links.begin(), links.end(), item);
  if (it != links.end()) links.erase(it);
  ReleaseOrDrop(item);
}

void GumManager::UpdateLinks() {
  // Runs backwards because SafeRemoveLink erases from the list; going forwards, an erase would
  // skip the next link.
  for (int i = static_cast<int>(links.size()) - 1; i >= 0; --i) {
    // Guards the index in case the list shrank by more than the current link.
    if (i >= static_cast<int>(links.size())) continue;
    LinkPtr l = links[static_cast<size_t>(i)];
    if (!l->RigidbodyA || !l->RigidbodyB || !l->LineRenderer || !l->CapsuleCollider) {
      SafeRemoveLink(l);
      continue;
    }
    Vec3 wA = l->RigidbodyA->transform()->TransformPoint(l->PointA);
    Vec3 wB = l->RigidbodyB->transform()->TransformPoint(l->PointB);
    // The comparison is exact, so the smallest movement of either anchor lays the link out again.
    if (l->Placed && wA == l->PlacedA && wB == l->PlacedB) continue;
    l->Placed = true;
    l->PlacedA = wA;
    l->PlacedB = wB;
    l->LineRenderer->SetPosition(0, wA);
    l->LineRenderer->SetPosition(1, wB);
    float len = glm::length(wA - wB);
    auto* cap = l->CapsuleCollider.get();
    cap->SetHeight(len);
    Transform* ct = cap->transform();
    if (len > kEpsilonNormalize)
      ct->SetPositionAndRotation((wA + wB) * 0.5f, LookRotation(wB - wA));
    else
      ct->SetPosition((wA + wB) * 0.5f);
    if (l->PointObjectA) l->PointObjectA->transform()->SetPosition(wA);
    if (l->PointObjectB) l->PointObjectB->transform()->SetPosition(wB);
    // The y scale grows with length: 0.5 at zero, 1.5 at length 10, and 2.5 from length 20 on.
    l->LineRenderer->textureScale = Vec2(l->LineRenderer->textureScale.x, 0.5f + 2.f * std::min(len / 20.f, 1.f));
  }
}

void GumManager::UpdateMasterLine() {
  if (!masterLineRenderer) return;
  auto kept = Valid(keepHit), cur = Valid(currentHit);
  // The start needs a body but the end needs only a hit. When the pointer is over nothing the
  // preview hides, but keepHit stays, so it returns with the next hit.
  if (kept && kept->rigidbody && cur) {
    Vec3 s = kept->rigidbody->transform()->TransformPoint(keepLocalHitPoint);
    masterLineRenderer->gameObject()->SetActive(true);
    masterLineRenderer->SetPositionCount(2);
    masterLineRenderer->SetPosition(0, s);
    masterLineRenderer->SetPosition(1, cur->point);
    if (keepPointObject) {
      keepPointObject->SetActive(true);
      keepPointObject->transform()->SetPosition(s);
    }
  } else {
    masterLineRenderer->gameObject()->SetActive(false);
    if (keepPointObject) keepPointObject->SetActive(false);
  }
}

void GumManager::OpenSettingWindow() {
  // Opening the window ends the drag like a lifted finger, using the hits of the last Update; it
  // can therefore still make or remove a link.
  HandleTouchEnd();
  Clear();
}

void GumManager::OnDestroy() {
  // The preview marker was made outside the pool, so disposing of the pool would not remove it.
  if (keepPointObject) engine::Destroy(keepPointObject.get());
  links.clear();
  if (linkPool) linkPool->Dispose();
}

void GumPoint::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("pointObject", pointObject);
}

void LinkManager::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("lineRenderer", lineRenderer);
}
