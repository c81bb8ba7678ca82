// System DLLs come from the system folder only, whatever lies beside the
// program or in the working directory.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/win32_error.h"
#include "platform/win32_system_library.h"

namespace hx {
namespace {

std::wstring lowerCase(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring fileOf(HMODULE module) {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 2);
  return lowerCase(std::wstring(path, length));
}

std::wstring systemFolder() {
  wchar_t path[MAX_PATH * 2];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH * 2);
  return lowerCase(std::wstring(path, length));
}

TEST(Win32SystemLibrary, LoadsTheFileOfTheSystemFolder) {
  const Result<HMODULE> user32 = loadSystemLibrary(L"user32.dll");
  ASSERT_TRUE(user32) << user32.error().message();
  EXPECT_EQ(fileOf(*user32), systemFolder() + L"\\user32.dll");
  FreeLibrary(*user32);
}

TEST(Win32SystemLibrary, NeverLoadsAFileOfThatNameFromTheWorkingDirectory) {
  // Not a DLL at all: what a bare name finds here fails to load as such.
  const wchar_t* const name = L"hx-planted-system-library.dll";
  std::ofstream(name, std::ios::binary) << "not a DLL";
  const HMODULE bare = LoadLibraryW(name);
  const DWORD bareError = GetLastError();
  ASSERT_EQ(bare, nullptr);
  ASSERT_NE(bareError, static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "a bare name finds the file planted here";

  const Result<HMODULE> loaded = loadSystemLibrary(name);
  DeleteFileW(name);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message(), systemError(ERROR_MOD_NOT_FOUND).message());
}

}  // namespace
}  // namespace hx
