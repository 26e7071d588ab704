#pragma once
// A network session for the tactical tests: a server or a client that records what it sends, with
// player records and teams made by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tactical/net/message_kinds.h"
#include "tactical/net/tactical_session.h"

struct FakePlayer {
    uint32_t Id = 0;
    int32_t Team = 0;  // team number, 0 for none
    int32_t Index = -1;
    int32_t Slot = -1;
    bool CommandPanel = true;  // of the player's team
};

struct SentMessage {
    uint32_t Player;  // 0: every player; ToServer: to the server
    std::vector<uint8_t> Bytes;
    uint16_t Type() const { return uint16_t(Bytes[0] | (Bytes[1] << 8)); }
};
inline constexpr uint32_t ToServer = 0xFFFFFFFFu;

class FakeSession : public TacticalSession {
public:
    explicit FakeSession(bool server) : Server(server) { TacticalNet = this; }
    ~FakeSession() override
    {
        if (TacticalNet == this)
            TacticalNet = nullptr;
    }

    static GPlayerRecord* Record(FakePlayer& p) { return reinterpret_cast<GPlayerRecord*>(&p); }
    static const FakePlayer* Of(const GPlayerRecord* r) { return reinterpret_cast<const FakePlayer*>(r); }

    bool IsServer() const override { return Server; }
    bool IsClient() const override { return !Server; }
    void SendToPlayer(uint32_t player, const uint8_t* data, size_t size, bool) override
    {
        CheckKind(data, size, false);
        Sent.push_back({player, std::vector<uint8_t>(data, data + size)});
    }
    void SendToServer(const uint8_t* data, size_t size, bool) override
    {
        CheckKind(data, size, true);
        Sent.push_back({ToServer, std::vector<uint8_t>(data, data + size)});
    }
    // Every message a writer of the battle sends is a kind of the table, of the table's size and
    // travelling the table's way: what the writer writes is what the other side's reader takes.
    static void CheckKind(const uint8_t* data, size_t size, bool toServer)
    {
        const uint16_t type = size >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
        const MessageKind* kind = FindMessageKind(type);
        if (!kind) {
            ADD_FAILURE() << "message " << type << " is no kind of the table";
            return;
        }
        if (kind->Size != 0 && kind->Size != size)
            ADD_FAILURE() << "message " << type << " written with " << size << " bytes, the table says " << kind->Size;
        if (!(toServer ? TravelsToServer(type) : TravelsToClient(type)))
            ADD_FAILURE() << "message " << type << " written " << (toServer ? "to the server" : "to the clients")
                          << ", the table says it does not travel that way";
    }
    uint32_t LocalPlayerId() const override { return LocalId; }
    int32_t LocalPlayerSlot() const override { return LocalSlot; }
    uint32_t PlayerId(const GPlayerRecord* p) const override { return p ? Of(p)->Id : 0; }
    int32_t PlayerTeamNumber(const GPlayerRecord* p) const override { return p ? Of(p)->Team : 0; }
    GTeamDef* PlayerTeam(const GPlayerRecord* p) const override
    {
        return p && Of(p)->Team ? reinterpret_cast<GTeamDef*>(const_cast<FakePlayer*>(Of(p))) : nullptr;
    }
    int32_t PlayerIndex(const GPlayerRecord* p) const override { return p ? Of(p)->Index : -1; }
    int32_t PlayerSlot(const GPlayerRecord* p) const override { return p ? Of(p)->Slot : -1; }
    int32_t SlotOfPlayer(uint32_t) const override { return -1; }
    GPlayerRecord* FindPlayer(uint32_t id) const override
    {
        for (FakePlayer* p : Players)
            if (p->Id == id)
                return Record(*p);
        return nullptr;
    }
    bool TeamCommandPanel(const GTeamDef* team) const override
    {
        return !team || reinterpret_cast<const FakePlayer*>(team)->CommandPanel;
    }
    void AddScore(GPlayerRecord* player, float points, int32_t kills) override
    {
        Scores.push_back({player ? Of(player)->Id : 0u, points, kills});
    }

    // The messages of a type sent so far.
    std::vector<SentMessage> OfType(uint16_t type) const
    {
        std::vector<SentMessage> found;
        for (const SentMessage& m : Sent)
            if (m.Type() == type)
                found.push_back(m);
        return found;
    }

    bool Server;
    uint32_t LocalId = 1;
    int32_t LocalSlot = 0;
    std::vector<SentMessage> Sent;
    std::vector<FakePlayer*> Players;  // the players FindPlayer knows
    // The score records given: the player's identifier (0 for none), the points and the kills.
    struct Score {
        uint32_t Player;
        float Points;
        int32_t Kills;
        bool operator==(const Score&) const = default;
    };
    std::vector<Score> Scores;
};
