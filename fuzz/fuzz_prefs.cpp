// The preferences store (prefs.json): whatever the file holds, opening it gives a usable store,
// and a store saved and opened again reads back what was saved.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/prefs.h"
#include "fuzz/fuzz.h"

namespace {

// A fresh folder per input: a store that does not parse is set aside beside it as .corrupt-<time>.
std::string FreshScratchFile() {
  static const auto dir = std::filesystem::temp_directory_path() / ("gumlab-fuzz-prefs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return (dir / "prefs.json").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gumlab::fuzz::QuietLogs();
  const std::string path = FreshScratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  using engine::Prefs;
  Prefs::ResetForTest();
  Prefs::Open(path);
  const int level = Prefs::GetInt("LevelIndex", -7);
  const std::string name = Prefs::GetString("Name", "none");
  // What the settings window does with a stored volume: read it and write it back.
  Prefs::SetFloat("Volume", Prefs::GetFloat("Volume", 1.f));
  Prefs::SetInt("LevelIndex", level);
  if (!Prefs::Save()) return 0;  // refusing to write over a store it could not read is allowed
  Prefs::ResetForTest();
  Prefs::Open(path);
  if (Prefs::GetInt("LevelIndex", -7) != level || Prefs::GetString("Name", "none") != name) __builtin_trap();
  Prefs::ResetForTest();
  return 0;
}
