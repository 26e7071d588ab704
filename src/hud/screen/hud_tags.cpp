#include "hud/screen/hud_tags.h"

#include <cstdio>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "script/text/text_table.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

std::string ShipTag(const TShip* ship)
{
    if (!ship)
        return {};
    char tag[16];
    if (ship->IsPlayerRace()) {
        std::snprintf(tag, sizeof tag, "%i", int(ship->Index));
        return tag;
    }
    const TScene* scene = TacticalScreen ? TacticalScreen->Scene() : ship->Scene;
    const int race = scene ? scene->PlayerRaceIndex : -1;
    if (!ship->IsDetectedBy(race))
        return "?";
    const int n = ship->Letters[race];
    if (n <= 0)
        return " ";
    // Letters past 'z' would leave the alphabet: the tag falls back to the number of the letter.
    if (n > 52) {
        std::snprintf(tag, sizeof tag, "%i", n);
        return tag;
    }
    tag[0] = char(n <= 26 ? n + 64 : n + 70);
    tag[1] = 0;
    return tag;
}

std::string SquadronTag(const TWeapon* launcher)
{
    if (!launcher)
        return {};
    std::string tag = ShipTag(launcher->Ship).substr(0, 7);
    char number[16];
    std::snprintf(number, sizeof number, "/%i", int(launcher->LauncherIndex));
    return tag + number;
}

std::string TargetTag(const cScriptObject* object)
{
    cScriptObject* target = nullptr;
    if (!object)
        return {};
    auto* o = const_cast<cScriptObject*>(object);
    if (TWeapon* w = o->AsWeapon())
        target = w->Target;
    if (!target)
        return {};
    if (TShip* ship = target->AsShip())
        return ShipTag(ship);
    if (TWeapon* w = target->AsWeapon(); w && w->IsLauncher() && w->GetAmmoCount() > 0)
        return SquadronTag(w);
    return {};
}

const char* SortCaption(int key)
{
    static const char* const ids[4] = {"taccap_Sort_Size", "taccap_Sort_Range", "taccap_Sort_Damage",
                                       "taccap_Sort_Priority"};
    if (key < 0 || key > 3)
        return "";
    const char* text = TextTable.FindOrNull(ids[key]);
    return text ? text : "";
}

bool IsSquadronOut(const TWeapon* launcher)
{
    return launcher && launcher->IsLauncher() && launcher->CraftsInFlight() > 0 && !launcher->HasNoShots();
}

bool HasSquadronOut(const TShip* ship)
{
    if (!ship)
        return false;
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (IsSquadronOut(d->AsWeapon()))
            return true;
    return false;
}

bool IsSquadronCraft(const TShip* ship) { return ship && ship->CarrierShot; }

TWeapon* AsLauncher(cScriptObject* object)
{
    TWeapon* w = object ? object->AsWeapon() : nullptr;
    return w && w->IsLauncher() ? w : nullptr;
}

void BuildGridQuads(GuiQuads* batch, const GuiRect& rect)
{
    if (!batch)
        return;
    DTexture* grid = GuiTexture("Gui\\Tactics\\OwnShipList\\shipselgrid");
    const GuiPoint size = GuiImageSize(grid);
    if (!grid || size.X <= 0 || size.Y <= 0) {
        batch->SetVisible(false);
        return;
    }
    batch->SetTiledQuad(rect, 0xFFFFFFFF, grid, size.X, size.Y);
    batch->mMode = 0x45;
}
