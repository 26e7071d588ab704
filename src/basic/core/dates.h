#pragma once
// Dates and time codes as the game shows and reads them.
#include <cstddef>
#include <cstdint>

// "%d.%02u.%02u." (year, month, day) when the text language is 2, else "%02u/%02u/%d" (day, month,
// year). Cut to the buffer. Returns the buffer.
char* FormatDate(char* buffer, size_t size, int year, unsigned month, unsigned day);
template <size_t N> char* FormatDate(char (&buffer)[N], int year, unsigned month, unsigned day)
{
    return FormatDate(buffer, N, year, month, day);
}

// "hh:mm:ss:ff" -> ff + framesPerSecond x (hh x 3600 + mm x 60 + ss). Missing fields count as 0.
int64_t ParseTimecode(const char* text, int framesPerSecond);
