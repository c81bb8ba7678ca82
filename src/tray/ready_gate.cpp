/*
 * The waiter blocks until settle moves the state off Waiting, which happens at most once.
 */
#include "tray/ready_gate.h"

namespace hx {

bool ReadyGate::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return state_ != State::Waiting; });
  return state_ == State::Open;
}

void ReadyGate::settle(State state) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Waiting) return;
    state_ = state;
  }
  changed_.notify_all();
}

}  // namespace hx
