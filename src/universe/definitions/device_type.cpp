// Device types and their DEVICETYPE section (see device_type.h).
#include "universe/definitions/device_type.h"

#include <cmath>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/ship_class.h"
#include "universe/localized_text.h"

namespace {

// Turns the keywords of a device type's section into fields and derives from them the kind of
// rounds it fires and its default count. Read handles one keyword per call: the base class gets it
// first, then the shared keys, then the weapon, shield, engine and support readers in turn, and
// the first that knows it consumes its values. Some keys also set defaults for others, so the
// order of keywords in a section matters. RoundsFired and DefaultCount work on the fields once
// they are read.
constexpr float DegToRad = 0.017453293f;

// The values are read in the order they stand in the file, so these statements can't be swapped.
// RoundsFired later depends on A of the End phase.
void ReadPhase(InFile& file, ShotPhase& phase)
{
    phase.A = file.ReadInt();
    phase.B = file.ReadFloat();
    phase.C = file.ReadInt();
    phase.D = file.ReadFloat();
}

void ReadEffect(InFile& file, EffectRef& effect)
{
    effect.Id = file.ReadInt();
    effect.Param = file.ReadFloat();
}

// A text ID read as its localized text (the ID itself when the table has none).
void ReadInfoText(InFile& file, std::string& out)
{
    char id[TokenBufferSize];
    file.ReadString(id, sizeof id);
    out = LocalizedText(id);
}

}  // namespace

UDeviceType::UDeviceType() : UDefinition(true) { }

bool UDeviceType::Read(InFile& file, const char* k)
{
    // A key the base class knows never reaches the chain below, so a key of the same name added
    // here would have no effect.
    if (UDefinition::Read(file, k))
        return true;
    if (KeyIs(k, "ScanName")) {
        const int32_t level = ReadRanged(file, 0, 1, "Invalid scan level");
        file.ReadString(ScanName[level], sizeof ScanName[level]);
    } else if (KeyIs(k, "ScanLevel")) {
        ScanLevel = ReadRanged(file, 0, 2, "Invalid scan level");
    } else if (KeyIs(k, "Mesh")) {
        file.ReadString(Mesh, sizeof Mesh);
    } else if (KeyIs(k, "Shortcut")) {
        Shortcut = file.ReadKey();
    } else if (KeyIs(k, "Category")) {
        Category = ReadRanged(file, 1, 4, "Invalid device category");
        // Indexed by category, which starts at 1, so entry 0 is only a filler; category 2 picks
        // "unknown shield".
        static const char* const unknown[] = {"", "unknown weapon", "unknown shield", "unknown engine",
                                              "unknown device"};
        // Only empty names get the fallback. A ScanName read earlier is kept, and one read later
        // overwrites the fallback.
        for (auto& name : ScanName)
            if (name[0] == 0)
                StrCopy(name, LocalizedText(unknown[Category]));
        // These defaults are assigned when Category is read and replace what is there, so an
        // explicit CannonMaxFireAng, Mask or RotVelFact has to follow Category to last. The 95
        // degrees are stored as about 1.658 radians.
        if (Category == DeviceWeapon)
            Weapon.CannonMaxFireAng = 95.0f * DegToRad;
        else if (Category == DeviceShield)
            Shield.Mask = 1.0f;
        else if (Category == DeviceEngine)
            Engine.RotVelFact = 1.0f;
    } else if (KeyIs(k, "Sets")) {
        file.ReadId(Sets, 1, DeviceSetCount);
    } else if (KeyIs(k, "Civilization")) {
        Civilization = ReadRanged(file, 0, 9, "Invalid civilization ID");
    } else if (KeyIs(k, "Maneuver")) {
        Maneuver = file.ReadInt();
    } else if (KeyIs(k, "Automatic")) {
        // A bare flag: the keyword alone switches it on and no value is read after it.
        Automatic = 1;
    } else if (KeyIs(k, "DefActive")) {
        DefActive = 1;
    } else if (KeyIs(k, "EnergyOutput")) {
        EnergyOutputKind = ReadRanged(file, 1, 4, "Invalid device category");
        EnergyOutput = file.ReadFloat();
    } else if (KeyIs(k, "EnergyIn")) {
        EnergyIn = file.ReadFloat();
    } else if (KeyIs(k, "Crisis")) {
        Crisis = ReadPercent(file);
    } else if (KeyIs(k, "Detector")) {
        Detector = ReadPercent(file);
    } else if (KeyIs(k, "Detected")) {
        Detected = ReadPercent(file);
    } else if (KeyIs(k, "Scanner")) {
        Scanner = ReadPercent(file);
    } else if (KeyIs(k, "Scanned")) {
        Scanned = ReadPercent(file);
    } else if (KeyIs(k, "Ionizer")) {
        // The range is used directly as index, so six entries hold ranges 1..5 and entry 0 stays
        // unused.
        const int32_t range = ReadRanged(file, 1, 5, "Invalid range");
        Ionizer[range] = ReadPercent(file);
    } else if (KeyIs(k, "CM")) {
        const int32_t range = ReadRanged(file, 1, 5, "Invalid range");
        CM[range] = ReadPercent(file);
    } else if (KeyIs(k, "HPmax")) {
        HPmax = file.ReadFloat();
        // The default repair value is a thousandth of the hit points: HPmax 500 gives 0.5. A
        // RepairHP key takes effect only when it comes after HPmax, since this line overwrites it.
        RepairHP = HPmax * 0.001f;
    } else if (KeyIs(k, "NoTarget")) {
        NoTarget = 1;
    } else if (KeyIs(k, "RepairHP")) {
        RepairHP = file.ReadFloat();
    } else if (KeyIs(k, "OnEfx")) {
        ReadEffect(file, OnEfx);
    } else if (KeyIs(k, "OffEfx")) {
        ReadEffect(file, OffEfx);
    } else if (KeyIs(k, "InstallRP")) {
        InstallRP = file.ReadInt();
    } else if (KeyIs(k, "MPValue")) {
        MPValue = file.ReadInt();
    } else if (KeyIs(k, "Info_Category")) {
        ReadInfoText(file, Info_Category);
    } else if (KeyIs(k, "Info_Size")) {
        ReadInfoText(file, Info_Size);
    } else if (KeyIs(k, "Info_Emission")) {
        Info_Emission = file.ReadFloat();
    } else if (KeyIs(k, "AddRepairHP")) {
        AddRepairHP = file.ReadFloat();
    } else if (KeyIs(k, "Info_Efficiency")) {
        Info_Efficiency = file.ReadFloat();
    } else {
        // The group readers run without a look at Category, so a weapon key in a shield type is
        // stored in Weapon, not rejected. A key known to two groups would go to the first in this
        // chain. False from all four tells the caller that the keyword is unknown.
        return ReadWeapon(file, k) || ReadShield(file, k) || ReadEngine(file, k) || ReadSupport(file, k);
    }
    return true;
}

bool UDeviceType::ReadWeapon(InFile& file, const char* k)
{
    WeaponFields& w = Weapon;
    // Keys with a single number only choose their target in the chain, and the reading is done
    // once at the end. A key takes one branch, so at most one of the two pointers is set; keys
    // that read their values in place leave both null.
    float* floats = nullptr;
    float* percents = nullptr;
    if (KeyIs(k, "Purpose")) {
        // The bound is the array size, one above the highest purpose.
        file.ReadId(w.Purpose, 1, 7);
    } else if (KeyIs(k, "MaxCount")) {
        w.MaxCount = file.ReadInt();
    } else if (KeyIs(k, "CountDec")) {
        w.CountDec = file.ReadInt();
    } else if (KeyIs(k, "GroupFire")) {
        w.GroupFire = file.ReadInt();
    } else if (KeyIs(k, "Start")) {
        ReadPhase(file, w.Start);
    } else if (KeyIs(k, "Travel")) {
        ReadPhase(file, w.Travel);
    } else if (KeyIs(k, "End")) {
        ReadPhase(file, w.End);
    } else if (KeyIs(k, "Substance")) {
        w.Substance = ReadRanged(file, 1, 3, "Invalid substance");
    } else if (KeyIs(k, "HitChanceCat")) {
        w.HitChanceCat = ReadRanged(file, 1, 29, "Invalid hit chance category");
    } else if (KeyIs(k, "DamageSet")) {
        // The set number is checked before it serves as index. A set without a DamageSet line
        // keeps the factor 0.
        const int32_t set = ReadRanged(file, 1, DeviceSetCount - 1, "Invalid device set");
        w.DamageSet[set] = ReadPercent(file);
    } else if (KeyIs(k, "CannonMaxFireAng")) {
        w.CannonMaxFireAng = file.ReadAngle();
    } else if (KeyIs(k, "ShipMaxFireAng")) {
        w.ShipMaxFireAng = file.ReadAngle();
    } else if (KeyIs(k, "Carried")) {
        floats = &w.Carried;
    } else if (KeyIs(k, "BatValue")) {
        floats = &w.BatValue;
    } else if (KeyIs(k, "Charge")) {
        floats = &w.Charge;
    } else if (KeyIs(k, "ReserveCons")) {
        floats = &w.ReserveCons;
    } else if (KeyIs(k, "DamageShield")) {
        floats = &w.DamageShield;
    } else if (KeyIs(k, "PenetrateShield")) {
        floats = &w.PenetrateShield;
    } else if (KeyIs(k, "DamageHull")) {
        floats = &w.DamageHull;
    } else if (KeyIs(k, "DamageEnergy")) {
        floats = &w.DamageEnergy;
    } else if (KeyIs(k, "DamageDevice")) {
        floats = &w.DamageDevice;
    } else if (KeyIs(k, "ReserveConsOut")) {
        floats = &w.ReserveConsOut;
    } else if (KeyIs(k, "Blinder")) {
        floats = &w.Blinder;
    } else if (KeyIs(k, "AutoDistance")) {
        floats = &w.AutoDistance;
    } else if (KeyIs(k, "Info_Damage")) {
        floats = &w.Info_Damage;
    } else if (KeyIs(k, "Info_RateOfFire")) {
        floats = &w.Info_RateOfFire;
    } else if (KeyIs(k, "Info_Precision")) {
        floats = &w.Info_Precision;
    } else if (KeyIs(k, "MaxHullDam")) {
        percents = &w.MaxHullDam;
    } else if (KeyIs(k, "DeviceHitChance")) {
        percents = &w.DeviceHitChance;
    } else if (KeyIs(k, "IonizeDevice")) {
        percents = &w.IonizeDevice;
    } else if (KeyIs(k, "CrisisOut")) {
        percents = &w.CrisisOut;
    } else {
        return false;
    }
    if (floats)
        *floats = file.ReadFloat();
    // A new key must go to the right pointer: percents stores 25 as 0.25, floats stores it as 25.
    if (percents)
        *percents = ReadPercent(file);
    return true;
}

// For a key of another group it returns false before reading any value, so Read can offer the same
// key to the next reader with the file position unchanged.
bool UDeviceType::ReadShield(InFile& file, const char* k)
{
    ShieldFields& s = Shield;
    if (KeyIs(k, "Components"))
        file.ReadId(s.Components, 1, 6);
    else if (KeyIs(k, "MaxIntegrity"))
        s.MaxIntegrity = file.ReadFloat();
    else if (KeyIs(k, "Defense"))
        s.Defense = file.ReadFloat();
    else if (KeyIs(k, "Mask"))
        s.Mask = ReadPercent(file);
    else if (KeyIs(k, "IntegrityProtect"))
        s.IntegrityProtect = file.ReadFloat();
    else if (KeyIs(k, "Fort")) {
        // Two statements keep the file order of the values.
        s.Fort[0] = file.ReadFloat();
        s.Fort[1] = file.ReadFloat();
    } else if (KeyIs(k, "Info_Defense"))
        s.Info_Defense = file.ReadFloat();
    else if (KeyIs(k, "Info_Integrity"))
        s.Info_Integrity = file.ReadFloat();
    else
        return false;
    return true;
}

bool UDeviceType::ReadEngine(InFile& file, const char* k)
{
    EngineFields& e = Engine;
    if (KeyIs(k, "Gravity"))
        e.Gravity = 1;
    else if (KeyIs(k, "Jump"))
        e.Jump = 1;
    else if (KeyIs(k, "VelocityFactor"))
        e.VelocityFactor = ReadPercent(file);
    else if (KeyIs(k, "SideVelFact"))
        e.SideVelFact = ReadPercent(file);
    else if (KeyIs(k, "RotVelFact"))
        e.RotVelFact = ReadPercent(file);
    else if (KeyIs(k, "Dodge"))
        e.Dodge = ReadPercent(file);
    else if (KeyIs(k, "DodgeRot"))
        e.DodgeRot = ReadPercent(file);
    else if (KeyIs(k, "Efx"))
        ReadEffect(file, e.Efx);
    else if (KeyIs(k, "SoundEfx"))
        ReadEffect(file, e.SoundEfx);
    else if (KeyIs(k, "Info_Speed"))
        e.Info_Speed = file.ReadFloat();
    else
        return false;
    return true;
}

bool UDeviceType::ReadSupport(InFile& file, const char* k)
{
    if (KeyIs(k, "MaxReserve")) {
        Support.MaxReserve = file.ReadFloat();
        return true;
    }
    if (!KeyIs(k, "CCM"))
        return false;
    // CCM takes pairs of device type and percentage up to the first token that is not an integer.
    // "12 50 14 25" sets CCM[12] to 0.5 and CCM[14] to 0.25; a type named twice keeps the last
    // factor, and types not named are left as they were.
    while (NextIsInt(file)) {
        const int32_t type = ReadRanged(file, 1, DeviceTypeCount - 1, "Invalid device type");
        Support.CCM[type] = ReadPercent(file);
    }
    ReadListEnd(file);
    return true;
}

UDeviceType::Rounds UDeviceType::RoundsFired() const
{
    // A weapon with CountDec 0 spends no rounds, so there is nothing to name, whatever its End
    // phase says.
    if (Category != DeviceWeapon || Weapon.CountDec == 0)
        return Rounds::None;
    if (Weapon.End.A == 1)
        return Rounds::Torpedoes;
    return Weapon.End.A == 3 ? Rounds::Missiles : Rounds::None;
}

int32_t UDeviceType::DefaultCount(const UShipClass& shipClass, const UDeviceType& type)
{
    if (type.Category != DeviceWeapon)
        return 0;
    // A weapon that spends no rounds counts as a single piece.
    if (type.Weapon.CountDec == 0)
        return 1;
    // Adding 0.5 before the cut to an integer rounds to the nearest count: MaxCount 10 with factor
    // 0.75 gives 7.5, then 8. A small factor can end at 0, as 1 times 0.4 does.
    if (type.Weapon.MaxCount != 0)
        return int32_t(float(type.Weapon.MaxCount) * shipClass.WeapCntFact + 0.5f);
    // Without a MaxCount the default is enough for one group shot: CountDec 2 and GroupFire 4 give
    // 8. A GroupFire below 1 counts as 1, so the result doesn't drop to 0.
    return type.Weapon.CountDec * (type.Weapon.GroupFire < 1 ? 1 : type.Weapon.GroupFire);
}
