#pragma once
// Every message kind of the network session in one table: its type, its size on the wire, the way it
// travels and the reader that takes it. The session's direction filter and every reader's size check
// are made from this table, so a kind that one side writes is a kind the other side reads at the same
// size. The writers are the tactical classes and session code that cause each message; each reader
// family below names the function that applies it.
#include <cstddef>
#include <cstdint>
#include <span>

enum class MessageWay : uint8_t {
    Local,  // queued by this machine's own session handlers only, never taken from the wire
    ToClient,  // server to client
    ToServer,  // client to server
    Both,
};

enum class MessageReader : uint8_t {
    Session,  // the session's own messages (GClient::ApplyMessage, the server's session handlers)
    Order,  // orders to ships and devices (ApplyShipCommand)
    Replica,  // the battle's replicated ships and devices (ApplyReplication)
    Motion,  // a ship's motion and movement orders (ApplyShipMotion, through ApplyReplication)
    Battle,  // the battle's other events (ApplyBattleMessage)
    Spawn,  // a spawned ship: a navigation point or a marker (ApplySpawnMessage)
};

struct MessageKind {
    uint16_t Type;
    uint16_t Size;  // bytes with the type; 0: a kind of variable size, which its reader checks
    MessageWay Way;
    MessageReader Reader;
};

std::span<const MessageKind> MessageKinds();
// The kind of a type; none for a type the network does not know.
const MessageKind* FindMessageKind(uint16_t type);
// The size of a type read by that reader (0 when the type is not that reader's or has no fixed size).
size_t MessageKindSize(uint16_t type, MessageReader reader);
// Whether a type may be taken from the wire by a server (from a client) or by a client (from the server).
bool TravelsToServer(uint16_t type);
bool TravelsToClient(uint16_t type);
