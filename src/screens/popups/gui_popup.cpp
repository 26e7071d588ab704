/*
 * Draws a framed pop-up window and supplies the small buttons that sit in it. Refresh derives the
 * frame, title box, caption and content rectangle from the pop-up's position. DrawSelf runs it
 * first whenever the pop-up is dirty, and ContentAbs and BarPosition read the rectangle it stored.
 * The OK and Cancel buttons send their clicks through their bar to the bar's owner, while the
 * close button calls the pop-up's Close directly. The button constructors store what InitStates
 * reads, such as the label or the pop-up, before they call BuildQuads.
 */
#include "screens/popups/gui_popup.h"

#include <cmath>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"

// The id is drawn on the first call and kept in a local static, so later calls return the same
// number and nothing depends on the order in which source files initialise their globals. The
// three functions below work the same way.
int PopupOkEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int PopupCancelEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int PopupSelectedQueryEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int PopupClosedEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

namespace {

// The font is looked up at each call, so a FontThreeQuarter set after the pop-up was made is used
// at its next Refresh.
const GuiFont* PopupCaptionFont() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }

}  // namespace

GuiPopup::GuiPopup(const char* name, GSBase* owner, const GuiRect& rect, const char* caption)
    : GuiWidget(name, nullptr, rect, owner), mOwner(owner)
{
    mPopupCaption.AssignCStr(caption ? caption : "");
    static const char* const names[8] = {"GUI\\MP\\Popup\\FrameTL", "GUI\\MP\\Popup\\FrameT", "GUI\\MP\\Popup\\FrameTR",
                                         "GUI\\MP\\Popup\\FrameL",  "GUI\\MP\\Popup\\FrameR", "GUI\\MP\\Popup\\FrameBL",
                                         "GUI\\MP\\Popup\\FrameB",  "GUI\\MP\\Popup\\FrameBR"};
    for (int i = 0; i < 8; ++i)
        mFrameTextures[i] = GuiTexture(names[i]);
    mFrame = new GuiQuadList(false);
    // Room for 4 vertices and 6 indices a character, plus one spare character so that an empty
    // caption still gives sizes above zero. "Exit" reserves 5 characters: 20 vertices and 30
    // indices.
    const int glyphs = int(mPopupCaption.Length) + 1;
    mCaptionQuads = new GuiQuads(false, 4 * glyphs, 6 * glyphs, GuiTriList);
    if (owner)
        owner->mChildren->Insert(this, nullptr);
    mOpenState = GuiClosed;
    // Inside a constructor this call reaches GuiPopup::Refresh even when a derived class overrides
    // it. It fills mContent, so a derived constructor can already place its widgets by it;
    // MarkDirty then makes the first draw run the derived version.
    Refresh();
    MarkDirty();
}

GuiPopup::~GuiPopup()
{
    delete mFrame;
    delete mCaptionQuads;
}

void GuiPopup::Open(bool animate)
{
    GuiWidget::Open(animate);
    // Inserting again at the head moves the pop-up in front of widgets that were added or opened
    // since it was made.
    if (mOwnerList)
        mOwnerList->Insert(this, nullptr);
}

void GuiPopup::Close(bool animate)
{
    if (mOwner)
        mOwner->SetFocus(nullptr);
    GuiWidget::Close(animate);
}

GuiRect GuiPopup::ContentAbs() const
{
    // mContent is relative, so the pop-up's current corner is added. With the corner at (100, 50)
    // and a content rectangle of 28, 63, 372, 286 this gives 128, 113, 472, 336.
    return {mAbsRect.Left + mContent.Left, mAbsRect.Top + mContent.Top, mAbsRect.Left + mContent.Right,
            mAbsRect.Top + mContent.Bottom};
}

GuiPoint GuiPopup::BarPosition(GuiPoint barSize) const
{
    // The floor keeps the bar on a whole pixel when the spare width is odd. In a content rectangle
    // of 28, 63, 372, 286 a bar of 192 by 32 lands at (104, 254).
    return {std::floor((mContent.Left + mContent.Right - barSize.X) * 0.5f), mContent.Bottom - barSize.Y};
}

void GuiPopup::Refresh()
{
    const GuiRect r = mAbsRect;
    mBackdrop.Set(r, 0xFF5C84AE, 0xE0000000);
    const GuiRect frame{r.Left + 20, r.Top + 14, r.Right - 20, r.Bottom - 14};
    GuiFrameTextures set;
    // Maps the eight textures to the nine slots, skipping slot 4: texture 3 goes to slot 3, but
    // texture 4, the right edge, goes to slot 5.
    const int order[8] = {0, 1, 2, 3, 5, 6, 7, 8};  // the frame has no centre piece
    for (int i = 0; i < 8; ++i)
        set.Piece[order[i]] = mFrameTextures[i];
    DrawFrameInto(*mFrame, set, frame, 0xFFFFFFFF, 65);
    // For a pop-up of 400 by 300 at (100, 50) the frame is 120, 64, 480, 336 and the title 128,
    // 76, 472, 113. The content below takes the title's sides and ends at the frame's bottom: 28,
    // 63, 372, 286 once made relative.
    const GuiRect title{frame.Left + 8, frame.Top + 12, frame.Right - 8, frame.Top + 12 + 37};
    mTitleBox.Set(title, 0.2f * title.Width(), 0x805C84AE, 0x80000000, 0);
    mContent = {title.Left - r.Left, title.Bottom - r.Top, title.Right - r.Left, frame.Bottom - r.Top};
    const GuiFont* font = PopupCaptionFont();
    if (font && !mPopupCaption.Empty()) {
        const float w = float(font->TextWidth(mPopupCaption.Text())), h = float(font->LineHeight());
        mCaptionQuads->SetText(
            {std::floor((title.Left + title.Right - w) * 0.5f), std::floor((title.Top + title.Bottom - h) * 0.5f)},
            mPopupCaption.Text(), 0xFFFFFFFF, font);
    } else {
        // DrawSelf tests the caption but not the font, so when there is a caption and no font the
        // batch has to be empty, or text from an earlier Refresh would still be drawn.
        mCaptionQuads->SetCounts(0, 0, 0);
    }
    mDirty = 0;
}

void GuiPopup::DrawSelf(int layer)
{
    // A pop-up that is neither open nor opening returns before the dirty test, so its rebuilding
    // waits until it is drawn again.
    if (layer != 0 || !IsOpen())
        return;
    if (mDirty)
        Refresh();
    mBackdrop.Draw();
    mTitleBox.Draw();
    mFrame->Draw();
    if (!mPopupCaption.Empty())
        mCaptionQuads->Draw();
}

// ---- OK/Cancel bar ---------------------------------------------------------------------------------

OkCancelButton::OkCancelButton(OkCancelBar* bar, bool isOk, const char* caption, GuiPoint position)
    : GuiButton(isOk ? "BtnOK" : "BtnCancel", bar, {position.X, position.Y, position.X + 10, position.Y + 10}, bar),
      mBar(bar), mIsOk(isOk ? 1 : 0)
{
    mLabel.AssignCStr(caption ? caption : "");
    BuildQuads();
}

void OkCancelButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture(mIsOk ? "GUI\\MP\\Popup\\BtnOK" : "GUI\\MP\\Popup\\BtnCancel");
    DTexture* hover = GuiTexture(mIsOk ? "GUI\\MP\\Popup\\BtnOKHov" : "GUI\\MP\\Popup\\BtnCancelHov");
    SetTextures(normal, hover, hover, hover, normal);
    SetCaption(mLabel.Text());
    // Alpha 0x80 of 0xFF draws the frame and caption of state 0 at about half strength.
    mStates[0].mFrameColour = 0x80FFFFFF;
    mStates[0].mCaptionColour = 0x80FFFFFF;
    GuiPoint size = GuiImageSize(normal);
    // Without a usable image size the button would have no area, and the bar, which adds up the
    // widths of its buttons, would shrink with it.
    if (size.X <= 0 || size.Y <= 0)
        size = {96, 32};
    SetSize(size.X, size.Y);
}

void OkCancelButton::CentreCaption(const String& caption, GuiPoint& out)
{
    GuiButton::CentreCaption(caption, out);
    out.Y -= 5;
}

void OkCancelButton::OnClick()
{
    // The bar travels as the data, so an owner with several bars can tell which one was clicked. A
    // bar without an owner ignores the click.
    if (mBar && mBar->mOwner)
        mBar->Notify(mIsOk ? PopupOkEvent() : PopupCancelEvent(), reinterpret_cast<intptr_t>(mBar), mBar->mOwner);
}

bool OkCancelButton::IsActive()
{
    if (!mBar || !mBar->mOwner)
        return false;
    // The query lives on this stack frame, so the listener has to write Answer before Notify
    // returns and must not keep the pointer. A listener that ignores the question leaves 0, the
    // unselected look.
    PopupSelectedQuery query;
    query.IsOk = mIsOk;
    mBar->Notify(PopupSelectedQueryEvent(), reinterpret_cast<intptr_t>(&query), mBar->mOwner);
    return query.Answer != 0;
}

namespace {

// The table's upper-cased texts share one buffer: each is kept before the next is looked up.
std::string UpperText(const char* id) { return TextTable.Get(id); }

}  // namespace

// The two temporary strings live until the other constructor has finished, so the pointers passed
// to it stay valid while the buttons take their labels.
OkCancelBar::OkCancelBar(GSBase* owner, GuiWidget* parent, GuiPoint position)
    : OkCancelBar(owner, parent, position, UpperText("mpcap_OK").c_str(), UpperText("mpcap_Cancel").c_str())
{ }

OkCancelBar::OkCancelBar(GSBase* owner, GuiWidget* parent, GuiPoint position, const char* okCaption,
                         const char* cancelCaption)
    : GuiWidget("OKCancel", parent, {position.X, position.Y, position.X + 10, position.Y + 10},
                parent ? static_cast<GuiEventTarget*>(parent) : owner)
{
    // A parent takes precedence over the screen as receiver of the notifications. It is set before
    // the buttons are made because they reach it through the bar.
    mOwner = parent ? static_cast<GuiEventTarget*>(parent) : owner;
    mOk = new OkCancelButton(this, true, okCaption, {0, 0});
    // Cancel starts where OK ends, so OK must be built first. With both at the fallback size of 96
    // by 32, Cancel starts at x 96 and the bar becomes 192 by 32.
    mCancel = new OkCancelButton(this, false, cancelCaption, {mOk->mRect.Width(), 0});
    SetSize(mOk->mRect.Width() + mCancel->mRect.Width(), mOk->mRect.Height());
    if (!parent && owner)
        owner->mChildren->Attach(this);
}

void OkCancelBar::SetButtonVisible(bool ok, bool visible)
{
    // Nothing here lays the bar out again, so a hidden button leaves its place empty.
    if (OkCancelButton* button = ok ? mOk : mCancel)
        button->SetVisible(visible);
}

// ---- close and plain buttons -----------------------------------------------------------------------

PopupCloseButton::PopupCloseButton(GuiPopup* popup) : GuiButton("CloseBtn", popup, {0, 0, 10, 10}, popup), mPopup(popup)
{
    BuildQuads();
}

void PopupCloseButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\Tactics\\ObjectivesPanel\\BtnClose");
    DTexture* hover = GuiTexture("Gui\\Tactics\\ObjectivesPanel\\BtnCloseHov");
    SetTextures(normal, hover, normal, hover, normal);
    SetAllTextures(GuiTexture("Gui\\Tactics\\ObjectivesPanel\\X"), 0xFFFFFFFF);
    GuiPoint size = GuiImageSize(normal);
    if (size.X <= 0 || size.Y <= 0)
        size = {24, 24};
    // The place is worked out from the pop-up's width at this moment. At width 400 and the
    // fallback size the button covers 339, 28, 363, 52; a later change of width needs InitStates
    // again.
    const float width = mPopup ? mPopup->mRect.Width() : 0.0f;
    SetRect({width - 61, 28, width - 61 + size.X, 28 + size.Y});
}

void PopupCloseButton::OnClick()
{
    if (mPopup)
        mPopup->Close(false);
}

PopupSimpleButton::PopupSimpleButton(const char* name, GuiWidget* parent, const char* caption, GuiPoint position,
                                     GuiEventTarget* listener)
    : GuiButton(name, parent, {position.X, position.Y, position.X + 10, position.Y + 10}, listener)
{
    // InitStates takes the caption from mLabel, so the text is stored before the quads are built.
    mLabel.AssignCStr(caption ? caption : "");
    BuildQuads();
}

void PopupSimpleButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\MP\\Popup\\SimpleBtn");
    DTexture* hover = GuiTexture("Gui\\MP\\Popup\\SimpleBtnHov");
    SetTextures(normal, hover, normal, hover, nullptr);
    SetCaption(mLabel.Text());
    GuiPoint size = GuiImageSize(normal);
    if (size.X <= 0 || size.Y <= 0)
        size = {96, 24};
    SetSize(size.X, size.Y);
}
