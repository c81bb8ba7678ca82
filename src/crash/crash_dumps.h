#pragma once
// The minidumps of crashes: beside the log file, named like its backups,
// hexizhou-crash-2024-05-01T05-04-05.123.dmp (the crash's time in UTC), and
// only the newest few kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "log/backup_name.h"
#include "log/file_system.h"

namespace hx {

class DumpFolder {
 public:
  // For the log file at `logFilePath` ("./hexizhou.log"): its folder, and
  // dumps named after its base name.
  explicit DumpFolder(std::string_view logFilePath);

  // Appends the file name of a dump made at `time`; allocates nothing once
  // `out` has room.
  void appendFileName(std::string& out, SystemTime time) const;
  // The path of the file of that name in the folder.
  std::string pathOf(std::string_view fileName) const;

  // The dumps beyond the `keep` newest, by the time in their names, oldest
  // last. Files of other names, and directories, are never among them.
  std::vector<std::string> surplus(const std::vector<DirectoryEntry>& entries, std::size_t keep) const;

  // Removes those from the folder; failures are ignored.
  void prune(FileSystem& fileSystem, std::size_t keep) const;

 private:
  LogFileNames names_;
};

}  // namespace hx
