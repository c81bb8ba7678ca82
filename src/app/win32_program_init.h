#pragma once
// What runs before the start-up sequence: COM on the main thread, the
// logger's defaults, and the user32 functions the window icon needs.

namespace hx {

// Ends the process with status 2, after a report on standard error, when
// user32.dll or one of its two functions cannot be had.
void initialiseProgram();

}  // namespace hx
