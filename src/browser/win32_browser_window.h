#pragma once
// BrowserWindow: one top-level window hosting one WebView2 browser.
//
// It is made, served and destroyed on one thread (initialised as a COM
// single-threaded apartment); only requestClose may come from another. The
// object outlives its native window: once the window is gone every operation
// does nothing.

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "browser/navigation.h"
#include "platform/win32_handles.h"
#include "webview2/win32_webview2.h"

namespace hx {

class BrowserWindow final : public PageWindow, public std::enable_shared_from_this<BrowserWindow> {
 public:
  // Registers the class "webview", creates the window, shows, paints and
  // focuses it. Null when the native window cannot be created.
  static std::shared_ptr<BrowserWindow> create(const WindowParams& params);

  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;
  ~BrowserWindow() override;

  // Starts the browser and waits for it, serving the thread's messages; then
  // fits it to the window and applies the settings. When no browser can be
  // had, the window stays and explains in its client area how to get the
  // WebView2 runtime.
  StartOutcome start() override;
  void setTitle(std::string_view title) override;
  void setIcon() override;
  void navigate(std::string_view address) override;
  RunEnd run() override;
  void requestClose() override;

  HWND nativeHandle() const { return window_.get(); }
  bool gone() const { return gone_; }

 private:
  explicit BrowserWindow(const WindowParams& params);

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void onDestroy();
  void onNcDestroy();
  void onSize();
  void onMove();
  void onActivate(WPARAM wParam);
  void onPaint();

  bool beginStart();
  HRESULT onEnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT onControllerCompleted(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void subscribeToBrowserEvents();
  void applySettings();
  void fitBrowserToWindow();
  void moveFocusIntoPage();

  // Work for this window's thread: kept here, run when the posted wake-up
  // reaches the window procedure, dropped with the object if it never does.
  void queueScript(std::wstring script);
  void runQueuedScripts();

  WindowParams params_;
  DWORD thread_ = 0;

  // Released after the window, which shows it until it is destroyed.
  UniqueIcon icon_;
  UniqueWindow window_;
  // The handle requestClose posts to from any thread; null once gone.
  std::atomic<HWND> closeTarget_{nullptr};

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;

  bool ready_ = false;
  bool unavailable_ = false;  // no browser: the runtime notice is shown
  bool gone_ = false;
  bool focusWhenReady_ = false;

  std::deque<std::wstring> queuedScripts_;
};

}  // namespace hx
