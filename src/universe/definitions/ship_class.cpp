// Ship classes, their SHIPCLASS section and the mapping of logical to physical slots (see
// ship_class.h).
#include "universe/definitions/ship_class.h"

#include <unordered_map>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/ship_class_jump.h"
#include "universe/universe.h"

namespace {

// Reads a ship class keyword by keyword and then fits its logical device slots to physical ones.
// Read offers each keyword to UDefinition first and handles the rest itself, with helpers for
// effects, the icon and the slot list. The slot list fills SlotSets and SlotCount, which MapSlots
// later turns into SlotMap, so mapping must come after reading. Owner must be set before either,
// as both use its tables. Jump effects are kept outside the class in a map keyed by the record's
// address, which the destructor clears again.
void ReadEffect(InFile& file, EffectRef& effect)
{
    effect.Id = file.ReadInt();
    effect.Param = file.ReadFloat();
}

// The classes' jump effects, by class record (only classes that define one are listed).
std::unordered_map<const UShipClass*, EffectRef>& JumpEffects()
{
    // Being local to the function, the map is built on the first call, so it exists no matter
    // which code asks for it first.
    static std::unordered_map<const UShipClass*, EffectRef> effects;
    return effects;
}

}  // namespace

EffectRef ShipClassJumpEffect(const UShipClass* shipClass)
{
    // Uses find, not operator[], so that asking about a class without a jump effect does not add
    // an entry for it.
    const auto it = JumpEffects().find(shipClass);
    return it == JumpEffects().end() ? EffectRef{} : it->second;
}

UShipClass::UShipClass() : UDefinition(true) { }

UShipClass::~UShipClass()
{
    // The key is an address. If the entry stayed, a class later created at the same address would
    // take over this one's effect.
    JumpEffects().erase(this);
    if (GUIIcon)
        GUIIcon->Release();
}

void UShipClass::LoadIcon(const char* name)
{
    // The class owns its icon reference, so the old one must be given back before the pointer is
    // replaced, for instance when MapSlots loads the default icon or the keyword comes twice.
    if (GUIIcon) {
        GUIIcon->Release();
        GUIIcon = nullptr;
    }
    // The name is kept even when no texture can be loaded, because MapSlots relies on it when
    // there is no device.
    GUIIconName = name;
    if (name[0] && DS)
        GUIIcon = DS->GetTexture(name);
}

void UShipClass::ReadSlots(InFile& file)
{
    while (NextIsInt(file)) {
        if (SlotCount >= MaxLogicalSlots)
            file.InputError("Too many logical slots");
        // Counting up before use makes the first slot number 1 and leaves row 0 unused. The count
        // is not reset here, so a second list adds its slots after those of the first.
        uint8_t* sets = SlotSets[++SlotCount];
        // Sets joined by a slash belong to one logical slot: 30/45 followed by 31 marks sets 30
        // and 45 for slot 1 and set 31 for slot 2.
        do {
            sets[ReadRanged(file, 30, 99, "Invalid device set")] = 1;
        } while (file.ReadToken("/", true));
    }
    ReadListEnd(file);
}

bool UShipClass::Read(InFile& file, const char* k)
{
    // Keywords that the base class takes never reach the chain below.
    if (UDefinition::Read(file, k))
        return true;
    char text[TokenBufferSize];
    if (KeyIs(k, "Mesh")) {
        file.ReadString(Mesh, sizeof Mesh);
    } else if (KeyIs(k, "Serial")) {
        file.ReadString(Serial, sizeof Serial);
    } else if (KeyIs(k, "CannonMesh")) {
        file.ReadString(CannonMesh, sizeof CannonMesh);
    } else if (KeyIs(k, "GUIIcon")) {
        LoadIcon(file.ReadString(text, NameKeySize));
    } else if (KeyIs(k, "TargetType")) {
        TargetType = ReadRanged(file, 0, 29, "Invalid target type");
    } else if (KeyIs(k, "Ufo")) {
        Ufo = file.ReadInt();
    } else if (KeyIs(k, "CollapseTo")) {
        CollapseTo = file.ReadInt();
    } else if (KeyIs(k, "Module")) {
        Module = file.ReadInt();
    } else if (KeyIs(k, "Behaviour")) {
        Behaviour = file.ReadInt();
    } else if (KeyIs(k, "Absorb")) {
        Absorb = file.ReadFloat();
    } else if (KeyIs(k, "HPAbsorb")) {
        HPAbsorb = file.ReadFloat();
    } else if (KeyIs(k, "Shadow")) {
        Shadow = 1;
    } else if (KeyIs(k, "Transparent")) {
        Transparent = 1;
    } else if (KeyIs(k, "NoCrew")) {
        NoCrew = 1;
    } else if (KeyIs(k, "ShortRange")) {
        ShortRange = 1;
    } else if (KeyIs(k, "Organic")) {
        Organic = 1;
        ReadColorFloats(file, OrganicColor, 3);
    } else if (KeyIs(k, "Civilization")) {
        Civilization = ReadRanged(file, 0, 9, "Invalid civilization ID");
    } else if (KeyIs(k, "Velocity")) {
        Velocity = file.ReadFloat();
    } else if (KeyIs(k, "RotVelFact")) {
        RotVelFact = ReadPercent(file);
    } else if (KeyIs(k, "SupportOutput")) {
        SupportOutput = file.ReadFloat();
    } else if (KeyIs(k, "SupportIn")) {
        SupportIn = file.ReadFloat();
    } else if (KeyIs(k, "RangeBehav")) {
        const int32_t range = ReadRanged(file, 1, 5, "Invalid range");
        RangeBehav[range] = file.ReadInt();
    } else if (KeyIs(k, "DetectBase")) {
        DetectBase = ReadPercent(file);
    } else if (KeyIs(k, "Security")) {
        Security = file.ReadFloat();
    } else if (KeyIs(k, "WeapCntFact")) {
        WeapCntFact = file.ReadFloat();
    } else if (KeyIs(k, "HPregen")) {
        HPregen = file.ReadFloat();
    } else if (KeyIs(k, "Armor")) {
        Armor = file.ReadFloat();
    } else if (KeyIs(k, "DevArmor")) {
        DevArmor = file.ReadFloat();
    } else if (KeyIs(k, "HPmax")) {
        HPmax = file.ReadFloat();
        // Gives a default of 1/5000 of the hull points, so HPmax 5000 yields 1. An explicit
        // DeviceRepairHP has to come after HPmax in the file, or this line overwrites it.
        DeviceRepairHP = HPmax * 0.0002f;
    } else if (KeyIs(k, "Slots")) {
        ReadSlots(file);
    } else if (KeyIs(k, "Carrier")) {
        Carrier = file.ReadFloat();
    } else if (KeyIs(k, "MaxCarried")) {
        MaxCarried = file.ReadFloat();
    } else if (KeyIs(k, "DefDevices")) {
        ReadDeviceCountList(file, *this, Owner->DeviceTypes, DefDevices, DefDeviceCount, true);
    } else if (KeyIs(k, "TechCat")) {
        TechCat = ReadRanged(file, 1, TechCategoryCount - 1, "Invalid tech category");
        TechPoints = file.ReadInt();
    } else if (KeyIs(k, "Efx")) {
        ReadEffect(file, Efx);
    } else if (KeyIs(k, "ImpactEfx")) {
        ReadEffect(file, ImpactEfx);
    } else if (KeyIs(k, "BigImpactEfx")) {
        ReadEffect(file, BigImpactEfx);
    } else if (KeyIs(k, "FinalEfx")) {
        ReadEffect(file, FinalEfx);
    } else if (KeyIs(k, "ChannelEfx")) {
        ReadEffect(file, ChannelEfx);
    } else if (KeyIs(k, "JumpEfx")) {
        // Here operator[] is wanted: it creates the entry for this class on first use.
        ReadEffect(file, JumpEffects()[this]);
    } else if (KeyIs(k, "FinalTime")) {
        FinalTime = file.ReadFloat();
    } else if (KeyIs(k, "DeviceRepairHP")) {
        DeviceRepairHP = file.ReadFloat();
    } else if (KeyIs(k, "DefName")) {
        DefNames.emplace_back(file.ReadString(text, sizeof text));
    } else if (KeyIs(k, "MPValue")) {
        MPValue = file.ReadInt();
    } else {
        return false;
    }
    return true;
}

void UShipClass::MapSlots()
{
    // Without a drawing device no texture loads; the icon's name still tells whether one was given.
    const bool noIcon = DS ? GUIIcon == nullptr : GUIIconName.empty();
    // With a device this also replaces a named icon whose texture is null, and GUIIconName then
    // holds the default name.
    if (noIcon)
        LoadIcon(DefaultClassIcon);
    const DeviceSlotTable& table = Owner->DeviceSlots;
    // Counts the logical slots already given to each physical slot. It has one element more
    // because physical slots count from 1.
    int32_t uses[PhysicalSlotCount + 1] = {};
    for (int32_t k = 1; k <= SlotCount; ++k) {
        int32_t best = 0;
        for (int32_t p = 1; p <= PhysicalSlotCount; ++p) {
            if (!table.Slots[p].Kind || !table.Accepts(p, SlotSets[k]))
                continue;
            // The strict comparison keeps the lower number on a tie. If three logical slots all
            // fit physical slots 3 and 7 only, they get 3, then 7, then 3 again.
            if (best == 0 || uses[p] < uses[best])
                best = p;
        }
        if (best == 0)
            FatalErrorF("Shipclass \"%s\" logical slot %u fits to no physical slots", Key, unsigned(k));
        SlotMap[k] = best;
        // Must follow each assignment, since the next logical slot chooses by these counts.
        ++uses[best];
    }
}
