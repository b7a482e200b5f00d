// Host files: reads that arrive in pieces are read to the end, an early end of file is an error
// with the bytes that arrived, locked writes replace a file's content, and folder birth times.
#include "engine/platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace engine {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gumlab_host_files_XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(FilesTest, AReadThatArrivesInPiecesIsReadToTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  // The rest comes later: a single read would return the first 3 bytes and stop there.
  std::thread late([w = fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(write(w, "defgh", 5), 5);
    close(w);
  });
  FileBytes buffer(8);
  EXPECT_NO_THROW(ReadFull(fds[0], buffer, "pipe"));
  late.join();
  close(fds[0]);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcdefgh");
}

TEST_F(FilesTest, AnEarlyEndOfFileIsAnErrorWithTheBytesThatArrived) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abcde", 5), 5);
  close(fds[1]);
  FileBytes buffer(8);
  try {
    ReadFull(fds[0], buffer, "pipe");
    ADD_FAILURE() << "an early end of file must not read as success";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("unexpected end of file pipe: read 5 of 8 bytes"), std::string::npos)
        << e.what();
  }
  close(fds[0]);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcde");
}

TEST_F(FilesTest, ALockedWriteReplacesTheWholeContentAndAReadGetsItBack) {
  const std::string path = dir_ + "/save.bin";
  WriteFileLocked(path, FileBytes(1000, 'a'));
  WriteFileLocked(path, FileBytes{'o', 'k'});
  std::shared_ptr<FileBytes> read;
  ReadWholeFile(path, read);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), "ok");

  std::shared_ptr<FileBytes> none;
  EXPECT_THROW(ReadWholeFile(dir_ + "/missing.bin", none), std::runtime_error);
  EXPECT_FALSE(none);
  EXPECT_THROW(WriteFileLocked(dir_ + "/no/such/folder/x", FileBytes{'x'}), std::runtime_error);
}

TEST_F(FilesTest, AFolderBirthTimeIsWhenItWasMadeAndAbsentForAnythingElse) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string made = dir_ + "/made";
  std::filesystem::create_directory(made);
  // Some file systems keep no birth time; where one is kept it is this moment.
  if (std::optional<int64_t> born = FolderBirthTime(made)) {
    EXPECT_GE(*born, now - 5);
    EXPECT_LE(*born, now + 5);
  }
  std::ofstream(dir_ + "/plain.txt") << "x";
  EXPECT_FALSE(FolderBirthTime(dir_ + "/plain.txt"));
  EXPECT_FALSE(FolderBirthTime(dir_ + "/missing"));
  EXPECT_FALSE(FolderBirthTime(""));
}

}  // namespace
}  // namespace engine
