// The service side of A/B tests: test entries (slot index, prefix, cases), the base that builds
// and filters them, and the reader of the stored "prefix_case" texts.
//
// Decisions:
// - An entry set is a vector indexed by slot; empty slots are null.
// - C++ has no enumeration names at run time, so Set takes a parser from a name to its value
//   (LocalAbTests passes its Names table). The parser also accepts the value as a decimal
//   number, so a test without a name in the table can still be set by its number.
// - AbTestValueList reads the save record's list in place through a pointer (never copied); a
//   null pointer reads as "nothing stored".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvel::HyperCasual {

struct AbTestEntry {
  int index = 0;
  std::string prefix;
  std::vector<std::string> values;

  AbTestEntry() = default;
  AbTestEntry(int index_, std::string prefix_, std::vector<std::string> values_)
      : index(index_), prefix(std::move(prefix_)), values(std::move(values_)) {}
  static AbTestEntry CreateBool(int index, std::string prefix) { return {index, std::move(prefix), {"on", "off"}}; }
};

using AbTestEntries = std::vector<std::shared_ptr<AbTestEntry>>;

class AbTestValueList;

class AbTestsBase {
 public:
  using Parser = std::function<std::optional<int>(std::string_view)>;
  virtual ~AbTestsBase() = default;

  // Insertion-ordered prefix -> entry.
  std::vector<std::pair<std::string, std::shared_ptr<AbTestEntry>>> entries;

  virtual void FetchAssigned(const AbTestValueList& values) = 0;
  virtual void OnCreateEntries() = 0;

  AbTestEntries CreateEntries();
  // Adds prefix -> entry with the index `parse` finds for the prefix; a prefix that does not
  // parse, or is already present, logs the exception and adds nothing.
  void Set(const std::string& prefix, std::vector<std::string> values, const Parser& parse);
  std::shared_ptr<AbTestEntry> Find(const std::string& prefix) const;
  // The result of the last CreateEntries.
  const AbTestEntries& ActiveEntries() const { return active_; }

 protected:
  AbTestEntries ExtractActiveEntries();

 private:
  AbTestEntries active_;
};

class AbTestValueList {
 public:
  explicit AbTestValueList(const std::vector<std::string>* values_ = nullptr) : values(values_) {}
  const std::vector<std::string>* values;

  // Null when there is no text at `index`.
  const std::string* GetTestGroupRawValue(int index) const;
  bool TryGetTestGroupStringValue(std::string& value, int index, const std::string& prefix) const;
  bool HasTestGroupValue(const AbTestEntry& entry) const;
  std::string GetTestGroupStringValue(int index, const std::string& prefix, const std::string& defaultValue) const;
  std::string GetTestGroupStringValue(const AbTestEntry& entry) const;
  std::string GetTestGroupStringValue(const AbTestEntry* entry, const std::string& defaultValue) const;
  bool GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue) const;
  bool GetTestGroupBoolValue(const AbTestEntry& entry, bool defaultValue) const;
  bool GetTestGroupBoolValue(const AbTestEntry& entry) const;
  int GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue) const;
  int GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const;
  int GetTestGroupIntValue(const AbTestEntry& entry) const;

  static bool ToBool(const std::string* value, bool defaultValue);
  static int ToInt(const std::string* value, int defaultValue);
};

}  // namespace Corvel::HyperCasual
