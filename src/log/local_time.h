#pragma once
// The time stamp of a log record: the local date and time, to the second,
// with the zone's UTC offset then.

#include "platform/calendar_time.h"

namespace hx {

using LocalTimeStamp = CalendarTime;

// The local reading of t. A time that cannot be read locally gets its UTC
// reading (offset 0), which is still a true statement of the time.
LocalTimeStamp localTimeStamp(std::chrono::sys_seconds t);

LocalTimeStamp currentLocalTimeStamp();

}  // namespace hx
