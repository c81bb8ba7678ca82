/*
 * Reads each knob from the process environment on every call, turning the text into a path, a
 * delay or a failure code.
 */
#include "fake_config.h"

#include <cwchar>

namespace hx::fakewv {
namespace {

std::wstring environmentVariable(const wchar_t* name) {
  // With no buffer, the call returns the size needed including the terminator, or 0 when the
  // variable is unset. The second call returns the length without the terminator, so the resize
  // drops it.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Decimal or 0x-prefixed hexadecimal.
unsigned long numberVariable(const wchar_t* name) {
  const std::wstring value = environmentVariable(name);
  // Base 0 lets wcstoul read the prefix; text that does not start with a number yields 0.
  return value.empty() ? 0 : std::wcstoul(value.c_str(), nullptr, 0);
}

const wchar_t* variableOf(FailPoint point) {
  switch (point) {
    case FailPoint::kLoader: return L"HX_FAKE_WEBVIEW2_FAIL_LOADER";
    case FailPoint::kEnvironment: return L"HX_FAKE_WEBVIEW2_FAIL_ENVIRONMENT";
    case FailPoint::kController: return L"HX_FAKE_WEBVIEW2_FAIL_CONTROLLER";
    case FailPoint::kSettings: return L"HX_FAKE_WEBVIEW2_FAIL_SETTINGS";
    case FailPoint::kDevTools: return L"HX_FAKE_WEBVIEW2_FAIL_DEVTOOLS";
    case FailPoint::kContextMenus: return L"HX_FAKE_WEBVIEW2_FAIL_CONTEXTMENUS";
  }
  return L"";
}

}  // namespace

std::wstring journalPath() { return environmentVariable(L"HX_FAKE_WEBVIEW2_JOURNAL"); }

DWORD completionDelayMs() { return numberVariable(L"HX_FAKE_WEBVIEW2_DELAY_MS"); }

std::optional<HRESULT> failureAt(FailPoint point) {
  // The unsigned value is reinterpreted as an HRESULT: 0x80004005 reads as 2147500037 and becomes
  // E_FAIL, while 0 means no failure.
  const auto code = static_cast<HRESULT>(numberVariable(variableOf(point)));
  if (code == S_OK) return std::nullopt;
  return code;
}

}  // namespace hx::fakewv
