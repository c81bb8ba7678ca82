/*
 * Derives dump file names from the log file's path and keeps the folder down to a set number of
 * dumps. The names come from LogFileNames built once in the constructor. surplus picks the old
 * dumps out of a directory listing by the time stamp in their names, and prune lists the folder,
 * removes those dumps and ignores any failure.
 */
#include "crash/crash_dumps.h"

#include <algorithm>
#include <utility>

namespace hx {
namespace {

constexpr std::string_view kDumpNameSuffix = "-crash.dmp";

LogFileNames dumpNamesBeside(std::string_view logFilePath) {
  const LogFileNames log = LogFileNames::of(logFilePath);
  // For "./hexizhou.log" with the extension ".log", the stem is "hexizhou" and the dump base name
  // becomes "hexizhou-crash.dmp".
  const std::string stem = log.baseName.substr(0, log.baseName.size() - log.extension.size());
  return LogFileNames::of(joinPath(log.directory, stem + std::string(kDumpNameSuffix)));
}

}  // namespace

DumpFolder::DumpFolder(std::string_view logFilePath) : names_(dumpNamesBeside(logFilePath)) {}

void DumpFolder::appendFileName(std::string& out, SystemTime time) const {
  appendBackupFileName(out, names_, time, false);
}

std::string DumpFolder::pathOf(std::string_view fileName) const { return joinPath(names_.directory, fileName); }

std::vector<std::string> DumpFolder::surplus(const std::vector<DirectoryEntry>& entries, std::size_t keep) const {
  std::vector<std::pair<SystemTime, std::string>> dumps;
  for (const auto& entry : entries) {
    if (entry.isDirectory || !entry.name.ends_with(names_.extension)) continue;  // no compressed twins
    if (const auto time = backupTimeOf(names_, entry.name)) dumps.emplace_back(*time, entry.name);
  }
  // Newest first, so with keep 2 and dumps from three times, only the oldest name is returned.
  std::sort(dumps.begin(), dumps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> names;
  for (std::size_t i = keep; i < dumps.size(); ++i) names.push_back(std::move(dumps[i].second));
  return names;
}

void DumpFolder::prune(FileSystem& fileSystem, std::size_t keep) const {
  const auto entries = fileSystem.list(names_.directory);
  // A folder that cannot be listed prunes nothing.
  if (!entries) return;
  for (const auto& name : surplus(*entries, keep)) (void)fileSystem.remove(pathOf(name));
}

}  // namespace hx
