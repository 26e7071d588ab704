#pragma once
// FlightPath: a steering integrator that moves a point at a constant speed under attraction towards
// and repulsion from up to 100 weighted points, optionally swirling sideways around repellers.
#include <cstdint>

#include "basic/math/vector.h"

struct FlightPath {
    static constexpr int MaxPoints = 100;
    // The longest time Advance predicts (in one-second steps); a longer one is cut to it.
    static constexpr float MaxAdvanceTime = 33554432.0f;

    struct PathPoint {
        bool Active;
        bool Repel;
        Vec3 Point;
        float Limit;  // attraction: the largest distance that attracts; repulsion: the smallest that repels
        float Near;
        float Far;
        float Weight;
        float Swirl;
    };

    // One step of dt seconds: the new velocity from the points, then the position.
    void Step(float dt);
    // Where the path is after `time` seconds (steps of at most one second) and its velocity there; the
    // path itself is left as it was.
    void Advance(float time, Vec3& position, Vec3& velocity);

    int32_t Count = 0;
    PathPoint Points[MaxPoints] = {};
    Vec3 BaseVelocity{};
    float Speed = 0.0f;
    Vec3 Position{};
    Vec3 Velocity{};
};
