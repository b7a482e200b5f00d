// The save record, stored as one JSON text in the preferences: whatever text is stored, reading
// it gives a record, and a record saved and read again is the same record.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/assets/json_record.h"
#include "engine/core/prefs.h"
#include "fuzz/fuzz.h"
#include "game/services/save_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gumlab::fuzz::QuietLogs();
  static const auto dir = std::filesystem::temp_directory_path() / ("gumlab-fuzz-save-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  using Corvel::HyperCasual::SaveData;
  using Corvel::HyperCasual::SaveRecord;
  using engine::Prefs;
  Prefs::ResetForTest();
  Prefs::Open((dir / "prefs.json").string());
  Prefs::SetString(SaveRecord::KEY, std::string(gumlab::fuzz::AsText(data, size)));
  SaveRecord first;
  first.Read(SaveData{});
  if (!first.Save()) return 0;
  Prefs::ResetForTest();
  Prefs::Open((dir / "prefs.json").string());
  SaveRecord second;
  if (!second.Read(SaveData{})) __builtin_trap();
  if (engine::ToJsonText(first.data()) != engine::ToJsonText(second.data())) __builtin_trap();
  Prefs::ResetForTest();
  return 0;
}
