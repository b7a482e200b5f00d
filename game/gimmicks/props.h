// Props: small components that give level objects their behaviour. Items that hop when something
// loud happens nearby, a lever that reports being pushed down, a chest that creaks open when
// jolted, a global gravity change, a drawer that comes loose, stretchy rubber pieces and lines, a
// thread that holds a hanging body until it falls, and a plain event hook. The props that move
// or turn on their own are in props_motion.h.
//
// Decisions:
// - Content wires the events of Lever and Gimic by listing handler components under the event's
//   name ({"type": "Lever", "onDown": ["#spawner"]}); each listed IGimicHandler is called through
//   a handle, so one destroyed meanwhile is skipped. Code subscribes to the events directly.
// - A wave item hops towards where the sound's target is when it hears it; once that target is
//   destroyed it uses the position the sound was made at, so a sounding object that breaks still
//   sets the items round it hopping. The wait before the hop dies with the item.
// - Gravity modifiers of one world share one record: the gravity found when the first of them
//   started, and the live factors. Gravity is always that first gravity times the live factors,
//   so the last one to go brings back the level's starting gravity, whatever order they are
//   destroyed in.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/characters/sound_event_data.h"
#include "game/core/event.h"
#include "game/core/event_emitter.h"

namespace engine {
class Rigidbody;
class MeshRenderer;
class Material;
class HingeJoint;
class LineRenderer;
}  // namespace engine

// What Lever and Gimic events call when content lists a component under them.
class IGimicHandler {
 public:
  virtual ~IGimicHandler() = default;
  virtual void HandleGimic() = 0;
};

class WaveItem : public engine::Behaviour {
 public:
  static constexpr float MIN_STRENGTH = 0.2f;
  static constexpr float WAVE_SPEED = 50.f;  // units the wave travels per second

  engine::Ref<engine::Rigidbody> selfRigidbody;
  engine::Ref<engine::MeshRenderer> selfMeshRenderer;
  float minY = 0;
  float maxY = 1;
  engine::Color minEmission{0, 0, 0, 1};
  engine::Color maxEmission{0, 0, 0, 1};
  std::shared_ptr<engine::Material> selfMaterial;

  // forceScale for a sound of this strength; negative when the item ignores it.
  static float ForceScaleOf(float strength);
  // The wait before the hop for an item d units away horizontally, in milliseconds.
  static int DelayMillisecondsOf(float horizontalDistance);

  void HandleAction(const SoundEventData& payload);
  void PlayWave(const engine::Vec3& point, float forceScale = 1);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "WaveItem"; }

 private:
  Moldwork::EventEmitter::ListenerId listener_ = 0;
  bool listening_ = false;
};

class Lever : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> rotObject;
  float thresholdAngle = 30;
  bool isBeforeDown = false;
  bool IsFrontDown = false;
  bool IsBackDown = false;

  bool IsDown() const { return IsFrontDown || IsBackDown; }
  bool IsUp() const { return !IsDown(); }
  Moldwork::Event<bool>& onDown() { return onDown_; }
  Moldwork::Event<>& onUp() { return onUp_; }

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Lever"; }

 private:
  Moldwork::Event<bool> onDown_;
  Moldwork::Event<> onUp_;
  std::vector<engine::Ref<IGimicHandler>> downHandlers_;
  std::vector<engine::Ref<IGimicHandler>> upHandlers_;
};

class ChestManager : public engine::Behaviour {
 public:
  static inline const std::string OPEN_SOUND = "Lab/open";
  static constexpr float OPEN_VOLUME = 20;

  float angularVelocityThreshold = 3;
  float angleResetThreshold = 5;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::HingeJoint> hinge;
  engine::Vec3 lastAngularVelocity{0};
  bool hasOpened = false;
  float initialAngle = 0;

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ChestManager"; }

 private:
  void Open();
};

class GravityModifier : public engine::Behaviour {
 public:
  float gravityModifier = 1;
  engine::Vec3 defaultGravity{0};

  void Start() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GravityModifier"; }

 private:
  bool applied_ = false;
};

class DrawerManager : public engine::Behaviour {
 public:
  void OnTriggerExit(engine::Collider* other) override;
  const char* TypeName() const override { return "DrawerManager"; }
};

// A rubber piece that thins as it stretches.
class Gom : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> startPos, endPos, scale;
  engine::Ref<engine::GameObject> endObject;

  // Cross-section scale of a piece stretched to d units.
  static float ThicknessOf(float d);

  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Gom"; }
};

class GomManager : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> startPoint, endPoint;
  engine::Ref<engine::LineRenderer> lineRenderer;

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GomManager"; }
};

class Gimic : public engine::Behaviour, public IGimicHandler {
 public:
  Moldwork::Event<>& onGimic() { return onGimic_; }
  void OnGimic() { onGimic_.Invoke(); }
  void HandleGimic() override { OnGimic(); }

  void Awake() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Gimic"; }

 private:
  Moldwork::Event<> onGimic_;
  std::vector<engine::Ref<IGimicHandler>> handlers_;
};

// A thread from a wall to a body that hangs, held kinematic, until something frees it.
class threadManger : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> wall, body;
  engine::Ref<engine::Transform> wallT, bodyT;
  engine::Ref<engine::LineRenderer> lr;
  engine::Ref<engine::Rigidbody> bodyRb;
  bool lineHidden = false;

  void SetTargets(engine::GameObject* newWall, engine::GameObject* newBody);
  bool IsBodyKinematicOff() const;

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "threadManger"; }

 private:
  void Refresh();
  void ShowLine(bool shown);
};

void RegisterPropsComponents();
