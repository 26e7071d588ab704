/*
 * Runs the screen on which a network player refits ships while the battle continues behind it. A
 * card click or the loss of the current ship leads to ShowShip, which hands one ship to the
 * market, the 3-D display and the slot window together. Notifications from the battle drop
 * endangered pointers at once and otherwise just set flags, which the next before pass of OnUpdate
 * turns into a new ship, a refreshed slot window or a rebuilt view. The after pass directs the
 * battle into an offscreen texture, which LayoutBattleView places in the small view.
 */
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"

#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "engine/scene/render_target.h"
#include "game/network/net_base.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/text_ids.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/ship_config/ship_config_cards.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

GSMP_ShipConfig* ShipConfigInstance = nullptr;

namespace {

GSBase* MakeShipConfig()
{
    auto* screen = new GSMP_ShipConfig(GuiGameQueue());
    screen->Activate(false);
    return screen;
}

}  // namespace

// ---- Back ---------------------------------------------------------------------------------------------

ShipConfigBackButton::ShipConfigBackButton(GSFleet* screen) : FleetBackButton(screen)
{
    SetCaptionAndTooltip(this, "mpsctt_BACK");
    mTooltip.AssignCStr(TextTable.Find("mpsctt_BACK"));
}

void ShipConfigBackButton::OnClick()
{
    // The cast holds because this button is made by GSMP_ShipConfig alone; another GSFleet screen
    // must not use it.
    if (auto* screen = static_cast<GSMP_ShipConfig*>(mScreen))
        screen->GoBack();
}

// ---- the screen ---------------------------------------------------------------------------------------

GSMP_ShipConfig::GSMP_ShipConfig(GuiEventQueue* queue) : GSFleet(queue, "GSMP_ShipConfig", FramePieces)
{
    ShipConfigInstance = this;
    ShipConfigScreen = this;
    ListenForLeaving(this);
    // Darker than the fleet screen's veil: the battle goes on behind it.
    mBackdropColour = 0xF0000000;
    mBattleView = fleet::ImageBatch();
    // The player the lobby had selected (none: the own player).
    mShownPlayer = GSMP_Lobby::PlayerFromShipConfig;
    // Must be settled before the card list is made, because the list's constructor already fills
    // itself with this player's ships.
    if (mShownPlayer == 0 && NetGame)
        mShownPlayer = NetGame->Own.PlayerId;

    mCards = new ShipConfigShipList(this);
    mDisplay = new FleetShipDisplay(this);
    // No pages here: the display's page buttons and their backing stay hidden.
    for (FleetPageButton* b : mDisplay->mPageButtons)
        if (b)
            b->SetVisible(false);
    mDisplay->mPageBacking = nullptr;
    mSlots = new FleetSlotWindow(this);
    // The slot window works on the screen's own market object, so ShowShip has to keep
    // mMarket.Ship in step with mCurrent.
    mSlots->mRefit.Market = &mMarket;
    mBack = new ShipConfigBackButton(this);

    // Comes after the display and the slot window exist, so both receive the first ship. A player
    // without ships gives null here, which shows an empty screen.
    ShowShip(mCards->FirstShip());
    mSlots->Open(false);
    FollowMarket();
}

GSMP_ShipConfig::~GSMP_ShipConfig()
{
    // The battle goes back to drawing itself on the screen.
    if (TScene* scene = ShipConfigScene()) {
        // The scene outlives this screen, so the settings made in OnUpdate are undone here.
        scene->UseRenderTarget = 0;
        scene->RenderTargetWidth = scene->RenderTargetHeight = 0;
    }
    delete mBattleView;
    // Cleared just if they still point here, so that a screen made in the meantime keeps its
    // registration.
    if (ShipConfigInstance == this)
        ShipConfigInstance = nullptr;
    if (ShipConfigScreen == this)
        ShipConfigScreen = nullptr;
    StopListeningForLeaving(this);
}

// A click on the card that is already current does nothing, which leaves its view and slot window
// as they are.
void GSMP_ShipConfig::SelectShip(TShip* ship)
{
    if (ship != mCurrent)
        ShowShip(ship);
}

// Changes the ship everywhere in one go. A drag is ended first because it belongs to the old ship,
// and mCurrent, the market and mShip are all set before the display and the slot window are told
// to read them.
void GSMP_ShipConfig::ShowShip(TShip* ship)
{
    if (mDragSource)
        EndDrag();
    mCurrent = ship;
    mMarket.Ship = ship;
    mShip = ship ? ship->UShipPtr : nullptr;
    if (mDisplay)
        mDisplay->ShowShip();
    if (mSlots)
        mSlots->OpenShip();
}

void GSMP_ShipConfig::GoBack()
{
    LogPrint("Ship configuration: back to the lobby");
    if (TheGameState)
        TheGameState->PopMode();
}

// Just sets flags and leaves the work to the next before pass, so several changes within one frame
// cost one refresh. A change to any ship refreshes the slot window, while the 3-D view is rebuilt
// for the shown ship alone.
void GSMP_ShipConfig::OnShipChanged(TShip* ship)
{
    mRefresh = 1;
    if (ship && mShip && ship->UShipPtr == mShip) {
        mViewRebuild = 1;
        LogPrint("Ship configuration: \"%s\" was refitted", mShip->Name());
    }
}

void GSMP_ShipConfig::OnDeviceChanged(TDevice* device)
{
    mRefresh = 1;
    UDevice* gone = device ? device->UDev : nullptr;
    if (!gone)
        return;
    if (mDragSource)
        EndDrag();
    // The device is deleted after this call: nothing may keep pointing at it until the next frame
    // takes the ship again.
    if (device->Ship && mShip && device->Ship->UShipPtr == mShip) {
        // Let go now and built again next frame through mViewRebuild, when the device is no longer
        // there.
        if (mDisplay)
            mDisplay->ReleaseView();
        mViewRebuild = 1;
    }
    if (FleetSlotPanel* panel = mSlots ? mSlots->mSlotPanel : nullptr) {
        // Cards and rows that show the device stay in their lists with an empty pointer; the
        // refresh requested above brings them up to date.
        for (int i = 0; i < panel->mSlots->Count(); ++i)
            if (auto* card = static_cast<SlotCard*>(panel->mSlots->Item(i)); card->mDevice == gone)
                card->mDevice = nullptr;
        for (int i = 0; i < panel->mSquadrons->Count(); ++i)
            if (auto* row = static_cast<SquadronRow*>(panel->mSquadrons->Item(i)); row->mDevice == gone) {
                row->mDevice = nullptr;
                if (panel->mSelectedRow == row)
                    panel->mSelectedRow = nullptr;
            }
    }
}

void GSMP_ShipConfig::ObjectLeaves(cScriptObject* object)
{
    // The ship is cast to its cScriptObject base so that two pointers of the same type are
    // compared.
    if (!mCurrent || object != static_cast<cScriptObject*>(mCurrent))
        return;
    if (mDragSource)
        EndDrag();
    if (mDisplay)
        mDisplay->ReleaseView();
    mCurrent = nullptr;
    mMarket.Ship = nullptr;
    // mCurrent is null from here on, so this flag is what tells OnUpdate to choose another ship.
    mCurrentLeft = 1;
}

bool GSMP_ShipConfig::OnPress(GuiPoint p, uint32_t code, int modifiers)
{
    switch (fleet::CombinedKey(code, modifiers)) {
    // 8 is Backspace and 27 is Escape.
    case 8:
    case 27: GoBack(); return true;
    default: return GSCommon::OnPress(p, code, modifiers);
    }
}

// Compares the budget and the stock counts of the player's team with those last seen, and
// evaluates the stock rows again just when something differs. A budget going from 500 to 300 is
// enough, even with equal counts.
void GSMP_ShipConfig::FollowMarket()
{
    const int32_t budget = mMarket.Budget();
    // Starts at zero, so without a game or a valid team the counts compare as an empty stock. The
    // team is range-checked before it indexes Teams.
    int32_t counts[500] = {};
    if (NetGame)
        if (const PlayerSlot* own = NetGame->FindPlayer(NetGame->Own.PlayerId);
            own && own->Team > 0 && own->Team < TeamCount)
            std::memcpy(counts, NetGame->Block.Game.Teams[own->Team].DevTypeStock, sizeof counts);
    if (budget == mSeenBudget && std::memcmp(counts, mSeenCounts, sizeof counts) == 0)
        return;
    mSeenBudget = budget;
    std::memcpy(mSeenCounts, counts, sizeof counts);
    if (mSlots && mSlots->mStock) {
        mSlots->mStock->EvaluateRows();
        mSlots->mStock->MarkDirty();
    }
}

void GSMP_ShipConfig::OnUpdate(float dt, bool before)
{
    if (before) {
        // Ships that left the battle or the player (a player who left the game takes his) lose
        // their cards; the current one gives way to the first left.
        const bool left = mCurrentLeft != 0;
        // Cleared before ShowShip runs, so one departure is handled once.
        mCurrentLeft = 0;
        // DropGoneShips stands first so that it runs each frame; after the other conditions it
        // could be skipped and cards would keep pointers to deleted ships.
        if (mCards->DropGoneShips() || left || (mCurrent && !ShipOfPlayer(mCurrent, mShownPlayer))) {
            // Asked again because the dropped card may belong to another ship, in which case the
            // current one stays.
            if (!ShipOfPlayer(mCurrent, mShownPlayer)) {
                // The ship may be gone already: the view lets go of it before anything reads it.
                if (mDisplay)
                    mDisplay->ReleaseView();
                mCurrent = nullptr;
                mShip = nullptr;
                ShowShip(mCards->FirstShip());
                // ShowShip has just given the display its new ship, so a rebuild still pending for
                // the old one is dropped.
                mViewRebuild = 0;
            }
        }
        if (mRefresh) {
            mRefresh = 0;
            if (mSlots && mShip)
                mSlots->RefreshRefit();
        }
        if (mViewRebuild) {
            mViewRebuild = 0;
            if (mDisplay)
                mDisplay->RebuildView();
        }
        FollowMarket();
    } else {
        // The battle renders itself into the small view's texture at its size.
        if (TScene* scene = ShipConfigScene()) {
            scene->UseRenderTarget = 1;
            scene->RenderTargetWidth = ViewWidth;
            scene->RenderTargetHeight = ViewHeight;
        }
        // Repeated each frame because the scene's offscreen texture may appear or change after the
        // screen was laid out.
        LayoutBattleView();
    }
    // The base update comes last, so the widgets do not run on a ship that has just gone.
    GSFleet::OnUpdate(dt, before);
}

// The battle picture goes over the frame and under the widgets. The call goes straight to GSCommon
// because the frame is already drawn here.
void GSMP_ShipConfig::Draw(int layer)
{
    if (layer == 0) {
        DrawFrame();
        if (mBattleView->mVisible)
            mBattleView->Draw();
    }
    GSCommon::Draw(layer);
}

void GSMP_ShipConfig::Layout()
{
    GSFleet::Layout();
    LayoutBattleView();
}

// Hides the view while there is no offscreen texture to show. On a screen 768 high the picture
// runs from 578 to 728.
void GSMP_ShipConfig::LayoutBattleView()
{
    TScene* scene = ShipConfigScene();
    DTexture* texture = scene && scene->OffscreenTarget ? scene->OffscreenTarget->Texture : nullptr;
    if (!texture) {
        mBattleView->SetVisible(false);
        return;
    }
    const GuiRect r = ViewRect(float(mHeight));
    DrawImage(mBattleView, {r.Left, r.Top}, texture, 0xFFFFFFFF, 65);
}

void RegisterShipConfigScreen() { RegisterScreenMaker(14, MakeShipConfig); }
