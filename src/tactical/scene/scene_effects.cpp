// Effect strengths in the battle and the effect areas that move with ships.
#include "tactical/scene/tscene.h"

void MoveEffectArea(UEntity* area, const Vec3& centre)
{
    (void)area;
    (void)centre;
}
