// The log writer's file system on POSIX systems.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/file_system.h"

namespace hx {

namespace {

// Joins the operation, the path and the strerror text, for example "open /var/log/a.log: No such
// file or directory" for ENOENT.
Error systemError(const char* operation, const std::string& path, int code) {
  return Error(std::string(operation) + " " + path + ": " + std::strerror(code));
}

// Owns one descriptor; the destructor closes it unless close() has already given it up by setting
// fd_ to -1.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Loops because write() may accept fewer bytes than asked for; on failure it still reports how
  // many bytes got through, so the caller can count them.
  WriteResult write(std::string_view bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        // Interrupted by a signal before any byte was written, so the same range is tried again
        // rather than failing the record.
        if (errno == EINTR) continue;
        return {written, systemError("write", path_, errno)};
      }
      written += static_cast<std::size_t>(n);
    }
    return {written, {}};
  }

  Error close() override {
    const int fd = fd_;
    fd_ = -1;
    // After a failed close the descriptor is gone all the same (Linux), so
    // it is never closed twice.
    if (::close(fd) != 0) return systemError("close", path_, errno);
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

class PosixFileSystem final : public FileSystem {
 public:
  // Absence comes back as an empty optional rather than an error, so callers can tell "no log file
  // yet" apart from a failing stat.
  Result<std::optional<FileInfo>> stat(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return std::optional<FileInfo>();
      return std::unexpected(systemError("stat", path, errno));
    }
    // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits.
    return FileInfo{.size = st.st_size,
                    .permissions = static_cast<std::uint32_t>(st.st_mode & 07777),
                    .isDirectory = S_ISDIR(st.st_mode)};
  }

  Result<std::unique_ptr<OutputFile>> openForAppend(const std::string& path) override {
    // O_APPEND puts every write at the current end of the file, even after another process has
    // appended; O_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::unexpected(systemError("open", path, errno));
    return std::make_unique<PosixOutputFile>(fd, path);
  }

  Result<std::unique_ptr<OutputFile>> create(const std::string& path, std::uint32_t permissions) override {
    // Appending, like an opened file, so that records another process adds
    // to the same log are never overwritten by this one's.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, permissions);
    if (fd < 0) return std::unexpected(systemError("open", path, errno));
    // The descriptor is wrapped before fchmod, so when fchmod fails and the error is returned, the
    // wrapper's destructor closes it.
    auto file = std::make_unique<PosixOutputFile>(fd, path);
    // The mode given to open() is narrowed by the umask; the file is to
    // carry exactly the permissions asked for.
    if (::fchmod(fd, permissions) != 0) return std::unexpected(systemError("chmod", path, errno));
    return file;
  }

  Error rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return systemError("rename", from, errno);
    return {};
  }

  // Makes the parents first, recursively, and then the path itself; an existing directory counts
  // as success, and an existing non-directory fails with ENOTDIR.
  Error makeDirectories(const std::string& path, std::uint32_t permissions) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      return S_ISDIR(st.st_mode) ? Error() : systemError("mkdir", path, ENOTDIR);
    }
    // Trailing slashes are skipped before the parent is found. For "/var/log/app/" the last name
    // character is at index 11, the slash before it is at index 8, and the parent is "/var/log".
    const auto lastNameChar = path.find_last_not_of('/');
    const auto slash = lastNameChar == std::string::npos ? std::string::npos : path.rfind('/', lastNameChar);
    // A slash at index 0 means the parent is the root, which is never made; no slash at all means
    // a single name in the working directory.
    if (slash != std::string::npos && slash > 0) {
      if (Error error = makeDirectories(path.substr(0, slash), permissions)) return error;
    }
    if (::mkdir(path.c_str(), permissions) != 0) {
      const int code = errno;
      // Made meanwhile by someone else: as good as made here.
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
      return systemError("mkdir", path, code);
    }
    return {};
  }

  Result<std::vector<DirectoryEntry>> list(const std::string& directory) override {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return std::unexpected(systemError("open", directory, errno));
    std::vector<DirectoryEntry> entries;
    // Each entry except "." and ".." is collected together with whether it is a directory.
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool isDirectory = entry->d_type == DT_DIR;
      // Some file systems leave d_type unknown; then lstat decides, and because lstat does not
      // follow links, a symbolic link to a directory counts as no directory.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        isDirectory = ::lstat((directory + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back({name, isDirectory});
    }
    ::closedir(dir);
    return entries;
  }

  Error remove(const std::string& path) override {
    // unlink does not remove directories, so a directory path comes back as an error.
    if (::unlink(path.c_str()) != 0) return systemError("remove", path, errno);
    return {};
  }
};

}  // namespace

// One instance, made on the first call, and made only once even when several threads call at the
// same time.
FileSystem& platformFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace hx
