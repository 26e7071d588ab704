// The game calendar (see calendar.h).
#include "universe/calendar.h"

#include <cmath>
#include <cstdio>

#include "basic/core/dates.h"
#include "script/core/script.h"

// Converts between day counts and dates in a calendar whose years all last 365 days, and holds the
// current game time. DaysOf and SplitDate are the two directions of the conversion: ParseDate
// checks a text and hands it to DaysOf, while both formatters start from SplitDate. SetTime stores
// a new time, derives the date fields from it and passes them on to the scripts.
const uint8_t MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

namespace {

const float SpeedRates[4] = {0.0f, 0.020833334f, 0.104166664f, 0.20833333f};

}  // namespace

void UCalendar::SetSpeed(int32_t n)
{
    Speed = n;
    // Only the selected rate changes here; Rate, the running one, stays as it is.
    SpeedRate = (n >= 0 && n < 4) ? SpeedRates[n] : 0.0f;
}

// For 1 March 2113 with start year 2112 this gives 365 + 31 + 28 + 1 - 1 = 424.
double UCalendar::DaysOf(int32_t year, uint32_t month, uint32_t day) const
{
    double days = double(year - StartYear) * 365.0;
    for (uint32_t m = 1; m < month && m <= 12; ++m)
        days += MonthLengths[m - 1];
    return days + double(day) - 1.0;
}

CalendarDate UCalendar::SplitDate(double time) const
{
    CalendarDate date;
    // Rounding down keeps rest at 0 or above even before the start year: time -1 gives year 2111
    // and rest 364, which is 31 December.
    const double years = std::floor(time / 365.0);
    date.Year = StartYear + int32_t(years);
    double rest = time - years * 365.0;
    date.Month = 1;
    while (date.Month < 12 && rest >= MonthLengths[date.Month - 1]) {
        rest -= MonthLengths[date.Month - 1];
        ++date.Month;
    }
    // The fraction of the day is dropped, so 0.75 is still day 1.
    date.Day = uint32_t(rest + 1.0);
    return date;
}

bool UCalendar::ParseDate(const char* text, double& days) const
{
    unsigned year = 0, month = 0, day = 0;
    if (!text || std::sscanf(text, "%4u.%2u.%2u.", &year, &month, &day) != 3)
        return false;
    // A day past the month's end counts on into the next months, as the day count takes it.
    if (month < 1 || month > 12 || day < 1)
        return false;
    // "2112.02.30." becomes 31 + 30 - 1 = 60, which SplitDate turns into 2 March.
    days = DaysOf(int32_t(year), month, day);
    return true;
}

void UCalendar::FormatDateShort(char* buffer, size_t size, double time) const
{
    const CalendarDate date = SplitDate(time);
    std::snprintf(buffer, size, "%04u.%02u.%02u.", unsigned(date.Year), date.Month, date.Day);
}

void UCalendar::FormatDate(char* buffer, size_t size, double time) const
{
    const CalendarDate date = SplitDate(time);
    ::FormatDate(buffer, size, date.Year, date.Month, date.Day);
}

void UCalendar::SetTime(double time)
{
    GameTime = time;
    DisplayedTime = time;
    const CalendarDate date = SplitDate(time);
    Year = date.Year;
    Month = date.Month;
    Day = date.Day;
    // Scripts read the date and the time from the global variables.
    if (GlobalVariables) {
        GlobalVariables->SetVar("Year", float(Year));
        GlobalVariables->SetVar("Month", float(Month));
        GlobalVariables->SetVar("Day", float(Day));
        GlobalVariables->SetVar("GlobalTime", float(time));
    }
}
