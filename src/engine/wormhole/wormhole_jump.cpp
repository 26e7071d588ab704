// The wormhole of one jump: its states, its size and colours, and its place on the tunnel.
#include "engine/wormhole/wormhole_jump.h"

#include <cmath>

#include "basic/math/color.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/wormhole/wormhole_streaks.h"

namespace {

// The wormhole's colours come out of the table with red and blue exchanged: a jump glows blue-white.
ColorF Swapped(const ColorF& c, float level) { return ColorF{c.b * level, c.g * level, c.r * level, 1.0f}; }

}  // namespace

SWormholeJump::~SWormholeJump()
{
    if (Tunnel)
        Tunnel->Forget(this);
}

void SWormholeJump::Close()
{
    State = JumpState::Closing;
    StateTimer = 5.0f;
}

void SWormholeJump::Update(float dt)
{
    if (!std::isfinite(dt))
        dt = 0.0f;
    StateTimer -= dt;
    switch (State) {
    case JumpState::Opening:
        if (StateTimer > 0.0f) {
            Scale = (1.0f - 5.0f * StateTimer) * 1.2f;
            break;
        }
        State = JumpState::Settling;
        StateTimer = 0.2f;
        Scale = 1.2f;
        break;
    case JumpState::Settling:
        if (StateTimer > 0.0f) {
            Scale = 1.0f + StateTimer;
            break;
        }
        State = JumpState::Steady;
        Scale = 1.0f;
        break;
    case JumpState::Closing:
        if (StateTimer <= 0.0f) {
            delete this;
            return;
        }
        Scale = 0.2f * StateTimer;
        break;
    case JumpState::Open:
        // Breathes between 0.7 and 1.5 at 0.1 to 0.3 per second (the speeds are fractions of the range).
        DriftValue(dt, Drift, DriftTarget, DriftSpeed, 0.7f, 1.5f, 0.125f, 0.375f, false, false, VisualRand);
        Scale = Drift;
        break;
    default: Scale = 1.0f; break;
    }
    const float unit = Tunnel ? Tunnel->Unit : 0.0f;
    Size = unit * JumpSizeFactor * 30.0f * Scale;
    if (dt > 0.0f)
        Flicker = 0.9f + 0.1f * VisualRandUnit();
    const float flicker = Flicker;
    Color = Swapped(PlanckColor(0.6f * Scale), flicker);
    StreakColorNear = Swapped(PlanckColor(0.6f * Scale - 0.2f), 0.5f * flicker);
    StreakColorFar = Swapped(PlanckColor(0.6f * Scale - 0.1f), 0.3f * flicker);
    Vec3 position = WorldPos;
    if (Tunnel) {
        position = Tunnel->PointAt(PointIndex);
        const Vec3 toTarget = Target - position;
        DriftVector =
            Vec3LengthSq(toTarget) > 0.0f ? Vec3Normalize(toTarget) * (unit * JumpSizeFactor * 1000.0f) : Vec3{};
    }
    Matrix local = MatrixTranslation(position);
    if (Slot >= 0) {
        // The jump's wormhole turns toward where the ship goes.
        float pitch = 0.0f, yaw = 0.0f;
        const Vec3 toTarget = Target - position;
        if (Vec3LengthSq(toTarget) > 0.0f)
            VecToAngles(Vec3Normalize(toTarget), pitch, yaw);
        const Vec3 angles{pitch, yaw, 0.0f};
        if (!Turn.Moving && Turn.Pos != angles)
            Turn.TurnTo(2.0f, angles);
        Turn.Advance(dt);
        MatrixFromPosAngles(local, position, Turn.Pos);
    }
    Local = local;
    SWormhole::Update(dt);
}
