// The mission dialog window: placement and look by dialog type, the minimum height, answers that wrap
// and share one width, hovering and choosing answers, ending an answerless dialog with a click, the
// speaker's name, screens that refuse dialogs, the in-game menu hiding and restoring the dialog, and
// the speaker's face running its frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "newgui/input/gui_event.h"
#include "newgui/screen/gs_common.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/dialog_face.h"
#include "newgui/windows/ingame_menu.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/npc_face_cache.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"

namespace {

class DialogScreen : public GSCommon {
public:
    DialogScreen() : GSCommon(nullptr, "dialogs")
    {
        mWidth = 800;
        mHeight = 600;
        SetCursor(0);
    }
    bool AcceptsDialog() override { return Accepts; }
    bool HoldsDialogFace() override { return Holds; }
    bool Accepts = true;
    bool Holds = false;
};

// A font without texture: lines 20 high, every glyph 10 wide.
GuiFont& DialogTestFont()
{
    static GuiFont font = [] {
        std::vector<uint8_t> table(GuiFont::TableSize, 0);
        table[0] = 20;
        for (int c = 0; c < 256; ++c)
            table[3 + c * 17] = 10;
        return GuiFont(nullptr, table.data(), int(table.size()), 1.0f);
    }();
    return font;
}

class MissionDialog : public ::testing::Test {
protected:
    MissionDialog() : Chain("mission_dialog")
    {
        FontHalf = FontSmall = FontThreeQuarter = &DialogTestFont();
        cDialogManager::ClearDefinitions();
        script_test::ReadFromText(Chain,
                                  "DIALOG Name hail Text \"Hold.\" NPC 77 END\n"
                                  "DIALOG Name low Text \"Report.\" NPC 77 Layout 13 END\n"
                                  "DIALOG Name ask Text \"Which way?\" NPC 77 Layout 7 options\n"
                                  "  \"Port\" goPort\n"
                                  "  \"Starboard, then hard about and straight on past the third beacon\" goStar\n"
                                  "END END\n"
                                  "DIALOG Name corner Text \"Here.\" Layout 9 END\n",
                                  [](InFile& f) {
                                      char word[64];
                                      while (f.ReadIdent(word, sizeof word, nullptr, true)[0])
                                          cDialogManager::ReadDefinition(f);
                                  });
        Screen = new DialogScreen;
        Screen->Show();
    }
    ~MissionDialog() override
    {
        delete Screen;
        MissionDialogs.ForgetAll();
        cDialogManager::ClearDefinitions();
        CurrentMissionDialog = nullptr;
        FontHalf = FontSmall = FontThreeQuarter = nullptr;
    }
    // Runs the named dialog and shows it as the dialog manager does.
    const DialogInstance* Run(const char* name)
    {
        MissionDialogs.Enqueue(cDialogManager::FindDialog(name), "", false);
        MissionDialogs.Gap = 0.0f;  // no pause after the dialog before
        MissionDialogs.Update(0.0f);
        const DialogInstance* d = MissionDialogs.Current();
        GSBase::ShowDialog(d);
        return d;
    }
    MissionDialogWnd& Wnd() { return *Screen->mDialogWnd; }
    bool Open() { return Wnd().mOpenState != GuiClosed; }
    void Press(GuiPoint at)
    {
        GuiEvent move;
        move.InitMouseMove(at, 0);
        Screen->HandleEvent(move);
        GuiEvent press;
        press.InitPress(1, 0);
        Screen->HandleEvent(press);
    }

    files_test::LooseChain Chain;
    DialogScreen* Screen = nullptr;
};

TEST_F(MissionDialog, TheTypePicksTheLookAndThePlaceInsideTheMargins)
{
    struct Case {
        const char* name;
        bool secondLook;
        float left, top;  // with the window's height h: top < 0 means the bottom at 550
    } cases[] = {
        {"hail", false, 50, -1},  // type 0: bottom left
        {"low", true, 50, -1},  // type 13: second look, bottom left
        {"ask", false, 175, -1},  // type 7: bottom centre of 50..750
        {"corner", false, 50, 50},  // type 9: the top-left corner
    };
    for (const Case& c : cases) {
        Run(c.name);
        const GuiRect r = Wnd().mAbsRect;
        EXPECT_EQ(Wnd().mSecondLook, c.secondLook) << c.name;
        EXPECT_EQ(r.Left, c.left) << c.name;
        EXPECT_EQ(r.Right - r.Left, 450) << c.name;
        if (c.top < 0)
            EXPECT_EQ(r.Bottom, 550) << c.name;
        else
            EXPECT_EQ(r.Top, c.top) << c.name;
        const float faceX = r.Left + (c.secondLook ? 383.0f : 8.0f);
        EXPECT_EQ(Wnd().mFace->mRect.Left, faceX) << c.name;
        EXPECT_EQ(Wnd().mFace->mRect.Top, r.Top + 16) << c.name;
        MissionDialogs.CloseCurrent();
    }
}

TEST_F(MissionDialog, AShortAnswerlessDialogIs90HighAndAClickAnywhereEndsIt)
{
    const DialogInstance* d = Run("hail");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(Open());
    EXPECT_EQ(Wnd().mAbsRect.Bottom - Wnd().mAbsRect.Top, 90);
    EXPECT_EQ(Wnd().mTitle, "???") << "NPC 77 is in no table";
    EXPECT_EQ(CurrentMissionDialog, d);
    Press({Wnd().mAbsRect.Left + 300, Wnd().mAbsRect.Top + 70});
    EXPECT_FALSE(Open());
    EXPECT_EQ(MissionDialogs.Current(), nullptr) << "the dialog manager ended the dialog";
}

TEST_F(MissionDialog, AnswersWrapShareTheWidestWidthAndAreChosenByClick)
{
    Run("ask");
    MissionDialogWnd& w = Wnd();
    ASSERT_EQ(w.mAnswerCount, 2);
    EXPECT_EQ(w.mAnswers[0], "PORT");
    // "PORT" is 40 wide; the long answer is cut at 346 and wraps onto two lines of 20.
    const GuiRect a0 = w.mAnswerRects[0], a1 = w.mAnswerRects[1];
    EXPECT_EQ(a0.Right - a0.Left, 346 + 5);
    EXPECT_EQ(a1.Right - a1.Left, 346 + 5);
    EXPECT_EQ(a0.Left, 85 + 4);
    EXPECT_EQ(a0.Bottom - a0.Top, 20 + 6);
    EXPECT_EQ(a1.Bottom - a1.Top, 2 * 20 + 6);
    EXPECT_EQ(a1.Top, a0.Bottom);
    // The window grows by the answer rows.
    const float text = 20 + 20 + 8;
    EXPECT_EQ(w.mAbsRect.Bottom - w.mAbsRect.Top, text + 8 + (a0.Bottom - a0.Top) + (a1.Bottom - a1.Top) + 8);

    // Hovering moves from one answer to the next; leaving the window clears it.
    auto at = [&](const GuiRect& r) { return GuiPoint{w.mAbsRect.Left + r.Left + 5, w.mAbsRect.Top + r.Top + 5}; };
    GuiEvent move;
    move.InitMouseMove(at(a0), 0);
    Screen->HandleEvent(move);
    EXPECT_EQ(w.mHovered, 0);
    move.InitMouseMove(at(a1), 0);
    Screen->HandleEvent(move);
    EXPECT_EQ(w.mHovered, 1);
    move.InitMouseMove({5, 5}, 0);
    Screen->HandleEvent(move);
    EXPECT_EQ(w.mHovered, -1);

    // A click beside the answers does not end a dialog that waits for one.
    Press({w.mAbsRect.Left + 20, w.mAbsRect.Top + 10});
    EXPECT_TRUE(Open());
    EXPECT_NE(MissionDialogs.Current(), nullptr);
    Press(at(a1));
    EXPECT_FALSE(Open());
    EXPECT_EQ(MissionDialogs.Current(), nullptr) << "the answer ended the dialog";
}

TEST_F(MissionDialog, AScreenThatRefusesDialogsKeepsTheWindowClosed)
{
    Screen->Accepts = false;
    Run("hail");
    EXPECT_FALSE(Open());
}

TEST_F(MissionDialog, TheInGameMenuHidesTheDialogAndResumeBringsItBack)
{
    const DialogInstance* d = Run("ask");
    Screen->OpenIngameMenu();
    EXPECT_FALSE(Open());
    Screen->OnMenuCommand("Resume");
    EXPECT_TRUE(Open());
    EXPECT_EQ(Wnd().mDialog, d);
    // A dialog the manager has ended is not shown again.
    MissionDialogs.CloseCurrent();
    MissionDialogs.ForgetAll();
    Screen->OpenIngameMenu();
    Screen->OnMenuCommand("resume");
    EXPECT_FALSE(Open());
    EXPECT_EQ(CurrentMissionDialog, nullptr);
}

TEST_F(MissionDialog, TheFaceRunsTenFrameRunsOfItsModeAtTwelveFramesASecond)
{
    // A face of 45 frames (0 to 44) held in a slot of the cache.
    NpcFaceSlot& slot = NpcFaces.Slots[0];
    slot.Npc = 5;
    slot.HighestFrame = 44;
    DialogFace& face = *Wnd().mFace;
    for (int round = 0; round < 20; ++round) {
        face.ShowSilent(5, 0.3f);
        face.Update(0.0f, false);
        EXPECT_GE(face.mRunFrom, 30);
        EXPECT_LE(face.mRunTo, 44) << "runs are cut to the face's frames";
        EXPECT_TRUE(face.mRunTo == face.mRunFrom + 9 || face.mRunTo == 44);
        face.ShowTalking(5, 0.3f);
        face.Update(0.0f, true);
        EXPECT_LE(face.mRunTo, 19);
        EXPECT_EQ(face.mRunTo, face.mRunFrom + 9);
    }
    const float start = face.mFrame;
    face.Update(0.25f, true);
    // Ten frames are shown in 10/12 of a second: the frame value moves 9 x 1.2 a second.
    EXPECT_NEAR(face.mFrame - start, 0.25f * 1.2f * 9.0f, 0.01f);

    // On a screen that holds its faces (the paused battle) the window's update leaves it alone.
    Screen->Holds = true;
    const float held = face.mFrame;
    Wnd().OnUpdate(0.25f, true);
    EXPECT_EQ(face.mFrame, held);
    slot.Npc = -1;
    slot.HighestFrame = -1;
}

}  // namespace

namespace {

// With a role the title is the table's title format filled with the speaker's name and the role, in
// upper case; the format is data, so conversions other than the two "%s" stand as written.
TEST_F(MissionDialog, ARoleJoinsTheSpeakersNameInTheTitleFormat)
{
    struct Case {
        const char* format;
        const char* roleId;
        const char* title;
    };
    const Case cases[] = {
        {"%s, %s", "role_wing", "???, WING LEADER"},
        {"%s of the %s %d%%", "role_wing", "??? OF THE WING LEADER %D%"},
        {"%s, %s", "role_unknown", "???, ROLE_UNKNOWN"},
        {"%s, %s", "", "???"},
    };
    const DialogInstance* running = Run("hail");
    ASSERT_NE(running, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TextTable.Clear();
        script_test::ReadFromText(Chain,
                                  std::string("TEXT \"taccap_DialogTitle\" 0 \"") + c.format +
                                      "\" END\nTEXT \"role_wing\" 0 \"Wing leader\" END\n",
                                  [](InFile& f) { TextTable.Read(f, 0, false); });
        DialogInstance withRole = *running;
        withRole.RoleTextId = c.roleId;
        Wnd().ShowDialog(&withRole);
        EXPECT_EQ(Wnd().mTitle, c.title);
        Wnd().ShowDialog(running);
    }
    TextTable.Clear();
}

}  // namespace
