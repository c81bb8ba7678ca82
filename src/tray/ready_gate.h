#pragma once
// Holds the tray-ready thread until the tray is registered. Opening lets the
// waiter go on to run the ready handler; cancelling (the run ended without
// registration) lets it end without. The first of the two decides.

#include <condition_variable>
#include <mutex>

namespace hx {

class ReadyGate {
 public:
  void open() { settle(State::Open); }
  void cancel() { settle(State::Cancelled); }

  // Blocks until opened or cancelled; true when opened.
  bool wait();

 private:
  enum class State { Waiting, Open, Cancelled };
  void settle(State state);

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Waiting;
};

}  // namespace hx
