// A ship's script properties: the getter and setter by name (without regard to case), with every
// other name kept among the ship's own variables, and the ship's name setter.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/core/log.h"
#include "script/core/vobject.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/race.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/theory.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// SetName refuses anything longer. Messages get this limit plus one, 51, the same bound
// SendCreated puts on the name it sends.
inline constexpr size_t MaxShipName = 50;
// The longest name still accepted: 63 characters pass UsableName, 64 are refused by both the
// getter and the setter.
inline constexpr size_t MaxPropertyName = 63;

// Case plays no part in the match, which is why the getter can spell a property "HP" and the
// setter "hp" and both answer to either form.
bool IsProperty(const char* name, const char* property) { return strcasecmp(name, property) == 0; }
// Script values are floats, so a yes or no travels as 1 or 0.
float Flag(bool b) { return b ? 1.0f : 0.0f; }
// Packs an object reference into the float that a property value is. SetProperty goes the other
// way with cScriptObject::FromValue.
float Ref(const cScriptObject* object) { return cScriptObject::IdValue(object); }
// A name a property can be looked up by: not empty and of a sane length.
bool UsableName(const char* name) { return name && *name && std::strlen(name) <= MaxPropertyName; }

}  // namespace

// Scripts reach the built-in properties and the ship's own variables through this one pair of
// calls. SetProperty decides which of the two a name means.
void TShip::SetVar(const char* name, float value) { SetProperty(name, value); }

// The result is false when the name is unusable, or when it is no built-in property and the ship's
// own variables do not supply it. GetProperty takes its arguments in the opposite order.
bool TShip::GetVar(const char* name, float& value) { return GetProperty(value, name); }

// Renames the universe ship and tells the network. Without a universe ship, with null text or with
// more than 50 characters it returns false and changes nothing; an empty text is accepted.
bool TShip::SetName(const char* text)
{
    if (!UShipPtr || !text)
        return false;
    const size_t length = std::strlen(text);
    if (length > MaxShipName) {
        LogPrint("A ship name of %zu characters is refused: names hold at most %zu\n", length, MaxShipName);
        return false;
    }
    // Key and Text must receive the same string: the "name" property reads Key, so setting Text
    // alone would leave scripts with the old name.
    UShipPtr->EntityName.Key = text;
    UShipPtr->EntityName.Text = text;
    TacticalMessage(1076, this).Text(text, MaxShipName + 1).ServerSend();
    return true;
}

// Compares the name against the built-in properties from top to bottom and falls back to the
// ship's own variables. Properties such as "position", "color" or "name" create a new script
// object on each read, so changing the returned object does not change the ship.
bool TShip::GetProperty(float& value, const char* name)
{
    if (!UsableName(name)) {
        LogPrint("A ship property name that is empty or longer than %zu characters is refused\n", MaxPropertyName);
        return false;
    }
    UShip* u = UShipPtr;
    const UShipClass* cls = Class();
    // Only the first closing rule is visible to scripts: "closing", "closedship" and "closedrange"
    // all read it. Null stands for a ship with no closing rules and makes all three return 0.
    const ClosingRule* first = State.ClosingCount > 0 ? &State.Closings[0] : nullptr;
    const TShot* shot = CarrierShot;
    const Vec3 pos = Position();
    // Without a universe ship even built-in names are looked up among the own variables, matching
    // SetProperty, which stores them there in that case. The branches below dereference u freely
    // and depend on this return.
    if (!u)
        return OwnVars.GetVar(name, value);
    if (IsProperty(name, "ship"))
        value = Flag(AIUnitIndex != 0 && u->Behaviour == 0 && State.Condition == 0);
    else if (IsProperty(name, "wreck"))
        value = Flag(u->Behaviour == 2);
    else if (IsProperty(name, "asteroid"))
        value = Flag(u->Behaviour == 4);
    else if (IsProperty(name, "navpoint"))
        value = Flag(u->Behaviour == 5);
    else if (IsProperty(name, "uobject"))
        value = Ref(u);
    else if (IsProperty(name, "name"))
        value = Ref(new VString(u->EntityName.Key.c_str()));
    else if (IsProperty(name, "color"))
        value = Ref(new VColor(ColorF{u->Color[0], u->Color[1], u->Color[2], u->Color[3]}));
    else if (IsProperty(name, "station"))
        value = u->StationMain ? Ref(u->Station) : 0.0f;
    else if (IsProperty(name, "ownerstation"))
        value = Ref(MainShip);
    else if (IsProperty(name, "fleet"))
        value = Ref(Fleet);
    else if (IsProperty(name, "captain"))
        value = Ref(u->Captain);
    else if (IsProperty(name, "class"))
        value = cls ? float(cls->Id) : 0.0f;
    else if (IsProperty(name, "shiptype"))
        value = u->ShipType ? float(u->ShipType->Id) : 0.0f;
    else if (IsProperty(name, "behaviour"))
        value = float(u->Behaviour);
    else if (IsProperty(name, "team"))
        value = TacticalNet && NetPlayer ? float(TacticalNet->PlayerTeamNumber(NetPlayer)) : 0.0f;
    else if (IsProperty(name, "player")) {
        // An identifier of 0 means that no player is bound to the ship, or that there is no
        // network session.
        const uint32_t id = TacticalNet && NetPlayer ? TacticalNet->PlayerId(NetPlayer) : 0;
        // The bits are copied, not converted. A float holds whole numbers exactly only up to
        // 16777216, so converting identifier 16777217 would yield its neighbour; the setter copies
        // the bits back the same way.
        std::memcpy(&value, &id, sizeof value);
    } else if (IsProperty(name, "race"))
        value = float(RaceIndex());
    else if (IsProperty(name, "civilization"))
        value = Race() && Race()->Civilization ? float(Race()->Civilization->Id) : -1.0f;
    else if (IsProperty(name, "security"))
        value = Security;
    else if (IsProperty(name, "position"))
        value = Ref(new VVector(pos));
    else if (IsProperty(name, "positionx"))
        value = pos.x;
    else if (IsProperty(name, "positiony"))
        value = pos.y;
    else if (IsProperty(name, "positionz"))
        value = pos.z;
    else if (IsProperty(name, "orientation"))
        value = Ref(new VRotation(Vec3{u->Orientation[0], u->Orientation[1], u->Orientation[2]}));
    else if (IsProperty(name, "heading"))
        value = -u->Orientation[1] * 57.29578f;
    else if (IsProperty(name, "pitch"))
        value = u->Orientation[0] * 57.29578f;
    else if (IsProperty(name, "bank"))
        value = -u->Orientation[2] * 57.29578f;
    else if (IsProperty(name, "velocity"))
        value = Ref(new VVector(Velocity));
    else if (IsProperty(name, "boxmin"))
        value = Ref(new VVector(BoxMin));
    else if (IsProperty(name, "boxmax"))
        value = Ref(new VVector(BoxMax));
    else if (IsProperty(name, "radius"))
        value = Radius();
    else if (IsProperty(name, "energylevel"))
        value = Energy.FullCap * 100.0f;
    else if (IsProperty(name, "availsuppfordevices"))
        value = Energy.FreeSupport;
    else if (IsProperty(name, "shieldintegrity"))
        value = IsShielded() && ShieldDevice ? ShieldDevice->Integrity : 0.0f;
    else if (IsProperty(name, "shieldlevel")) {
        // The device type supplies the full integrity for the percentage: 150 of a maximum of 600
        // reads as 25. A missing device or type, or a maximum of 0, gives 0 instead of a division
        // by zero.
        const UDeviceType* st = ShieldDevice ? ShieldDevice->Type() : nullptr;
        value = IsShielded() && st && st->Shield.MaxIntegrity > 0.0f
                    ? ShieldDevice->Integrity / st->Shield.MaxIntegrity * 100.0f
                    : 0.0f;
    } else if (IsProperty(name, "reserve"))
        value = Energy.ReserveTotal;
    else if (IsProperty(name, "reservelevel"))
        value = Energy.ReserveCapacity > 0.0f ? Energy.ReserveTotal / Energy.ReserveCapacity * 100.0f : 0.0f;
    else if (IsProperty(name, "mobile"))
        value = Flag(CanManeuver());
    else if (IsProperty(name, "disabled"))
        value = Flag(IsDisabled(false));
    else if (IsProperty(name, "disablednosquads"))
        value = Flag(IsDisabled(true));
    else if (IsProperty(name, "damage"))
        value = State.Damage * 100.0f;
    else if (IsProperty(name, "HP"))
        value = (cls ? cls->HPmax : 0.0f) - u->HullDamage;
    else if (IsProperty(name, "HPmax"))
        value = cls ? cls->HPmax : 0.0f;
    else if (IsProperty(name, "crewlevel"))
        value = float(CrewLevel);
    else if (IsProperty(name, "boat"))
        value = Flag(CraftKind != 0);
    else if (IsProperty(name, "missile"))
        value = Flag(CraftKind == 3);
    else if (IsProperty(name, "bomber"))
        value = Flag(CraftKind == 5);
    else if (IsProperty(name, "commando"))
        value = Flag(CraftKind == 4 || CraftKind == 8);
    else if (IsProperty(name, "probe"))
        value = Flag(CraftKind == 11);
    else if (IsProperty(name, "transport"))
        value = Flag(CraftKind == 6);
    else if (IsProperty(name, "docking"))
        value = float(State.Docking);
    else if (IsProperty(name, "docktarget"))
        value = Ref(State.DockTarget);
    else if (IsProperty(name, "dockpoint"))
        value = State.DockTarget ? float(State.DockGuide + 1) : 0.0f;
    else if (IsProperty(name, "launcher"))
        value = shot ? Ref(shot->Ship) : 0.0f;
    else if (IsProperty(name, "launcherweapon"))
        value = shot ? Ref(shot->Weapon) : 0.0f;
    else if (IsProperty(name, "target"))
        value = shot ? Ref(shot->Target) : 0.0f;
    else if (IsProperty(name, "targettype"))
        value = cls ? float(cls->TargetType) : 0.0f;
    else if (IsProperty(name, "transportrace"))
        value = float(TransportRace);
    else if (IsProperty(name, "closing"))
        value = !first ? 0.0f : first->Mode == 2 ? 1.0f : first->Mode == 5 ? 2.0f : 0.0f;
    else if (IsProperty(name, "closedship"))
        value = first && first->Mode == 2 ? Ref(first->Ship) : 0.0f;
    else if (IsProperty(name, "closedrange"))
        value = first && first->Mode == 2 ? float(first->Range) : 0.0f;
    else if (IsProperty(name, "maneuver"))
        value = float(State.Maneuver);
    else if (IsProperty(name, "groupleader"))
        value = PlayerCommandGroup ? Ref(PlayerCommandGroup->Leader) : 0.0f;
    else if (IsProperty(name, "isgroupleader"))
        value = Flag(PlayerCommandGroup && PlayerCommandGroup->Leader == this);
    else if (IsProperty(name, "formleader")) {
        // Without an AI unit or its decision maker there is no leader to report. A ship that leads
        // its formation reports itself; any other reports the ship of its leader unit, if it has
        // one.
        const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
        const TShip* leader = !d ? nullptr : d->LeadsFormation() ? this : d->LeaderUnit ? d->LeaderUnit->Ship : nullptr;
        value = Ref(leader);
    } else if (IsProperty(name, "isformleader"))
        value = Flag(AIUnit && AIUnit->DecisionMaker && AIUnit->DecisionMaker->LeadsFormation());
    else if (IsProperty(name, "formedinto"))
        value = Ref(Formation);
    else if (IsProperty(name, "isshielded"))
        value = Flag(IsShielded());
    else if (IsProperty(name, "fort"))
        value = Ref(EnclosingShieldShip);
    else if (IsProperty(name, "fullyunderfort")) {
        // The scene keeps the centre distances between AI units; the ship's own size plays no part.
        const TShip* fort = EnclosingShieldShip;
        // Index 0 counts as having no AI unit. Both indices must lie in 1..AIUnitCount-1 before
        // they may address the distance table; with an AIUnitCount of 10, only 1 to 9 pass.
        const int32_t a = AIUnitIndex;
        const int32_t b = fort ? fort->AIUnitIndex : 0;
        value = Flag(fort && Scene && a > 0 && a < AIUnitCount && b > 0 && b < AIUnitCount &&
                     Scene->Distance[a][b] <= fort->ShieldRadius());
    } else if (IsProperty(name, "hasdirection")) {
        // A move, fire or guard command is enough, and so is a territory with a centre. A ship
        // without a decision maker has no direction.
        const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
        value = Flag(d &&
                     (d->Command.MoveActive || d->Command.FireActive || d->Command.GuardActive || d->Territory.Center));
    } else if (IsProperty(name, "hascommand"))
        value = Flag(Order != nullptr);
    else if (IsProperty(name, "hasmotion"))
        value = Flag(State.ClosingCount > 0);
    else if (IsProperty(name, "hasfire")) {
        // Becomes true at the first device that is a weapon of category DeviceWeapon and holds a
        // target; the loop condition then ends the walk. Weapons of other categories do not count,
        // even with a target.
        bool fire = false;
        for (TDevice* d = Devices.First; d && !fire; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->Category == DeviceWeapon && w->Target)
                fire = true;
        value = Flag(fire);
    } else if (IsProperty(name, "selected")) {
        // The property has two meanings. For a ship of the player's race it is the selection
        // state; for other ships it tells whether this one is the scene's current target. The
        // setter splits the same way.
        if (IsPlayerRace())
            value = float(Selected);
        else
            value = Flag(Scene && Scene->TargetShip == this);
    } else if (IsProperty(name, "commandbehaviour"))
        value = float(PlayerCommandBehaviour);
    else if (IsProperty(name, "longrange"))
        value = Ref(LongRangeDevice);
    else if (IsProperty(name, "longrangedir"))
        value = Ref(new VVector(LongRangeDir));
    else if (IsProperty(name, "theory"))
        value = u->TechCat ? float(u->TechCat->Theory) : 0.0f;
    else if (IsProperty(name, "availtheorypoints"))
        value = float(GetAvailableTheoryPoints()) - float(u->TechPointsScanned);
    else if (IsProperty(name, "secret"))
        value = u->Secret ? float(u->Secret->Id) : 0.0f;
    else if (IsProperty(name, "missingsecretpoints"))
        value = u->Secret ? float(u->Secret->Point - u->Secret->Scanned) : 0.0f;
    else
        return OwnVars.GetVar(name, value);
    // Every built-in name ends here, including those that fell back to 0 or -1. True therefore
    // means that the name was known, not that there was a station, a target or a leader to return.
    return true;
}

// Applies a value to the built-in properties that can be written and stores all other names among
// the own variables. Most writable properties go through the ship's own setter methods instead of
// touching the fields.
void TShip::SetProperty(const char* name, float value)
{
    if (!UsableName(name)) {
        LogPrint("A ship property name that is empty or longer than %zu characters is refused\n", MaxPropertyName);
        return;
    }
    UShip* u = UShipPtr;
    const UShipClass* cls = Class();
    // Without a class the maximum is 0, so "damage" then sets 0 whatever percentage is given.
    const float hpMax = cls ? cls->HPmax : 0.0f;
    // The integer form for properties that hold a number or an index. It cuts toward zero, so 3.7
    // becomes 3 and -3.7 becomes -3. NaN, infinity and magnitudes from 2e9 up become 0, since
    // casting a float outside the int32_t range is undefined.
    const int32_t n = std::isfinite(value) && std::fabs(value) < 2e9f ? int32_t(value) : 0;
    if (!u) {
        OwnVars.SetVar(name, value);
    } else if (IsProperty(name, "name")) {
        // The cast yields null for a value that is not a string object, and the name then stays as
        // it is. SetName applies the length limit, but its refusal is not passed on to the script.
        if (auto* text = static_cast<VString*>(VObject::Cast(cScriptObject::FromValue(value), VTypeString)))
            SetName(text->Value.c_str());
    } else if (IsProperty(name, "behaviour")) {
        SetBehaviour(n);
    } else if (IsProperty(name, "color")) {
        // A value that is not a colour object is ignored. The four components are copied in the
        // order in which the getter reads them.
        if (auto* c = static_cast<VColor*>(VObject::Cast(cScriptObject::FromValue(value), VTypeColor))) {
            u->Color[0] = c->C.r;
            u->Color[1] = c->C.g;
            u->Color[2] = c->C.b;
            u->Color[3] = c->C.a;
        }
    } else if (IsProperty(name, "race")) {
        ChangeRace(n);
    } else if (IsProperty(name, "player")) {
        // Only the server binds ships to players; the value's bits are the player's identifier.
        if (NetIsServer()) {
            uint32_t id = 0;
            std::memcpy(&id, &value, sizeof id);
            // Identifier 0 releases the ship from its player. An identifier that FindPlayer does
            // not know leaves the present binding alone.
            if (id == 0)
                SetPlayer(nullptr);
            else if (GPlayerRecord* player = TacticalNet->FindPlayer(id))
                SetPlayer(player);
        }
    } else if (IsProperty(name, "transportrace")) {
        // Clamped so that it can serve as a race index: with a RaceCount of 4, -1 becomes 0 and 7
        // becomes 3. The starting value of -1 therefore cannot be written through this property.
        TransportRace = n < 0 ? 0 : n > RaceCount - 1 ? RaceCount - 1 : n;
    } else if (IsProperty(name, "security")) {
        Security = value;
    } else if (IsProperty(name, "energylevel")) {
        // Scripts speak in percent and the ship in fractions: 75 is passed on as 0.75, and the
        // getter multiplies by 100 again.
        SetEnergyLevel(value * 0.01f);
    } else if (IsProperty(name, "shieldintegrity")) {
        SetShieldIntegrity(value);
    } else if (IsProperty(name, "reserve")) {
        SetReserveTotal(value);
    } else if (IsProperty(name, "reservelevel")) {
        // A percentage of the capacity: 50 with a capacity of 400 sets a reserve of 200.
        SetReserveTotal(value * Energy.ReserveCapacity * 0.01f);
    } else if (IsProperty(name, "hp")) {
        // SetDamage wants the points lost, not the points left. With a maximum of 1000, writing
        // 700 sets a damage of 300.
        SetDamage(hpMax - value);
    } else if (IsProperty(name, "damage")) {
        // Here the value is a percentage of the maximum: 25 with a maximum of 1000 sets a damage
        // of 250 points.
        SetDamage(value * hpMax * 0.01f);
        FadeDamageMarks();
    } else if (IsProperty(name, "target")) {
        // Only a ship that carries a shot can be given a target. On other ships the write is
        // dropped and not kept as an own variable. A value that resolves to no object clears the
        // target.
        if (CarrierShot) {
            cScriptObject* o = cScriptObject::FromValue(value);
            CarrierShot->SetTarget(o ? o->AsShip() : nullptr);
        }
    } else if (IsProperty(name, "selected")) {
        if (IsPlayerRace()) {
            if (CanBeSelected)
                SetSelected(value != 0.0f);
        } else if (CanBeTargeted && Scene) {
            // Zero clears the scene's target only if it is this ship. Without that test,
            // deselecting one ship would drop the target set on another.
            if (value != 0.0f)
                Scene->TargetShip = this;
            else if (Scene->TargetShip == this)
                Scene->TargetShip = nullptr;
        }
    } else if (IsProperty(name, "commandbehaviour")) {
        SetCommandBehaviour(n, false);
    } else {
        // Properties that only the getter knows, such as "radius", also end here. While the ship
        // has a universe ship, reading them still gives the built-in value.
        OwnVars.SetVar(name, value);
    }
}
