// Animator curves (keys found around a time, colour, float and backwards play, loops and ping-pong)
// and the rectangle, point and matrix helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "newgui/anim/gui_animator.h"
#include "newgui/anim/gui_geometry.h"

namespace {

// Stores the running flag of each state notice in order, so a test can compare the whole start and
// stop sequence and not just the last state.
struct AnimRecorder : GuiAnimListener {
    std::vector<bool> States;
    int Values = 0;
    void OnAnimState(GuiAnimator*, bool running) override { States.push_back(running); }
    void OnAnimValue(GuiAnimator*) override { ++Values; }
};

TEST(GuiKeyframes, FindGivesTheKeysAroundATime)
{
    GuiKeyframes keys;
    keys.AddKey(1.0f, 0.0f);
    keys.AddKey(2.0f, 0.2f);
    GuiKey *from = nullptr, *to = nullptr;
    float f = -1;
    // 0.1 lies halfway between the keys at 0 and 0.2, hence the factor 0.5.
    EXPECT_TRUE(keys.Find(0.1f, from, to, f));
    EXPECT_EQ(from, keys.mHead);
    EXPECT_EQ(to, keys.mTail);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // A time exactly on the last key still counts as found, but both pointers name that key and
    // the factor is 0. Times outside the keys return false, yet still give the nearest end key.
    EXPECT_TRUE(keys.Find(0.2f, from, to, f));
    EXPECT_EQ(from, keys.mTail);
    EXPECT_EQ(to, keys.mTail);
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(keys.Find(-1.0f, from, to, f));
    EXPECT_EQ(from, keys.mHead);
    EXPECT_EQ(to, keys.mHead);
    EXPECT_FALSE(keys.Find(5.0f, from, to, f));
    EXPECT_EQ(from, keys.mTail);

    GuiKeyframes empty;
    // The pointer still holds the tail of the other curve here, so the null below shows that Find
    // overwrites it even without keys.
    EXPECT_FALSE(empty.Find(0.0f, from, to, f));
    EXPECT_EQ(from, nullptr);
}

TEST(GuiAnimator, AColourFadeHoldsItsLastValueAfterItFinishes)
{
    GuiKeyframes keys;
    keys.Add(0xFFFFFFFF, 0.0f);
    keys.Add(0x00FFFFFF, 0.2f);
    uint32_t out = 0;
    AnimRecorder rec;
    GuiColourAnimator a(&keys, &out, &rec);
    a.Play(1, false, 1.0f);
    EXPECT_EQ(out, 0xFFFFFFFFu);
    // Half of the fade takes alpha from 255 to 127.5, which must round up to 0x80.
    a.Advance(0.1f);
    EXPECT_EQ(out, 0x80FFFFFFu);
    // The time reaches 0.3, past the last key at 0.2, so the single play ends with the halfway
    // colour still in place, not the last key's.
    a.Advance(0.2f);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_EQ(out, 0x80FFFFFFu) << "finishing writes no value";
    EXPECT_EQ(rec.States, (std::vector<bool>{true, false}));
    a.Advance(0.1f);
    EXPECT_EQ(out, 0x80FFFFFFu) << "an idle animator does nothing";
}

TEST(GuiAnimator, PingPongPlaysForwardsAndBackOncePerLoop)
{
    GuiKeyframes keys;
    keys.AddKey(1.0f, 0.0f);
    keys.AddKey(0.3f, 0.3f);
    float v = 0;
    GuiFloatAnimator a(&keys, &v, nullptr);
    // With ping-pong, one loop is the way out and back: 0.6 s for this 0.3 s curve.
    a.Play(1, true, 1.0f);
    a.Advance(0.15f);
    EXPECT_NEAR(v, 0.65f, 1e-5);
    a.Advance(0.15f);
    EXPECT_NEAR(v, 0.3f, 1e-5);
    a.Advance(0.15f);
    EXPECT_NEAR(v, 0.65f, 1e-5) << "on the way back";
    EXPECT_TRUE(a.IsRunning());
    // 0.55 s in total leaves 0.05 s of the way back: 1 - 0.7 * 0.05 / 0.3 = 0.8833. The next step
    // passes 0.6 s and ends the play.
    a.Advance(0.1f);
    EXPECT_NEAR(v, 0.8833f, 1e-3);
    a.Advance(0.1f);
    EXPECT_FALSE(a.IsRunning());
}

TEST(GuiAnimator, LoopsCarryTheOvershootAndBackwardsPlayCountsFromTheLaterKey)
{
    GuiKeyframes keys;
    keys.AddKey(0.0f, 0.0f);
    keys.AddKey(1.0f, 0.4f);
    float v = 0;
    GuiFloatAnimator a(&keys, &v, nullptr);
    a.Play(2, false, 1.0f);
    // The 0.05 s beyond the 0.4 s curve goes into the second loop: 0.05 / 0.4 = 0.125.
    a.Advance(0.45f);
    EXPECT_NEAR(a.mTime, 0.05f, 1e-5);
    EXPECT_NEAR(v, 0.125f, 1e-5);
    a.Advance(0.4f);
    EXPECT_FALSE(a.IsRunning());

    // A start time later than the end time selects backwards play. The factor then grows from the
    // later key, so 0.1 s gives 0.25 and the value 1 - 0.25 = 0.75.
    a.Start(0.4f, 0.0f, 1, false, 1.0f);
    EXPECT_EQ(a.mDirection, -1.0f);
    EXPECT_EQ(a.mFrom, keys.mTail);
    EXPECT_NEAR(v, 1.0f, 1e-6);
    a.Advance(0.1f);
    EXPECT_EQ(a.mFrom, keys.mTail);
    EXPECT_NEAR(a.mFactor, 0.25f, 1e-5);
    EXPECT_NEAR(v, 0.75f, 1e-5);

    // Zero or fewer loops finish at the first advance; endless play and absurd frame times end well.
    a.Start(0.0f, 0.4f, 0, false, 1.0f);
    a.Advance(0.01f);
    EXPECT_FALSE(a.IsRunning());
    a.Start(0.0f, 0.4f, 0x0FFFFFFF, true, 1.0f);
    a.Advance(1e9f);
    EXPECT_FALSE(a.IsRunning());
    a.Start(0.0f, 0.4f, 3, false, 1.0f);
    // Comparisons with NaN are false, so an end check that merely waits for the time to pass a
    // limit would never fire.
    a.Advance(NAN);
    EXPECT_FALSE(a.IsRunning());
}

TEST(GuiGeometry, RectanglesAndPoints)
{
    // The high digit picks the row from 0, the low digit the column from 1. The margins run left,
    // top, right, bottom, so the middle piece ends at 100 - 10 = 90 and 50 - 4 = 46.
    EXPECT_EQ(RectNineSlice({0, 0, 100, 50}, {8, 6, 10, 4}, 0x12), (GuiRect{8, 6, 90, 46}));
    EXPECT_EQ(RectNineSlice({0, 0, 100, 50}, {8, 6, 10, 4}, 0x23), (GuiRect{90, 46, 100, 50}));
    EXPECT_EQ(RectNineSlice({0, 0, 100, 50}, {8, 6, 10, 4}, 0x01), (GuiRect{0, 0, 8, 6}));
    EXPECT_EQ(RectNineSlice({0, 0, 100, 50}, {8, 6, 10, 4}, 0x11), (GuiRect{0, 6, 8, 46}));

    GuiRect s{10.4f, 10.6f, 20.4f, 20.6f};
    GuiSnapRect(s);
    EXPECT_EQ(s, (GuiRect{10, 11, 20, 21}));

    GuiPoint p{900, -3};
    // The right and bottom edges are exclusive, so 900 becomes 799, not 800. RectContains below
    // follows the same rule.
    RectClampPoint({0, 0, 800, 600}, p);
    EXPECT_EQ(p.X, 799);
    EXPECT_EQ(p.Y, 0);

    GuiRect r{-10, 0, 20, 10};
    // The rectangle is shifted, not cut: moving left from -10 to 0 also moves right from 20 to 30.
    RectPushInside(r, {0, 0, 100, 100});
    EXPECT_EQ(r, (GuiRect{0, 0, 30, 10}));
    GuiRect big{-10, -10, 300, 300};
    RectPushInside(big, {0, 0, 100, 100});
    EXPECT_EQ(big.Left, 0) << "a rectangle larger than the bounds keeps its left and top inside";

    GuiRect i{0, 0, 10, 10};
    RectIntersect(i, {5, 5, 20, 20});
    EXPECT_EQ(i, (GuiRect{5, 5, 10, 10}));
    EXPECT_TRUE(RectContains({0, 0, 10, 10}, {0, 0}));
    EXPECT_FALSE(RectContains({0, 0, 10, 10}, {10, 5}));
    // The two bounds may come in either order.
    EXPECT_TRUE(IsBetween(2, 3, 1));
    // Halves round upwards, also below zero; std::round would give -1 here.
    EXPECT_EQ(RoundToInt(-0.5f), 0);
    EXPECT_EQ(RoundToInt(2.5f), 3);
}

TEST(GuiGeometry, MatricesRotateAboutAPointAfterWhatTheyHold)
{
    GuiMatrix m;
    MatrixIdentity(m);
    MatrixTranslate(m, 10, 0);
    // The order matters: rotating first would send (0, 10) to (10, 0) and then to (20, 0), instead
    // of leaving it on the centre.
    MatrixRotateAbout(m, 10, 10, float(M_PI / 2));
    GuiPoint p{0, 10};  // translated to (10, 10), the centre: stays
    MatrixTransformPoint(m, p);
    EXPECT_NEAR(p.X, 10, 1e-4);
    EXPECT_NEAR(p.Y, 10, 1e-4);
    GuiPoint q{10, 10};  // translated to (20, 10), rotated a quarter about (10, 10): (10, 20)
    MatrixTransformPoint(m, q);
    EXPECT_NEAR(q.X, 10, 1e-4);
    EXPECT_NEAR(q.Y, 20, 1e-4);
}

}  // namespace
