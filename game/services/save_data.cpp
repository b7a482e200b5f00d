#include "game/services/save_data.h"

#include "engine/assets/archive.h"
#include "engine/core/log.h"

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

// A number the record cannot hold keeps the value it has (a fresh record's): null, which is how
// a non-finite value is written, or a number beyond the field's range. Losing one tuning value
// costs far less than reading the whole record as a first start.
template <class T>
void NumberField(engine::Archive& ar, const char* name, T& value) {
  if (ar.reading()) {
    auto it = ar.node().find(name);
    if (it == ar.node().end() || !(it->is_null() || it->is_number())) return ar.Field(name, value);
    T read = value;
    try {
      if (it->is_null()) ar.Fail(ar.Child(name), "a number", *it);
      ar.Read(*it, read, ar.Child(name));
    } catch (const engine::ContentError& e) {
      engine::Log::Warning(std::string("SaveData: ") + name + " keeps its default (" + e.what() + ")");
      return;
    }
    value = read;
    return;
  }
  ar.Field(name, value);
}

}  // namespace

void SaveData::Serialize(engine::Archive& ar) {
  NumberField(ar, "totalPlayTime", totalPlayTime);
  ar.Field("vibrationEnabled", vibrationEnabled);
  ar.Field("soundEnabled", soundEnabled);
  ar.Field("testGroupAssigned", testGroupAssigned);
  ar.Field("reviewRequested", reviewRequested);
  NullableField(ar, "testGroupValues", testGroupValues, {});
  NumberField(ar, "urpDpi", urpDpi);
  NumberField(ar, "msaa", msaa);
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
  NumberField(ar, "prevFps", prevFps);
  NumberField(ar, "prevUrpDpi", prevUrpDpi);
  NumberField(ar, "prevMsaa", prevMsaa);
  ar.Field("prevShadowCascadeEnabled", prevShadowCascadeEnabled);
  NumberField(ar, "dFpsPerReso", dFpsPerReso);
}

}  // namespace Corvel::HyperCasual
