#pragma once
// What a server tells its clients about a ship beyond its creation, and how a client applies it: the
// full state that brings a joining player's copy of the ship up to date, the once-a-second refresh
// (hull damage, shield integrity, a craft's position, the full motion state of the ship the scene's
// cursor stands on), the movement orders whenever they change, and the motion messages a client
// applies to its own copy. The senders do nothing unless this machine is the server of a session.
#include <cstddef>
#include <cstdint>

#include "basic/math/vector.h"

class PtrList;
struct SmoothMover;
class TScene;
class TShip;

// After the ship's creation message, to one player (0: every player): its motion and movement
// orders, behaviour, energy level, flak targets, shield integrity, hull damage, what the player's
// race knows of the ship, the energy groups, the player command, its behaviour and forbid flags, the
// model parts scripts have played, every device's state, and last the speed.
void SendShipFullState(TShip* ship, uint32_t player);
// A craft that a joining player must see, to that player: its launching weapon, number, docking
// state, place and rounds (1062), then its hull damage, range behaviour, jink and devices.
void SendCraftCreate(TShip* craft, uint32_t player);
// A boat, transport or crew craft that set out from a ship toward another (from nowhere to the ship
// when there is no other), to every player: the launch (1271), then the craft's device list (1090 each),
// by which a client's copy makes the same craft under the same numbers.
void SendBoatLaunch(const TShip* ship, const TShip* target, int32_t boatClass, const TShip* boat);
// The ship's complete motion (1211), or for a drifting ship its universe position and orientation
// (1121), to one player or to all.
void SendShipMotion(const TShip* ship, uint32_t player);
// The ship's range behaviour (1200), to one player or to all.
void SendRangeBehaviour(const TShip* ship, uint32_t player = 0);
// The ship's movement orders: to one player all of them; to every player (0) only when they
// differ from those last sent to everybody (an emptied list once, as 1122).
void SendShipClosings(TShip* ship, uint32_t player);
// A server's step for one ship on the once-a-second cursor tick: the hull damage and the shield
// integrity when they changed (the marks are cleared), a free craft's flight position, and the
// motion of the ship the scene's cursor stands on.
void RefreshShipState(TShip* ship);

// The size of a ship motion message on the wire (0: not one of them): 1112, 1120, 1121, 1122-1125,
// 1200, 1201, 1210, 1211, 1220.
size_t ShipMotionSize(uint16_t type);
// A client applies a motion message of the right size to its copy of the ship; false (nothing
// changed) when a value is out of range or not a number.
bool ApplyShipMotion(TShip* ship, const uint8_t* message, size_t size);
// The deviation mover returns to rest from its roll brought into [-pi, pi), keeping its velocity and
// acceleration: the server's step and a client's copy of it (1220 without angles) do the same.
void SettleDeviation(SmoothMover& deviation);
// A client's frame step: the movers close the gap to the last full motion state from the server.
void StepMotionCorrection(TShip* ship, float dt);

// Ships that jump in together around a point facing a direction: each one waiting outside the
// battle enters it, and they come in as one formation through a gate at the place. Server and
// client build the same formation from the same message.
bool JumpInFormation(TScene* scene, const PtrList& ships, const Vec3& position, const Vec3& facing);
