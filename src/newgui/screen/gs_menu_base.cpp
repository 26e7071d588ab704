#include "newgui/screen/gs_menu_base.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"

GSMenuBase* CurrentMenuScreen = nullptr;

namespace {

std::string Upper(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Numbered(const char* format, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

// Main buttons and menu items are sized for their captions: the data set's images are small tiles.
constexpr float MainButtonWidth = 180.0f, MainButtonHeight = 32.0f;
constexpr float ItemWidth = 300.0f, ItemHeight = 28.0f;

// A menu item centred on its anchor, the size of its picture (the first item has its own).
GuiRect ItemRect(int index, GuiPoint anchor)
{
    GuiPoint size = GuiImageSize(GuiTexture(index == 0 ? "GUI\\MP\\MMI" : "GUI\\MP\\MenuItem"));
    if (size.X <= 0 || size.Y <= 0)
        size = {ItemWidth, ItemHeight};
    return {anchor.X - size.X / 2, anchor.Y - size.Y / 2, anchor.X + size.X / 2, anchor.Y + size.Y / 2};
}

}  // namespace

// ---- buttons ----------------------------------------------------------------------------------------

MenuMainButton::MenuMainButton(GSMenuBase* owner, int index, int kind, const GuiRect& rect, const char* caption)
    : GuiButton(Numbered("Btn%i", index).c_str(), nullptr, rect, nullptr), mOwner(owner), mIndex(index),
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
    const int k = mButtonKind >= 0 && mButtonKind < 4 ? mButtonKind : 0;
    DTexture* normal = GuiTexture(names[k][0]);
    DTexture* hover = GuiTexture(names[k][1]);
    SetTextures(normal, hover, normal, hover, normal);
    SetCaption(mLabel.Text());
    mStates[0].mCaptionColour = 0x80D0D0D0;
}

void MenuMainButton::OnClick()
{
    if (mOwner)
        mOwner->OnButton(mIndex);
}

MenuItemButton::MenuItemButton(GSMenuBase* owner, int index, GuiPoint anchor, const char* caption)
    : GuiButton(Numbered("MenuItem%i", index).c_str(), nullptr, ItemRect(index, anchor), nullptr), mOwner(owner),
      mIndex(index), mLabel(Upper(caption).c_str()), mAnchor(anchor)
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
    mStates[0].mFrameColour = mStates[0].mCaptionColour = 0x80FFFFFF;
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
    delete mBackground;
    delete mMenuBack;
    for (GuiQuads* q : mFrameQuads)
        delete q;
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
    if (CurrentMenuScreen == this)
        CurrentMenuScreen = nullptr;
}

void GSMenuBase::Refresh()
{
    BuildFrame();
    Layout();
    BuildMenu();
}

void GSMenuBase::BuildFrame()
{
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
    if (!mFrameQuads[0])
        return;
    auto tex = [](const char* name) { return GuiTexture((std::string("GUI\\MP\\") + name).c_str()); };
    auto size = [](DTexture* t) { return GuiImageSize(t); };
    DTexture *TL = tex("FrameTL"), *T = tex("FrameT"), *TIL = tex("FrameTIL"), *TIM = tex("FrameTIM"),
             *TIR = tex("FrameTIR"), *TR = tex("FrameTR"), *L1 = tex("FrameL1"), *LM = tex("FrameLM"),
             *L2 = tex("FrameL2"), *BL = tex("FrameBL"), *R1 = tex("FrameR1"), *RM = tex("FrameRM"),
             *R2 = tex("FrameR2"), *BR = tex("FrameBR"), *B = tex("FrameB");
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
    // The bottom edge: two halves beside the menu box's 380 pixels.
    const float by = F.Bottom - size(BR).Y;
    const float hb = (F.Width() - 380 - 2 * size(BL).X) / 2;
    const float lx = F.Left + size(BL).X, rxe = F.Right - size(BR).X;
    DrawImageTileX(q[15], {lx, by, lx + 10, by}, B, white, mode);
    DrawImageTileX(q[16], {lx + 10, by, lx + hb, by}, B, white, mode);
    DrawImageTileX(q[17], {rxe - hb, by, rxe - hb + 10, by}, B, white, mode);
    DrawImageTileX(q[18], {rxe - hb + 10, by, rxe, by}, B, white, mode);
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

void GSMenuBase::Layout()
{
    const float w = float(mWidth), h = float(mHeight);
    const GuiRect frame{16.0f, 16.0f, w - 16.0f, h - 16.0f};
    if (mBackground) {
        mBackground->SetQuad({0, 0, w, h}, 0xFF000000, nullptr);
        mBackground->mMode = 0x42;
    }
    mMenuArea = {w / 2 - 190.0f, frame.Bottom - 210.0f, w / 2 + 190.0f, frame.Bottom};
    const GuiPoint tl = GuiImageSize(GuiTexture("GUI\\MP\\FrameTL")),
                   til = GuiImageSize(GuiTexture("GUI\\MP\\FrameTIL"));
    const GuiPoint tr = GuiImageSize(GuiTexture("GUI\\MP\\FrameTR"));
    mContent = {frame.Left + tl.X + 2, frame.Top + til.Y + 2, frame.Right - tr.X - 2, mMenuArea.Top - 2};
    LayoutFrame(frame);
    if (mMenuBack) {
        mMenuBack->SetQuad({mMenuArea.Left + 34, mMenuArea.Top + 59, mMenuArea.Right - 34, mMenuArea.Bottom - 12},
                           0x80000000, nullptr);
        mMenuBack->mMode = 0x42;
    }
    // One large button slot in the middle of each half of the bottom edge.
    const float half = (frame.Width() - 380.0f) / 2.0f;
    const float top = frame.Bottom - MainButtonHeight;
    const float leftX = frame.Left + (half - MainButtonWidth) / 2.0f;
    const float rightX = frame.Right - half + (half - MainButtonWidth) / 2.0f;
    mButtonRects[0] = {leftX, top, leftX + MainButtonWidth, top + MainButtonHeight};
    mButtonRects[1] = {leftX + MainButtonWidth, top, leftX + 2 * MainButtonWidth, top + MainButtonHeight};
    mButtonRects[2] = {rightX, top, rightX + MainButtonWidth, top + MainButtonHeight};
    mButtonRects[3] = {rightX + MainButtonWidth, top, rightX + 2 * MainButtonWidth, top + MainButtonHeight};
    GSCommon::Layout();
}

void GSMenuBase::BuildMenu()
{
    const float w = float(mWidth);
    if (!mTitle) {
        mTitle = new GuiButton("Title", nullptr, GuiRect{w / 2 - 330.0f, 14.0f, w / 2 + 330.0f, 46.0f}, nullptr);
        mChildren->Attach(mTitle);
        mTitle->SetCaption(Upper(mTitleText.Text()).c_str());
        mTitle->mFont = FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont();
        mTitle->BuildQuads();
        mTitle->mStates[0].mCaptionColour = 0xFFFFFFFF;
    }
    auto makeButton = [&](int index, int kind, const String& caption, const String& tooltip) {
        if (mButtons[index])
            return;
        mButtons[index] = new MenuMainButton(this, index, kind, mButtonRects[index], caption.Text());
        mButtons[index]->BuildQuads();
        mButtons[index]->mTooltip.AssignCStr(tooltip.Length ? TextTable.Find(tooltip.Text()) : "");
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
            mItems[i]->mTooltip.AssignCStr(TextTable.Find(("-" + std::string(mItemTooltipIds[i].Text())).c_str()));
    }
}

void GSMenuBase::ShowButton(int index, bool show)
{
    if (index >= 0 && index < MaxItems && mItems[index])
        mItems[index]->SetVisible(show);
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
    if (layer == 0) {
        if (mBackground)
            mBackground->Draw();
        for (GuiQuads* q : mFrameQuads)
            if (q)
                q->Draw();
        if (mMenuBack)
            mMenuBack->Draw();
    }
    GSCommon::Draw(layer);
}
