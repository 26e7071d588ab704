// Effect strengths in the battle and the effect areas that move with ships.
#include "tactical/scene/tscene.h"

float TScene::EffectStrengthAt(const Vec3& point, int32_t category) const
{
    (void)point;
    return category == 1 ? EffectBaseStrength : 0.0f;
}

void MoveEffectArea(UEntity* area, const Vec3& centre)
{
    (void)area;
    (void)centre;
}
