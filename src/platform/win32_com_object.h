#pragma once
// The base of the COM objects we implement: reference counting and
// QueryInterface for IUnknown and the one interface the object implements.
// A new object starts with one reference, its creator's; makeComObject hands
// that reference to a ComPtr, and a method that returns a new object through
// an out-parameter hands it to the caller.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

#include "platform/win32_handles.h"

namespace hx {

template <class Interface>
class ComObject : public Interface {
 public:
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

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A new object whose one reference the returned pointer holds.
template <class Object, class... Args>
ComPtr<Object> makeComObject(Args&&... args) {
  return ComPtr<Object>::adopt(new Object(std::forward<Args>(args)...));
}

}  // namespace hx
