#pragma once
// What a test-side tool needs to reach a stand-in browser from outside: the
// class of the child window the stand-in puts in each host window, and the
// WM_COPYDATA requests that window accepts.

#include <windows.h>

namespace hx::fakewv {

// One per controller, a child of the host window; its window text is the
// address the host last navigated to.
inline constexpr wchar_t kPageWindowClass[] = L"HxFakeWebView2Page";

// COPYDATASTRUCT::dwData values. lpData holds UTF-16 text (cbData bytes, no
// terminator needed). The window copies it and raises the event later from
// the host thread's message loop, as the real runtime does, so the sender
// never waits for the host's handlers.
enum Request : ULONG_PTR {
  kRaiseWebMessage = 0x48580001,         // text: the message the page posts
  kRaisePermissionRequest = 0x48580002,  // text: the requesting page's address (may be empty)
};

}  // namespace hx::fakewv
