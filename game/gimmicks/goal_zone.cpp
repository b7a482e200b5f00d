/*
 * Trigger callbacks count how many colliders of each target are inside, and FixedUpdate turns
 * those counts and the bodies' speeds into hold times. The averaged hold drives the display
 * through Show, and onComplete is invoked once, when every live target is done. Start must run
 * first, as it builds the holds_ list the other methods work on.
 */
#include "game/gimmicks/goal_zone.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

using namespace engine;

void GoalZone::Start() {
  holds_.clear();
  for (auto& t : targets)
    if (t) holds_.push_back({t, 0, 0.f});
  // The authored pose is recorded before Show(0) flattens the fill; afterwards it would be lost.
  if (fill) {
    fillPosition_ = fill->localPosition();
    fillScale_ = fill->localScale();
  }
  Show(0.f);
}

GoalZone::Hold* GoalZone::Find(Collider* other) {
  Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (!body) return nullptr;
  auto it = std::find_if(holds_.begin(), holds_.end(), [body](const Hold& h) { return h.body.get() == body; });
  return it == holds_.end() ? nullptr : &*it;
}

void GoalZone::OnTriggerEnter(Collider* other) {
  if (Hold* h = Find(other)) ++h->collidersInside;
}

void GoalZone::OnTriggerExit(Collider* other) {
  // The guard keeps an exit without a counted entry from driving the count below zero.
  if (Hold* h = Find(other); h && h->collidersInside > 0) --h->collidersInside;
}

void GoalZone::FixedUpdate() {
  if (fired_) return;
  int alive = 0, done = 0;
  float share = 0;
  for (Hold& h : holds_) {
    Rigidbody* body = h.body.get();
    if (!body) continue;
    ++alive;
    bool still = h.collidersInside > 0 && glm::length(body->velocity()) <= restSpeed;
    h.held = still ? h.held + Time::deltaTime : 0.f;
    if (h.held >= holdTime) ++done;
    share += holdTime > 0 ? std::min(h.held / holdTime, 1.f) : (still ? 1.f : 0.f);
  }
  if (alive == 0) return;
  // With holdTime 0.5, holds of 0.25 and 0.5 seconds give (0.5 + 1) / 2 = 0.75.
  Show(share / static_cast<float>(alive));
  if (done == alive) {
    // Set before the event, so listeners already see the zone as reached.
    fired_ = true;
    Show(1.f);
    onComplete.Invoke();
  }
}

bool GoalZone::CanStillComplete(const Moldwork::PlayArea& area) const {
  if (fired_) return true;
  int alive = 0;
  for (const Hold& h : holds_) {
    if (!h.body) continue;
    ++alive;
    if (!area.Holds(h.body->position())) return false;
  }
  return alive > 0 || holds_.empty();
}

int GoalZone::reachedCount() const {
  return static_cast<int>(std::count_if(holds_.begin(), holds_.end(),
                                        [this](const Hold& h) { return h.body && (h.held >= holdTime || fired_); }));
}

void GoalZone::Show(float share) {
  progress_ = share;
  if (auto* r = GetComponent<Renderer>())
    if (auto m = r->material(); m && m->HasProperty("_BaseColor"))
      m->SetColor("_BaseColor", Color::Lerp(idleColor, reachedColor, share));
  if (!fill) return;
  fill->gameObject()->SetActive(share > 0.f);
  // The fill rises from its authored bottom edge.
  const float bottom = fillPosition_.y - fillScale_.y * 0.5f;
  // Scaling works about the centre, so the position moves too: centre 2 and height 4 put the
  // bottom at 0, and a share of 0.5 gives height 2 centred at 1.
  fill->SetLocalScale({fillScale_.x, fillScale_.y * share, fillScale_.z});
  fill->SetLocalPosition({fillPosition_.x, bottom + fillScale_.y * share * 0.5f, fillPosition_.z});
}

void GoalZone::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("targets", targets);
  ar.Field("holdTime", holdTime);
  ar.Field("restSpeed", restSpeed);
  ar.Field("idleColor", idleColor);
  ar.Field("reachedColor", reachedColor);
  ar.Field("fill", fill);
}
