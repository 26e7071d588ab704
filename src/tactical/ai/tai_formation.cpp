// The AI formations of the decision makers: a leader unit holds a formation shape and up to ten
// followers in slot order, larger ships first; each follower keeps to its slot, which the shape gives
// relative to the leader ship and scaled by the larger of the leader's and the first follower's size.
#include <algorithm>

#include "basic/math/matrix.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/ship/tship.h"
#include "universe/universe.h"

namespace {

// A missing unit or ship counts as radius 0, so it sorts behind every real ship.
float ShipRadius(const TAIUnit* unit) { return unit && unit->Ship ? unit->Ship->Radius() : 0.0f; }

}  // namespace

// Takes this unit out of its leader's list. The own link is cleared first, so the unit is detached
// even when the leader has no decision maker or does not list it.
void TAIDecisionMaker::StopFollowing()
{
    TAIUnit* leader = LeaderUnit;
    LeaderUnit = nullptr;
    if (!leader || !leader->DecisionMaker)
        return;
    TAIDecisionMaker& l = *leader->DecisionMaker;
    int32_t at = -1;
    for (int32_t i = 0; i < l.FollowerCount && i < FormationMaxFollowers; ++i)
        if (l.Followers[i] == Unit)
            at = i;
    if (at < 0)
        return;
    // Closes the gap and renumbers those who move up: with A, B, C, D and B leaving, C gets index
    // 1 and D index 2, and the doubled last entry is then nulled.
    for (int32_t i = at; i + 1 < l.FollowerCount; ++i) {
        l.Followers[i] = l.Followers[i + 1];
        if (l.Followers[i] && l.Followers[i]->DecisionMaker)
            l.Followers[i]->DecisionMaker->FormIndex = i;
    }
    --l.FollowerCount;
    l.Followers[l.FollowerCount] = nullptr;
    // Dodging comes back only when the last follower has left, as Follow switches it off for the
    // leader.
    if (l.FollowerCount == 0 && leader->Ship)
        leader->Ship->DodgeEnabled = 1;
}

void TAIUnit::SetFormation(int32_t id, int32_t type)
{
    // Id 0 is refused because it stands for no formation, which ClearFormation stores.
    if (!DecisionMaker || id < 1 || id >= FormationShapeCount)
        return;
    TAIDecisionMaker& d = *DecisionMaker;
    if (!d.FormLeader)
        d.StopFollowing();
    // An existing leader forgets its followers.
    for (int32_t i = 0; i < d.FollowerCount; ++i)
        if (d.Followers[i] && d.Followers[i]->DecisionMaker)
            d.Followers[i]->DecisionMaker->LeaderUnit = nullptr;
    // The followers are unlinked directly and the list emptied afterwards; calling StopFollowing
    // on them would shift the list during the loop. Choosing a new shape therefore also drops the
    // followers.
    std::fill(std::begin(d.Followers), std::end(d.Followers), nullptr);
    d.FollowerCount = 0;
    d.FormLeader = 1;
    d.FormationID = id;
    d.FormationType = type;
}

void TAIUnit::ClearFormation()
{
    if (!DecisionMaker)
        return;
    TAIDecisionMaker& d = *DecisionMaker;
    // A leader disbands its group; any other unit merely leaves the one it follows.
    if (d.FormLeader || d.FollowerCount > 0) {
        for (int32_t i = 0; i < d.FollowerCount; ++i)
            if (d.Followers[i] && d.Followers[i]->DecisionMaker)
                d.Followers[i]->DecisionMaker->LeaderUnit = nullptr;
        std::fill(std::begin(d.Followers), std::end(d.Followers), nullptr);
        d.FollowerCount = 0;
        if (Ship)
            Ship->DodgeEnabled = 1;
        d.FormLeader = 0;
        d.FormationID = 0;
        return;
    }
    d.StopFollowing();
}

bool TAIUnit::Follow(TAIUnit* leader, float decayRadius, float intensity, bool forceRot)
{
    if (!leader || leader == this || !DecisionMaker || !leader->DecisionMaker)
        return false;
    TAIDecisionMaker& l = *leader->DecisionMaker;
    if (!l.FormLeader || l.FollowerCount >= FormationMaxFollowers)
        return false;
    // Comes after the refusals, so a failed call keeps the old formation, and before the slot
    // search, so a unit that already follows this leader is not listed twice.
    ClearFormation();
    TAIDecisionMaker& d = *DecisionMaker;
    // Weight divides by this radius in its fall-off, so it is kept at 1 or more.
    d.FormDecayRadius = std::max(decayRadius, 1.0f);
    d.FormIntensity = intensity;
    d.FormForceRot = forceRot ? 1 : 0;
    d.PositionDistance = 10000.0f;
    const float own = ShipRadius(this);
    int32_t at = l.FollowerCount;
    // Only a strictly smaller ship gives way, so equals keep their order of joining: a radius of
    // 20 joining 30, 20, 10 gets index 2, and the 10 moves to index 3.
    for (int32_t i = 0; i < l.FollowerCount; ++i)
        if (ShipRadius(l.Followers[i]) < own) {
            at = i;
            break;
        }
    // Runs from the end so that no entry is overwritten before it has been copied.
    for (int32_t i = l.FollowerCount; i > at; --i) {
        l.Followers[i] = l.Followers[i - 1];
        if (l.Followers[i] && l.Followers[i]->DecisionMaker)
            l.Followers[i]->DecisionMaker->FormIndex = i;
    }
    l.Followers[at] = this;
    ++l.FollowerCount;
    d.FormIndex = at;
    d.LeaderUnit = leader;
    if (leader->Ship)
        leader->Ship->DodgeEnabled = 0;
    return true;
}

// Gives the slot in world space, or the zero vector when there is no usable leader or shape. Mode
// 1 looks one step ahead from PreviousPosition and mode 2 three steps: for a coordinate now 10 and
// previously 8, they give 12 and 16.
Vec3 TAIUnit::SlotPosition(int32_t mode) const
{
    if (!DecisionMaker || !DecisionMaker->LeaderUnit || !DecisionMaker->LeaderUnit->DecisionMaker)
        return Vec3{0.0f, 0.0f, 0.0f};
    const TAIDecisionMaker& d = *DecisionMaker;
    const TAIUnit* leader = d.LeaderUnit;
    const TAIDecisionMaker& l = *leader->DecisionMaker;
    if (!leader->Ship || !TheUniverse || l.FormationID < 1 || l.FormationID >= FormationShapeCount)
        return Vec3{0.0f, 0.0f, 0.0f};
    const AIFormationShape& shape = TheUniverse->Formations[l.FormationID];
    // A shape with fewer positions than followers puts the extra ones behind the last position.
    Vec3 p{0.0f, 0.0f, -1.0f};
    // With 4 positions, index 5 takes the last one and moves 2 further back. A shape without
    // positions leaves (0, 0, -1) for everyone.
    if (shape.Count > 0) {
        const int32_t i = std::clamp(d.FormIndex, 0, FormationPositionCount - 1);
        const float* at = shape.Positions[std::min(i, shape.Count - 1)];
        p = Vec3{at[0], at[1], at[2]};
        if (i >= shape.Count)
            p.z -= float(i - shape.Count + 1);
    }
    // Mode 3 draws the shape in and turns it front to back: (0, 0, -1) becomes (0, 0, 0.7).
    if (mode == 3)
        p = Vec3{p.x * 0.7f, p.y * 0.7f, p.z * -0.7f};
    float scale = ShipRadius(leader);
    // Follow sorts by size, so the first follower stands for the largest one.
    if (l.FollowerCount > 0)
        scale = std::max(scale, ShipRadius(l.Followers[0]));
    // Still in the leader's own axes: with a scale of 50, one shape unit is 120 world units. The
    // World matrix then turns and moves the point with the leader.
    p = p * (2.4f * scale);
    const Vec3 s = Vec3TransformCoord(p, leader->Ship->World);
    switch (mode) {
    case 1: return s + (s - d.PreviousPosition);
    case 2: return s * 4.0f - d.PreviousPosition * 3.0f;
    default: return s;
    }
}
