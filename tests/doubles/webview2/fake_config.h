#pragma once
// The stand-in's knobs, read from environment variables at each use so that
// a test can change them between calls in one process.

#include <windows.h>

#include <optional>
#include <string>

namespace hx::fakewv {

// HX_FAKE_WEBVIEW2_JOURNAL: the journal file; empty when unset.
std::wstring journalPath();

// HX_FAKE_WEBVIEW2_DELAY_MS: delay before each asynchronous completion; 0
// when unset.
DWORD completionDelayMs();

// The step a test can make fail, each with its own variable holding the
// HRESULT to fail with (e.g. 0x80004005).
enum class FailPoint {
  kLoader,           // HX_FAKE_WEBVIEW2_FAIL_LOADER: both entries return it
  kEnvironment,      // HX_FAKE_WEBVIEW2_FAIL_ENVIRONMENT: environment completion reports it
  kController,       // HX_FAKE_WEBVIEW2_FAIL_CONTROLLER: controller completion reports it
  kSettings,         // HX_FAKE_WEBVIEW2_FAIL_SETTINGS: get_Settings returns it
  kDevTools,         // HX_FAKE_WEBVIEW2_FAIL_DEVTOOLS: put_AreDevToolsEnabled returns it
  kContextMenus,     // HX_FAKE_WEBVIEW2_FAIL_CONTEXTMENUS: put_AreDefaultContextMenusEnabled returns it
};

// The failure asked for at that point, if any (an unset, empty or zero value
// asks for none).
std::optional<HRESULT> failureAt(FailPoint point);

}  // namespace hx::fakewv
