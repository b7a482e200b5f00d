// File storage: a whole file is read back, writes run one at a time in request order, failures
// reach the callback and never stop the queue, and save paths land in the data folder.
#include "game/services/file_storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "engine/core/paths.h"

namespace {

using Corvel::FileWriter;

// Flattens a callback's error to text so tests can compare strings: a null pointer, meaning
// success, gives "", and something thrown that is not a std::exception gives "?".
std::string Message(std::exception_ptr e) {
  if (!e) return "";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  }
  return "?";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the template must be a writable string; each
    // test thus gets a folder of its own.
    std::string tmpl = (std::filesystem::temp_directory_path() / "gumlab_files_XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing out of the teardown.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(FileStorageTest, LoadBinaryReadsAWholeFileAndReportsAMissingOne) {
  const std::string path = dir_ + "/blob.bin";
  std::string content(300000, '\0');
  // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values, zero and line breaks included,
  // before repeating; a read that stopped at a zero byte would fail the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // load starts.
  std::ofstream(path, std::ios::binary) << content;

  std::promise<std::pair<std::shared_ptr<FileWriter::Bytes>, std::string>> done;
  FileWriter::LoadBinaryAsync(path, [&](std::shared_ptr<FileWriter::Bytes> b, std::exception_ptr e) {
    done.set_value({b, Message(e)});
  });
  // Blocks until the callback has run, which also keeps the promise it captured by reference alive
  // long enough.
  auto [bytes, error] = done.get_future().get();
  EXPECT_EQ(error, "");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);

  std::promise<std::pair<std::shared_ptr<FileWriter::Bytes>, std::string>> missing;
  FileWriter::LoadBinaryAsync(dir_ + "/nothing.bin", [&](std::shared_ptr<FileWriter::Bytes> b, std::exception_ptr e) {
    missing.set_value({b, Message(e)});
  });
  auto [none, why] = missing.get_future().get();
  EXPECT_FALSE(none);
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST_F(FileStorageTest, WritesRunInRequestOrderAndTheLastOneStays) {
  const std::string path = dir_ + "/save.json";
  FileWriter writer;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    // The label is captured by value because the parameter is gone once note returns, while the
    // callback runs later.
    return [&, what](std::exception_ptr e) {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(what + (e ? " failed: " + Message(e) : ""));
      cv.notify_all();
    };
  };
  // The first and third writes share a path, and the long one goes first: if they swapped, or the
  // old content were not truncated, the final read would show leftover 'a's. The failing write
  // sits between them to show that the queue carries on.
  writer.SaveAsync(path, std::string(100000, 'a'), note("first"));
  writer.SaveAsync(dir_ + "/no/such/folder/x", std::string("lost"), note("second"));
  writer.SaveAsync(path, std::string("{\"level\": 2}"), note("third"));
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return order.size() == 3; }));
  }
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "first");
  EXPECT_EQ(order[1].rfind("second failed: cannot open", 0), 0u) << order[1];
  EXPECT_EQ(order[2], "third");
  EXPECT_EQ(ReadText(path), "{\"level\": 2}");
  // The count may still be above zero just after the last callback, so poll for up to about half a
  // second (100 times 5 ms).
  for (int i = 0; i < 100 && writer.QueuedCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(writer.QueuedCount(), 0u);
}

TEST_F(FileStorageTest, SavePathsAreInTheDataFolder) {
  // The data path is global state; the checks below are EXPECTs, which do not return early, so the
  // restore at the end is still reached when one fails.
  const std::string old = engine::Paths::data();
  engine::Paths::SetData(dir_);
  EXPECT_EQ(Corvel::SaveDataPathUtil::GetFolderPath(), dir_);
  EXPECT_EQ(Corvel::SaveDataPathUtil::MakeFullPath("slots/a.json"), dir_ + "/slots/a.json");
  engine::Paths::SetData(old);
}

}  // namespace
