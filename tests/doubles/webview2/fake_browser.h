/*
 * Declares the COM objects handed to a host, each built on a stubs base and each naming, through
 * journalWindow, the host window it belongs to. FakeEnvironment turns a host window into a
 * controller. The controller's FakeCore holds the browser's state: the host and page windows, the
 * last address, the two settings flags and the event subscriptions. FakeController and
 * FakeSettings hold the core by ComPtr and act on its window and flags, while the two event-args
 * classes hold only the host window and what the event carries. The page window reaches back into
 * the core through pageDestroyed and the raise methods.
 */
#pragma once
// The stand-in's browser objects. One FakeCore per controller owns the page
// window shown in the host window; the controller and settings objects act
// on it. Everything runs on the host's thread, the thread that created the
// controller, as with the real runtime.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com_object.h"
#include "platform/win32_handles.h"

namespace hx::fakewv {

// Only controller creation is overridden. It completes later with a FakeController or with a
// failure code.
class FakeEnvironment final : public ICoreWebView2EnvironmentStubs {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept override;
};

class FakeCore final : public ICoreWebView2Stubs {
 public:
  // A browser whose page window sits in `host`; null when the window cannot
  // be made.
  static ComPtr<FakeCore> create(HWND host);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) noexcept override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) noexcept override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) noexcept override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) noexcept override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) noexcept override;
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) noexcept override;

  HWND host() const { return host_; }
  HWND page() const { return page_; }
  const std::wstring& address() const { return address_; }
  // Both flags start true and are written by FakeSettings; the page window repaints after a change
  // so that it shows them.
  bool devToolsEnabled = true;
  bool contextMenusEnabled = true;

  // For the page window: the page window is gone.
  void pageDestroyed() { page_ = nullptr; }
  // For the page window: a test asked for an event.
  void raiseWebMessage(const std::wstring& text);
  void raisePermissionRequest(const std::wstring& uri);

 private:
  // The constructor is private, so a core comes only from create, which also makes its page
  // window.
  explicit FakeCore(HWND host) : host_(host) {}
  HWND journalWindow() const override { return host_; }

  // Token and handler pairs kept in the order they were added; handlers are invoked in that order.
  template <class Handler>
  using Subscriptions = std::vector<std::pair<std::int64_t, ComPtr<Handler>>>;

  HWND host_;
  // Null until create makes the page window, and null again after pageDestroyed; the methods that
  // touch the window check it first.
  HWND page_ = nullptr;
  // The last URI passed to Navigate, kept even while there is no page window.
  std::wstring address_;
  Subscriptions<ICoreWebView2WebMessageReceivedEventHandler> webMessageHandlers_;
  Subscriptions<ICoreWebView2PermissionRequestedEventHandler> permissionHandlers_;
  // One counter serves both event kinds, so no two registrations on a core share a token. The
  // first token is 1.
  std::int64_t nextToken_ = 1;
  // Ids handed to document-script completions as text: 1, 2, 3 and so on.
  int nextScriptId_ = 1;
};

class FakeController final : public ICoreWebView2ControllerStubs {
 public:
  // Shares the core with any other holders, so the core's page window and flags stay reachable
  // through the controller.
  explicit FakeController(ComPtr<FakeCore> core) : core_(std::move(core)) {}

  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() noexcept override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) noexcept override;

 private:
  HWND journalWindow() const override { return core_->host(); }
  ComPtr<FakeCore> core_;
};

// Holds no settings of its own; each setter writes the core's flags.
class FakeSettings final : public ICoreWebView2SettingsStubs {
 public:
  explicit FakeSettings(ComPtr<FakeCore> core) : core_(std::move(core)) {}

  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) noexcept override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) noexcept override;

 private:
  HWND journalWindow() const override { return core_->host(); }
  ComPtr<FakeCore> core_;
};

class FakeWebMessageArgs final : public ICoreWebView2WebMessageReceivedEventArgsStubs {
 public:
  // Copies the message text, so the args stay valid whatever happens to the caller's string.
  FakeWebMessageArgs(HWND host, std::wstring text) : host_(host), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) noexcept override;

 private:
  HWND journalWindow() const override { return host_; }
  HWND host_;
  std::wstring text_;
};

// put_State only journals what the handler chose; the state has no other effect.
class FakePermissionArgs final : public ICoreWebView2PermissionRequestedEventArgsStubs {
 public:
  explicit FakePermissionArgs(HWND host) : host_(host) {}
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) noexcept override;

 private:
  HWND journalWindow() const override { return host_; }
  HWND host_;
};

}  // namespace hx::fakewv
