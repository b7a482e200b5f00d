// The save record's one owner: it holds the SaveData record, reads it from and writes it to the
// preferences under "Corvel.HyperCasual.SystemService.SaveData", and keeps the reset lock. The
// system service owns one; the parts that change the record (pacing, resolution) are handed it.
//
// Decisions:
// - Changes are made through Edit() and reach the disk with the next Save(): the play time, the
//   resolution history and the A/B slots are written together with the change that follows
//   them, as the record has always been written.
// - An empty, "null" or unreadable stored text is a first start: Read() leaves the fresh record
//   it is given and returns false (an unreadable one logs why). A stored record gets the read
//   fix-ups: msaa 0 reads as 1, urpDpi 0 as the fresh record's dpi.
// - After a debug reset the record is locked until the application restarts: every Save() is
//   refused with an error, so the reset record is what the next start reads.
#pragma once

#include <string>

#include "game/services/save_data.h"

namespace Corvel::HyperCasual {

class SaveRecord {
 public:
  static inline const std::string KEY = "Corvel.HyperCasual.SystemService.SaveData";

  const SaveData& data() const { return data_; }
  SaveData& Edit() { return data_; }
  // Reads the stored record; false (the record is then `fresh`) on a first start.
  bool Read(const SaveData& fresh);
  void Replace(SaveData fresh) { data_ = std::move(fresh); }
  // Writes the record and flushes the preferences; false when locked or not written.
  bool Save();
  // Removes the stored key and nothing else.
  static void Delete();

  void SetLocked(bool locked) { locked_ = locked; }
  bool locked() const { return locked_; }

 private:
  SaveData data_;
  bool locked_ = false;
};

namespace detail {
// Empty, blank or the JSON literal null.
bool IsNullJsonText(const std::string& text);
}  // namespace detail

}  // namespace Corvel::HyperCasual
