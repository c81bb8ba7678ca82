// What a started thread's owner does the same on every system; joining and
// letting go are the builds' own (posix_program_thread.cpp,
// win32_program_thread.cpp).

#include "platform/program_thread.h"

#include <utility>

namespace hx {

ProgramThread::ProgramThread(ProgramThread&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), started_(std::exchange(other.started_, false)) {}

ProgramThread& ProgramThread::operator=(ProgramThread&& other) noexcept {
  if (this != &other) {
    detach();
    handle_ = std::exchange(other.handle_, 0);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

ProgramThread::~ProgramThread() { detach(); }

}  // namespace hx
