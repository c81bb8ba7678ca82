// The rotating log file on real temporary directories: when it rotates, what
// the backups are called, the permissions, and each failure of the table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "log/rotating_file_writer.h"
#include "log_test_support.h"

namespace hx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::entryNames;
using testing::eventually;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// 5 × 1,048,576 bytes. It matches maxSizeMB = 5 in the settings and the maximum named in the
// oversize message, and the record sizes below are chosen around it, e.g. 5,242,800 + 80 =
// 5,242,880.
constexpr std::size_t kLimit = 5'242'880;
// The writer's clock reads 2024-05-01T05:04:05.123456Z, so backup names are known.
const SystemTime kNow =
    SystemTime(duration_cast<system_clock::duration>(sys_days{2024y / 5 / 1}.time_since_epoch() + 5h + 4min + 5s +
                                                     123456us));
// The UTC reading of kNow with hyphens in place of colons and the fraction kept to milliseconds
// (.123456 s gives .123); the fixed clock is what lets tests name the backup in advance.
constexpr char kBackupName[] = "hexizhou-2024-05-01T05-04-05.123.log";

// A record of n bytes ending in a line feed.
std::string record(std::size_t n, char fill = 'r') { return std::string(n - 1, fill) + "\n"; }

// The 07777 mask drops the file-type bits of st_mode and keeps the permission, setuid, setgid and
// sticky bits, so a regular file created with 0600 compares equal to 0600u.
std::uint32_t permissionsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class RotatingFileWriterTest : public ::testing::Test {
 protected:
  // Size 5 MB gives kLimit; the count and age limits of 30 are never reached here, because each
  // test makes at most one backup.
  RotatingFileWriter::Settings settings(const std::string& path) const {
    return {.filePath = path, .maxSizeMB = 5, .maxBackupCount = 30, .maxAgeDays = 30};
  }
  // Every writer made here reads kNow, so any rotation renames the log to backupPath.
  RotatingFileWriter makeWriter(const std::string& path) {
    return RotatingFileWriter(settings(path), platformFileSystem(), [] { return kNow; });
  }
  // A write counts as done only when there is no error and every byte is reported written; a short
  // write fails the test.
  void expectWritten(RotatingFileWriter& writer, const std::string& bytes) {
    const WriteResult result = writer.Write(bytes);
    EXPECT_FALSE(result.error) << result.error.message();
    EXPECT_EQ(result.written, bytes.size());
  }
  // A failed write must report zero bytes written, and its message is compared in full, so the
  // wording of each error is part of what these tests pin down.
  void expectFailure(RotatingFileWriter& writer, const std::string& bytes, const std::string& message) {
    const WriteResult result = writer.Write(bytes);
    EXPECT_EQ(result.error.message(), message);
    EXPECT_EQ(result.written, 0u);
  }

  // dir is declared before logPath and backupPath because members are initialised in declaration
  // order and both paths are built from it.
  TempDir dir;
  const std::string logPath = dir / "hexizhou.log";
  const std::string backupPath = dir / kBackupName;
};

TEST_F(RotatingFileWriterTest, FirstRecordCreatesTheFileWith0600AndRunsACleanUpPass) {
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, "first\n");
  EXPECT_EQ(readFile(logPath), "first\n");
  EXPECT_EQ(permissionsOf(logPath), 0600u);
  // The cleanup pass may finish after Write returns, so its counter is polled with eventually
  // rather than read once.
  EXPECT_TRUE(eventually([&] { return writer.completedCleanupPasses() >= 1; }));
  EXPECT_THAT(entryNames(dir.path()), ElementsAre("hexizhou.log"));
}

// 5,242,800 + 80 reaches kLimit exactly. For a file found on disk at the first write, reaching the
// limit already rotates, whereas the running file in the test below may fill to exactly the limit.
TEST_F(RotatingFileWriterTest, ExistingFileReachingTheLimitWithTheFirstRecordBecomesABackup) {
  writeFile(logPath, record(5'242'800, 'o'));
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, record(80));
  EXPECT_EQ(fs::file_size(backupPath), 5'242'800u);
  EXPECT_EQ(readFile(logPath), record(80));
}

// One byte less than the case above: 5,242,799 + 80 = 5,242,879 stays below kLimit, so the record
// is appended and no backup appears.
TEST_F(RotatingFileWriterTest, ExistingFileBelowTheLimitIsAppendedTo) {
  writeFile(logPath, record(5'242'799, 'o'));
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, record(80));
  EXPECT_EQ(fs::file_size(logPath), 5'242'879u);
  EXPECT_EQ(readFile(logPath), record(5'242'799, 'o') + record(80));
  EXPECT_THAT(entryNames(dir.path()), ElementsAre("hexizhou.log"));
}

TEST_F(RotatingFileWriterTest, RunningFileFillsToExactlyTheLimitAndTheNextRecordRotates) {
  writeFile(logPath, record(5'242'720, 'o'));
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, record(80, 'a'));  // 5,242,800
  expectWritten(writer, record(80, 'b'));  // 5,242,880: the limit itself is allowed
  EXPECT_EQ(fs::file_size(logPath), kLimit);
  EXPECT_THAT(entryNames(dir.path()), ElementsAre("hexizhou.log"));

  // 5,242,880 + 2 would pass kLimit, so this 2-byte record rotates the full file and starts a
  // fresh one.
  expectWritten(writer, record(2, 'c'));
  EXPECT_EQ(fs::file_size(backupPath), kLimit);
  EXPECT_EQ(readFile(logPath), record(2, 'c'));
}

// The oversized record is refused before anything is made: no log, no directory entry at all.
TEST_F(RotatingFileWriterTest, OversizedRecordFailsAndWritesNothing) {
  RotatingFileWriter writer = makeWriter(logPath);
  expectFailure(writer, record(kLimit + 1), "write length 5242881 exceeds maximum file size 5242880");
  EXPECT_THAT(entryNames(dir.path()), IsEmpty());
  // A record of exactly the limit fits into a fresh file.
  expectWritten(writer, record(kLimit));
  EXPECT_EQ(fs::file_size(logPath), kLimit);
}

TEST_F(RotatingFileWriterTest, FreshFileAfterRotationKeepsThePermissionsOfTheOldOne) {
  writeFile(logPath, record(5'242'800, 'o'));
  fs::permissions(logPath, fs::perms(0640));
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, record(80));
  // The fresh file copies the old file's mode instead of the 0600 used when no file existed, and
  // the backup keeps its mode through the rename.
  EXPECT_EQ(permissionsOf(logPath), 0640u);
  EXPECT_EQ(permissionsOf(backupPath), 0640u);
}

// Both writers append, so each write lands at the file's current end; the inner scope destroys the
// second writer before the first writes again.
TEST_F(RotatingFileWriterTest, SecondWriterOnTheSameFileAddsItsRecordsWithoutOverwriting) {
  // As when a second instance starts in the same directory.
  RotatingFileWriter first = makeWriter(logPath);
  expectWritten(first, "first 1\n");
  {
    RotatingFileWriter second = makeWriter(logPath);
    expectWritten(second, "second 1\n");
  }
  expectWritten(first, "first 2\n");
  EXPECT_EQ(readFile(logPath), "first 1\nsecond 1\nfirst 2\n");
}

TEST_F(RotatingFileWriterTest, LookUpFailureDropsRecordsUntilTheObstacleIsGone) {
  // A regular file where the log's directory should be.
  const std::string blocker = dir / "logs";
  writeFile(blocker, "");
  const std::string path = blocker + "/hexizhou.log";
  RotatingFileWriter writer = makeWriter(path);
  // The message is the writer's prefix, then "stat", the path, and the system's error text.
  const std::string message = "error getting log file info: stat " + path + ": Not a directory";
  // A stat error other than absence drops the record, and each later write repeats the lookup;
  // once the blocker is gone the writer makes the missing directory and the file.
  expectFailure(writer, "lost 1\n", message);
  expectFailure(writer, "lost 2\n", message);

  fs::remove(blocker);
  expectWritten(writer, "kept\n");
  EXPECT_EQ(readFile(path), "kept\n");
}

TEST_F(RotatingFileWriterTest, DirectoryThatCannotBeMadeDropsRecordsUntilItCan) {
  // A dangling link where the log's directory should be: the file is absent,
  // yet nothing can be made there.
  const std::string link = dir / "logs";
  fs::create_symlink(dir / "nowhere", link);
  const std::string path = link + "/sub/hexizhou.log";
  RotatingFileWriter writer = makeWriter(path);
  // The path under the dangling link stats as absent, yet mkdir on the link itself fails with File
  // exists, so the first directory to be made is the one named.
  expectFailure(writer, "lost\n", "can't make directories for new logfile: mkdir " + link + ": File exists");

  fs::remove(link);
  expectWritten(writer, "kept\n");
  EXPECT_EQ(readFile(path), "kept\n");
}

// A file cannot be renamed over a non-empty directory, so each write fails with "Is a directory",
// the full log stays untouched at 5,242,800 bytes, and the next write tries the rotation again.
TEST_F(RotatingFileWriterTest, RenameFailureKeepsTheFullFileAndEveryLaterRecordTriesAgain) {
  writeFile(logPath, record(5'242'800, 'o'));
  // Something that a file cannot be renamed over sits at the backup's name.
  fs::create_directory(backupPath);
  writeFile(backupPath + "/inside", "x");
  RotatingFileWriter writer = makeWriter(logPath);
  const std::string message = "can't rename log file: rename " + logPath + ": Is a directory";
  expectFailure(writer, record(80, 'a'), message);
  expectFailure(writer, record(80, 'b'), message);
  EXPECT_EQ(fs::file_size(logPath), 5'242'800u);

  fs::remove_all(backupPath);
  expectWritten(writer, record(80, 'c'));
  EXPECT_EQ(fs::file_size(backupPath), 5'242'800u);
  EXPECT_EQ(readFile(logPath), record(80, 'c'));
}

// The real file system, except that creating files fails while asked to:
// running as root, this machine has no other way to refuse a new file.
class CreateRefusingFileSystem final : public FileSystem {
 public:
  // Read on every create call; flipping it to false lets the next create reach the real file
  // system.
  bool refuse = true;

  Result<std::optional<FileInfo>> stat(const std::string& path) override { return real_.stat(path); }
  Result<std::unique_ptr<OutputFile>> openForAppend(const std::string& path) override {
    return real_.openForAppend(path);
  }
  Result<std::unique_ptr<OutputFile>> create(const std::string& path, std::uint32_t permissions) override {
    // The refusal is worded like a real open error, so the test can check the writer's "can't open
    // new logfile: " prefix in front of it.
    if (refuse) return fail("open " + path + ": Read-only file system");
    return real_.create(path, permissions);
  }
  Error rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
  Error makeDirectories(const std::string& path, std::uint32_t permissions) override {
    return real_.makeDirectories(path, permissions);
  }
  Result<std::vector<DirectoryEntry>> list(const std::string& directory) override { return real_.list(directory); }
  Error remove(const std::string& path) override { return real_.remove(path); }

 private:
  // Bound at construction to the platform's file system; every call except a refused create goes
  // straight through to it.
  FileSystem& real_ = platformFileSystem();
};

TEST_F(RotatingFileWriterTest, FreshFileThatCannotBeCreatedDropsRecordsUntilItCan) {
  CreateRefusingFileSystem fileSystem;
  RotatingFileWriter writer(settings(logPath), fileSystem, [] { return kNow; });
  expectFailure(writer, "lost\n", "can't open new logfile: open " + logPath + ": Read-only file system");
  fileSystem.refuse = false;
  expectWritten(writer, "kept\n");
  EXPECT_EQ(readFile(logPath), "kept\n");
}

TEST_F(RotatingFileWriterTest, FileThatCannotBeOpenedForAppendingIsMovedAsideForAFreshOne) {
  // stat finds the directory, so it counts as an existing log, but opening it to append fails; the
  // writer renames it to the backup name and creates a fresh file, which is why a directory
  // appears at backupPath.
  fs::create_directory(logPath);  // looks up fine, cannot be opened for writing
  RotatingFileWriter writer = makeWriter(logPath);
  expectWritten(writer, "first\n");
  EXPECT_TRUE(fs::is_directory(backupPath));
  EXPECT_EQ(readFile(logPath), "first\n");
}

TEST_F(RotatingFileWriterTest, FileWriteErrorIsReturned) {
  // Every write to /dev/full fails with ENOSPC, so the very first record returns a write error
  // naming the log path, not the link's target.
  fs::create_symlink("/dev/full", logPath);
  RotatingFileWriter writer = makeWriter(logPath);
  const WriteResult result = writer.Write("no room\n");
  EXPECT_EQ(result.error.message(), "write " + logPath + ": No space left on device");
  EXPECT_EQ(result.written, 0u);
}

}  // namespace
}  // namespace hx
