#include "newgui/controls/range/gui_glide.h"

#include <cmath>

void GuiGlide::Reset(float v)
{
    Current = Target = std::floor(v + 0.5f);
    Speed = 0.0f;
}

void GuiGlide::SetTarget(float v, float speed)
{
    Target = std::floor(v + 0.5f);
    Speed = Target < Current ? -speed : (Target > Current ? speed : 0.0f);
}

float GuiGlide::Advance(float dt)
{
    if (Current != Target) {
        const float previous = Current;
        Current += dt * Speed;
        const bool passed = (previous <= Target && Target <= Current) || (Current <= Target && Target <= previous);
        // A glide whose speed points away from the target (set by hand) would never arrive: it stops.
        const bool away = (Target - previous) * Speed <= 0.0f;
        if (passed || std::fabs(Current - Target) <= 1.0f || away)
            Current = Target;
    }
    return std::floor(Current + 0.5f);
}
