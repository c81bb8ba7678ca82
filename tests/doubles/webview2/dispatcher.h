#pragma once
// Work the stand-in finishes later on the calling thread, from within that
// thread's own message dispatch, the way the real runtime completes its
// asynchronous calls: a hidden message window of this DLL on the thread
// receives a posted message (no delay) or a timer (a delay).

#include <windows.h>

#include <functional>

namespace hx::fakewv {

// Runs `task` on this thread once the thread's loop dispatches messages and
// `delayMs` has passed. Returns false when nothing could be scheduled.
bool runLaterOnThisThread(std::function<void()> task, DWORD delayMs);

// This DLL's module handle, for its window classes.
HINSTANCE thisModule();

}  // namespace hx::fakewv
