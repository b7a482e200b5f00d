/*
 * Moves the save record between memory and the preferences as JSON text. The lock holds back
 * writing only; reading and deleting ignore it.
 */
#include "game/services/save_record.h"

#include "engine/assets/json_record.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace Corvel::HyperCasual {

namespace detail {
bool IsNullJsonText(const std::string& text) {
  auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return true;
  auto e = text.find_last_not_of(" \t\r\n");
  // For " null" plus a newline, b is 1 and e is 4, so exactly the four letters are compared.
  return text.compare(b, e - b + 1, "null") == 0;
}
}  // namespace detail

bool SaveRecord::Read(const SaveData& fresh) {
  std::string text = engine::Prefs::GetString(KEY, "");
  engine::Log::Info("SaveData: " + text);
  // Parsing fills a copy, so a text that fails halfway leaves none of its values in data_.
  SaveData record = fresh;
  bool read = false;
  if (!detail::IsNullJsonText(text)) {
    std::string error;
    read = engine::FromJsonTextOverwrite(text, record, &error);
    if (!read) engine::Log::Exception("SaveData could not be read: " + error);
  }
  if (!read) {
    data_ = fresh;
    return false;
  }
  if (record.msaa == 0) record.msaa = 1;
  if (record.urpDpi == 0) record.urpDpi = fresh.urpDpi;
  data_ = std::move(record);
  return true;
}

bool SaveRecord::Save() {
  if (locked_) {
    engine::Log::Error("SaveData has been reseted. REBOOT APPLICATION. Save() is ignored.");
    return false;
  }
  engine::Prefs::SetString(KEY, engine::ToJsonText(data_));
  return engine::Prefs::Save();
}

// The record in memory stays, so a later unlocked Save() writes the key again.
void SaveRecord::Delete() {
  engine::Prefs::DeleteKey(KEY);
  engine::Prefs::Save();
}

}  // namespace Corvel::HyperCasual
