#pragma once
// Which log backups to remove, and a clean-up pass that removes them.

#include <string>
#include <vector>

#include "log/backup_name.h"
#include "log/file_system.h"

namespace hx {

struct BackupLimits {
  int maxCount = 0;    // backups kept; 0 keeps any number
  int maxAgeDays = 0;  // days of 24 hours; 0 keeps backups of any age
};

// The backup names among the entries to remove, in removal order: first
// those beyond the count limit, then those past the age limit, each group
// newest first. Directories and names that are not backups are never picked
// and do not count; a backup and its ".gz" twin count as one.
std::vector<std::string> backupsToRemove(const std::vector<DirectoryEntry>& entries, const LogFileNames& names,
                                         BackupLimits limits, SystemTime now);

// Lists the log's directory and removes what backupsToRemove picks. A failed
// listing removes nothing; a failed removal is skipped and tried again on a
// later pass.
void runCleanupPass(FileSystem& fileSystem, const LogFileNames& names, BackupLimits limits, SystemTime now);

}  // namespace hx
