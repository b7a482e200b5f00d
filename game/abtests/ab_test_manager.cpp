/*
 * Turns the scene's list of test units into A/B entries and gives the units their cases. Init
 * copies the unit references into the test table and builds the entries; Assign then matches each
 * unit to an active entry by name, reads its stored case and applies developer settings last. Init
 * has to run before Assign, because the lookup goes through the entries that Init built.
 */
#include "game/abtests/ab_test_manager.h"

#include <fmt/format.h>

#include <charconv>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "game/abtests/ab_test_units.h"
#include "game/core/utils.h"
#include "sdk/settings.h"

namespace {
struct NameEntry {
  const char* name;
  LocalAbTests::Names value;
};
constexpr NameEntry kNames[] = {
    {"LevelTable", LocalAbTests::Names::LevelTable},
    {"Kumite", LocalAbTests::Names::Kumite},
    {"Vibration", LocalAbTests::Names::Vibration},
    {"GumPoint", LocalAbTests::Names::GumPoint},
    {"CastRadius", LocalAbTests::Names::CastRadius},
    {"DestructionRange", LocalAbTests::Names::DestructionRange},
    {"SkipInterstitial", LocalAbTests::Names::SkipInterstitial},
    {"Bloom", LocalAbTests::Names::Bloom},
    {"ClearUI", LocalAbTests::Names::ClearUI},
    {"Strength", LocalAbTests::Names::Strength},
    {"Sound", LocalAbTests::Names::Sound},
    {"PostProcess", LocalAbTests::Names::PostProcess},
    {"Skit", LocalAbTests::Names::Skit},
    {"DamageFormula", LocalAbTests::Names::DamageFormula},
    {"LiteFragile", LocalAbTests::Names::LiteFragile},
    {"ElecColor", LocalAbTests::Names::ElecColor},
    {"AutoQuality", LocalAbTests::Names::AutoQuality},
    {"UnlockInterstitial", LocalAbTests::Names::UnlockInterstitial},
};
}  // namespace

std::string LocalAbTests::NameOf(int value) {
  for (auto& n : kNames)
    if (static_cast<int>(n.value) == value) return n.name;
  return std::to_string(value);
}

// Names are tried first, then the whole text as a decimal number: "Bloom" gives 1005 and "7" gives
// 7, while "7x" and a number too big for int give nullopt.
std::optional<int> LocalAbTests::Parse(std::string_view name) {
  for (auto& n : kNames)
    if (name == n.name) return static_cast<int>(n.value);
  int v = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
  if (!name.empty() && ec == std::errc() && p == name.data() + name.size()) return v;
  return std::nullopt;
}

// NameOf and Parse undo each other here, so the key comes back as the entry's index: 1005 becomes
// "Bloom" and then 1005 again.
void LocalAbTests::Set(int key, std::vector<std::string> values) {
  AbTestsBase::Set(NameOf(key), std::move(values), &LocalAbTests::Parse);
}

void LocalAbTests::OnCreateEntries() {
  for (auto& u : Units)
    if (u) Set(u->Name(), u->Cases());
}

void LocalAbTests::FetchAssigned(const Corvel::HyperCasual::AbTestValueList& list) {
  std::string message = "AB Test Assigned:";
  for (auto& u : Units) {
    if (!u) continue;
    std::string prefix = NameOf(u->Name());
    // Stays null when no active entry has this prefix; the default case is passed along for that.
    const Corvel::HyperCasual::AbTestEntry* entry = nullptr;
    for (auto& e : ActiveEntries())
      if (e && e->prefix == prefix) entry = e.get();
    u->Assign(list.GetTestGroupStringValue(entry, u->DefaultCase()));
    message += fmt::format("\n{0}: {1}", prefix, u->AssignedCase());
  }
  engine::Log::Info(Moldwork::Utils::LogText("LocalAbTests", message));
}

void TestUnit::Serialize(engine::Archive& ar) {
  ar.Field("Name", Name);
  ar.Field("Unit", Unit);
}

void AbTestManager::Init() {
  // Cleared first so that a second Init does not list the units twice.
  abTests.Units.clear();
  for (auto& u : units) abTests.Units.push_back(u.Unit);
  Entries = abTests.CreateEntries();
}

void AbTestManager::Assign(const Corvel::HyperCasual::AbTestValueList& list) {
  abTests.FetchAssigned(list);
  ApplyDeveloperCases();
}

// Runs after FetchAssigned, which would otherwise overwrite the forced case. The list itself is
// left untouched.
void AbTestManager::ApplyDeveloperCases() {
  KumiteTest* kumite = nullptr;
  if (!sdk::Settings::Current().kumite() || !TryGetTestUnit(kumite)) return;
  kumite->Assign("On");
  engine::Log::Info(Moldwork::Utils::LogText("AbTestManager", "debug.kumite: Kumite On"));
}

void AbTestManager::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("units", units);
}
