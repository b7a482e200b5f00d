// The game side of A/B tests: the unit interface, the scene's manager that lists the units
// taking part, and the test table that turns units into entries and assigns their cases.
//
// Decisions:
// - A unit is a component (on the manager's object or below it) that the manager's `units`
//   list references; the scene decides which units take part.
// - FetchAssigned looks a unit's entry up among the active entries, so a run whose entries were
//   all switched off (a retired index registered) gives every unit its default case even on an
//   installation that stored cases before.
// - A developer setting may override a drawn case for this run ("debug.kumite"); the stored
//   assignment stays what the draw gave.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "game/abtests/ab_test_framework.h"
#include "game/core/interfaces.h"

class IAbTestUnit : public virtual Moldwork::ITestUnit {
 public:
  virtual int Name() const = 0;
  virtual std::string DefaultCase() const = 0;
  virtual std::vector<std::string> Cases() const = 0;
  virtual void Assign(const std::string& value) = 0;
};

class LocalAbTests : public Corvel::HyperCasual::AbTestsBase {
 public:
  enum class Names {
    LevelTable = 0,
    Kumite = 1,
    Vibration = 2,
    GumPoint = 1001,
    CastRadius = 1002,
    DestructionRange = 1003,
    SkipInterstitial = 1004,
    Bloom = 1005,
    ClearUI = 1006,
    Strength = 1007,
    Sound = 1008,
    PostProcess = 1009,
    Skit = 1010,
    DamageFormula = 1011,
    LiteFragile = 1012,
    ElecColor = 1013,
    AutoQuality = 1014,
    UnlockInterstitial = 1015,
  };
  // The Names text of a value (a number for a value without a name).
  static std::string NameOf(int value);
  static std::optional<int> Parse(std::string_view name);

  std::vector<engine::Ref<IAbTestUnit>> Units;

  void OnCreateEntries() override;
  void FetchAssigned(const Corvel::HyperCasual::AbTestValueList& list) override;
  void Set(int key, std::vector<std::string> values);
};

struct TestUnit {
  std::string Name;
  engine::Ref<IAbTestUnit> Unit;
  void Serialize(engine::Archive& ar);
};

class AbTestManager : public engine::Component, public Moldwork::ITestUnits {
 public:
  std::vector<TestUnit> units;
  LocalAbTests abTests;
  Corvel::HyperCasual::AbTestEntries Entries;

  void Init();
  void Assign(const Corvel::HyperCasual::AbTestValueList& list);
  // The developer settings' cases over the drawn ones ("debug.kumite" puts Kumite on "On").
  void ApplyDeveloperCases();
  template <class T>
  bool TryGetTestUnit(T*& unit) const {
    for (auto& u : units)
      if (T* t = dynamic_cast<T*>(u.Unit.get())) {
        unit = t;
        return true;
      }
    unit = nullptr;
    return false;
  }

  int UnitCount() const override { return static_cast<int>(units.size()); }
  Moldwork::ITestUnit* UnitAt(int index) const override { return units[static_cast<size_t>(index)].Unit.get(); }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "AbTestManager"; }
};
