// The catalogue of A/B test units. Each unit names every case its test ever used (Names, values
// fixed), offers some of them to the draw (Cases), starts at its default case and derives one
// result from the case it is assigned. Only LevelTable (0) and Kumite (1) can take part in a draw;
// the units numbered from 1001 are retired, and registering any of them switches every test off.
//
// Decisions:
// - Results start at their type's zero (PostProcessTest's colours white) and change only through
//   Assign, as the game reads them after the start-up assignment.
// - Item names are stored in content as the case's text ("V12_E").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/abtests/ab_test_manager.h"

namespace engine {
class PostProfile;
}
namespace Moldwork {
class LevelMasterData;
}

// Shared shape of the units.
class AbTestUnit : public engine::Component, public IAbTestUnit {
 public:
  // The number, for example 1005, that LocalAbTests turns into the entry's prefix "Bloom".
  int Name() const override { return static_cast<int>(name_); }
  std::string DefaultCase() const override { return defaultCase_; }
  // Equals the default case until the first Assign.
  std::string AssignedCase() const override { return assignedCase_; }
  std::vector<std::string> Cases() const override { return cases_; }
  // The text is stored before OnAssign runs and is not checked against Cases, which is how
  // AbTestManager can put Kumite on "On" although only "Off" is offered. OnAssign therefore has to
  // give a defined result for any text.
  void Assign(const std::string& value) override {
    assignedCase_ = value;
    OnAssign(value);
  }

 protected:
  // defaultCase is copied into defaultCase_ first and then moved into assignedCase_. Members are
  // initialised in declaration order, so assignedCase_ has to stay declared after defaultCase_;
  // swapped, the copy would read a moved-from string. OnAssign is not called here, so results keep
  // their starting values until the first Assign.
  AbTestUnit(LocalAbTests::Names name, std::string defaultCase, std::vector<std::string> cases)
      : name_(name), defaultCase_(defaultCase), assignedCase_(std::move(defaultCase)), cases_(std::move(cases)) {}
  virtual void OnAssign(const std::string& value) = 0;

 private:
  LocalAbTests::Names name_;
  std::string defaultCase_;
  std::string assignedCase_;
  std::vector<std::string> cases_;
};

// Supplies the level table. Its result is a shared pointer picked by case, so LevelTable() hands
// out shared ownership of whatever the last Assign chose.
class LevelTableTest : public AbTestUnit, public Moldwork::ILevelTableUnit {
 public:
  // Each value is a position in NamesText(), so values have to run from 0 without gaps and in the
  // same order as the texts; a new case goes at the end of both lists.
  enum class Names {
    Off = 0,
    New = 1,
    V1_Current = 2,
    V1_New = 3,
    V2_Current = 4,
    V2_New = 5,
    V3_Current = 6,
    V3_New1 = 7,
    V3_New2 = 8,
    V4_Current = 9,
    V4_New = 10,
    V5_Current = 11,
    V5_New = 12,
    V6_A = 13,
    V6_B = 14,
    V8_C = 15,
    V8_D = 16,
    V8_E = 17,
    V9_A = 18,
    V10_A = 19,
    V11_A = 20,
    V11_B = 21,
    V11_C = 22,
    V12_A = 23,
    V12_B = 24,
    V12_C = 25,
    V12_D = 26,
    V12_E = 27,
    V12_F = 28
  };
  static const std::vector<const char*>& NamesText();
  // The default V12_E is also the text that PickDataOrDefault falls back to; the two are separate
  // literals and have to be changed together to stay equal.
  LevelTableTest() : AbTestUnit(LocalAbTests::Names::LevelTable, "V12_E", {"V12_E"}) {}
  struct Item {
    Names Name = Names::Off;
    std::shared_ptr<Moldwork::LevelMasterData> Data;
    void Serialize(engine::Archive& ar);
  };
  std::vector<Item> items;
  // Null until the first Assign, and still null after it when neither the assigned case nor V12_E
  // has data.
  std::shared_ptr<Moldwork::LevelMasterData> Data;
  std::shared_ptr<Moldwork::LevelMasterData> PickDataOrDefault(const std::string& value) const;
  std::shared_ptr<Moldwork::LevelMasterData> LevelTable() const override { return Data; }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LevelTableTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

// Has no result field, so its state is just the case text that AssignedCase() returns.
class KumiteTest : public AbTestUnit, public Moldwork::IKumiteUnit {
 public:
  enum class Names { Off = 0, On = 1 };
  static const std::vector<const char*>& NamesText();
  KumiteTest() : AbTestUnit(LocalAbTests::Names::Kumite, "Off", {"Off"}) {}
  const char* TypeName() const override { return "KumiteTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class GumPointTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, On = 1 };
  static const std::vector<const char*>& NamesText();
  GumPointTest() : AbTestUnit(LocalAbTests::Names::GumPoint, "Off", {"Off", "On"}) {}
  bool IsActive = false;
  const char* TypeName() const override { return "GumPointTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class CastRadiusTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8 };
  static const std::vector<const char*>& NamesText();
  // Draws from F, G and H; Off to E keep their numbers and texts, so items stored under those
  // names can still be read.
  CastRadiusTest() : AbTestUnit(LocalAbTests::Names::CastRadius, "F", {"F", "G", "H"}) {}
  struct Item {
    Names Name = Names::Off;
    float Radius = 0;
    void Serialize(engine::Archive& ar);
  };
  std::vector<Item> items;
  // A copy taken from the matching item at Assign, so a later change to items shows only after the
  // next Assign.
  float Radius = 0;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CastRadiusTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class DestructionRangeTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, On = 1 };
  static const std::vector<const char*>& NamesText();
  DestructionRangeTest() : AbTestUnit(LocalAbTests::Names::DestructionRange, "Off", {"Off", "On"}) {}
  bool IsActive = false;
  const char* TypeName() const override { return "DestructionRangeTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class SkipInterstitialTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, On = 1, A = 2, B = 3 };
  static const std::vector<const char*>& NamesText();
  SkipInterstitialTest() : AbTestUnit(LocalAbTests::Names::SkipInterstitial, "A", {"A", "B"}) {}
  struct Item {
    Names Name = Names::Off;
    int Index = 0;
    void Serialize(engine::Archive& ar);
  };
  std::vector<Item> items;
  // 0 before the first Assign and also when the assigned case has no item, so 0 alone does not
  // tell these apart from an item whose Index is 0.
  int Index = 0;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SkipInterstitialTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class BloomTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, On = 1 };
  static const std::vector<const char*>& NamesText();
  BloomTest() : AbTestUnit(LocalAbTests::Names::Bloom, "Off", {"Off", "On"}) {}
  bool IsActive = false;
  const char* TypeName() const override { return "BloomTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class ClearUITest : public AbTestUnit {
 public:
  enum class Names { V1_Current = 0, V1_New = 1 };
  static const std::vector<const char*>& NamesText();
  ClearUITest() : AbTestUnit(LocalAbTests::Names::ClearUI, "V1_Current", {"V1_Current", "V1_New"}) {}
  bool IsNew = false;
  const char* TypeName() const override { return "ClearUITest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class StrengthTest : public AbTestUnit {
 public:
  enum class Names { V1_Current = 0, V1_New = 1 };
  static const std::vector<const char*>& NamesText();
  StrengthTest() : AbTestUnit(LocalAbTests::Names::Strength, "V1_Current", {"V1_Current", "V1_New"}) {}
  bool IsNew = false;
  const char* TypeName() const override { return "StrengthTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class SoundTest : public AbTestUnit {
 public:
  enum class Names { Off = 0, On = 1, A = 2, B = 3, V1_Off = 4, V1_On = 5, V2_Current = 6, V2_New = 7 };
  static const std::vector<const char*>& NamesText();
  // The default V2_New makes IsNew true, but only once Assign has run; a fresh object reads false.
  SoundTest() : AbTestUnit(LocalAbTests::Names::Sound, "V2_New", {"V2_Current", "V2_New"}) {}
  bool IsNew = false;
  const char* TypeName() const override { return "SoundTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

// Its result is a whole set, a profile and three colours, copied from one item so that they change
// together.
class PostProcessTest : public AbTestUnit {
 public:
  enum class Names { V1_Current = 0, V1_New = 1 };
  static const std::vector<const char*>& NamesText();
  PostProcessTest() : AbTestUnit(LocalAbTests::Names::PostProcess, "V1_New", {"V1_Current", "V1_New"}) {}
  struct Item {
    // A default-made item already counts as V1_Current, since 0 is a real case in this enum and
    // not Off.
    Names Name = Names::V1_Current;
    std::shared_ptr<engine::PostProfile> Data;
    // Zero here, unlike the white of the unit's own fields: these values take effect when no item
    // matches the assigned case.
    engine::Color GumColor{0, 0, 0, 0};
    engine::Color GumPointColor{0, 0, 0, 0};
    engine::Color GumDustColor{0, 0, 0, 0};
    void Serialize(engine::Archive& ar);
  };
  std::vector<Item> items;
  std::shared_ptr<engine::PostProfile> Data;
  // White holds only until the first Assign, which overwrites all three colours with or without a
  // matching item.
  engine::Color GumColor{1, 1, 1, 1};
  engine::Color GumPointColor{1, 1, 1, 1};
  engine::Color GumDustColor{1, 1, 1, 1};
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "PostProcessTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class SkitTest : public AbTestUnit {
 public:
  enum class Names { V1_Off = 0, V1_On = 1 };
  static const std::vector<const char*>& NamesText();
  // Starts with V1_On as its case while IsActive is still false; the two agree after the first
  // Assign.
  SkitTest() : AbTestUnit(LocalAbTests::Names::Skit, "V1_On", {"V1_Off", "V1_On"}) {}
  bool IsActive = false;
  const char* TypeName() const override { return "SkitTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class DamageFormulaTest : public AbTestUnit {
 public:
  enum class Names { V1_Current = 0, V1_New = 1 };
  static const std::vector<const char*>& NamesText();
  DamageFormulaTest() : AbTestUnit(LocalAbTests::Names::DamageFormula, "V1_New", {"V1_Current", "V1_New"}) {}
  bool IsNew = false;
  const char* TypeName() const override { return "DamageFormulaTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class LiteFragileTest : public AbTestUnit, public Moldwork::ILiteFragileUnit {
 public:
  enum class Names { V1_Off = 0, V1_On = 1 };
  static const std::vector<const char*>& NamesText();
  LiteFragileTest() : AbTestUnit(LocalAbTests::Names::LiteFragile, "V1_Off", {"V1_Off", "V1_On"}) {}
  bool IsActive = false;
  // Gives users of the interface the same flag without knowing this class; V1_Off, the default,
  // gives false.
  bool IsLiteActive() const override { return IsActive; }
  const char* TypeName() const override { return "LiteFragileTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class ElecColorTest : public AbTestUnit {
 public:
  enum class Names { V1_Current = 0, V1_New = 1 };
  static const std::vector<const char*>& NamesText();
  ElecColorTest() : AbTestUnit(LocalAbTests::Names::ElecColor, "V1_New", {"V1_Current", "V1_New"}) {}
  bool IsNew = false;
  const char* TypeName() const override { return "ElecColorTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class AutoQualityTest : public AbTestUnit {
 public:
  enum class Names { V1_Off = 0, V1_On = 1 };
  static const std::vector<const char*>& NamesText();
  AutoQualityTest() : AbTestUnit(LocalAbTests::Names::AutoQuality, "V1_Off", {"V1_Off", "V1_On"}) {}
  bool IsActive = false;
  const char* TypeName() const override { return "AutoQualityTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

class UnlockInterstitialTest : public AbTestUnit {
 public:
  // The digits in a name are not its value: V4_1 is 7 and V4_3 is 8. Only these two are offered to
  // the draw.
  enum class Names { V1_0 = 0, V1_1 = 1, V2_0 = 2, V2_1 = 3, V2_3 = 4, V3_1 = 5, V3_3 = 6, V4_1 = 7, V4_3 = 8 };
  static const std::vector<const char*>& NamesText();
  UnlockInterstitialTest() : AbTestUnit(LocalAbTests::Names::UnlockInterstitial, "V4_3", {"V4_1", "V4_3"}) {}
  // Starts at 0, which is also the result for V4_1, while the default V4_3 gives 2; reading it
  // before Assign therefore does not show the default.
  int Index = 0;
  const char* TypeName() const override { return "UnlockInterstitialTest"; }

 protected:
  void OnAssign(const std::string& value) override;
};

// Registers the manager and every unit class with the component registry.
void RegisterGameAbtestsComponents();
