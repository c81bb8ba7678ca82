// The portable helper of the browser window: the default user-data folder.

#include <gtest/gtest.h>

#include <string>

#include "browser/user_data_folder.h"

namespace hx {
namespace {

TEST(DefaultUserDataFolder, IsAppDataJoinedWithTheExecutablesFileName) {
  struct Case {
    const wchar_t* appData;
    const wchar_t* modulePath;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Apps\\shell.exe", L"C:\\Users\\u\\AppData\\Roaming\\shell.exe"},
      {L"C:\\Users\\u\\AppData\\Roaming\\", L"C:\\Apps\\shell.exe", L"C:\\Users\\u\\AppData\\Roaming\\shell.exe"},
      {L"D:\\data", L"\\\\?\\C:\\Program Files\\hexizhou\\hexizhou.exe", L"D:\\data\\hexizhou.exe"},
      {L"D:\\data", L"C:/mixed/separators/app.exe", L"D:\\data\\app.exe"},
      {L"", L"C:\\Apps\\shell.exe", L"shell.exe"},  // AppData unset or empty: a relative path
      {L"", L"shell.exe", L"shell.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaultUserDataFolder(c.appData, c.modulePath), c.folder)
        << "module " << std::wstring(c.modulePath).size();
  }
}

}  // namespace
}  // namespace hx
