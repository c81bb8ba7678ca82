#pragma once
// Names of the log file's backups: prefix, time stamp, extension, e.g.
// hexizhou-2024-05-01T05-04-05.123.log beside hexizhou.log.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace hx {

using SystemTime = std::chrono::system_clock::time_point;

// The parts of a log file path that its backups' names are made from.
struct LogFileNames {
  std::string directory;     // "." when the path names none
  std::string baseName;      // hexizhou.log
  std::string extension;     // from the base name's last full stop on: .log; may be empty
  std::string backupPrefix;  // base name without extension, and a hyphen: hexizhou-

  static LogFileNames of(std::string_view filePath);
};

std::string joinPath(std::string_view directory, std::string_view name);

// The backup's file name (without directory) for a rename at `time`: the
// time in UTC, or in local time when asked, milliseconds cut off.
std::string backupFileName(const LogFileNames& names, SystemTime time, bool localTime);
// The same appended to `out`; it allocates nothing once `out` has room.
void appendBackupFileName(std::string& out, const LogFileNames& names, SystemTime time, bool localTime);

// The time in a backup's name, read as UTC, when the name is prefix, stamp
// and extension, optionally followed by ".gz"; nothing for any other name.
std::optional<SystemTime> backupTimeOf(const LogFileNames& names, std::string_view fileName);

}  // namespace hx
