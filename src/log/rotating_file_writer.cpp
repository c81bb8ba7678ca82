/*
 * Appends records to one log file and rotates it before a record would carry it past maxSize_.
 * Write opens the file lazily through openExistingOrNew, which reuses an existing file that still
 * has room and rotates otherwise. rotate closes the current file; openNew renames any existing
 * file to a time-stamped backup and creates an empty one. Opening and rotating each ask the
 * cleanup worker for a pass. All of this runs under mutex_.
 */
#include "log/rotating_file_writer.h"

#include <utility>

namespace hx {

namespace {

// With maxSizeMB = 100 the limit is 100 × 1,048,576 = 104,857,600 bytes, computed in 64 bits.
constexpr std::int64_t kMegabyte = 1024 * 1024;
constexpr std::uint32_t kNewFilePermissions = 0600;
constexpr std::uint32_t kDirectoryPermissions = 0755;

}  // namespace

RotatingFileWriter::RotatingFileWriter(Settings settings, FileSystem& fileSystem, Clock clock)
    : settings_(std::move(settings)),
      names_(LogFileNames::of(settings_.filePath)),
      maxSize_(settings_.maxSizeMB * kMegabyte),
      fileSystem_(fileSystem),
      clock_(std::move(clock)),
      cleanup_([this] {
        // Runs on the worker's thread with a fresh clock reading for each pass, pruning backups by
        // the count and age limits.
        runCleanupPass(fileSystem_, names_, {settings_.maxBackupCount, settings_.maxAgeDays}, clock_());
      }) {}

WriteResult RotatingFileWriter::Write(std::string_view record) {
  std::lock_guard lock(mutex_);
  const auto length = static_cast<std::int64_t>(record.size());
  // A record larger than a whole file could never fit, not even in a fresh one, so it is refused
  // before any file is touched.
  if (length > maxSize_) {
    return {0, Error("write length " + std::to_string(length) + " exceeds maximum file size " +
                     std::to_string(maxSize_))};
  }
  if (settings_.compressBackups) return {0, Error("compressing log backups is not supported")};
  if (!file_) {
    if (Error error = openExistingOrNew(length)) return {0, std::move(error)};
  }
  // Equality is allowed here: a file may grow to exactly the limit.
  if (currentSize_ + length > maxSize_) {
    if (Error error = rotate()) return {0, std::move(error)};
  }
  WriteResult result = file_->write(record);
  // Counts only the bytes that reached the file, so the tracked size keeps matching the file after
  // a short write.
  currentSize_ += static_cast<std::int64_t>(result.written);
  return result;
}

Error RotatingFileWriter::openExistingOrNew(std::int64_t pendingLength) {
  cleanup_.request();
  const auto info = fileSystem_.stat(settings_.filePath);
  if (!info) return Error("error getting log file info: " + info.error().message());
  if (!*info) return openNew();
  // Unlike the test in Write, reaching the limit exactly already rotates.
  if ((*info)->size + pendingLength >= maxSize_) return rotate();
  auto file = fileSystem_.openForAppend(settings_.filePath);
  // The file exists but will not open for appending, so a new one is started; openNew moves the
  // existing file aside as a backup.
  if (!file) return openNew();
  file_ = std::move(*file);
  currentSize_ = (*info)->size;
  return {};
}

Error RotatingFileWriter::rotate() {
  if (file_) {
    // file_ is dropped even when close fails, so the next Write reopens the file instead of using
    // a closed one.
    const Error closed = file_->close();
    file_.reset();
    if (closed) return closed;
  }
  if (Error error = openNew()) return error;
  cleanup_.request();
  return {};
}

Error RotatingFileWriter::openNew() {
  if (Error error = fileSystem_.makeDirectories(names_.directory, kDirectoryPermissions)) {
    return Error("can't make directories for new logfile: " + error.message());
  }
  std::uint32_t permissions = kNewFilePermissions;
  if (const auto info = fileSystem_.stat(settings_.filePath); info && *info) {
    // The fresh file keeps the permissions of the one it replaces.
    permissions = (*info)->permissions;
    const std::string backup = joinPath(names_.directory, backupFileName(names_, clock_(), settings_.localTimeStamps));
    if (Error error = fileSystem_.rename(settings_.filePath, backup)) {
      return Error("can't rename log file: " + error.message());
    }
  }
  auto file = fileSystem_.create(settings_.filePath, permissions);
  if (!file) return Error("can't open new logfile: " + file.error().message());
  file_ = std::move(*file);
  currentSize_ = 0;
  return {};
}

}  // namespace hx
