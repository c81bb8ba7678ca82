// The Win32 file system under the log writer: sharing rules while the log is
// open, appending, permissions as attributes, directories, and the writer's
// behaviour when another process holds the file.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/backup_cleanup.h"
#include "log/backup_name.h"
#include "log/file_system.h"
#include "log/rotating_file_writer.h"
#include "platform/win32_utf.h"

namespace hx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fresh folder under the temporary folder, removed with its content.
class Win32TempDir {
 public:
  // Counts up from the tick count until CreateDirectoryW succeeds, so a name already taken is
  // skipped; the process id keeps parallel test processes apart.
  Win32TempDir() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::filesystem::path(base) / (L"hx-log-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                            std::to_wstring(n));
      if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
  }
  // Attributes are reset first because read-only files would stop remove_all; the error_code
  // overloads keep the destructor from throwing.
  ~Win32TempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only files too
    }
    std::filesystem::remove_all(path_, ignored);
  }
  // UTF-8 path of a name inside.
  std::string operator/(const std::string& name) const { return toUtf8(path_.wstring()) + "\\" + name; }

 private:
  std::filesystem::path path_;
};

// Another opening of the file, as another process would make it.
HANDLE openElsewhere(const std::string& path, DWORD access) {
  // Shares read, write and delete so that this handle itself never blocks the writer, and
  // OPEN_EXISTING means it never creates the file.
  return CreateFileW(toWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True only when the writer's share mode allows the requested access; the handle is closed at
// once.
bool canOpenElsewhere(const std::string& path, DWORD access) {
  const HANDLE handle = openElsewhere(path, access);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

// ASSERT_NE in a void helper returns only from this helper; the calling test goes on.
void appendElsewhere(const std::string& path, const std::string& bytes) {
  const HANDLE handle = openElsewhere(path, GENERIC_WRITE);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end{};
  // A zero distance from FILE_END moves the pointer to the current end, so the bytes are appended.
  SetFilePointerEx(handle, end, nullptr, FILE_END);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
  CloseHandle(handle);
}

// The path goes through toWide, so files under non-ASCII folders such as 日志 are opened by their
// real name.
std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(toWide(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(std::filesystem::path(toWide(path)), std::ios::binary) << content;
}

bool exists(const std::string& path) { return GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Two passes: the first creates the file and the second reopens it for appending. In both, the
// writer's handle lets others read and write but refuses rename and delete with a sharing
// violation.
TEST(Win32FileSystem, OpenLogFileMayBeReadAndWrittenElsewhereButNotRenamedOrDeleted) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const std::string path = dir / "hexizhou.log", moved = dir / "moved.log";
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "opened for appending" : "created");
    auto file = append ? fs.openForAppend(path) : fs.create(path, 0600);
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_TRUE(canOpenElsewhere(path, GENERIC_READ));
    EXPECT_TRUE(canOpenElsewhere(path, GENERIC_WRITE));
    EXPECT_FALSE(MoveFileExW(toWide(path).c_str(), toWide(moved).c_str(), MOVEFILE_REPLACE_EXISTING));
    // GetLastError is read right after MoveFileExW, before any other API call could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(toWide(path).c_str()));
    EXPECT_THAT(fs.rename(path, moved).message(), StartsWith("rename " + path + ": "));
    // remove reports an error (a true Error) and the file stays.
    EXPECT_TRUE(fs.remove(path));
    EXPECT_TRUE(exists(path));

    EXPECT_FALSE((*file)->close());
    EXPECT_FALSE(fs.rename(path, moved));
    // Renaming back leaves the file at path, so the second pass has an existing file to open for
    // appending.
    EXPECT_FALSE(fs.rename(moved, path));
  }
}

// "123" shows that the write of "3" went after the "2" appended through another handle, not to
// this handle's own earlier position; likewise "def" follows "XYZ".
TEST(Win32FileSystem, WritesLandAtTheEndAfterWhatOthersAppended) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const std::string created = dir / "created.log", opened = dir / "opened.log";
  writeFile(opened, "abc");

  auto createdFile = fs.create(created, 0600);
  auto openedFile = fs.openForAppend(opened);
  ASSERT_TRUE(createdFile && openedFile);
  EXPECT_FALSE((*createdFile)->write("1").error);
  appendElsewhere(created, "2");
  appendElsewhere(opened, "XYZ");
  const WriteResult result = (*createdFile)->write("3");
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.written, 1u);
  EXPECT_FALSE((*openedFile)->write("def").error);
  EXPECT_FALSE((*createdFile)->close());
  EXPECT_FALSE((*openedFile)->close());
  EXPECT_EQ(readFile(created), "123");
  EXPECT_EQ(readFile(opened), "abcXYZdef");
}

TEST(Win32FileSystem, PermissionsMapToTheReadOnlyAttribute) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const std::string readOnly = dir / "read-only.log", ordinary = dir / "ordinary.log";
  ASSERT_TRUE(fs.create(readOnly, 0444));
  ASSERT_TRUE(fs.create(ordinary, 0600));
  EXPECT_TRUE(GetFileAttributesW(toWide(readOnly).c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(GetFileAttributesW(toWide(ordinary).c_str()) & FILE_ATTRIBUTE_READONLY);
  // stat maps the read-only attribute to 0444 and its absence to 0666, so a file created with 0600
  // reads back as 0666.
  EXPECT_EQ((*fs.stat(readOnly))->permissions, 0444u);
  EXPECT_EQ((*fs.stat(ordinary))->permissions, 0666u);

  writeFile(ordinary, "12345");
  const auto info = fs.stat(ordinary);
  ASSERT_TRUE(info && *info);
  EXPECT_EQ((*info)->size, 5);
  EXPECT_FALSE((*info)->isDirectory);
  // Absence, of the file or of its folder, is no error.
  for (const std::string& missing : {dir / "missing.log", dir / "missing\\missing.log"}) {
    const auto absent = fs.stat(missing);
    ASSERT_TRUE(absent) << absent.error().message();
    EXPECT_FALSE(absent->has_value()) << missing;
  }
}

TEST(Win32FileSystem, DirectoriesAreMadeListedAndFilesRemoved) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const std::string nested = dir / "日志/a/b";
  // All levels are made at once, and making them again is no error.
  ASSERT_FALSE(fs.makeDirectories(nested, 0755));
  EXPECT_FALSE(fs.makeDirectories(nested, 0755));  // already there
  writeFile(dir / "日志/a/file.log", "x");
  const auto entries = fs.list(dir / "日志/a");
  ASSERT_TRUE(entries);
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& entry : *entries) seen.emplace_back(entry.name, entry.isDirectory);
  // Sorted so that the check does not depend on the order of the listing.
  std::sort(seen.begin(), seen.end());
  using Entry = std::pair<std::string, bool>;
  EXPECT_THAT(seen, ElementsAre(Entry("b", true), Entry("file.log", false)));

  // A path through a regular file cannot be made, and the error starts with "mkdir ".
  EXPECT_THAT(fs.makeDirectories(dir / "日志/a/file.log/c", 0755).message(), StartsWith("mkdir "));
  EXPECT_FALSE(fs.remove(dir / "日志/a/file.log"));
  EXPECT_FALSE(exists(dir / "日志/a/file.log"));
  // Unlike stat, listing a missing directory is an error.
  EXPECT_FALSE(fs.list(dir / "missing"));
}

// False for a missing path too, since INVALID_FILE_ATTRIBUTES is checked first.
bool isReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// remove gets past the read-only attribute, yet when another handle without FILE_SHARE_DELETE
// keeps the file, it fails and leaves the file still read-only.
TEST(Win32FileSystem, RemovesReadOnlyFilesAndLeavesOneItCannotRemoveAsItWas) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const std::string removable = dir / "removable.log", held = dir / "held.log";
  for (const std::string& path : {removable, held}) ASSERT_TRUE(fs.create(path, 0444));
  ASSERT_TRUE(isReadOnly(removable));

  EXPECT_FALSE(fs.remove(removable));
  EXPECT_FALSE(exists(removable));

  // Open elsewhere without FILE_SHARE_DELETE: it cannot go, and stays read-only.
  const HANDLE other = CreateFileW(toWide(held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_THAT(fs.remove(held).message(), StartsWith("remove " + held + ": "));
  CloseHandle(other);
  EXPECT_TRUE(exists(held));
  EXPECT_TRUE(isReadOnly(held));
}

// With maxCount 30 the backups 1 to 30 minutes old stay and the 31-minute one goes; the one 31
// days old is past maxAgeDays 30. The two names that are not backup names stay read-only.
TEST(Win32BackupCleanup, ReadOnlyBackupsBeyondTheCountOrPastTheAgeAreRemoved) {
  Win32TempDir dir;
  FileSystem& fs = platformFileSystem();
  const LogFileNames names = LogFileNames::of(dir / "hexizhou.log");
  const SystemTime now = std::chrono::system_clock::now();
  // The backups of a read-only log: 31 a minute apart, and one 31 days old.
  std::vector<std::string> recent;
  for (int minutes = 1; minutes <= 31; ++minutes) {
    recent.push_back(backupFileName(names, now - std::chrono::minutes(minutes), false));
  }
  const std::string old = backupFileName(names, now - std::chrono::days(31), false);
  const std::vector<std::string> others = {"hexizhou.log", "hexizhou-old.log"};
  // {old} becomes a one-element vector, so all three groups are created alike with mode 0444.
  for (const auto& group : {recent, {old}, others}) {
    for (const std::string& name : group) ASSERT_TRUE(fs.create(dir / name, 0444)) << name;
  }

  runCleanupPass(fs, names, {.maxCount = 30, .maxAgeDays = 30}, now);

  // Index i is i + 1 minutes old, so indices 0 to 29 are the 30 newest that are kept.
  for (std::size_t i = 0; i < recent.size(); ++i) EXPECT_EQ(exists(dir / recent[i]), i < 30) << recent[i];
  EXPECT_FALSE(exists(dir / old));
  for (const std::string& name : others) EXPECT_TRUE(isReadOnly(dir / name)) << name << " is no backup: untouched";
}

RotatingFileWriter::Settings logSettings(const std::string& path) {
  return {.filePath = path, .maxSizeMB = 5, .maxBackupCount = 30, .maxAgeDays = 30};
}

// The file is 5,242,800 bytes, and a record of 79 bytes plus a line feed brings it to the limit,
// so the first write must rotate. While another handle refuses delete sharing, the rename fails
// and the record is dropped; after that handle closes, the next write rotates.
TEST(Win32RotatingFileWriter, RotationWaitsUntilNoOtherProcessHoldsTheFile) {
  Win32TempDir dir;
  const std::string path = dir / "日志/hexizhou.log";
  ASSERT_FALSE(platformFileSystem().makeDirectories(dir / "日志", 0755));
  writeFile(path, std::string(5'242'800, 'o'));
  // Held open the way another instance's writer holds it: no FILE_SHARE_DELETE.
  const HANDLE other = CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);

  // Made from settings alone, so it uses the platform file system and the writer's own clock.
  RotatingFileWriter writer(logSettings(path));
  const std::string record(79, 'r');
  const WriteResult lost = writer.Write(record + "\n");
  EXPECT_THAT(lost.error.message(), StartsWith("can't rename log file: rename " + path + ": "));
  EXPECT_EQ(lost.written, 0u);
  EXPECT_EQ(readFile(path).size(), 5'242'800u);

  CloseHandle(other);
  const WriteResult kept = writer.Write(record + "\n");
  EXPECT_FALSE(kept.error) << kept.error.message();
  EXPECT_EQ(readFile(path), record + "\n");
}

// On Win32 both writers must share the file for appending: the second opens and writes while the
// first still holds it, and neither overwrites the other.
TEST(Win32RotatingFileWriter, SecondWriterOnTheSameFileAddsItsRecordsWithoutOverwriting) {
  Win32TempDir dir;
  const std::string path = dir / "hexizhou.log";
  RotatingFileWriter first(logSettings(path));
  EXPECT_FALSE(first.Write("first 1\n").error);
  {
    RotatingFileWriter second(logSettings(path));
    EXPECT_FALSE(second.Write("second 1\n").error);
  }
  EXPECT_FALSE(first.Write("first 2\n").error);
  EXPECT_EQ(readFile(path), "first 1\nsecond 1\nfirst 2\n");
}

}  // namespace
}  // namespace hx
