#pragma once
// Ends the process at once with a status: no exit handlers, no static
// destructors and, on Windows, no DLL detach notifications. Threads still
// running (the HTTP service, the log clean-up, a browser window's loop) may
// hold the loader lock or a library's own lock; waiting on those at exit can
// hang, so nothing waits.

namespace hx {

[[noreturn]] void endProcessNow(int status);

}  // namespace hx
