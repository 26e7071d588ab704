/*
 * Ages, lays out and draws the status line and the tooltip, and carries out the in-game menu's
 * commands for the screens built on this base. A message enters through ShowStatusMessage,
 * OnUpdate ages it and lays it out again, and Draw shows it at layer 1; an empty mStatusText
 * switches these steps off. Tooltips take their own path, from LayoutTooltip into two batches that
 * DrawTooltip draws. Offering a command and running it both go through ModeOfCommand, so the two
 * agree on what opens a mode. Activate and Deactivate pass an unread report from one screen to the
 * next through TheGame.
 */
#include "newgui/screen/gs_common.h"

#include <strings.h>

#include <cctype>
#include <string>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_cursor.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/tutorial_window.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

GSCommon* ActiveCommonScreen = nullptr;

namespace {

constexpr uint32_t StatusColour = 0xFFFF9000;
constexpr uint32_t StatusFill = 0xA0000000;

const GuiFont* StatusFont() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }

}  // namespace

GSCommon::GSCommon(GuiEventQueue* queue, const char* name) : GSBase(queue, name)
{
    // The value editors of every screen share one record: the default looks in the small font, on
    // one line, with margins of 2.
    GuiValueEditParams = GuiDefaultEditParams;
    if (FontSmall)
        GuiValueEditParams.mFont = FontSmall;
    GuiValueEditParams.mMultiLine = 0;
    for (float& m : GuiValueEditParams.mInnerMargins)
        m = 2.0f;
    mStatusBox = new GuiQuads(false, 4, GuiTriFan);
    mStatusBox->mMode = 0x42;
    mStatusOutline = new GuiQuads(false, 4, 8, GuiLineList);
    mStatusOutline->mMode = 0x42;
    // A character takes 4 vertices and 6 indices, so 512 and 768 hold the 128 characters that
    // LayoutStatusText allows; change them together.
    mStatusTextQuads = new GuiQuads(false, 512, 768, GuiTriList);
    mTooltipFrame = new GuiQuadList;
    for (int i = 0; i < 9; ++i)
        mTooltipFrame->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    // By the same sum this batch holds 1024 characters, the limit LayoutTooltip passes to SetText.
    mTooltipText = new GuiQuads(false, 4096, 6144, GuiTriList);
    mTutorialWnd = new TutorialWindow(this, 300, 80);
    mDialogWnd = new MissionDialogWnd(this);
    mMessageBox = new MessageBoxWnd(this);
    cDialogManager::SetTutorialBlock(&TutorialStore);
    mIngameMenu = new IngameMenuWnd(this, IngameMenuCommands, this);
    SetTooltipMode(Settings.Misc_TooltipLevel);
}

void GSCommon::OpenIngameMenu()
{
    // Without a game in play (the main menu) there is nothing to save, restart or resume.
    if (TheGameState && !TheGameState->GameInPlay())
        return;
    // A game saved from the menu shows the scene, not the menu.
    if (TheGame)
        TheGame->TakeMiniShot();
    // The tutorial page is looked up on the current screen, which need not be this one; the type
    // test is what makes the cast valid.
    GSCommon* current =
        CurrentScreen && CurrentScreen->IsA(GSCommon::TypeId()) ? static_cast<GSCommon*>(CurrentScreen) : nullptr;
    SavedTutorialWindow = current && current->mTutorialWnd && current->mTutorialWnd->mOpenState == GuiOpen
                              ? current->mTutorialWnd
                              : nullptr;
    if (mDialogWnd)
        mDialogWnd->Close(false);
    if (mIngameMenu)
        mIngameMenu->Show();
}

void GSCommon::RestoreDialog()
{
    // The remembered dialog is used only once MissionDialogKnown accepts it; an unknown one is
    // forgotten, so later calls do not try it again.
    if (!MissionDialogKnown(CurrentMissionDialog))
        CurrentMissionDialog = nullptr;
    else if (mDialogWnd)
        mDialogWnd->ShowDialog(CurrentMissionDialog);
}

namespace {

// The mode a command of the in-game menu switches to, or none.
int32_t ModeOfCommand(const char* command)
{
    if (!command)
        return ModeNone;
    if (strcasecmp(command, "options") == 0)
        return ModeOptions;
    if (strcasecmp(command, "loadgame") == 0)
        return ModeLoad;
    if (strcasecmp(command, "savegame") == 0)
        return ModeSave;
    return ModeNone;
}

}  // namespace

bool GSCommon::IsCommandAvailable(const char* command)
{
    // A command that opens no mode, such as "resume", is available even without a game state;
    // "loadgame" depends on ModeAvailable(ModeLoad).
    const int32_t mode = ModeOfCommand(command);
    return mode == ModeNone || !TheGameState || TheGameState->ModeAvailable(mode);
}

void GSCommon::OnMenuCommand(const char* command)
{
    auto is = [command](const char* name) { return command && strcasecmp(command, name) == 0; };
    if (is("resume")) {
        if (mIngameMenu)
            mIngameMenu->Resume();
    } else if (const int32_t mode = ModeOfCommand(command); mode != ModeNone) {
        // A mode without its screen is not entered: the menu and the game stay as they are.
        if (TheGameState && !TheGameState->SetMode(mode, true))
            GVSpace::TellPlayer("msg_notavailable");
    } else if (is("mainmenu")) {
        // Only the answer 3 leads on to the main menu; any other answer leaves the game as it is.
        // A missing text still asks, with an empty question.
        const char* question = TextTable.Find("confirm_backtomainmenu");
        if (TheGame && TheGameState && TheGame->ShowModalText(question ? question : "", 2) == 3)
            TheGameState->BackToMainMenu();
    } else if (is("restartmission")) {
        // A restart throws the battle's progress away: asked first, as leaving for the main menu is.
        const char* question = TextTable.Find("confirm_restartmission");
        if (!TheGame || !TheUniverse || !TheUniverse->Story)
            return;
        LogPrint("In-game menu asks: %s", question ? question : "");
        if (TheGame->ShowModalText(question ? question : "", 2) == 3)
            TheUniverse->Story->RestartMission();
    }
}

GSCommon::~GSCommon()
{
    delete mStatusBox;
    delete mStatusOutline;
    delete mStatusTextQuads;
    delete mTooltipFrame;
    delete mTooltipText;
    if (ActiveCommonScreen == this)
        ActiveCommonScreen = nullptr;
    mStatusText.AssignCStr(nullptr);
}

void GSCommon::Activate(bool animate)
{
    // Set before ShowPendingReport runs below, since the game reaches the message box through this
    // pointer.
    ActiveCommonScreen = this;
    // The mouse may have moved while another screen was shown: the pointer and the hover start from
    // where it is now, so no pointer or hover box is left at the old place until the next move.
    if (TheApp)
        SetMousePos(GuiPoint{float(TheApp->MouseX), float(TheApp->MouseY)});
    GSBase::Activate(animate);
    if (TheGame)
        TheGame->ShowPendingReport();
}

void GSCommon::Deactivate(bool animate)
{
    // A question stays: the game's modal loop waits for its answer on this screen. The report leaves
    // this screen's box, so that a kept screen shown again does not show it a second time.
    const bool shown = mState == GSActive || mState == GSOpening;
    if (shown && TheGame && TheGame->ModalDepth == 0 && mMessageBox && mMessageBox->mOpenState == GuiOpen &&
        mMessageBox->mButtonSet == MessageBoxWnd::SetOK && mMessageBox->mText.Text()) {
        // The text is handed over before the box closes. While a modal loop runs, or with any
        // button set but OK, the box is left alone.
        TheGame->KeepForNextScreen(mMessageBox->mText.Text());
        mMessageBox->Close(false);
    }
    GSBase::Deactivate(animate);
}

void GSCommon::OnUpdate(float dt, bool beforeChildren)
{
    if (!beforeChildren || mStatusText.Empty())
        return;
    mStatusTime += dt;
    if (mStatusTime > 3.0f) {
        // The alpha falls by 2 a second after the third: at 3.25 s it is 0.5, at 3.5 s it is 0 and
        // the text is dropped. A long frame can take it below 0, hence the clamp.
        mStatusAlpha = 1.0f - 2.0f * (mStatusTime - 3.0f);
        if (mStatusAlpha <= 0.0f) {
            mStatusAlpha = 0.0f;
            mStatusText.AssignCStr(nullptr);
        }
    }
    // The alpha is part of the vertex colours, so the quads are written again on each update while
    // a message stands.
    LayoutStatusText();
}

void GSCommon::Draw(int layer)
{
    if (layer != 1 || mStatusText.Empty())
        return;
    mStatusBox->Draw();
    mStatusOutline->Draw();
    mStatusTextQuads->Draw();
}

void GSCommon::Layout() { LayoutStatusText(); }

bool GSCommon::RoutePress()
{
    // Clearing the message does not use up the press: it still goes on to GSBase, whose result is
    // returned.
    if (!mStatusText.Empty()) {
        mStatusText.AssignCStr(nullptr);
        mStatusAlpha = 0.0f;
    }
    return GSBase::RoutePress();
}

void GSCommon::LayoutStatusText()
{
    if (mStatusText.Empty())
        return;
    const GuiFont* font = StatusFont();
    const float W = float(mWidth), H = float(mHeight);
    // On a 1024 by 768 screen the area's centre is (637, 509), 125 pixels right of the middle. A
    // text 200 wide gets 16 pixels on each side, so its box runs from 521 to 753.
    const GuiRect area{300, 300, W - 50, H - 50};
    const float w = font ? float(font->TextWidth(mStatusText.Text())) : 0.0f;
    const float h = font ? float(font->LineHeight()) : 0.0f;
    const float cx = (area.Left + area.Right) * 0.5f, cy = (area.Top + area.Bottom) * 0.5f;
    GuiRect box{cx - (w + 32) * 0.5f, cy - (h + 32) * 0.5f, cx + (w + 32) * 0.5f, cy + (h + 32) * 0.5f};
    // Being right of the middle, a long text reaches the right edge first: one 760 wide would end
    // at 1033, so the box moves left by 13 to end at 1020.
    if (box.Right > W - 4) {
        const float excess = box.Right - (W - 4);
        box.Left -= excess;
        box.Right -= excess;
    }
    const uint32_t line = ScaleAlpha(StatusColour, mStatusAlpha);
    mStatusBox->SetQuad(box, ScaleAlpha(StatusFill, mStatusAlpha), nullptr);

    const GuiPoint corners[4] = {
        {box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom}, {box.Left, box.Bottom}};
    const uint16_t order[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    for (int i = 0; i < 4; ++i)
        mStatusOutline->mVertices[i] = GuiVertex{corners[i].X, corners[i].Y, line, 0, 0};
    for (int i = 0; i < 8; ++i)
        mStatusOutline->mIndices[i] = order[i];
    mStatusOutline->SetCounts(4, 8, 4);
    mStatusOutline->Touch();

    // The centre is taken from the moved box, not from the area, so the text follows the shift.
    mStatusTextQuads->SetTextCentred({(box.Left + box.Right) * 0.5f, (box.Top + box.Bottom) * 0.5f}, mStatusText.Text(),
                                     line, font, 128);
}

void GSCommon::LayoutTooltip(GuiWidget* widget, const String& text, GuiPoint mouse)
{
    const GuiFont* font = FontSmall ? FontSmall : GuiDefaultFont();
    std::string upper = text.Text();
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const GuiCursor* cursor = GuiCursorTable::At(mCursor);
    const float x = mouse.X + 8, y = mouse.Y + (cursor ? cursor->Height : 0.0f) + 4;
    const int textWidth = font ? font->TextWidth(upper.c_str()) : 0;
    // Exactly 300 still counts as one line; a break character forces wrapping however short the
    // text is.
    const bool wrapped = upper.find_first_of("\n@") != std::string::npos || textWidth > 300;
    float width = float(textWidth), height = font ? float(font->LineHeight()) : 0.0f;
    if (wrapped) {
        width = 300;
        height = font ? float(font->LayoutText(upper.c_str(), 300, '@')) : 0.0f;
    }
    GuiRect box{x, y, x + width + 10, y + height + 10};
    PlaceTooltip(widget, box);
    const float W = float(mWidth), H = float(mHeight);
    auto shift = [&box](float dx, float dy) {
        box.Left += dx;
        box.Right += dx;
        box.Top += dy;
        box.Bottom += dy;
    };
    // Bottom is corrected before top and right before left, so a box too big for the screen keeps
    // its top left corner in view. With H = 768 a bottom of 780 moves up by 22 to 758.
    if (box.Bottom >= H - 10)
        shift(0, H - 10 - box.Bottom);
    if (box.Top < 10)
        shift(0, 10 - box.Top);
    if (box.Right >= W - 10)
        shift(W - 10 - box.Right, 0);
    if (box.Left < 10)
        shift(10 - box.Left, 0);
    mTooltipBox = box;

    static const char* const Pieces[9] = {"GUI\\TTTL", "GUI\\TTTM", "GUI\\TTTR", "GUI\\TTML", "GUI\\TTMM",
                                          "GUI\\TTMR", "GUI\\TTBL", "GUI\\TTBM", "GUI\\TTBR"};
    GuiFrameTextures frame;
    for (int i = 0; i < 9; ++i)
        frame.Piece[i] = GuiTexture(Pieces[i]);
    DrawFrameInto(*mTooltipFrame, frame, box, 0xFFFFFFFF, 0x41);
    const GuiPoint at{box.Left + 5, box.Top + 5};
    // The wrap width and break character must be those given to LayoutText above, or the measured
    // height would not fit the drawn lines.
    if (wrapped)
        mTooltipText->SetFormattedText(at, upper.c_str(), 0xFFFFFFFF, font, 300, '@', nullptr);
    else
        mTooltipText->SetText(at, upper.c_str(), 0xFFFFFFFF, font, 1024);
}

void GSCommon::DrawTooltip()
{
    mTooltipFrame->Draw();
    mTooltipText->Draw();
}

void ShowStatusMessage(const char* text)
{
    if (!CurrentScreen || !CurrentScreen->IsA(GSCommon::TypeId()))
        return;
    auto* screen = static_cast<GSCommon*>(CurrentScreen);
    // A null text becomes an empty one, which removes the message now showing.
    std::string upper = text ? text : "";
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    screen->mStatusText.AssignCStr(upper.c_str());
    // Time and alpha start afresh, so a new message replaces a fading one at full strength, and
    // the layout below makes it ready to draw before the next update.
    screen->mStatusTime = 0.0f;
    screen->mStatusAlpha = 1.0f;
    screen->LayoutStatusText();
}
