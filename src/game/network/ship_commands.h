#pragma once
// Orders to ships and devices over the network (message types 3003 to 3120, and a client's HUD group,
// 2060). Only the server
// simulates: a client's order goes to the server, which applies it through the same setter the local
// player's input calls and whose broadcast then makes every client apply it too. The server takes an
// order only for a ship of the player who sent it (or a device on such a ship); a device mark names
// the sender's own marking slot, and a removal (3003) may also name a navigation point he placed.
#include <cstddef>
#include <cstdint>
#include <functional>

class TScene;
class TShip;

enum class CommandOutcome {
    Applied,
    NotCommand,  // not one of the command types: another reader's
    Malformed,  // wrong size, a value out of range, or a type that does not travel this way
    NotOwned,  // an order for a ship that is not the sender's (any more), or another's navigation point
    Unknown,  // an object that does not exist (any more): dropped without effect
};

// Who sent an order. A server fills in the client player's rule; a client applies the server's
// broadcasts as they come (Server true).
struct CommandSender {
    bool Server = true;
    uint32_t Player = 0;  // the client player (on a server)
    int32_t MarkingSlot = -1;  // the race slot the client player marks devices with (-1 none)
    int32_t Race = -1;  // the client player's race, whose HUD groups it sets (-1: not in the battle)
    // Whether the client player placed the ship (a navigation point, which belongs to no player): he
    // may remove it. None: he placed nothing.
    std::function<bool(const TShip*)> Placed{};
};

CommandOutcome ApplyShipCommand(TScene* scene, const uint8_t* message, size_t size, const CommandSender& sender);
