/*
 * Lists the shown player's ships as unit cards and decides which ships count as his. ShipOfPlayer
 * is the common test: Fill makes cards for the ships that pass it, and DropGoneShips, called by
 * the screen each frame, removes cards whose ship no longer does. A card redraws when its data
 * changes, and a click goes through MakeCurrent to the screen's SelectShip.
 */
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
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/ship_config/ship_config_market.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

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

// May be called with a pointer to a deleted ship. The address is looked up in the scene's two
// lists first, and the ship's fields are read just when it was found there. Player 0 owns nothing.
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

ShipConfigCard::ShipConfigCard(GSMP_ShipConfig* screen, TShip* ship) : UnitCard(3), mScreen(screen), mShip(ship)
{
    Update(0);
}

// Reads through mShip, so cards of gone ships must be dropped beforehand; the screen does that
// ahead of its base update. Without a UShip the card keeps what it last showed.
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
    // The share of the hull that is left, from 0 to 1: a maximum of 200 with 50 damage gives 0.75.
    // Damage above the maximum is held at 0, and a missing class or a maximum of 0 also gives 0
    // instead of a division by zero.
    const float condition = max > 0.0f ? std::clamp((max - ship->HullDamage) / max, 0.0f, 1.0f) : 0.0f;
    // The shown player's portrait and name stand where the fleet screen shows the captain.
    const PlayerSlot* player = NetGame && mShip->NetPlayer ? NetGame->FindPlayer(mShip->NetPlayer->PlayerId) : nullptr;
    const std::string playerName = player ? fleet::Upper(MpFieldText(player->Name)) : std::string();
    DTexture* portrait = player ? PortraitTexture(player->Face) : nullptr;
    // The values are compared with those kept from the last change, so an unchanged card is not
    // laid out again.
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
    // Without an icon the bar stands under a placeholder of 130 by 40.
    const GuiPoint placeholder{130.0f, 40.0f};
    LayoutCard(IsCurrent(), &placeholder);
    LayoutName(1);
    LayoutOwner(2, mPlayerName);
    LayoutPortrait(true);
}

// Compares addresses without reading the ship. It is used while laying out the card, so the
// highlight depends on mCurrent at that moment.
bool ShipConfigCard::IsCurrent() const { return mScreen && mScreen->mCurrent == mShip; }

void ShipConfigCard::MakeCurrent()
{
    if (mScreen)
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
    mBar = AttachUnitCardList(this, screen);
    // The battle view's frame: eight strokes around its rectangle, the corners cut by 10 pixels.
    const GuiRect v = GSMP_ShipConfig::ViewRect(float(screen->mHeight));
    const float c = 10.0f;
    // Two points for each corner, clockwise from the left edge. For a view from (21, 578) to (300,
    // 728) the first two are (21, 588) and (31, 578), which makes the slanted top left corner.
    const GuiPoint corner[8] = {{v.Left, v.Top + c},    {v.Left + c, v.Top},     {v.Right - c, v.Top},
                                {v.Right, v.Top + c},   {v.Right, v.Bottom - c}, {v.Right - c, v.Bottom},
                                {v.Left + c, v.Bottom}, {v.Left, v.Bottom - c}};
    // A line list takes its points in pairs, so each inner corner appears twice, as the end of one
    // stroke and the start of the next; the last pair closes the ring from 7 back to 0.
    const int order[16] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0};
    GuiPoint lines[16];
    for (int i = 0; i < 16; ++i)
        lines[i] = corner[order[i]];
    mViewFrame = fleet::LineBatch(16);
    mViewFrame->SetPoints(lines, 16, fleet::FrameBlue, 66, GuiLineList);
    // Reads the player from the screen, which must have set mShownPlayer before making this list.
    Fill();
}

// The frame is a loose batch drawn by DrawSelf, so it is freed here.
ShipConfigShipList::~ShipConfigShipList() { delete mViewFrame; }

// Builds the cards from nothing, active ships first and parked ones after them, which also decides
// what FirstShip returns. Without a scene the list stays empty.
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

// Removes cards and adds none; ships that arrive later need Fill. Returns whether a card went, so
// the screen can check its current ship.
bool ShipConfigShipList::DropGoneShips()
{
    bool dropped = false;
    // Runs from the end because deleting a card shifts the ones after it; the indices still to be
    // visited stay right.
    for (int i = Count() - 1; i >= 0; --i)
        if (!ShipOfPlayer(Card(i)->mShip, mScreen->mShownPlayer)) {
            delete Card(i);  // leaves the list
            dropped = true;
        }
    return dropped;
}

ShipConfigCard* ShipConfigShipList::Card(int index) const { return static_cast<ShipConfigCard*>(Item(index)); }

// Null when no card is left, which ShowShip takes as an empty screen.
TShip* ShipConfigShipList::FirstShip() const { return Count() > 0 ? Card(0)->mShip : nullptr; }

void ShipConfigShipList::DrawSelf(int layer)
{
    GuiList::DrawSelf(layer);
    // Drawn in layer 0 after the list's own part, although the frame lies below the list's
    // rectangle, around the battle view.
    if (layer == 0 && mViewFrame->mVisible)
        mViewFrame->Draw();
}
