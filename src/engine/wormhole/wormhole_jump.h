#pragma once
// SWormholeJump: the wormhole of one jump through a gate's tunnel (SWormholeStreaks). It sits on a
// point of the tunnel, opens with an overshoot (state 0, then 1), stays (state 2) and, once closed,
// shrinks to nothing in 5 seconds (state 3) and deletes itself. An open jump (state 10) sits at the
// tunnel's end and breathes between 0.7 and 1.5 of its size instead.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/smooth_mover.h"
#include "engine/wormhole/wormhole.h"

class SWormholeStreaks;

namespace JumpState {
inline constexpr int32_t Opening = 0;
inline constexpr int32_t Settling = 1;
inline constexpr int32_t Steady = 2;
inline constexpr int32_t Closing = 3;
inline constexpr int32_t Open = 10;
}  // namespace JumpState

class SWormholeJump : public SWormhole {
public:
    // Leaves its tunnel's list.
    ~SWormholeJump() override;

    // Starts the 5-second close.
    void Close();
    // The state step, then the wormhole's own update. A closed wormhole deletes itself when its time
    // is over: nothing may touch it after that update.
    void Update(float dt) override;

    // The size scale of the current state (1 when open and steady).
    float StateScale() const { return Scale; }

    SWormholeStreaks* Tunnel = nullptr;
    Vec3 Target{};
    float JumpSizeFactor = 300.0f;  // the size in tunnel units (the box node's SizeFactor is another thing)
    int32_t Slot = -1;
    int32_t PointIndex = 0;
    int32_t State = 0;
    float StateTimer = 0.0f;
    float Drift = 1.0f, DriftTarget = 0.0f, DriftSpeed = 0.0f;

private:
    float Scale = 1.0f;
    // The colours' random flicker, drawn anew on every step that moves time on (a frozen scene holds
    // it, so that a paused battle stands still).
    float Flicker = 1.0f;
    SmoothMover Turn;
};
