/*
 * Holds the case texts of the test units, the code that turns an assigned case into a unit's
 * result, and the registration of the components. An assignment arrives in OnAssign as text: some
 * units compare it with one case name to set a flag or an index, while others look up the matching
 * item and copy its values. The text tables serve both that lookup and the serialization of item
 * names. They are indexed by the unit's Names value, so table and enum have to keep the same
 * order.
 */
#include "game/abtests/ab_test_units.h"

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/render/post_effects.h"
#include "game/core/level_data.h"

namespace {
// The first item whose name's text equals `value`.
template <class ItemT>
const ItemT* FindItem(const std::vector<ItemT>& items, const std::string& value,
                      const std::vector<const char*>& names) {
  // An item's enum value is the position of its text in names, so value 27 in the level table
  // reads "V12_E". Items are tried in order, and the first of two with the same name wins. The
  // returned pointer points into items and lasts only while that vector is unchanged.
  for (auto& i : items) {
    int v = static_cast<int>(i.Name);
    // The range check comes before the indexing, so an item whose value has no text is skipped
    // instead of read past the table.
    if (v >= 0 && v < static_cast<int>(names.size()) && value == names[static_cast<size_t>(v)]) return &i;
  }
  return nullptr;
}
}  // namespace

const std::vector<const char*>& LevelTableTest::NamesText() {
  // Position equals the LevelTableTest::Names value, with V6_B at 14 followed directly by V8_C at
  // 15. A text added or moved without the same change in the enum would make items match the wrong
  // case.
  static const std::vector<const char*> names = {
      "Off",     "New",        "V1_Current", "V1_New",     "V2_Current", "V2_New", "V3_Current", "V3_New1",
      "V3_New2", "V4_Current", "V4_New",     "V5_Current", "V5_New",     "V6_A",   "V6_B",       "V8_C",
      "V8_D",    "V8_E",       "V9_A",       "V10_A",      "V11_A",      "V11_B",  "V11_C",      "V12_A",
      "V12_B",   "V12_C",      "V12_D",      "V12_E",      "V12_F"};
  return names;
}
void LevelTableTest::Item::Serialize(engine::Archive& ar) {
  ar.EnumField("Name", Name, NamesText());
  ar.Field("Data", Data);
}
// Only items is added to the component's own fields; the name, default and cases come from the
// constructor, and Data is worked out in OnAssign.
void LevelTableTest::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("items", items);
}
void LevelTableTest::OnAssign(const std::string& value) { Data = PickDataOrDefault(value); }

const std::vector<const char*>& KumiteTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On"};
  return names;
}
// Kumite derives nothing: Assign has already stored the text, which AssignedCase returns. The cast
// only marks the parameter as used.
void KumiteTest::OnAssign(const std::string& value) { (void)value; }

const std::vector<const char*>& GumPointTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On"};
  return names;
}
// The comparison is exact and case-sensitive, so any text other than "On" leaves the test
// inactive.
void GumPointTest::OnAssign(const std::string& value) { IsActive = value == "On"; }

const std::vector<const char*>& CastRadiusTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "A", "B", "C", "D", "E", "F", "G", "H"};
  return names;
}
void CastRadiusTest::Item::Serialize(engine::Archive& ar) {
  ar.EnumField("Name", Name, NamesText());
  ar.Field("Radius", Radius);
}
void CastRadiusTest::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("items", items);
}
// An assigned case with no item gives the default Item, so Radius becomes 0 instead of keeping an
// earlier value.
void CastRadiusTest::OnAssign(const std::string& value) {
  const Item* found = FindItem(items, value, NamesText());
  Item item = found ? *found : Item{};
  Radius = item.Radius;
}

const std::vector<const char*>& DestructionRangeTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On"};
  return names;
}
void DestructionRangeTest::OnAssign(const std::string& value) { IsActive = value == "On"; }

const std::vector<const char*>& SkipInterstitialTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On", "A", "B"};
  return names;
}
void SkipInterstitialTest::Item::Serialize(engine::Archive& ar) {
  ar.EnumField("Name", Name, NamesText());
  ar.Field("Index", Index);
}
void SkipInterstitialTest::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("items", items);
}
void SkipInterstitialTest::OnAssign(const std::string& value) {
  const Item* found = FindItem(items, value, NamesText());
  Item item = found ? *found : Item{};
  Index = item.Index;
}

const std::vector<const char*>& BloomTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On"};
  return names;
}
void BloomTest::OnAssign(const std::string& value) { IsActive = value == "On"; }

const std::vector<const char*>& ClearUITest::NamesText() {
  static const std::vector<const char*> names = {"V1_Current", "V1_New"};
  return names;
}
void ClearUITest::OnAssign(const std::string& value) { IsNew = value == "V1_New"; }

const std::vector<const char*>& StrengthTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Current", "V1_New"};
  return names;
}
void StrengthTest::OnAssign(const std::string& value) { IsNew = value == "V1_New"; }

const std::vector<const char*>& SoundTest::NamesText() {
  static const std::vector<const char*> names = {"Off", "On", "A", "B", "V1_Off", "V1_On", "V2_Current", "V2_New"};
  return names;
}
// Only V2_New counts as new; "On" and "V1_On" give false just as V2_Current does.
void SoundTest::OnAssign(const std::string& value) { IsNew = value == "V2_New"; }

const std::vector<const char*>& PostProcessTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Current", "V1_New"};
  return names;
}
void PostProcessTest::Item::Serialize(engine::Archive& ar) {
  ar.EnumField("Name", Name, NamesText());
  ar.Field("Data", Data);
  ar.Field("GumColor", GumColor);
  ar.Field("GumPointColor", GumPointColor);
  ar.Field("GumDustColor", GumDustColor);
}
void PostProcessTest::Serialize(engine::Archive& ar) {
  engine::Component::Serialize(ar);
  ar.Field("items", items);
}
void PostProcessTest::OnAssign(const std::string& value) {
  const Item* found = FindItem(items, value, NamesText());
  // With no matching item this is a default Item, so Data becomes null and the three colours
  // become 0, 0, 0, 0 and not the white they start with.
  Item item = found ? *found : Item{};
  Data = item.Data;
  GumColor = item.GumColor;
  GumPointColor = item.GumPointColor;
  GumDustColor = item.GumDustColor;
}

const std::vector<const char*>& SkitTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Off", "V1_On"};
  return names;
}
void SkitTest::OnAssign(const std::string& value) { IsActive = value == "V1_On"; }

const std::vector<const char*>& DamageFormulaTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Current", "V1_New"};
  return names;
}
void DamageFormulaTest::OnAssign(const std::string& value) { IsNew = value == "V1_New"; }

const std::vector<const char*>& LiteFragileTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Off", "V1_On"};
  return names;
}
void LiteFragileTest::OnAssign(const std::string& value) { IsActive = value == "V1_On"; }

const std::vector<const char*>& ElecColorTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Current", "V1_New"};
  return names;
}
void ElecColorTest::OnAssign(const std::string& value) { IsNew = value == "V1_New"; }

const std::vector<const char*>& AutoQualityTest::NamesText() {
  static const std::vector<const char*> names = {"V1_Off", "V1_On"};
  return names;
}
void AutoQualityTest::OnAssign(const std::string& value) { IsActive = value == "V1_On"; }

const std::vector<const char*>& UnlockInterstitialTest::NamesText() {
  static const std::vector<const char*> names = {"V1_0", "V1_1", "V2_0", "V2_1", "V2_3",
                                                 "V3_1", "V3_3", "V4_1", "V4_3"};
  return names;
}
// V4_1 gives 0 and every other text gives 2, including the default V4_3 and the names not offered
// to the draw.
void UnlockInterstitialTest::OnAssign(const std::string& value) { Index = value == "V4_1" ? 0 : 2; }

std::shared_ptr<Moldwork::LevelMasterData> LevelTableTest::PickDataOrDefault(const std::string& value) const {
  // An item that matches but has no Data counts as not found, so the code goes on to the warning
  // and the V12_E item.
  if (const Item* i = FindItem(items, value, NamesText()); i && i->Data) return i->Data;
  engine::Log::Warning("[LevelTableTest] Not found data for " + value);
  const Item* fallback = FindItem(items, "V12_E", NamesText());
  // Null when there is no V12_E item or its Data is empty, so callers have to allow for null.
  return fallback ? fallback->Data : nullptr;
}

#include "engine/assets/registry.h"

// Each text equals the class's TypeName(), so a rename has to change both.
void RegisterGameAbtestsComponents() {
  engine::ComponentRegistry::Register<AbTestManager>("AbTestManager");
  engine::ComponentRegistry::Register<LevelTableTest>("LevelTableTest");
  engine::ComponentRegistry::Register<KumiteTest>("KumiteTest");
  engine::ComponentRegistry::Register<GumPointTest>("GumPointTest");
  engine::ComponentRegistry::Register<CastRadiusTest>("CastRadiusTest");
  engine::ComponentRegistry::Register<DestructionRangeTest>("DestructionRangeTest");
  engine::ComponentRegistry::Register<SkipInterstitialTest>("SkipInterstitialTest");
  engine::ComponentRegistry::Register<BloomTest>("BloomTest");
  engine::ComponentRegistry::Register<ClearUITest>("ClearUITest");
  engine::ComponentRegistry::Register<StrengthTest>("StrengthTest");
  engine::ComponentRegistry::Register<SoundTest>("SoundTest");
  engine::ComponentRegistry::Register<PostProcessTest>("PostProcessTest");
  engine::ComponentRegistry::Register<SkitTest>("SkitTest");
  engine::ComponentRegistry::Register<DamageFormulaTest>("DamageFormulaTest");
  engine::ComponentRegistry::Register<LiteFragileTest>("LiteFragileTest");
  engine::ComponentRegistry::Register<ElecColorTest>("ElecColorTest");
  engine::ComponentRegistry::Register<AutoQualityTest>("AutoQualityTest");
  engine::ComponentRegistry::Register<UnlockInterstitialTest>("UnlockInterstitialTest");
}
