// Electric conduction: generators and conductors that pass power on to the conductors they
// touch, one hop per conductor update, shown as jagged bolts (Lightning) between touching
// conductors and between a powered conductor's two terminals; a powered conductor's surface
// glows. ElecColorSwitch recolours the shared lightning materials once at start-up for the
// electric-colour A/B test.
//
// Decisions:
// - Touch is counted per collider: a neighbour enters with each of its colliders that meets this
//   conductor's trigger and leaves with the last one, so a neighbour with several colliders is
//   not dropped while one still touches. A collider belongs to the nearest conductor at or above
//   its object (a fence's posts are its colliders), but never a bolt's: a bolt leaves with its
//   conductor's connection, not through a trigger exit.
// - A conductor that is disabled is also powered off at each of its suppliers, so a supplier
//   never keeps a bolt to it and it comes back unpowered when enabled again.
// - Returning the internal bolt forgets it, so no bolt goes back to the pool twice; a bolt
//   destroyed from outside is forgotten by the pool, which may make another in its place.
// - A bolt that is destroyed while it connects two conductors disconnects them, like a bolt
//   whose neighbour went away: nothing stays powered over a bolt that no longer exists.
// - Bolts are pooled per conductor: 16 places made ready, at most 64 returned bolts kept.
// - A bolt hurts what it touches: its template carries an electric, burning DamageSource fed by
//   its trigger relay, so conductors are a weapon against enemies.
// - ElecColorSwitch is a late set-up subsystem: it must sit in the main system's tree, which is
//   where the main system looks for them; it reads the colour test through IElecColorUnit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/characters/contact_handlers.h"
#include "game/core/interfaces.h"
#include "game/core/po_pool.h"

class Lightning : public engine::Behaviour, public ITriggerEnterHandler {
 public:
  static constexpr int MIN_SEGMENTS = 2;

  engine::Ref<engine::CapsuleCollider> capsuleCollider;
  engine::Ref<engine::LineRenderer> lineRenderer;
  engine::Ref<engine::Transform> startPoint;
  engine::Ref<engine::Transform> endPoint;
  float radius = 0.5f;
  int segments = 10;
  float amplitude = 1;
  float frequency = 1;
  float minLineWidth = 0.01f;
  float maxLineWidth = 0.1f;
  engine::Ref<engine::ParticleSystem> enterEffect;

  engine::Transform* StartPoint() const { return startPoint.get(); }
  engine::Transform* EndPoint() const { return endPoint.get(); }
  void SetEnds(engine::Transform* start, engine::Transform* end);
  // `segments`, never below two (the two ends).
  int Segments() const { return segments < MIN_SEGMENTS ? MIN_SEGMENTS : segments; }

  void HandleTriggerEnter(engine::Collider* other) override;
  void UpdateCapsuleCollider();

  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Lightning"; }

 private:
  void Draw();
};

class Conductor : public engine::Behaviour, public ITriggerEnterHandler, public ITriggerExitHandler {
 public:
  static constexpr int MAX_LINKS = 64;
  static constexpr int POOL_READY = 16;
  static inline const std::string POWER_ON_PROPERTY_NAME = "_FresnelAlpha";
  static inline const std::string POWER_COLOR_PROPERTY_NAME = "_FresnelEmission";
  static constexpr engine::Color POWER_COLOR{191 / 255.f, 128 / 255.f, 0, 1};

  engine::Ref<engine::Renderer> meshRenderer;
  engine::Ref<engine::GameObject> lightningContainer;
  std::shared_ptr<engine::Template> lightningPrefab;
  bool isSelfPowerGeneration = false;
  std::vector<engine::Ref<engine::Transform>> entryPoints;

  // Queries.
  bool IsPowerOn() const { return isSelfPowerGeneration || !suppliers_.empty(); }
  bool IsConnected() const { return !lightnings_.empty(); }
  bool IsSupplied() const { return !suppliers_.empty(); }
  bool IsPowerGeneration() const { return isSelfPowerGeneration; }
  bool IsMaxSuppliers() const { return suppliers_.size() >= MAX_LINKS; }
  bool IsMaxStayers() const { return stayConductors_.size() >= MAX_LINKS; }
  bool IsMaxLightnings() const { return lightnings_.size() >= MAX_LINKS; }
  bool IsAcceptable() const { return !IsMaxSuppliers(); }
  std::vector<engine::Transform*> GetEffectiveEntryPoints() const;
  std::vector<engine::Transform*> EntryPoints() const { return GetEffectiveEntryPoints(); }

  // Handlers for the trigger relay and level events.
  void HandleTriggerEnter(engine::Collider* other) override;
  void HandleTriggerExit(engine::Collider* other) override;
  void StartPowerGeneration() { isSelfPowerGeneration = true; }
  void StopPowerGeneration() { isSelfPowerGeneration = false; }

  void PowerOn(Conductor* conductor);
  void PowerOff(Conductor* conductor);
  void HandleConnected(Conductor* conductor);
  void HandleDisconnected(Conductor* conductor);
  bool CheckConnected(const Conductor* conductor) const;
  bool CheckSupplied(const Conductor* conductor) const;

  static bool IsAlive(const engine::Component* o) { return o && !o->pendingDestroy(); }
  static void FindClosestEntryPoints(const std::vector<engine::Transform*>* aPoints,
                                     const std::vector<engine::Transform*>* bPoints, engine::Transform*& aClosest,
                                     engine::Transform*& bClosest);

  // Read-only views (tests, diagnostics).
  int StayCount() const { return static_cast<int>(stayConductors_.size()); }
  Lightning* LightningTo(const Conductor* conductor) const;
  Lightning* InternalLightning() const { return internalLightning_.get(); }
  const Moldwork::PoPool<Lightning*>* Pool() const { return lightningPool_.get(); }
  const std::vector<std::shared_ptr<engine::Material>>& Materials() const { return materials_; }

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Conductor"; }

 private:
  struct Stayer {
    engine::Ref<Conductor> conductor;
    int colliders = 0;
  };
  struct Connection {
    engine::Ref<Conductor> conductor;
    engine::Ref<Lightning> bolt;
  };

  static Conductor* ConductorOf(engine::Collider* other);
  void MakePool();
  Lightning* TakeBolt(engine::Transform* from, engine::Transform* to);
  void ReturnBolt(const engine::Ref<Lightning>& bolt);
  void CleanStale();
  void ShowPower();
  void EnsureInternalLightningOn();
  void PowerOffInternal();
  bool TryGetExactlyTwoEntryPoints(engine::Transform*& a, engine::Transform*& b) const;
  void DisconnectAll();

  std::vector<std::shared_ptr<engine::Material>> materials_;
  std::unique_ptr<Moldwork::PoPool<Lightning*>> lightningPool_;
  std::vector<Stayer> stayConductors_;
  std::vector<Connection> lightnings_;
  std::vector<engine::Ref<Conductor>> suppliers_;
  engine::Ref<Lightning> internalLightning_;
};

class ElecColorSwitch : public engine::Behaviour, public Moldwork::ISystemLateSetup {
 public:
  static inline bool IS_ACTIVE = false;

  std::shared_ptr<engine::Material> mainMaterial;
  std::shared_ptr<engine::Material> lightningMaterial;
  std::shared_ptr<engine::Material> lightningDustMaterial;
  std::shared_ptr<engine::Material> lightningSparkMaterial;

  struct ColorSet {
    engine::Color main = engine::colors::white;
    engine::Color lightning = engine::colors::white;
    engine::Color lightningEmission = engine::colors::white;
    engine::Color lightningDust = engine::colors::white;
    engine::Color lightningDustEmission = engine::colors::white;
    engine::Color lightningSpark = engine::colors::white;
    engine::Color lightningSparkEmission = engine::colors::white;
  };
  ColorSet current;  // currentMainColor ... currentLightningSparkEmission
  ColorSet next;     // newMainColor ... newLightningSparkEmission

  void HandleLateSetup() override;
  void SetColors(const engine::Color& lightningColor, const engine::Color& lightningDustColor,
                 const engine::Color& lightningSparkColor);
  void SetEmissions(const engine::Color& mainColor, const engine::Color& lightningColor,
                    const engine::Color& lightningDustColor, const engine::Color& lightningSparkColor);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ElecColorSwitch"; }
};
