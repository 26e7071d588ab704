#include "screens/multiplayer/ship_config/ship_config_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_ship_list.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/ship_config/ship_config_market.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

const GuiFont* Small() { return FontSmall ? FontSmall : GuiDefaultFont(); }

template <size_t N> std::string FieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

}  // namespace

namespace {

// Compares pointers only: the ship may have been deleted already.
bool Listed(const ShipList& list, const TShip* ship)
{
    for (const TShip* s = list.First; s; s = s->ListNext)
        if (s == ship)
            return true;
    return false;
}

}  // namespace

bool ShipOfPlayer(const TShip* ship, uint32_t player)
{
    const TScene* scene = ShipConfigScene();
    if (!scene || !ship || player == 0)
        return false;
    if (!Listed(scene->ActiveShips, ship) && !Listed(scene->ParkedShips, ship))
        return false;
    return !ship->MarkedForDeletion && ship->UShipPtr && ship->NetPlayer && ship->NetPlayer->PlayerId == player;
}

// ---- a card -------------------------------------------------------------------------------------------

ShipConfigCard::ShipConfigCard(GSMP_ShipConfig* screen, TShip* ship) : mScreen(screen), mShip(ship)
{
    const char* back[3] = {"Gui\\Fleet\\UCLeft", "Gui\\Fleet\\UCTile", "Gui\\Fleet\\UCRight"};
    const char* backSel[3] = {"Gui\\Fleet\\UCLeft_Sel", "Gui\\Fleet\\UCTile_Sel", "Gui\\Fleet\\UCRight_Sel"};
    for (int i = 0; i < 3; ++i) {
        mBack[i] = GuiTexture(back[i]);
        mBackSel[i] = GuiTexture(backSel[i]);
        mBackground.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mIconQuads = fleet::ImageBatch();
    mPortraitQuads = fleet::ImageBatch();
    for (int i = 0; i < 3; ++i)
        mTexts.Add(fleet::TextBatch(64));
    mBar = new GuiHPBar(1);
    mBar->SetMax(1.0f);
    Update(0);
}

ShipConfigCard::~ShipConfigCard()
{
    delete mIconQuads;
    delete mPortraitQuads;
    delete mBar;
}

float ShipConfigCard::Height() { return GuiImageSize(mBack[0]).Y + 12.0f; }

void ShipConfigCard::Update(float)
{
    const UShip* ship = mShip ? mShip->UShipPtr : nullptr;
    if (!ship)
        return;
    char name[128];
    std::snprintf(name, sizeof name, "Gui\\Fleet\\ShipIcons\\%s", ship->Class ? ship->Class->Key : "");
    DTexture* icon = GuiTexture(name);
    const std::string shipName = fleet::Upper(ship->Name());
    const float max = ship->Class ? ship->Class->HPmax : 0.0f;
    const float condition = max > 0.0f ? std::clamp((max - ship->HullDamage) / max, 0.0f, 1.0f) : 0.0f;
    // The shown player's portrait and name stand where the fleet screen shows the captain.
    const PlayerSlot* player = NetGame && mShip->NetPlayer ? NetGame->FindPlayer(mShip->NetPlayer->PlayerId) : nullptr;
    const std::string playerName = player ? fleet::Upper(FieldText(player->Name)) : std::string();
    DTexture* portrait = player ? PortraitTexture(player->Face) : nullptr;
    if (icon != mIcon || shipName != mName || condition != mCondition || playerName != mPlayerName ||
        portrait != mPortrait) {
        mIcon = icon;
        mName = shipName;
        mCondition = condition;
        mPlayerName = playerName;
        mPortrait = portrait;
        Invalidate(true);
    }
}

void ShipConfigCard::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const bool current = mScreen && mScreen->mCurrent == mShip;
    DTexture* const* back = current ? mBackSel : mBack;
    if (back[0] && back[1] && back[2])
        DrawFrameTiles(mBackground, 0, {r.Left, r.Top, r.Right, r.Top + GuiImageSize(back[0]).Y}, back[0], back[1],
                       back[2], 0xFFFFFFFF, 65);
    // The icon centred in (3, 0)-(160, 48); without one, a placeholder box of 130 by 40 in its place.
    const GuiPoint s = mIcon ? GuiImageSize(mIcon) : GuiPoint{130.0f, 40.0f};
    GuiPoint p{std::floor(r.Left + 3.0f + (157.0f - s.X) / 2.0f), std::floor(r.Top + (48.0f - s.Y) / 2.0f)};
    if (p.Y + s.Y > r.Top + 49.0f)
        p.Y = r.Top + 49.0f - s.Y;
    if (mIcon)
        DrawImage(mIconQuads, p, mIcon, current ? 0xFFB0B0B0 : 0xFFFFFFFF, current ? 71 : 69);
    else
        mIconQuads->SetVisible(false);
    const float iconCentreX = p.X + s.X / 2.0f;
    float barLeft = std::floor(iconCentreX - 67.5f);
    if (barLeft + 135.0f > r.Left + 153.0f)
        barLeft = r.Left + 153.0f - 135.0f;
    const float barTop = r.Top + 50.0f;
    mBar->SetRect({barLeft, barTop, barLeft + 135.0f, barTop + 6.0f});
    mBar->SetValueAuto(mCondition);
    if (const GuiFont* font = Small()) {
        char text[32];
        std::snprintf(text, sizeof text, "%i%%", int(mCondition * 100.0f));
        const float line = float(font->LineHeight());
        mTexts.At(0)->SetText({barLeft + 139.0f, barTop - 2.0f}, text, fleet::PaleNumber, font);
        mTexts.At(1)->SetText({r.Left + 5.0f, std::floor(r.Top + 77.0f - line / 2.0f)}, mName.c_str(), 0xFFFFFFFF,
                              font);
        mTexts.At(2)->SetFormattedText({r.Left + 169.0f, r.Top + 40.0f}, mPlayerName.c_str(), 0xFFFFFFFF, font,
                                       r.Right - 3.0f - (r.Left + 169.0f), '@');
    }
    if (mPortrait)
        DrawImageStretched(mPortraitQuads, {r.Left + 169.0f, r.Top + 8.0f, r.Left + 199.0f, r.Top + 38.0f}, mPortrait,
                           0xFFFFFFFF, 65);
    else
        mPortraitQuads->SetVisible(false);
    mWasCurrent = current ? 1 : 0;
}

void ShipConfigCard::Draw()
{
    const bool current = mScreen && mScreen->mCurrent == mShip;
    if (current != (mWasCurrent != 0))
        Refresh();
    mBackground.Draw();
    if (mIconQuads->mVisible)
        mIconQuads->Draw();
    mBar->Refresh();
    mBar->Draw();
    if (mPortraitQuads->mVisible)
        mPortraitQuads->Draw();
    for (int i = 0; i < mTexts.Count(); ++i)
        if (mTexts.At(i)->mVisible)
            mTexts.At(i)->Draw();
}

void ShipConfigCard::OnPress(uint32_t button, int)
{
    if (button == 1 && mScreen && mScreen->mCurrent != mShip)
        mScreen->SelectShip(mShip);
}

// ---- the list -----------------------------------------------------------------------------------------

ShipConfigShipList::ShipConfigShipList(GSMP_ShipConfig* screen)
    : GuiList("Ships", nullptr,
              GuiRect{fleet::ListLeft, fleet::ListTop, fleet::ListRight,
                      float(screen->mHeight) - fleet::ListBottomInset - GSMP_ShipConfig::ViewHeight - 16.0f},
              screen),
      mScreen(screen)
{
    mMultiSelect = 0;
    screen->mChildren->Attach(this);
    mBar =
        new GuiScrollBar(0, "SLSB", nullptr, GuiRect{fleet::LeftPipeX, mRect.Top, fleet::ListLeft, mRect.Bottom}, this);
    screen->mChildren->Attach(mBar);
    SetScrollBar(mBar);
    // The battle view's frame: eight strokes around its rectangle, the corners cut by 10 pixels.
    const GuiRect v = GSMP_ShipConfig::ViewRect(float(screen->mHeight));
    const float c = 10.0f;
    const GuiPoint corner[8] = {{v.Left, v.Top + c},    {v.Left + c, v.Top},     {v.Right - c, v.Top},
                                {v.Right, v.Top + c},   {v.Right, v.Bottom - c}, {v.Right - c, v.Bottom},
                                {v.Left + c, v.Bottom}, {v.Left, v.Bottom - c}};
    const int order[16] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0};
    GuiPoint lines[16];
    for (int i = 0; i < 16; ++i)
        lines[i] = corner[order[i]];
    mViewFrame = fleet::LineBatch(16);
    mViewFrame->SetPoints(lines, 16, fleet::FrameBlue, 66, GuiLineList);
    Fill();
}

ShipConfigShipList::~ShipConfigShipList() { delete mViewFrame; }

void ShipConfigShipList::Fill()
{
    Clear();
    TScene* scene = ShipConfigScene();
    const uint32_t player = mScreen->mShownPlayer;
    if (!scene)
        return;
    for (const ShipList* list : {&scene->ActiveShips, &scene->ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            if (ShipOfPlayer(s, player))
                AddItem(new ShipConfigCard(mScreen, s));
}

bool ShipConfigShipList::DropGoneShips()
{
    bool dropped = false;
    for (int i = Count() - 1; i >= 0; --i)
        if (!ShipOfPlayer(Card(i)->mShip, mScreen->mShownPlayer)) {
            delete Card(i);  // leaves the list
            dropped = true;
        }
    return dropped;
}

ShipConfigCard* ShipConfigShipList::Card(int index) const { return static_cast<ShipConfigCard*>(Item(index)); }

TShip* ShipConfigShipList::FirstShip() const { return Count() > 0 ? Card(0)->mShip : nullptr; }

void ShipConfigShipList::DrawSelf(int layer)
{
    GuiList::DrawSelf(layer);
    if (layer == 0 && mViewFrame->mVisible)
        mViewFrame->Draw();
}
