// File utilities of the service layer: FileWriter writes files one after another without
// blocking the frame and reads a whole file asynchronously; SaveDataPathUtil maps relative
// save paths into the game's persistent data folder. The game itself uses neither.
//
// Decisions:
// - The I/O runs on a worker thread per operation; completions run on that worker thread (the
//   place the asynchronous operation resumes), so a main-thread caller hands the result over
//   itself (World::Post). The write queue is guarded by a mutex and lives in a shared state, so
//   a FileWriter may be dropped while a write is in flight: the queue still drains.
// - Mend: a read reads until the buffer is full. A read that returns fewer bytes than asked is
//   continued, and an end of file before the buffer is full is an error ("unexpected end of
//   file") passed with the bytes that did arrive, never a success with a short buffer.
// - Writes create or truncate the file and hold an exclusive lock on it while writing; short
//   writes are continued, and an error at close counts as a failed write.
// - Errors never throw to the caller; they reach it as an exception through onComplete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Corvel {

class FileWriter {
 public:
  using Bytes = std::vector<uint8_t>;
  using OnComplete = std::function<void(std::exception_ptr)>;
  using OnLoaded = std::function<void(std::shared_ptr<Bytes>, std::exception_ptr)>;

  struct Item {
    std::string path;
    Bytes bytes;
    OnComplete onComplete;
  };

  FileWriter();

  // The text as UTF-8 bytes.
  void SaveAsync(const std::string& path, const std::string& text, OnComplete onComplete);
  void SaveAsync(const std::string& path, Bytes bytes, OnComplete onComplete);
  // onComplete receives the file's bytes (null when the open failed) and the error, if any.
  static void LoadBinaryAsync(const std::string& path, OnLoaded onComplete);

  // Items waiting or being written.
  size_t QueuedCount() const;

  // Reads from `fd` until `buffer` is full; throws std::runtime_error naming `path` at an early
  // end of file or a read error, with `buffer` resized to what arrived.
  static void ReadFull(int fd, Bytes& buffer, const std::string& path);
  // Writes every byte; throws std::runtime_error naming `path`.
  static void WriteFull(int fd, const Bytes& bytes, const std::string& path);

 private:
  struct State {
    std::mutex mutex;
    std::deque<Item> queue;
  };
  static void ProcessHead(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

struct SaveDataPathUtil {
  // The game's persistent data folder.
  static std::string GetFolderPath();
  static std::string MakeFullPath(const std::string& relativePath);
};

}  // namespace Corvel
