/*
 * Turns the state of a launcher into what a squadron row shows, and does the colour, height and
 * fold arithmetic of the rows. The launcher functions accept a null launcher and give a neutral
 * result for it: no class, no icon, no groups, full health, not blocked. Nothing is kept between
 * calls; the fold's state belongs to the caller, who passes it to StepFold by reference.
 */
#include "hud/rows/tree_row.h"

#include <algorithm>
#include <cmath>

#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

namespace tree_row {

namespace {

// The launcher as a weapon (the cast only looks at its kind).
const TWeapon* WeaponOf(const TDevice* launcher)
{
    return launcher ? const_cast<TDevice*>(launcher)->AsWeapon() : nullptr;
}

}  // namespace

UShipClass* CarriedClass(const TDevice* launcher)
{
    const UDeviceType* type = launcher ? launcher->Type() : nullptr;
    if (!type || !TheUniverse)
        return nullptr;
    const int32_t id = type->Weapon.Travel.C;
    // The range is tested before the table is indexed; an id of 0 or less means no class.
    if (id <= 0 || id >= ShipClassCount || !TheUniverse->ShipClasses[id].Defined())
        return nullptr;
    return &TheUniverse->ShipClasses[id];
}

DTexture* CraftIcon(const TDevice* launcher)
{
    const UShipClass* cls = CarriedClass(launcher);
    return cls ? cls->GUIIcon : nullptr;
}

int CraftGroups(const TDevice* launcher, int limit)
{
    const TWeapon* weapon = WeaponOf(launcher);
    const UDeviceType* type = launcher ? launcher->Type() : nullptr;
    int count = weapon ? weapon->GetAmmoCount() : 0;
    const int perGroup = type ? type->Weapon.CountDec : 0;
    // Seven rounds at three per group give 2 + 1 = 3 groups. A perGroup of 0 or 1 skips the
    // division and leaves the count as it is.
    if (perGroup > 1)
        count = count / perGroup + (count % perGroup > 0 ? 1 : 0);
    return std::clamp(count, 0, limit);
}

void CraftHealth(const TDevice* launcher, float* health, int count)
{
    const TWeapon* weapon = WeaponOf(launcher);
    const TShot* shot = weapon ? weapon->Shots.First : nullptr;
    // The shot list advances in step with the icons, so an entry without a ship still uses up its
    // slot. The caller's array must have room for count floats.
    for (int i = 0; i < count; ++i) {
        const TShip* craft = shot ? shot->Body : nullptr;
        health[i] = craft ? std::clamp(1.0f - craft->State.Damage, 0.0f, 1.0f) : 1.0f;
        shot = shot ? shot->Next : nullptr;
    }
}

bool LaunchBlocked(const TDevice* launcher)
{
    const UDeviceType* type = launcher ? launcher->Type() : nullptr;
    const TShip* carrier = launcher ? launcher->Ship : nullptr;
    if (!type || !carrier || type->Weapon.Start.A != ShotKind::StartMecha)
        return false;
    // A threshold exactly equal to the reserve does not block.
    return carrier->MechaEmitDisabled || (type->EnergyIn > 0.0f && type->EnergyIn > carrier->Energy.ReserveTotal);
}

uint8_t ColourByte(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, ends here instead of
    // reaching the cast.
    if (!(v > 0.0f))
        return 0;
    return v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

uint32_t PackColour(const float rgba[4], float alphaScale)
{
    return uint32_t(ColourByte(rgba[3] * alphaScale)) << 24 | uint32_t(ColourByte(rgba[0])) << 16 |
           uint32_t(ColourByte(rgba[1])) << 8 | uint32_t(ColourByte(rgba[2]));
}

int GridHeight(int h)
{
    int n = h + 4;
    // Adding 4 before the second modulo keeps the step in 0..3, as 1 - n % 4 can be negative: h =
    // 14 gives n = 18, step 3, n = 21 and a height of 23.
    n += ((1 - n % 4) + 4) % 4;
    return n + 2;
}

bool StepFold(uint8_t& collapsed, int& dir, float& factor, float dt)
{
    if (dir == 0)
        return false;
    factor += float(dir) * dt * 4.0f;
    if (factor >= 1.0f) {
        factor = 1.0f;
        dir = 0;
        return true;
    }
    // Only this end writes collapsed; the unfolded end leaves it as the caller set it.
    if (factor <= 0.0f) {
        factor = 0.0f;
        dir = 0;
        collapsed = 1;
        return true;
    }
    return false;
}

// Rounds to whole pixels, halves upward: 19 at factor 0.5 gives 10.
float FoldedHeight(float h, float factor) { return std::floor(h * factor + 0.5f); }

}  // namespace tree_row
