// The entity operations that look at persistent devices and ships (see entity.h).
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/entity.h"
#include "universe/entities/ship.h"

// Looks at direct children only and returns the first match in list order, or null. The kind must
// equal KindDevice exactly before the cast, and a device without a type matches no ID.
UDevice* UEntity::FindDevice(int32_t typeId)
{
    for (UEntity* child = FirstChild(); child; child = child->NextSibling()) {
        if (child->Kind != KindDevice)
            continue;
        auto* device = static_cast<UDevice*>(child);
        if (device->Type && device->Type->Id == typeId)
            return device;
    }
    return nullptr;
}

// The entity's own devices come first, then each child's subtree, so a device held directly wins
// over a deeper one.
UDevice* UEntity::FindDeviceInTree(int32_t typeId)
{
    if (UDevice* device = FindDevice(typeId))
        return device;
    for (UEntity* child = FirstChild(); child; child = child->NextSibling())
        if (UDevice* device = child->FindDeviceInTree(typeId))
            return device;
    return nullptr;
}

void UEntity::SetAnalysisLevel(float probability)
{
    // IsKind also lets through kinds derived from a ship, but ships deeper than direct children
    // are not reached.
    for (UEntity* child = FirstChild(); child; child = child->NextSibling())
        if (child->IsKind(KindShip))
            static_cast<UShip*>(child)->RandomizeDeviceAnalysis(probability);
}
