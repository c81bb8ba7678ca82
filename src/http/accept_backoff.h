#pragma once
// The pause before retrying a temporary accept failure: 5 ms, doubling each
// time up to 1 s, and back to the start after an accept that worked.

#include <algorithm>
#include <chrono>

namespace hx::http {

class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{5};
  static constexpr std::chrono::milliseconds kLongest{1000};

  std::chrono::milliseconds Next() {
    delay_ = delay_.count() == 0 ? kFirst : std::min(delay_ * 2, kLongest);
    return delay_;
  }
  void Reset() { delay_ = {}; }

 private:
  std::chrono::milliseconds delay_{0};
};

}  // namespace hx::http
