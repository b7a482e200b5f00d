// File utilities of the service layer: FileWriter writes files one after another without
// blocking the frame and reads a whole file asynchronously; SaveDataPathUtil maps relative
// save paths into the game's persistent data folder. The game itself uses neither.
//
// Decisions:
// - The I/O runs on a worker thread per operation; completions run on that worker thread (the
//   place the asynchronous operation resumes), so a main-thread caller hands the result over
//   itself (World::Post). The write queue is guarded by a mutex and lives in a shared state, so
//   a FileWriter may be dropped while a write is in flight: the queue still drains.
// - Reads and writes are engine::ReadWholeFile and engine::WriteFileLocked: a read that ends
//   early is an error passed with the bytes that did arrive, never a success with a short
//   buffer; a write holds an exclusive lock on the file while it writes.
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
