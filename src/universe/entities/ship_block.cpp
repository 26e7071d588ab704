// The ship's block in universe files and saved games, and its script properties (see ship.h).
#include <algorithm>
#include <cmath>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/vobject.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// "#<name key made an identifier>", or the number for a definition without a name (which defined no
// constant to refer to).
std::string DefinitionRef(const char* key, int32_t id)
{
    // A named definition is written without its number, so a saved ship finds it by name; an
    // unnamed one with Id 12 is written as 12.
    if (!key[0])
        return std::to_string(id);
    char identifier[NameKeySize];
    MakeIdentifier(identifier, sizeof identifier, key);
    return std::string("#") + identifier;
}

int32_t ReadClassId(InFile& file)
{
    // Class 0 passes without a lookup, while any other number must belong to a class that is
    // defined.
    const int32_t n = ReadRanged(file, 0, ShipClassCount - 1, "Invalid ship class");
    if (n != 0 && !(TheUniverse && TheUniverse->ShipClass(n)))
        file.InputError("Invalid ship class");
    return n;
}

int32_t ReadShipTypeId(InFile& file)
{
    // Unlike a class, a ship type has no valid 0: the range starts at 1.
    const int32_t n = ReadRanged(file, 1, ShipTypeCount - 1, "Invalid ship type");
    if (!(TheUniverse && TheUniverse->ShipType(n)))
        file.InputError("Invalid ship type");
    return n;
}

// A device for the ship read from a file: the type must be defined and have room on the ship;
// otherwise the input error names the file and line.
void CheckRoom(InFile& file, const UShip& ship, int32_t type)
{
    const UDeviceType* t = TheUniverse ? TheUniverse->DeviceType(type) : nullptr;
    // InputError has to leave this function, as the code below dereferences t.
    if (!t)
        file.InputError("Invalid device type");
    const std::string problem = DevicePlacementProblem(ship, *t, 0, nullptr);
    // The text is passed as an argument, not as the format, so a percent sign in it does no harm.
    if (!problem.empty())
        file.InputError("%s", problem.c_str());
}

// The type's devices as ApplyShipType adds them, each checked for room first.
void ApplyShipTypeFromFile(InFile& file, UShip& ship, int32_t typeId)
{
    // The universe and the index are used without a test here, so typeId must come from
    // ReadShipTypeId, which has checked both.
    UShipType& type = TheUniverse->ShipTypes[typeId];
    ship.ShipType = &type;
    ship.SetShipClass(type.Class);
    // The old devices must be gone before the first room check, or they would still occupy the
    // slots the new ones need.
    ship.DeleteDevices();
    auto add = [&](const DeviceCount* list, int32_t count, bool fromType, bool fromTypeDef) {
        for (int32_t i = 0; i < count; ++i) {
            // Checking and adding alternate because each added device uses up room. Checking the
            // whole list beforehand could count the same free slot for two devices. AddDevice's
            // result is used directly, so the check has to come first.
            CheckRoom(file, ship, list[i].Type);
            UDevice* d = ship.AddDevice(list[i].Type, 0);
            d->FromShipType = fromType;
            d->FromShipTypeDef = fromTypeDef;
            d->Count = list[i].Count;
        }
    };
    add(type.Devices, type.DevicesCount, true, false);
    add(type.DefDevices, type.DefDeviceCount, false, true);
}

void PrintVector(OutFile& out, const char* in, const char* key, const float* v)
{
    out.Printf("%s%s ", in, key);
    out.PrintVec3(v, false);
    out.NewLine();
}

void PrintAngles(OutFile& out, const char* in, const char* key, const float* v)
{
    out.Printf("%s%s ", in, key);
    out.PrintAngles(v, false);
    out.NewLine();
}

bool Moves(const float* v)
{
    // Each component is judged by itself against 0.0001. A vector of three times 0.00005 counts as
    // standing still, so Write leaves it out.
    return std::fabs(v[0]) >= 0.0001f || std::fabs(v[1]) >= 0.0001f || std::fabs(v[2]) >= 0.0001f;
}

}  // namespace

bool UShip::Read(InFile& file, const char* k)
{
    char text[TokenBufferSize];
    // The name is taken before the base class sees the keyword, so that SetKey can add the rebuild
    // suffix.
    if (KeyIs(k, "Name")) {
        SetKey(file.ReadString(text, sizeof text));
        return true;
    }
    // This only notes that the line was there; the base class reads its value just below. The
    // __Class branch needs the note later.
    if (KeyIs(k, "TechCat"))
        TechCatRead = true;
    if (URaceEntity::Read(file, k))
        return true;
    if (KeyIs(k, "StationMain")) {
        // Only the flag is set here. The link to the station is made by SetParent, which reads the
        // flag.
        StationMain = 1;
    } else if (KeyIs(k, "StationBlock")) {
        StationBlock = 1;
    } else if (KeyIs(k, "Class")) {
        // This copies the class's values into the ship, so lines such as Armor or Behaviour count
        // only when they come after it.
        SetShipClass(ReadClassId(file));
    } else if (KeyIs(k, "__Class")) {
        // A saved ship: its own values follow, and its tech category came before (a ship without one
        // has no "TechCat" line, so the category that the first class gave it goes).
        Class = &TheUniverse->ShipClasses[ReadClassId(file)];
        if (!TechCatRead) {
            TechCat = nullptr;
            TechPoints = 0;
        }
    } else if (KeyIs(k, "ShipType")) {
        // The type brings its class and replaces all devices, so whatever the block says about
        // either has to follow this line.
        ApplyShipTypeFromFile(file, *this, ReadShipTypeId(file));
    } else if (KeyIs(k, "__ShipType")) {
        // A saved ship takes just the pointer. Write puts its class and its own values on lines of
        // their own, and applying the type would overwrite them and install its devices afresh.
        ShipType = &TheUniverse->ShipTypes[ReadShipTypeId(file)];
    } else if (KeyIs(k, "Behaviour")) {
        Behaviour = file.ReadInt();
    } else if (ReadFloatField(file, k,
                              {{"SupportIn", &SupportIn, Plain},
                               {"DetectBase", &DetectBase, Plain},
                               {"Armor", &Armor, Plain},
                               {"DevArmor", &DevArmor, Plain},
                               {"DeviceRepairHP", &DeviceRepairHP, Plain}})) {
    } else if (KeyIs(k, "Color")) {
        // Colours in files have three components, so the fourth keeps the value it had.
        ReadColorFloats(file, Color, 3);
        HasColor = 1;
    } else if (KeyIs(k, "PlayerUnitID")) {
        PlayerUnitID = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "Devices")) {
        // Room depends on the class's slots, so the class has to be set before this list. Entries
        // are added to the devices already aboard.
        for (;;) {
            const int32_t token = file.ScanToken(text, sizeof text);
            if (token == TokenEnd || (token == TokenSymbol && StrICmp(text, ";") == 0))
                break;
            if (StrICmp(text, "D") == 0) {
                // The class's default devices, each checked for room as it comes.
                for (int32_t i = 0; i < Class->DefDeviceCount; ++i) {
                    CheckRoom(file, *this, Class->DefDevices[i].Type);
                    AddDevice(Class->DefDevices[i].Type, 0)->Count = Class->DefDevices[i].Count;
                }
                // The list goes on after the defaults, so D can stand beside single entries.
                continue;
            }
            // The token was read only to look for the end or D. ReadDeviceCount needs the entry
            // from its beginning, so the token goes back.
            file.PutBack();
            const DeviceCount entry = ReadDeviceCount(file, *Class, TheUniverse->DeviceTypes);
            CheckRoom(file, *this, entry.Type);
            AddDevice(entry.Type, 0)->Count = entry.Count;
        }
    } else if (KeyIs(k, "ActiveDevices")) {
        for (;;) {
            const int32_t token = file.ScanToken(text, sizeof text);
            // Only the semicolon ends this list; the end token, which also closes Devices, is an
            // input error here. Activation reaches only devices already aboard, so the list has to
            // follow them.
            if (token == TokenSymbol && StrICmp(text, ";") == 0)
                break;
            if (token != TokenInt)
                file.InputError();
            file.PutBack();
            ActivateDeviceType(file.ReadInt());
        }
    } else if (KeyIs(k, "ActShieldComps")) {
        uint8_t flags[6] = {};
        // The flags start at 0, so a component that is not listed is switched off. As with
        // ActiveDevices, the shields must already be aboard.
        file.ReadId(flags, 1, 6);
        SetShieldComponents(flags);
    } else if (KeyIs(k, "Position")) {
        file.ReadVector(&Position.x, false, false);
    } else if (KeyIs(k, "Orientation")) {
        file.ReadAngles(Orientation, false);
    } else if (KeyIs(k, "Distant")) {
        // The keyword alone sets the flag and no value follows. Write omits the line for a clear
        // flag, so a missing line leaves the default 0.
        Distant = 1;
    } else if (KeyIs(k, "ConstVel")) {
        file.ReadVector(&ConstVel.x, false, false);
    } else if (KeyIs(k, "ConstRot")) {
        file.ReadAngles(ConstRot, false);
    } else if (KeyIs(k, "HPrecent")) {
        // Despite the keyword this is damage in hit points, not a percentage: 30 means that the
        // hull has lost 30 points.
        HullDamage = file.ReadFloat();
    } else if (KeyIs(k, "Destroyed")) {
        Destroyed = 1;
    } else if (KeyIs(k, "Rebuild")) {
        Rebuild = uint32_t(file.ReadInt());
        // The name is set again from its key, so the suffix appears whichever of Name and Rebuild
        // comes first. With Rebuild 1 it is " B".
        SetKey(EntityName.Key.c_str());
    } else if (KeyIs(k, "ReprDevTypes")) {
        // The flags are created on demand, all zero, because the list reader needs an array to
        // fill.
        if (!ReprDevTypes)
            ReprDevTypes = std::make_unique<uint8_t[]>(DeviceTypeCount);
        file.ReadId(ReprDevTypes.get(), 1, DeviceTypeCount);
    } else if (KeyIs(k, "AvailResourcePoints")) {
        AvailResourcePoints = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "RepairDone")) {
        RepairDone = file.ReadInt() != 0;
    } else if (KeyIs(k, "HullDamLevels")) {
        // The count comes from the file: it is checked before anything is stored.
        const int32_t n = file.ReadInt();
        if (n < 0 || n > MaxHullDamageLevels)
            file.InputError("Invalid damage level count");
        // The cast relies on the check above, since a negative count would become a huge size. The
        // values go into a local list first, so a read that breaks off midway leaves the ship's
        // old levels in place.
        std::vector<float> levels(static_cast<size_t>(n));
        for (float& v : levels)
            v = file.ReadFloat();
        HullDamLevels = std::move(levels);
    } else {
        // The keyword belongs neither to the base class nor to the ship, and nothing after it has
        // been read, so the caller can still deal with it.
        return false;
    }
    return true;
}

bool UShip::Write(OutFile& out, int32_t indent)
{
    // A running battle holds the current state of its ships, so it gets its turn before the first
    // field is printed.
    if (RunningBattle)
        RunningBattle->BeforeShipWritten(*this);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    if (StationMain)
        out.Printf("%sStationMain\n", in);
    if (StationBlock)
        out.Printf("%sStationBlock\n", in);
    // The base class's lines, the tech category among them, must stay ahead of __Class. Read
    // decides there whether the ship had a category.
    URaceEntity::Write(out, indent);
    // The forms with underscores make Read restore only the pointers. Plain ShipType and Class
    // would reset the values written below.
    if (ShipType)
        out.Printf("%s__ShipType %s\n", in, DefinitionRef(ShipType->Key, ShipType->Id).c_str());
    if (Class)
        out.Printf("%s__Class %s\n", in, DefinitionRef(Class->Key, Class->Id).c_str());
    out.Printf("%sBehaviour %d\n", in, Behaviour);
    out.Printf("%sSupportIn %G\n", in, double(SupportIn));
    out.Printf("%sDetectBase %G\n", in, double(DetectBase));
    out.Printf("%sArmor %G\n", in, double(Armor));
    out.Printf("%sDevArmor %G\n", in, double(DevArmor));
    // Nine significant digits bring a float back exactly, where plain %G keeps six.
    out.Printf("%sDeviceRepairHP %.9G\n", in, double(DeviceRepairHP));
    if (HasColor)
        out.Printf("%sColor %G %G %G\n", in, double(Color[0]), double(Color[1]), double(Color[2]));
    if (PlayerUnitID)
        out.Printf("%sPlayerUnitID %u\n", in, PlayerUnitID);
    PrintVector(out, in, "Position", &Position.x);
    PrintAngles(out, in, "Orientation", Orientation);
    if (Distant)
        out.Printf("%sDistant\n", in);
    if (Moves(&ConstVel.x))
        PrintVector(out, in, "ConstVel", &ConstVel.x);
    if (Moves(ConstRot))
        PrintAngles(out, in, "ConstRot", ConstRot);
    if (HullDamage > 0.0f)
        out.Printf("%sHPrecent %.9G\n", in, double(HullDamage));
    if (Destroyed)
        out.Printf("%sDestroyed\n", in);
    if (Rebuild)
        out.Printf("%sRebuild %u\n", in, Rebuild);
    // Without the array the line is left out, and the ship read back has none either until one is
    // needed.
    if (ReprDevTypes) {
        out.Printf("%sReprDevTypes ", in);
        out.PrintIndexList(ReprDevTypes.get(), 1, DeviceTypeCount, true);
    }
    out.Printf("%sAvailResourcePoints %u\n", in, AvailResourcePoints);
    out.Printf("%sRepairDone %u\n", in, unsigned(RepairDone));
    if (!HullDamLevels.empty()) {
        // The count goes first because Read sizes its list by it and then expects exactly that
        // many numbers.
        out.Printf("%sHullDamLevels %u\n", in, unsigned(HullDamLevels.size()));
        for (size_t i = 0; i < HullDamLevels.size(); ++i) {
            // Levels keep two decimals, so 0.126 comes back as 0.13.
            out.Printf("%4.2f ", double(HullDamLevels[i]));
            // A line holds 20 values and the last value also ends its line: 45 levels give lines
            // of 20, 20 and 5, while 40 give two full lines and no empty one.
            if (i % 20 == 19 || i + 1 == HullDamLevels.size())
                out.NewLine();
        }
    }
    return true;
}

bool UShip::Prepare()
{
    if (!URaceEntity::Prepare())
        return false;
    if (TheUniverse && TheUniverse->Scanning.NoScan) {
        const int32_t own = RaceId();
        // Flags are only set here, so identifications the ship already had remain, and its own
        // race's entry is left alone.
        for (int32_t r = 0; r < RaceCount; ++r)
            if (r != own)
                Identified[r] = 1;
    }
    return true;
}

void UShip::SetVar(const char* name, float value)
{
    const float hp = HPmax();
    if (StrICmp(name, "name") == 0) {
        // The base class stores the new name first; setting the key again then restores the suffix
        // of a rebuilt ship.
        URaceEntity::SetVar(name, value);
        SetKey(EntityName.Key.c_str());
    } else if (StrICmp(name, "SupportIn") == 0) {
        SupportIn = value;
    } else if (StrICmp(name, "DetectBase") == 0) {
        DetectBase = value;
    } else if (StrICmp(name, "Armor") == 0) {
        Armor = value;
    } else if (StrICmp(name, "DevArmor") == 0) {
        DevArmor = value;
    } else if (StrICmp(name, "DeviceRepairHP") == 0) {
        DeviceRepairHP = value;
    } else if (StrICmp(name, "color") == 0) {
        // Only a colour value changes the colour; an ID of another kind changes nothing.
        if (VColor* c = ValueAs<VColor>(value, VTypeColor)) {
            Color[0] = c->C.r;
            Color[1] = c->C.g;
            Color[2] = c->C.b;
            Color[3] = c->C.a;
            HasColor = 1;
        }
    } else if (StrICmp(name, "class") == 0) {
        // The fraction is cut off, so 12.9 selects class 12. A number out of range changes
        // nothing; a valid one also overwrites armour and the other copied values.
        SetShipClass(int32_t(value));
    } else if (StrICmp(name, "shiptype") == 0) {
        // This also replaces all devices of the ship by those of the new type.
        SetShipTypeById(int32_t(value), true);
    } else if (StrICmp(name, "behaviour") == 0) {
        Behaviour = int32_t(value);
    } else if (StrICmp(name, "destroyed") == 0) {
        Destroyed = value != 0.0f;
    } else if ((StrICmp(name, "damage") == 0 || StrICmp(name, "HP") == 0) && std::isnan(value)) {
        // A NaN has to be stopped here because std::clamp would let it through, every comparison
        // with it being false.
        return;  // no damage to store
    } else if (StrICmp(name, "damage") == 0) {
        // Damage is given in percent of the hull: 25 with 400 hit points stores 100. The upper
        // bound is kept from falling below 0, as std::clamp requires the bounds in order.
        HullDamage = std::clamp(value * hp * 0.01f, 0.0f, std::max(hp, 0.0f));
    } else if (StrICmp(name, "HP") == 0) {
        // HP is what remains, so 300 of 400 stores a damage of 100. A value of 500 would give -100
        // and is stored as 0.
        HullDamage = std::clamp(hp - value, 0.0f, std::max(hp, 0.0f));
    } else {
        URaceEntity::SetVar(name, value);
    }
}

bool UShip::GetVar(const char* name, float& value)
{
    const float hp = HPmax();
    // The four tests compare with one behaviour value each, so for any other value all of them
    // give 0. Damage is the inverse of SetVar's: 100 points lost of 400 read as 25. The station is
    // given for its main ship only; a station block gets 0.
    if (StrICmp(name, "uship") == 0)
        value = Behaviour == BehaviourShip;
    else if (StrICmp(name, "uwreck") == 0)
        value = Behaviour == BehaviourWreck;
    else if (StrICmp(name, "uasteroid") == 0)
        value = Behaviour == BehaviourAsteroid;
    else if (StrICmp(name, "unavpoint") == 0)
        value = Behaviour == BehaviourNavPoint;
    else if (StrICmp(name, "SupportIn") == 0)
        value = SupportIn;
    else if (StrICmp(name, "DetectBase") == 0)
        value = DetectBase;
    else if (StrICmp(name, "Armor") == 0)
        value = Armor;
    else if (StrICmp(name, "DevArmor") == 0)
        value = DevArmor;
    else if (StrICmp(name, "DeviceRepairHP") == 0)
        value = DeviceRepairHP;
    else if (StrICmp(name, "color") == 0)
        value = cScriptObject::IdValue(new VColor(ColorF{Color[0], Color[1], Color[2], Color[3]}));
    else if (StrICmp(name, "station") == 0)
        value = StationMain && Station ? cScriptObject::IdValue(static_cast<UEntity*>(Station)) : 0.0f;
    else if (StrICmp(name, "captain") == 0)
        value = cScriptObject::IdValue(Captain);
    else if (StrICmp(name, "class") == 0)
        value = Class ? float(Class->Id) : 0.0f;
    else if (StrICmp(name, "shiptype") == 0)
        value = ShipType ? float(ShipType->Id) : 0.0f;
    else if (StrICmp(name, "carrier") == 0)
        value = Class ? Class->Carrier : 0.0f;
    else if (StrICmp(name, "behaviour") == 0)
        value = float(Behaviour);
    else if (StrICmp(name, "destroyed") == 0)
        value = Destroyed ? 1.0f : 0.0f;
    else if (StrICmp(name, "damage") == 0)
        // A class without hit points shows no damage (rather than a division by 0).
        value = hp > 0.0f ? HullDamage / hp * 100.0f : 0.0f;
    else if (StrICmp(name, "HP") == 0)
        value = hp - HullDamage;
    else if (StrICmp(name, "HPmax") == 0)
        value = hp;
    else
        return URaceEntity::GetVar(name, value);
    // Names answered above end here with false, and for the others the caller gets the base
    // class's result.
    return false;
}
