#pragma once
// A moment written as its UTC calendar reading, for the tests of names and
// ages that carry UTC stamps.

#include <chrono>

#include "log/backup_name.h"

namespace hx::testing {

constexpr SystemTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s,
                         std::chrono::milliseconds ms = {}) {
  using namespace std::chrono;
  return SystemTime(duration_cast<system_clock::duration>(
      (sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + ms).time_since_epoch()));
}

}  // namespace hx::testing
