// Moments past 2038-01-19, where a 32-bit time_t ends: record stamps, backup
// names and the clean-up's ages read them as they are, in every build (the
// 32-bit Windows one included, which runs this suite in its own stage).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "log/backup_cleanup.h"
#include "log/backup_name.h"
#include "log/local_time.h"
#include "log/record_format.h"
#include "platform/calendar_time.h"

namespace hx {
namespace {

using namespace std::chrono;

constexpr sys_seconds kIn2040 = sys_days{year{2040} / June / 15} + hours{12} + minutes{34} + seconds{56};

TEST(FarFuture, RecordTimeOfAMomentIn2040) {
  const LocalTimeStamp stamp = localTimeStamp(kIn2040);
  // Whatever the machine's zone: the local reading less its offset is the moment.
  EXPECT_EQ(secondsOfReading(stamp) - stamp.offsetSeconds, kIn2040.time_since_epoch().count());
  EXPECT_LE(std::abs(stamp.offsetSeconds), 14 * 3600);
  std::string text;
  appendTimeText(text, stamp);
  EXPECT_TRUE(text.starts_with("2040-06-1")) << text;  // the 15th, or a day either side far from UTC
}

TEST(FarFuture, UtcReadingsPast2038) {
  const struct {
    sys_seconds t;
    CalendarTime expected;
  } cases[] = {
      {kIn2040, {2040, 6, 15, 12, 34, 56, 0, 5}},
      {sys_seconds{seconds{0x7FFF'FFFFLL + 1}}, {2038, 1, 19, 3, 14, 8, 0, 2}},
      {sys_days{year{2106} / February / 7} + hours{6} + minutes{28} + seconds{16}, {2106, 2, 7, 6, 28, 16, 0, 0}},
  };
  for (const auto& c : cases) {
    const CalendarTime r = utcCalendarTime(c.t);
    EXPECT_EQ(std::tie(r.year, r.month, r.day, r.hour, r.minute, r.second, r.offsetSeconds, r.weekday),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                       c.expected.second, c.expected.offsetSeconds, c.expected.weekday))
        << c.t.time_since_epoch().count();
  }
}

TEST(FarFuture, BackupNameOfAMomentIn2040AndItsAge) {
  const LogFileNames names = LogFileNames::of("./hexizhou.log");
  const SystemTime at = kIn2040 + milliseconds{789};
  const std::string name = backupFileName(names, at, false);
  EXPECT_EQ(name, "hexizhou-2040-06-15T12-34-56.789.log");
  EXPECT_EQ(backupTimeOf(names, name), at);
  // Judged in 2040, a backup of that day is young and one of 31 days before is old.
  const std::vector<DirectoryEntry> entries = {{name}};
  const BackupLimits limits{.maxCount = 30, .maxAgeDays = 30};
  EXPECT_EQ(backupsToRemove(entries, names, limits, at + hours{1}), std::vector<std::string>{});
  EXPECT_EQ(backupsToRemove(entries, names, limits, at + days{31}), std::vector<std::string>{name});
}

}  // namespace
}  // namespace hx
