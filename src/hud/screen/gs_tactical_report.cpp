// The tactical screen's answers to the program's end-to-end runs: where a ship of a given name stands
// on the screen (the input script's "@NAME" points; a dotted path names a widget of the HUD, such as
// "OSL.List.Tallow" for a row of the own ship list), and, with ULVAX_BATTLE_REPORT naming a file, the
// state of the battle written there every frame: what each ship was ordered, what its decision maker
// closes on and fires at, its hull damage, its energy modes (weapons, shields, engines, supports), the
// ship its weapons aim at, its shield's integrity, the most it holds and whether it is raised, and the
// ships that have left the battle; the enemy ship panel's shown ship
// with its hull and shield; and, while it is open, the objectives panel's page, its objectives (with
// the first one's text) and the messages of its log; the own ship panel's one ship with its hull and shield;
// the manual panel's ship and how many of its weapons are picked for firing by hand;
// the device sections' devices with their priority, health and whether the crew repairs them; the enemy
// devices panel's devices with the player's marks; the chat lines shown and the chat input while it is open
// or holds a typed line; and the shots of the player's side counted by
// shooter, weapon, target and the device they aim at. Every five seconds of battle time the report is
// also appended to the file of the same name with ".history" added, so a run can tell how the values
// went.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "hud/devices/repair_panel.h"
#include "hud/enemy/enemy_ship_devices.h"
#include "hud/enemy/enemy_ship_panel.h"
#include "hud/manual/manual_panel.h"
#include "hud/objectives/objectives_panel.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/list/gui_list.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/ship_attach.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

namespace {

const char* NameOf(const TShip* ship) { return ship ? ship->DisplayName() : ""; }

const char* KeyOf(const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    return type ? type->Key : "";
}

// The first ship a weapon of the ship aims at.
const char* AimOf(const TShip* ship)
{
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && w->Target && w->Target->AsShip())
            return NameOf(w->Target->AsShip());
    return "";
}

std::string ShipLine(const char* kind, const TShip* ship)
{
    const TAICommand* order =
        ship->AIUnit && ship->AIUnit->DecisionMaker ? &ship->AIUnit->DecisionMaker->Command : nullptr;
    const TShield* shield = ship->ShieldDevice;
    const UDeviceType* shieldType = shield ? shield->Type() : nullptr;
    char line[640];
    std::snprintf(line, sizeof line,
                  "%s \"%s\" race %d selected %d damage %.4f condition %d command \"%s\" closing \"%s\" firing "
                  "\"%s\" energy %d %d %d %d aim \"%s\" detected %d shield %.1f max %.1f raised %d\n",
                  kind, NameOf(ship), int(ship->RaceIndex()), int(ship->Selected), double(ship->State.Damage),
                  int(ship->State.Condition), ship->PlayerCommand ? ship->PlayerCommand->Name() : "",
                  order && order->MoveActive ? NameOf(order->MoveToShip) : "",
                  order && order->FireActive ? NameOf(order->FireTo) : "", int(ship->Energy.ConsumptionType[1]),
                  int(ship->Energy.ConsumptionType[2]), int(ship->Energy.ConsumptionType[3]),
                  int(ship->Energy.ConsumptionType[4]), AimOf(ship),
                  int(ship->Scene && ship->IsDetectedBy(ship->Scene->PlayerRaceIndex)),
                  shield ? double(shield->Integrity) : -1.0,
                  shieldType ? double(shieldType->Shield.MaxIntegrity) : -1.0, int(ship->ShieldRaised()));
    return line;
}

// The shots of the player's side by shooter, weapon, target and the target's device they aim at,
// each counted once, in the first report that finds it in flight; the counts start anew with another
// tactical screen.
const std::map<std::string, int>& CountShots(const GSTactical* screen, TScene* scene)
{
    static const GSTactical* counted = nullptr;
    static std::map<std::string, int> counts;
    static std::vector<const TShot*> seen;
    if (screen != counted) {
        counted = screen;
        counts.clear();
        seen.clear();
    }
    std::vector<const TShot*> live;
    if (TShotPool* pool = ShotPoolOf(scene))
        for (const TShot* shot : pool->Live) {
            if (!shot || !shot->Ship || !shot->Ship->IsPlayerRace() || !shot->Target)
                continue;
            live.push_back(shot);
            if (std::find(seen.begin(), seen.end(), shot) != seen.end())
                continue;
            ++counts["\"" + std::string(NameOf(shot->Ship)) + "\" \"" + KeyOf(shot->Weapon) + "\" at \"" +
                     NameOf(shot->Target) + "\" device \"" + KeyOf(shot->TargetDev) + "\""];
        }
    seen = std::move(live);
    return counts;
}

}  // namespace

bool GSTactical::ScreenPointOfShip(const char* name, int& x, int& y)
{
    GSTactical* screen = TacticalScreen;
    TScene* scene = screen ? screen->Scene() : nullptr;
    if (!scene || !name)
        return false;
    // A widget path: the anchor of the widget it names, while that widget is open. A name whose first
    // part names no widget is a ship's (a network game's ships are named "Player.A").
    const char* dot = std::strchr(name, '.');
    if (GuiWidget* top = dot ? screen->mChildren->FindByName(std::string(name, size_t(dot - name)).c_str()) : nullptr) {
        if (top->mOpenState == GuiClosed)
            return false;
        top->RefreshTree();
        GuiPoint p;
        top->FindAnchor(dot + 1, p);
        // A widget whose anchor lies on its edge (a tab's is the middle of its bottom edge) is pressed
        // in its middle.
        GuiWidget* named = top;
        for (const char* part = dot + 1; named && part;) {
            const char* next = std::strchr(part, '.');
            const std::string segment = next ? std::string(part, size_t(next - part)) : std::string(part);
            GuiWidget* child = named->mChildren->FindByName(segment.c_str());
            // The rest of a path that names no widget of a list names one of its rows (a ship's row): a
            // row the list does not show is not on the screen, and the list's middle is no place for it.
            if (!child && GuiCast<GuiList>(named) && !GuiCast<GuiList>(named)->NamedItem(part, nullptr))
                return false;
            named = child;
            part = next ? next + 1 : nullptr;
        }
        if (named && !named->HitTest(p))
            p = {(named->mAbsRect.Left + named->mAbsRect.Right) / 2,
                 (named->mAbsRect.Top + named->mAbsRect.Bottom) / 2};
        x = int(p.X);
        y = int(p.Y);
        return x >= 0 && y >= 0 && x < screen->mWidth && y < screen->mHeight;
    }
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (strcasecmp(NameOf(s), name) != 0 || !s->OnScreenIn[0])
            continue;
        // The point nearest the middle of its screen rectangle where the pointer finds this ship and
        // not a smaller one in front of it.
        const float* r = s->ScreenRect[0];
        for (int ring = 0; ring <= 4; ++ring)
            for (int i = -ring; i <= ring; ++i)
                for (int j = -ring; j <= ring; ++j) {
                    if (std::abs(i) != ring && std::abs(j) != ring)
                        continue;
                    const float px = 0.5f * (r[0] + r[2]) + float(i) * 0.1f * (r[2] - r[0]);
                    const float py = 0.5f * (r[1] + r[3]) + float(j) * 0.1f * (r[3] - r[1]);
                    if (px < 0.0f || py < 0.0f || px >= float(screen->mWidth) || py >= float(screen->mHeight))
                        continue;
                    if (scene->PickShipAt(px, py) && scene->PickedShip == s) {
                        x = int(px);
                        y = int(py);
                        scene->PickedShip = nullptr;
                        return true;
                    }
                }
        scene->PickedShip = nullptr;
    }
    return false;
}

void GSTactical::WriteBattleReport()
{
    static const char* path = std::getenv("ULVAX_BATTLE_REPORT");
    TScene* scene = Scene();
    if (!path || !*path || !scene)
        return;
    char head[96];
    std::snprintf(head, sizeof head, "time %.1f race %d\n", scene->Time, int(scene->PlayerRaceIndex));
    std::string text = head;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        text += ShipLine("ship", s);
    if (const EnemyShipPanel* panel = mEnemyPanel; panel && panel->mShip) {
        char line[256];
        std::snprintf(line, sizeof line, "panel ESP \"%s\" open %d hull %.4f shield %.4f\n", NameOf(panel->mShip),
                      int(panel->mOpenState != GuiClosed), double(panel->mHullValue), double(panel->mShieldValue));
        text += line;
    }
    if (const OwnShipPanel* panel = mOwnShipPanel; panel && panel->SingleShip() && panel->mHeader) {
        char line[256];
        std::snprintf(line, sizeof line, "panel OSP \"%s\" open %d hull %.4f shield %.4f\n",
                      NameOf(panel->SingleShip()), int(panel->mOpenState != GuiClosed), double(panel->mHeader->mHull),
                      double(panel->mHeader->mShield));
        text += line;
    }
    if (const ManualPanel* panel = mManualPanel; panel && panel->Ship()) {
        char line[256];
        std::snprintf(line, sizeof line, "panel MP \"%s\" open %d flagged %d\n", NameOf(panel->Ship()),
                      int(panel->mOpenState != GuiClosed), panel->mWeapons ? panel->mWeapons->CountFlagged() : 0);
        text += line;
    }
    if (const RepairPanel* panel = mRepairPanel; panel && panel->Ship()) {
        char line[256];
        std::snprintf(line, sizeof line, "panel RP \"%s\" open %d\n", NameOf(panel->Ship()),
                      int(panel->mOpenState != GuiClosed));
        text += line;
        for (const RepairSection* section : panel->mSections)
            for (int i = 0; section && i < section->mUsed; ++i) {
                const RepairButton* b = section->mButtons[i];
                const TDevice* d = b->Device;
                std::snprintf(line, sizeof line,
                              "repair \"%s\" section %d button %d device \"%s\" mark \"%s\" bar %.4f pulse %d priority "
                              "%d damage %.4f "
                              "repairing %d\n",
                              NameOf(panel->Ship()), section->mKind, i, KeyOf(d), b->Mark, double(b->BarValue),
                              int(b->PulseLabel), d && d->UDev ? int(d->UDev->RepairPriority) : 0,
                              d ? double(d->Damage) : 0.0, d ? int(d->Repairing) : 0);
                text += line;
            }
    }
    if (const EnemyShipDevices* panel = mEnemyDevices; panel && panel->mShip) {
        const TShip* marker = EnemyShipDevices::MarkingShip();
        char line[256];
        std::snprintf(line, sizeof line, "panel EDP \"%s\" open %d shown %d tab %d count %d\n", NameOf(panel->mShip),
                      int(panel->mOpenState != GuiClosed), int(panel->mRect.Top >= 0.0f), panel->mTab, panel->mCount);
        text += line;
        // Every device of the ship: its button in the panel (-1: none), whether the marking side has
        // scanned and marked it, its mount's aiming points and its damage.
        const int race = marker ? marker->RaceIndex() : -1;
        for (const TDevice* d = panel->mShip->Devices.First; d; d = d->Next) {
            int button = -1;
            for (int i = 0; i < panel->mCount; ++i)
                if (panel->mButtons[i]->Device == d)
                    button = i;
            std::snprintf(
                line, sizeof line, "edev \"%s\" device \"%s\" button %d scanned %d marked %d points %d damage %.4f\n",
                NameOf(panel->mShip), KeyOf(d), button, int(race >= 0 && race < RaceCount && d->Scanned[race]),
                int(marker && d->IsTargetedBy(marker)), d->Mount ? int(d->Mount->PointCount) : 0, double(d->Damage));
            text += line;
        }
    }
    for (const auto& [key, count] : CountShots(this, scene))
        text += "shots " + key + " count " + std::to_string(count) + "\n";
    if (const ObjectivesPanel* panel = mObjectives; panel && panel->IsOpen()) {
        int objectives = 0;
        const char* first = "";
        for (int i = 0; i < panel->mLists[ObjectivesPanel::PageObjectives]->Count(); ++i)
            if (GuiListItem* item = panel->mLists[ObjectivesPanel::PageObjectives]->Item(i);
                item->IsA(ObjectiveItem::TypeId()) && objectives++ == 0)
                first = static_cast<ObjectiveItem*>(item)->mText.c_str();
        char line[512];
        std::snprintf(line, sizeof line, "panel OBJP open 1 page %d objectives %d messages %d first \"%.300s\"\n",
                      panel->mPage, objectives, panel->mLists[ObjectivesPanel::PageMessages]->Count(), first);
        text += line;
    }
    // The chat lines shown, newest first, with their sender's name (none for the system's notices).
    for (const HudChatLine& line : mChat.mLines)
        if (!line.Text.empty())
            text += "chat \"" + line.Name + "\" \"" + line.Text + "\" new " + std::to_string(line.New) + "\n";
    // The chat input while it is open or holds a typed line.
    if (const GuiEditBox* input = mChat.mInput; input && (mChat.InputOpen() || !input->Text().Empty()))
        text += "chatinput open " + std::to_string(int(mChat.InputOpen())) + " \"" + input->Text().Text() + "\"\n";
    text += mReportLeft;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const int period = int(scene->Time / 5.0f);
    if (period != mReportPeriod) {
        mReportPeriod = period;
        if (std::FILE* f = std::fopen((std::string(path) + ".history").c_str(), "ab")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
}

void GSTactical::ReportShipLeaving(TShip* ship)
{
    static const char* path = std::getenv("ULVAX_BATTLE_REPORT");
    if (path && *path && ship)
        mReportLeft += ShipLine("left", ship);
}
