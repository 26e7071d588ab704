#pragma once
// TacticalSession: what the battle asks of a running network session. The tactical simulation sits
// below the game flow, so it declares this interface and the game's network code implements it; the
// session registers itself in TacticalNet for as long as it runs. Without a session (single play) the
// replicated setters apply their changes locally and send nothing.
//
// Messages are built with TacticalMessage: the 16-bit message type, then (for object messages) the
// object's 16-bit network number, then packed little-endian fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class cScriptObject;
class TShip;
// The game's records of a connected player and of a team definition; the tactical simulation only
// holds pointers to them and asks the session about them.
class GPlayerRecord;
class GTeamDef;

class TacticalSession {
public:
    virtual ~TacticalSession() = default;

    virtual bool IsServer() const = 0;
    virtual bool IsClient() const = 0;
    // A server sends to every client (player 0) or to one player.
    virtual void SendToPlayer(uint32_t player, const uint8_t* data, size_t size, bool reliable) = 0;
    // A client sends a request to the server.
    virtual void SendToServer(const uint8_t* data, size_t size, bool reliable) = 0;

    // The local player's identifier and race slot (-1 when it has none).
    virtual uint32_t LocalPlayerId() const = 0;
    virtual int32_t LocalPlayerSlot() const = 0;

    // About a player record: its identifier, team number (0 for none), team definition, index in the
    // session's player table (-1 for none) and race slot (-1 for none).
    virtual uint32_t PlayerId(const GPlayerRecord* player) const = 0;
    virtual int32_t PlayerTeamNumber(const GPlayerRecord* player) const = 0;
    virtual GTeamDef* PlayerTeam(const GPlayerRecord* player) const = 0;
    virtual int32_t PlayerIndex(const GPlayerRecord* player) const = 0;
    virtual int32_t PlayerSlot(const GPlayerRecord* player) const = 0;
    // The race slot of the player with that identifier (-1 for none).
    virtual int32_t SlotOfPlayer(uint32_t playerId) const = 0;
    // The record of the connected player with that identifier, none when there is none.
    virtual GPlayerRecord* FindPlayer(uint32_t playerId) const
    {
        (void)playerId;
        return nullptr;
    }
    // The team's "CommandPanel" option.
    virtual bool TeamCommandPanel(const GTeamDef* team) const = 0;
    // A server's score records: the points (negative for a loss) and kills go to the player record
    // and to its team's. A session without records ignores them.
    virtual void AddScore(GPlayerRecord* player, float points, int32_t kills)
    {
        (void)player;
        (void)points;
        (void)kills;
    }
    // A server: a player's ship leaves the battle on its own (destroyed, exploded, jumped or run
    // away); the session gives its value back by the team's rules and unbinds it from the player.
    virtual void ReleasePlayerShip(TShip* ship, bool jumped)
    {
        (void)ship;
        (void)jumped;
    }
};

// The running session, or none in single play.
extern TacticalSession* TacticalNet;

inline bool NetIsServer() { return TacticalNet && TacticalNet->IsServer(); }
inline bool NetIsClient() { return TacticalNet && TacticalNet->IsClient(); }
// A replicated setter applies its change unless this is a client and the call is a request.
inline bool NetApplies(bool request) { return !(request && NetIsClient()); }

// The 16-bit network number of a script object: the low 16 bits of its script ID (0 for none).
uint16_t NetNumber(const cScriptObject* object);

// Fields of a received message at a byte offset (the caller has checked the message's size).
inline uint16_t WireU16(const uint8_t* m, size_t at) { return uint16_t(m[at] | m[at + 1] << 8); }
inline uint32_t WireU32(const uint8_t* m, size_t at)
{
    return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}
// A float that must be a number: false for an infinity or a NaN.
bool WireFloat(const uint8_t* m, size_t at, float& out);

// A message being built: the fields are appended packed and little-endian.
class TacticalMessage {
public:
    explicit TacticalMessage(uint16_t type);
    TacticalMessage(uint16_t type, const cScriptObject* object);

    TacticalMessage& U8(uint8_t v);
    TacticalMessage& U16(uint16_t v);
    TacticalMessage& U32(uint32_t v);
    TacticalMessage& F32(float v);
    TacticalMessage& Object(const cScriptObject* object) { return U16(NetNumber(object)); }
    // The text zero-terminated in a field of that width (cut to width - 1 characters).
    TacticalMessage& Text(const std::string& text, size_t field);

    // The replicated setters' rule: a server broadcasts, a client with request set sends to the server.
    void Replicate(bool request, bool reliable = true) const;
    // Only a server sends: to every player (player 0) or to one.
    void ServerSend(uint32_t player = 0, bool reliable = true) const;

    const std::vector<uint8_t>& Bytes() const { return Data; }

private:
    std::vector<uint8_t> Data;
};
