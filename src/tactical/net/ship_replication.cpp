#include "tactical/net/ship_replication.h"

#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

void SendShipFullState(const TShip* ship, uint32_t player)
{
    if (!NetIsServer() || !ship || !ship->UShipPtr)
        return;
    const UShip& u = *ship->UShipPtr;
    if (u.Behaviour != 0)
        TacticalMessage(1110, ship).U8(uint8_t(u.Behaviour)).ServerSend(player);
    if (ship->Energy.FullCap < 1.0f)
        TacticalMessage(1130, ship).F32(ship->Energy.FullCap).ServerSend(player);
    if (ship->FlakTargets != 7)
        TacticalMessage(1224, ship).U8(uint8_t(ship->FlakTargets)).ServerSend(player);
    if (ship->ShieldDevice && ship->ShieldDevice->Integrity > 0.0f)
        TacticalMessage(1140, ship).F32(ship->ShieldDevice->Integrity).ServerSend(player);
    if (u.HullDamage > 0.0f)
        TacticalMessage(1160, ship).F32(u.HullDamage).ServerSend(player);
    // What the player's race knows of a ship of another race.
    const int32_t race = player ? TacticalNet->SlotOfPlayer(player) : -1;
    if (race >= 0 && race < RaceCount && race != ship->RaceIndex()) {
        if (ship->Detected[race])
            TacticalMessage(1230, ship)
                .U8(uint8_t(race))
                .U8(ship->Detected[race])
                .U8(uint8_t(ship->Letters[race]))
                .ServerSend(player);
        if (ship->Identified[race] > 0)
            TacticalMessage(1240, ship).U8(uint8_t(race)).U8(uint8_t(ship->Identified[race])).ServerSend(player);
        if (ship->Scanned[race])
            TacticalMessage(1250, ship).U8(uint8_t(race)).U8(1).ServerSend(player);
    }
    for (int32_t group = 1; group < EnergyGroupCount; ++group)
        if (ship->Energy.ConsumptionType[group] != 0)
            TacticalMessage(3010, ship)
                .U8(uint8_t(group))
                .U8(uint8_t(ship->Energy.ConsumptionType[group]))
                .ServerSend(player);
    if (ship->AIUnit) {
        if (ship->PlayerCommandBehaviour != 1)
            TacticalMessage(3111, ship).U16(uint16_t(ship->PlayerCommandBehaviour)).ServerSend(player);
        for (int32_t i = 0; i < 2; ++i)
            if (ship->Forbid[i] == 0)
                TacticalMessage(3120, ship).U8(uint8_t(i)).U8(0).ServerSend(player);
    }
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        d->SendStateTo(player);
    // The speed goes last, always: a client that installs the devices engages its fastest engine at
    // full speed, which the server's speed then replaces.
    TacticalMessage(3020, ship).F32(ship->SpeedFactor).ServerSend(player);
}

void RefreshShipState(TShip* ship)
{
    if (!NetIsServer() || !ship || !ship->UShipPtr)
        return;
    if (ship->DamageChanged) {
        ship->DamageChanged = 0;
        TacticalMessage(1160, ship).F32(ship->UShipPtr->HullDamage).ServerSend();
    }
    if (ship->IntegrityChanged) {
        ship->IntegrityChanged = 0;
        if (ship->ShieldDevice)
            TacticalMessage(1140, ship).F32(ship->ShieldDevice->Integrity).ServerSend();
    }
}
