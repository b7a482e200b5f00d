// Files on the host as the service layer's file utilities use them: whole reads, locked writes,
// and the birth time of a folder (the install time is read from it).
//
// Decisions:
// - A read reads until the buffer is full. A read that returns fewer bytes than asked is
//   continued, and an end of file before the buffer is full is an error ("unexpected end of
//   file") thrown with the bytes that did arrive, never a success with a short buffer.
// - Locked writes create or truncate the file and hold an exclusive lock on it while writing;
//   short writes are continued, and an error at close counts as a failed write.
// - Errors are std::runtime_error naming the step, the path and the system's reason.
// - Birth times come from statx; a file system that keeps none gives no time (not an error).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

using FileBytes = std::vector<uint8_t>;

// Creates or truncates `path` and writes every byte under an exclusive lock.
void WriteFileLocked(const std::string& path, const FileBytes& bytes);
// Reads the whole file into `buffer` (sized to the file once it is open; null while the open
// has not succeeded); throws on failure with `buffer` holding what arrived.
void ReadWholeFile(const std::string& path, std::shared_ptr<FileBytes>& buffer);
// Reads from the descriptor until `buffer` is full; `path` names it in errors.
void ReadFull(int fd, FileBytes& buffer, const std::string& path);
// Writes every byte to the descriptor.
void WriteFull(int fd, const FileBytes& bytes, const std::string& path);

// Seconds since 1970-01-01T00:00:00Z at which the folder was made; nullopt when it does not
// exist or its file system keeps no birth time; throws when the look-up itself fails.
std::optional<int64_t> FolderBirthTime(const std::string& path);

}  // namespace engine
