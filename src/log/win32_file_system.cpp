// The log writer's file system on Windows. Files are opened so that other
// processes may read and write them meanwhile but not rename or delete them
// (no FILE_SHARE_DELETE): a second instance can add its records to the same
// log, and nobody can pull the file away from under a running writer.

#include <windows.h>

#include <algorithm>

#include "log/file_system.h"
#include "platform/win32_error.h"
#include "platform/win32_handles.h"
#include "platform/win32_utf.h"

namespace hx {

namespace {

constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

Error lastError(const char* operation, const std::string& path, DWORD code = GetLastError()) {
  return Error(std::string(operation) + " " + path + ": " + systemError(code).message());
}

bool isAbsence(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(UniqueHandle handle, std::string path) : handle_(std::move(handle)), path_(std::move(path)) {}

  WriteResult write(std::string_view bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
      DWORD n = 0;
      // Offset 0xFFFFFFFF:0xFFFFFFFF writes at the current end of the file,
      // as FILE_APPEND_DATA does. A created file needs it: it is opened with
      // GENERIC_WRITE so that CREATE_ALWAYS may empty it, yet records that
      // another process appends meanwhile must not be overwritten.
      OVERLAPPED atEnd{};
      atEnd.Offset = 0xFFFFFFFF;
      atEnd.OffsetHigh = 0xFFFFFFFF;
      if (!WriteFile(handle_.get(), bytes.data() + written, chunk, &n, &atEnd)) {
        return {written, lastError("write", path_)};
      }
      written += n;
      if (n == 0) return {written, Error("write " + path_ + ": nothing written")};
    }
    return {written, {}};
  }

  Error close() override {
    HANDLE handle = handle_.release();
    if (!CloseHandle(handle)) return lastError("close", path_);
    return {};
  }

 private:
  UniqueHandle handle_;
  std::string path_;
};

Result<std::unique_ptr<OutputFile>> openFile(const std::string& path, DWORD access, DWORD disposition,
                                             DWORD attributes) {
  HANDLE handle =
      CreateFileW(toWide(path).c_str(), access, kShareMode, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(lastError("open", path));
  return std::make_unique<Win32OutputFile>(UniqueHandle(handle), path);
}

// Directory or not; nothing when nothing is there.
std::optional<bool> directoryAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Error makeDirectoriesWide(const std::wstring& path, const std::string& shownPath) {
  if (const auto isDirectory = directoryAt(path)) {
    return *isDirectory ? Error() : lastError("mkdir", shownPath, ERROR_DIRECTORY);
  }
  std::size_t end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  const std::size_t slash = path.find_last_of(L"/\\", end == 0 ? 0 : end - 1);
  if (slash != std::wstring::npos) {
    std::wstring parent = path.substr(0, slash);
    while (!parent.empty() && isSeparator(parent.back())) parent.pop_back();
    // A root or a bare drive ("C:") is never made.
    const bool isDrive = parent.size() == 2 && parent[1] == L':';
    if (!parent.empty() && !isDrive) {
      if (Error error = makeDirectoriesWide(parent, toUtf8(parent))) return error;
    }
  }
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    // Made meanwhile by someone else: as good as made here.
    if (directoryAt(path).value_or(false)) return {};
    return lastError("mkdir", shownPath, code);
  }
  return {};
}

class Win32FileSystem final : public FileSystem {
 public:
  Result<std::optional<FileInfo>> stat(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data)) {
      const DWORD code = GetLastError();
      if (isAbsence(code)) return std::optional<FileInfo>();
      return std::unexpected(lastError("stat", path, code));
    }
    return FileInfo{
        .size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                          data.nFileSizeLow),
        .permissions = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u,
        .isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
    };
  }

  Result<std::unique_ptr<OutputFile>> openForAppend(const std::string& path) override {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the
    // end, even after another process has written there.
    return openFile(path, FILE_APPEND_DATA, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  }

  Result<std::unique_ptr<OutputFile>> create(const std::string& path, std::uint32_t permissions) override {
    // Windows files have no permission bits: the owner-write bit decides
    // between a read-only file and an ordinary one.
    const DWORD attributes = (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    return openFile(path, GENERIC_WRITE, CREATE_ALWAYS, attributes);
  }

  Error rename(const std::string& from, const std::string& to) override {
    if (!MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return lastError("rename", from);
    }
    return {};
  }

  Error makeDirectories(const std::string& path, std::uint32_t) override {
    return makeDirectoriesWide(toWide(path), path);
  }

  Result<std::vector<DirectoryEntry>> list(const std::string& directory) override {
    std::wstring pattern = toWide(directory);
    if (!pattern.empty() && !isSeparator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileW(pattern.c_str(), &found);
    std::vector<DirectoryEntry> entries;
    if (first == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND) return entries;  // an empty drive root
      return std::unexpected(lastError("open", directory, code));
    }
    const UniqueFindHandle search(first);
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      entries.push_back({toUtf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search.get(), &found));
    return entries;
  }

  // DeleteFileW refuses a read-only file, and backups of a read-only log are
  // read-only: the attribute goes first, and comes back if the file stays.
  Error remove(const std::string& path) override {
    const std::wstring widePath = toWide(path);
    if (DeleteFileW(widePath.c_str())) return {};
    const DWORD refusal = GetLastError();
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (refusal != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != FILE_ATTRIBUTE_READONLY) {
      return lastError("remove", path, refusal);
    }
    if (!SetFileAttributesW(widePath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
      return lastError("remove", path, refusal);
    }
    if (DeleteFileW(widePath.c_str())) return {};
    const DWORD failure = GetLastError();
    SetFileAttributesW(widePath.c_str(), attributes);
    return lastError("remove", path, failure);
  }
};

}  // namespace

FileSystem& platformFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

}  // namespace hx
