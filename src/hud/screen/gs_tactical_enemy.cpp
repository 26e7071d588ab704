// The tactical screen's panels about the other sides: the enemy ship list, the enemy ship panel, its
// devices panel and the group panel; the enemy ship panel and the devices panel follow the HUD's
// target.
#include "hud/enemy/enemy_ship_devices.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_panel.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "script/text/text_table.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

void GSTactical::BuildEnemyPanels()
{
    mUnnamedShipText = TextTable.Find("taccap_ESL_Unknown");
    mUnnamedEntityText = TextTable.Find("taccap_ESL_UnknownEnt");
    mEnemyList = new EnemyShipList(this);
    mEnemyPanel = new EnemyShipPanel(this);
    mEnemyDevices = new EnemyShipDevices(this);
    mGroupPanel = new TacticalGroupPanel(this);
}

void GSTactical::ScrollEnemyListTo(cScriptObject* object)
{
    if (!mEnemyList || !object)
        return;
    EnemyShipListBox* box = mEnemyList->mList;
    EnemyShipRow* row = nullptr;
    if (TShip* ship = object->AsShip())
        row = box->FindShipRow(ship);
    else if (TGate* gate = object->AsGate())
        row = box->FindGateRow(gate);
    box->ShowRow(row);
}

void GSTactical::ClearEnemyPanels()
{
    if (mEnemyList)
        mEnemyList->mList->Clear();
    mPanelTarget = nullptr;
    if (mEnemyPanel)
        mEnemyPanel->SetShip(nullptr);
    if (mEnemyDevices)
        mEnemyDevices->SetShip(nullptr);
    if (mGroupPanel)
        mGroupPanel->SetGroup(nullptr);
}

void GSTactical::UpdateEnemyPanels()
{
    TScene* scene = Scene();
    // The target is looked for among the battle's ships and gates by its address first: a target
    // that left the battle (a gate that closed) is shown no more and is not touched.
    cScriptObject* target = HudState.Target;
    TShip* ship = nullptr;
    TGate* gate = nullptr;
    if (target && scene) {
        for (TShip* s = scene->ActiveShips.First; s && !ship; s = s->ListNext)
            if (static_cast<cScriptObject*>(s) == target)
                ship = s;
        for (void* item : PtrItems{scene->Gates})
            if (!ship && !gate && static_cast<cScriptObject*>(static_cast<TGate*>(item)) == target)
                gate = static_cast<TGate*>(item);
    }
    // The devices panel shows while switched on and while the mission lets it.
    if (mEnemyDevices && mEnemyDevices->mShip) {
        const bool allowed = HudState.ShowEnemyDevicePanel && scene && scene->GUIEnable[7];
        if (allowed && mEnemyDevices->mOpenState == GuiClosed)
            mEnemyDevices->Open(false);
        else if (!allowed && mEnemyDevices->mOpenState != GuiClosed)
            mEnemyDevices->Close(false);
    }
    cScriptObject* shown = ship ? static_cast<cScriptObject*>(ship) : gate;
    if (shown == mPanelTarget)
        return;
    mPanelTarget = shown;
    TShip* foreign = ship && !IsPlayerSide(ship) ? ship : nullptr;
    if (mEnemyPanel) {
        if (gate)
            mEnemyPanel->SetGate(gate);
        else
            mEnemyPanel->SetShip(foreign);
    }
    if (mEnemyDevices)
        mEnemyDevices->SetShip(foreign);
}

void GSTactical::ToggleEnemyShipPanel()
{
    HudState.ShowEnemyShipPanel = HudState.ShowEnemyShipPanel ? 0 : 1;
    if (!mEnemyPanel)
        return;
    if (HudState.ShowEnemyShipPanel && (mEnemyPanel->mShip || mEnemyPanel->mGate))
        mEnemyPanel->Open(false);
    else
        mEnemyPanel->Close(false);
}

void GSTactical::ToggleEnemyDevicePanel()
{
    HudState.ShowEnemyDevicePanel = HudState.ShowEnemyDevicePanel ? 0 : 1;
    if (!mEnemyDevices)
        return;
    TScene* scene = Scene();
    if (HudState.ShowEnemyDevicePanel && mEnemyDevices->mShip && scene && scene->GUIEnable[7])
        mEnemyDevices->Open(false);
    else
        mEnemyDevices->Close(false);
}

void GSTactical::LookAtGate(TGate* gate)
{
    TScene* scene = Scene();
    if (gate && scene && scene->Gates.Contains(gate))
        scene->CameraPick(gate->Position(), 0.5f);
}
