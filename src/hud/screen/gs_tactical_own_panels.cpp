// The tactical screen's panels of the player's own side: the manual panel and the device sections of
// the current ship, which the keys M and R (and the button bar) toggle, shown and filled by the
// selection and kept in step with the battle's permissions once a frame.
#include <algorithm>
#include <vector>

#include "hud/devices/repair_panel.h"
#include "hud/manual/manual_panel.h"
#include "hud/ownship/own_ship_button_bar.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/screen/gs_tactical.h"
#include "hud/squadron/squadron_panel.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {
// The scene's permission entries of "guiEnable" codes 10 (manual panel) and 11 (device sections).
constexpr int ManualPermission = 4;
constexpr int RepairPermission = 5;

// A null scene counts as not permitted, so callers can pass Scene() without testing it first.
bool Permitted(const TScene* scene, int entry) { return scene && scene->GUIEnable[entry] != 0; }
}  // namespace

// Every panel starts closed except the own ship list, which is left as its constructor makes it.
void GSTactical::BuildOwnPanels()
{
    // Widgets attached later are drawn earlier: the panels at the bottom are drawn over the list's
    // margin bar, which runs down beside them.
    mOwnShipPanel = new OwnShipPanel(this);
    mOwnShipPanel->Close(false);
    mOwnShipBar = new OwnShipButtonBar(this);
    mOwnShipBar->Close(false);
    mSquadronPanel = new TacticalSquadronPanel(this);
    mSquadronPanel->Close(false);
    mOwnShipList = new OwnShipList(this);
    mManualPanel = new ManualPanel(this);
    mManualPanel->Close(false);
    mRepairPanel = new RepairPanel(this);
    mRepairPanel->Close(false);
}

// Gives null for a foreign selection, for none or several ships, and in every selection mode other
// than SelShips. A group that holds one ship therefore gives null too, as its mode is SelGroup.
TShip* GSTactical::SingleSelectedShip() const
{
    const ShipSelection& sel = HudState.Selection;
    return HudState.SelMode == SelShips && sel.mOwn && sel.Count() == 1 ? sel.ShipAt(0) : nullptr;
}

// Pushes the current selection into each panel. Empty values are passed on as well, so a panel
// that no longer fits the selection lets go of what it showed.
void GSTactical::RefreshOwnPanels()
{
    TScene* scene = Scene();
    TShip* single = SingleSelectedShip();
    std::vector<TShip*> ships;
    const ShipSelection& sel = HudState.Selection;
    // The ownership and mode tests sit in the loop condition: with a foreign selection or selected
    // squadrons the loop never runs, and ships stays empty.
    for (int i = 0; sel.mOwn && HudState.SelMode != SelSquadrons && i < sel.Count(); ++i)
        if (TShip* s = sel.ShipAt(i))
            ships.push_back(s);
    // Group numbers are passed counting from one, since 0 stands for no group: index 0 is passed
    // as 1, index 3 as 4.
    if (mOwnShipPanel)
        mOwnShipPanel->SetShips(ships, HudState.SelMode == SelGroup ? HudState.SelGroupIndex + 1 : 0);
    if (mOwnShipBar) {
        if (ships.empty())
            mOwnShipBar->Hide();
        else
            mOwnShipBar->SetShips(ships);
    }
    if (mSquadronPanel) {
        cScriptObject* squadron = HudState.SelMode == SelSquadrons ? HudState.CurrentSquadron : nullptr;
        mSquadronPanel->SetDevice(squadron ? squadron->AsDevice() : nullptr);
    }
    if (mManualPanel)
        mManualPanel->SetShip(single);
    if (mRepairPanel)
        mRepairPanel->SetShip(single);
    // OwnPanelState is kept here, so the player's choice outlasts a selection of several ships.
    // With state 1, selecting two ships and then one opens the manual panel again.
    if (!single)
        return;
    // 0 is neither panel, 1 the manual panel, 2 the device sections. One value holds the choice,
    // so the two are not open together.
    const int state = HudState.OwnPanelState;
    if (mManualPanel) {
        if (state == 1 && Permitted(scene, ManualPermission))
            mManualPanel->Open(false);
        else
            mManualPanel->Close(false);
    }
    if (mRepairPanel) {
        if (state == 2 && Permitted(scene, RepairPermission))
            mRepairPanel->Open(false);
        else
            mRepairPanel->Close(false);
    }
}

// Works from the ship each panel holds, not from the selection, and never writes OwnPanelState. A
// panel closed because its permission was withdrawn thus comes back once the permission returns.
void GSTactical::UpdateOwnPanels()
{
    TScene* scene = Scene();
    if (mManualPanel) {
        const bool show = Permitted(scene, ManualPermission) && mManualPanel->Ship() && HudState.OwnPanelState == 1;
        if (show)
            mManualPanel->Open(false);
        else
            mManualPanel->Close(false);
    }
    if (mRepairPanel) {
        const bool show = Permitted(scene, RepairPermission) && mRepairPanel->Ship() && HudState.OwnPanelState == 2;
        if (show)
            mRepairPanel->Open(false);
        else
            mRepairPanel->Close(false);
    }
}

// A missing permission ends the call silently, while a selection that is not one own ship is
// answered with a hint.
void GSTactical::ToggleManualPanel()
{
    TShip* ship = SingleSelectedShip();
    if (!Permitted(Scene(), ManualPermission) || !mManualPanel)
        return;
    if (!ship) {
        SayWhyNothingHappens("taccap_ManualNeedsOneShip");
        return;
    }
    // Comes before the CurrentShip test, so the click modes end even when no panel is then
    // toggled.
    HudState.ClearSpecialClickModes();
    if (!HudState.CurrentShip)
        return;
    // The stored state decides, not whether the panel is open at the moment.
    if (HudState.OwnPanelState == 1) {
        mManualPanel->Close(false);
        HudState.OwnPanelState = 0;
        return;
    }
    if (mRepairPanel)
        mRepairPanel->Close(false);
    mManualPanel->SetShip(HudState.CurrentShip);
    mManualPanel->Open(false);
    // Without this UpdateOwnPanels would close the panel again on its next call. It also replaces
    // a state of 2, which is why closing the device sections above needs no reset.
    HudState.OwnPanelState = 1;
}

// Mirrors ToggleManualPanel with state 2: the same order of checks, and opening the sections
// closes the manual panel.
void GSTactical::ToggleDeviceSections()
{
    TShip* ship = SingleSelectedShip();
    if (!Permitted(Scene(), RepairPermission) || !mRepairPanel)
        return;
    if (!ship) {
        SayWhyNothingHappens("taccap_SectionsNeedOneShip");
        return;
    }
    HudState.ClearSpecialClickModes();
    if (!HudState.CurrentShip)
        return;
    if (HudState.OwnPanelState == 2) {
        mRepairPanel->Close(false);
        HudState.OwnPanelState = 0;
        return;
    }
    if (mManualPanel)
        mManualPanel->Close(false);
    mRepairPanel->SetShip(HudState.CurrentShip);
    mRepairPanel->Open(false);
    HudState.OwnPanelState = 2;
}

// Removes the ship from each panel that may still hold a pointer to it.
void GSTactical::ForgetInOwnPanels(TShip* ship)
{
    if (mOwnShipList)
        mOwnShipList->mListBox->ForgetShip(ship);
    // Looked up before ForgetShip changes the list, because the button bar's branch below depends
    // on whether the ship was in it.
    const bool shown = mOwnShipPanel && std::find(mOwnShipPanel->mShips.begin(), mOwnShipPanel->mShips.end(), ship) !=
                                            mOwnShipPanel->mShips.end();
    if (mOwnShipPanel)
        mOwnShipPanel->ForgetShip(ship);
    // The button bar shows what is left of the selection, as the own ship panel does (one ship: its
    // manual and device-section buttons), or closes when nothing is left.
    if (mOwnShipBar && shown) {
        if (mOwnShipPanel->mShips.empty())
            mOwnShipBar->Hide();
        else
            mOwnShipBar->SetShips(mOwnShipPanel->mShips);
    } else if (mOwnShipBar && mOwnShipBar->mShip == ship) {
        // The own ship panel did not show this ship, so the bar just drops its pointer and is
        // neither hidden nor refilled.
        mOwnShipBar->mShip = nullptr;
    }
    if (mManualPanel && mManualPanel->Ship() == ship)
        mManualPanel->SetShip(nullptr);
    if (mRepairPanel && mRepairPanel->Ship() == ship)
        mRepairPanel->SetShip(nullptr);
}

// A match on either the ship or the device is enough. Testing Ship() first keeps a null ship from
// matching a panel that has none.
void GSTactical::RefillDevicePanels(const TDevice* device, const TShip* ship)
{
    if (mManualPanel && mManualPanel->Ship() && (mManualPanel->Ship() == ship || mManualPanel->Shows(device)))
        mManualPanel->Refill();
    if (mRepairPanel && mRepairPanel->Ship() && (mRepairPanel->Ship() == ship || mRepairPanel->Shows(device)))
        mRepairPanel->Refill();
}

void GSTactical::FireManualWeapons(cScriptObject* target)
{
    if (mManualPanel)
        mManualPanel->FireAt(target);
}

void GSTactical::ForgetSquadronInOwnPanels(cScriptObject* squadron)
{
    if (mOwnShipList && squadron)
        mOwnShipList->mListBox->ForgetSquadron(squadron->AsDevice());
    if (mSquadronPanel && squadron && mSquadronPanel->Device() == squadron->AsDevice())
        mSquadronPanel->SetDevice(nullptr);
}

// Leaves OwnPanelState alone, so the next single ship selected opens the same panel as before.
void GSTactical::ClearOwnPanels()
{
    if (mOwnShipList)
        mOwnShipList->mListBox->Clear();
    if (mOwnShipBar)
        mOwnShipBar->Hide();
    if (mOwnShipPanel)
        mOwnShipPanel->SetShip(nullptr);
    if (mManualPanel)
        mManualPanel->SetShip(nullptr);
    if (mRepairPanel)
        mRepairPanel->SetShip(nullptr);
    if (mSquadronPanel)
        mSquadronPanel->SetDevice(nullptr);
}

void GSTactical::CollapseOwnShipList(bool collapse)
{
    if (!mOwnShipList)
        return;
    if (collapse)
        mOwnShipList->mListBox->CollapseAll();
    else
        mOwnShipList->mListBox->ExpandAll();
}

// FocusShip calls this for foreign ships too, so the ship may have no row in this list.
void GSTactical::ScrollOwnShipListTo(TShip* ship)
{
    if (!mOwnShipList)
        return;
    mOwnShipList->mListBox->ShowRow(mOwnShipList->mListBox->FindShipRow(ship));
}
