// Dates and time codes.
#include "basic/core/dates.h"

#include <cstdio>

#include "basic/core/text.h"

char* FormatDate(char* buffer, size_t size, int year, unsigned month, unsigned day)
{
    if (!buffer || size == 0)
        return buffer;
    if (TextLanguage == 2)
        std::snprintf(buffer, size, "%d.%02u.%02u.", year, month, day);
    else
        std::snprintf(buffer, size, "%02u/%02u/%d", day, month, year);
    return buffer;
}

int64_t ParseTimecode(const char* text, int framesPerSecond)
{
    unsigned hours = 0, minutes = 0, seconds = 0, frames = 0;
    // Each field has at most two digits, as the time-code form "hh:mm:ss:ff" has; a longer run of
    // digits ends the reading there, and no field can overflow.
    if (text)
        std::sscanf(text, "%2u:%2u:%2u:%2u", &hours, &minutes, &seconds, &frames);
    return static_cast<int64_t>(frames) +
           static_cast<int64_t>(framesPerSecond) *
               (static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds);
}
