// Preferences: a flat store of int, float and string keys in one JSON file.
//
// Decisions:
// - Writes are atomic (engine/core/atomic_file.h): a crash at any moment leaves either the old or
//   the new store, never a torn one.
// - A file that does not parse is renamed to "<file>.corrupt-<unix time>" with a warning and the
//   store starts empty. A leftover .tmp from a crash is ignored (and removed on the next save).
// - Values are typed: GetInt on a float key returns the default, as on the phones.
// - Set* changes memory only; Save() (or shutdown) writes the file.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Prefs {
 public:
  // Where the store lives; loads it. Without Open, the store is memory-only.
  static void Open(const std::string& filePath);
  static const std::string& path();

  static void SetInt(std::string_view key, int v);
  static void SetFloat(std::string_view key, float v);
  static void SetString(std::string_view key, std::string_view v);
  static int GetInt(std::string_view key, int def = 0);
  static float GetFloat(std::string_view key, float def = 0.f);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Returns false (and logs an error naming the file) when the write failed.
  static bool Save();

  // Test hook: writes and fsyncs the temporary file but stops before the rename, as a crash
  // between the two would.
  static bool SaveWithoutCommitForTest();
  static void ResetForTest();
};

}  // namespace engine
