#include "game/gimmicks/goal_zone.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

using namespace engine;

void GoalZone::Start() { Tint(); }

void GoalZone::OnTriggerEnter(Collider* other) {
  if (fired_ || !other) return;
  Rigidbody* body = other->attachedRigidbody();
  if (!body) return;
  bool listed = std::any_of(targets.begin(), targets.end(), [body](auto& t) { return t.get() == body; });
  if (!listed || std::find(reached_.begin(), reached_.end(), body) != reached_.end()) return;
  reached_.push_back(body);
  Tint();
  int alive = static_cast<int>(std::count_if(targets.begin(), targets.end(), [](auto& t) { return bool(t); }));
  if (reachedCount() >= alive) {
    fired_ = true;
    onComplete.Invoke();
  }
}

void GoalZone::Tint() {
  auto* r = GetComponent<Renderer>();
  if (!r) return;
  float share = targets.empty() ? 0.f : static_cast<float>(reached_.size()) / static_cast<float>(targets.size());
  if (auto m = r->material(); m && m->HasProperty("_BaseColor"))
    m->SetColor("_BaseColor", Color::Lerp(idleColor, reachedColor, share));
}

void GoalZone::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("targets", targets);
  ar.Field("idleColor", idleColor);
  ar.Field("reachedColor", reachedColor);
}
