#include "browser/win32_browser_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "browser/page_bridge.h"
#include "browser/user_data_folder.h"
#include "browser/win32_message_loop.h"
#include "browser/win32_runtime_notice.h"
#include "browser/win32_window_icon.h"
#include "log/logger.h"
#include "platform/standard_streams.h"
#include "platform/win32_executable_path.h"
#include "platform/win32_utf.h"
#include "webview2/win32_com_handler.h"
#include "webview2/win32_webview2_loader.h"

namespace hx {

namespace {

constexpr wchar_t kClassName[] = L"webview";

// Private messages of the window.
enum PrivateMessage : UINT {
  kRunQueuedScripts = WM_APP,  // the bridge's replies are waiting
};

void registerWindowClass(HINSTANCE module, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kClassName;
  // Fails once the class exists, which changes nothing.
  RegisterClassExW(&windowClass);
}

// Centred on the primary screen; a screen smaller than the window keeps the
// window's top-left corner on it instead of placing it far off-screen.
int centredOffset(int screen, int window) { return std::max(0, (screen - window) / 2); }

std::wstring environmentVariable(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n < value.size()) {
      value.resize(n);  // 0 when unset
      return value;
    }
    value.resize(n);  // n counts the terminator when the buffer was too small
  }
}

// AppData joined with the executable's file name; empty when the
// executable's path cannot be read.
std::wstring defaultUserDataFolderOfProcess() {
  const std::wstring path = executablePath();
  if (path.empty()) return {};
  return defaultUserDataFolder(environmentVariable(L"AppData"), path);
}

// A setting the host cannot make leaves the window in a state it must not
// run in; the process ends with a fatal record.
void endForSettings(const char* what, HRESULT result) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed: E=%08lx", what, static_cast<unsigned long>(result));
  writeStandardError(std::string(text) + "\n");
  appLog.Fatal(text);
}

template <class Handler>
auto ignoringCompletion() {
  return Handler::make([](HRESULT, LPCWSTR) { return S_OK; });
}

}  // namespace

BrowserWindow::BrowserWindow(const WindowParams& params) : params_(params), thread_(GetCurrentThreadId()) {}

std::shared_ptr<BrowserWindow> BrowserWindow::create(const WindowParams& params) {
  std::shared_ptr<BrowserWindow> self(new BrowserWindow(params));
  const HINSTANCE module = GetModuleHandleW(nullptr);
  registerWindowClass(module, &BrowserWindow::windowProcedure);

  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (params.centred) {
    x = centredOffset(GetSystemMetrics(SM_CXSCREEN), params.width);
    y = centredOffset(GetSystemMetrics(SM_CYSCREEN), params.height);
  }
  // No creation data: messages sent during creation get default processing,
  // the procedure reaches the object only once it is attached below.
  const HWND window = CreateWindowExW(0, kClassName, toWide(params.title).c_str(), WS_OVERLAPPEDWINDOW, x, y,
                                      params.width, params.height, nullptr, nullptr, module, nullptr);
  if (!window) return nullptr;
  self->window_.reset(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  self->closeTarget_ = window;

  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetFocus(window);
  return self;
}

BrowserWindow::~BrowserWindow() {
  const HWND window = window_.get();
  if (!window) return;
  // Detach first, so no late message reaches a dying object.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  // Only the owning thread can destroy the window; elsewhere it is left to
  // that thread's end.
  if (GetCurrentThreadId() != thread_) (void)window_.release();
}

// ---- starting the browser --------------------------------------------------

StartOutcome BrowserWindow::start() {
  if (gone_) return StartOutcome::ended;
  if (!beginStart()) unavailable_ = true;

  if (serveMessagesUntil([this] { return ready_ || unavailable_ || gone_; }, DialogKeys::no) == LoopEnd::quit) {
    return StartOutcome::quit;
  }
  if (gone_) return StartOutcome::ended;
  if (unavailable_) {
    InvalidateRect(window_.get(), nullptr, TRUE);
    return StartOutcome::unavailable;
  }
  fitBrowserToWindow();
  applySettings();
  return StartOutcome::ready;
}

bool BrowserWindow::beginStart() {
  const std::wstring folder =
      params_.userDataFolder.empty() ? defaultUserDataFolderOfProcess() : toWide(params_.userDataFolder);
  if (folder.empty()) return false;

  auto handler = EnvironmentCompletedHandler::make(
      [weak = weak_from_this()](HRESULT result, ICoreWebView2Environment* environment) {
        const auto self = weak.lock();
        return self ? self->onEnvironmentCompleted(result, environment) : S_OK;
      });
  const Result<HRESULT> started = startWebView2Environment(folder.c_str(), handler.get());
  if (!started) {
    writeStandardError("Cannot start the browser: " + started.error().message() + "\n");
    return false;
  }
  if (*started != S_OK) {
    char line[32];
    std::snprintf(line, sizeof line, "Result: %08lx\n", static_cast<unsigned long>(*started));
    writeStandardError(line);
    return false;
  }
  return true;
}

HRESULT BrowserWindow::onEnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment) {
  if (gone_) return S_OK;
  if (FAILED(result) || !environment) {
    unavailable_ = true;
    return S_OK;
  }
  environment_ = environment;
  auto handler =
      ControllerCompletedHandler::make([weak = weak_from_this()](HRESULT result, ICoreWebView2Controller* controller) {
        const auto self = weak.lock();
        return self ? self->onControllerCompleted(result, controller) : S_OK;
      });
  if (FAILED(environment_->CreateCoreWebView2Controller(window_.get(), handler.get()))) unavailable_ = true;
  return S_OK;
}

HRESULT BrowserWindow::onControllerCompleted(HRESULT result, ICoreWebView2Controller* controller) {
  if (gone_) return S_OK;
  ComPtr<ICoreWebView2> webView;
  if (FAILED(result) || !controller || FAILED(controller->get_CoreWebView2(webView.put())) || !webView) {
    unavailable_ = true;
    return S_OK;
  }
  controller_ = controller;
  webView_ = webView;
  subscribeToBrowserEvents();
  ready_ = true;
  if (focusWhenReady_) moveFocusIntoPage();
  const std::wstring script = toWide(kPageBridgeDocumentScript);
  webView_->AddScriptToExecuteOnDocumentCreated(script.c_str(), ignoringCompletion<AddScriptCompletedHandler>().get());
  return S_OK;
}

// Every other browser event, and the accelerator keys, stay with the
// runtime's defaults.
void BrowserWindow::subscribeToBrowserEvents() {
  EventRegistrationToken token{};
  auto onMessage = WebMessageReceivedHandler::make(
      [weak = weak_from_this()](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        const auto self = weak.lock();
        return self && args ? self->onWebMessage(args) : S_OK;
      });
  webView_->add_WebMessageReceived(onMessage.get(), &token);

  // The runtime's own prompt decides: clipboard, camera, location and the rest.
  auto onPermission =
      PermissionRequestedHandler::make([](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return args ? args->put_State(COREWEBVIEW2_PERMISSION_STATE_DEFAULT) : S_OK;
      });
  webView_->add_PermissionRequested(onPermission.get(), &token);
}

void BrowserWindow::applySettings() {
  ComPtr<ICoreWebView2Settings> settings;
  const HRESULT got = webView_->get_Settings(settings.put());
  if (FAILED(got) || !settings) return endForSettings("Getting the browser's settings", FAILED(got) ? got : E_POINTER);
  const BOOL enabled = params_.debug ? TRUE : FALSE;
  if (const HRESULT hr = settings->put_AreDefaultContextMenusEnabled(enabled); FAILED(hr))
    return endForSettings("Setting AreDefaultContextMenusEnabled", hr);
  if (const HRESULT hr = settings->put_AreDevToolsEnabled(enabled); FAILED(hr))
    return endForSettings("Setting AreDevToolsEnabled", hr);
}

// ---- the page bridge ---------------------------------------------------------

HRESULT BrowserWindow::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR received = nullptr;
  const HRESULT got = args->TryGetWebMessageAsString(&received);
  const UniqueCoTaskMemString text(received);  // freed after the text went back
  if (FAILED(got) || !text || !webView_) return S_OK;

  const PageMessageAnswer answer = answerPageMessage(toUtf8(text.get()));
  if (answer.replyScript) queueScript(toWide(*answer.replyScript));
  if (answer.diagnostic) writeStandardError(*answer.diagnostic + "\n");
  webView_->PostWebMessageAsString(text.get());
  return S_OK;
}

void BrowserWindow::queueScript(std::wstring script) {
  queuedScripts_.push_back(std::move(script));
  PostMessageW(window_.get(), kRunQueuedScripts, 0, 0);
}

void BrowserWindow::runQueuedScripts() {
  auto scripts = std::exchange(queuedScripts_, {});
  if (!webView_) return;
  for (const std::wstring& script : scripts) {
    // Its completion is not awaited.
    webView_->ExecuteScript(script.c_str(), ignoringCompletion<ExecuteScriptCompletedHandler>().get());
  }
}

// ---- operations ----------------------------------------------------------------

void BrowserWindow::setTitle(std::string_view title) {
  if (window_) SetWindowTextW(window_.get(), toWide(title).c_str());
}

void BrowserWindow::setIcon() {
  if (window_) icon_ = SetWindowIconEmbed(window_.get());
}

void BrowserWindow::navigate(std::string_view address) {
  if (webView_) webView_->Navigate(toWide(address).c_str());
}

RunEnd BrowserWindow::run() {
  return serveMessagesUntil([this] { return gone_; }, DialogKeys::yes) == LoopEnd::quit ? RunEnd::quit : RunEnd::gone;
}

void BrowserWindow::requestClose() {
  // Fails harmlessly when the window has just gone.
  if (const HWND window = closeTarget_.load()) PostMessageW(window, WM_CLOSE, 0, 0);
}

void BrowserWindow::fitBrowserToWindow() {
  RECT client{};
  if (controller_ && GetClientRect(window_.get(), &client)) controller_->put_Bounds(client);
}

void BrowserWindow::moveFocusIntoPage() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// ---- window procedure ----------------------------------------------------------

LRESULT CALLBACK BrowserWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* self = reinterpret_cast<BrowserWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->handleMessage(message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT BrowserWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.get();
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      onDestroy();
      return 0;
    case WM_NCDESTROY:
      onNcDestroy();
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
      onSize();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      onMove();
      return 0;
    case WM_ACTIVATE:
      onActivate(wParam);
      return 0;
    case WM_NCLBUTTONDOWN:
      SetFocus(window);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT:
      if (!unavailable_) return DefWindowProcW(window, message, wParam, lParam);
      onPaint();
      return 0;
    case kRunQueuedScripts:
      runQueuedScripts();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void BrowserWindow::onDestroy() {
  // The window's end ends its own wait or loop (see win32_message_loop.cpp),
  // not the thread's: no quit message.
  gone_ = true;
  closeTarget_ = nullptr;
  queuedScripts_.clear();
  webView_ = {};
  controller_ = {};
  environment_ = {};
  wakeMessageLoops();
}

void BrowserWindow::onNcDestroy() {
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  (void)window_.release();  // destroyed by now
  // Nothing shows the icon any more; the object itself may live on as
  // mainWebView for as long as the program runs.
  icon_.reset();
}

void BrowserWindow::onSize() {
  fitBrowserToWindow();
  // The notice is laid out for the client area: redraw all of it.
  if (unavailable_) InvalidateRect(window_.get(), nullptr, TRUE);
}

void BrowserWindow::onMove() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void BrowserWindow::onActivate(WPARAM wParam) {
  if (wParam == 0 || !params_.autoFocus) return;
  if (controller_) {
    moveFocusIntoPage();
  } else {
    focusWhenReady_ = true;
  }
}

void BrowserWindow::onPaint() {
  PAINTSTRUCT paint;
  if (const HDC dc = BeginPaint(window_.get(), &paint)) {
    paintRuntimeNotice(window_.get(), dc);
    EndPaint(window_.get(), &paint);
  }
}

}  // namespace hx
