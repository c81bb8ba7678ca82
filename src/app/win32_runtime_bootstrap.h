#pragma once
// Runs the WebView2 runtime installer shipped beside the program and waits
// for it. Nothing is reported, whatever happens.

namespace hx {

inline constexpr wchar_t kInstallerPath[] = L"./Webview2Setup.exe";

void runWebView2Installer();

}  // namespace hx
