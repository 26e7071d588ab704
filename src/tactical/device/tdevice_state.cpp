// The tactical device's script properties, its state block in saved games and the state a joining
// client is sent.
#include <algorithm>
#include <cstring>

#include "basic/core/keywords.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/key_lines.h"
#include "basic/files/out_file.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/save/deferred_steps.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace { }  // namespace

bool TDevice::GetProperty(const char* name, float& value)
{
    const UDeviceType* type = Type();
    if (IdentEquals(name, "device"))
        value = 1.0f;
    else if (IdentEquals(name, "uobject"))
        value = IdValue(UDev);
    else if (IdentEquals(name, "support"))
        value = Category == DeviceSupport ? 1.0f : 0.0f;
    else if (IdentEquals(name, "devtype"))
        value = type ? float(type->Id) : 0.0f;
    else if (IdentEquals(name, "owner"))
        value = IdValue(Ship);
    else if (IdentEquals(name, "energyin"))
        value = type ? type->EnergyIn : 0.0f;
    else if (IdentEquals(name, "damage"))
        value = Damage * 100.0f;
    else if (IdentEquals(name, "active"))
        value = IsActive() ? 1.0f : 0.0f;
    else if (IdentEquals(name, "working"))
        value = Condition == DeviceWorking ? 1.0f : 0.0f;
    else if (IdentEquals(name, "destroyed"))
        value = Condition == DeviceDestroyed ? 1.0f : 0.0f;
    else if (IdentEquals(name, "repairpriority"))
        value = UDev ? float(UDev->RepairPriority) : 1.0f;
    else if (IdentEquals(name, "notarget"))
        value = type ? float(type->NoTarget) : 0.0f;
    else
        return false;
    return true;
}

bool TShield::GetProperty(const char* name, float& value)
{
    if (IdentEquals(name, "shield")) {
        value = 1.0f;
        return true;
    }
    return TDevice::GetProperty(name, value);
}

bool TEngine::GetProperty(const char* name, float& value)
{
    if (IdentEquals(name, "engine")) {
        value = 1.0f;
        return true;
    }
    return TDevice::GetProperty(name, value);
}

bool TDevice::SetProperty(const char* name, float value)
{
    const UDeviceType* type = Type();
    if (IdentEquals(name, "damage")) {
        if (type)
            SetDamage(value * type->HPmax * 0.01f);
    } else if (IdentEquals(name, "active")) {
        SetActive(value != 0.0f, false);
    } else if (IdentEquals(name, "repairpriority")) {
        SetRepairPriority(int32_t(value), false);
    } else {
        return false;
    }
    return true;
}

// ---- state block ------------------------------------------------------------------------------------

void TDevice::WriteState(OutFile& out, const char* indent)
{
    PrintUnsignedLine(out, indent, "Enabled", unsigned(Enabled));
    out.Printf("%sTargeted ", indent);
    out.PrintIndexList(Targeted, 0, RaceCount, true);
    PrintUnsignedLine(out, indent, "ActivateEventsEnabled", unsigned(ActivateEventsEnabled));
    out.Printf("%sDamage %.9G\n", indent, double(Damage));
    PrintUnsignedLine(out, indent, "Condition", unsigned(Condition));
    PrintUnsignedLine(out, indent, "Repairing", unsigned(Repairing));
    out.Printf("%sRepairDisabTime %.9G\n", indent, double(RepairDisabTime));
    if (DisabCounted)
        PrintKeyLine(out, indent, "DisabCounted");
    // A support device the energy system switched off comes back on by itself once the energy
    // allows; without the mark a loaded battle would leave it off for good. Written only when set,
    // so blocks without it read as before.
    if (EnergyOff)
        PrintKeyLine(out, indent, "EnergyOff");
    // A ship out of the battle keeps which of its devices were on, to switch them on again when it
    // comes back; written only when set, like the mark above.
    if (OnWhenParked)
        PrintKeyLine(out, indent, "OnWhenParked");
    out.Printf("%sScanned ", indent);
    out.PrintIndexList(Scanned, 0, RaceCount, true);
}

void TShield::WriteState(OutFile& out, const char* indent)
{
    TDevice::WriteState(out, indent);
    out.NewLine();
    out.Printf("%sIntegrity %.9G\n", indent, double(Integrity));
}

bool TDevice::ReadState(InFile& in, const char* keyword)
{
    if (IdentEquals(keyword, "VARS")) {
        cScriptObject::Read(in);
    } else if (IdentEquals(keyword, "Enabled")) {
        const int32_t v = in.ReadInt();
        if (v != 0 && v != 1)
            in.InputError("Invalid flag");
        Enabled = uint8_t(v);
    } else if (IdentEquals(keyword, "Targeted")) {
        std::fill(std::begin(Targeted), std::end(Targeted), 0);
        in.ReadId(Targeted, 0, RaceCount);
    } else if (IdentEquals(keyword, "Scanned")) {
        std::fill(std::begin(Scanned), std::end(Scanned), 0);
        in.ReadId(Scanned, 0, RaceCount);
    } else if (IdentEquals(keyword, "ActivateEventsEnabled")) {
        ActivateEventsEnabled = in.ReadInt() != 0;
    } else if (IdentEquals(keyword, "Damage")) {
        Damage = in.ReadFloat();
    } else if (IdentEquals(keyword, "RepairDisabTime")) {
        RepairDisabTime = in.ReadFloat();
    } else if (IdentEquals(keyword, "Condition")) {
        const int32_t v = in.ReadInt();
        if (v < DeviceWorking || v > DeviceDestroyed)
            in.InputError("Invalid condition");
        Condition = v;
    } else if (IdentEquals(keyword, "Repairing")) {
        Repairing = in.ReadInt();
    } else if (IdentEquals(keyword, "DisabCounted")) {
        DisabCounted = 1;
    } else if (IdentEquals(keyword, "EnergyOff")) {
        EnergyOff = 1;
    } else if (IdentEquals(keyword, "OnWhenParked")) {
        OnWhenParked = 1;
    } else {
        return false;
    }
    return true;
}

bool TShield::ReadState(InFile& in, const char* keyword)
{
    if (IdentEquals(keyword, "Integrity")) {
        Integrity = in.ReadFloat();
        return true;
    }
    return TDevice::ReadState(in, keyword);
}

void TDevice::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || IdentEquals(word, "END"))
            break;
        if (!ReadState(in, word))
            in.InputError("Invalid keyword");
    }
    // Switching the device off reaches the scene (its effect, its script event): a block read beside
    // others does it afterwards.
    if (!Enabled)
        tsave::DoOrDefer([this] { SetActive(false, false); });
}

void TDevice::WriteVars(OutFile& out, const char* indent)
{
    PrintBlockIdLine(out, indent, "TDEVICE", UDev ? UDev->Id() : 0u);
    const std::string inner = std::string(indent) + "\t";
    WriteBlock(out, inner.c_str(), "VARS");
    PrintKeyLine(out, indent, "END");
}

// ---- joining clients --------------------------------------------------------------------------------------

void TDevice::SendStateTo(uint32_t player)
{
    if (!NetIsServer() || !UDev)
        return;
    const UDeviceType* type = Type();
    int32_t position = 0;
    uint8_t index = 255;
    if (Ship)
        for (const TDevice* d = Ship->Devices.First; d; d = d->Next, ++position)
            if (d == this) {
                index = uint8_t(position);
                break;
            }
    TacticalMessage(1064)
        .Object(Ship)
        .U8(index)
        .U8(uint8_t(UDev->Index))
        .U16(type ? uint16_t(type->Id) : 0)
        .U8(UDev->FromShipType)
        .Object(this)
        .U16(uint16_t(UDev->Count))
        .ServerSend(player);
    if (UDev->Damage > 0.0f)
        TacticalMessage(1170, this).F32(UDev->Damage).ServerSend(player);
    const int32_t slot = TacticalNet->SlotOfPlayer(player);
    const bool validSlot = slot >= 0 && slot < RaceCount;
    if (validSlot && Scanned[slot])
        TacticalMessage(1260, this).U8(uint8_t(slot)).U8(1).ServerSend(player);
    if (IsActive() && type && !type->Automatic && !type->DefActive)
        TacticalMessage(3060, this).U8(1).ServerSend(player);
    if (!Enabled)
        TacticalMessage(3062, this).U8(0).ServerSend(player);
    if (!SObject::Enabled)
        TacticalMessage(1265, this).U8(0).ServerSend(player);
    if (validSlot && Targeted[slot])
        TacticalMessage(3070, this).U8(uint8_t(slot)).U8(1).ServerSend(player);
    if (UDev->RepairPriority > 1)
        TacticalMessage(3080, this).U8(uint8_t(UDev->RepairPriority)).ServerSend(player);
    // A weapon's mode and target follow from the weapon class.
    if (Category == DeviceSupport && type && UDev->Reserve < type->Support.MaxReserve)
        TacticalMessage(1171, this).F32(UDev->Reserve).ServerSend(player);
}
