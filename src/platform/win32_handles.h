#pragma once
// One RAII owner per Win32 handle kind; copying is deleted, moving allowed.

#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace hx {

namespace detail {
template <class H, auto Close>
struct HandleDeleter {
  using pointer = H;
  void operator()(H h) const noexcept {
    if (h) Close(h);
  }
};
inline void closeKernelHandle(HANDLE h) noexcept {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}
inline void closeFindHandle(HANDLE h) noexcept {
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}
inline void closeRegistryKey(HKEY h) noexcept { RegCloseKey(h); }
inline void deleteFont(HFONT h) noexcept { DeleteObject(h); }
inline void destroyWindow(HWND h) noexcept { DestroyWindow(h); }
inline void destroyIcon(HICON h) noexcept { DestroyIcon(h); }
inline void destroyMenu(HMENU h) noexcept { DestroyMenu(h); }
inline void freeLibrary(HMODULE h) noexcept { FreeLibrary(h); }
inline void coTaskMemFree(wchar_t* p) noexcept { CoTaskMemFree(p); }
}  // namespace detail

using UniqueHandle = std::unique_ptr<void, detail::HandleDeleter<HANDLE, detail::closeKernelHandle>>;
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, detail::HandleDeleter<HWND, detail::destroyWindow>>;
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, detail::HandleDeleter<HICON, detail::destroyIcon>>;
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, detail::HandleDeleter<HMENU, detail::destroyMenu>>;
using UniqueModule =
    std::unique_ptr<std::remove_pointer_t<HMODULE>, detail::HandleDeleter<HMODULE, detail::freeLibrary>>;
using UniqueCoTaskMemString = std::unique_ptr<wchar_t, detail::HandleDeleter<wchar_t*, detail::coTaskMemFree>>;
// A FindFirstFileW search.
using UniqueFindHandle = std::unique_ptr<void, detail::HandleDeleter<HANDLE, detail::closeFindHandle>>;
// A registry key this program opened (never one of the predefined roots).
using UniqueRegistryKey =
    std::unique_ptr<std::remove_pointer_t<HKEY>, detail::HandleDeleter<HKEY, detail::closeRegistryKey>>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, detail::HandleDeleter<HFONT, detail::deleteFont>>;

// A Windows socket: an integer handle, so it has a class of its own rather
// than a unique_ptr.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET socket) : socket_(socket) {}
  UniqueSocket(UniqueSocket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      reset();
      socket_ = std::exchange(other.socket_, INVALID_SOCKET);
    }
    return *this;
  }
  ~UniqueSocket() { reset(); }

  void reset() noexcept {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  SOCKET get() const { return socket_; }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// A counted COM reference: AddRef on copy, Release on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) : p_(p) {  // takes a new reference of its own
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  // Takes over a reference that the caller holds, without adding one.
  static ComPtr adopt(T* p) {
    ComPtr adopted;
    adopted.p_ = p;
    return adopted;
  }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // For out-parameters: releases what is held and gives the slot.
  T** put() {
    *this = ComPtr();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace hx
