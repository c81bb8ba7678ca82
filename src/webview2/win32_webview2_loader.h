#pragma once
// Starts the WebView2 runtime's environment without a loader library linked
// in. Two routes, tried in this order:
//  1. WebView2Loader.dll in the executable's own folder, loaded by full path
//     only, and its CreateCoreWebView2EnvironmentWithOptions;
//  2. the built-in loader: the installed runtime's folder from the registry
//     (HKLM 32-bit view, HKLM native view, HKCU), its engine DLL
//     <folder>\EBWebView\<x86|x64|arm64>\EmbeddedBrowserWebView.dll and that
//     DLL's CreateWebViewEnvironmentWithOptionsInternal.
// A loader DLL beside the program that cannot be loaded, or lacks its entry,
// falls through to the built-in route. A library once loaded stays loaded for
// the life of the process: the objects it hands out must outlive every use.
//
// The completion handler is invoked later, on the calling thread, from within
// that thread's message dispatch (the runtime posts to the thread's queue).

#include "platform/error.h"
#include "webview2/win32_webview2.h"

namespace hx {

// The HRESULT the reached entry returned, or an Error naming why no entry
// could be reached (no loader beside the program and no usable installed
// runtime). Use this form to tell "not reachable" from "the runtime refused".
[[nodiscard]] Result<HRESULT> startWebView2Environment(
    PCWSTR userDataFolder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Flat form: the entry's HRESULT, or HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
// when no entry could be reached.
[[nodiscard]] HRESULT createWebView2Environment(
    PCWSTR userDataFolder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace hx
