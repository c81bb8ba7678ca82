#include "browser/win32_message_loop.h"

#include <windows.h>

namespace hx {

// Loops on one thread
// ------------------
// A browser window's start-up wait and its run loop take every message of
// the thread. The tray's handlers run inside the tray's loop and open windows
// there; a further click arrives inside that window's wait or loop, and its
// request hands the next window to the request already running on the thread
// instead of running a loop of its own deeper down (see navigation.cpp).
// Hence:
//
// * A window's end is a flag of that window, not the thread's quit message.
//   Its WM_DESTROY marks it gone, and each wait or loop runs only while its
//   own window is not gone (and, for the wait, its browser not yet ready),
//   testing that before it takes each message. WM_DESTROY also wakes the
//   thread (a WM_NULL thread message) for the case where the destruction came
//   from a message sent by another thread, which GetMessageW handles without
//   returning.
// * WM_QUIT means only the end of the program (the tray's quit). Whichever
//   wait or loop takes it ends, and posts it again with the same exit code,
//   so each loop further out ends in turn, down to the tray's own.
// * Replacing a window only asks the old one to close (WM_CLOSE, posted);
//   whichever loop serves that message destroys it, and the request running
//   on the thread then goes on with the new window.
LoopEnd serveMessagesUntil(const std::function<bool()>& finished, DialogKeys dialogKeys) {
  MSG msg;
  while (!finished()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) return LoopEnd::finished;  // only for invalid arguments
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return LoopEnd::quit;
    }
    if (dialogKeys == DialogKeys::yes) {
      const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
      if (root && IsDialogMessageW(root, &msg)) continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return LoopEnd::finished;
}

void wakeMessageLoops() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

}  // namespace hx
