#pragma once
// COM handler objects of our own for the WebView2 callbacks: reference
// counted, answering QueryInterface for IUnknown and their one interface,
// forwarding Invoke to a C++ callable. Nothing unwinds into the runtime: a
// throwing callable yields E_FAIL.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>

#include "platform/win32_handles.h"
#include "webview2/win32_webview2.h"

namespace hx {

template <class Interface, class... Args>
class ComHandler final : public Interface {
 public:
  using Callback = std::function<HRESULT(Args...)>;

  // The new object's only reference goes to the returned pointer.
  static ComPtr<Interface> make(Callback callback) {
    ComPtr<Interface> made(new ComHandler(std::move(callback)));
    made->Release();  // ComPtr took a reference of its own
    return made;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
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
  ~ComHandler() = default;

  std::atomic<ULONG> references_{1};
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
