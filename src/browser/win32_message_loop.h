#pragma once
// The message loops of browser windows, which nest on one thread.

#include <functional>

namespace hx {

enum class LoopEnd {
  finished,  // the loop's own condition came true
  quit,      // the thread's quit message came; it has been posted again
};

enum class DialogKeys {
  no,   // translate and dispatch only (the start-up wait)
  yes,  // offer each message to IsDialogMessage on its root window first
};

// Serves every message of the calling thread until `finished()` holds
// (checked before each message is taken) or the thread's quit message comes.
LoopEnd serveMessagesUntil(const std::function<bool()>& finished, DialogKeys dialogKeys);

// Makes a GetMessageW that is blocked on this thread return, so that a loop
// whose condition came true outside any dispatch notices it.
void wakeMessageLoops();

}  // namespace hx
