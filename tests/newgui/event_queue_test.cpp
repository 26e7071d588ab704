// The event ring and the translation of window messages into GUI events.
#include <gtest/gtest.h>

#include "newgui/input/gui_event.h"
#include "platform/window/window_message.h"

namespace {

// Answers the modifier query with a value the test chooses and counts the queries, so the results
// do not depend on keys held while the tests run.
struct FixedQueue : GuiEventQueue {
    int Modifiers = 0;
    int Asked = 0;
    int GetModifiers() override
    {
        ++Asked;
        return Modifiers;
    }
};

TEST(GuiEventQueue, KeepsTheNewest64Events)
{
    FixedQueue q;
    // Codes 0 to 64 go into a ring that keeps 64, so the last push drops code 0 and the oldest
    // event left is code 1.
    for (int i = 0; i < 65; ++i) {
        GuiEvent e;
        e.InitPress(uint32_t(i), 0);
        q.Push(e);
    }
    GuiEvent out;
    ASSERT_TRUE(q.Pop(out));
    EXPECT_EQ(out.mCode, 1u) << "the first event was dropped";
    int pops = 1;
    // The count starts at 1 for the pop checked above; codes 2 to 64 add the other 63.
    while (q.Pop(out))
        ++pops;
    EXPECT_EQ(pops, 64);
    // Marker values go in first, to tell the fields a failed pop leaves alone from those it
    // resets.
    out.mCode = 77;
    out.mModifiers = 5;
    EXPECT_FALSE(q.Pop(out));
    EXPECT_EQ(out.mType, 0);
    EXPECT_EQ(out.mCode, 77u) << "an empty pop clears only the type";
    EXPECT_EQ(out.mModifiers, 5);

    // 200 pairs of push and pop carry the head round the 64 slots more than three times, so a
    // missing wrap would show as a head of 64 or more.
    for (int i = 0; i < 200; ++i) {
        GuiEvent e;
        e.InitChar(uint32_t(i));
        q.Push(e);
        ASSERT_TRUE(q.Pop(out));
        EXPECT_EQ(out.mCode, uint32_t(i & 0xFF));
        EXPECT_GE(q.Head(), 0);
        EXPECT_LT(q.Head(), 64);
    }
}

TEST(GuiEventQueue, TranslatesWindowMessages)
{
    struct Case {
        uint32_t message;
        uint64_t w;
        int64_t l;
        int type;
        uint32_t code;
        float x, y;
        int modifiers;
    };
    // Key codes keep the low byte of w, so 0x1241 gives 0x41. The left and right buttons become
    // codes 1 and 2. A character carries no modifiers although the queue reports Ctrl. Coordinates
    // and the wheel step are signed: -120 is packed as 0xFF88 in the upper half of w and must come
    // back as -120.
    const Case cases[] = {
        {msg::KeyDown, 0x41, 0, GuiEvPress, 0x41, 0, 0, GuiModCtrl},
        {msg::KeyDown, 0x1241, 0, GuiEvPress, 0x41, 0, 0, GuiModCtrl},
        {msg::KeyUp, 0x1B, 0, GuiEvRelease, 0x1B, 0, 0, GuiModCtrl},
        {msg::Char, 0xE9, 0, GuiEvChar, 0xE9, 0, 0, 0},
        {msg::MouseMove, 0, MakePointParam(640, 10), GuiEvMouseMove, 0, 640, 10, GuiModCtrl},
        {msg::MouseMove, 0, MakePointParam(-5, -2), GuiEvMouseMove, 0, -5, -2, GuiModCtrl},
        {msg::LButtonDown, 0, 0, GuiEvPress, 1, 0, 0, GuiModCtrl},
        {msg::LButtonUp, 0, 0, GuiEvRelease, 1, 0, 0, GuiModCtrl},
        {msg::LButtonDblClk, 0, 0, GuiEvDoubleClick, 1, 0, 0, GuiModCtrl},
        {msg::RButtonDown, 0, 0, GuiEvPress, 2, 0, 0, GuiModCtrl},
        {msg::RButtonUp, 0, 0, GuiEvRelease, 2, 0, 0, GuiModCtrl},
        {msg::RButtonDblClk, 0, 0, GuiEvDoubleClick, 2, 0, 0, GuiModCtrl},
        {msg::MouseWheel, uint64_t(uint16_t(int16_t(-120))) << 16, 0, GuiEvWheel, 0, 0, -120, GuiModCtrl},
    };
    for (const Case& c : cases) {
        FixedQueue q;
        q.Modifiers = GuiModCtrl;
        q.GuiTranslateMessage(c.message, c.w, c.l);
        GuiEvent e;
        ASSERT_TRUE(q.Pop(e)) << std::hex << c.message;
        EXPECT_EQ(e.mType, c.type) << std::hex << c.message;
        EXPECT_EQ(e.mCode, c.code) << std::hex << c.message;
        EXPECT_EQ(e.mX, c.x) << std::hex << c.message;
        EXPECT_EQ(e.mY, c.y) << std::hex << c.message;
        EXPECT_EQ(e.mModifiers, c.modifiers) << std::hex << c.message;
        if (c.type == GuiEvWheel) {
            EXPECT_EQ(e.mWheelKind, 1);
        }
    }
    FixedQueue q;
    for (uint32_t m : {msg::MButtonDown, msg::MButtonUp, uint32_t(0x209), msg::SetFocus})
        q.GuiTranslateMessage(m, 0, 0);
    // None of the four messages gives an event, yet each one costs a modifier query.
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Asked, 4) << "the modifiers are asked for every message";
}

TEST(GuiModifiers, SwappedButtonsCountTheRightButtonAsLeft)
{
    // The last argument swaps the buttons: the fourth then sets GuiModRight and the fifth
    // GuiModLeft. Without the swap, five held inputs fill the five lowest bits, 0x1F.
    EXPECT_EQ(ModifierMaskOf(false, false, false, true, false, true), GuiModRight);
    EXPECT_EQ(ModifierMaskOf(false, false, false, false, true, true), GuiModLeft);
    EXPECT_EQ(ModifierMaskOf(true, true, true, true, true, false), 0x1F);
    EXPECT_EQ(GetModifierState(), 0) << "nothing is held before the video system starts";
}

TEST(GuiNotifyIds, AreHandedOutFrom4096)
{
    EXPECT_EQ(GuiEv_Click, 4096);
    EXPECT_EQ(GuiEv_RightClick, 4097);
    EXPECT_EQ(GuiEv_ItemLeave, 4099);
    EXPECT_EQ(GuiEv_ItemPress, 4101);
    EXPECT_EQ(GuiEv_ValueChanged, 4105);
    EXPECT_EQ(GuiEv_OptionChanged, 4111);
    // A lower bound, as the exact number depends on how many ids were drawn before.
    EXPECT_GE(GuiNewNotifyId(), 4112);
}

}  // namespace
