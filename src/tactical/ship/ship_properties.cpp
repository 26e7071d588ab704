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

inline constexpr size_t MaxShipName = 50;
inline constexpr size_t MaxPropertyName = 63;

bool Is(const char* name, const char* property) { return strcasecmp(name, property) == 0; }
float Flag(bool b) { return b ? 1.0f : 0.0f; }
float Ref(const cScriptObject* object) { return cScriptObject::IdValue(object); }
// A name a property can be looked up by: not empty and of a sane length.
bool UsableName(const char* name) { return name && *name && std::strlen(name) <= MaxPropertyName; }

}  // namespace

void TShip::SetVar(const char* name, float value) { SetProperty(name, value); }

bool TShip::GetVar(const char* name, float& value) { return GetProperty(value, name); }

bool TShip::SetName(const char* text)
{
    if (!UShipPtr || !text)
        return false;
    const size_t length = std::strlen(text);
    if (length > MaxShipName) {
        LogPrint("A ship name of %zu characters is refused: names hold at most %zu\n", length, MaxShipName);
        return false;
    }
    UShipPtr->EntityName.Key = text;
    UShipPtr->EntityName.Text = text;
    TacticalMessage(1076, this).Text(text, MaxShipName + 1).ServerSend();
    return true;
}

bool TShip::GetProperty(float& value, const char* name)
{
    if (!UsableName(name)) {
        LogPrint("A ship property name that is empty or longer than %zu characters is refused\n", MaxPropertyName);
        return false;
    }
    UShip* u = UShipPtr;
    const UShipClass* cls = Class();
    const ClosingRule* first = State.ClosingCount > 0 ? &State.Closings[0] : nullptr;
    const TShot* shot = CarrierShot;
    const Vec3 pos = Position();
    if (!u)
        return OwnVars.GetVar(name, value);
    if (Is(name, "ship"))
        value = Flag(AIUnitIndex != 0 && u->Behaviour == 0 && State.Condition == 0);
    else if (Is(name, "wreck"))
        value = Flag(u->Behaviour == 2);
    else if (Is(name, "asteroid"))
        value = Flag(u->Behaviour == 4);
    else if (Is(name, "navpoint"))
        value = Flag(u->Behaviour == 5);
    else if (Is(name, "uobject"))
        value = Ref(u);
    else if (Is(name, "name"))
        value = Ref(new VString(u->EntityName.Key.c_str()));
    else if (Is(name, "color"))
        value = Ref(new VColor(ColorF{u->Color[0], u->Color[1], u->Color[2], u->Color[3]}));
    else if (Is(name, "station"))
        value = u->StationMain ? Ref(u->Station) : 0.0f;
    else if (Is(name, "ownerstation"))
        value = Ref(MainShip);
    else if (Is(name, "fleet"))
        value = Ref(Fleet);
    else if (Is(name, "captain"))
        value = Ref(u->Captain);
    else if (Is(name, "class"))
        value = cls ? float(cls->Id) : 0.0f;
    else if (Is(name, "shiptype"))
        value = u->ShipType ? float(u->ShipType->Id) : 0.0f;
    else if (Is(name, "behaviour"))
        value = float(u->Behaviour);
    else if (Is(name, "team"))
        value = TacticalNet && NetPlayer ? float(TacticalNet->PlayerTeamNumber(NetPlayer)) : 0.0f;
    else if (Is(name, "player")) {
        const uint32_t id = TacticalNet && NetPlayer ? TacticalNet->PlayerId(NetPlayer) : 0;
        std::memcpy(&value, &id, sizeof value);
    } else if (Is(name, "race"))
        value = float(RaceIndex());
    else if (Is(name, "civilization"))
        value = Race() && Race()->Civilization ? float(Race()->Civilization->Id) : -1.0f;
    else if (Is(name, "security"))
        value = Security;
    else if (Is(name, "position"))
        value = Ref(new VVector(pos));
    else if (Is(name, "positionx"))
        value = pos.x;
    else if (Is(name, "positiony"))
        value = pos.y;
    else if (Is(name, "positionz"))
        value = pos.z;
    else if (Is(name, "orientation"))
        value = Ref(new VRotation(Vec3{u->Orientation[0], u->Orientation[1], u->Orientation[2]}));
    else if (Is(name, "heading"))
        value = -u->Orientation[1] * 57.29578f;
    else if (Is(name, "pitch"))
        value = u->Orientation[0] * 57.29578f;
    else if (Is(name, "bank"))
        value = -u->Orientation[2] * 57.29578f;
    else if (Is(name, "velocity"))
        value = Ref(new VVector(Velocity));
    else if (Is(name, "boxmin"))
        value = Ref(new VVector(BoxMin));
    else if (Is(name, "boxmax"))
        value = Ref(new VVector(BoxMax));
    else if (Is(name, "radius"))
        value = Radius();
    else if (Is(name, "energylevel"))
        value = Energy.FullCap * 100.0f;
    else if (Is(name, "availsuppfordevices"))
        value = Energy.FreeSupport;
    else if (Is(name, "shieldintegrity"))
        value = IsShielded() && ShieldDevice ? ShieldDevice->Integrity : 0.0f;
    else if (Is(name, "shieldlevel")) {
        const UDeviceType* st = ShieldDevice ? ShieldDevice->Type() : nullptr;
        value = IsShielded() && st && st->Shield.MaxIntegrity > 0.0f
                    ? ShieldDevice->Integrity / st->Shield.MaxIntegrity * 100.0f
                    : 0.0f;
    } else if (Is(name, "reserve"))
        value = Energy.ReserveTotal;
    else if (Is(name, "reservelevel"))
        value = Energy.ReserveCapacity > 0.0f ? Energy.ReserveTotal / Energy.ReserveCapacity * 100.0f : 0.0f;
    else if (Is(name, "mobile"))
        value = Flag(CanManeuver());
    else if (Is(name, "disabled"))
        value = Flag(IsDisabled(false));
    else if (Is(name, "disablednosquads"))
        value = Flag(IsDisabled(true));
    else if (Is(name, "damage"))
        value = State.Damage * 100.0f;
    else if (Is(name, "HP"))
        value = (cls ? cls->HPmax : 0.0f) - u->HullDamage;
    else if (Is(name, "HPmax"))
        value = cls ? cls->HPmax : 0.0f;
    else if (Is(name, "crewlevel"))
        value = float(CrewLevel);
    else if (Is(name, "boat"))
        value = Flag(CraftKind != 0);
    else if (Is(name, "missile"))
        value = Flag(CraftKind == 3);
    else if (Is(name, "bomber"))
        value = Flag(CraftKind == 5);
    else if (Is(name, "commando"))
        value = Flag(CraftKind == 4 || CraftKind == 8);
    else if (Is(name, "probe"))
        value = Flag(CraftKind == 11);
    else if (Is(name, "transport"))
        value = Flag(CraftKind == 6);
    else if (Is(name, "docking"))
        value = float(State.Docking);
    else if (Is(name, "docktarget"))
        value = Ref(State.DockTarget);
    else if (Is(name, "dockpoint"))
        value = State.DockTarget ? float(State.DockGuide + 1) : 0.0f;
    else if (Is(name, "launcher"))
        value = shot ? Ref(shot->Ship) : 0.0f;
    else if (Is(name, "launcherweapon"))
        value = shot ? Ref(shot->Weapon) : 0.0f;
    else if (Is(name, "target"))
        value = shot ? Ref(shot->Target) : 0.0f;
    else if (Is(name, "targettype"))
        value = cls ? float(cls->TargetType) : 0.0f;
    else if (Is(name, "transportrace"))
        value = float(TransportRace);
    else if (Is(name, "closing"))
        value = !first ? 0.0f : first->Mode == 2 ? 1.0f : first->Mode == 5 ? 2.0f : 0.0f;
    else if (Is(name, "closedship"))
        value = first && first->Mode == 2 ? Ref(first->Ship) : 0.0f;
    else if (Is(name, "closedrange"))
        value = first && first->Mode == 2 ? float(first->Range) : 0.0f;
    else if (Is(name, "maneuver"))
        value = float(State.Maneuver);
    else if (Is(name, "groupleader"))
        value = PlayerCommandGroup ? Ref(PlayerCommandGroup->Leader) : 0.0f;
    else if (Is(name, "isgroupleader"))
        value = Flag(PlayerCommandGroup && PlayerCommandGroup->Leader == this);
    else if (Is(name, "formleader")) {
        const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
        const TShip* leader = !d ? nullptr : d->LeadsFormation() ? this : d->LeaderUnit ? d->LeaderUnit->Ship : nullptr;
        value = Ref(leader);
    } else if (Is(name, "isformleader"))
        value = Flag(AIUnit && AIUnit->DecisionMaker && AIUnit->DecisionMaker->LeadsFormation());
    else if (Is(name, "formedinto"))
        value = Ref(Formation);
    else if (Is(name, "isshielded"))
        value = Flag(IsShielded());
    else if (Is(name, "fort"))
        value = Ref(EnclosingShieldShip);
    else if (Is(name, "fullyunderfort")) {
        // The scene keeps the centre distances between AI units; the ship's own size plays no part.
        const TShip* fort = EnclosingShieldShip;
        const int32_t a = AIUnitIndex;
        const int32_t b = fort ? fort->AIUnitIndex : 0;
        value = Flag(fort && Scene && a > 0 && a < AIUnitCount && b > 0 && b < AIUnitCount &&
                     Scene->Distance[a][b] <= fort->ShieldRadius());
    } else if (Is(name, "hasdirection")) {
        const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
        value = Flag(d &&
                     (d->Command.MoveActive || d->Command.FireActive || d->Command.GuardActive || d->Territory.Center));
    } else if (Is(name, "hascommand"))
        value = Flag(Order != nullptr);
    else if (Is(name, "hasmotion"))
        value = Flag(State.ClosingCount > 0);
    else if (Is(name, "hasfire")) {
        bool fire = false;
        for (TDevice* d = Devices.First; d && !fire; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->Category == DeviceWeapon && w->Target)
                fire = true;
        value = Flag(fire);
    } else if (Is(name, "selected")) {
        if (IsPlayerRace())
            value = float(Selected);
        else
            value = Flag(Scene && Scene->TargetShip == this);
    } else if (Is(name, "commandbehaviour"))
        value = float(PlayerCommandBehaviour);
    else if (Is(name, "longrange"))
        value = Ref(LongRangeDevice);
    else if (Is(name, "longrangedir"))
        value = Ref(new VVector(LongRangeDir));
    else if (Is(name, "theory"))
        value = u->TechCat ? float(u->TechCat->Theory) : 0.0f;
    else if (Is(name, "availtheorypoints"))
        value = float(GetAvailableTheoryPoints()) - float(u->TechPointsScanned);
    else if (Is(name, "secret"))
        value = u->Secret ? float(u->Secret->Id) : 0.0f;
    else if (Is(name, "missingsecretpoints"))
        value = u->Secret ? float(u->Secret->Point - u->Secret->Scanned) : 0.0f;
    else
        return OwnVars.GetVar(name, value);
    return true;
}

void TShip::SetProperty(const char* name, float value)
{
    if (!UsableName(name)) {
        LogPrint("A ship property name that is empty or longer than %zu characters is refused\n", MaxPropertyName);
        return;
    }
    UShip* u = UShipPtr;
    const UShipClass* cls = Class();
    const float hpMax = cls ? cls->HPmax : 0.0f;
    const int32_t n = std::isfinite(value) && std::fabs(value) < 2e9f ? int32_t(value) : 0;
    if (!u) {
        OwnVars.SetVar(name, value);
    } else if (Is(name, "name")) {
        if (auto* text = static_cast<VString*>(VObject::Cast(cScriptObject::FromValue(value), VTypeString)))
            SetName(text->Value.c_str());
    } else if (Is(name, "behaviour")) {
        SetBehaviour(n);
    } else if (Is(name, "color")) {
        if (auto* c = static_cast<VColor*>(VObject::Cast(cScriptObject::FromValue(value), VTypeColor))) {
            u->Color[0] = c->C.r;
            u->Color[1] = c->C.g;
            u->Color[2] = c->C.b;
            u->Color[3] = c->C.a;
        }
    } else if (Is(name, "race")) {
        ChangeRace(n);
    } else if (Is(name, "player")) {
        // Only the server binds ships to players; the value's bits are the player's identifier.
        if (NetIsServer()) {
            uint32_t id = 0;
            std::memcpy(&id, &value, sizeof id);
            if (id == 0)
                SetPlayer(nullptr);
            else if (GPlayerRecord* player = TacticalNet->FindPlayer(id))
                SetPlayer(player);
        }
    } else if (Is(name, "transportrace")) {
        TransportRace = n < 0 ? 0 : n > RaceCount - 1 ? RaceCount - 1 : n;
    } else if (Is(name, "security")) {
        Security = value;
    } else if (Is(name, "energylevel")) {
        SetEnergyLevel(value * 0.01f);
    } else if (Is(name, "shieldintegrity")) {
        SetShieldIntegrity(value);
    } else if (Is(name, "reserve")) {
        SetReserveTotal(value);
    } else if (Is(name, "reservelevel")) {
        SetReserveTotal(value * Energy.ReserveCapacity * 0.01f);
    } else if (Is(name, "hp")) {
        SetDamage(hpMax - value);
    } else if (Is(name, "damage")) {
        SetDamage(value * hpMax * 0.01f);
        FadeDamageMarks();
    } else if (Is(name, "target")) {
        if (CarrierShot) {
            cScriptObject* o = cScriptObject::FromValue(value);
            CarrierShot->SetTarget(o ? o->AsShip() : nullptr);
        }
    } else if (Is(name, "selected")) {
        if (IsPlayerRace()) {
            if (CanBeSelected)
                SetSelected(value != 0.0f);
        } else if (CanBeTargeted && Scene) {
            if (value != 0.0f)
                Scene->TargetShip = this;
            else if (Scene->TargetShip == this)
                Scene->TargetShip = nullptr;
        }
    } else if (Is(name, "commandbehaviour")) {
        SetCommandBehaviour(n, false);
    } else {
        OwnVars.SetVar(name, value);
    }
}
