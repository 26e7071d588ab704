// Bar gauges: values, levels, the fill's extent and rebuilding only after a change.
#include <gtest/gtest.h>

#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"

namespace {

float FillRight(GuiBar& bar)
{
    bar.Refresh();
    return bar.mQuads->At(3)->mVertices[1].X;
}

TEST(GuiBarTest, ValuesLevelsAndTheFillFollowTheSetters)
{
    GuiBar bar({10.4f, 20, 110.4f, 30});
    EXPECT_EQ(bar.mRect, (GuiRect{10, 20, 110, 30}));
    EXPECT_EQ(FillRight(bar), 11 + 98 * 0.5f);  // 50 of 100 inside insets of 1

    bar.SetMax(1.0f);
    struct Case {
        float value;
        float stored;
        int level;
    } cases[] = {{0.5f, 0.5f, 1}, {0.3f, 0.3f, 2}, {0.7f, 0.7f, 0}, {1.5f, 1.0f, 0}, {0.0f, 0.0f, 2}};
    for (const Case& c : cases) {
        bar.SetValueAuto(c.value);
        EXPECT_EQ(bar.mValue, c.stored) << c.value;
        EXPECT_EQ(bar.mLevel, c.level) << c.value;
    }
    // Value 0: an empty fill (left = right).
    EXPECT_EQ(FillRight(bar), 11.0f);
    EXPECT_EQ(bar.mQuads->At(3)->mVertices[0].X, 11.0f);

    bar.SetValue(0.8f, 1);
    bar.SetMax(0.5f);
    EXPECT_EQ(bar.mValue, 0.5f);
    EXPECT_EQ(bar.SetValue(3.0f, 2), 0.5f);

    // A second refresh without a setter leaves the batches as they are.
    bar.Refresh();
    bar.mQuads->At(3)->mVertices[1].X = -1;
    bar.Refresh();
    EXPECT_EQ(bar.mQuads->At(3)->mVertices[1].X, -1.0f);
    bar.SetRect({0, 0, 50, 8});
    EXPECT_EQ(FillRight(bar), 49.0f);

    // A maximum of 0 or a value that is no number gives an empty fill, not a wild one.
    bar.SetMax(0);
    bar.SetValueAuto(0.0f);
    EXPECT_EQ(FillRight(bar), 1.0f);
}

TEST(GuiBarTest, HitPointBarsWorkInFractionsAndTypeFourHasNoInsets)
{
    GuiHPBar hp(0);
    EXPECT_TRUE(hp.IsA(GuiBar::TypeId()));
    EXPECT_TRUE(hp.IsA(GuiHPBar::TypeId()));
    EXPECT_EQ(hp.mMax, 1.0f);
    EXPECT_EQ(hp.mValue, 1.0f);
    GuiHPBar flat({0, 0, 80, 10}, 4);
    EXPECT_EQ(flat.mInsets[0], 0.0f);
    flat.SetValueAuto(0.25f);
    EXPECT_EQ(FillRight(flat), 20.0f);
}

}  // namespace
