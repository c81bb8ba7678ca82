#pragma once
// COM handler objects of our own for the WebView2 callbacks: on the program's
// COM object base, forwarding Invoke to a C++ callable. Nothing unwinds into
// the runtime: a throwing callable yields E_FAIL.

#include <functional>
#include <utility>

#include "platform/win32_com_object.h"
#include "platform/win32_handles.h"
#include "webview2/win32_webview2.h"

namespace hx {

template <class Interface, class... Args>
class ComHandler final : public ComObject<Interface> {
 public:
  using Callback = std::function<HRESULT(Args...)>;

  // The new object's only reference goes to the returned pointer.
  static ComPtr<Interface> make(Callback callback) {
    return ComPtr<Interface>::adopt(new ComHandler(std::move(callback)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override {
    try {
      return callback_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  explicit ComHandler(Callback callback) : callback_(std::move(callback)) {}

  Callback callback_;
};

using EnvironmentCompletedHandler =
    ComHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    ComHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using WebMessageReceivedHandler =
    ComHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using PermissionRequestedHandler = ComHandler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                                              ICoreWebView2PermissionRequestedEventArgs*>;
using ExecuteScriptCompletedHandler = ComHandler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using AddScriptCompletedHandler =
    ComHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;

}  // namespace hx
