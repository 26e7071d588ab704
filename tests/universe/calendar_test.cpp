// The game calendar: dates against days worked out by hand, parsing, both display forms, speeds and
// the universe's time operations.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <utility>

#include "basic/core/text.h"
#include "universe/universe.h"

// Checks the calendar's conversion between day counts and dates, and how the universe moves its
// time. Day 0 is 1 January 2112 and month lengths are fixed, so each expected value can be added
// up by hand. FormatDateShort and ParseDate are run against each other, while FormatDate depends
// on the global TextLanguage. In the universe, SetTime sets both GameTime and DisplayedTime,
// whereas AdvanceTime and SetTimeValue change only the displayed one.
TEST(Calendar, DaysSplitIntoDatesOfTheFixedMonths)
{
    struct Case {
        double time;
        const char* date;
    };
    // Hand-worked: January has 31 days, February 28 (no leap years), a year 365 days.
    const Case cases[] = {
        {0, "2112.01.01."},    {30, "2112.01.31."},  {31, "2112.02.01."},  {58, "2112.02.28."},
        {59, "2112.03.01."},   {364, "2112.12.31."}, {365, "2113.01.01."}, {365 + 59.75, "2113.03.01."},
        {3650, "2122.01.01."}, {-1, "2111.12.31."},
    };
    UCalendar calendar;
    for (const Case& c : cases) {
        char text[32];
        calendar.FormatDateShort(text, sizeof text, c.time);
        EXPECT_STREQ(text, c.date) << c.time;
        double days = -99;
        // Day -1 is checked for display only. The others must parse back to whole days: 424.75 is
        // shown as 2113.03.01. and returns as 424, since the date drops the part of a day.
        if (c.time >= 0) {
            ASSERT_TRUE(calendar.ParseDate(c.date, days)) << c.date;
            EXPECT_EQ(days, std::floor(c.time)) << c.date;
        }
    }
}

TEST(Calendar, ParsingRefusesDatesWithoutMonthOrDay)
{
    UCalendar calendar;
    // A marker: a refused text must leave the caller's value as it was.
    double days = 7;
    for (const char* text : {"2112.13.01.", "2112.00.10.", "2112.02.00.", "yesterday", ""}) {
        EXPECT_FALSE(calendar.ParseDate(text, days)) << text;
        EXPECT_EQ(days, 7);
    }
    // A day past the month's end counts on into the next months, as the day count takes it.
    const std::pair<const char*, double> dates[] = {
        {"2112.03.01.", 59}, {"2112.01.32.", 31}, {"2112.02.30.", 60}, {"2112.12.99.", 334 + 98}};
    // Days count from 1, so 2112.02.30. is 31 + 29 = 60, the same day as 2112.03.02., and December
    // starts after 334 days.
    for (const auto& [text, expected] : dates) {
        ASSERT_TRUE(calendar.ParseDate(text, days)) << text;
        EXPECT_EQ(days, expected) << text;
    }
}

TEST(Calendar, DisplayFormFollowsTheLanguage)
{
    UCalendar calendar;
    // The language is global, so it is put back at the end for the tests that follow.
    const int32_t previous = TextLanguage;
    char text[32];
    TextLanguage = 2;
    calendar.FormatDate(text, sizeof text, 0);
    EXPECT_STREQ(text, "2112.01.01.");
    TextLanguage = 1;
    // Day 40 is 9 days after 1 February, which is day 31; this form puts the day first.
    calendar.FormatDate(text, sizeof text, 40);
    EXPECT_STREQ(text, "10/02/2112");
    TextLanguage = previous;
}

TEST(Calendar, UniverseTimeFollowsTheSpeedAndTheGameTime)
{
    auto u = std::make_unique<Universe>();
    u->SetTime(100.5);
    EXPECT_EQ(u->Calendar.GameTime, 100.5);
    EXPECT_EQ(u->Calendar.DisplayedTime, 100.5);
    // January to March take 31 + 28 + 31 = 90 days, so day 100 is 10 days after 1 April.
    EXPECT_EQ(u->Calendar.Month, 4u);
    EXPECT_EQ(u->Calendar.Day, 11u);
    u->Calendar.SetSpeed(0);
    u->AdvanceTime(10);
    EXPECT_EQ(u->Calendar.DisplayedTime, 100.5);
    u->Calendar.SetSpeed(3);
    u->AdvanceTime(2);
    // Speed 3 moves 5/24 of a day per unit of time, so 2 units add about 0.4167.
    EXPECT_NEAR(u->Calendar.DisplayedTime, 100.5 + 2 * 0.20833333, 1e-6);
    EXPECT_EQ(u->Calendar.GameTime, 100.5);
    u->SetTimeValue(7);
    EXPECT_EQ(u->Calendar.DisplayedTime, 7);
    // FLT_MAX is no time of its own: it returns the display to GameTime, here from 7 to 100.5.
    u->SetTimeValue(double(FLT_MAX));
    EXPECT_EQ(u->Calendar.DisplayedTime, 100.5);
    // A speed outside the known ones stops the clock.
    u->Calendar.SetSpeed(9);
    EXPECT_EQ(u->Calendar.SpeedRate, 0.0f);
    u->PlayersRace = 3;
    ASSERT_TRUE(u->FinishLoading());
    // Race 3 and time 100.5 were in place before the call, so these zeros come from FinishLoading.
    EXPECT_EQ(u->PlayersRace, 0);
    EXPECT_EQ(u->Calendar.GameTime, 0);
}
