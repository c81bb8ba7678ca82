#pragma once
// The stand-in's COM plumbing: for each interface the stand-in serves, a base
// whose every method answers E_NOTIMPL and journals the call. Reference
// counting and QueryInterface are the program's own (platform/win32_com_object.h).
// The objects override only what a host is expected to call; the rest still
// shows up in the journal.

#include "journal.h"
#include "platform/win32_com_object.h"
#include "webview2/win32_webview2.h"

namespace hx::fakewv {

template <class Interface>
class JournalledObject : public ComObject<Interface> {
 protected:
  // The host window a call is tied to, for the journal (none by default).
  virtual HWND journalWindow() const { return nullptr; }

  HRESULT notImplemented(const char* method) const noexcept {
    auto entry = journalCall(method, journalWindow());
    entry["result"] = "E_NOTIMPL";
    writeJournal(entry);
    return E_NOTIMPL;
  }
};

// The stubs are generated from the same method lists as the interfaces, so
// they sit in the same slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define HX_FAKEWV_STUB(name, params) \
  HRESULT STDMETHODCALLTYPE name params noexcept override { return this->notImplemented(#name); }
#define HX_FAKEWV_STUBBED(Interface)                             \
  class Interface##Stubs : public JournalledObject<Interface> { \
   public:                                                       \
    HX_WV2_METHODS_##Interface(HX_FAKEWV_STUB)                   \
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
