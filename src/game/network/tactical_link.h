#pragma once
// The running session as the battle sees it (TacticalSession): the session registers one while it
// exists, and the battle's replicated changes and requests go through it into the session's sends.
#include "tactical/net/tactical_session.h"

class GNetBase;

class GTacticalLink : public TacticalSession {
public:
    explicit GTacticalLink(GNetBase& net) : Net(net) { }

    bool IsServer() const override;
    bool IsClient() const override;
    void SendToPlayer(uint32_t player, const uint8_t* data, size_t size, bool reliable) override;
    void SendToServer(const uint8_t* data, size_t size, bool reliable) override;
    uint32_t LocalPlayerId() const override;
    int32_t LocalPlayerSlot() const override;
    uint32_t PlayerId(const GPlayerRecord* player) const override;
    int32_t PlayerTeamNumber(const GPlayerRecord* player) const override;
    GTeamDef* PlayerTeam(const GPlayerRecord* player) const override;
    int32_t PlayerIndex(const GPlayerRecord* player) const override;
    int32_t PlayerSlot(const GPlayerRecord* player) const override;
    int32_t SlotOfPlayer(uint32_t playerId) const override;
    GPlayerRecord* FindPlayer(uint32_t playerId) const override;
    bool TeamCommandPanel(const GTeamDef* team) const override;
    void AddScore(GPlayerRecord* player, float points, int32_t kills) override;
    void ReleasePlayerShip(TShip* ship, bool jumped) override;

private:
    GNetBase& Net;
};
