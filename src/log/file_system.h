#pragma once
// The few file-system operations the rotating log writer needs, so that the
// same rotation logic runs over POSIX calls on Linux and Win32 calls on
// Windows. Paths are UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/writer.h"
#include "platform/error.h"

namespace hx {

struct FileInfo {
  std::int64_t size = 0;
  // POSIX permission bits. Where files have none (Windows) a read-only file
  // reads as 0444 and any other as 0666.
  std::uint32_t permissions = 0;
  bool isDirectory = false;
};

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;  // the entry itself, not what a link points to
};

// An open file that is only ever written to.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all the bytes, or as many as the file takes before an error.
  virtual WriteResult write(std::string_view bytes) = 0;
  virtual Error close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Empty optional when nothing exists at the path.
  virtual Result<std::optional<FileInfo>> stat(const std::string& path) = 0;
  // Opens an existing file write-only with every write going to its end.
  // Other processes may read and write the file meanwhile, but on Windows
  // not rename or delete it.
  virtual Result<std::unique_ptr<OutputFile>> openForAppend(const std::string& path) = 0;
  // Creates the file, or empties an existing one, write-only with the given
  // permissions, under the same sharing and appending rules.
  virtual Result<std::unique_ptr<OutputFile>> create(const std::string& path, std::uint32_t permissions) = 0;
  // Replaces anything at `to`.
  [[nodiscard]] virtual Error rename(const std::string& from, const std::string& to) = 0;
  // Makes the directory and any missing parents; fine when it exists.
  [[nodiscard]] virtual Error makeDirectories(const std::string& path, std::uint32_t permissions) = 0;
  virtual Result<std::vector<DirectoryEntry>> list(const std::string& directory) = 0;
  // Removes the file, read-only or not (the clean-up removes only backups it
  // has chosen); a file that cannot be removed stays as it was.
  [[nodiscard]] virtual Error remove(const std::string& path) = 0;
};

// The file system of the platform the program runs on; lives forever.
FileSystem& platformFileSystem();

}  // namespace hx
