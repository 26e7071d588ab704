// What mission scripts ask of the tactical screen: the objectives panel opened and closed, a ship or
// squadron selected, a ship shown in its list with its hover box, and the two ship lists' sort order.
#include <algorithm>

#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/objectives/objectives_panel.h"
#include "hud/screen/gs_tactical.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

void GSTactical::ToggleObjectives()
{
    TScene* scene = Scene();
    if (NetworkGame() || !scene || !scene->GUIEnable[6] || !mObjectives)
        return;
    // The battle stands still while the panel is open; closing gives back the pause it had.
    if (mObjectives->IsOpen())
        mObjectives->Close();
    else
        mObjectives->Open();
}

bool GSTactical::ObjectivesOpen() const { return mObjectives && mObjectives->IsOpen(); }

void GSTactical::SelectUnit(cScriptObject* unit, bool keep)
{
    if (!unit)
        return;
    if (TShip* ship = unit->AsShip()) {
        PickObject(ship, keep);
        return;
    }
    // A squadron (a launcher of a ship): the HUD commands it alone, or beside the squadrons already
    // selected (a selected one stays).
    if (!keep || HudState.SelMode != SelSquadrons || !HudState.Selection.Contains(unit))
        SelectSquadron(unit, keep);
    RefreshHoverCommand();
}

void GSTactical::FocusShip(TShip* ship)
{
    TScene* scene = Scene();
    if (!ship || !scene || !scene->ActiveShips.Contains(ship))
        return;
    ScrollOwnShipListTo(ship);
    HudState.Hovered = ship;
    ShowHoverBox(ship);
    // A foreign ship's row is scrolled into the enemy list's view.
    if (mEnemyList)
        mEnemyList->mList->ShowRow(mEnemyList->mList->FindShipRow(ship));
}

void GSTactical::SetListOrder(int32_t list, int32_t key, bool flag)
{
    // The lists sort by one of four keys (size, range, damage, priority).
    key = std::clamp(key, 0, 3);
    if (list == 0) {
        HudState.OSLSort = key;
        HudState.OSLSortAsc = flag ? 1 : 0;
    } else {
        HudState.ESLSort = key;
        HudState.ESLSortAsc = flag ? 1 : 0;
    }
}
