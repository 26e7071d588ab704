/*
 * Shows a modal message over a darkened screen and reports the player's answer. Show stores the
 * text and button set, and Refresh derives the layout from them: text height, box, scroll bar and
 * button row. A button press, Enter or Escape leads to Finish, which hands the answer to the
 * game's modal loop and closes the box. Keys, wheel and scroll bar all go through ScrollTo, which
 * changes mScroll and runs Refresh again, so drawing just replays the quads built there.
 */
#include "newgui/windows/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/game.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"

namespace {

constexpr uint32_t KeyReturn = 13;
constexpr uint32_t BoxKeyEscape = 27;
constexpr uint32_t KeyPageUp = 33, KeyPageDown = 34, KeyEnd = 35, KeyHome = 36, KeyUp = 38, KeyDown = 40;

// The box's width, its text's margins and the room its button row takes below the text; the box keeps
// this far from the screen's top and bottom edges.
constexpr float BoxWidth = 400, TextMargin = 20, ButtonRoom = 85, ScreenMargin = 10;

// Colours of the message text's mark-up colour codes 0 to 9.
constexpr uint32_t TextColours[10] = {0xFFFFFFFF, 0xFFD19F00, 0xFFC80303, 0xFF3A8623, 0xFF2A9518,
                                      0xFFF60000, 0xFF80C0FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF8000};

// Callers test the result for null and fall back to a line height of 12.
const GuiFont* BoxFont() { return FontHalf ? FontHalf : GuiDefaultFont(); }

// Puts the edges on whole pixels. On a screen 1025 wide the box edges 312.5 and 712.5 become 313
// and 713, so it stays 400 wide.
GuiRect RoundedBoxRect(float l, float t, float r, float b)
{
    return {std::round(l), std::round(t), std::round(r), std::round(b)};
}

// What Enter and Escape answer for each button set.
struct SetKeys {
    int Enter, Escape;
};
// Indexed by the button set, so the rows must keep the order of the Set... values; OnPress checks
// the range before it looks here.
constexpr SetKeys KeysOfSet[4] = {
    {MsgBoxOK, MsgBoxOK}, {MsgBoxOK, MsgBoxCancel}, {MsgBoxYes, MsgBoxNo}, {MsgBoxYes, MsgBoxCancel}};

}  // namespace

// ---- buttons ---------------------------------------------------------------------------------------

MessageBoxButton::MessageBoxButton(MessageBoxWnd* box, int answer, const char* captionId)
    : GuiWidget(("MsgBoxBtn" + std::to_string(answer)).c_str(), box, GuiRect{0, 0, 100, 25}, box), mBox(box),
      mAnswer(answer)
{
    mLabel.AssignCStr(TextTable.Get(captionId));  // upper case; the id when the table has no text
    // A character takes one quad, four vertices and six indices, so a two-letter label needs 8 and
    // 12. An empty label still gets room for one.
    const int n = mLabel.Length > 0 ? int(mLabel.Length) : 1;
    mCaptionQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    // Buttons stay closed until the box's Refresh opens those of the chosen set.
    Close(false);
}

MessageBoxButton::~MessageBoxButton() { delete mCaptionQuads; }

bool MessageBoxButton::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != 1 || !mBox)
        return false;
    mBox->Finish(mAnswer);
    return true;
}

bool MessageBoxButton::OnMouseEnter()
{
    // The colours are part of the built quads, so a hover change needs a Refresh to show.
    mHovered = 1;
    Refresh();
    return false;
}

bool MessageBoxButton::OnMouseLeave()
{
    mHovered = 0;
    Refresh();
    return false;
}

// Builds the quads from the absolute rectangle, so it has to run again after each SetRect, as the
// box's place step does.
void MessageBoxButton::Refresh()
{
    mLook.Set(mAbsRect, mHovered ? 0xFF00B6ED : 0xFF5C84AE, mHovered ? 0x805C84AE : 0x80000000);
    const GuiPoint centre{(mAbsRect.Left + mAbsRect.Right) * 0.5f, (mAbsRect.Top + mAbsRect.Bottom) * 0.5f};
    mCaptionQuads->SetTextCentred(centre, mLabel.Text(), mHovered ? 0xFFFFFFFF : 0xFFD0D0D0, BoxFont(), -1);
    mDirty = 0;
}

void MessageBoxButton::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mLook.Draw();
    mCaptionQuads->Draw();
}

// ---- the box ---------------------------------------------------------------------------------------

MessageBoxWnd::MessageBoxWnd(GSBase* screen)
    : GuiWidget("MsgBox", nullptr,
                GuiRect{0, 0, screen ? float(screen->mWidth) : 0.0f, screen ? float(screen->mHeight) : 0.0f}, nullptr),
      mScreen(screen)
{
    mCover = new GuiQuads(false, 4, GuiTriFan);
    mTextBatches = new GuiQuadList;
    static const char* const CaptionIds[4] = {"MsgBtn_OK", "MsgBtn_Cancel", "MsgBtn_Yes", "MsgBtn_No"};
    // Button i carries answer i + 1, which ties the order of the captions to the MsgBox... codes:
    // mButtons[2] is Yes, answer 3.
    for (int i = 0; i < 4; ++i)
        mButtons[i] = new MessageBoxButton(this, i + 1, CaptionIds[i]);
    // The width of 15 matters, since Refresh reads it back as the bar's width; position and height
    // are replaced when the bar is shown.
    mScrollBar = new GuiScrollBar(2, "MsgBoxSB", this, GuiRect{0, 0, 15, 100}, this);
    mScrollBar->Close(false);
    mText.AssignCStr("NO MESSAGE");
    SetFlags(4, ~0);
    SetVisible(true);
    if (screen)
        screen->mChildren->Attach(this);
    Close(false);
}

MessageBoxWnd::~MessageBoxWnd()
{
    delete mCover;
    delete mTextBatches;
}

void MessageBoxWnd::Show(const char* text, int buttonSet)
{
    mText.AssignCStr(text ? text : "");
    mButtonSet = buttonSet;
    // A new text starts at its top, whatever the last one was scrolled to.
    mScroll = 0;
    if (mScreen)  // the screen may have changed its size since the box was made
        SetRect(GuiRect{0, 0, float(mScreen->mWidth), float(mScreen->mHeight)});
    MarkDirty();
    Open(false);
    BringToFront();
    Refresh();
    SetFocus();
}

void MessageBoxWnd::Finish(int answer)
{
    // Stored before the modal loop is told to end, so the answer can already be read from the box
    // by then.
    mLastAnswer = answer;
    if (TheGame)
        TheGame->EndModal(answer);
    Close(false);
}

bool MessageBoxWnd::OnPress(GuiPoint, uint32_t code, int)
{
    // Mouse buttons and keys arrive in the same code parameter. The scroll keys pass unchecked
    // offsets because ScrollTo clamps them; they are swallowed even when the text fits.
    const float line = BoxFont() ? float(BoxFont()->LineHeight()) : 12.0f;
    switch (code) {
    case KeyUp: ScrollTo(mScroll - line); return true;
    case KeyDown: ScrollTo(mScroll + line); return true;
    // A page is one line less than the visible height, so a line stays in view: with 300 shown and
    // lines of 20 the text moves 280.
    case KeyPageUp: ScrollTo(mScroll - mTextRect.Height() + line); return true;
    case KeyPageDown: ScrollTo(mScroll + mTextRect.Height() - line); return true;
    case KeyHome: ScrollTo(0); return true;
    case KeyEnd: ScrollTo(mScrollRange); return true;
    default: break;
    }
    if (code != KeyReturn && code != BoxKeyEscape)
        return code != 1 && code != 2;  // other keys are swallowed; presses reach the buttons
    if (mButtonSet < 0 || mButtonSet > 3)
        return true;  // no buttons: nothing to answer
    const SetKeys keys = KeysOfSet[mButtonSet];
    Finish(code == KeyReturn ? keys.Enter : keys.Escape);
    // Escape on the three-button set goes on to whatever handles keys no one took.
    return mButtonSet != SetYesNoCancel;
}

bool MessageBoxWnd::OnWheel(int, GuiPoint delta, int)
{
    // A positive delta moves towards the top: 120 scrolls up by 36. Offsets are rounded, so a
    // delta of 1 moves nothing.
    ScrollTo(mScroll - 0.3f * delta.Y);
    return true;
}

bool MessageBoxWnd::OnNotify(GuiObject* sender, int id, intptr_t)
{
    // The flag keeps a change made by Refresh itself from coming back through ScrollTo into a
    // second Refresh.
    if (sender == mScrollBar && id == GuiEv_ValueChanged && !mSyncingBar)
        ScrollTo(mScrollBar->Value());
    return true;
}

void MessageBoxWnd::ScrollTo(float offset)
{
    // The offset is kept whole and within 0 to mScrollRange: with a range of 137, a request for
    // 152.4 gives 137.
    const float to = std::clamp(std::round(offset), 0.0f, mScrollRange);
    if (to == mScroll)
        return;
    mScroll = to;
    Refresh();
}

void MessageBoxWnd::Refresh()
{
    const float w = mScreen ? float(mScreen->mWidth) : mRect.Right - mRect.Left;
    const float h = mScreen ? float(mScreen->mHeight) : mRect.Bottom - mRect.Top;
    mCover->SetQuad(GuiRect{0, 0, w, h}, 0x80000000, nullptr);

    // The text as tall as it is, or as the screen leaves room for beside the box's frame and buttons
    // (then narrower by the scroll bar, and scrolled).
    const GuiFont* font = BoxFont();
    // On a screen 768 high this leaves 768 - 20 - 85 = 663 for the text. A very low screen still
    // gets one line.
    const float room = std::max(h - 2 * ScreenMargin - ButtonRoom, font ? float(font->LineHeight()) : 12.0f);
    float textWidth = BoxWidth - 2 * TextMargin;
    float textHeight = font ? float(font->LayoutText(mText.Text(), int(textWidth), '@')) : 0.0f;
    const float barWidth = mScrollBar->mRect.Width();
    if (textHeight > room) {
        // The bar and its gap take 19, leaving 341 of 360. The text is measured again because
        // narrower lines may wrap into more rows.
        textWidth -= barWidth + 4;
        textHeight = font ? float(font->LayoutText(mText.Text(), int(textWidth), '@')) : 0.0f;
    }
    const float shown = std::min(textHeight, room);
    // A text 800 high in a room of 663 scrolls by 137. The old offset is clamped next, as the
    // range may have shrunk with a new screen size.
    mScrollRange = std::max(0.0f, std::round(textHeight - shown));
    mScroll = std::clamp(mScroll, 0.0f, mScrollRange);
    const float boxTop = h / 2 - (shown + ButtonRoom) / 2;
    const GuiRect box = RoundedBoxRect(w / 2 - BoxWidth / 2, boxTop, w / 2 + BoxWidth / 2, boxTop + shown + ButtonRoom);
    mBox.Set(box, 0xFF00B6ED, 0xA00086B4);

    mTextRect = {box.Left + TextMargin, box.Top + TextMargin, box.Left + TextMargin + textWidth,
                 box.Top + TextMargin + shown};
    SetTextLayoutMode(1);
    // The text is laid out mScroll above its place, and DrawSelf cuts off what sticks out.
    ParseRichText(mTextBatches, {mTextRect.Left, mTextRect.Top - mScroll}, textWidth, mText.Text(), nullptr, font, font,
                  TextColours, 0, nullptr);
    // The bar follows the text (its own notices of the change are not taken as the player's).
    mSyncingBar = 1;
    if (mScrollRange > 0) {
        mScrollBar->SetRect(
            RoundedBoxRect(mTextRect.Right + 4, mTextRect.Top, mTextRect.Right + 4 + barWidth, mTextRect.Bottom));
        mScrollBar->SetMax(mScrollRange);
        mScrollBar->SetValueClamped(mScroll, false);
        mScrollBar->Open(false);
    } else {
        mScrollBar->Close(false);
    }
    mSyncingBar = 0;

    // All four close first, so that buttons of an earlier set do not stay behind.
    for (MessageBoxButton* b : mButtons)
        b->Close(false);
    const float centre = (box.Left + box.Right) * 0.5f;
    // ButtonRoom is made up of 20 above the text, 20 between text and row, the row's 25 and 20
    // below it.
    const float rowTop = box.Bottom - 20 - 25;
    auto place = [&](MessageBoxButton* b, float left) {
        b->SetRect(RoundedBoxRect(left, rowTop, left + 100, rowTop + 25));
        b->Open(false);
        b->Refresh();
    };
    // Buttons are 100 wide with gaps of 20, so three of them span centre - 170 to centre + 170. An
    // unknown set leaves the row empty.
    switch (mButtonSet) {
    case SetOK: place(mButtons[0], centre - 50); break;
    case SetOKCancel:
        place(mButtons[0], centre - 110);
        place(mButtons[1], centre + 10);
        break;
    case SetYesNo:
        place(mButtons[2], centre - 110);
        place(mButtons[3], centre + 10);
        break;
    case SetYesNoCancel:
        place(mButtons[2], centre - 170);
        place(mButtons[3], centre - 50);
        place(mButtons[1], centre + 70);
        break;
    default: break;
    }
    mDirty = 0;
}

void MessageBoxWnd::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mCover->Draw();
    mBox.Draw();
    if (mScrollRange <= 0) {
        mTextBatches->Draw();
        return;
    }
    // A scrolled text shows only what lies in its place.
    const GuiRect saved = GuiRender::GetViewport();
    GuiRender::SetViewport(mTextRect);
    mTextBatches->Draw();
    // Without this, whatever is drawn next would be clipped to the text's place too.
    GuiRender::SetViewport(saved);
}

MessageBoxWnd* FindMessageBox(GSBase* screen)
{
    if (!screen || !screen->mChildren)
        return nullptr;
    GuiWidget* w = screen->mChildren->FindByName("MsgBox");
    // The name alone does not prove the type, so it is checked before the cast.
    return w && w->IsA(MessageBoxWnd::TypeId()) ? static_cast<MessageBoxWnd*>(w) : nullptr;
}
