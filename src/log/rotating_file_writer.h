#pragma once
// The log file: records are appended to one current file; before it would
// grow past its size limit it is renamed to a time-stamped backup beside it
// and a fresh file is started, and a background pass removes backups beyond
// the count and age limits.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "log/backup_cleanup.h"
#include "log/backup_name.h"
#include "log/cleanup_worker.h"
#include "log/file_system.h"
#include "log/writer.h"

namespace hx {

class RotatingFileWriter final : public Writer {
 public:
  struct Settings {
    std::string filePath;     // relative paths resolve against the working directory
    int maxSizeMB = 100;      // megabytes of 1,048,576 bytes
    int maxBackupCount = 0;   // 0 keeps any number
    int maxAgeDays = 0;       // days of 24 hours; 0 keeps backups of any age
    bool localTimeStamps = false;  // backup names in local time instead of UTC
    // Compressing backups is not built in: with this set, every Write fails
    // and says so rather than keeping uncompressed backups unnoticed.
    bool compressBackups = false;
  };
  using Clock = std::function<SystemTime()>;

  explicit RotatingFileWriter(Settings settings, FileSystem& fileSystem = platformFileSystem(),
                              Clock clock = [] { return std::chrono::system_clock::now(); });

  // One whole record: appended in one piece, after a rotation when the
  // current file would otherwise pass the limit.
  WriteResult Write(std::string_view record) override;

  // Clean-up passes finished so far (for callers that wait for one).
  std::uint64_t completedCleanupPasses() const { return cleanup_.completedRuns(); }

 private:
  [[nodiscard]] Error openExistingOrNew(std::int64_t pendingLength);
  [[nodiscard]] Error rotate();
  [[nodiscard]] Error openNew();

  const Settings settings_;
  const LogFileNames names_;
  const std::int64_t maxSize_;
  FileSystem& fileSystem_;
  const Clock clock_;

  std::mutex mutex_;  // held through every Write
  std::unique_ptr<OutputFile> file_;
  std::int64_t currentSize_ = 0;

  // Last, so that its thread, which reads the settings above, stops first.
  CleanupWorker cleanup_;
};

}  // namespace hx
