#include "game/services/save_data.h"

#include "engine/assets/archive.h"

namespace Corvel::HyperCasual {

void ResolutionSettings::Serialize(engine::Archive& ar) {
  ar.Field("urpAssets", urpAssets);
  ar.Field("defaultUrpDpi", defaultUrpDpi);
  ar.Field("resolutionPremium", resolutionPremium);
  ar.Field("shadowDistanceCasceded", shadowDistanceCasceded);
  ar.Field("shadowDistanceNonCasceded", shadowDistanceNonCasceded);
  ar.Field("minVmin", minVmin);
  ar.Field("shadowCascadeEnabled", shadowCascadeEnabled);
  ar.Field("resolutionUpdateTimeThreshold", resolutionUpdateTimeThreshold);
  ar.Field("fpsResoRatioUpdate", fpsResoRatioUpdate);
  ar.Field("resoScorePower", resoScorePower);
  ar.Field("resoScoreMsaaPower", resoScoreMsaaPower);
  ar.Field("resoScoreCascadeFactor", resoScoreCascadeFactor);
}

namespace {

// A field that an older record may hold as null: null reads as `empty`.
template <class T>
void NullableField(engine::Archive& ar, const char* name, T& value, const T& empty) {
  if (ar.reading()) {
    auto it = ar.node().find(name);
    if (it != ar.node().end() && it->is_null()) {
      value = empty;
      return;
    }
  }
  ar.Field(name, value);
}

}  // namespace

void SaveData::Serialize(engine::Archive& ar) {
  ar.Field("totalPlayTime", totalPlayTime);
  ar.Field("vibrationEnabled", vibrationEnabled);
  ar.Field("soundEnabled", soundEnabled);
  ar.Field("testGroupAssigned", testGroupAssigned);
  ar.Field("reviewRequested", reviewRequested);
  NullableField(ar, "testGroupValues", testGroupValues, {});
  ar.Field("urpDpi", urpDpi);
  ar.Field("msaa", msaa);
  ar.Field("shadowCascadeEnabled", shadowCascadeEnabled);
  NullableField(ar, "firstOpenTime", firstOpenTime, {});
  if (ar.reading()) {
    auto it = ar.node().find("userData");
    if (it != ar.node().end()) {
      if (it->is_null()) {
        userData.reset();
      } else {
        std::string text;
        ar.Read(*it, text, ar.Child("userData"));
        userData = std::move(text);
      }
    }
  } else {
    if (userData)
      ar.node()["userData"] = *userData;
    else
      ar.node()["userData"] = nullptr;
  }
  ar.Field("prevFps", prevFps);
  ar.Field("prevUrpDpi", prevUrpDpi);
  ar.Field("prevMsaa", prevMsaa);
  ar.Field("prevShadowCascadeEnabled", prevShadowCascadeEnabled);
  ar.Field("dFpsPerReso", dFpsPerReso);
}

}  // namespace Corvel::HyperCasual
