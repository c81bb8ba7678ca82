#pragma once
// Room on a thread's stack for the crash handler when the stack overflows.

#include <cstddef>

namespace hx {

// Keeps `bytes` at the end of the calling thread's stack for the handler of
// a stack overflow, on Windows and under wine alike.
//
// Windows reserves a stack and commits it as it grows; SetThreadStackGuarantee
// makes the overflow exception come while `bytes` remain. wine commits the
// whole stack up front with one guard page at its very end, so the overflow
// comes only there, with no room left to handle it: wine then ends the
// thread silently, and the process lives on without it (a dead main thread
// leaves the ports held). When the pages above the stack's first one are
// committed (wine), they are made a guard region of `bytes` and a page, so
// the overflow is raised at its top with `bytes` still free.
void keepStackForCrashHandler(std::size_t bytes);

}  // namespace hx
