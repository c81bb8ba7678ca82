/*
 * Reads a time as local calendar time, falling back to UTC when no local reading exists.
 */
#include "log/local_time.h"

namespace hx {

LocalTimeStamp localTimeStamp(std::chrono::sys_seconds t) {
  if (const auto local = localCalendarTime(t)) return *local;
  return utcCalendarTime(t);
}

LocalTimeStamp currentLocalTimeStamp() {
  return localTimeStamp(currentSecond());
}

}  // namespace hx
