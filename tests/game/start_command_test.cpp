// The game's command line: the dedicated switch, the "/c " and "/s " prefixes and the start word.
#include <gtest/gtest.h>

#include "game/start_command.h"

TEST(StartCommand, FormsOfTheCommandLine)
{
    struct Case {
        const char* line;
        bool dedicated;
        // The kind follows from the dedicated switch first, then from the console prefix, then
        // from the word.
        StartKind kind;
        bool console;
        // Counts the "/s " prefixes that were taken off the line.
        int captures;
        const char* word;
    };
    // With the dedicated switch on, prefixes are not taken off, so "/s dedicated" gives no capture
    // and no word; otherwise the word is the one after "dedicated". Prefixes work in either case
    // and order: "/C /s /S give" leaves "give" with 2 captures. Case is ignored for "intro" and
    // the ".bbx" ending but counts for "starmap". A quote ends the word, and a movie loses its
    // ending, so "my movie.bbx" in quotes becomes "my movie".
    const Case cases[] = {
        {"", false, StartKind::Normal, false, 0, ""},
        {nullptr, false, StartKind::Normal, false, 0, ""},
        {"\"\"", false, StartKind::Normal, false, 0, ""},
        {"anything", true, StartKind::Dedicated, false, 0, ""},
        {"dedicated", true, StartKind::Dedicated, false, 0, ""},
        {"dedicated  ember_melee extra", true, StartKind::Dedicated, false, 0, "ember_melee"},
        {"/s dedicated \"ember_melee\"", true, StartKind::Dedicated, false, 0, ""},
        {"intro", false, StartKind::Intro, false, 0, "intro"},
        {"InTrO", false, StartKind::Intro, false, 0, "InTrO"},
        {"starmap", false, StartKind::Starmap, false, 0, "starmap"},
        {"Starmap", false, StartKind::Other, false, 0, "Starmap"},
        {"guitest", false, StartKind::GuiTest, false, 0, "guitest"},
        {"finale.bbx", false, StartKind::Movie, false, 0, "finale"},
        {"Finale.BBX", false, StartKind::Movie, false, 0, "Finale"},
        {".bbx", false, StartKind::Movie, false, 0, ""},
        {"finale.bbz", false, StartKind::Other, false, 0, "finale.bbz"},
        {"/c give all", false, StartKind::Console, true, 0, "give all"},
        {"/C /s /S give", false, StartKind::Console, true, 2, "give"},
        {"/s /c give", false, StartKind::Console, true, 1, "give"},
        {"/s intro", false, StartKind::Intro, false, 1, "intro"},
        {"/s ", false, StartKind::Normal, false, 1, ""},
        {"/cintro", false, StartKind::Other, false, 0, "/cintro"},  // a prefix needs its space
        {"intro\" -x", false, StartKind::Intro, false, 0, "intro"},
        {"\"my movie.bbx\" extra", false, StartKind::Movie, false, 0, "my movie"},
        {"/c \"quoted cmd\"", false, StartKind::Console, true, 0, "quoted cmd"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its command line, with a text of its own for the null line.
        SCOPED_TRACE(c.line ? c.line : "(none)");
        const StartCommand cmd = ParseStartCommand(c.line, c.dedicated);
        EXPECT_EQ(cmd.Kind, c.kind);
        EXPECT_EQ(cmd.Console, c.console);
        EXPECT_EQ(cmd.Captures, c.captures);
        EXPECT_EQ(cmd.Word, c.word);
    }
}
