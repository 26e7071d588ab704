// Devices of persistent ships: their type, counts, slots and block (see device.h).
#include "universe/entities/device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "basic/core/failure.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// Puts devices into the numbered slots of a ship, keeps their ammunition, reserve and damage,
// answers script variables about them and moves them to and from files. One slot search serves
// both the dry check, which reports a problem as text, and SetParent, which acts on the result. A
// device's Index and its ship's Slots table mirror each other, so SetParent and the destructor
// update the table along with the tree link. The type has to be set before the ship, because slot
// and full count are worked out from it while attaching.
bool Carried(const UDeviceType& type) { return type.Category == DeviceWeapon && type.Weapon.Carried != 0.0f; }

// The slot the device goes into (0 for none), or 0 with the reason in problem.
uint32_t ChooseSlot(const UShip& ship, const UDeviceType& type, uint32_t slot, const UDevice* self,
                    std::string& problem, UDevice** toMove, uint32_t* moveTo)
{
    char text[400];
    if (slot != 0) {
        // The range is tested before the table is indexed, so a number beyond MaxLogicalSlots
        // falls through to the "not suitable" message. A device already sitting in the slot does
        // not conflict with itself.
        const UDevice* there = slot <= MaxLogicalSlots ? ship.Slots[slot] : nullptr;
        if (slot <= MaxLogicalSlots && there && there != self) {
            std::snprintf(text, sizeof text, "Ship \"%s\", device \"%s\": slot %u is already used",
                          ship.EntityName.Key.c_str(), type.Key, slot);
            problem = text;
            return 0;
        }
        if (slot > MaxLogicalSlots || !ship.FitsSlot(type.Id, slot)) {
            std::snprintf(text, sizeof text, "Ship \"%s\": slot %u is not suitable for device \"%s\"",
                          ship.EntityName.Key.c_str(), slot, type.Key);
            problem = text;
            return 0;
        }
        return slot;
    }
    // A carried weapon yields 0 with problem left empty, so callers must test problem, not the
    // returned slot, to tell success from failure.
    if (Carried(type))
        return 0;
    if (const uint32_t free = ship.FindFreeSlot(type.Id, true))
        return free;
    // Every fitting slot is taken: one whose device can move to a free slot of its own is freed.
    const uint32_t count = ship.Class ? uint32_t(std::min(ship.Class->SlotCount, MaxLogicalSlots)) : 0;
    // Tries a single move, not a chain: if slot 1 suits the new device and its occupant could go
    // to free slot 4, the result is 1, with moveTo 4. The lowest such slot wins.
    for (uint32_t i = 1; i <= count; ++i) {
        UDevice* there = ship.Slots[i];
        if (!ship.FitsSlot(type.Id, i) || !there || !there->Type)
            continue;
        if (const uint32_t free = ship.FindFreeSlot(there->Type->Id, true)) {
            if (toMove)
                *toMove = there;
            if (moveTo)
                *moveTo = free;
            return i;
        }
    }
    std::snprintf(text, sizeof text, "Ship \"%s\": no suitable slot for device \"%s\"", ship.EntityName.Key.c_str(),
                  type.Key);
    problem = text;
    return 0;
}

}  // namespace

std::string DevicePlacementProblem(const UShip& ship, const UDeviceType& type, uint32_t slot, const UDevice* self)
{
    std::string problem;
    // Null outputs make this a dry run: a slot that needs another device moved counts as
    // available, but nothing on the ship changes.
    ChooseSlot(ship, type, slot, self, problem, nullptr, nullptr);
    return problem;
}

// The table holds plain pointers, so a slot left filled would point at a deleted device. The entry
// is compared with this so that a slot held by another device is left alone.
UDevice::~UDevice()
{
    // Out of the ship's slot table while the ship still knows it.
    if (UShip* ship = Ship())
        if (Index >= 1 && Index <= MaxLogicalSlots && ship->Slots[Index] == this)
            ship->Slots[Index] = nullptr;
}

bool UDevice::InitKind()
{
    // The base sets Kind to KindEntity, so it has to run before the device's own kind is stored.
    UEntity::InitKind();
    Kind = KindDevice;
    Count = 1;
    RepairPriority = 1;
    return true;
}

UShip* UDevice::Ship() const
{
    UEntity* p = Parent();
    return p && p->Kind == KindShip ? static_cast<UShip*>(p) : nullptr;
}

float UDevice::HPmax() const { return Type ? Type->HPmax : 0.0f; }

bool UDevice::SetType(int32_t n)
{
    if (n < 1 || n >= DeviceTypeCount || !TheUniverse)
        return false;
    Type = &TheUniverse->DeviceTypes[n];
    if (Type->Category == DeviceShield)
        for (int i = 1; i <= 5; ++i)
            ShieldComponents[i] = Type->Shield.Components[i];
    // A Reserve line in a file has to follow Type, or this would overwrite it; Write puts them in
    // that order.
    if (Type->Category == DeviceSupport)
        Reserve = Type->Support.MaxReserve;
    return true;
}

void UDevice::Refill()
{
    // FullCount is worked out on attaching to a ship, so refilling an unattached device gives a
    // count of 0.
    Count = FullCount;
    Damage = 0.0f;
    if (Type && Type->Category == DeviceSupport)
        Reserve = Type->Support.MaxReserve;
}

void UDevice::AddCount(int32_t n)
{
    // With a full count of 10 and 7 left, adding 5 stops at 10 and adding -9 stops at 0. The max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    if (n == 0)
        Count = FullCount;
    else
        Count = std::clamp(Count + n, 0, std::max(FullCount, 0));
}

bool UDevice::SetParent(UEntity* parent, uint32_t slot)
{
    // The old slot is given up before a new one is chosen, so a move within the same ship cannot
    // leave the device in two slots.
    if (UShip* old = Ship())
        if (Index >= 1 && Index <= MaxLogicalSlots && old->Slots[Index] == this)
            old->Slots[Index] = nullptr;
    UShip* ship = parent && parent->Kind == KindShip ? static_cast<UShip*>(parent) : nullptr;
    if (ship && Type) {
        std::string problem;
        UDevice* toMove = nullptr;
        uint32_t moveTo = 0;
        slot = ChooseSlot(*ship, *Type, slot, this, problem, &toMove, &moveTo);
        if (!problem.empty())
            FatalError(problem.c_str());
        // Runs through this same method with a slot just found free, so no further device is
        // displaced. It comes before this device enters the table, while the wanted slot still
        // belongs to the other one.
        if (toMove)
            toMove->SetParent(ship, moveTo);
    }
    if (!UEntity::SetParent(parent, slot))
        return false;
    // Without a ship or a type there is nothing to derive a count from, and no slot entry is made.
    if (!ship || !Type) {
        FullCount = Count = 0;
        return true;
    }
    if (slot >= 1 && slot <= MaxLogicalSlots)
        ship->Slots[slot] = this;
    FullCount = ship->Class ? UDeviceType::DefaultCount(*ship->Class, *Type) : 0;
    // The stored value is one too high so that a count of 0 differs from no count: "Count 0" is
    // kept as 1 and gives 0 here, while a missing line leaves 0 and gives the full count.
    Count = CountRead ? int32_t(CountRead - 1) : FullCount;
    if (ship->Class && ship->Class->HPregen > 0.0f)
        ship->AddReprDevType(Type->Id);
    return true;
}

bool UDevice::Prepare()
{
    if (!UEntity::Prepare())
        return false;
    if (!Type || Type->Category != DeviceShield || Count == 0)
        return true;
    // The count holds the active components as decimal digits, the lowest first; a 0 ends them.
    std::fill(std::begin(ShieldComponents), std::end(ShieldComponents), 0);
    // A count of 431 switches on components 1, 3 and 4, as far as the type has them. With 105 the
    // 5 is taken, then the 0 stops the loop before the 1. Digits 6 to 9 are skipped.
    for (int32_t digits = Count; digits > 0; digits /= 10) {
        const int32_t d = digits % 10;
        if (d == 0)
            break;
        if (d <= 5 && Type->Shield.Components[d])
            ShieldComponents[d] = 1;
    }
    // Cleared once decoded, so that preparing the device again leaves its components as they are.
    Count = 0;
    return true;
}

void UDevice::SetVar(const char* name, float value)
{
    if (StrICmp(name, "damage") == 0) {
        // std::clamp would let a NaN through, as comparisons with it are false, and it would stay
        // in Damage.
        if (std::isnan(value))
            return;  // no damage to store
        // Scripts give a percentage while the field holds hit points: 25 on a type with 80 hit
        // points stores 20, and GetVar turns that back into 25.
        Damage = std::clamp(value * HPmax() * 0.01f, 0.0f, std::max(HPmax(), 0.0f));
        return;
    }
    UEntity::SetVar(name, value);
}

bool UDevice::GetVar(const char* name, float& value)
{
    const int32_t category = Type ? Type->Category : 0;
    if (StrICmp(name, "udevice") == 0)
        value = 1.0f;
    else if (StrICmp(name, "uweapon") == 0)
        value = category == DeviceWeapon;
    else if (StrICmp(name, "ushield") == 0)
        value = category == DeviceShield;
    else if (StrICmp(name, "uengine") == 0)
        value = category == DeviceEngine;
    else if (StrICmp(name, "usupport") == 0)
        value = category == DeviceSupport;
    else if (StrICmp(name, "devtype") == 0)
        value = Type ? float(Type->Id) : 0.0f;
    else if (StrICmp(name, "slot") == 0)
        value = float(Index);
    else if (StrICmp(name, "carried") == 0)
        value = Type ? Type->Weapon.Carried : 0.0f;
    else if (StrICmp(name, "damage") == 0)
        // A type without hit points has no damage to show (rather than a division by 0).
        value = HPmax() > 0.0f ? Damage / HPmax() * 100.0f : 0.0f;
    else
        return UEntity::GetVar(name, value);
    // False is no sign of failure here: the base returns it for its own names too, and the answer
    // is in value.
    return false;
}

bool UDevice::Read(InFile& file, const char* k)
{
    if (KeyIs(k, "Parent")) {
        if (!Type)
            file.InputError("Invalid device type");
        // A ship named as the parent must have room for the device: looked at before the entity's
        // reader places it.
        char name[TokenBufferSize];
        file.ReadString(name, sizeof name);
        UEntity* parent = TheUniverse ? TheUniverse->FindObjectByName(name) : nullptr;
        if (parent && parent->Kind == KindShip) {
            // Reports a lack of room as an input error of the file being read; SetParent would
            // make the same case a fatal error.
            const std::string problem = DevicePlacementProblem(*static_cast<UShip*>(parent), *Type, 0, this);
            if (!problem.empty())
                file.InputError("%s", problem.c_str());
        }
        // The name was only looked at, and the base reader needs to read it again.
        file.PutBack();
    }
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "FromShipType")) {
        FromShipType = 1;
    } else if (KeyIs(k, "FromShipTypeDef")) {
        FromShipTypeDef = 1;
    } else if (KeyIs(k, "Type")) {
        const int32_t n = file.ReadInt();
        if (!TheUniverse || !TheUniverse->DeviceType(n))
            file.InputError("Invalid device type");
        SetType(n);
    } else if (KeyIs(k, "Active")) {
        Active = 1;
    } else if (KeyIs(k, "ActShieldComps")) {
        uint8_t flags[6] = {};
        file.ReadId(flags, 1, 6);
        // All six entries are overwritten, so the line replaces the components taken from the type
        // instead of adding to them.
        std::copy(flags, flags + 6, ShieldComponents);
    } else if (KeyIs(k, "Count")) {
        // Widened before adding one, so that the largest 32-bit count does not overflow.
        CountRead = int64_t(file.ReadInt()) + 1;
    } else if (KeyIs(k, "Reserve")) {
        Reserve = file.ReadFloat();
    } else if (KeyIs(k, "HPrecent")) {
        // The number is damage in hit points, exactly as Write puts it out, not a percentage.
        Damage = file.ReadFloat();
    } else if (KeyIs(k, "RepairPriority")) {
        RepairPriority = ReadRanged(file, 1, 3, "Invalid repair priority");
    } else if (KeyIs(k, "RefitPaid")) {
        // Saves from before the refit's charge was kept have no such line: their devices give nothing
        // back, as they did then.
        RefitPaid = ReadRanged(file, 0, INT32_MAX, "Invalid refit charge");
    } else {
        return false;
    }
    return true;
}

bool UDevice::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    if (FromShipType)
        out.Printf("%sFromShipType\n", in);
    if (FromShipTypeDef)
        out.Printf("%sFromShipTypeDef\n", in);
    if (Type) {
        if (Type->Key[0]) {
            char identifier[NameKeySize];
            MakeIdentifier(identifier, sizeof identifier, Type->Key);
            out.Printf("%sType #%s\n", in, identifier);
        } else {
            // A type without a name has no constant to refer to: its number reads back as well.
            out.Printf("%sType %d\n", in, Type->Id);
        }
    }
    if (Active)
        out.Printf("%sActive\n", in);
    if (Type && Type->Category == DeviceShield) {
        out.Printf("%sActShieldComps ", in);
        out.PrintIndexList(ShieldComponents, 1, 6, true);
    }
    // A shield's count is not written, since Prepare turns it into the component list and clears
    // it.
    if (Type && Type->Category == DeviceWeapon)
        out.Printf("%sCount %d\n", in, Count);
    // Written even when 0: reading Type fills a support device's reserve, so a drained one would
    // otherwise come back full.
    out.Printf("%sReserve %.9G\n", in, double(Reserve));
    if (Damage > 0.0f)
        out.Printf("%sHPrecent %.9G\n", in, double(Damage));
    if (RepairPriority > 1)
        out.Printf("%sRepairPriority %u\n", in, unsigned(RepairPriority));
    if (RefitPaid > 0)
        out.Printf("%sRefitPaid %d\n", in, int(RefitPaid));
    return true;
}
