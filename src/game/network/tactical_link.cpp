/*
 * Answers the battle's questions about players and teams from the live session, and hands its
 * messages to the session's sends. Nothing is cached here: each answer is read from Net at the
 * time of the call, and the records and teams returned are pointers into Net.Block.
 */
#include "game/network/tactical_link.h"

#include <cmath>

#include "game/network/net_base.h"

bool GTacticalLink::IsServer() const { return Net.IsServerSession(); }
bool GTacticalLink::IsClient() const { return !Net.IsServerSession(); }

void GTacticalLink::SendToPlayer(uint32_t player, const uint8_t* data, size_t size, bool reliable)
{
    // Player 0 names no single receiver and takes the general send, the one branch that passes the
    // reliable flag on.
    if (player == 0)
        Net.Send(data, size, reliable);
    else
        Net.SendTo(player, data, size);
}

void GTacticalLink::SendToServer(const uint8_t* data, size_t size, bool) { Net.SendToServer(data, size); }

uint32_t GTacticalLink::LocalPlayerId() const { return Net.Own.PlayerId; }

int32_t GTacticalLink::LocalPlayerSlot() const { return SlotOfPlayer(Net.Own.PlayerId); }

uint32_t GTacticalLink::PlayerId(const GPlayerRecord* player) const { return player ? player->PlayerId : 0; }

int32_t GTacticalLink::PlayerTeamNumber(const GPlayerRecord* player) const
{
    // Team 0 means no team. The range test also guards the array index in PlayerTeam.
    return player && player->Team > 0 && player->Team < TeamCount ? player->Team : 0;
}

GTeamDef* GTacticalLink::PlayerTeam(const GPlayerRecord* player) const
{
    const int32_t team = PlayerTeamNumber(player);
    return team ? &Net.Block.Game.Teams[team] : nullptr;
}

int32_t GTacticalLink::PlayerIndex(const GPlayerRecord* player) const
{
    // Records are compared by address, so a copy of a slot's record gives -1, as null does.
    for (int i = 0; i < MaxSlots; ++i)
        if (player == &Net.Block.Slots[i])
            return i;
    return -1;
}

int32_t GTacticalLink::PlayerSlot(const GPlayerRecord* player) const
{
    // The slot is the player's race, not his index in Block.Slots.
    return player && player->PlayerId && player->Race > 0 ? player->Race : -1;
}

int32_t GTacticalLink::SlotOfPlayer(uint32_t playerId) const
{
    const int i = Net.FindPlayerIndex(playerId);
    return i < 0 ? -1 : PlayerSlot(&Net.Block.Slots[i]);
}

GPlayerRecord* GTacticalLink::FindPlayer(uint32_t playerId) const
{
    // Id 0 means nobody and is not looked up, so it cannot match a slot that holds 0.
    const int i = playerId ? Net.FindPlayerIndex(playerId) : -1;
    return i < 0 ? nullptr : &Net.Block.Slots[i];
}

bool GTacticalLink::TeamCommandPanel(const GTeamDef* team) const { return team && team->CommandPanel != 0; }

void GTacticalLink::AddScore(GPlayerRecord* player, float points, int32_t kills)
{
    // A NaN or infinity added once would spoil Gain for all later sums.
    if (!player || !std::isfinite(points))
        return;
    player->Gain += points;
    player->Kills += kills;
    if (GTeamDef* team = PlayerTeam(player)) {
        team->Gain += points;
        team->Kills += kills;
    }
}

void GTacticalLink::ReleasePlayerShip(TShip* ship, bool jumped)
{
    if (Net.IsServerSession())
        Net.ReleaseShip(ship, jumped, false);
}
