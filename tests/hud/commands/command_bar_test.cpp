// The command bar's sets and button states, the pending order that waits for a target, and the
// selection's answer to "who takes this order".
#include <fstream>
#include <iterator>
#include <memory>

#include "basic/files/files_fixture.h"
#include "hud/hud_fixture.h"
#include "script/script_fixture.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"

namespace {

// Bar tests share three ships at fixed screen rectangles, so a click is aimed by coordinates:
// (120, 120) hits A, (220, 120) hits B and (120, 320) hits the enemy E. Moving a rectangle means
// changing the clicks as well.
class CommandBar : public HudTest {
protected:
    CommandBar()
    {
        A = ShipAt(0, 100, 100, 140, 140);
        B = ShipAt(0, 200, 100, 240, 140);
        E = ShipAt(2, 100, 300, 140, 340);
    }
    TacticalCmdBar* Bar() { return Screen->mCmdBar; }
    // A button counts as open in every state except GuiClosed, so one still on its way between
    // states is counted too.
    int OpenButtons()
    {
        int n = 0;
        for (TacticalCmdButton* b : Bar()->mButtons)
            n += b->mOpenState != GuiClosed ? 1 : 0;
        return n;
    }
    // Compares names without regard to case and skips unused buttons, whose entry is null. Only
    // the set now shown is searched, so call SetMode first; an order of another set gives nullptr.
    TacticalCmdButton* ButtonOf(const char* name)
    {
        for (TacticalCmdButton* b : Bar()->mButtons)
            if (b->mEntry && strcasecmp(b->mEntry->Name, name) == 0)
                return b;
        return nullptr;
    }
    TShip *A, *B, *E;
};

// Set 1 comes round again at the end, so the bar has to shrink from 13 buttons to 8 and grow back.
// Its right and bottom edges stay at 800 and 600 throughout, so a wider set reaches further left.
TEST_F(CommandBar, SetsFillTheirButtons)
{
    RecordingCommand idle("Idle"), longRange("LongRange"), jumpOut("JumpOut");
    struct Case {
        int set;
        int buttons;
        float minWidth;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {1, 13, 757, "Idle", "JumpOut"},
        {2, 8, 200, "Squad_Home", "Squad_Patrol"},
        {3, 8, 200, "Close_Group", "Guard_Group"},
        {1, 13, 757, "Idle", "JumpOut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Bar()->SetMode(c.set);
        EXPECT_EQ(Bar()->mUsed, c.buttons);
        EXPECT_EQ(OpenButtons(), c.buttons);
        EXPECT_GE(Bar()->mAbsRect.Width(), c.minWidth);
        EXPECT_EQ(Bar()->mAbsRect.Right, 800.0f);
        EXPECT_EQ(Bar()->mAbsRect.Bottom, 600.0f);
        EXPECT_STREQ(Bar()->mButtons[0]->mEntry->Name, c.first);
        EXPECT_STREQ(Bar()->mButtons[c.buttons - 1]->mEntry->Name, c.last);
        // Buttons past the set's last one must lose their entry; otherwise, after 13 buttons give
        // way to 8, the other five would still carry orders of set 1.
        for (int i = c.buttons; i < TacticalCmdBar::ButtonCount; ++i)
            EXPECT_EQ(Bar()->mButtons[i]->mEntry, nullptr);
    }
    // Only JumpOut has no hot key; F1 is Idle's.
    Bar()->SetMode(1);
    EXPECT_EQ(ButtonOf("JumpOut")->mHotKey, 0);
    EXPECT_EQ(ButtonOf("Idle")->mHotKey, 0x70);
    // Function key codes run on from F1 at 0x70, so 0x7B is eleven further: F12.
    EXPECT_EQ(ButtonOf("LongRange")->mHotKey, 0x7B);
}

// The answer is 0 when the order can't be given, 1 when at least one selected ship takes it, and 2
// when all of them already run it. The last case shows that a disabled order gives 0 even while
// both ships run it.
TEST_F(CommandBar, CommandStateOfTheSelection)
{
    RecordingCommand guard("Guard");
    struct Case {
        const char* what;
        std::vector<cScriptObject*> refused, running;
        bool disabled;
        int state;
    };
    const std::vector<Case> cases = {
        {"both take it", {}, {}, false, 1},
        {"one takes it", {A}, {}, false, 1},
        {"none takes it", {A, B}, {}, false, 0},
        {"one already runs it", {}, {A}, false, 1},
        {"both already run it", {}, {A, B}, false, 2},
        {"disabled", {}, {A, B}, true, 0},
    };
    Click(120, 120);
    // Ctrl adds B to the selection instead of replacing A; the "one" and "both" cases need the two
    // ships together.
    Click(220, 120, GuiModCtrl);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard.mRefused = c.refused;
        guard.mRunning = c.running;
        guard.mDisabled = c.disabled;
        EXPECT_EQ(HudState.Selection.CommandState(&guard), c.state);
    }
    ShipSelection empty;
    // The last case left the order disabled. With that undone, the 0 can only come from the empty
    // selection, which must not pass for "every ship runs it".
    guard.mDisabled = false;
    EXPECT_EQ(empty.CommandState(&guard), 0);
}

TEST_F(CommandBar, ButtonsFollowTheSelection)
{
    RecordingCommand guard("Guard");
    Bar()->SetMode(1);
    Click(120, 120);
    EXPECT_NE(Bar()->mOpenState, GuiClosed);
    TacticalCmdButton* button = ButtonOf("Guard");
    ASSERT_NE(button, nullptr);
    // OnUpdate is what looks up the command and reads the selection's state, so each change to the
    // order below needs another call before the button shows it.
    button->OnUpdate(0.1f, true);
    ASSERT_EQ(button->mCommand, &guard);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(button->IsActive());
    guard.mRunning = {A};
    button->OnUpdate(0.1f, true);
    EXPECT_TRUE(button->IsActive());  // every selected ship runs it: shown pressed
    guard.mRefused = {A};
    guard.mRunning.clear();
    button->OnUpdate(0.1f, true);
    EXPECT_FALSE(button->IsVisible());  // no one takes it: disabled, and clicks do nothing
    button->OnClick();
    EXPECT_EQ(HudState.PendingCommand, nullptr);
    // A button without a registered command stays disabled.
    EXPECT_FALSE(ButtonOf("Idle")->IsVisible());
}

TEST_F(CommandBar, APendingOrderWaitsForItsTarget)
{
    // Close is registered although it should receive nothing: it is the default order for an enemy
    // in set 1, so a right click that ignored the pending order would be recorded there.
    RecordingCommand close("Close"), guard("Guard");
    Bar()->SetMode(1);
    Click(120, 120);
    Click(220, 120, GuiModCtrl);
    TacticalCmdButton* button = ButtonOf("Guard");
    // Brings the button up to date with the selection first, since a disabled button ignores
    // clicks.
    button->OnUpdate(0.0f, true);
    button->OnClick();
    EXPECT_EQ(HudState.PendingCommand, &guard);
    EXPECT_TRUE(guard.mGiven.empty());
    // The same set again keeps it; a second click cancels it.
    Bar()->SetMode(1);
    EXPECT_EQ(HudState.PendingCommand, &guard);
    button->OnClick();
    EXPECT_EQ(HudState.PendingCommand, nullptr);
    // Chosen again and given by a right click on the enemy: Guard, not the default Close.
    button->OnClick();
    RightClick(120, 320);
    // One record for each selected ship, A and B. Giving the order also ends the wait for a
    // target.
    EXPECT_EQ(guard.mGiven.size(), 2u);
    EXPECT_TRUE(close.mGiven.empty());
    EXPECT_EQ(HudState.PendingCommand, nullptr);
    // Another set drops it.
    button->OnClick();
    Bar()->SetMode(2);
    EXPECT_EQ(HudState.PendingCommand, nullptr);
}

TEST_F(CommandBar, AnOrderWithoutTargetIsGivenAtOnce)
{
    // The false marks an order that takes no target, so the click gives it straight to the one
    // selected ship and nothing becomes pending.
    RecordingCommand idle("Idle", false);
    Bar()->SetMode(1);
    Click(120, 120);
    TacticalCmdButton* button = ButtonOf("Idle");
    button->OnUpdate(0.0f, true);
    button->OnClick();
    ASSERT_EQ(idle.mGiven.size(), 1u);
    EXPECT_EQ(idle.mGiven[0].Target, nullptr);
    EXPECT_EQ(HudState.PendingCommand, nullptr);
}

// Own ships get a guarding order and others an attacking one, each in the variant of its set. A
// mode without a set has no default and gives nullptr.
TEST(CommandTables, DefaultOrderByModeAndSide)
{
    struct Case {
        int mode;
        bool own;
        const char* name;
    };
    const Case cases[] = {{1, true, "Guard"},         {1, false, "Close"},      {2, true, "Squad_Guard"},
                          {2, false, "Squad_Attack"}, {3, true, "Guard_Group"}, {3, false, "Close_Group"}};
    for (const Case& c : cases)
        EXPECT_STREQ(DefaultShipCommand(c.mode, c.own), c.name) << c.mode << c.own;
    EXPECT_EQ(DefaultShipCommand(0, false), nullptr);
    // Starts at -1 so that the 0 below proves the call wrote the count for an unknown set, rather
    // than leaving it untouched.
    int count = -1;
    EXPECT_EQ(CommandSetTable(4, count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// The data set's texts of the command bar, read as the game reads its text files.
void LoadCommandTexts(files_test::LooseChain& chain)
{
    // Read from the source tree, so the test checks the texts as they are written there. A failed
    // ASSERT leaves only this helper, not the test that called it.
    std::ifstream in(ulvax::test::SourceDir() / "data" / "universe" / "texts" / "texts" / "commands.ini");
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    script_test::ReadFromText(chain, text, [](InFile& f) { TextTable.Read(f, 0, true); });
}

TEST_F(CommandBar, ButtonsShowTheirOrdersTextsOrElseTheirNames)
{
    // The registry hands out the addresses of the commands, so each is allocated on its own and
    // stays put while the vector grows. The vector keeps them alive for the whole test.
    std::vector<std::unique_ptr<RecordingCommand>> commands;
    for (int set = 1; set <= 3; ++set) {
        int count = 0;
        const CommandEntry* table = CommandSetTable(set, count);
        for (int i = 0; i < count; ++i)
            if (!FindTacticalCommand(table[i].Name))
                commands.push_back(std::make_unique<RecordingCommand>(table[i].Name));
    }
    files_test::LooseChain chain("command_bar_texts");
    // The table is global; texts left in it from before could hide one that the data set lacks.
    TextTable.Clear();
    LoadCommandTexts(chain);
    // Every order of the three sets has its short and its long text in the data set.
    for (int set : {1, 2, 3}) {
        Bar()->SetMode(set);
        for (TacticalCmdButton* b : Bar()->mButtons) {
            if (!b->mEntry)
                continue;
            SCOPED_TRACE(b->mEntry->Name);
            b->OnUpdate(0.0f, true);  // finds the order registered after the bar was filled
            // For Guard the short text is "tactt_comm_Guard" and the long one "-tactt_comm_Guard".
            // The existence check comes first because EXPECT_STREQ accepts two null pointers as
            // equal.
            const std::string id = std::string("tactt_comm_") + b->mEntry->Name;
            ASSERT_NE(TextTable.FindOrNull(id.c_str()), nullptr);
            EXPECT_STREQ(b->mCaption.Text(), TextTable.FindOrNull(id.c_str()));
            EXPECT_STREQ(b->mTooltip.Text(), TextTable.FindOrNull(("-" + id).c_str()));
            EXPECT_FALSE(b->mTooltip.Empty());
        }
    }
    // Without the texts a button names its order, never its text ID or its key.
    TextTable.Clear();
    // The loop ended on set 3. Refilling the bar must by itself replace the captions taken from
    // the old texts, as no OnUpdate follows.
    Bar()->SetMode(2);
    Bar()->SetMode(1);
    TacticalCmdButton* destroy = ButtonOf("DestroyHull");
    EXPECT_STREQ(destroy->mCaption.Text(), "DestroyHull");
    EXPECT_TRUE(destroy->mTooltip.Empty());
    EXPECT_STREQ(destroy->mStates[1].mCaption.Text(), "F7") << "the key stays the button's caption";
}

TEST_F(CommandBar, TheKeyCaptionSitsInTheCornerAndDimsWhenDisabledOrPressed)
{
    RecordingCommand guard("Guard");
    Bar()->SetMode(1);
    Click(120, 120);
    TacticalCmdButton* button = ButtonOf("Guard");
    button->OnUpdate(0.0f, true);
    GuiPoint at;
    // Writes the caption's place to `at` in screen coordinates: 5 right of and 4 below the
    // button's top left corner, whatever the length of the key's name.
    button->CentreCaption(button->mStates[1].mCaption, at);
    EXPECT_EQ(at.X, button->mAbsRect.Left + 5.0f);
    EXPECT_EQ(at.Y, button->mAbsRect.Top + 4.0f);
    // The top byte is alpha: 0xCC is 204 of 255, or 80 percent, for states 0, 2 and 4, while 1 and
    // 3 are opaque. A state added without a colour here would be expected as 0 and fail.
    const uint32_t colours[TacticalCmdButton::StateCount] = {0xCCFFFFFF, 0xFFFFFFFF, 0xCCFFFFFF, 0xFFFFFFFF,
                                                             0xCCFFFFFF};
    for (int s = 0; s < TacticalCmdButton::StateCount; ++s)
        EXPECT_EQ(button->mStates[s].mCaptionColour, colours[s]) << "state " << s;
}

}  // namespace
