// The effect areas that move with ships.
#include "tactical/scene/tscene.h"
#include "universe/entities/battle_space.h"

void MoveEffectArea(UEntity* area, const Vec3& centre)
{
    if (area && area->IsKind(KindEffect))
        static_cast<UEffect*>(area)->Center = centre;
}
