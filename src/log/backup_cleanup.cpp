/*
 * Picks which log backups in a directory listing to delete under a count limit and an age limit,
 * then deletes them. collectBackups keeps only non-directory entries whose names parse as backups,
 * newest first. backupsToRemove applies the count limit, then the age limit to the survivors, and
 * runCleanupPass lists, asks and removes.
 */
#include "log/backup_cleanup.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace hx {

namespace {

struct Backup {
  std::string name;
  SystemTime time;
};

std::vector<Backup> collectBackups(const std::vector<DirectoryEntry>& entries, const LogFileNames& names) {
  std::vector<Backup> backups;
  for (const DirectoryEntry& entry : entries) {
    if (entry.isDirectory) continue;
    if (const auto time = backupTimeOf(names, entry.name)) backups.push_back({entry.name, *time});
  }
  // Newest first by the time in the name; file times play no part.
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
    // Equal times fall back to descending name order, so a plain backup and its ".gz" twin with
    // the same stamp sit together and the order does not depend on the listing.
    return a.time != b.time ? a.time > b.time : a.name > b.name;
  });
  return backups;
}

std::string_view withoutCompressedSuffix(std::string_view name) {
  return name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name;
}

}  // namespace

std::vector<std::string> backupsToRemove(const std::vector<DirectoryEntry>& entries, const LogFileNames& names,
                                         BackupLimits limits, SystemTime now) {
  std::vector<Backup> kept = collectBackups(entries, names);
  std::vector<std::string> removals;

  if (limits.maxCount > 0 && kept.size() > static_cast<std::size_t>(limits.maxCount)) {
    std::set<std::string, std::less<>> seen;
    std::vector<Backup> withinCount;
    for (Backup& backup : kept) {
      // Counting distinct names with ".gz" stripped makes a backup and its twin one slot: with
      // maxCount 1, "a.log.gz" and "a.log" of the newest stamp are both kept, and every older name
      // is removed.
      seen.emplace(withoutCompressedSuffix(backup.name));
      if (seen.size() > static_cast<std::size_t>(limits.maxCount)) {
        removals.push_back(std::move(backup.name));
      } else {
        withinCount.push_back(std::move(backup));
      }
    }
    kept = std::move(withinCount);
  }

  if (limits.maxAgeDays > 0) {
    // Only backups kept by the count test are checked for age, so no name is listed twice.
    const SystemTime cutoff = now - std::chrono::hours(24) * limits.maxAgeDays;
    for (const Backup& backup : kept) {
      if (backup.time < cutoff) removals.push_back(backup.name);
    }
  }
  return removals;
}

void runCleanupPass(FileSystem& fileSystem, const LogFileNames& names, BackupLimits limits, SystemTime now) {
  const auto entries = fileSystem.list(names.directory);
  if (!entries) return;
  for (const std::string& name : backupsToRemove(*entries, names, limits, now)) {
    // A failure leaves the file for a later pass.
    (void)fileSystem.remove(joinPath(names.directory, name));
  }
}

}  // namespace hx
