#include "log/local_time.h"

namespace hx {

LocalTimeStamp localTimeStamp(std::time_t t) {
  if (const auto local = localCalendarTime(t)) return *local;
  if (const auto utc = utcCalendarTime(t)) return *utc;
  return {};
}

LocalTimeStamp currentLocalTimeStamp() {
  // Whole seconds are all a stamp shows; time() is the cheapest clock for them.
  return localTimeStamp(std::time(nullptr));
}

}  // namespace hx
