#pragma once
// The process's own lines on its standard output and error streams: the
// diagnostics of every part of the program (standard error) and the HTTP
// request log (standard output). Each text leaves in one write call, so that
// lines from concurrent threads never interleave, and unbuffered, so that no
// line waits in a stream buffer that nobody flushes in a process that is
// simply ended. A stream that is not there (a GUI process started without
// redirection) swallows the text.

#include <string_view>

#include "platform/error.h"

namespace hx {

// Writes whole lines, each ending in '\n'. The error is for a caller that can
// report it elsewhere (the logger's output); others may ignore it.
Error writeStandardError(std::string_view lines);
Error writeStandardOutput(std::string_view lines);

}  // namespace hx
