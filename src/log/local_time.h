#pragma once
// The time stamp of a log record: the local date and time, to the second,
// with the zone's UTC offset then.

#include <ctime>

#include "platform/calendar_time.h"

namespace hx {

using LocalTimeStamp = CalendarTime;

// The local reading of t. A time the C library cannot read locally gets its
// UTC reading (offset 0), which is still a true statement of the time.
LocalTimeStamp localTimeStamp(std::time_t t);

LocalTimeStamp currentLocalTimeStamp();

}  // namespace hx
