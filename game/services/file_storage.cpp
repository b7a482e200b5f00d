/*
 * Saves files in the background through a first-in, first-out queue and loads a file on a thread
 * of its own. SaveAsync adds an item, and the call that finds the queue empty starts the worker in
 * ProcessHead, which drains it and ends. The item being written stays at the head until its
 * callback has returned, so a non-empty queue means a worker is on it. Loads bypass the queue and
 * are not ordered against pending saves.
 */
#include "game/services/file_storage.h"

#include <filesystem>
#include <thread>

#include "engine/core/paths.h"
#include "engine/platform/files.h"

namespace Corvel {

FileWriter::FileWriter() : state_(std::make_shared<State>()) {}

void FileWriter::SaveAsync(const std::string& path, const std::string& text, OnComplete onComplete) {
  SaveAsync(path, Bytes(text.begin(), text.end()), std::move(onComplete));
}

void FileWriter::SaveAsync(const std::string& path, Bytes bytes, OnComplete onComplete) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->queue.push_back(Item{path, std::move(bytes), std::move(onComplete)});
    // Read under the same lock as the push, so two callers cannot both start a worker: a second
    // item makes the size 2 and is left to the running one.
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
        engine::WriteFileLocked(path, bytes);
      } catch (...) {
        error = std::current_exception();
      }
      // The callback runs unlocked because it may call SaveAsync or QueuedCount, which take this
      // same non-recursive mutex.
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
      // Pop and empty test share one lock: an item pushed earlier keeps the loop going, one pushed
      // later sees size 1 and starts a new worker.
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
      engine::ReadWholeFile(path, buffer);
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
