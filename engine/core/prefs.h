// Preferences: a flat store of int, float and string keys in one JSON file.
//
// Decisions:
// - Writes are atomic (engine/core/atomic_file.h): a crash at any moment leaves either the old or
//   the new store, never a torn one.
// - A file that does not parse is renamed to "<file>.corrupt-<unix time>" with a warning and the
//   store starts empty. A leftover .tmp from a crash is ignored (and removed on the next save).
// - A file that exists but cannot be read (no permission, not a regular file, such as a FIFO,
//   or larger than 16 MiB) is not a first start: the store starts with defaults, warns, and
//   refuses every save of the run, so the player's file is never overwritten by an empty one.
// - A key whose value its type cannot hold (an int beyond 32 bits, a float beyond float range
//   or null, a string that is not one) is dropped with a warning naming it; the other keys stay.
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
  // Returns false when the write failed (an error naming the file) or the file found at Open is
  // left as it is (a warning, once a run).
  static bool Save();

  // Test hook: writes and fsyncs the temporary file but stops before the rename, as a crash
  // between the two would.
  static bool SaveWithoutCommitForTest();
  static void ResetForTest();
};

}  // namespace engine
