#include "newgui/screen/gs_menu_base.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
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
        if (mMenuBack)
            mMenuBack->Draw();
    }
    GSCommon::Draw(layer);
}
