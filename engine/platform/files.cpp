/*
 * Reads and writes whole files through POSIX descriptors and reports failures as exceptions that
 * carry the path and, for most, the system's error text. ReadFull and WriteFull loop until every
 * byte is moved, because one call may transfer less than asked. The whole-file functions add
 * opening, locking or sizing, and hold the descriptor in Fd so that it is closed on a throw as
 * well.
 */
#include "engine/platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace engine {

namespace {

std::runtime_error IoError(const std::string& what, const std::string& path, int err) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

// Closes a descriptor once; a failing close is reported by Close(), not by the destructor.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Close() {
    int r = fd >= 0 ? ::close(fd) : 0;
    // Cleared even when close fails, so the destructor doesn't close a number that may already
    // belong to another file.
    fd = -1;
    return r;
  }
};

}  // namespace

// The buffer's size on entry is the number of bytes wanted. On failure it shrinks to the bytes
// actually read before the exception is thrown.
void ReadFull(int fd, FileBytes& buffer, const std::string& path) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      // A signal interrupted the call before any data moved, so it is simply repeated.
      if (errno == EINTR) continue;
      // Saved first, because later calls may overwrite errno.
      int err = errno;
      buffer.resize(done);
      throw IoError("cannot read", path, err);
    }
    if (n == 0) {
      const size_t expected = buffer.size();
      buffer.resize(done);
      throw std::runtime_error("unexpected end of file " + path + ": read " + std::to_string(done) + " of " +
                               std::to_string(expected) + " bytes");
    }
    done += static_cast<size_t>(n);
  }
}

void WriteFull(int fd, const FileBytes& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError("cannot write", path, errno);
    }
    done += static_cast<size_t>(n);
  }
}

void WriteFileLocked(const std::string& path, const FileBytes& bytes) {
  Fd f;
  f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (f.fd < 0) throw IoError("cannot open", path, errno);
  // Waits until other flock holders let go. The lock is released when the descriptor closes.
  if (::flock(f.fd, LOCK_EX) != 0) throw IoError("cannot lock", path, errno);
  WriteFull(f.fd, bytes, path);
  // Closed explicitly because some file systems report a failed write only here, and the
  // destructor would drop that error.
  if (f.Close() != 0) throw IoError("cannot close", path, errno);
}

void ReadWholeFile(const std::string& path, std::shared_ptr<FileBytes>& buffer) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) throw IoError("cannot open", path, errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw IoError("cannot stat", path, errno);
  // A new buffer replaces the pointer, so others who share the old one keep their data.
  buffer = std::make_shared<FileBytes>(static_cast<size_t>(st.st_size));
  ReadFull(f.fd, *buffer, path);
  if (f.Close() != 0) throw IoError("cannot close", path, errno);
}

// Empty when the path isn't a directory or the file system records no birth time; throws when
// statx itself fails. The result is in whole seconds since the Unix epoch.
std::optional<int64_t> FolderBirthTime(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return std::nullopt;
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st) != 0) throw std::runtime_error("statx failed for " + path);
  // statx can succeed without supplying the birth time; the mask tells which fields were filled.
  if (!(st.stx_mask & STATX_BTIME)) return std::nullopt;
  return static_cast<int64_t>(st.stx_btime.tv_sec);
}

}  // namespace engine
