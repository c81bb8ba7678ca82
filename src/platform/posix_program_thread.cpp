// Threads of the program on POSIX systems (the native build of the portable
// core): pthreads with the stack size asked for. There is no crash handler
// here, so no stack is kept back for one.

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/program_thread.h"
#include "platform/thread_names.h"

namespace hx {
namespace {

struct Start {
  const char* name;
  std::function<void()> body;
};

void* runThread(void* argument) {
  const std::unique_ptr<Start> start(static_cast<Start*>(argument));
  nameThisThread(start->name);
  start->body();
  forgetThisThread();
  return nullptr;
}

pthread_t threadOf(std::uintptr_t handle) { return static_cast<pthread_t>(handle); }

}  // namespace

ThreadId currentThreadId() { return static_cast<ThreadId>(gettid()); }

void ProgramThread::join() {
  if (!started_) return;
  pthread_join(threadOf(handle_), nullptr);
  started_ = false;
}

void ProgramThread::detach() {
  if (!started_) return;
  pthread_detach(threadOf(handle_));
  started_ = false;
}

Result<ProgramThread> startThread(const ThreadSpec& spec, std::function<void()> body) {
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0) {
    return fail(std::string("cannot start a thread: ") + std::strerror(rc));
  }
  int rc = spec.stackReservation ? pthread_attr_setstacksize(&attributes, spec.stackReservation) : 0;
  auto start = std::make_unique<Start>(Start{spec.name, std::move(body)});
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, runThread, start.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) return fail(std::string("cannot start a thread: ") + std::strerror(rc));
  start.release();  // the thread owns it now
  ProgramThread started;
  started.handle_ = static_cast<std::uintptr_t>(thread);
  started.started_ = true;
  return started;
}

void adoptThisThread(const char* name, std::size_t) { nameThisThread(name); }

}  // namespace hx
