// The persistent save record of the service layer and the resolution tuning record it is
// created with.
//
// Decisions:
// - The record is one JSON object whose keys are the field names in declaration order (people
//   read it, and the order is part of its format); Serialize declares them in that order.
// - userData is null until the game stores something, and is written as JSON null then. A null
//   testGroupValues or firstOpenTime from an older or hand-made record reads as empty instead of
//   making the whole record unreadable. A number field holding null (a non-finite value is
//   written so) or a number beyond its range keeps the fresh record's value, with a warning. Any
//   other wrong type does make the record unreadable, which the service treats as a first start.
// - Keys missing from a stored record keep the values of a new record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/render/quality.h"

namespace engine {
class Archive;
}

namespace Corvel::HyperCasual {

// Quality tiers and the tuning constants of the automatic resolution.
struct ResolutionSettings {
  std::vector<engine::QualityTier> urpAssets;
  float defaultUrpDpi = 250;
  float resolutionPremium = 0.25f;
  float shadowDistanceCasceded = 256;
  float shadowDistanceNonCasceded = 64;
  int minVmin = 480;
  bool shadowCascadeEnabled = false;
  float resolutionUpdateTimeThreshold = 8;
  float fpsResoRatioUpdate = 0.5f;
  float resoScorePower = 64;
  float resoScoreMsaaPower = 0.125f;
  float resoScoreCascadeFactor = 1.05f;

  float GetShadowDistance(bool cascaded) const { return cascaded ? shadowDistanceCasceded : shadowDistanceNonCasceded; }
  void Serialize(engine::Archive& ar);
};

struct SaveData {
  double totalPlayTime = 0;
  bool vibrationEnabled = true;
  bool soundEnabled = true;
  bool testGroupAssigned = false;
  bool reviewRequested = false;
  std::vector<std::string> testGroupValues;
  float urpDpi = 250;
  int msaa = 1;
  bool shadowCascadeEnabled = false;
  std::string firstOpenTime;
  std::optional<std::string> userData;
  float prevFps = 0;
  float prevUrpDpi = 0;
  int prevMsaa = 0;
  bool prevShadowCascadeEnabled = false;
  float dFpsPerReso = 0;

  void Serialize(engine::Archive& ar);
};

}  // namespace Corvel::HyperCasual
