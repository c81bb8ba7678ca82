/*
 * Joins the AppData path and the executable's file name with one backslash, adding none when
 * AppData already ends in either separator.
 */
#include "browser/user_data_folder.h"

namespace hx {

std::wstring defaultUserDataFolder(std::wstring_view appData, std::wstring_view modulePath) {
  // Windows paths may use either separator.
  const auto slash = modulePath.find_last_of(L"\\/");
  const std::wstring_view fileName = slash == std::wstring_view::npos ? modulePath : modulePath.substr(slash + 1);
  if (appData.empty()) return std::wstring(fileName);

  std::wstring folder(appData);
  // The empty case returned above, so back() is valid: for example, L"C:\\Data" with
  // L"D:\\bin\\app.exe" gives L"C:\\Data\\app.exe".
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  folder += fileName;
  return folder;
}

}  // namespace hx
