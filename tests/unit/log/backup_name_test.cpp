// Backup names: the parts taken from the log path, the UTC stamp, and which
// names read back as backups.

#include <gtest/gtest.h>

#include <chrono>

#include "log/backup_name.h"
#include "utc_moment.h"

namespace hx {
namespace {

using namespace std::chrono;

using testing::utc;

// Directory, extension and backup prefix for each path. Repeated slashes collapse, a bare name
// gets ".", "/" stays the root, only the last dot starts the extension ("x.tar"), and no dot gives
// an empty extension.
TEST(BackupName, PartsOfTheLogPath) {
  const struct {
    const char* path;
    const char* directory;
    const char* extension;
    const char* prefix;
  } cases[] = {
      {"./hexizhou.log", ".", ".log", "hexizhou-"},
      {"hexizhou.log", ".", ".log", "hexizhou-"},
      {"/var/log/app/hexizhou.log", "/var/log/app", ".log", "hexizhou-"},
      {"logs//x.tar.log", "logs", ".log", "x.tar-"},
      {"/hexizhou", "/", "", "hexizhou-"},
  };
  for (const auto& c : cases) {
    const LogFileNames names = LogFileNames::of(c.path);
    EXPECT_EQ(names.directory, c.directory) << c.path;
    EXPECT_EQ(names.extension, c.extension) << c.path;
    EXPECT_EQ(names.backupPrefix, c.prefix) << c.path;
  }
  // The separator is not doubled after the root.
  EXPECT_EQ(joinPath(".", "a.log"), "./a.log");
  EXPECT_EQ(joinPath("/", "a.log"), "/a.log");
}

TEST(BackupName, StampIsUtcWithMillisecondsCutOff) {
  const LogFileNames names = LogFileNames::of("./hexizhou.log");
  // The time is 123 ms plus 999 µs, and the stamp still reads .123, so milliseconds are cut off,
  // not rounded.
  const SystemTime at = utc(2024, 5, 1, 5, 4, 5, milliseconds{123}) + microseconds{999};
  EXPECT_EQ(backupFileName(names, at, false), "hexizhou-2024-05-01T05-04-05.123.log");
  // A whole second still carries three digits, ".000".
  EXPECT_EQ(backupFileName(names, utc(2024, 12, 31, 23, 59, 59), false), "hexizhou-2024-12-31T23-59-59.000.log");
}

TEST(BackupName, NamesReadBackAsUtcTimes) {
  const LogFileNames names = LogFileNames::of("./hexizhou.log");
  const SystemTime at = utc(2024, 5, 1, 5, 4, 5, milliseconds{123});
  EXPECT_EQ(backupTimeOf(names, "hexizhou-2024-05-01T05-04-05.123.log"), at);
  // A ".gz" suffix after the extension reads back as the same moment.
  EXPECT_EQ(backupTimeOf(names, "hexizhou-2024-05-01T05-04-05.123.log.gz"), at);
  // 29 February exists in 2024. The same date in 2023 is rejected in OtherNamesAreNoBackups.
  EXPECT_EQ(backupTimeOf(names, "hexizhou-2024-02-29T00-00-00.000.log"), utc(2024, 2, 29, 0, 0, 0));
  // Making a name and reading it back returns the same moment.
  EXPECT_EQ(backupTimeOf(names, backupFileName(names, at, false)), at);
}

TEST(BackupName, OtherNamesAreNoBackups) {
  const LogFileNames names = LogFileNames::of("./hexizhou.log");
  for (const char* name : {
           "hexizhou.log",
           "hexizhou-old.log",
           "hexizhou.log.1",
           "hexizhou-.log",
           "hexizhou-2024-05-01T05-04-05.123.txt",
           "other-2024-05-01T05-04-05.123.log",
           "hexizhou-2024-05-01T05-04-05.12.log",     // two digits of milliseconds
           "hexizhou-2024-05-01T05-04-05.1234.log",   // four
           "hexizhou-2024-05-01T05:04:05.123.log",    // colons
           "hexizhou-2024-05-01 05-04-05.123.log",    // no T
           "hexizhou-2024-13-01T05-04-05.123.log",    // month 13
           "hexizhou-2023-02-29T05-04-05.123.log",    // no 29 February in 2023
           "hexizhou-2024-05-01T24-00-00.000.log",    // hour 24
           "hexizhou-2024-05-01T05-60-05.123.log",    // minute 60
           "hexizhou-2024-05-01T05-04-60.123.log",    // second 60
           "hexizhou-2024-05-01T05-04-05.123.log.zip",
           "hexizhou-2024-05-01T05-04-05.123.log.gz.gz",
           "hexizhou-+024-05-01T05-04-05.123.log",
       }) {
    // Each name breaks one rule: the exact prefix, the extension with at most one ".gz" after it,
    // fixed digit counts, the "-" and "T" separators, or a real calendar date and time.
    EXPECT_FALSE(backupTimeOf(names, name).has_value()) << name;
  }
}

}  // namespace
}  // namespace hx
