// Range controls driven through a screen: values, parts, held buttons, dragging, wheel and steps.
#include <gtest/gtest.h>

#include "newgui/controls/control_screen.h"
#include "newgui/controls/range/gui_range_ctrl.h"

using ulvax::test::Recorder;
using ulvax::test::ScreenInput;

namespace {

// A vertical bar at (100, 100), 16 wide and 200 long: buttons of 16, a thumb of 32, so the thumb
// travels 136 pixels between y 16 and y 184 of the bar.
class RangeCtrlTest : public ::testing::Test {
protected:
    ScreenInput in;
    Recorder rec;
    GuiRangeCtrl* bar = nullptr;

    void SetUp() override
    {
        bar = new GuiRangeCtrl("bar", nullptr, {100, 100, 116, 300}, true, &rec);
        in.Screen.mChildren->Attach(bar);
        bar->SetMax(100);
        rec.Notes.clear();
    }
};

TEST_F(RangeCtrlTest, ValuesAreClampedScaledAndNotifiedOnlyOnChange)
{
    struct Case {
        float set;
        float expected;
        int notes;
    } cases[] = {{50, 50, 1}, {50, 50, 0}, {-3, 0, 1}, {250, 100, 1}, {100, 100, 0}, {37.5f, 37.5f, 1}};
    for (const Case& c : cases) {
        rec.Notes.clear();
        EXPECT_EQ(bar->SetValueClamped(c.set, true), c.expected) << c.set;
        EXPECT_EQ(int(rec.Notes.size()), c.notes) << c.set;
    }
    EXPECT_EQ(bar->mThumbPos, 16 + 136 * 0.375f);
    EXPECT_EQ(rec.Notes.back().Id, GuiEv_ValueChanged);
    EXPECT_EQ(rec.Notes.back().Data, intptr_t(bar));

    // A new maximum keeps the thumb where it was: the value scales.
    bar->SetValueClamped(50, false);
    bar->SetMax(300);
    EXPECT_EQ(bar->Value(), 150.0f);
    EXPECT_EQ(bar->mThumbPos, 16 + 68.0f);
}

TEST_F(RangeCtrlTest, WithoutMaximumNothingButTheThumbIsHitAndNothingChanges)
{
    bar->SetValueClamped(0, false);
    bar->SetMax(0);
    EXPECT_EQ(bar->SetValueClamped(10, true), 0.0f);
    EXPECT_EQ(bar->PartAt({8, 5}), GuiPartNone);
    EXPECT_EQ(bar->PartAt({8, 195}), GuiPartNone);
    EXPECT_EQ(bar->PartAt({8, 100}), GuiPartNone);
    EXPECT_EQ(bar->PartAt({8, 20}), GuiPartThumbHover);
    in.Move(108, 120);
    in.Press();
    EXPECT_EQ(bar->mPart, GuiPartThumbDrag);
    in.Move(108, 250);
    EXPECT_EQ(bar->Value(), 0.0f);
    in.Release();
    in.Wheel(-120);
    EXPECT_EQ(bar->Value(), 0.0f);
}

TEST_F(RangeCtrlTest, PartsFollowThePointerAndPressesHoldUntilLeftOrReleased)
{
    bar->SetValueClamped(50, false);  // thumb from y 84 to 116 of the bar
    struct Step {
        float y;
        int part;
    } hover[] = {{105, GuiPartStartHover},
                 {150, GuiPartBeforeHover},
                 {200, GuiPartThumbHover},
                 {250, GuiPartAfterHover},
                 {295, GuiPartEndHover}};
    for (const Step& s : hover) {
        in.Move(108, s.y);
        EXPECT_EQ(bar->mPart, s.part) << s.y;
    }
    // A held end button: two updates per frame at 300 per second when the rate is the scroll bar's.
    bar->mButtonRate = 300;
    in.Press();
    EXPECT_EQ(bar->mPart, GuiPartEndPressed);
    in.Frame(0.05f);
    EXPECT_FLOAT_EQ(bar->Value(), 80.0f);
    // Leaving the button gives the press up; coming back does not resume it.
    in.Move(108, 250);
    EXPECT_EQ(bar->mPart, GuiPartEndHover);
    in.Move(108, 295);
    in.Frame(0.05f);
    EXPECT_FLOAT_EQ(bar->Value(), 80.0f);
    in.Release();
    EXPECT_EQ(bar->mPart, GuiPartEndHover);

    // Paging mode: holding the track moves by the page rate; the wheel moves by its step.
    bar->mTrackMode = GuiRangeCtrl::TrackPage;
    in.Move(108, 110 + 10);
    ASSERT_EQ(bar->mPart, GuiPartBeforeHover);
    in.Press();
    in.Frame(1.0f);
    EXPECT_FLOAT_EQ(bar->Value(), 80.0f - 30.0f);
    in.Release();
    bar->mWheelStep = 0.05f;
    in.Wheel(-120);
    EXPECT_FLOAT_EQ(bar->Value(), 56.0f);
    in.Move(400, 400);
    EXPECT_EQ(bar->mPart, GuiPartNone);
}

TEST_F(RangeCtrlTest, ThumbDragsWithToleranceAndTheTrackJumps)
{
    // Grab the thumb 10 pixels into it and pull it down by 68 pixels: half way.
    in.Move(108, 100 + 16 + 10);
    in.Press();
    ASSERT_EQ(bar->mPart, GuiPartThumbDrag);
    EXPECT_EQ(in.Screen.mCapture, bar);
    in.Move(108, 100 + 16 + 10 + 68);
    EXPECT_FLOAT_EQ(bar->Value(), 50.0f);
    // 25 pixels beside the bar the value stays; back within 20 pixels it follows again.
    in.Move(116 + 25, 100 + 16 + 10 + 136);
    EXPECT_FLOAT_EQ(bar->Value(), 50.0f);
    in.Move(116 + 19, 100 + 16 + 10 + 136);
    EXPECT_FLOAT_EQ(bar->Value(), 100.0f);
    in.Release();
    EXPECT_EQ(in.Screen.mCapture, nullptr);

    // Jump mode: a press on the track places the thumb there (with the last grab offset) and drags.
    in.Move(108, 100 + 16 + 10 + 34);
    in.Press();
    EXPECT_FLOAT_EQ(bar->Value(), 25.0f);
    EXPECT_EQ(bar->mPart, GuiPartThumbDrag);
    in.Release();
}

TEST(SliderTest, StepsSnapTheValueToTheNearestEarlierOnTies)
{
    ScreenInput in;
    Recorder rec;
    auto* slider = new GuiSliderBase("s", nullptr, {0, 0, 200, 20}, false, &rec);
    in.Screen.mChildren->Attach(slider);
    EXPECT_EQ(slider->mSteps, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    slider->SetMax(90);
    const float steps[] = {0, 11, 22, 33, 44, 55, 68, 79, 90};
    slider->SetSteps(steps, 9);
    struct Case {
        float to, snapped;
        int index;
    } cases[] = {{60, 55, 5}, {61.5f, 55, 5}, {62, 68, 6}, {-5, 0, 0}, {1000, 90, 8}, {16.5f, 11, 1}};
    for (const Case& c : cases) {
        slider->SetValueClamped(c.to, true);
        EXPECT_EQ(slider->Value(), c.snapped) << c.to;
        EXPECT_EQ(slider->StepIndex(), c.index) << c.to;
    }
    slider->SetStep(2);
    EXPECT_EQ(slider->StepIndex(), 2);
    slider->SetStep(40);  // outside the list: nothing
    EXPECT_EQ(slider->StepIndex(), 2);
    // Even steps of the maximum; fewer than two steps still give both ends.
    slider->SetEvenSteps(4);
    EXPECT_EQ(slider->mSteps, (std::vector<float>{0, 30, 60, 90}));
    EXPECT_EQ(slider->Value(), 30.0f);
    slider->SetEvenSteps(0);
    EXPECT_EQ(slider->mSteps, (std::vector<float>{0, 90}));
}

}  // namespace
