#pragma once
// UShipClass: one of the universe's 250 ship classes (identifiers 0..249): hull, meshes,
// capacities, default devices and up to 40 logical device slots, each mapped after loading to one
// physical slot of the device-slot table.
#include <cstdint>
#include <string>
#include <vector>

#include "universe/definitions/definition.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device_count.h"

class DTexture;
class Universe;

inline constexpr int ShipClassCount = 250;
inline constexpr int MaxLogicalSlots = 40;
inline constexpr char DefaultClassIcon[] = "icons\\E_cruiser";

class UShipClass : public UDefinition {
public:
    UShipClass();
    ~UShipClass() override;
    bool Read(InFile& file, const char* keyword) override;
    const char* TypeName() const override { return "shipclass"; }
    // Maps the slots (MapSlots).
    void Finish() override { MapSlots(); }

    // Loads the default icon when the class has none, then maps every logical slot to the physical
    // slot that takes all its device sets and is used least (the lowest number on a tie). A logical
    // slot that fits no physical slot is a fatal error.
    void MapSlots();

    Universe* Owner = nullptr;  // the universe whose tables the class refers to
    char Mesh[NameKeySize] = {};
    char Serial[32] = {};
    char CannonMesh[NameKeySize] = {};
    std::string GUIIconName;  // the icon asked for ("" for none)
    DTexture* GUIIcon = nullptr;  // owned reference; none without a drawing device
    int32_t TargetType = 0;  // 0..29
    int32_t Ufo = 0, CollapseTo = 0, Module = 0, Behaviour = 0;
    float Absorb = 0, HPAbsorb = 0;
    uint8_t Shadow = 0, Transparent = 0, NoCrew = 0, ShortRange = 0, Organic = 0;
    float OrganicColor[4] = {};
    int32_t Civilization = -1;
    float Velocity = 0, RotVelFact = 1;
    float SupportOutput = 0, SupportIn = 0;
    int32_t RangeBehav[6] = {};  // per range 1..5
    float DetectBase = 1;
    float Security = 0, WeapCntFact = 1, HPregen = 0, Armor = 0, DevArmor = 0;
    float HPmax = 0, DeviceRepairHP = 0;
    int32_t SlotCount = 0;
    uint8_t SlotSets[MaxLogicalSlots + 1][DeviceSetCount] = {};  // logical slots 1..40: sets 30..99
    int32_t SlotMap[MaxLogicalSlots + 1] = {};  // logical slot -> physical slot 1..24
    float Carrier = 0, MaxCarried = 0;
    DeviceCount DefDevices[MaxListedDevices];
    int32_t DefDeviceCount = 0;
    int32_t TechCat = 0;  // tech category 1..199, 0 for none
    int32_t TechPoints = 0;
    EffectRef Efx, ImpactEfx, BigImpactEfx, FinalEfx, ChannelEfx;
    float FinalTime = 8;
    std::vector<std::string> DefNames;
    int32_t MPValue = 0;

private:
    void LoadIcon(const char* name);
    void ReadSlots(InFile& file);
};
