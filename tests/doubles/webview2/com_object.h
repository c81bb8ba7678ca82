#pragma once
// The stand-in's COM plumbing: a reference-counted object of one interface,
// and for each interface the stand-in serves a base whose every method
// answers E_NOTIMPL and journals the call. The objects override only what a
// host is expected to call; the rest still shows up in the journal.

#include <atomic>

#include "journal.h"
#include "webview2/win32_webview2.h"

namespace hx::fakewv {

template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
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

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // The host window a call is tied to, for the journal (none by default).
  virtual HWND journalWindow() const { return nullptr; }

  HRESULT notImplemented(const char* method) const noexcept {
    auto entry = journalCall(method, journalWindow());
    entry["result"] = "E_NOTIMPL";
    writeJournal(entry);
    return E_NOTIMPL;
  }

 private:
  // Starts at none: the creator wraps a new object in a ComPtr at once.
  std::atomic<ULONG> references_{0};
};

// The stubs are generated from the same method lists as the interfaces, so
// they sit in the same slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define HX_FAKEWV_STUB(name, params) \
  HRESULT STDMETHODCALLTYPE name params noexcept override { return this->notImplemented(#name); }
#define HX_FAKEWV_STUBBED(Interface)                        \
  class Interface##Stubs : public ComObject<Interface> {   \
   public:                                                  \
    HX_WV2_METHODS_##Interface(HX_FAKEWV_STUB)              \
  };

HX_FAKEWV_STUBBED(ICoreWebView2Environment)
HX_FAKEWV_STUBBED(ICoreWebView2Controller)
HX_FAKEWV_STUBBED(ICoreWebView2)
HX_FAKEWV_STUBBED(ICoreWebView2Settings)
HX_FAKEWV_STUBBED(ICoreWebView2WebMessageReceivedEventArgs)
HX_FAKEWV_STUBBED(ICoreWebView2PermissionRequestedEventArgs)

#undef HX_FAKEWV_STUBBED
#undef HX_FAKEWV_STUB
#pragma GCC diagnostic pop

}  // namespace hx::fakewv
