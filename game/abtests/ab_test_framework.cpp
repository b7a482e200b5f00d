/*
 * Collects A/B test entries, places them in slots by index, and reads a player's assigned group
 * values against them. CreateEntries rebuilds the entry list and turns it into the active slots. A
 * value list is read by the same index: the raw text there must begin with the entry's prefix and
 * an underscore, and the rest is the value. The string, bool and int getters all go through that
 * check and fall back to a default when it fails.
 */
#include "game/abtests/ab_test_framework.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/log.h"

namespace Corvel::HyperCasual {

std::shared_ptr<AbTestEntry> AbTestsBase::Find(const std::string& prefix) const {
  for (auto& [p, e] : entries)
    if (p == prefix) return e;
  return nullptr;
}

// A prefix that the parser cannot map to an index, or one already present, is logged and skipped,
// so the entries after it are still added. A null parser counts as no index.
void AbTestsBase::Set(const std::string& prefix, std::vector<std::string> values, const Parser& parse) {
  std::optional<int> index = parse ? parse(prefix) : std::nullopt;
  if (!index) {
    engine::Log::Exception(fmt::format("Requested value '{}' was not found.", prefix));
    return;
  }
  if (Find(prefix)) {
    engine::Log::Exception(fmt::format("An item with the same key has already been added. Key: {}", prefix));
    return;
  }
  entries.emplace_back(prefix, std::make_shared<AbTestEntry>(*index, prefix, std::move(values)));
}

AbTestEntries AbTestsBase::CreateEntries() {
  // Without clearing first, a second call would have Set reject the prefixes it already holds as
  // duplicates.
  entries.clear();
  OnCreateEntries();
  active_ = ExtractActiveEntries();
  return active_;
}

AbTestEntries AbTestsBase::ExtractActiveEntries() {
  int max = -1;
  for (auto& [p, e] : entries) max = std::max(max, e->index);
  // The highest accepted index is 99; one entry beyond it empties the whole active list, not just
  // its own slot.
  if (max >= 100) {
    engine::Log::Exception("AB Test index over 100. BUG!");
    max = -1;
  }
  // Indices 0 and 3 give four slots, with 1 and 2 left null; no entries give none.
  AbTestEntries slots(static_cast<size_t>(max + 1));
  for (auto& [p, e] : entries) {
    if (e->index < 0 || e->index >= static_cast<int>(slots.size())) continue;
    auto& slot = slots[static_cast<size_t>(e->index)];
    // An entry with fewer than two values has nothing to choose between, so it yields its slot to
    // a later one. Between two entries with real choices the first stays and the clash is logged.
    if (!slot || slot->values.size() < 2) {
      slot = e;
    } else if (e->values.size() < 2) {
      continue;
    } else {
      engine::Log::Exception(fmt::format("AB Test Index Duplication: {0}: {1} and {2} values:{3}", e->index,
                                         slot->prefix, e->prefix, e->values.size()));
    }
  }
  std::string msg = "[Active AB Tests]";
  for (size_t i = 0; i < slots.size(); ++i) msg += fmt::format("\n{0}\t{1}", i, slots[i] ? slots[i]->prefix : "");
  engine::Log::Info(msg);
  return slots;
}

// ---------------------------------------------------------------- AbTestValueList

const std::string* AbTestValueList::GetTestGroupRawValue(int index) const {
  if (!values || index < 0 || index >= static_cast<int>(values->size())) return nullptr;
  return &(*values)[static_cast<size_t>(index)];
}

// With prefix "Speed", the raw value "Speed_Fast" gives "Fast", and "Speed_" counts as found with
// an empty value. On failure the output is cleared.
bool AbTestValueList::TryGetTestGroupStringValue(std::string& value, int index, const std::string& prefix) const {
  const std::string* raw = GetTestGroupRawValue(index);
  std::string head = prefix + "_";
  if (raw && raw->starts_with(head)) {
    value = raw->substr(head.size());
    return true;
  }
  value.clear();
  return false;
}

bool AbTestValueList::HasTestGroupValue(const AbTestEntry& entry) const {
  std::string v;
  return TryGetTestGroupStringValue(v, entry.index, entry.prefix);
}

std::string AbTestValueList::GetTestGroupStringValue(int index, const std::string& prefix,
                                                     const std::string& defaultValue) const {
  std::string v;
  return TryGetTestGroupStringValue(v, index, prefix) ? v : defaultValue;
}

std::string AbTestValueList::GetTestGroupStringValue(const AbTestEntry& entry) const {
  std::string v;
  if (TryGetTestGroupStringValue(v, entry.index, entry.prefix)) return v;
  // The entry's first value serves as its default.
  return entry.values.empty() ? std::string() : entry.values.front();
}

std::string AbTestValueList::GetTestGroupStringValue(const AbTestEntry* entry, const std::string& defaultValue) const {
  if (!entry) return defaultValue;
  return GetTestGroupStringValue(entry->index, entry->prefix, defaultValue);
}

bool AbTestValueList::GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue) const {
  std::string v;
  bool found = TryGetTestGroupStringValue(v, index, prefix);
  return ToBool(found ? &v : nullptr, defaultValue);
}

bool AbTestValueList::GetTestGroupBoolValue(const AbTestEntry& entry, bool defaultValue) const {
  return GetTestGroupBoolValue(entry.index, entry.prefix, defaultValue);
}

bool AbTestValueList::GetTestGroupBoolValue(const AbTestEntry& entry) const {
  std::string v = GetTestGroupStringValue(entry);
  return ToBool(&v, false);
}

int AbTestValueList::GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue) const {
  std::string v;
  bool found = TryGetTestGroupStringValue(v, index, prefix);
  return ToInt(found ? &v : nullptr, defaultValue);
}

int AbTestValueList::GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const {
  if (!entry) return defaultValue;
  return GetTestGroupIntValue(entry->index, entry->prefix, defaultValue);
}

int AbTestValueList::GetTestGroupIntValue(const AbTestEntry& entry) const {
  std::string v = GetTestGroupStringValue(entry);
  return ToInt(&v, 0);
}

// Only "on" and "off" are recognised, in any letter case; other text, such as "true", gives the
// default.
bool AbTestValueList::ToBool(const std::string* value, bool defaultValue) {
  if (!value || value->empty()) return defaultValue;
  std::string lower = *value;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "on") return true;
  if (lower == "off") return false;
  return defaultValue;
}

int AbTestValueList::ToInt(const std::string* value, int defaultValue) {
  if (!value || value->empty()) return defaultValue;
  std::string_view s = *value;
  // Surrounding blanks and a leading '+' are accepted, so a padded or hand-edited value reads.
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // from_chars does not accept a plus sign. Requiring a digit after it keeps "+-5" from being read
  // as -5.
  if (s.size() > 1 && s.front() == '+' && std::isdigit(static_cast<unsigned char>(s[1]))) s.remove_prefix(1);
  int out = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be a number that fits an int: "12px" and "9999999999" both give the
  // default.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return defaultValue;
  return out;
}

}  // namespace Corvel::HyperCasual
