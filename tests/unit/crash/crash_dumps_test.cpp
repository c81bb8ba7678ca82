// Where the minidumps of crashes go, and which of them are kept.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/crash_dumps.h"
#include "../log/log_test_support.h"
#include "../log/utc_moment.h"

namespace hx {
namespace {

using namespace std::chrono;

using testing::utc;

// appendFileName appends to a string it is given; this helper starts from an empty one, so the
// result is just the file name.
std::string dumpName(const DumpFolder& folder, SystemTime time) {
  std::string name;
  folder.appendFileName(name, time);
  return name;
}

// The name is the log's stem, then "-crash-", then the UTC stamp with milliseconds. The extra 999
// microseconds are dropped rather than rounded, so .123 stays .123.
TEST(DumpFolder, DumpsLieBesideTheLogNamedLikeItsBackups) {
  const DumpFolder folder("./hexizhou.log");
  EXPECT_EQ(dumpName(folder, utc(2024, 5, 1, 5, 4, 5, milliseconds{123}) + microseconds{999}),
            "hexizhou-crash-2024-05-01T05-04-05.123.dmp");
  EXPECT_EQ(folder.pathOf("hexizhou-crash-2024-05-01T05-04-05.123.dmp"),
            "./hexizhou-crash-2024-05-01T05-04-05.123.dmp");
  // pathOf puts a file name in the log's own folder.
  EXPECT_EQ(DumpFolder("/var/log/app.log").pathOf("x.dmp"), "/var/log/x.dmp");
  // A time with no milliseconds still prints three digits: .000.
  EXPECT_EQ(dumpName(DumpFolder("/var/log/app.log"), utc(2024, 12, 31, 23, 59, 59)),
            "app-crash-2024-12-31T23-59-59.000.dmp");
}

// Only plain files whose whole name is the stem, a stamp and ".dmp" count as dumps. Directories,
// log backups, unstamped names and other extensions are never offered for removal.
TEST(DumpFolder, KeepsTheNewestAndLeavesEveryOtherFileAlone) {
  const DumpFolder folder("./hexizhou.log");
  std::vector<DirectoryEntry> entries = {
      {"hexizhou.log", false},
      {"hexizhou-2024-05-01T05-04-05.123.log", false},          // a log backup
      {"hexizhou-crash-old.dmp", false},                          // no stamp
      {"hexizhou-crash-2020-01-01T00-00-00.000.dmp.gz", false},  // not a dump of ours
      {"hexizhou-crash-2020-01-01T00-00-00.000.dmp", true},      // a directory
  };
  // Seven dumps, listed out of order; the two oldest go, oldest last.
  for (const int day : {3, 1, 7, 5, 2, 6, 4}) {
    entries.push_back({dumpName(folder, utc(2024, 5, static_cast<unsigned>(day), 12, 0, 0)), false});
  }
  // With seven dumps and a limit of five, days 2 and 1 are surplus. They are listed newest first,
  // whatever order the entries came in.
  EXPECT_EQ(folder.surplus(entries, 5),
            (std::vector<std::string>{dumpName(folder, utc(2024, 5, 2, 12, 0, 0)),
                                      dumpName(folder, utc(2024, 5, 1, 12, 0, 0))}));
  // A limit equal to the number of dumps leaves nothing surplus.
  EXPECT_EQ(folder.surplus(entries, 7), std::vector<std::string>{});
}

// The same rule on the real file system. Seven dumps are written one minute apart, and a limit of
// five must delete minutes 0 and 1 while leaving the log file.
TEST(DumpFolder, PruneRemovesTheSurplusFromTheFolder) {
  testing::TempDir dir;
  const DumpFolder folder(dir / "hexizhou.log");
  std::vector<std::string> dumps;
  for (unsigned minute = 0; minute < 7; ++minute) {
    dumps.push_back(dumpName(folder, utc(2024, 5, 1, 12, static_cast<int>(minute), 0)));
    testing::writeFile(dir / dumps.back(), "MDMP");
  }
  testing::writeFile(dir / "hexizhou.log", "records\n");

  folder.prune(platformFileSystem(), 5);

  // The dumps were made oldest first, so dropping the first two leaves the five that must remain.
  std::vector<std::string> expected(dumps.begin() + 2, dumps.end());
  expected.push_back("hexizhou.log");
  // The expected names are sorted before comparison, so entryNames must list a folder in sorted
  // order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing::entryNames(dir.path()), expected);
}

}  // namespace
}  // namespace hx
