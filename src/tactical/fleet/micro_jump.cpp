// The micro jump of a ship: a short jump within the battle through two temporary gates of kind 3, one
// where the ship leaves and one where it arrives.
#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "tactical/fleet/tgate.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

// A temporary micro-jump gate at a point facing along a direction, opened and set to close after half
// a second; none when it cannot be made.
TGate* OpenJumpGate(TScene* scene, const Vec3& at, const Vec3& direction)
{
    auto* gate = new TGate;
    if (!gate->Init(scene, GateKind::MicroJump, nullptr, nullptr, nullptr, &at) || !gate->Prepare()) {
        delete gate;
        return nullptr;
    }
    gate->Direction = direction;
    gate->Open(false);
    gate->Close(0.5f);
    gate->Temporary = true;
    return gate;
}

}  // namespace

bool TShip::StartJump(const Vec3& target)
{
    if (!CanJump || !Scene)
        return false;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        LogPrint("Micro jump: refused, the target is not a point\n");
        return false;
    }
    ClearMovement();
    const Vec3 position = Position();
    UpdateTransform(0.0f);
    // Where the ship leaves: its centre moved by half its length toward the target, in its own frame.
    const float halfLength = BoxMax.z > BoxMin.z ? 0.5f * (BoxMax.z - BoxMin.z) : Radius();
    const Vec3 local = Vec3TransformCoord(target, MatrixInverse(World));
    const Vec3 mouth = Vec3TransformCoord(Vec3Normalize(local) * halfLength, World);
    TGate* departure = OpenJumpGate(Scene, mouth, Vec3Normalize(position - target));
    if (!departure)
        return false;
    TGate* arrival = OpenJumpGate(Scene, target - (mouth - position), Vec3Normalize(target - position));
    if (!arrival) {
        delete departure;
        return false;
    }
    ShiftPosition(target - position);
    TacticalMessage(1221, this).F32(target.x).F32(target.y).F32(target.z).ServerSend();
    return true;
}

void TShip::MicroJumpToArea()
{
    Vec3 target{};
    if (MicroJumpOuter > 0.0f) {
        Vec3 v{};
        RandomUnitVector(v);
        const float r = MicroJumpInner + RandUnit() * (MicroJumpOuter - MicroJumpInner);
        target = MicroJumpArea + v * r;
    } else {
        AttPos.BaseVelocity = Vec3{0, 0, 0};
        Vec3 velocity{};
        AttPos.Advance(1000.0f, target, velocity);
    }
    StartJump(target);
}
