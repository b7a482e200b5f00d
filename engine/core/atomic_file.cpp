/*
 * Writes a whole file in two stages: WriteFileDurably puts the bytes on disk under a temporary
 * name, then WriteFileAtomically renames that file over the target and syncs the folder. The order
 * matters, since a rename before the fsync could leave an incomplete file under the real name
 * after a crash.
 */
#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

bool WriteAll(int fd, std::string_view data) {
  size_t off = 0;
  // write may take only part of the data; off marks where the next call goes on.
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

void SyncFolderOf(const std::string& file) {
  auto slash = file.rfind('/');
  // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
  std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool Fail(std::string* error, const char* what, const std::string& path, int err) {
  if (error) *error = std::string(what) + " " + path + ": " + std::strerror(err);
  return false;
}

}  // namespace

// Stays in the target's folder, because rename cannot cross file systems.
std::string AtomicTempPath(const std::string& path) { return path + ".tmp"; }

bool WriteFileDurably(const std::string& path, std::string_view data, unsigned mode, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Fail(error, "cannot write", path, errno);
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno. A close error is reported only if nothing
  // failed earlier.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok || Fail(error, "cannot write", path, err);
}

bool WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode, std::string* error) {
  const std::string tmp = AtomicTempPath(path);
  if (!WriteFileDurably(tmp, data, mode, error)) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, "cannot replace", path, err);
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace engine
