// The hull's damage marks: scorched patches on the model that light up where hits strike and spread
// with the hull's damage. Their per-vertex intensities are the hull damage that the universe ship
// carries from one battle to the next.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/scene/damage_mark.h"
#include "engine/ship/shield_grid.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

// The marks of the hull all take key 0.
constexpr int32_t HullMarkKey = 0;
// The texture repeats every this many model units (the universe ships have no model variants).
constexpr float HullMarkScale = 300.0f;
// A vertex at least this intense counts as damaged when restored.
constexpr float DamagedIntensity = 0.3f;

uint32_t ColourByte(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// A random number in [-1, 1).
float RandomSigned() { return float(Rand() - 16384) / 16384.0f; }

template <class Visit> void ForEachMark(SMeshObject& model, Visit visit)
{
    for (SMeshPart* part = model.Parts.First; part; part = part->NextPart)
        for (SDamageMark* mark = part->Marks.First; mark; mark = mark->Next)
            if (mark->Key == HullMarkKey && mark->States && mark->Level)
                visit(*mark, mark->Level->MarkVertexCount);
}

}  // namespace

void TShip::HitImpact(const Vec3& direction, float strength, const Vec3* point)
{
    if (!IsPhysical || !std::isfinite(strength))
        return;
    if (ShieldGrid && ShieldGrid->Up)
        ShieldGrid->Flash = std::max(ShieldGrid->Flash, std::min(strength, 2.0f) * 0.5f);
    if (!HasMarks())
        return;
    // The marks light up around the hit, in the model's own frame.
    bool invertible = false;
    const Matrix toModel = MatrixInverse(World, &invertible);
    if (!invertible)
        return;
    Vec3 at;
    if (point && std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z)) {
        at = Vec3TransformCoord(*point, toModel);
    } else {
        const Vec3 d = Vec3Normalize(Vec3TransformNormal(direction, toModel));
        at = d * ModelRadius;
    }
    HitMarks(HullMarkKey, at, strength * 2.0f);
}

void TShip::UpdateDamageMarks()
{
    const UShipClass* cls = Class();
    if (Scene && Scene->SystemView && IsPhysical && RaceIndex() >= 0 && cls) {
        if (HasMarks())
            return;
        // An organic hull glows where it is hurt in its own colour; others are scorched.
        const bool glow = cls->Organic != 0;
        const uint32_t colour = glow ? ColourByte(cls->OrganicColor[3]) << 24 | ColourByte(cls->OrganicColor[0]) << 16 |
                                           ColourByte(cls->OrganicColor[1]) << 8 | ColourByte(cls->OrganicColor[2])
                                     : 0x00FFFFFFu;
        const float u = RandomSigned();
        const float v = RandomSigned();
        if (!AddMarks(HullMarkKey, "fx\\damage", HullMarkScale, glow ? 2 : 6, colour, u, v))
            ClearMarks();
        return;
    }
    ClearMarks();
}

void TShip::FadeDamageMarks()
{
    const UShipClass* cls = Class();
    if (!IsPhysical || !UShipPtr || !cls || !(cls->HPmax > 0.0f))
        return;
    FadeMarks(HullMarkKey, std::clamp(UShipPtr->HullDamage / cls->HPmax, 0.0f, 1.0f));
}

void TShip::StoreHullDamage()
{
    // A model without marks (a battle without the system's view) keeps what the universe ship has.
    if (!UShipPtr || !HasMarks())
        return;
    std::vector<float>& levels = UShipPtr->HullDamLevels;
    levels.clear();
    ForEachMark(*this, [&](SDamageMark& mark, int32_t count) {
        for (int32_t i = 0; i < count && int32_t(levels.size()) < MaxHullDamageLevels; ++i)
            levels.push_back(mark.States[i].Intensity);
    });
}

void TShip::RestoreHullDamage()
{
    if (!UShipPtr || UShipPtr->HullDamLevels.empty())
        return;
    const std::vector<float>& levels = UShipPtr->HullDamLevels;
    size_t next = 0;
    ForEachMark(*this, [&](SDamageMark& mark, int32_t count) {
        for (int32_t i = 0; i < count && next < levels.size(); ++i, ++next) {
            const float v = levels[next];
            SDamageMark::VertexState& s = mark.States[i];
            s.Intensity = std::isfinite(v) && v > 0.0f ? v : 0.0f;
            if (s.Intensity >= DamagedIntensity)
                s.Hit = true;
        }
        mark.Build();
    });
}
