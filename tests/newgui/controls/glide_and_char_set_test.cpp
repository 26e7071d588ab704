// The scroll glide and the edit boxes' character sets.
#include <gtest/gtest.h>

#include <string>

#include "basic/core/text.h"
#include "newgui/controls/edit/char_set.h"
#include "newgui/controls/range/gui_glide.h"

namespace {

TEST(GuiGlideTest, GlidesOntoItsTargetAndStops)
{
    GuiGlide g;
    g.Reset(0.4f);
    EXPECT_EQ(g.Current, 0.0f);
    g.SetTarget(1000.0f, 1000.0f);
    EXPECT_EQ(g.Speed, 1000.0f);
    // One second of 60 frames reaches the target exactly and stays there.
    float shown = 0.0f;
    for (int i = 0; i < 60; ++i)
        shown = g.Advance(1.0f / 60.0f);
    EXPECT_EQ(g.Current, 1000.0f);
    EXPECT_EQ(shown, 1000.0f);
    EXPECT_FALSE(g.Moving());
    g.Advance(1.0f);
    EXPECT_EQ(g.Current, 1000.0f);

    // A step that would pass the target lands on it; going down the speed is negative.
    g.SetTarget(400.4f, 300.0f);
    EXPECT_EQ(g.Target, 400.0f);
    EXPECT_EQ(g.Speed, -300.0f);
    g.Advance(1.0f);
    EXPECT_EQ(g.Current, 700.0f);
    g.Advance(5.0f);
    EXPECT_EQ(g.Current, 400.0f);

    // Within one unit of the target it snaps; a target equal to the value gives speed 0.
    g.SetTarget(410.0f, 1.0f);
    g.Advance(9.5f);
    EXPECT_EQ(g.Current, 410.0f);
    g.SetTarget(410.0f, 50.0f);
    EXPECT_EQ(g.Speed, 0.0f);
}

std::string AllowedOf(const CharSet& set)
{
    std::string s;
    for (int c = 1; c < 256; ++c)
        if (set.Allowed(uint8_t(c)))
            s += char(c);
    return s;
}

TEST(CharSetTest, TypesAllowTheirCharactersInBothCases)
{
    SetLanguageCodePage(0);
    CharSet set;
    EXPECT_FALSE(set.Allowed(31));
    EXPECT_TRUE(set.Allowed(32));
    EXPECT_TRUE(set.Allowed(254));
    EXPECT_FALSE(set.Allowed(255));

    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", lower = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
        int type;
        std::string allowed;
    } cases[] = {
        {0, ""},
        {1, "0123456789" + upper + "_" + lower},
        {2, " " + upper + "_" + lower},
        {4, " 0123456789" + upper + "_" + lower},
        {6, "0123456789"},
        {7, "-.0123456789"},
    };
    for (const Case& c : cases) {
        set.SetType(c.type);
        EXPECT_EQ(AllowedOf(set), c.allowed) << "type " << c.type;
    }
    set.SetType(5);
    EXPECT_EQ(AllowedOf(set).size(), 95u);
    EXPECT_FALSE(set.Allowed(127));
    set.SetType(8);
    EXPECT_EQ(AllowedOf(set).size(), 223u);
    set.SetType(3);
    EXPECT_TRUE(set.Allowed(0xE9));
    EXPECT_TRUE(set.Allowed(' '));
    EXPECT_FALSE(set.Allowed('1'));
    // An unknown type keeps the set as it was.
    set.SetType(6);
    set.SetType(42);
    EXPECT_EQ(AllowedOf(set), "0123456789");

    set.Set('q', true);
    EXPECT_TRUE(set.Allowed('Q'));
    set.Set('Q', false);
    EXPECT_FALSE(set.Allowed('q'));
}

}  // namespace
