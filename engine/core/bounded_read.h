// Whole reads of the files a player or another program may have replaced: the preferences and
// the like. A store that is not a plain file, or is far larger than ours ever get, is refused
// instead of read.
//
// Decisions:
// - Only regular files are read. The file is opened without blocking and checked with fstat on
//   the open descriptor, so a FIFO in its place neither hangs the start nor slips in between a
//   check and the open.
// - A file larger than the caller's limit is refused before any byte is read.
// - "Missing" is its own outcome: for a store it means a first start, while every other failure
//   means the file exists and must not be overwritten.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

enum class ReadOutcome { Read, Missing, Refused };

struct BoundedRead {
  ReadOutcome outcome = ReadOutcome::Missing;
  std::string bytes;  // the whole file when Read
  std::string why;    // when Refused: the step and the system's reason
};

BoundedRead ReadRegularFile(const std::string& path, uint64_t maxBytes);

}  // namespace engine
