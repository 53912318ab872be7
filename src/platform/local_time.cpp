/*
 * Has mktime read calendar fields as local time; it gives -1 for a time it cannot represent.
 */
#include <ctime>

#include "platform/platform.h"

namespace tervalis::platform {

std::int64_t localTimeToUnix(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    // Months count from 0 here, so January is 0.
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

}  // namespace tervalis::platform
