/*
 * Draws a two-point line between a block and its far end, and makes both ends wobble for a while
 * on request. SwayGum() starts a routine that writes the two offsets once a frame; LateUpdate()
 * only reads them and adds them to the block positions. The axes and noise seeds are drawn once in
 * Awake(), so each wobble of a line keeps its directions. The routine or StopSway() brings the
 * offsets back to zero.
 */
#include "game/golems/golem_gum_manager.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/line_renderer.h"

using engine::Vec3;

namespace {

// Perlin noise moved to [-1, 1].
float Noise(float x, float y) { return 2 * engine::Random::PerlinNoise(x, y) - 1; }

}  // namespace

Vec3 GolemGumManager::RandUnit(float verticalBias) {
  Vec3 v = engine::Random::onUnitSphere();
  // A bias of 0.4 leaves 0.6 of the height; negative values count as 0 and values above 1 as 1.
  v.y *= verticalBias < 0 ? 1.f : 1.f - std::min(verticalBias, 1.f);
  const float length = glm::length(v);
  // With full bias, a draw pointing straight up is flattened to nothing, so the zero vector is
  // returned instead of dividing by zero.
  return length > 1e-5f ? v / length : Vec3(0);
}

void GolemGumManager::Awake() {
  lr.Reset(GetComponent<engine::LineRenderer>());
  if (lr) {
    lr->useWorldSpace = true;
    lr->SetPositionCount(2);
  }
  seedA = engine::Random::value() * 1000;
  seedB = engine::Random::value() * 1000;
  axisSelfA = RandUnit(AXIS_VERTICAL_BIAS);
  axisSelfB = RandUnit(AXIS_VERTICAL_BIAS);
  axisParentA = RandUnit(AXIS_VERTICAL_BIAS);
  axisParentB = RandUnit(AXIS_VERTICAL_BIAS);
}

void GolemGumManager::LateUpdate() {
  engine::Transform* t = transform();
  if (!lr || !t->parent()) return;
  engine::Transform* far = parentTransform ? parentTransform.get() : t->parent();
  lr->SetPosition(0, t->position() + swayOffsetSelf);
  lr->SetPosition(1, far->position() + swayOffsetParent);
}

void GolemGumManager::SwayGum(int releasedVoxelCount) {
  if (!isActiveAndEnabled()) return;
  const float c = releasedVoxelCount > 1 ? static_cast<float>(releasedVoxelCount) : 1.f;
  // Two routines running together would overwrite each other's offsets.
  if (swayRoutine) engine::StopRoutine(swayRoutine);
  // With the default 5 s and 0.1, a count of 2 gives 10 s and 0.2. The lower limit keeps t /
  // duration valid when the base duration is 0.
  currentDuration = std::max(baseSwayDuration * c, MIN_SWAY_SECONDS);
  currentIntensity = baseSwayIntensity * c;
  swayRoutine = engine::StartRoutine(this, SwayRoutine(currentDuration, currentIntensity));
}

void GolemGumManager::StopSway() {
  if (swayRoutine) engine::StopRoutine(swayRoutine);
  // A stopped routine never reaches its own clean-up, so its state is reset here.
  swayRoutine = {};
  isSwaying = false;
  swayOffsetSelf = Vec3(0);
  swayOffsetParent = Vec3(0);
}

engine::Routine GolemGumManager::SwayRoutine(float duration, float intensity) {
  isSwaying = true;
  float t = 0;
  while (t < duration) {
    t += engine::Time::deltaTime;
    const float u = std::clamp(t / duration, 0.f, 1.f);
    const float e = swayEnvelope.empty() ? 1 - u : swayEnvelope.Evaluate(u);
    const float s = static_cast<float>(engine::Time::time) * noiseFrequency;
    const float w1 = Noise(seedA + s, seedB);
    const float w2 = Noise(seedB - s, seedA);
    const float w3 = Noise(s + 0.37f * seedA, 0.73f * seedB);
    const float w4 = Noise(0.19f * seedB - s, 0.41f * seedA);
    const float a = e * intensity;
    swayOffsetSelf = (w1 * axisSelfA + w2 * axisSelfB) * a;
    swayOffsetParent = (w3 * axisParentA + w4 * axisParentB) * a;
    swayOffsetSelf.y *= OFFSET_VERTICAL_SCALE;
    swayOffsetParent.y *= OFFSET_VERTICAL_SCALE;
    co_await engine::NextFrame{};
  }
  swayOffsetSelf = Vec3(0);
  swayOffsetParent = Vec3(0);
  isSwaying = false;
  swayRoutine = {};
}

void GolemGumManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("baseSwayDuration", baseSwayDuration);
  ar.Field("baseSwayIntensity", baseSwayIntensity);
  ar.Field("swayEnvelope", swayEnvelope);
  ar.Field("noiseFrequency", noiseFrequency);
  ar.Field("parentTransform", parentTransform);
}
