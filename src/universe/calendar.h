#pragma once
// UCalendar: the campaign's calendar. Game time counts days from the first of January of the start
// year (2112) in 365-day years without leap years; the displayed time is what the star map shows and
// moves at one of four speeds.
#include <cstddef>
#include <cstdint>

struct CalendarDate {
    int32_t Year = 0;
    uint32_t Month = 0;
    uint32_t Day = 0;
};

class UCalendar {
public:
    static constexpr int32_t StartYearDefault = 2112;

    // Keeps speed n (0..3; others give rate 0) and its rate in days per time unit.
    void SetSpeed(int32_t n);
    // Days of a date: (year - start) x 365 + the months before month + day - 1. Month is 1..12.
    double DaysOf(int32_t year, uint32_t month, uint32_t day) const;
    CalendarDate SplitDate(double time) const;
    // "YYYY.MM.DD." -> days; false for a text that is not such a date or whose month is not 1..12
    // or whose day is not 1..31 (days stays unchanged then).
    bool ParseDate(const char* text, double& days) const;
    // "%04u.%02u.%02u." of the date (saved games).
    void FormatDateShort(char* buffer, size_t size, double time) const;
    // The display form: year first for language 2, else day/month/year.
    void FormatDate(char* buffer, size_t size, double time) const;
    // Game time and displayed time become time; the date follows, and so do the global script
    // variables "Year", "Month", "Day" and "GlobalTime".
    void SetTime(double time);

    int32_t StartYear = StartYearDefault;
    double GameTime = 0;
    double DisplayedTime = 0;
    int32_t Year = 0;
    uint32_t Month = 0;
    uint32_t Day = 0;
    int32_t Speed = 0;
    float Rate = 0;  // the running rate
    float SpeedRate = 0;  // days per time unit of the selected speed
};

// Lengths of the months January..December and their names.
extern const uint8_t MonthLengths[12];
extern const char* const MonthNames[12];
