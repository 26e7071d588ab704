/*
 * Carries the state of ships and small craft from the server to the clients, and applies the
 * motion part of it on the receiving side. The send functions do nothing unless this machine is
 * the server; they go either to one player or, with player 0, to no player in particular.
 * RefreshShipState sends changes while the battle runs, and SendShipFullState and SendCraftCreate
 * describe a whole ship or craft. ApplyShipMotion checks a message's size against the message
 * table, decodes it and writes the ship. For message 1211 it leaves a visual offset, which
 * StepMotionCorrection must then work off step by step.
 */
#include "tactical/net/ship_replication.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "basic/core/ptr_list.h"
#include "engine/scene/smooth_mover.h"
#include "script/core/script_object.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/fleet/transit_order.h"
#include "tactical/net/message_kinds.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

// Bytes of one mover's snapshot on the wire: start position, velocity and acceleration, target
// position (three floats each), duration, time (floats) and the moving flag (a byte).
constexpr size_t MoverBytes = 57;

// Reads three consecutive floats, 12 bytes from the given offset. It stops at the first component
// that WireFloat refuses, so the output may be half written on failure; callers therefore read
// into locals and touch the ship only after all reads have succeeded.
bool VecAt(const uint8_t* m, size_t at, Vec3& out)
{
    return WireFloat(m, at, out.x) && WireFloat(m, at + 4, out.y) && WireFloat(m, at + 8, out.z);
}

// Returns the message so that a vector can stand in the middle of a chain of writes.
TacticalMessage& Vector(TacticalMessage& w, const Vec3& v) { return w.F32(v.x).F32(v.y).F32(v.z); }

// Appends one mover in the order that ReadMover expects: four vectors (48 bytes), two floats (8)
// and the flag (1), together MoverBytes. A change of order or width here has to be made in
// ReadMover, in MoverBytes and in the size of 1211 in the message table as well.
void WriteMover(TacticalMessage& w, const SmoothMover& mover)
{
    MoverState s;
    s.Capture(mover);
    Vector(w, s.StartPos);
    Vector(w, s.StartVel);
    Vector(w, s.StartAcc);
    Vector(w, s.TargetPos);
    w.F32(s.Duration).F32(s.Time).U8(s.Moving ? 1 : 0);
}

// Decodes one mover that starts at the given offset. It does no bounds check of its own, so the
// caller must have made sure that MoverBytes bytes follow.
bool ReadMover(const uint8_t* m, size_t at, MoverState& s)
{
    if (!VecAt(m, at, s.StartPos) || !VecAt(m, at + 12, s.StartVel) || !VecAt(m, at + 24, s.StartAcc) ||
        !VecAt(m, at + 36, s.TargetPos) || !WireFloat(m, at + 48, s.Duration) || !WireFloat(m, at + 52, s.Time))
        return false;
    // A flag other than 0 or 1 or a negative time makes the whole message invalid, before any
    // mover has been restored from it.
    if (m[at + 56] > 1 || s.Duration < 0.0f || s.Time < 0.0f)
        return false;
    s.Moving = m[at + 56] != 0;
    return true;
}

// The ship's player command as the command message carries it: the target's network number (the
// low 16 bits of the ship's "commandTarget"), the command's name and the group's race and index
// (255 without a group).
void SendPlayerCommand(const TShip* ship, uint32_t player)
{
    // The ship must have a PlayerCommand, since its name is read without a check;
    // SendShipFullState tests this before the call. The target stays 0 if GetVar does not fill it
    // in.
    float target = 0.0f;
    const_cast<TShip*>(ship)->GetVar("commandTarget", target);
    const TGroup* group = ship->PlayerCommandGroup;
    // The variable is a float whose bits, not whose numeric value, hold the number, hence the
    // bit_cast before the low 16 bits are taken. The payload is 2 + 31 + 1 + 1 bytes, which with
    // the 4 leading bytes gives the 39 of the table.
    TacticalMessage(3110, ship)
        .U16(uint16_t(std::bit_cast<uint32_t>(target) & 0xFFFF))
        .Text(ship->PlayerCommand->Name(), 31)
        .U8(group ? uint8_t(group->RaceIndex) : 255)
        .U8(group ? uint8_t(group->GroupIndex) : 0)
        .ServerSend(player);
}

// Compares field by field and exactly, with the ship and the territory centre compared as
// pointers. SendShipClosings uses it to tell whether the list differs from the one sent last.
bool SameClosing(const ClosingRule& a, const ClosingRule& b)
{
    return a.Mode == b.Mode && a.Strength == b.Strength && a.TerrCenter == b.TerrCenter &&
           a.TerrMinRad == b.TerrMinRad && a.TerrMaxRad == b.TerrMaxRad && a.AbsPos == b.AbsPos && a.Ship == b.Ship &&
           a.Range == b.Range;
}

// Sends one rule of the list. The mode picks the message, because each of the three carries only
// the fields its modes use: 1125 a territory with its radii, 1124 a fixed position, 1123 a ship
// and a range. ApplyClosing accepts a mode only in the message chosen here, so a new mode needs
// both places changed.
void SendClosing(const TShip* ship, int32_t i, const ClosingRule& c, uint32_t player)
{
    if (c.Mode == 1 || c.Mode == 6) {
        TacticalMessage(1125, ship)
            .U8(uint8_t(i))
            .U8(uint8_t(c.Mode))
            .F32(c.Strength)
            .U32(c.TerrCenter ? c.TerrCenter->Id() : 0)
            .F32(c.TerrMinRad)
            .F32(c.TerrMaxRad)
            .ServerSend(player);
    } else if (c.Mode == 5) {
        TacticalMessage w(1124, ship);
        w.U8(uint8_t(i)).F32(c.Strength);
        Vector(w, c.AbsPos).ServerSend(player);
    } else {
        TacticalMessage(1123, ship)
            .U8(uint8_t(i))
            .U8(uint8_t(c.Mode))
            .F32(c.Strength)
            .Object(c.Ship)
            .U8(uint8_t(c.Range))
            .ServerSend(player);
    }
}

// A movement order from the server at index i (1123 to 1125); index 0 starts a new list.
bool ApplyClosing(TShip* ship, uint16_t type, const uint8_t* m)
{
    // The index is checked first because it later addresses the fixed Closings array. The rule is
    // built in a local, so a message refused halfway leaves the ship's list as it was.
    const uint8_t i = m[4];
    if (i >= MaxClosingRules)
        return false;
    ClosingRule c;
    if (type == 1123) {
        c.Mode = m[5];
        if (c.Mode > 6 || c.Mode == 1 || c.Mode == 5 || c.Mode == 6 || !WireFloat(m, 6, c.Strength))
            return false;
        // Number 0 means that the rule has no target ship. A number other than 0 that does not
        // lead to a ship refuses the message, so a rule is not stored with its target silently
        // lost.
        const uint16_t target = WireU16(m, 10);
        cScriptObject* o = SceneObjectByNet(ship->Scene, target);
        c.Ship = o ? o->AsShip() : nullptr;
        if (target != 0 && !c.Ship)
            return false;
        c.Range = m[12];
    } else if (type == 1124) {
        c.Mode = 5;
        if (!WireFloat(m, 5, c.Strength) || !VecAt(m, 9, c.AbsPos))
            return false;
    } else {
        c.Mode = m[5];
        if ((c.Mode != 1 && c.Mode != 6) || !WireFloat(m, 6, c.Strength) || !WireFloat(m, 14, c.TerrMinRad) ||
            !WireFloat(m, 18, c.TerrMaxRad))
            return false;
        // The same distinction as for ships: id 0 is a rule without a centre, while an unknown id
        // is an error.
        const uint32_t id = WireU32(m, 10);
        c.TerrCenter = id ? cScriptObject::FromId(id) : nullptr;
        if (id != 0 && !c.TerrCenter)
            return false;
    }
    // A rule at an index past the count sets the count to index + 1; the rules between that this
    // copy never received stay empty.
    if (i == 0)
        for (ClosingRule& r : ship->State.Closings)
            r = ClosingRule{};
    // With a count of 1 and a rule arriving at index 3, slots 1 and 2 are emptied here, so that
    // leftovers of an earlier, longer list do not come back to life.
    for (int32_t j = ship->State.ClosingCount; j < int32_t(i); ++j)
        ship->State.Closings[j] = ClosingRule{};
    ship->State.Closings[i] = c;
    // The count follows the latest index, downwards too. A list sent in order from 0 thus ends
    // with the right count: after rules 0 and 1 it is 2, even if the previous list had three.
    ship->State.ClosingCount = i + 1;
    return true;
}

// 1211: the server's motion state. The movers take the server's moves, but what is shown does not
// jump: each mover is shifted back by the difference and the correction velocities take that offset
// away over one second. The offsets of the angle movers take the shorter way round.
bool ApplyPosition(TShip* ship, const uint8_t* m)
{
    // Everything is decoded before the ship is changed. The layout is the path position at 4, the
    // movers at 16, 73 and 130, and RotOrgZ at 187, which ends the message at 191 bytes.
    Vec3 path;
    MoverState states[3];
    float rotOrgZ = 0.0f;
    if (!VecAt(m, 4, path) || !WireFloat(m, 187, rotOrgZ))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!ReadMover(m, 16 + MoverBytes * size_t(i), states[i]))
            return false;
    if (ship->JumpGate)
        return true;  // a ship passing a gate goes with its formation
    // Unlike the movers, the path position takes the server's value at once. The correction time
    // starts again at a full second even if an earlier correction is still running; what was left
    // of that one is part of the shown positions read below, so it is not lost.
    ship->AttPos.Position = path;
    ship->CorrectionTime = 1.0f;
    SmoothMover* movers[3] = {&ship->MvPos, &ship->MvRotOrg, &ship->MvRotDev};
    for (int i = 0; i < 3; ++i) {
        // Example for the position mover: shown x is 10 and the server's is 4. The offset is 6,
        // Shift puts the mover back to 10, and the correction velocity is -6 per second, so after
        // one second of steps it stands where the server's move puts it. The shown position must
        // be read before Restore replaces it.
        const Vec3 before = movers[i]->Pos;
        movers[i]->Restore(states[i]);
        Vec3 offset = before - movers[i]->Pos;
        if (i > 0)
            AddAngles(offset, before, movers[i]->Pos * -1.0f);
        movers[i]->Shift(offset);
        ship->CorrectionVel[i] = offset * (-1.0f / ship->CorrectionTime);
    }
    ship->RotOrgZ = rotOrgZ;
    ship->ApplyMovers();
    return true;
}

}  // namespace

// Sends message 1200, whose 24 bytes ApplyShipMotion reads at fixed offsets: mode at 4, ship at 5,
// range at 7, centre at 8 and RotOrgZ at 20.
void SendRangeBehaviour(const TShip* ship, uint32_t player)
{
    if (!NetIsServer() || !ship)
        return;
    // Without a behaviour the message keeps its size; its values are zero.
    const bool on = ship->RBehav != 0;
    TacticalMessage w(1200, ship);
    w.U8(uint8_t(ship->RBehav)).Object(on ? ship->RBehShip : nullptr).U8(on ? uint8_t(ship->RBehRange) : 0);
    Vector(w, on ? ship->RBehCenter : Vec3{}).F32(on ? ship->RotOrgZ : 0.0f).ServerSend(player);
}

// Sends where a ship is and how it moves. A drifting ship needs only its position and orientation
// (1121); the others send the path position and all three movers (1211), so that the receiver can
// continue the same moves.
void SendShipMotion(const TShip* ship, uint32_t player)
{
    if (!NetIsServer() || !ship || !ship->UShipPtr)
        return;
    if (ship->State.Drifting) {
        const UShip& u = *ship->UShipPtr;
        TacticalMessage w(1121, ship);
        Vector(w, u.Position).F32(u.Orientation[0]).F32(u.Orientation[1]).F32(u.Orientation[2]).ServerSend(player);
        return;
    }
    TacticalMessage w(1211, ship);
    Vector(w, ship->AttPos.Position);
    WriteMover(w, ship->MvPos);
    WriteMover(w, ship->MvRotOrg);
    WriteMover(w, ship->MvRotDev);
    w.F32(ship->RotOrgZ).ServerSend(player);
}

// Sends the list of movement orders. With player 0 it is compared with the list sent last and
// skipped when nothing changed; a named player gets it regardless, and the remembered list is then
// left alone, because the others have not received anything.
void SendShipClosings(TShip* ship, uint32_t player)
{
    if (!NetIsServer() || !ship)
        return;
    const int32_t count = std::clamp(ship->State.ClosingCount, 0, MaxClosingRules);
    // An empty list has no rule at index 0 to restart the receiver's list, so it needs its own
    // message, 1122. It goes out once, when the list sent before was not empty; a named player
    // gets nothing.
    if (count == 0) {
        if (player == 0 && ship->SentClosingCount != 0) {
            TacticalMessage(1122, ship).ServerSend();
            ship->SentClosingCount = 0;
        }
        return;
    }
    if (player == 0 && count == ship->SentClosingCount) {
        bool same = true;
        for (int32_t i = 0; i < count && same; ++i)
            same = SameClosing(ship->State.Closings[i], ship->SentClosings[i]);
        if (same)
            return;
    }
    // The rules must go in ascending order: index 0 clears the receiver's list and each later
    // index extends its count.
    for (int32_t i = 0; i < count; ++i)
        SendClosing(ship, i, ship->State.Closings[i], player);
    if (player == 0) {
        ship->SentClosingCount = count;
        for (int32_t i = 0; i < count; ++i)
            ship->SentClosings[i] = ship->State.Closings[i];
    }
}

// Describes a whole ship to a player. Many values are sent only when they differ from a resting
// value, such as 1 for FullCap, 7 for FlakTargets or 0 for hull damage, so the result is complete
// only for a copy that starts out with those values.
void SendShipFullState(TShip* ship, uint32_t player)
{
    if (!NetIsServer() || !ship || !ship->UShipPtr)
        return;
    const UShip& u = *ship->UShipPtr;
    SendShipMotion(ship, player);
    // The movement orders are left out for a drifting ship.
    if (!ship->State.Drifting)
        SendShipClosings(ship, player);
    if (u.Behaviour != 0)
        TacticalMessage(1110, ship).U8(uint8_t(u.Behaviour)).ServerSend(player);
    if (ship->Energy.FullCap < 1.0f)
        TacticalMessage(1130, ship).F32(ship->Energy.FullCap).ServerSend(player);
    if (ship->FlakTargets != 7)
        TacticalMessage(1224, ship).U8(uint8_t(ship->FlakTargets)).ServerSend(player);
    if (ship->ShieldDevice && ship->ShieldDevice->Integrity > 0.0f)
        TacticalMessage(1140, ship).F32(ship->ShieldDevice->Integrity).ServerSend(player);
    if (u.HullDamage > 0.0f)
        TacticalMessage(1160, ship).F32(u.HullDamage).ServerSend(player);
    if (ship->RBehav != 0)
        SendRangeBehaviour(ship, player);
    if (ship->JinkPhase != 0) {
        TacticalMessage w(1201, ship);
        w.U8(ship->JinkPhase);
        Vector(w, ship->AttPos.BaseVelocity).ServerSend(player);
    }
    // What the player's race knows of a ship of another race.
    const int32_t race = player ? TacticalNet->SlotOfPlayer(player) : -1;
    // Only a named player has a race slot to look up; with player 0 the race is -1 and this block
    // is skipped. It is also skipped for the ship's own race, and the range check protects the
    // arrays indexed by race.
    if (race >= 0 && race < RaceCount && race != ship->RaceIndex()) {
        if (ship->Detected[race])
            TacticalMessage(1230, ship)
                .U8(uint8_t(race))
                .U8(ship->Detected[race])
                .U8(uint8_t(ship->Letters[race]))
                .ServerSend(player);
        if (ship->Identified[race] > 0)
            TacticalMessage(1240, ship).U8(uint8_t(race)).U8(uint8_t(ship->Identified[race])).ServerSend(player);
        if (ship->Scanned[race])
            TacticalMessage(1250, ship).U8(uint8_t(race)).U8(1).ServerSend(player);
    }
    // Starts at group 1, so group 0 is not sent.
    for (int32_t group = 1; group < EnergyGroupCount; ++group)
        if (ship->Energy.ConsumptionType[group] != 0)
            TacticalMessage(3010, ship)
                .U8(uint8_t(group))
                .U8(uint8_t(ship->Energy.ConsumptionType[group]))
                .ServerSend(player);
    if (ship->AIUnit) {
        if (ship->Order && ship->PlayerCommand)
            SendPlayerCommand(ship, player);
        if (ship->PlayerCommandBehaviour != 1)
            TacticalMessage(3111, ship).U16(uint16_t(ship->PlayerCommandBehaviour)).ServerSend(player);
        for (int32_t i = 0; i < 2; ++i)
            if (ship->Forbid[i] == 0)
                TacticalMessage(3120, ship).U8(uint8_t(i)).U8(0).ServerSend(player);
    }
    // The model parts that scripts have played on the ship, in the order they were first played.
    for (const TShip::ScriptPartState& part : ship->ScriptPartStates)
        TacticalMessage(1082, ship).Text(part.Name, 51).U8(part.On).ServerSend(player);
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        d->SendStateTo(player);
    // The speed goes last, always: a client that installs the devices engages its fastest engine at
    // full speed, which the server's speed then replaces.
    TacticalMessage(3020, ship).F32(ship->SpeedFactor).ServerSend(player);
}

// Announces a craft to the clients. The message is addressed to the weapon that launched it and
// carries the craft as a value; the messages after it are addressed to the craft itself, which is
// why the creation goes first. A craft without a shot, or whose shot has no weapon, is not sent.
void SendCraftCreate(TShip* craft, uint32_t player)
{
    const TShot* shot = craft ? craft->CarrierShot : nullptr;
    if (!NetIsServer() || !shot || !shot->Weapon || !craft->UShipPtr)
        return;
    const UShip& u = *craft->UShipPtr;
    const ShipState& st = craft->State;
    TShip* dock = st.DockTarget;
    // The guide index is used only if it lies within the dock's guides. Otherwise both guide bytes
    // go out as 0, and the Guides array is not touched.
    const bool guided = dock && st.DockGuide >= 0 && st.DockGuide < dock->GuideCount;
    TacticalMessage w(1062, shot->Weapon);
    w.Object(craft)
        .U8(craft->SObject::Enabled ? 1 : 0)
        .U8(uint8_t(st.Docking))
        .Object(dock)
        .U8(guided ? uint8_t(st.DockGuide) : 0)
        .U8(guided ? uint8_t(dock->Guides[st.DockGuide].Breached != 0) : 0)
        .U8(st.Launching);
    Vector(w, u.Position);
    w.F32(u.Orientation[0]).F32(u.Orientation[1]).F32(u.Orientation[2]).U32(shot->Count).ServerSend(player);
    if (u.HullDamage > 0.0f)
        TacticalMessage(1160, craft).F32(u.HullDamage).ServerSend(player);
    if (craft->RBehav != 0)
        SendRangeBehaviour(craft, player);
    if (craft->JinkPhase != 0) {
        TacticalMessage m(1201, craft);
        m.U8(craft->JinkPhase);
        Vector(m, craft->AttPos.BaseVelocity).ServerSend(player);
    }
    for (TDevice* d = craft->Devices.First; d; d = d->Next)
        d->SendStateTo(player);
}

// Announces a boat launched from a ship, then gives the network object of each of its devices
// together with the device's place in the list, counted from 0. The order of the device list is
// therefore part of what is sent.
void SendBoatLaunch(const TShip* ship, const TShip* target, int32_t boatClass, const TShip* boat)
{
    if (!NetIsServer() || !ship || !boat)
        return;
    TacticalMessage(1271, ship).Object(target).U16(uint16_t(boatClass)).Object(boat).ServerSend();
    int32_t index = 0;
    for (const TDevice* d = boat->Devices.First; d; d = d->Next, ++index)
        TacticalMessage(1090, boat).U8(uint8_t(index)).Object(d).ServerSend();
}

// Sends what changed on a ship since the last call. The two change flags are cleared here, so a
// change made later has to set them again to be sent; on a machine that is not the server they are
// left as they are.
void RefreshShipState(TShip* ship)
{
    if (!NetIsServer() || !ship || !ship->UShipPtr)
        return;
    if (ship->DamageChanged) {
        ship->DamageChanged = 0;
        TacticalMessage(1160, ship).F32(ship->UShipPtr->HullDamage).ServerSend();
    }
    if (ship->CarrierShot) {
        // A craft's flight position while it is not docked, unreliably: the next second's replaces a
        // lost one. Every craft: a squadron's, a boat without a launcher, and a drain craft, which is
        // docked only in its last stage.
        if (!ship->IsDocked()) {
            TacticalMessage w(1210, ship);
            // Player 0 with false for the second argument is the unreliable send.
            Vector(w, ship->AttPos.Position).ServerSend(0, false);
        }
    } else if (!ship->JumpGate && ship->Scene && ship->Scene->ShipCursor == ship) {
        // Full motion goes out only for the ship at the scene's cursor, which spreads these large
        // messages over several calls. A drifting ship with no velocity and no spin stays where it
        // is, so repeating its position would tell the clients nothing new.
        const bool resting = Vec3IsZero(ship->UShipPtr->ConstVel) && ship->UShipPtr->ConstRot[0] == 0.0f &&
                             ship->UShipPtr->ConstRot[1] == 0.0f && ship->UShipPtr->ConstRot[2] == 0.0f;
        if (!(ship->State.Drifting && resting))
            SendShipMotion(ship, 0);
    }
    if (ship->IntegrityChanged) {
        ship->IntegrityChanged = 0;
        if (ship->ShieldDevice)
            TacticalMessage(1140, ship).F32(ship->ShieldDevice->Integrity).ServerSend();
    }
}

// Gives 0 for a type that is not read as motion, such as 1110, which belongs to another reader.
size_t ShipMotionSize(uint16_t type) { return MessageKindSize(type, MessageReader::Motion); }

// Applies one motion message to a ship and returns false if it is refused. Two bytes are needed to
// read the type; after that the size must match the table exactly, which is what allows the cases
// below to read at fixed offsets. Types of other readers have size 0 here and fail, since the size
// is at least 2.
bool ApplyShipMotion(TShip* ship, const uint8_t* m, size_t size)
{
    if (!ship || !ship->UShipPtr || !m || size < 2)
        return false;
    const uint16_t type = WireU16(m, 0);
    if (size != ShipMotionSize(type))
        return false;
    UShip& u = *ship->UShipPtr;
    switch (type) {
    case 1112: {
        Vec3 position, angles;
        if (!VecAt(m, 4, position) || !VecAt(m, 16, angles))
            return false;
        ship->SetPosition(position, angles);
        return true;
    }
    case 1120: {
        Vec3 velocity, spin;
        if (m[4] > 1 || !VecAt(m, 5, velocity) || !VecAt(m, 17, spin))
            return false;
        // The drift state is switched before the velocities are written, so the message's values
        // are the ones that stand. With flag 0 the velocities are still decoded and can refuse the
        // message, but they are not used.
        ship->SetDrifting(m[4] != 0);
        if (m[4]) {
            u.ConstVel = velocity;
            u.ConstRot[0] = spin.x;
            u.ConstRot[1] = spin.y;
            u.ConstRot[2] = spin.z;
        }
        return true;
    }
    case 1121: {
        Vec3 position, angles;
        if (!VecAt(m, 4, position) || !VecAt(m, 16, angles))
            return false;
        // Written straight into the ship's data, without the gradual correction that 1211 gets.
        u.Position = position;
        u.Orientation[0] = angles.x;
        u.Orientation[1] = angles.y;
        u.Orientation[2] = angles.z;
        return true;
    }
    case 1122:
        for (ClosingRule& r : ship->State.Closings)
            r = ClosingRule{};
        ship->State.ClosingCount = 0;
        return true;
    case 1123:
    case 1124:
    case 1125: return ApplyClosing(ship, type, m);
    case 1200: {
        // Mode 0: no range behaviour, the rest of the message is not read.
        const uint8_t mode = m[4];
        if (mode != 0 && mode != 1 && mode != 2 && mode != 10 && mode != 11)
            return false;
        if (mode == 0) {
            ship->RBehav = 0;
            ship->RBehShip = nullptr;
            return true;
        }
        Vec3 center;
        float rotZ = 0.0f;
        if (!VecAt(m, 8, center) || !WireFloat(m, 20, rotZ))
            return false;
        // An unknown ship number is accepted here and leaves the behaviour without a ship, unlike
        // in ApplyClosing, where it refuses the message.
        cScriptObject* o = SceneObjectByNet(ship->Scene, WireU16(m, 5));
        ship->RBehav = mode;
        ship->RBehShip = o ? o->AsShip() : nullptr;
        ship->RBehRange = m[7];
        ship->RBehCenter = center;
        ship->RotOrgZ = rotZ;
        return true;
    }
    case 1201: {
        Vec3 base;
        if (m[4] > 1 || !VecAt(m, 5, base))
            return false;
        ship->JinkPhase = m[4];
        ship->AttPos.BaseVelocity = base;
        return true;
    }
    case 1210: {
        Vec3 position;
        if (!VecAt(m, 4, position))
            return false;
        ship->AttPos.Position = position;
        return true;
    }
    case 1211: return ApplyPosition(ship, m);
    case 1220: {
        // Flag 1: the deviation mover turns to the three angles. Flag 0: it returns to rest from its
        // roll brought into [-pi, pi) (the angles are not read).
        float accel = 0.0f;
        Vec3 angles;
        // The angles are checked only with flag 1, the one case that uses them.
        if (m[4] > 1 || !WireFloat(m, 5, accel) || accel < 0.0f || (m[4] == 1 && !VecAt(m, 9, angles)))
            return false;
        SmoothMover& dev = ship->MvRotDev;
        dev.Accel = accel;
        if (m[4] == 1) {
            dev.MoveTo(0.0f, angles);
        } else {
            SettleDeviation(dev);
        }
        return true;
    }
    default: return false;
    }
}

// Brings a deviation back to zero by the short way. A roll of 6.5 becomes about 0.217 once the
// full turn of 6.283 is taken out, so the ship does not roll a whole turn back. Only the roll is
// reduced; the other two angles keep their values.
void SettleDeviation(SmoothMover& deviation)
{
    // Velocity and acceleration are read before Set and handed back to it, so the return starts
    // from the present motion, not from a standstill.
    const Vec3 vel = deviation.GetVelocity();
    const Vec3 acc = deviation.GetAcceleration();
    const Vec3 angles{deviation.Pos.x, deviation.Pos.y, std::remainder(deviation.Pos.z, 2.0f * 3.14159265f)};
    deviation.Set(angles, vel, acc);
    deviation.MoveTo(0.0f, {});
}

// Works off the offset that ApplyPosition left on the three movers. It has to be called with the
// elapsed time as the ship moves, otherwise the shown position stays beside the server's. The form
// of the test on dt also turns away a value that is not a number.
void StepMotionCorrection(TShip* ship, float dt)
{
    if (!ship || ship->CorrectionTime <= 0.0f || !(dt > 0.0f))
        return;
    // The last step is cut to the time left: with 0.1 seconds remaining and a dt of 0.25, only 0.1
    // is applied. The steps thus add up to exactly the offset and do not overshoot.
    const float step = std::min(dt, ship->CorrectionTime);
    ship->CorrectionTime -= step;
    ship->MvPos.Shift(ship->CorrectionVel[0] * step);
    ship->MvRotOrg.Shift(ship->CorrectionVel[1] * step);
    ship->MvRotDev.Shift(ship->CorrectionVel[2] * step);
}

// Brings a list of ships into the battle as one formation. Entries without ship data are skipped,
// as are ships that the scene fails to create. The result is false without a scene, when no ship
// is left, or when the formation cannot be made.
bool JumpInFormation(TScene* scene, const PtrList& ships, const Vec3& position, const Vec3& facing)
{
    if (!scene)
        return false;
    PtrList entered;
    for (PtrNode* n = ships.First; n; n = n->Next) {
        auto* s = static_cast<TShip*>(n->Item);
        if (!s || !s->UShipPtr)
            continue;
        // A ship already in the battle only joins the formation.
        if (TShip* t = scene->ActiveShips.Contains(s) ? s : scene->CreateShip(s->UShipPtr, true))
            entered.Add(t);
    }
    // The formation comes in through a gate at the place, its axis along the facing.
    TransitOrder order;
    order.SetValid(true);
    // Turns the facing, expected as a unit vector, into pitch, yaw and a roll of 0: (0, 0, 1)
    // gives no turn and (1, 0, 0) a yaw of a quarter turn. The clamp keeps a y just past 1 through
    // rounding from making asin return no number.
    order.SetPlace(position,
                   Vec3{std::asin(std::fmax(-1.0f, std::fmin(1.0f, facing.y))), std::atan2(facing.x, facing.z), 0.0f});
    const bool formed = entered.First && scene->CreateFormation(entered, &order, 1.0f, false);
    entered.RemoveAll();
    return formed;
}
