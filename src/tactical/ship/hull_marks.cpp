// The hull's damage marks: scorched patches on the model that light up where hits strike and spread
// with the hull's damage. Their per-vertex intensities are the hull damage that the universe ship
// carries from one battle to the next. Heavy hits also send waves of light over the hull.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/core/settings.h"
#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/scene/damage_mark.h"
#include "engine/ship/hit_wave.h"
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
// Display_Flags bit that shows the hull's damage: its marks and the waves of heavy hits.
constexpr uint32_t HullDamageDisplay = 0x2000;

uint32_t ColourByte(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// A random number in [-1, 1).
float RandomSigned() { return float(Rand() - 16384) / 16384.0f; }

template <class Visit> void ForEachMark(const SMeshObject& model, Visit visit)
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
    // The hit in the model's own frame.
    bool invertible = false;
    const Matrix toModel = MatrixInverse(World, &invertible);
    if (!invertible)
        return;
    const Vec3 d = Vec3Normalize(Vec3TransformNormal(direction, toModel));
    Vec3 at;
    if (point && std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z))
        at = Vec3TransformCoord(*point, toModel);
    else
        at = d * ModelRadius;
    if (HasMarks())
        HitMarks(HullMarkKey, at, strength * 2.0f);
    // A wave of light runs from the hit over a hull that is not organic, while hull damage is shown.
    // Only ships of a race fade their waves (UpdateHitWaves): a neutral object would keep every wave
    // it was given, so it gets none.
    const UShipClass* cls = Class();
    if (!(Settings.Display_Flags & HullDamageDisplay) || (cls && cls->Organic) || !SObject::Scene || RaceIndex() < 0)
        return;
    auto* wave = new SHitWave;
    const ColorF a{CivColors[0][0], CivColors[0][1], CivColors[0][2], CivColors[0][3]};
    const ColorF b{CivColors[1][0], CivColors[1][1], CivColors[1][2], CivColors[1][3]};
    if (!wave->Init(this, a, b, 0.9f, strength * std::min(Radius() / 350.0f, 1.0f) * 1100.0f)) {
        delete wave;
        return;
    }
    wave->LocalCentre = at;
    wave->LocalDirection = d;
    wave->List = &HitWaves;
    HitWaves.Append(wave);
    UpdateHitWaves(0.001f);
}

void TShip::UpdateHitWaves(float dt)
{
    if (!IsPhysical || RaceIndex() < 0 || dt == 0.0f || !HitWaves.First || Ufo)
        return;
    const float factor = HitWaveFactor(dt);
    // A hull whose marks have spread far carries broader waves.
    const float width = HullMarkLevel() >= 0.3f ? 0.3f : 0.1f;
    for (SHitWave* wave = HitWaves.First; wave;) {
        SHitWave* next = wave->NextWave;
        wave->Strength *= factor;
        if (!(wave->Strength >= 100.0f)) {
            delete wave;  // leaves the list
        } else {
            wave->Width = width;
            wave->Centre = Vec3TransformCoord(wave->LocalCentre, World);
            wave->Direction = Vec3Normalize(Vec3TransformNormal(wave->LocalDirection, World));
        }
        wave = next;
    }
}

float TShip::HullMarkLevel() const
{
    float level = 0.0f;
    ForEachMark(*this, [&](SDamageMark& mark, int32_t) { level = std::max(level, mark.LastLevel); });
    return level;
}

void TShip::DeleteHitWaves()
{
    while (SHitWave* wave = HitWaves.First)
        delete wave;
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
