/*
 * Builds a centred column of command buttons from a table of text pairs and passes clicks on as
 * command texts. The constructor lays out the darkening overlay, the frame and the buttons once,
 * from the screen's size at that moment, and leaves the window closed. Show asks the handler again
 * which commands are available, then opens the window and takes the focus. A click goes from the
 * button through the menu's command list to the handler, while Escape goes through OnPress to
 * Resume.
 */
#include "newgui/windows/ingame_menu.h"

#include <cmath>
#include <string>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_common.h"
#include "script/text/text_table.h"

// Entries must stay in pairs, caption id first and command second, because the constructor finds
// them by even and odd index. These twelve texts make six buttons.
const char* const IngameMenuCommands[] = {
    "IGM_Resume",     "resume",      "IGM_SaveGame", "savegame",     "IGM_LoadGame", "loadgame", "IGM_RestartMission",
    "restartmission", "IGM_Options", "options",      "IGM_MainMenu", "mainmenu",     nullptr};

namespace {

constexpr uint32_t KeyEscape = 27;
// The size of a menu item when its texture is missing (the menu screens' item size).
constexpr float FallbackItemWidth = 300.0f, FallbackItemHeight = 28.0f;
constexpr float ButtonGap = 10.0f;

// Both sizes fall back together if either is zero or less, so the layout never works with an empty
// item.
GuiPoint ItemSize()
{
    GuiPoint size = GuiImageSize(GuiTexture("GUI\\MP\\menuitem"));
    if (size.X <= 0 || size.Y <= 0)
        size = {FallbackItemWidth, FallbackItemHeight};
    return size;
}

// Rounds each edge on its own to whole pixels, so a width may differ by a pixel from the unrounded
// one.
GuiRect Rounded(float l, float t, float r, float b)
{
    return {std::round(l), std::round(t), std::round(r), std::round(b)};
}

}  // namespace

// ---- buttons ---------------------------------------------------------------------------------------

IngameMenuButton::IngameMenuButton(IngameMenuWnd* menu, int index, const GuiRect& rect, const char* captionId)
    : GuiButton(("IngameMenuBtn" + std::to_string(index)).c_str(), menu, rect, nullptr), mMenu(menu), mIndex(index),
      mCaptionId(captionId ? captionId : "")
{ }

void IngameMenuButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture("GUI\\MP\\menuitem");
    DTexture* hover = GuiTexture("GUI\\MP\\menuitemhov");
    SetTextures(normal, hover, normal, normal, normal);
    SetCaption(mCaptionId.Empty() ? "" : TextTable.Get(mCaptionId.Text()));  // upper case; the id when missing
    // State 0 is the visual state of a button whose visible flag is off. Such a button is still
    // drawn, so the lower alpha is what shows the command as not offered.
    mStates[0].mFrameColour = mStates[0].mCaptionColour = 0x80FFFFFF;
}

// Without a handler the click does nothing. The menu is not closed here, so that is left to
// whatever the handler does with the command.
void IngameMenuButton::OnClick()
{
    if (!mMenu || !mMenu->mHandler)
        return;
    const char* command = mIndex < int(mMenu->mCommands.size()) ? mMenu->mCommands[mIndex].Text() : "";
    mMenu->mHandler->OnMenuCommand(command);
}

// ---- the window ------------------------------------------------------------------------------------

IngameMenuWnd::IngameMenuWnd(GSCommon* screen, const char* const* table, GuiMenuHandler* handler)
    : GuiWidget("IngameMenu", nullptr,
                GuiRect{0, 0, screen ? float(screen->mWidth) : 0.0f, screen ? float(screen->mHeight) : 0.0f}, nullptr),
      mScreen(screen), mHandler(handler)
{
    // 0x04 is GuiFlagFocusOnPress: a press on the window gives it the keyboard focus, which it
    // needs to receive Escape.
    SetFlags(mFlags | 0x04, ~0);
    int entries = 0;
    while (table && table[entries])
        ++entries;
    // The division drops a last caption that has no command; a null table gives no buttons.
    mCount = entries / 2;

    const float W = mRect.Right - mRect.Left, H = mRect.Bottom - mRect.Top;
    mOverlay = new GuiQuads(false, 4, GuiTriFan);
    mOverlay->SetQuad(GuiRect{0, 0, W, H}, 0xC0000000, nullptr);

    static const char* const FrameNames[9] = {"GUI\\IngameMenu\\FrameTL",
                                              "GUI\\IngameMenu\\FrameT",
                                              "GUI\\IngameMenu\\FrameTR",
                                              "GUI\\IngameMenu\\FrameL",
                                              nullptr,
                                              "GUI\\IngameMenu\\FrameR",
                                              "GUI\\IngameMenu\\FrameBL",
                                              "GUI\\IngameMenu\\FrameB",
                                              "GUI\\IngameMenu\\FrameBR"};
    GuiFrameTextures frame;
    for (int i = 0; i < 9; ++i)
        frame.Piece[i] = FrameNames[i] ? GuiTexture(FrameNames[i]) : nullptr;
    const GuiPoint item = ItemSize();
    // Six items 28 high take 6 * 28 + 5 * 10 = 218 pixels. The max keeps an empty menu from
    // getting a negative gap.
    const float column = mCount * item.Y + std::max(mCount - 1, 0) * ButtonGap;
    // The box holds the column, the side pieces and 32 spare pixels shared by both sides; the
    // height is made the same way from the top and bottom pieces.
    const float boxW = GuiImageSize(frame.Piece[5]).X + item.X + GuiImageSize(frame.Piece[3]).X + 32;
    const float boxH = column + GuiImageSize(frame.Piece[7]).Y + GuiImageSize(frame.Piece[1]).Y + 32;
    mFrameBox = Rounded(W / 2 - boxW / 2, H / 2 - boxH / 2, W / 2 + boxW / 2, H / 2 + boxH / 2);
    mFrame = new GuiQuadList;
    for (int i = 0; i < 9; ++i)
        mFrame->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    DrawFrameInto(*mFrame, frame, mFrameBox, 0xFFFFFFFF, 0x41);

    // On a 1024 x 768 screen with six 300 x 28 items, left is 362 and top is 384 - 109 = 275, so
    // the second button starts at 313.
    const float left = W / 2 - item.X / 2, top = H / 2 - column / 2;
    for (int i = 0; i < mCount; ++i) {
        // mCommands and mButtons grow in step, so index i means the same command in both, in Show
        // and in the button's OnClick.
        mCommands.emplace_back(table[2 * i + 1]);
        const float y = top + i * (item.Y + ButtonGap);
        auto* button = new IngameMenuButton(this, i, Rounded(left, y, left + item.X, y + item.Y), table[2 * i]);
        button->BuildQuads();
        mButtons.push_back(button);
    }
    if (screen)
        screen->mChildren->Attach(this);
    // A widget starts in the open state, so it has to be closed here to stay away until Show.
    Close(false);
}

IngameMenuWnd::~IngameMenuWnd()
{
    // The buttons are children of this window and go with it; mButtons only points at them, so
    // deleting them here would free them twice.
    delete mOverlay;
    delete mFrame;
}

void IngameMenuWnd::Show()
{
    // Availability is asked at each Show, so a change while the menu is open does not reach the
    // buttons until the next one.
    for (int i = 0; i < mCount; ++i)
        mButtons[i]->SetVisible(!mHandler || mHandler->IsCommandAvailable(mCommands[i].Text()));
    Open(false);
    BringToFront();
    SetFocus();
}

void IngameMenuWnd::Resume()
{
    // Keeps RestoreDialog from running when the menu was not open.
    if (mOpenState == GuiClosed)
        return;
    Close(false);
    if (mScreen)
        mScreen->RestoreDialog();
}

bool IngameMenuWnd::OnPress(GuiPoint, uint32_t code, int)
{
    if (code == KeyEscape) {
        Resume();
        return true;
    }
    // Codes 1 and 2 count as handled although nothing is done with them; other codes are reported
    // as not handled.
    return code == 1 || code == 2;
}

void IngameMenuWnd::DrawSelf(int layer)
{
    // Layer 0 comes before the children, so the overlay and the frame lie beneath the buttons;
    // drawn on layer 1 they would cover them.
    if (layer != 0)
        return;
    mOverlay->Draw();
    mFrame->Draw();
}
