#pragma once
// The stand-in's visible page: a child of the host window that paints the
// address it was told in big letters (so a screenshot shows which page a
// window is on), follows put_Bounds, takes the focus, and accepts the test
// requests of protocol.h.

#include <windows.h>

namespace hx::fakewv {

class FakeCore;

// The page window holds a reference on `core` until it is destroyed (with
// the host window, at the latest).
HWND createPageWindow(HWND host, FakeCore* core);

}  // namespace hx::fakewv
