#pragma once
// Whole lines to the process's standard output and error streams, each in one
// write call, so that lines from concurrent connection threads never
// interleave. Unbuffered: the endpoint's lines must not wait in a stream
// buffer that nobody flushes in a process that is simply ended.

#include <string_view>

namespace hx::http {

void writeStandardOutput(std::string_view text);
void writeStandardError(std::string_view text);

}  // namespace hx::http
