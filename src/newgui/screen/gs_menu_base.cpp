/*
 * Builds, lays out and draws a menu screen: a tiled frame round the whole screen, a menu box at
 * the bottom middle, up to four buttons along the bottom edge and an emblem. Refresh sets the
 * order: BuildFrame makes the batches, Layout works out the rectangles and BuildMenu creates the
 * buttons from them, so BuildMenu must not run first. Clicks travel back from the two button
 * classes to the screen through OnButton and OnMenuItem, with the index each button was given. The
 * captions, item count and edge modes are read from members, so they have to be set before
 * Refresh.
 */
#include "newgui/screen/gs_menu_base.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/shape/gui_phase_anim.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/menu_logo.h"
#include "newgui/screen/menu_title.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"

GSMenuBase* CurrentMenuScreen = nullptr;

namespace {

// Works byte by byte; the cast keeps bytes above 127 from reaching toupper as negative values,
// which it does not accept. Null gives an empty string.
std::string Upper(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string NumberedName(const char* format, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

// The colours of the gradient panels and the grid sweep.
constexpr uint32_t PanelEdge = 0x805C84AE, PanelBand = 0x80000000;

}  // namespace

// ---- buttons ----------------------------------------------------------------------------------------

MenuMainButton::MenuMainButton(GSMenuBase* owner, int index, int kind, const GuiRect& rect, const char* caption)
    : GuiButton(NumberedName("Btn%i", index).c_str(), nullptr, rect, nullptr), mOwner(owner), mIndex(index),
      mButtonKind(kind), mLabel(Upper(caption).c_str())
{
    owner->mChildren->Attach(this);
}

void MenuMainButton::InitStates()
{
    ResetStates();
    static const char* const names[4][2] = {{"GUI\\MP\\MainBtnLeft", "GUI\\MP\\MainBtnLeftHov"},
                                            {"GUI\\MP\\MainBtnRight", "GUI\\MP\\MainBtnRightHov"},
                                            {"GUI\\MP\\MainBtnLeftSm", "GUI\\MP\\MainBtnLeftSmHov"},
                                            {"GUI\\MP\\MainBtnRightSm", "GUI\\MP\\MainBtnRightSmHov"}};
    // Kinds 0 and 1 pick the left and right picture for a single button in a half, 2 and 3 those
    // for a pair; any other kind is shown as 0 rather than read past the table.
    const int k = mButtonKind >= 0 && mButtonKind < 4 ? mButtonKind : 0;
    DTexture* normal = GuiTexture(names[k][0]);
    DTexture* hover = GuiTexture(names[k][1]);
    SetTextures(normal, hover, normal, hover, normal);
    SetCaption(mLabel.Text());
    mStates[0].mCaptionColour = 0x80D0D0D0;
    const GuiPoint size = GuiImageSize(normal);
    // Without a picture size the button keeps the rectangle that LayoutBottomHalf worked out for
    // its slot.
    if (size.X > 0 && size.Y > 0)
        SetSize(size.X, size.Y);
    mFont = FontHalf ? FontHalf : GuiDefaultFont();
}

void MenuMainButton::CentreCaption(const String& caption, GuiPoint& out)
{
    GuiButton::CentreCaption(caption, out);
    out.Y += 10;
}

void MenuMainButton::OnClick()
{
    if (mOwner)
        mOwner->OnButton(mIndex);
}

MenuItemButton::MenuItemButton(GSMenuBase* owner, int index, GuiPoint anchor, const char* caption)
    : GuiButton(NumberedName("MenuItem%i", index).c_str(), nullptr,
                GuiRect{anchor.X - 5, anchor.Y - 5, anchor.X + 5, anchor.Y + 5}, nullptr),
      mOwner(owner), mIndex(index), mLabel(Upper(caption).c_str()), mAnchor(anchor)
{
    owner->mChildren->Attach(this);
}

void MenuItemButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture(mIndex == 0 ? "GUI\\MP\\MMI" : "GUI\\MP\\MenuItem");
    DTexture* hover = GuiTexture(mIndex == 0 ? "GUI\\MP\\MMIHov" : "GUI\\MP\\MenuItemHov");
    SetTextures(normal, hover, normal, hover, normal);
    SetCaption(mLabel.Text());
    // The active look's caption is 32 characters long, so the caption batch has room for any later
    // caption of that length (SetMenuItem).
    mStates[2].mCaption.AssignCStr("01234567890123456789012345678901");
    mStates[0].mFrameColour = mStates[0].mCaptionColour = 0x80FFFFFF;
    // Only item 0, which stands in the header strip, takes the FontHalf font; the others keep the
    // button's own.
    if (mIndex == 0)
        mFont = FontHalf ? FontHalf : GuiDefaultFont();
    // The item is its picture's size centred on its anchor (without a picture it keeps its small
    // square there).
    const GuiPoint size = GuiImageSize(normal);
    if (size.X > 0 && size.Y > 0) {
        // An anchor of (512, 629) with a 300 by 40 picture gives 362, 609, 662, 649. An odd size
        // would put the edges on half pixels, hence the snap.
        GuiRect r{mAnchor.X - size.X / 2, mAnchor.Y - size.Y / 2, mAnchor.X + size.X / 2, mAnchor.Y + size.Y / 2};
        GuiSnapRect(r);
        SetRect(r);
    }
}

void MenuItemButton::OnClick()
{
    if (mOwner)
        mOwner->OnMenuItem(mIndex);
}

// ---- the screen -------------------------------------------------------------------------------------

GSMenuBase::GSMenuBase(GuiEventQueue* queue, const char* name) : GSCommon(queue, name) { SetCursor(0); }

GSMenuBase::~GSMenuBase()
{
    // Frees the batches and shapes the screen draws itself; the buttons attached themselves to
    // mChildren and are not deleted here. Parts never built are null, which delete accepts.
    delete mLogo;
    delete mMenuHeader;
    delete mPanel;
    delete mSweep;
    for (GuiQuads* q : mFrameQuads)
        delete q;
    delete mMenuBack;
    delete mBackground;
    CurrentMenuScreen = nullptr;
}

void GSMenuBase::Activate(bool animate)
{
    GSCommon::Activate(animate);
    CurrentMenuScreen = this;
}

void GSMenuBase::Deactivate(bool animate)
{
    GSCommon::Deactivate(animate);
    // If another menu screen was activated first, the pointer is already its own and must stay.
    if (CurrentMenuScreen == this)
        CurrentMenuScreen = nullptr;
}

bool GSMenuBase::OnNotify(GuiObject* sender, int, intptr_t)
{
    // The null test keeps a null sender from matching while mClientOptions is itself null.
    return sender != nullptr && sender == static_cast<GuiObject*>(mClientOptions);
}

void GSMenuBase::OnUpdate(float dt, bool beforeChildren)
{
    // Done in the pass before the children only, so that dt is not counted again in the pass after
    // them.
    if (beforeChildren) {
        if (mLogo) {
            mLogo->mTime += dt;
            mLogo->Layout();
        }
        if (mSweep)
            mSweep->Advance(dt);
    }
    GSCommon::OnUpdate(dt, beforeChildren);
}

// May be called again: BuildFrame and BuildMenu create only what is missing, while Layout works
// out the rectangles anew.
void GSMenuBase::Refresh()
{
    BuildFrame();
    Layout();
    BuildMenu();
}

void GSMenuBase::BuildFrame()
{
    if (!mPanel)
        mPanel = new GuiShapeBox;
    if (!mMenuHeader)
        mMenuHeader = new GuiShapeBox;
    if (!mSweep) {
        const float W = float(mWidth), H = float(mHeight);
        GuiPhaseAnimDesc d;
        // This lies half a pixel inside the panel of Layout, whose left edge is 16 + 28.5 = 44.5
        // and whose bottom is H - 47.5; move both together.
        d.Rect = {45, 22, W - 45, H - 48};
        d.FirstX = 10;
        d.FirstY = 7;
        d.SpacingX = d.SpacingY = 57;
        d.Base = PanelEdge;
        d.Highlight = 0xC0FFFFFF;
        d.Mode = 0;
        d.HalfWidthX = d.HalfWidthY = 20;
        d.Duration = 4.0f;
        d.Pause = 1.0f;
        mSweep = new GuiPhaseAnim(d);
    }
    if (!mBackground)
        mBackground = new GuiQuads(true, 4, GuiTriFan);
    if (!mMenuBack)
        mMenuBack = new GuiQuads(true, 4, GuiTriFan);
    for (GuiQuads*& q : mFrameQuads)
        if (!q)
            q = new GuiQuads(true, 4, GuiTriFan);
}

void GSMenuBase::LayoutFrame(const GuiRect& F)
{
    // Layout can run before BuildFrame has made the batches; the first one stands for them all, as
    // they are made together.
    if (!mFrameQuads[0])
        return;
    auto tex = [](const char* name) { return GuiTexture((std::string("GUI\\MP\\") + name).c_str()); };
    auto size = [](DTexture* t) { return GuiImageSize(t); };
    DTexture *TL = tex("FrameTL"), *T = tex("FrameT"), *TIL = tex("FrameTIL"), *TIM = tex("FrameTIM"),
             *TIR = tex("FrameTIR"), *TR = tex("FrameTR"), *L1 = tex("FrameL1"), *LM = tex("FrameLM"),
             *L2 = tex("FrameL2"), *BL = tex("FrameBL"), *R1 = tex("FrameR1"), *RM = tex("FrameRM"),
             *R2 = tex("FrameR2"), *BR = tex("FrameBR");
    const uint32_t white = 0xFFFFFFFF;
    const int mode = 0x41;
    GuiQuads** q = mFrameQuads;
    const float W = float(mWidth);
    // The top edge: corners, the plain edge and the inner piece of 660 pixels in the middle.
    const float h = (F.Width() - 660 - 2 * (size(TIL).X + size(TL).X)) / 2;
    float x = F.Left;
    DrawImage(q[0], {x, F.Top}, TL, white, mode);
    x += size(TL).X;
    DrawImageTileX(q[1], {x, F.Top, x + h, F.Top}, T, white, mode);
    x += h;
    DrawImage(q[2], {x, F.Top}, TIL, white, mode);
    DrawImageTileX(q[3], {W / 2 - 330, F.Top, W / 2 + 330, F.Top}, TIM, white, mode);
    x = W / 2 + 330;
    DrawImage(q[4], {x, F.Top}, TIR, white, mode);
    x += size(TIR).X;
    DrawImageTileX(q[5], {x, F.Top, x + h, F.Top}, T, white, mode);
    DrawImage(q[6], {F.Right - size(TR).X, F.Top}, TR, white, mode);
    // The left and right edges, each with a middle piece.
    const float p = F.Height() / 2 - size(TL).Y, qh = F.Height() / 2 - size(BL).Y - size(LM).Y;
    float y = F.Top + size(TL).Y;
    DrawImageTileY(q[7], {F.Left, y, F.Left, y + p}, L1, white, mode);
    DrawImage(q[8], {F.Left, y + p}, LM, white, mode);
    DrawImageTileY(q[9], {F.Left, y + p + size(LM).Y, F.Left, y + p + size(LM).Y + qh}, L2, white, mode);
    DrawImage(q[10], {F.Left, F.Bottom - size(BL).Y}, BL, white, mode);
    const float rx = F.Right - size(R1).X;
    y = F.Top + size(TR).Y;
    DrawImageTileY(q[11], {rx, y, rx, y + p}, R1, white, mode);
    DrawImage(q[12], {rx, y + p}, RM, white, mode);
    DrawImageTileY(q[13], {rx, y + p + size(RM).Y, rx, y + p + size(RM).Y + qh}, R2, white, mode);
    DrawImage(q[14], {rx, F.Bottom - size(BR).Y}, BR, white, mode);
    // The bottom edge: two halves beside the menu box's 380 pixels, each with its button slots.
    const float by = F.Bottom - size(BR).Y;
    // At a width of 1024 each half, with its corner, takes (992 - 380) / 2 = 306 pixels, so the
    // left one ends at 322, where the menu box starts.
    const float hb = (F.Width() - 380 - 2 * size(BL).X) / 2;
    // The last argument is the first index in mButtonRects: 0 and 1 belong to the left half, 2 and
    // 3 to the right, as BuildMenu numbers its buttons.
    LayoutBottomHalf(q[15], q[16], F.Left + size(BL).X, by, hb, mLeftMode, 0);
    LayoutBottomHalf(q[17], q[18], F.Right - size(BR).X - hb, by, hb, mRightMode, 2);
    // The menu box's frame inside its area.
    const GuiRect& A = mMenuArea;
    DTexture *MBL = tex("MenuBL"), *MB = tex("MenuB"), *MBR = tex("MenuBR"), *MTL = tex("MenuTL"), *MT = tex("MenuT"),
             *MTR = tex("MenuTR"), *ML = tex("MenuL"), *MR = tex("MenuR");
    DrawImage(q[19], {A.Left, A.Top}, MTL, white, mode);
    DrawImageTileX(q[20], {A.Left + size(MTL).X, A.Top, A.Right - size(MTR).X, A.Top}, MT, white, mode);
    DrawImage(q[21], {A.Right - size(MTR).X, A.Top}, MTR, white, mode);
    DrawImageTileY(q[22], {A.Left, A.Top + size(MTL).Y, A.Left, A.Bottom - size(MBL).Y}, ML, white, mode);
    DrawImageTileY(q[23], {A.Right - size(MR).X, A.Top + size(MTL).Y, A.Right, A.Bottom - size(MBL).Y}, MR, white,
                   mode);
    DrawImage(q[24], {A.Left, A.Bottom - size(MBL).Y}, MBL, white, mode);
    DrawImageTileX(q[25], {A.Left + size(MBL).X, A.Bottom - size(MBL).Y, A.Right - size(MBR).X, A.Bottom}, MB, white,
                   mode);
    DrawImage(q[26], {A.Right - size(MBR).X, A.Bottom - size(MBL).Y}, MBR, white, mode);
}

void GSMenuBase::LayoutBottomHalf(GuiQuads* first, GuiQuads* second, float x, float y, float hb, int mode,
                                  int firstSlot)
{
    DTexture* B = GuiTexture("GUI\\MP\\FrameB");
    const uint32_t white = 0xFFFFFFFF;
    const int drawMode = 0x41;
    if (mode == 0) {
        DrawImageTileX(first, {x, y, x + 10, y}, B, white, drawMode);
        DrawImageTileX(second, {x + 10, y, x + hb, y}, B, white, drawMode);
        return;
    }
    if (mode != 1 && mode != 2) {
        first->SetVisible(false);
        second->SetVisible(false);
        return;
    }
    const GuiPoint slot = GuiImageSize(GuiTexture(mode == 1 ? "GUI\\MP\\MainBtnLeft" : "GUI\\MP\\MainBtnLeftSm"));
    // Modes 1 and 2 are also the number of slots. Both slots of a pair use the left picture's
    // size.
    const int slots = mode;
    // With hb = 300 and two slots 120 wide, m is 30: the slots start at x + 30 and x + 150, and
    // the second strip runs from x + 270 to x + 300.
    const float m = (hb - float(slots) * slot.X) / 2;
    DrawImageTileX(first, {x, y, x + m, y}, B, white, drawMode);
    for (int i = 0; i < slots; ++i) {
        const float left = x + m + float(i) * slot.X;
        mButtonRects[firstSlot + i] = {left, y, left + slot.X, y + slot.Y};
    }
    const float end = x + m + float(slots) * slot.X;
    DrawImageTileX(second, {end, y, x + hb, y}, B, white, drawMode);
}

void GSMenuBase::Layout()
{
    const float w = float(mWidth), h = float(mHeight);
    const GuiRect frame{16.0f, 16.0f, w - 16.0f, h - 16.0f};
    if (mBackground) {
        mBackground->SetQuad({0, 0, w, h}, 0xFF000000, nullptr);
        mBackground->mMode = 0x42;
    }
    // On a 1024 by 768 screen with up to four items the box runs from 322 to 702 across and from
    // 542 to 752 down; it grows upwards, as its bottom is fixed to the frame.
    mMenuArea = {w / 2 - 190.0f, frame.Bottom - MenuAreaHeight(mItemCount), w / 2 + 190.0f, frame.Bottom};
    const GuiPoint tl = GuiImageSize(GuiTexture("GUI\\MP\\FrameTL")),
                   til = GuiImageSize(GuiTexture("GUI\\MP\\FrameTIL"));
    const GuiPoint tr = GuiImageSize(GuiTexture("GUI\\MP\\FrameTR"));
    mContent = {frame.Left + tl.X + 2, frame.Top + til.Y + 2, frame.Right - tr.X - 2, mMenuArea.Top - 2};
    LayoutFrame(frame);
    // The emblem stays clear of the menu box.
    if (mLogo) {
        mLogo->mRoomTop = mContent.Top;
        mLogo->mRoomBottom = mMenuArea.Top;
    }
    if (mMenuBack) {
        // The same insets give mMenuBox in BuildMenu; the header below ends at 59, where this
        // starts.
        mMenuBack->SetQuad({mMenuArea.Left + 34, mMenuArea.Top + 59, mMenuArea.Right - 34, mMenuArea.Bottom - 12},
                           0x80000000, nullptr);
        mMenuBack->mMode = 0x42;
    }
    if (mPanel) {
        const GuiRect p{frame.Left + 28.5f, frame.Top + 5.5f, frame.Right - 28.5f, frame.Bottom - 31.5f};
        mPanel->Set(p, 0.2f * p.Width(), PanelEdge, PanelBand, 0);
    }
    if (mMenuHeader) {
        const GuiRect& a = mMenuArea;
        const GuiRect header{a.Left + 34, a.Top + 13, a.Right - 34, a.Top + 59};
        mMenuHeader->Set(header, 0.2f * header.Width(), PanelEdge, PanelBand, 0);
    }
    GSCommon::Layout();
}

void GSMenuBase::BuildMenu()
{
    if (!mTitle)
        mTitle = new MenuTitle(this, mTitleText.Text());
    if (!mLogo) {
        mLogo = new MenuLogo(this);
        // Layout ran before the emblem existed, so its room is set here, ahead of Build.
        mLogo->mRoomTop = mContent.Top;
        mLogo->mRoomBottom = mMenuArea.Top;
        mLogo->Build();
    }
    auto makeButton = [&](int index, int kind, const String& caption, const String& tooltip) {
        // An existing button is kept with its caption and place, so a second Refresh attaches no
        // double.
        if (mButtons[index])
            return;
        mButtons[index] = new MenuMainButton(this, index, kind, mButtonRects[index], caption.Text());
        mButtons[index]->BuildQuads();
        if (tooltip.Length)
            SetCaptionAndTooltip(mButtons[index], tooltip.Text());
    };
    if (mLeftMode == 1)
        makeButton(0, 0, mLeftCaptions[0], mLeftTooltipIds[0]);
    else if (mLeftMode == 2) {
        makeButton(0, 2, mLeftCaptions[0], mLeftTooltipIds[0]);
        makeButton(1, 3, mLeftCaptions[1], mLeftTooltipIds[1]);
    }
    if (mRightMode == 1)
        makeButton(2, 1, mRightCaptions[0], mRightTooltipIds[0]);
    else if (mRightMode == 2) {
        makeButton(2, 2, mRightCaptions[0], mRightTooltipIds[0]);
        makeButton(3, 3, mRightCaptions[1], mRightTooltipIds[1]);
    }
    const int count = mItemCount < 0 ? 0 : (mItemCount > MaxItems ? MaxItems : mItemCount);
    const GuiRect& a = mMenuArea;
    mMenuBox = {a.Left + 34, a.Top + 59, a.Right - 34, a.Bottom - 12};
    const float cx = (a.Left + a.Right) / 2.0f;
    for (int i = 0; i < count; ++i) {
        if (mItems[i])
            continue;
        const float cy = i == 0 ? a.Top + 36.0f : a.Top + 87.0f + 40.0f * float(i - 1);
        mItems[i] = new MenuItemButton(this, i, {cx, cy}, mItemCaptions[i].Text());
        mItems[i]->BuildQuads();
        if (mItemTooltipIds[i].Length)
            SetCaptionAndTooltip(mItems[i], mItemTooltipIds[i].Text());
    }
}

float GSMenuBase::MenuAreaHeight(int count)
{
    // Item 0 stands in the header strip; item i (from 1) has its centre 87 + 40 (i - 1) below the
    // box's top, and the inner area ends 12 above its bottom.
    const int last = std::min(count, int(MaxItems)) - 1;
    if (last < 1)
        return 210.0f;
    // Up to four items fit the minimum: item 3 gives 87 + 80 + 26 = 193. A fifth makes it 87 + 120
    // + 26 = 233. The 26 is 14 below the last centre plus the 12 under the inner area.
    return std::max(210.0f, 87.0f + 40.0f * float(last - 1) + 14.0f + 12.0f);
}

void GSMenuBase::ShowButton(int index, bool show)
{
    // Items not yet built are skipped, so ShowButtons can run over all of MaxItems at any time.
    if (index >= 0 && index < MaxItems && mItems[index])
        mItems[index]->SetVisible(show);
}

void GSMenuBase::SetMenuItem(int index, const char* caption, const char* tooltipId)
{
    if (index < 0 || index >= MaxItems || !mItems[index])
        return;
    mItems[index]->SetCaption(caption);
    mItems[index]->MarkDirty();
    // A null or empty id leaves the tooltip as it was.
    if (tooltipId && *tooltipId)
        SetCaptionAndTooltip(mItems[index], tooltipId);
}

void GSMenuBase::ShowButtons(bool show)
{
    for (int i = 0; i < MaxItems; ++i)
        ShowButton(i, show);
}

void GSMenuBase::ShowMainButtons(bool show)
{
    for (MenuMainButton* b : mButtons)
        if (b)
            b->SetVisible(show);
}

void GSMenuBase::Draw(int layer)
{
    // Back to front: the frame is drawn over the panels, and the emblem comes last, over the
    // frame. The base is called for each layer, since it draws the status message at layer 1.
    if (layer == 0) {
        if (mBackground)
            mBackground->Draw();
        if (mSweep)
            mSweep->Draw();
        if (mPanel)
            mPanel->Draw();
        if (mMenuBack)
            mMenuBack->Draw();
        if (mMenuHeader)
            mMenuHeader->Draw();
        for (GuiQuads* q : mFrameQuads)
            if (q)
                q->Draw();
        if (mLogo)
            mLogo->Draw();
    }
    GSCommon::Draw(layer);
}
