#include "webview2/win32_webview2_loader.h"

#include <string>
#include <vector>

#include "platform/win32_executable_path.h"
#include "platform/win32_handles.h"

namespace hx {
namespace {

constexpr wchar_t kLoaderFileName[] = L"WebView2Loader.dll";
constexpr wchar_t kRuntimeClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kRuntimeFolderValue[] = L"EBWebView";

// The engine DLL matches the process, not the machine.
#if defined(__x86_64__) || defined(_M_X64)
constexpr wchar_t kEngineArch[] = L"x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr wchar_t kEngineArch[] = L"arm64";
#else
constexpr wchar_t kEngineArch[] = L"x86";
#endif

std::wstring executableFolder() {
  const std::wstring path = executablePath();
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Loads exactly the file named, never searching for it; its own imports are
// looked for beside it first. Deliberately never freed (see the header).
HMODULE loadByFullPath(const std::wstring& path) {
  if (!isFile(path)) return nullptr;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <class Fn>
Fn entryOf(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

std::wstring readRuntimeFolder(HKEY root, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, kRuntimeClientStateKey, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return {};
  const UniqueRegistryKey key(opened);
  std::wstring folder;
  DWORD bytes = 0;
  if (RegGetValueW(key.get(), nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
      bytes > sizeof(wchar_t)) {
    folder.resize(bytes / sizeof(wchar_t));
    if (RegGetValueW(key.get(), nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, folder.data(), &bytes) ==
        ERROR_SUCCESS) {
      folder.resize(wcsnlen(folder.c_str(), folder.size()));
    } else {
      folder.clear();
    }
  }
  return folder;
}

// Where the runtime's updater registers it, machine-wide (written from a
// 32-bit process, so the 32-bit view first) and then per user.
std::vector<std::wstring> registeredRuntimeFolders() {
  std::vector<std::wstring> folders;
  for (const auto& [root, view] : {std::pair{HKEY_LOCAL_MACHINE, REGSAM{KEY_WOW64_32KEY}},
                                   std::pair{HKEY_LOCAL_MACHINE, REGSAM{0}}, std::pair{HKEY_CURRENT_USER, REGSAM{0}}}) {
    if (auto folder = readRuntimeFolder(root, view); !folder.empty()) folders.push_back(std::move(folder));
  }
  return folders;
}

CreateCoreWebView2EnvironmentWithOptionsFn loaderBesideProgram() {
  const std::wstring folder = executableFolder();
  if (folder.empty()) return nullptr;
  return entryOf<CreateCoreWebView2EnvironmentWithOptionsFn>(
      loadByFullPath(folder + L'\\' + kLoaderFileName), "CreateCoreWebView2EnvironmentWithOptions");
}

// The first registration whose engine DLL loads and has the entry wins, so a
// stale machine-wide entry does not hide a working per-user install.
CreateWebViewEnvironmentWithOptionsInternalFn installedRuntimeEntry() {
  for (std::wstring folder : registeredRuntimeFolders()) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const std::wstring engine = folder + L"\\EBWebView\\" + kEngineArch + L"\\EmbeddedBrowserWebView.dll";
    if (auto entry = entryOf<CreateWebViewEnvironmentWithOptionsInternalFn>(
            loadByFullPath(engine), "CreateWebViewEnvironmentWithOptionsInternal")) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

Result<HRESULT> startWebView2Environment(PCWSTR userDataFolder,
                                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (auto create = loaderBesideProgram()) return create(nullptr, userDataFolder, nullptr, handler);
  // checkRunningInstance TRUE and runtime type 0 (the installed runtime), as
  // the SDK's own loader calls it.
  if (auto createInternal = installedRuntimeEntry()) return createInternal(TRUE, 0, userDataFolder, nullptr, handler);
  return fail("no WebView2 loader beside the program and no installed WebView2 runtime found");
}

HRESULT createWebView2Environment(PCWSTR userDataFolder,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return startWebView2Environment(userDataFolder, handler).value_or(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace hx
