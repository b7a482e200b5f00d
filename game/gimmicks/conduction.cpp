/*
 * Spreads power between touching conductors and draws the bolts that show it. Trigger handlers
 * maintain the list of neighbours; Update then drops dead links, connects or disconnects each
 * neighbour according to the conductor's own power, and refreshes the internal bolt and the glow.
 * A link is stored on both sides, as a Connection in the supplier and an entry in the receiver's
 * suppliers_, so both must change together. Bolts come from a pool made in Start, and each redraws
 * itself between its two ends. Separately, ElecColorSwitch writes one of two colour sets to the
 * lightning materials.
 */
#include "game/gimmicks/conduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/archive.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/core/main_system.h"

// ---------------------------------------------------------------- Lightning

void Lightning::SetEnds(engine::Transform* start, engine::Transform* end) {
  startPoint.Reset(start);
  endPoint.Reset(end);
}

void Lightning::Update() { Draw(); }

void Lightning::Draw() {
  if (!lineRenderer) return;
  // A bolt without both ends, such as one just returned to the pool, hides its line instead of
  // showing the last shape.
  if (!startPoint || !endPoint) {
    lineRenderer->SetEnabled(false);
    return;
  }
  lineRenderer->SetEnabled(true);
  const int n = Segments();
  if (lineRenderer->positionCount() != n) lineRenderer->SetPositionCount(n);
  const engine::Vec3 a = startPoint->position();
  const engine::Vec3 b = endPoint->position();
  const float time = static_cast<float>(engine::Time::time);
  for (int i = 0; i < n; ++i) {
    // Segments() is at least 2, so the divisor is never zero. Ten points give t = 0, 1/9, 2/9 and
    // so on up to 1.
    const float t = std::clamp(static_cast<float>(i) / static_cast<float>(n - 1), 0.f, 1.f);
    engine::Vec3 p = a + (b - a) * t;
    // The two end points stay exactly on their terminals; the points between get a new random
    // offset at each draw plus a vertical wave. The wave's phase moves one radian per point, so
    // neighbouring points do not rise and fall together.
    if (t > 0 && t < 1) {
      p += engine::Random::insideUnitSphere() * amplitude +
           engine::vec3::up * (amplitude * std::sin(time * frequency + static_cast<float>(i)));
    }
    lineRenderer->SetPosition(i, p);
  }
  lineRenderer->SetWidth(minLineWidth + (maxLineWidth - minLineWidth) * engine::Random::value());
  UpdateCapsuleCollider();
}

void Lightning::UpdateCapsuleCollider() {
  if (!capsuleCollider || !startPoint || !endPoint) return;
  const engine::Vec3 a = startPoint->position();
  const engine::Vec3 b = endPoint->position();
  // Collider sizes are local, so world lengths are divided by the scale: at scale 2, ends 6 apart
  // give height 3, and radius 0.5 becomes 0.25. The floor of 0.1 avoids dividing by zero. Only x
  // is read, which presumes a uniform scale.
  const float s = std::max(transform()->lossyScale().x, 0.1f);
  capsuleCollider->SetRadius(radius / s);
  capsuleCollider->SetHeight(engine::Magnitude(b - a) / s);
  engine::Transform* t = capsuleCollider->transform();
  t->SetPosition((a + b) * 0.5f);
  // Points the forward axis from start to end, which suits a capsule whose length runs along that
  // axis.
  t->SetRotation(engine::LookRotation(b - a));
}

void Lightning::HandleTriggerEnter(engine::Collider* other) {
  if (!other || other == capsuleCollider.get() || !enterEffect) return;
  // Puts the effect on the bolt's surface nearest the other object's origin, or at that origin
  // when there is no capsule.
  const engine::Vec3 at =
      capsuleCollider ? capsuleCollider->ClosestPoint(other->transform()->position()) : other->transform()->position();
  enterEffect->transform()->SetPosition(at);
  enterEffect->Emit(1);
}

void Lightning::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("capsuleCollider", capsuleCollider);
  ar.Field("lineRenderer", lineRenderer);
  ar.Field("startPoint", startPoint);
  ar.Field("endPoint", endPoint);
  ar.Field("radius", radius);
  ar.Field("segments", segments);
  ar.Field("amplitude", amplitude);
  ar.Field("frequency", frequency);
  ar.Field("minLineWidth", minLineWidth);
  ar.Field("maxLineWidth", maxLineWidth);
  ar.Field("enterEffect", enterEffect);
}

// ---------------------------------------------------------------- Conductor: set-up and queries

void Conductor::Start() {
  // Fetched once; ShowPower writes to this list at each update. Without a renderer it stays empty
  // and the conductor shows no glow.
  if (meshRenderer) materials_ = meshRenderer->materials();
  MakePool();
}

void Conductor::MakePool() {
  using Pool = Moldwork::PoPool<Lightning*>;
  lightningPool_ = std::make_unique<Pool>(POOL_READY, Pool::KeepAtMost{MAX_LINKS});
  // The factory holds a handle rather than `this`, so a call after the conductor is gone yields
  // null. TakeBolt passes such a null on, and its callers treat it as no bolt.
  engine::Ref<Conductor> self(this);
  lightningPool_->CreateFunction = [self]() -> Lightning* {
    if (!self || !self->lightningPrefab) return nullptr;
    engine::Transform* parent = self->lightningContainer ? self->lightningContainer->transform() : self->transform();
    engine::GameObject* g = engine::Instantiate(self->lightningPrefab, parent);
    Lightning* bolt = g ? g->GetComponent<Lightning>() : nullptr;
    // New bolts start inactive, so those made in advance stay hidden until OnGet activates them.
    if (g) g->SetActive(false);
    return bolt;
  };
  lightningPool_->OnGet() += [](Lightning* bolt) {
    if (bolt) bolt->gameObject()->SetActive(true);
  };
  lightningPool_->OnRelease() += [](Lightning* bolt) {
    if (!bolt) return;
    bolt->gameObject()->SetActive(false);
    // Clearing the ends keeps a pooled bolt from holding on to terminals of a former link.
    bolt->SetEnds(nullptr, nullptr);
  };
  lightningPool_->OnDestroy() += [](Lightning* bolt) {
    if (bolt) engine::Destroy(bolt->gameObject());
  };
}

std::vector<engine::Transform*> Conductor::GetEffectiveEntryPoints() const {
  std::vector<engine::Transform*> points;
  for (const auto& p : entryPoints)
    if (p) points.push_back(p.get());
  // Falling back to the conductor's own transform means the result is never empty, so PowerOn has
  // a point on each side to choose from.
  if (points.empty()) points.push_back(transform());
  return points;
}

bool Conductor::CheckConnected(const Conductor* conductor) const {
  return std::any_of(lightnings_.begin(), lightnings_.end(),
                     [conductor](const Connection& c) { return c.conductor.get() == conductor; });
}

bool Conductor::CheckSupplied(const Conductor* conductor) const {
  return std::find(suppliers_.begin(), suppliers_.end(), conductor) != suppliers_.end();
}

Lightning* Conductor::LightningTo(const Conductor* conductor) const {
  for (const auto& c : lightnings_)
    if (c.conductor.get() == conductor) return c.bolt.get();
  return nullptr;
}

void Conductor::FindClosestEntryPoints(const std::vector<engine::Transform*>* aPoints,
                                       const std::vector<engine::Transform*>* bPoints, engine::Transform*& aClosest,
                                       engine::Transform*& bClosest) {
  aClosest = nullptr;
  bClosest = nullptr;
  if (!aPoints || !bPoints) return;
  float best = std::numeric_limits<float>::infinity();
  for (engine::Transform* a : *aPoints) {
    if (!a) continue;
    for (engine::Transform* b : *bPoints) {
      if (!b) continue;
      const engine::Vec3 ab = a->position() - b->position();
      // Squared lengths are enough for comparing: an offset of (3, 4, 0) counts as 25. On a tie
      // the first pair found stays, and with no usable pair both results stay null.
      const float d = glm::dot(ab, ab);
      if (d < best) {
        best = d;
        aClosest = a;
        bClosest = b;
      }
    }
  }
}

// ---------------------------------------------------------------- Conductor: touch

Conductor* Conductor::ConductorOf(engine::Collider* other) {
  // Bolts are created below a conductor, so they must be ruled out first; otherwise the parent
  // search would take a bolt for its conductor.
  if (!other || other->GetComponentInParent<Lightning>()) return nullptr;
  if (auto* c = other->GetComponentInParent<Conductor>()) return c;
  // Reached when no conductor sits at or above the collider: the search is repeated from the
  // rigidbody it is attached to.
  engine::Rigidbody* body = other->attachedRigidbody();
  return body ? body->GetComponentInParent<Conductor>() : nullptr;
}

void Conductor::HandleTriggerEnter(engine::Collider* other) {
  Conductor* c = ConductorOf(other);
  if (!c || c == this || !IsAlive(c)) return;
  for (auto& s : stayConductors_) {
    if (s.conductor.get() != c) continue;
    // A neighbour with two colliders enters as 1, then 2. The first exit leaves 1 and keeps it;
    // the second reaches 0 and disconnects it.
    ++s.colliders;
    return;
  }
  // At the limit a new neighbour is not recorded, and its later exits find no entry and do
  // nothing.
  if (IsMaxStayers()) return;
  stayConductors_.push_back({engine::Ref<Conductor>(c), 1});
}

void Conductor::HandleTriggerExit(engine::Collider* other) {
  Conductor* c = ConductorOf(other);
  if (!c) return;
  auto it = std::find_if(stayConductors_.begin(), stayConductors_.end(),
                         [c](const Stayer& s) { return s.conductor.get() == c; });
  // The count drops inside this condition, and only when an entry was found, because || stops at
  // the first true operand.
  if (it == stayConductors_.end() || --it->colliders > 0) return;
  PowerOff(c);
  stayConductors_.erase(it);
}

// ---------------------------------------------------------------- Conductor: power

void Conductor::Update() {
  // Must come first: IsPowerOn only asks whether suppliers_ is empty, so a destroyed supplier left
  // in the list would still count as power.
  CleanStale();
  for (size_t i = 0; i < stayConductors_.size(); ++i) {
    Conductor* c = stayConductors_[i].conductor.get();
    if (!c) continue;
    // Runs at each update for each neighbour. PowerOn returns early for an existing link and
    // PowerOff for a missing one, so repeating them changes nothing. It also retries links that
    // could not be made before, for example because a limit was reached.
    if (IsPowerOn())
      PowerOn(c);
    else
      PowerOff(c);
  }
  if (IsPowerOn())
    EnsureInternalLightningOn();
  else
    PowerOffInternal();
  ShowPower();
}

void Conductor::CleanStale() {
  std::erase_if(stayConductors_, [](const Stayer& s) { return !s.conductor; });
  std::erase_if(suppliers_, [](const engine::Ref<Conductor>& s) { return !s; });
  // Walks backwards so that erasing an entry does not shift those still to be visited.
  for (size_t i = lightnings_.size(); i-- > 0;) {
    // A copy, because the entry is erased before its bolt and conductor are used.
    Connection c = lightnings_[i];
    if (c.conductor && c.bolt) continue;
    lightnings_.erase(lightnings_.begin() + static_cast<std::ptrdiff_t>(i));
    ReturnBolt(c.bolt);
    // A surviving neighbour must hear of the loss, or it would go on counting this conductor as a
    // supplier.
    if (c.conductor) c.conductor->HandleDisconnected(this);
  }
  // Gives the bolt back when a terminal has vanished. Later in the same update a new one is taken
  // if the conductor is powered and exactly two terminals remain.
  if (internalLightning_ && (!internalLightning_->StartPoint() || !internalLightning_->EndPoint())) PowerOffInternal();
}

void Conductor::ShowPower() {
  const float alpha = IsPowerOn() ? 1.f : 0.f;
  for (const auto& m : materials_) {
    // Materials without the power property are left untouched, colour included.
    if (!m || !m->HasProperty(POWER_ON_PROPERTY_NAME)) continue;
    m->SetColor(POWER_COLOR_PROPERTY_NAME, POWER_COLOR);
    m->SetFloat(POWER_ON_PROPERTY_NAME, alpha);
  }
}

void Conductor::PowerOn(Conductor* conductor) {
  // Both sides have a limit: this conductor's outgoing links and the other's suppliers.
  if (!IsPowerOn() || !IsAlive(conductor) || IsMaxLightnings() || conductor->IsMaxSuppliers()) return;
  // Power is not sent back to a direct supplier. If A generates and feeds B, B skips A, so the
  // pair cannot keep each other on once A stops.
  if (CheckConnected(conductor) || CheckSupplied(conductor)) return;
  const std::vector<engine::Transform*> mine = GetEffectiveEntryPoints();
  const std::vector<engine::Transform*> theirs = conductor->GetEffectiveEntryPoints();
  engine::Transform* from = nullptr;
  engine::Transform* to = nullptr;
  FindClosestEntryPoints(&mine, &theirs, from, to);
  if (!from || !to) return;
  Lightning* bolt = TakeBolt(from, to);
  if (!bolt) return;
  // Recorded on both sides only after a bolt was obtained, so a failed attempt leaves no half-made
  // link.
  lightnings_.push_back({engine::Ref<Conductor>(conductor), engine::Ref<Lightning>(bolt)});
  conductor->HandleConnected(this);
  // Existing links return earlier, so the sound plays once per new link.
  if (Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton()) m->PlaySE("Lab/lightning", -12, false, true, true);
  EnsureInternalLightningOn();
}

void Conductor::PowerOff(Conductor* conductor) {
  if (!conductor) return;
  auto it = std::find_if(lightnings_.begin(), lightnings_.end(),
                         [conductor](const Connection& c) { return c.conductor.get() == conductor; });
  if (it == lightnings_.end()) return;
  // Copied first because the erase below invalidates the iterator.
  engine::Ref<Lightning> bolt = it->bolt;
  lightnings_.erase(it);
  ReturnBolt(bolt);
  conductor->HandleDisconnected(this);
}

void Conductor::HandleConnected(Conductor* conductor) {
  // Keeps each supplier in the list once, so the size compared with MAX_LINKS counts distinct
  // conductors.
  if (conductor && !CheckSupplied(conductor)) suppliers_.emplace_back(conductor);
}

void Conductor::HandleDisconnected(Conductor* conductor) {
  std::erase_if(suppliers_, [conductor](const engine::Ref<Conductor>& s) { return s.get() == conductor; });
}

Lightning* Conductor::TakeBolt(engine::Transform* from, engine::Transform* to) {
  if (!lightningPool_) return nullptr;
  Lightning* bolt = lightningPool_->Get();
  if (!bolt) return nullptr;
  bolt->SetEnds(from, to);
  return bolt;
}

void Conductor::ReturnBolt(const engine::Ref<Lightning>& bolt) {
  if (!lightningPool_) return;
  // A live bolt goes back for reuse. A destroyed one still has its raw pointer in the handle,
  // which is enough for the pool to forget it without running the release callbacks on it.
  if (bolt)
    lightningPool_->Release(bolt.get());
  else if (bolt.raw())
    lightningPool_->Forget(bolt.raw());
}

bool Conductor::TryGetExactlyTwoEntryPoints(engine::Transform*& a, engine::Transform*& b) const {
  a = b = nullptr;
  int found = 0;
  for (const auto& p : entryPoints) {
    if (!p) continue;
    // A third live terminal ends the search with false, but a and b then already hold the first
    // two, so callers must go by the result.
    if (++found > 2) return false;
    (found == 1 ? a : b) = p.get();
  }
  return found == 2;
}

void Conductor::EnsureInternalLightningOn() {
  if (!IsPowerOn() || internalLightning_) return;
  engine::Transform* a = nullptr;
  engine::Transform* b = nullptr;
  if (!TryGetExactlyTwoEntryPoints(a, b)) return;
  // If no bolt could be taken the handle stays empty, and the next powered update tries again.
  internalLightning_.Reset(TakeBolt(a, b));
}

void Conductor::PowerOffInternal() {
  // The raw pointer is checked too, because a destroyed bolt reads as empty but must still reach
  // ReturnBolt to be forgotten.
  if (!internalLightning_ && !internalLightning_.raw()) return;
  engine::Ref<Lightning> bolt = internalLightning_;
  internalLightning_.Reset();
  ReturnBolt(bolt);
}

// ---------------------------------------------------------------- Conductor: lifetime

void Conductor::DisconnectAll() {
  std::vector<Connection> connections;
  // Swapping empties the member before any neighbour is called, so the loop runs over a list that
  // no callback can change.
  connections.swap(lightnings_);
  for (const Connection& c : connections) {
    ReturnBolt(c.bolt);
    if (c.conductor) c.conductor->HandleDisconnected(this);
  }
  std::vector<engine::Ref<Conductor>> suppliers;
  // PowerOff on a supplier calls HandleDisconnected on this conductor, which erases from
  // suppliers_. Looping over that member directly would break the iteration.
  suppliers.swap(suppliers_);
  for (const auto& s : suppliers)
    if (s) s->PowerOff(this);
  // Touch counts restart from nothing, so after being enabled again a neighbour counts only once a
  // new trigger enter arrives.
  stayConductors_.clear();
  PowerOffInternal();
}

void Conductor::OnDisable() { DisconnectAll(); }

void Conductor::OnDestroy() {
  // Links are cut before the pool is disposed, so bolts in use are returned to it first. After an
  // earlier OnDisable the lists are already empty and this changes nothing.
  DisconnectAll();
  materials_.clear();
  if (lightningPool_) lightningPool_->Dispose();
}

void Conductor::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("meshRenderer", meshRenderer);
  ar.Field("lightningContainer", lightningContainer);
  ar.Field("lightningPrefab", lightningPrefab);
  ar.Field("isSelfPowerGeneration", isSelfPowerGeneration);
  ar.Field("entryPoints", entryPoints);
}

// ---------------------------------------------------------------- ElecColorSwitch

void ElecColorSwitch::HandleLateSetup() {
  if (!IS_ACTIVE) return;
  Moldwork::IElecColorUnit* unit = nullptr;
  // Without a test unit the current set is used, so the materials are written either way once the
  // switch is active.
  const bool useNew = Moldwork::MainSystem::TryGetTestUnit(unit) && unit->UsesNewColors();
  const ColorSet& set = useNew ? next : current;
  SetColors(set.lightning, set.lightningDust, set.lightningSpark);
  SetEmissions(set.main, set.lightningEmission, set.lightningDustEmission, set.lightningSparkEmission);
}

void ElecColorSwitch::SetColors(const engine::Color& lightningColor, const engine::Color& lightningDustColor,
                                const engine::Color& lightningSparkColor) {
  if (lightningMaterial) lightningMaterial->SetColor("_BaseColor", lightningColor);
  if (lightningDustMaterial) lightningDustMaterial->SetColor("_BaseColor", lightningDustColor);
  if (lightningSparkMaterial) lightningSparkMaterial->SetColor("_BaseColor", lightningSparkColor);
}

void ElecColorSwitch::SetEmissions(const engine::Color& mainColor, const engine::Color& lightningColor,
                                   const engine::Color& lightningDustColor, const engine::Color& lightningSparkColor) {
  // The main material takes its colour through the Fresnel property, the same name conductors use
  // for their glow, while the three lightning materials use _EmissionColor.
  if (mainMaterial) mainMaterial->SetColor("_FresnelEmission", mainColor);
  if (lightningMaterial) lightningMaterial->SetColor("_EmissionColor", lightningColor);
  if (lightningDustMaterial) lightningDustMaterial->SetColor("_EmissionColor", lightningDustColor);
  if (lightningSparkMaterial) lightningSparkMaterial->SetColor("_EmissionColor", lightningSparkColor);
}

void ElecColorSwitch::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("mainMaterial", mainMaterial);
  ar.Field("lightningMaterial", lightningMaterial);
  ar.Field("lightningDustMaterial", lightningDustMaterial);
  ar.Field("lightningSparkMaterial", lightningSparkMaterial);
  // Each colour has its own flat key although the values live in two structs, so a new ColorSet
  // member needs a line in both groups.
  ar.Field("currentMainColor", current.main);
  ar.Field("currentLightningColor", current.lightning);
  ar.Field("currentLightningEmission", current.lightningEmission);
  ar.Field("currentLightningDustColor", current.lightningDust);
  ar.Field("currentLightningDustEmission", current.lightningDustEmission);
  ar.Field("currentLightningSparkColor", current.lightningSpark);
  ar.Field("currentLightningSparkEmission", current.lightningSparkEmission);
  ar.Field("newMainColor", next.main);
  ar.Field("newLightningColor", next.lightning);
  ar.Field("newLightningEmission", next.lightningEmission);
  ar.Field("newLightningDustColor", next.lightningDust);
  ar.Field("newLightningDustEmission", next.lightningDustEmission);
  ar.Field("newLightningSparkColor", next.lightningSpark);
  ar.Field("newLightningSparkEmission", next.lightningSparkEmission);
}
