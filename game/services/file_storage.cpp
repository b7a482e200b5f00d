#include "game/services/file_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/core/paths.h"

namespace Corvel {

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
    fd = -1;
    return r;
  }
};

void WriteFile(const std::string& path, const FileWriter::Bytes& bytes) {
  Fd f;
  f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (f.fd < 0) throw IoError("cannot open", path, errno);
  if (::flock(f.fd, LOCK_EX) != 0) throw IoError("cannot lock", path, errno);
  FileWriter::WriteFull(f.fd, bytes, path);
  if (f.Close() != 0) throw IoError("cannot close", path, errno);
}

}  // namespace

FileWriter::FileWriter() : state_(std::make_shared<State>()) {}

void FileWriter::ReadFull(int fd, Bytes& buffer, const std::string& path) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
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

void FileWriter::WriteFull(int fd, const Bytes& bytes, const std::string& path) {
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

void FileWriter::SaveAsync(const std::string& path, const std::string& text, OnComplete onComplete) {
  SaveAsync(path, Bytes(text.begin(), text.end()), std::move(onComplete));
}

void FileWriter::SaveAsync(const std::string& path, Bytes bytes, OnComplete onComplete) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->queue.push_back(Item{path, std::move(bytes), std::move(onComplete)});
    first = state_->queue.size() == 1;
  }
  if (first) ProcessHead(state_);
}

size_t FileWriter::QueuedCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->queue.size();
}

void FileWriter::ProcessHead(std::shared_ptr<State> state) {
  std::thread([state] {
    while (true) {
      std::string path;
      Bytes bytes;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->queue.empty()) return;
        path = state->queue.front().path;
        bytes = state->queue.front().bytes;
      }
      std::exception_ptr error;
      try {
        WriteFile(path, bytes);
      } catch (...) {
        error = std::current_exception();
      }
      OnComplete done;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        done = std::move(state->queue.front().onComplete);
      }
      if (done) {
        try {
          done(error);
        } catch (...) {
          // A failing callback must not stop the queue.
        }
      }
      std::lock_guard<std::mutex> lock(state->mutex);
      state->queue.pop_front();
      if (state->queue.empty()) return;
    }
  }).detach();
}

void FileWriter::LoadBinaryAsync(const std::string& path, OnLoaded onComplete) {
  std::thread([path, onComplete = std::move(onComplete)] {
    std::shared_ptr<Bytes> buffer;
    std::exception_ptr error;
    try {
      Fd f;
      f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (f.fd < 0) throw IoError("cannot open", path, errno);
      struct stat st {};
      if (::fstat(f.fd, &st) != 0) throw IoError("cannot stat", path, errno);
      buffer = std::make_shared<Bytes>(static_cast<size_t>(st.st_size));
      ReadFull(f.fd, *buffer, path);
      if (f.Close() != 0) throw IoError("cannot close", path, errno);
    } catch (...) {
      error = std::current_exception();
    }
    if (onComplete) onComplete(buffer, error);
  }).detach();
}

std::string SaveDataPathUtil::GetFolderPath() { return engine::Paths::data(); }

std::string SaveDataPathUtil::MakeFullPath(const std::string& relativePath) {
  return (std::filesystem::path(GetFolderPath()) / relativePath).string();
}

}  // namespace Corvel
