/*
 * Builds backup names, which are the prefix, then a 23-character stamp, then the extension,
 * optionally followed by ".gz", and reads them back. LogFileNames::of splits a path once.
 * appendBackupFileName writes a stamp from calendar time. backupTimeOf strips the prefix and
 * ending, and parseStamp checks layout and ranges before converting, always as UTC.
 */
#include "log/backup_name.h"

#include <cstdio>

#include "platform/calendar_time.h"

namespace hx {

namespace {

constexpr std::string_view kCompressedSuffix = ".gz";
// 2006-01-02T15-04-05.000
constexpr std::size_t kStampLength = 23;

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Reads `count` decimal digits at `at`; nothing when any is not a digit.
std::optional<int> digitsAt(std::string_view s, std::size_t at, std::size_t count) {
  // The caller must keep at + count within s; parseStamp does this by checking the length first.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

std::optional<SystemTime> parseStamp(std::string_view stamp) {
  using namespace std::chrono;
  if (stamp.size() != kStampLength) return std::nullopt;
  // The layout is checked before any digit: "2024-05-01T05-04-05.123" has '-' at 4 and 7, 'T' at
  // 10, '-' at 13 and 16, and '.' at 19.
  for (const auto& [at, separator] : {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, '-'}, {16, '-'}, {19, '.'}}) {
    if (stamp[static_cast<std::size_t>(at)] != separator) return std::nullopt;
  }
  const auto y = digitsAt(stamp, 0, 4), mo = digitsAt(stamp, 5, 2), d = digitsAt(stamp, 8, 2);
  const auto h = digitsAt(stamp, 11, 2), mi = digitsAt(stamp, 14, 2), s = digitsAt(stamp, 17, 2);
  const auto ms = digitsAt(stamp, 20, 3);
  if (!y || !mo || !d || !h || !mi || !s || !ms) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // year_month_day::ok rejects impossible dates such as month 02 day 30, and the time fields are
  // range-checked here, so second 60 is not a backup; three millisecond digits always stay under
  // 1000.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  return time_point_cast<system_clock::duration>(sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} +
                                                 milliseconds{*ms});
}

}  // namespace

LogFileNames LogFileNames::of(std::string_view filePath) {
  LogFileNames names;
  // Walks back to the last separator, then drops the separators before it: "logs//app.log" gives
  // the directory "logs", while "/app.log" keeps "/".
  std::size_t nameStart = filePath.size();
  while (nameStart > 0 && !isSeparator(filePath[nameStart - 1])) --nameStart;
  names.baseName = std::string(filePath.substr(nameStart));
  // Separators before the name go, except a lone root one.
  std::size_t directoryEnd = nameStart;
  while (directoryEnd > 1 && isSeparator(filePath[directoryEnd - 1])) --directoryEnd;
  names.directory = nameStart == 0 ? std::string(".") : std::string(filePath.substr(0, directoryEnd));
  const std::size_t dot = names.baseName.rfind('.');
  names.extension = dot == std::string::npos ? "" : names.baseName.substr(dot);
  // A name without a full stop has an empty extension, so "app" gives the prefix "app-".
  names.backupPrefix = names.baseName.substr(0, names.baseName.size() - names.extension.size()) + "-";
  return names;
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && !isSeparator(path.back())) path += '/';
  path += name;
  return path;
}

std::string backupFileName(const LogFileNames& names, SystemTime time, bool localTime) {
  std::string name;
  appendBackupFileName(name, names, time, localTime);
  return name;
}

void appendBackupFileName(std::string& out, const LogFileNames& names, SystemTime time, bool localTime) {
  using namespace std::chrono;
  const auto wholeSeconds = floor<seconds>(time);
  // The sub-second part comes from the untruncated time, so 05:04:05.123 gives 123 and the stamp
  // ends ".123".
  const auto millis = duration_cast<milliseconds>(time - wholeSeconds).count();
  // A time that cannot be read locally stands as 1970-01-01T00-00-00.
  const CalendarTime c =
      localTime ? localCalendarTime(wholeSeconds).value_or(CalendarTime{}) : utcCalendarTime(wholeSeconds);
  char stamp[96];  // room for any int, though a real stamp takes 23
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d-%02d-%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                c.second, static_cast<int>(millis));
  out.append(names.backupPrefix).append(stamp).append(names.extension);
}

std::optional<SystemTime> backupTimeOf(const LogFileNames& names, std::string_view fileName) {
  // The stamp between the prefix and the given ending, if the name has that shape.
  const auto stampBefore = [&](std::string_view ending) -> std::optional<SystemTime> {
    if (fileName.size() < names.backupPrefix.size() + ending.size()) return std::nullopt;
    if (!fileName.starts_with(names.backupPrefix) || !fileName.ends_with(ending)) return std::nullopt;
    return parseStamp(fileName.substr(names.backupPrefix.size(),
                                      fileName.size() - names.backupPrefix.size() - ending.size()));
  };
  // The plain ending is tried first; with ".log", a name ending ".log.gz" fails it and matches the
  // second ending.
  if (auto time = stampBefore(names.extension)) return time;
  return stampBefore(names.extension + std::string(kCompressedSuffix));
}

}  // namespace hx
