// Whole-file writes that a crash cannot tear: the preferences, the run report and the settings
// file seeded at a first start all go through here.
//
// Decisions:
// - The data goes to "<file>.tmp", is fsync'ed, then renamed over the file, and the folder is
//   fsync'ed: a crash at any moment leaves either the old or the new file, never a torn one.
// - A failed write removes the temporary file and says why in `error` (the step, the file and
//   the system's reason); the old file is untouched.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The temporary file beside `path` that WriteFileAtomically writes first.
std::string AtomicTempPath(const std::string& path);
// Writes `data` to the temporary file, fsync'ed, and renames it over `path`.
bool WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode = 0644,
                         std::string* error = nullptr);
// Creates or truncates `path` and writes `data`, fsync'ed; no rename (the first half of the
// above, for callers that stop where a crash would).
bool WriteFileDurably(const std::string& path, std::string_view data, unsigned mode = 0644,
                      std::string* error = nullptr);

}  // namespace engine
