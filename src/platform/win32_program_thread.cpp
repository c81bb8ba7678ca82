// Threads of the program on Windows: _beginthreadex, with the stack size
// taken as the reservation (STACK_SIZE_PARAM_IS_A_RESERVATION), so a small
// stack takes little address space; its first pages are committed as the
// executable's header says. The C runtime's own start keeps its per-thread
// data right, which a bare CreateThread would not.

#include <windows.h>
#include <process.h>

#include <memory>
#include <utility>

#include "platform/program_thread.h"
#include "platform/thread_names.h"
#include "platform/win32_error.h"
#include "platform/win32_stack_guarantee.h"

namespace hx {
namespace {

struct Start {
  const char* name;
  std::size_t stackGuarantee;
  std::function<void()> body;
};

unsigned __stdcall runThread(void* argument) {
  const std::unique_ptr<Start> start(static_cast<Start*>(argument));
  nameThisThread(start->name);
  keepStackForCrashHandler(start->stackGuarantee);
  start->body();
  forgetThisThread();
  return 0;
}

HANDLE threadOf(std::uintptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ThreadId currentThreadId() { return GetCurrentThreadId(); }

void ProgramThread::join() {
  if (!started_) return;
  WaitForSingleObject(threadOf(handle_), INFINITE);
  detach();
}

void ProgramThread::detach() {
  if (!started_) return;
  CloseHandle(threadOf(handle_));
  started_ = false;
}

Result<ProgramThread> startThread(const ThreadSpec& spec, std::function<void()> body) {
  auto start = std::make_unique<Start>(Start{spec.name, spec.stackGuarantee, std::move(body)});
  const unsigned flags = spec.stackReservation ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
  const std::uintptr_t thread =
      _beginthreadex(nullptr, static_cast<unsigned>(spec.stackReservation), runThread, start.get(), flags, nullptr);
  if (thread == 0) {
    const DWORD code = GetLastError();
    return code ? std::unexpected(systemError(code)) : fail("cannot start a thread");
  }
  start.release();  // the thread owns it now
  ProgramThread started;
  started.handle_ = thread;
  started.started_ = true;
  return started;
}

void adoptThisThread(const char* name, std::size_t stackGuarantee) {
  nameThisThread(name);
  keepStackForCrashHandler(stackGuarantee);
}

}  // namespace hx
