/*
 * Lays out and draws the emblem of a menu screen from batches it owns and textures it only looks
 * up. Build has to come first, since Layout and Draw return at once while there are no batches.
 * Layout refills the batches from the owner's size and mTime, so the pulse moves only when Layout
 * runs again after mTime has changed.
 */
#include "newgui/screen/menu_logo.h"

#include <algorithm>
#include <cmath>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"

MenuLogo::MenuLogo(GSBase* owner) : mOwner(owner) { }

MenuLogo::~MenuLogo()
{
    delete mTextQuads;
    delete mGlowLQuads;
    delete mGlowRQuads;
    delete mGlowCQuads;
    for (GuiQuads* q : mBoltQuads)
        delete q;
}

GuiRect MenuLogo::Centred() const
{
    const float W = mOwner ? float(mOwner->mWidth) : 0.0f, H = mOwner ? float(mOwner->mHeight) : 0.0f;
    const GuiPoint size = GuiImageSize(mText);
    const float left = W / 2 - size.X / 2;
    float top = H / 2 - size.Y / 2;
    // An emblem 200 high on a screen 600 high gets top 200 and bottom 400; with a room from 50 to
    // 350 that is too low, so top becomes 200 - 100 = 100. In a room shorter than the emblem, max
    // holds top at mRoomTop and the emblem runs over the lower end.
    if (mRoomBottom > 0 && top + size.Y > mRoomBottom)
        top = std::max(mRoomTop, (mRoomTop + mRoomBottom) / 2 - size.Y / 2);
    return {left, top, left + size.X, top + size.Y};
}

void MenuLogo::Build()
{
    mText = GuiTexture("GUI\\MP\\Logo\\LogoText");
    mGlowL = GuiTexture("GUI\\MP\\Logo\\GlowL");
    mGlowR = GuiTexture("GUI\\MP\\Logo\\GlowR");
    mGlowC = GuiTexture("GUI\\MP\\Logo\\GlowC");
    mBolts = GuiTexture("GUI\\MP\\Logo\\Bolts1");
    mBoltCount = 1;
    // Batches that exist already are kept, so a second Build leaks none.
    for (GuiQuads** q : {&mTextQuads, &mGlowLQuads, &mGlowRQuads, &mGlowCQuads})
        if (!*q)
            *q = new GuiQuads(true, 4, GuiTriFan);
    while (int(mBoltQuads.size()) < mBoltCount)
        mBoltQuads.push_back(new GuiQuads(true, 4, GuiTriFan));
    mRect = Centred();
}

void MenuLogo::Layout()
{
    if (!mTextQuads)
        return;
    mRect = Centred();
    GuiSnapRect(mRect);
    const GuiRect& r = mRect;
    DrawImage(mTextQuads, {r.Left, r.Top}, mText, 0xFFFFFFFF, 0x41);
    DrawImage(mGlowLQuads, {r.Left - 4, r.Top - 3}, mGlowL, 0xFFFFFFFF, 0x41);
    DrawImage(mGlowRQuads, {r.Right - GuiImageSize(mGlowR).X + 6, r.Top - 2}, mGlowR, 0xFFFFFFFF, 0x41);
    const GuiPoint centre{std::floor((r.Left + r.Right) / 2 + 0.5f), std::floor((r.Top + r.Bottom) / 2 + 0.5f)};
    DrawImageCentered(mGlowCQuads, {centre.X - 9, centre.Y}, mGlowC, ScaleAlpha(0xFFFFFFFF, std::fabs(std::sin(mTime))),
                      0x51);
    for (GuiQuads* bolt : mBoltQuads)
        DrawImageCentered(bolt, centre, mBolts, 0xFFFFFFFF, 0x41);
    for (GuiQuads* q : {mTextQuads, mGlowLQuads, mGlowRQuads, mGlowCQuads})
        q->SetVisible(true);
    for (GuiQuads* bolt : mBoltQuads)
        bolt->SetVisible(true);
}

void MenuLogo::Draw()
{
    if (!mTextQuads)
        return;
    for (GuiQuads* bolt : mBoltQuads)
        bolt->Draw();
    mGlowLQuads->Draw();
    mGlowRQuads->Draw();
    mGlowCQuads->Draw();
    mTextQuads->Draw();
}
