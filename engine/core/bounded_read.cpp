/*
 * Reads a whole file into memory under a size limit and reports how that went as an outcome with a
 * reason. ReadRegularFile checks the open descriptor first, then reads until end of file instead
 * of relying on the size fstat gave.
 */
#include "engine/core/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

BoundedRead Refuse(std::string why) { return {ReadOutcome::Refused, {}, std::move(why)}; }

// 4194304 gives "4 MiB", 1500 gives "1500 bytes".
std::string Limit(uint64_t bytes) {
  constexpr uint64_t kMiB = 1024 * 1024;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

BoundedRead ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  Descriptor d{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (d.fd < 0) {
    // Only ENOENT counts as missing; a permission error, for example, is Refused.
    if (errno == ENOENT) return {ReadOutcome::Missing, {}, {}};
    return Refuse(std::string("cannot open: ") + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) return Refuse(std::string("cannot stat: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return Refuse("larger than " + Limit(maxBytes));
  BoundedRead r{ReadOutcome::Read, {}, {}};
  r.bytes.resize(static_cast<size_t>(st.st_size));
  size_t off = 0;
  while (true) {
    // One byte past the size seen: a file that grew since fstat is refused, not cut short.
    if (off == r.bytes.size()) {
      // With a limit of 100, a 100-byte file grows the buffer to 101, the next read returns 0 and
      // the file passes; a 101st byte would fill the buffer and be refused here.
      if (r.bytes.size() > maxBytes) return Refuse("grew larger than " + Limit(maxBytes) + " while read");
      r.bytes.resize(r.bytes.size() + 1);
    }
    ssize_t n = ::read(d.fd, r.bytes.data() + off, r.bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refuse(std::string("cannot read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    off += static_cast<size_t>(n);
  }
  // Cuts off the spare byte that was added to detect the end.
  r.bytes.resize(off);
  return r;
}

}  // namespace engine
