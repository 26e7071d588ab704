/*
 * Steers a point by adding weighted pulls and pushes into one direction and then moving along it
 * at a set speed. Step changes Position and Velocity in place, while Advance runs Step in slices,
 * reports where that leads and puts both fields back. The attractors are summed before the
 * repellers because the sideways swirl is derived from the finished attraction.
 */
#include "engine/scene/flight_path.h"

#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"

namespace {

// Enough draws to leave a zero cross product with any practical random sequence; the loop cannot
// run for ever on a degenerate one.
constexpr int MaxSwirlDraws = 64;

}  // namespace

void FlightPath::Step(float dt)
{
    const int count = std::clamp(Count, 0, MaxPoints);
    Vec3 attraction = BaseVelocity;
    for (int i = 0; i < count; ++i) {
        const PathPoint& p = Points[i];
        if (!p.Active || p.Repel || !(p.Weight > 0.0f))
            continue;
        const Vec3 d = p.Point - Position;
        const float r = Vec3Length(d);
        if (!(r > 0.0f && p.Near < r && r <= p.Limit))
            continue;
        // The pull grows from 0 at Near to full beyond Far: with Near 10 and Far 30, a distance of
        // 20 gives 0.5. The divisor is positive, as r is above Near and at most Far here.
        const float f = r > p.Far ? 1.0f : (r - p.Near) / (p.Far - p.Near);
        attraction += d * (p.Weight * f / r);
    }

    Vec3 repulsion{};
    for (int i = 0; i < count; ++i) {
        const PathPoint& p = Points[i];
        if (!p.Active || !p.Repel || !(p.Weight > 0.0f))
            continue;
        const Vec3 d = Position - p.Point;
        const float r = Vec3Length(d);
        if (!(r > 0.0f && r >= p.Limit && r < p.Far))
            continue;
        const float f = r < p.Near ? 1.0f : (p.Far - r) / (p.Far - p.Near);
        repulsion += d * (p.Weight * f / r);
        if (!(p.Swirl > 0.0f))
            continue;
        Vec3 side{};
        if (!Vec3IsZero(attraction)) {
            // This leaves the part of d at right angles to the attraction, so the point swirls
            // past on the side it is already on. It is zero when the two are parallel, and random
            // vectors then choose a side.
            side = Vec3Cross(Vec3Cross(attraction, d), attraction);
            for (int draw = 0; Vec3IsZero(side) && draw < MaxSwirlDraws; ++draw) {
                const float qx = float(Rand()) / 16384.0f - 1.0f;
                const float qy = float(Rand()) / 16384.0f - 1.0f;
                const float qz = float(Rand()) / 16384.0f - 1.0f;
                side = Vec3Cross(attraction, {qx, qy, qz});
            }
        } else {
            side = Vec3Cross(d, {0, 1, 0});
            if (Vec3IsZero(side))
                side = Vec3Cross(d, {1, 0, 0});
        }
        repulsion += Vec3Normalize(side) * (p.Swirl * p.Weight * f);
    }

    Velocity = attraction + repulsion;
    if (!Vec3IsZero(Velocity))
        Velocity = Vec3Normalize(Velocity) * Speed;
    Position += Velocity * dt;
}

void FlightPath::Advance(float time, Vec3& position, Vec3& velocity)
{
    const Vec3 keptPosition = Position, keptVelocity = Velocity;
    // The slices are counted, not subtracted from the time: from 2^24 s on a float no longer shrinks by
    // one. A time that is not a finite positive number predicts nothing.
    if (std::isfinite(time) && time > 0.0f) {
        if (time > MaxAdvanceTime) {
            LogPrint("FlightPath::Advance: %g s is predicted as %g s\n", double(time), double(MaxAdvanceTime));
            time = MaxAdvanceTime;
        }
        const double total = time;
        const auto slices = int64_t(std::ceil(total));
        // A time of 2.5 s runs as slices of 1, 1 and 0.5 s.
        for (int64_t i = 0; i < slices; ++i)
            Step(float(std::min(total - double(i), 1.0)));
    }
    position = Position;
    velocity = Velocity;
    Position = keptPosition;
    Velocity = keptVelocity;
}
