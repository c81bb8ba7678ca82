// Clean-up of old backups: which files go, in which order, and which are
// never touched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "log/backup_cleanup.h"
#include "log/rotating_file_writer.h"
#include "log_test_support.h"

namespace hx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;
using testing::entryNames;
using testing::eventually;
using testing::TempDir;
using testing::writeFile;

// The fixed moment 2024-05-01 05:04:05 UTC. Every writer here is given a clock that returns it, so
// the ages the clean-up measures match the ones backupAged builds, whatever the wall time is.
const SystemTime kNow = SystemTime(sys_days{2024y / 5 / 1}.time_since_epoch() + 5h + 4min + 5s);
// The tests place files by bare name inside the temporary directory, so the backup names made from
// this relative path also serve as backups of a log kept in that directory.
const LogFileNames kNames = LogFileNames::of("./hexizhou.log");

// For example, backupAged(hours(1)) stamps 04:04:05.000 and gives
// "hexizhou-2024-05-01T04-04-05.000.log", the stamp format checked in backup_name_test.
std::string backupAged(system_clock::duration age) { return backupFileName(kNames, kNow - age, false); }

class BackupCleanupTest : public ::testing::Test {
 protected:
  // Opens the log in the directory, which requests a clean-up pass, and
  // waits until that pass is over.
  void writeAndAwaitCleanup() {
    // Limits of 30 backups and 30 days. At 5 MB, one short record never causes a rotation, so the
    // pass sees only the files the test made. The clock lambda pins "now" to kNow.
    RotatingFileWriter writer({.filePath = logPath, .maxSizeMB = 5, .maxBackupCount = 30, .maxAgeDays = 30},
                              platformFileSystem(), [] { return kNow; });
    ASSERT_FALSE(writer.Write("record\n").error);
    // The pass runs on the clean-up thread, so the directory is checked only after the pass
    // counter reaches 1. The wait gives up after eventually's 20 s default.
    ASSERT_TRUE(eventually([&] { return writer.completedCleanupPasses() >= 1; }));
  }
  void makeFiles(const std::vector<std::string>& names) {
    // The content does not matter, since the clean-up judges by name alone.
    for (const auto& name : names) writeFile(dir / name, "old records\n");
  }
  // Backups one to n hours old, newest first.
  static std::vector<std::string> hourlyBackups(int n) {
    std::vector<std::string> names;
    // Counting starts at 1, so the newest backup is an hour old and every backup stays within 30
    // days. back() is the oldest.
    for (int i = 1; i <= n; ++i) names.push_back(backupAged(hours(i)));
    return names;
  }
  static std::vector<std::string> sorted(std::vector<std::string> names) {
    // entryNames returns its names sorted, so each expected list is sorted too before the in-order
    // ElementsAreArray check.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  // dir is declared before logPath, so it is built first and its path is ready here.
  const std::string logPath = dir / "hexizhou.log";
};

// 31 backups under a limit of 30: only the count limit applies, because all of them are at most 31
// hours old. The current log made by the write is never counted.
TEST_F(BackupCleanupTest, ThirtyOneRecentBackupsLoseTheOldest) {
  auto backups = hourlyBackups(31);
  makeFiles(backups);
  writeAndAwaitCleanup();
  const std::string oldest = backups.back();
  backups.pop_back();
  backups.push_back("hexizhou.log");
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(backups)));
  EXPECT_THAT(entryNames(dir.path()), Not(Contains(oldest)));
}

TEST_F(BackupCleanupTest, BackupsPastThirtyDaysGoEvenWhenFewerThanThirtyExist) {
  // Thirty days and one minute is past maxAgeDays 30, while 29 days is within it. With three
  // backups the count limit plays no part, so only the age limit removes anything.
  const std::string expired = backupAged(hours(30 * 24) + minutes(1));
  const std::string kept29Days = backupAged(hours(29 * 24));
  const std::string recent = backupAged(hours(1));
  makeFiles({expired, kept29Days, recent});
  writeAndAwaitCleanup();
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted({kept29Days, recent, "hexizhou.log"})));
}

TEST_F(BackupCleanupTest, OtherNamesAndDirectoriesAreNeverTouchedNorCounted) {
  auto kept = hourlyBackups(30);
  // Each of these fails backupTimeOf: a wrong stem, a trailing ".1", month 13 and another prefix.
  const std::vector<std::string> others = {"hexizhou-old.log", "hexizhou.log.1",
                                           "hexizhou-2024-13-01T00-00-00.000.log", "other-2020-01-01T00-00-00.000.log"};
  makeFiles(kept);
  makeFiles(others);
  // Directories with backup names: a recent one would make 31, an old one
  // would be past the age limit, if they counted.
  const std::string recentDirectory = backupAged(minutes(1));
  const std::string oldDirectory = backupAged(hours(24 * 365));
  fs::create_directory(dir / recentDirectory);
  fs::create_directory(dir / oldDirectory);
  writeAndAwaitCleanup();

  // Nothing is removed: the 30 backups, the other names, both directories and the current log all
  // remain.
  kept.insert(kept.end(), others.begin(), others.end());
  kept.insert(kept.end(), {recentDirectory, oldDirectory, "hexizhou.log"});
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(kept)));
}

// The .gz twin of the newest backup makes 31 files. The pass removes none, so the twin and its
// plain file count as one backup.
TEST_F(BackupCleanupTest, CompressedTwinCountsAsTheSameBackup) {
  auto backups = hourlyBackups(30);
  backups.push_back(backups.front() + ".gz");
  makeFiles(backups);
  writeAndAwaitCleanup();
  backups.push_back("hexizhou.log");
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(backups)));
}

// The oldest of 31 backups also has a .gz twin, and the expected listing holds neither.
TEST_F(BackupCleanupTest, OldestBackupGoesTogetherWithItsCompressedTwin) {
  auto backups = hourlyBackups(31);
  const std::string oldest = backups.back();
  makeFiles(backups);
  makeFiles({oldest + ".gz"});
  writeAndAwaitCleanup();
  backups.pop_back();
  backups.push_back("hexizhou.log");
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(backups)));
}

TEST_F(BackupCleanupTest, RotationWhileRunningRequestsAPass) {
  const auto backups = hourlyBackups(30);
  makeFiles(backups);
  // 5,242,719 bytes plus the newline make 5,242,720. The 80 bytes appended next bring the file to
  // 5,242,800, which is still within 5 MB, that is 5,242,880.
  writeFile(logPath, std::string(5'242'719, 'o') + "\n");
  RotatingFileWriter writer({.filePath = logPath, .maxSizeMB = 5, .maxBackupCount = 30, .maxAgeDays = 30},
                            platformFileSystem(), [] { return kNow; });
  ASSERT_FALSE(writer.Write(std::string(79, 'a') + "\n").error);  // appended: 5,242,800
  ASSERT_TRUE(eventually([&] { return writer.completedCleanupPasses() >= 1; }));
  // The pass requested at opening finds 30 backups and the log, 31 entries, so it removes nothing.
  EXPECT_EQ(entryNames(dir.path()).size(), 31u);

  // 5,242,800 + 81 = 5,242,881, one byte past 5,242,880.
  ASSERT_FALSE(writer.Write(std::string(80, 'b') + "\n").error);  // would pass the limit: rotates
  ASSERT_TRUE(eventually([&] { return writer.completedCleanupPasses() >= 2; }));
  // The rotation adds a backup stamped at kNow, named by backupAged(0s). That makes 31 backups, so
  // the 30-hour-old one goes.
  std::vector<std::string> expected(backups.begin(), backups.end() - 1);
  expected.insert(expected.end(), {backupAged(0s), "hexizhou.log"});
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(expected)));
}

TEST(BackupCleanup, RemovalOrderIsCountLimitThenAgeLimitEachNewestFirst) {
  std::vector<DirectoryEntry> entries;
  // Ages 27, 1, 29, 26 and 28 hours, given out of order so the result cannot simply follow the
  // input order. The current log's name is not a backup and is left out of both limits.
  for (int h : {27, 1, 29, 26, 28}) entries.push_back({backupAged(hours(h)), false});
  entries.push_back({"hexizhou.log", false});
  const auto removals = backupsToRemove(entries, kNames, {.maxCount = 3, .maxAgeDays = 1}, kNow);
  // maxCount 3 keeps 1, 26 and 27, so 28 then 29 go, newest first. Then maxAgeDays 1 (24 h) takes
  // 26 then 27 from what is left, and the 1-hour backup stays.
  EXPECT_THAT(removals, ElementsAre(backupAged(28h), backupAged(29h), backupAged(26h), backupAged(27h)));
}

TEST(BackupCleanup, ZeroLimitsKeepEverything) {
  std::vector<DirectoryEntry> entries;
  // Forty backups, aged 10 to 400 days. Zero for either limit means no limit, so even the oldest
  // stays.
  for (int days = 1; days <= 40; ++days) entries.push_back({backupAged(hours(24 * days * 10)), false});
  EXPECT_THAT(backupsToRemove(entries, kNames, {.maxCount = 0, .maxAgeDays = 0}, kNow), ::testing::IsEmpty());
}

// The real file system, except that removing one chosen file fails; every
// removal asked for is recorded.
class RecordingFileSystem final : public FileSystem {
 public:
  // This is compared with the exact path string passed to remove, so it must be built the way the
  // pass joins paths.
  std::string refusedPath;
  std::vector<std::string> removals;

  Result<std::optional<FileInfo>> stat(const std::string& path) override { return real_.stat(path); }
  Result<std::unique_ptr<OutputFile>> openForAppend(const std::string& path) override {
    return real_.openForAppend(path);
  }
  Result<std::unique_ptr<OutputFile>> create(const std::string& path, std::uint32_t permissions) override {
    return real_.create(path, permissions);
  }
  Error rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
  Error makeDirectories(const std::string& path, std::uint32_t permissions) override {
    return real_.makeDirectories(path, permissions);
  }
  Result<std::vector<DirectoryEntry>> list(const std::string& directory) override { return real_.list(directory); }
  Error remove(const std::string& path) override {
    // The path is recorded before the refusal check, so a refused removal still shows in removals.
    removals.push_back(path);
    if (path == refusedPath) return Error("remove " + path + ": Operation not permitted");
    return real_.remove(path);
  }

 private:
  // Every method other than remove forwards to this reference to the platform file system.
  FileSystem& real_ = platformFileSystem();
};

TEST_F(BackupCleanupTest, FailedRemovalIsSkippedAndTheOthersStillGo) {
  // With 34 hourly backups and maxCount 30, indices 30 to 33 (31 to 34 hours old) are beyond the
  // limit. backups[31] is the one refused.
  const auto backups = hourlyBackups(34);
  makeFiles(backups);
  RecordingFileSystem fileSystem;
  fileSystem.refusedPath = joinPath(dir.path().string(), backups[31]);
  const LogFileNames names = LogFileNames::of(logPath);
  // The pass is called directly on this thread, without a writer, so its effects can be checked
  // right away with no waiting.
  runCleanupPass(fileSystem, names, {.maxCount = 30, .maxAgeDays = 30}, kNow);

  // All four removals are still tried after backups[31] fails, newest first, each joined onto the
  // directory taken from logPath.
  EXPECT_THAT(fileSystem.removals,
              ElementsAre(joinPath(names.directory, backups[30]), joinPath(names.directory, backups[31]),
                          joinPath(names.directory, backups[32]), joinPath(names.directory, backups[33])));
  std::vector<std::string> left(backups.begin(), backups.begin() + 30);
  left.push_back(backups[31]);
  EXPECT_THAT(entryNames(dir.path()), ElementsAreArray(sorted(left)));
}

TEST_F(BackupCleanupTest, UnlistableDirectoryRemovesNothing) {
  RecordingFileSystem fileSystem;
  // The directory does not exist, so listing fails. The pass must then make no remove call at all,
  // even with limits as low as 1.
  runCleanupPass(fileSystem, LogFileNames::of(dir / "missing/hexizhou.log"), {.maxCount = 1, .maxAgeDays = 1}, kNow);
  EXPECT_THAT(fileSystem.removals, ::testing::IsEmpty());
}

}  // namespace
}  // namespace hx
