#pragma once
// The battle's messages from the server that a client applies to its copy of the battle: crafts and
// squadrons, warnings, jumps, gate formations and boats. Each is checked against its size and its
// objects by the reader it goes to; a message that is not one of these is left to others.
#include <cstddef>
#include <cstdint>

class TScene;
class TShip;

// True when the message was one of the battle's and its reader took it; false for another type,
// a refused message or no battle.
bool ApplyBattleMessage(TScene* scene, const uint8_t* message, size_t size);

// A spawned ship (3002): a navigation point or a sensor marker, known to every race (slot 255) or to
// one. From the server (fromClient false) a client makes it with the server's number, once. From a
// client (fromClient true) the server takes only a request (number 0) for the sender's own race
// slot, makes the ship and replicates it to everybody. False when the message is refused; made (when
// given) receives the ship made for a client's request.
bool ApplySpawnMessage(TScene* scene, const uint8_t* message, size_t size, bool fromClient, int32_t senderSlot,
                       TShip** made = nullptr);
