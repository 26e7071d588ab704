/*
 * Goes through a session block from the game description over the teams to the player slots and
 * stops at the first bad value, returning a short literal that names its kind, or null if none is
 * found. It changes nothing and does not look at the texts.
 */
#include "game/network/session_block.h"

#include <cmath>
#include <iterator>

#include "universe/definitions/race.h"
#include "universe/definitions/ship_type.h"

namespace {

bool Finite(const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Both ends belong to the range.
bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

const char* TeamFault(const TeamDesc& t)
{
    if (!Within(t.Number, 0, TeamCount - 1))
        return "team number";
    if (!Within(t.Race, 0, RaceCount - 1))
        return "team race";
    if (!Within(t.Civilization, -1, 9))
        return "civilization";
    if (!Within(t.ShipTypeCount, 0, MaxShipTypesPerTeam))
        return "ship type count";
    // All ten entries are checked, also those beyond ShipTypeCount, so unused ones must hold a
    // valid number such as 0.
    for (int32_t type : t.ShipTypes)
        if (!Within(type, 0, ShipTypeCount - 1))
            return "ship type";
    const float values[] = {t.TeamChangeEnabled, t.DestroyedShipValueRet, t.JumpedShipValueRet,
                            t.SpawnMinRadius,    t.SpawnMaxRadius,        t.Gain};
    if (!Finite(values, std::size(values)) || !Finite(t.SpawnPoint, 3) || !Finite(t.SpawnFacing, 3))
        return "team value";
    return nullptr;
}

}  // namespace

const char* SessionBlockFault(const SessionBlock& b)
{
    const GameDesc& g = b.Game;
    if (!Within(g.GameState, GameNone, GameFinished))
        return "game state";
    if (!Within(g.WinnerTeam, 0, TeamCount - 1))
        return "winner team";
    const float times[] = {g.SceneRadius, g.PrepareTime, g.Duration, g.JumpInTime};
    // NeverTime passes as the largest finite float; an infinity in its place would be refused.
    if (!Finite(times, std::size(times)) || !Finite(g.SceneValues, 5) || !Finite(g.LocationPlacement, 3))
        return "game value";
    for (const TeamDesc& t : g.Teams)
        if (const char* why = TeamFault(t))
            return why;
    // Free slots are checked too, so their fields must stay in range; zeros do.
    for (const PlayerSlot& s : b.Slots) {
        if (!Within(s.Team, 0, TeamCount - 1))
            return "player team";
        if (!Within(s.Race, 0, RaceCount - 1))
            return "player race";
        if (!Within(s.State, SlotFree, SlotDead))
            return "player state";
        if (!Within(s.Voice, 0, 2))
            return "player voice";
        if (!std::isfinite(s.Gain))
            return "player gain";
    }
    return nullptr;
}
