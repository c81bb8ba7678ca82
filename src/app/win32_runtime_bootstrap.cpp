#include "app/win32_runtime_bootstrap.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32_handles.h"

namespace hx {
namespace {

// The null device, inheritable so that it can become the child's streams.
UniqueHandle openNullDevice() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                         OPEN_EXISTING, 0, nullptr);
  return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Deletes an initialised attribute list; its storage is owned elsewhere.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const { DeleteProcThreadAttributeList(list); }
};
using InitialisedAttributeList =
    std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// Starts the installer with only the null device inherited. Returns the
// process handle, or null when it could not be started.
UniqueHandle startInstaller() {
  // The application name is the path itself, so CreateProcessW resolves it
  // against the working directory and searches no other folder.
  std::wstring commandLine = kInstallerPath;
  UniqueHandle null = openNullDevice();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = 0;
  BOOL inherit = FALSE;
  std::vector<unsigned char> attributeStorage;
  InitialisedAttributeList attributes;  // after its storage: deleted before the storage is freed
  HANDLE inheritList[1] = {null.get()};
  if (null) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = null.get();
    inherit = TRUE;
    // Restrict inheritance to the null device: nothing else of ours, the
    // single-instance socket above all, may reach the installer.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeStorage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      attributes.reset(list);
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritList, sizeof inheritList,
                                    nullptr, nullptr)) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      }
    }
  }

  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(kInstallerPath, commandLine.data(), nullptr, nullptr, inherit, flags, nullptr,
                                      nullptr, &startup.StartupInfo, &process);
  if (!started) return UniqueHandle();
  const UniqueHandle thread(process.hThread);  // not needed
  return UniqueHandle(process.hProcess);
}

}  // namespace

void runWebView2Installer() {
  if (UniqueHandle process = startInstaller()) WaitForSingleObject(process.get(), INFINITE);
}

}  // namespace hx
