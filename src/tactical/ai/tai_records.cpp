// The saved records of an AI unit inside its race AI's section: TAIUNIT with the unit's requests and
// events, and for a ship of the race itself the DECMAKER record with its TERRITORY, COMMAND and
// FORMATION records. Lines are a keyword and its values, one tab deeper than the record's keyword,
// and "END" at the keyword's depth; readers take the keywords in any order.
#include <algorithm>
#include <cmath>
#include <string>

#include "basic/core/keywords.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_object.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/scene/save_args.h"
#include "tactical/ship/tship.h"

namespace {

// A missing object, unit or ship is written as 0, which comes back as none where the reader of
// that keyword allows it.
uint32_t IdOf(const cScriptObject* o) { return o ? o->Id() : 0u; }
// A unit is named by its ship and not by its slot, so links still find the right unit when slot
// numbers differ after loading.
uint32_t IdOf(const TAIUnit* u) { return u && u->Ship ? u->Ship->ScriptId() : 0u; }

// Reads keywords until "END" (or the end of the file), handing each to the reader; a word the reader
// does not take is the input error "Invalid keyword".
template <typename F> void ReadRecord(InFile& in, F&& reader)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || IdentEquals(word, "END"))
            return;
        // The reader must take the values of its keyword itself, since the next word is expected
        // to be a keyword again. A nested record does so through its own ReadRecord call, which
        // uses up the inner END, so the outer loop goes on after it.
        if (!reader(word))
            in.InputError("Invalid keyword");
    }
}

float ReadFinite(InFile& in)
{
    const float v = in.ReadFloat();
    if (!std::isfinite(v))
        in.InputError("Number out of range");
    return v;
}

int32_t ReadRange(InFile& in)
{
    const int32_t r = in.ReadInt();
    // WriteCommand clamps its ranges to the same 1..5, so what it wrote is accepted. A
    // KeepClearRange of 0, which means none, is left out of the file.
    if (r < 1 || r > 5)
        in.InputError("Invalid range");
    return r;
}

// A unit of the race AI named by its ship's script ID (none when optional and 0).
TAIUnit* ReadUnitArg(InFile& in, TAIRace* race, bool optional)
{
    TShip* ship = ReadShipArg(in, optional);
    if (!ship)
        return nullptr;
    // The ship leads to the unit through its slot, so the race AI must already hold a unit there;
    // index 0, a null race AI or an empty slot is an input error. Nothing is created here.
    const int32_t i = ship->AIUnitIndex;
    TAIUnit* unit = race && i > 0 && i < UnitSlots ? race->Units[i] : nullptr;
    if (!unit)
        in.InputError("Not an AI unit");
    return unit;
}

void WriteTerritory(OutFile& out, const std::string& indent, const TAITerritory& t)
{
    const char* d = indent.c_str();
    out.Printf("\n%s%s\n", d, "TERRITORY");
    const std::string inner = indent + "\t";
    const char* in = inner.c_str();
    out.Printf("%sCenter 0x%08X\n", in, IdOf(t.Center));
    // Nine significant digits are enough to bring a 32-bit float back unchanged, which is why the
    // float values of these records are printed with %.9G.
    out.Printf("%sMinRadius %.9G\n", in, double(t.MinRadius));
    out.Printf("%sMaxRadius %.9G\n", in, double(t.MaxRadius));
    out.Printf("%sDecayRadius %.9G\n", in, double(t.DecayRadius));
    out.Printf("%sIntensity %.9G\n", in, double(t.Intensity));
    // A negative command would turn into a huge number as unsigned, -1 into 4294967295, so it is
    // written as 0.
    out.Printf("%sCommand %u\n", in, unsigned(std::max(t.Command, 0)));
    out.Printf("%sTargetValid %u\n", in, unsigned(t.TargetValid));
    out.Printf("%sTargetTime %.9G\n", in, double(t.TargetTime));
    out.Printf("%sTarget %.9G %.9G %.9G\n", in, double(t.Target.x), double(t.Target.y), double(t.Target.z));
    out.Printf("%sEND\n", d);
}

void ReadTerritory(InFile& in, TAITerritory& t)
{
    // A keyword that is absent leaves its field as it was, so a shortened record is accepted.
    ReadRecord(in, [&](const char* k) {
        if (IdentEquals(k, "Center")) {
            // An object that no longer exists reads back as no centre.
            t.Center = cScriptObject::FromId(uint32_t(in.ReadInt()));
        } else if (IdentEquals(k, "MinRadius")) {
            t.MinRadius = ReadFinite(in);
        } else if (IdentEquals(k, "MaxRadius")) {
            t.MaxRadius = ReadFinite(in);
        } else if (IdentEquals(k, "DecayRadius")) {
            t.DecayRadius = ReadFinite(in);
        } else if (IdentEquals(k, "Intensity")) {
            t.Intensity = ReadFinite(in);
        } else if (IdentEquals(k, "Command")) {
            t.Command = in.ReadInt();
        } else if (IdentEquals(k, "TargetValid")) {
            t.TargetValid = in.ReadInt() != 0;
        } else if (IdentEquals(k, "TargetTime")) {
            t.TargetTime = ReadFinite(in);
        } else if (IdentEquals(k, "Target")) {
            float v[3];
            in.ReadVector(v, false, false);
            t.Target = Vec3{v[0], v[1], v[2]};
        } else {
            return false;
        }
        return true;
    });
}

void WriteCommand(OutFile& out, const std::string& indent, const TAIDecisionMaker& dm)
{
    const TAICommand& c = dm.Command;
    const char* d = indent.c_str();
    out.Printf("\n%s%s\n", d, "COMMAND");
    const std::string inner = indent + "\t";
    const char* in = inner.c_str();
    // At most one move line is written, and the ship form wins when both a ship and a position are
    // set. The line is left open here and the shared tail below ends it: a move to ship 0x12 at
    // range 3 starts with MoveToShip 0x00000012 3, then come the flag, the intensity and the two
    // progress values.
    if (c.MoveActive) {
        if (c.MoveToShip)
            out.Printf("%sMoveToShip 0x%08X %u", in, IdOf(c.MoveToShip), unsigned(std::clamp(c.MoveRange, 1, 5)));
        else
            out.Printf("%sMoveToPosition <%.9G, %.9G, %.9G>", in, double(c.MoveToPosition.x),
                       double(c.MoveToPosition.y), double(c.MoveToPosition.z));
        out.Printf(" %u %.9G %u %u\n", unsigned(c.MoveFlag), double(c.MoveIntensity), unsigned(c.MoveProgress[0]),
                   unsigned(c.MoveProgress[1]));
    }
    // Empty slots are passed over and no slot number is saved, so ships in slots 0 and 2 come back
    // in slots 0 and 1.
    for (int32_t i = 0; i < 3; ++i)
        if (c.AwayFrom[i])
            out.Printf("%sAwayFrom 0x%08X %u\n", in, IdOf(c.AwayFrom[i]), unsigned(std::clamp(c.AwayValue[i], 1, 5)));
    out.Printf("%sAwayFromIntensity %.9G\n", in, double(c.AwayFromIntensity));
    if (c.KeepClearRange > 0)
        out.Printf("%sKeepClear %u\n", in, unsigned(std::clamp(c.KeepClearRange, 1, 5)));
    // Fire and guard orders are kept only with their ship (an order without one is over).
    if (c.FireActive && c.FireTo)
        out.Printf("%sFireTo 0x%08X %u\n", in, IdOf(c.FireTo), unsigned(std::clamp(c.FirePurpose, 1, 6)));
    if (c.GuardActive && c.Guard)
        out.Printf("%sGuard 0x%08X %.9G %.9G\n", in, IdOf(c.Guard), double(c.GuardValue[0]), double(c.GuardValue[1]));
    // EngineMode is a field of the decision maker, not of the command, yet it is saved within this
    // record; ReadCommand therefore needs the whole decision maker.
    out.Printf("%sEngineMode %u\n", in, unsigned(std::clamp(dm.EngineMode, 0, 3)));
    out.Printf("%sEND\n", d);
}

void ReadCommand(InFile& in, TAIDecisionMaker& dm)
{
    TAICommand& c = dm.Command;
    int32_t aways = 0;
    // Reads the tail that both move forms share, in the order WriteCommand prints it. MoveActive
    // is set last, after the values have been read.
    auto moveValues = [&] {
        c.MoveFlag = uint8_t(in.ReadInt());
        c.MoveIntensity = ReadFinite(in);
        c.MoveProgress[0] = in.ReadInt() != 0;
        c.MoveProgress[1] = in.ReadInt() != 0;
        c.MoveActive = 1;
    };
    ReadRecord(in, [&](const char* k) {
        if (IdentEquals(k, "MoveToShip")) {
            c.MoveToShip = ReadShipArg(in, false);
            c.MoveRange = ReadRange(in);
            moveValues();
            // Hunting has no keyword of its own; it is derived from the MoveHunts bit of the flag,
            // so this has to follow moveValues.
            c.Hunting = (c.MoveFlag & MoveHunts) != 0;
        } else if (IdentEquals(k, "MoveToPosition")) {
            float v[3];
            // The position is written as <x, y, z>, unlike the bare triples of Target and
            // PreviousPosition, and the last ReadVector argument differs accordingly.
            in.ReadVector(v, false, true);
            // The ship has to be cleared, since WriteCommand tests it first and would save a ship
            // move in place of this position.
            c.MoveToShip = nullptr;
            c.MoveToPosition = Vec3{v[0], v[1], v[2]};
            moveValues();
            c.Hunting = (c.MoveFlag & MoveHunts) != 0;
        } else if (IdentEquals(k, "AwayFrom")) {
            TShip* ship = ReadShipArg(in, false);
            const int32_t range = ReadRange(in);
            // AwayFrom holds three ships, so a fourth line is an error rather than a write past
            // the array.
            if (aways >= 3)
                in.InputError("Too many awayfroms");
            c.AwayFrom[aways] = ship;
            c.AwayValue[aways++] = range;
        } else if (IdentEquals(k, "AwayFromIntensity")) {
            c.AwayFromIntensity = ReadFinite(in);
        } else if (IdentEquals(k, "KeepClear")) {
            c.KeepClearRange = ReadRange(in);
        } else if (IdentEquals(k, "EngineMode")) {
            // An engine mode out of range is pulled into 0..3, while a wrong range or fire purpose
            // is an input error.
            dm.EngineMode = std::clamp(in.ReadInt(), 0, 3);
        } else if (IdentEquals(k, "FireTo")) {
            c.FireTo = ReadShipArg(in, false);
            const int32_t purpose = in.ReadInt();
            if (purpose < 1 || purpose > 6)
                in.InputError("Invalid purpose");
            c.FirePurpose = purpose;
            // The file has no active flag for move, fire or guard orders; the presence of the line
            // sets it.
            c.FireActive = 1;
        } else if (IdentEquals(k, "Guard")) {
            c.Guard = ReadShipArg(in, false);
            c.GuardValue[0] = ReadFinite(in);
            c.GuardValue[1] = ReadFinite(in);
            c.GuardActive = 1;
        } else {
            return false;
        }
        return true;
    });
}

void WriteFormation(OutFile& out, const std::string& indent, const TAIDecisionMaker& dm)
{
    const char* d = indent.c_str();
    out.Printf("\n%s%s\n", d, "FORMATION");
    const std::string inner = indent + "\t";
    const char* in = inner.c_str();
    // A leader writes its group and follower list, a follower its leader and own place, and a
    // decision maker in neither role an empty record. A leader that also has a LeaderUnit saves
    // just the first part.
    if (dm.LeadsFormation()) {
        out.Printf("%sFormationID %u\n", in, unsigned(dm.FormationID));
        out.Printf("%sType %u\n", in, unsigned(std::max(dm.FormationType, 0)));
        for (int32_t i = 0; i < dm.FollowerCount; ++i)
            out.Printf("%sFollower 0x%08X\n", in, IdOf(dm.Followers[i]));
    } else if (dm.LeaderUnit) {
        out.Printf("%sLeaderUnit 0x%08X\n", in, IdOf(dm.LeaderUnit));
        out.Printf("%sIndex %u\n", in, unsigned(std::max(dm.FormIndex, 0)));
        out.Printf("%sDecayRadius %.9G\n", in, double(dm.FormDecayRadius));
        out.Printf("%sIntensity %.9G\n", in, double(dm.FormIntensity));
        out.Printf("%sForceRot %u\n", in, unsigned(dm.FormForceRot));
        out.Printf("%sPositionDistance %.9G\n", in, double(dm.PositionDistance));
        out.Printf("%sPreviousDistance %.9G\n", in, double(dm.PreviousDistance));
        out.Printf("%sPreviousPosition %.9G %.9G %.9G\n", in, double(dm.PreviousPosition.x),
                   double(dm.PreviousPosition.y), double(dm.PreviousPosition.z));
    }
    out.Printf("%sEND\n", d);
}

void ReadFormation(InFile& in, TAIDecisionMaker& dm, TAIRace* race)
{
    // The count starts from 0 so that the saved followers replace the present ones instead of
    // being added to them.
    dm.FollowerCount = 0;
    bool follower = false;
    ReadRecord(in, [&](const char* k) {
        if (IdentEquals(k, "FormationID")) {
            dm.FormationID = std::clamp(in.ReadInt(), 0, 9);
            // FormLeader is derived from the number and not saved. Type and Follower are taken
            // only while it is set, so FormationID has to come before them, and after a
            // FormationID of 0 they are invalid keywords.
            dm.FormLeader = dm.FormationID != 0;
        } else if (dm.FormLeader && IdentEquals(k, "Type")) {
            dm.FormationType = in.ReadInt();
        } else if (dm.FormLeader && IdentEquals(k, "Follower")) {
            TAIUnit* unit = ReadUnitArg(in, race, false);
            if (dm.FollowerCount >= FormationMaxFollowers)
                in.InputError("Too many followers");
            dm.Followers[dm.FollowerCount++] = unit;
        } else if (IdentEquals(k, "LeaderUnit")) {
            // An ID of 0 gives no leader but still opens the follower keywords, so the values that
            // follow are read instead of being refused. For the same reason LeaderUnit has to come
            // before Index and the lines after it.
            dm.LeaderUnit = ReadUnitArg(in, race, true);
            follower = true;
        } else if (follower && IdentEquals(k, "Index")) {
            // Clamped to a place that exists in Followers. RepairFormationLinks later renumbers a
            // leader's followers by their place in its list.
            dm.FormIndex = std::clamp(in.ReadInt(), 0, FormationMaxFollowers - 1);
        } else if (follower && IdentEquals(k, "DecayRadius")) {
            dm.FormDecayRadius = ReadFinite(in);
        } else if (follower && IdentEquals(k, "Intensity")) {
            dm.FormIntensity = ReadFinite(in);
        } else if (follower && IdentEquals(k, "ForceRot")) {
            dm.FormForceRot = in.ReadInt() != 0;
        } else if (follower && IdentEquals(k, "PositionDistance")) {
            dm.PositionDistance = ReadFinite(in);
        } else if (follower && IdentEquals(k, "PreviousDistance")) {
            dm.PreviousDistance = ReadFinite(in);
        } else if (follower && IdentEquals(k, "PreviousPosition")) {
            float v[3];
            in.ReadVector(v, false, false);
            dm.PreviousPosition = Vec3{v[0], v[1], v[2]};
        } else {
            return false;
        }
        return true;
    });
}

void ReadDecisionMaker(InFile& in, TAIDecisionMaker& dm, TAIRace* race)
{
    ReadRecord(in, [&](const char* k) {
        if (IdentEquals(k, "Enabled")) {
            dm.Enabled = in.ReadInt() != 0;
        } else if (IdentEquals(k, "Forbid")) {
            dm.Forbid = uint32_t(in.ReadInt());
        } else if (IdentEquals(k, "TERRITORY")) {
            ReadTerritory(in, dm.Territory);
        } else if (IdentEquals(k, "COMMAND")) {
            ReadCommand(in, dm);
        } else if (IdentEquals(k, "FORMATION")) {
            ReadFormation(in, dm, race);
        } else if (IdentEquals(k, "ShieldOnTime")) {
            dm.ShieldOnTime = ReadFinite(in);
        } else if (IdentEquals(k, "EngineChangeTo")) {
            dm.EngineChangeTo = in.ReadInt() != 0;
        } else if (IdentEquals(k, "EngineChangeTime")) {
            dm.EngineChangeTime = ReadFinite(in);
        } else {
            return false;
        }
        return true;
    });
}

}  // namespace

void TAIUnit::Write(OutFile& out, const char* indent) const
{
    const std::string inner = std::string(indent) + "\t";
    const char* in = inner.c_str();
    out.Printf("\n%sTAIUNIT 0x%08X\n", indent, Ship ? Ship->ScriptId() : 0u);
    out.Printf("%sForbidFirePurp ", in);
    out.PrintIndexList(ForbidFirePurp, 1, 7, false);
    out.Printf("\n");
    out.Printf("%sCriticalDamageEventRequest %.9G\n", in, double(CriticalDamageEventRequest));
    Events.Write(out, in);
    // The requests for detection, overforce and ships in range are saved only with a decision
    // maker, while the forbidden purposes, the critical damage request and the events are written
    // for a unit without one too.
    if (DecisionMaker) {
        const TAIDecisionMaker& dm = *DecisionMaker;
        out.Printf("%sDetectionEventRequest %u\n", in, unsigned(DetectionEventRequest));
        out.Printf("%sOverforceEventRequest %.9G\n", in, double(OverforceEventRequest));
        // The range requests keep their range classes: a request read back without its class would
        // never be answered, and a ship keeping clear would not notice the next hostile ship after a load.
        out.Printf("%sShipInRangeEventRequest %u\n", in, unsigned(std::max(ShipInRangeEventRequest, 0)));
        // Class 0 is allowed here, unlike the ranges of a command, which start at 1; the reader
        // clamps to the same 0..5.
        out.Printf("%sShipInRangeClass %u\n", in, unsigned(std::clamp(ShipInRangeClass, 0, 5)));
        out.Printf("%sNoShipsInRangeEventRequest %u\n", in, unsigned(std::max(NoShipsInRangeEventRequest, 0)));
        out.Printf("%sNoShipsInRangeClass %u\n", in, unsigned(std::clamp(NoShipsInRangeClass, 0, 5)));
        out.Printf("\n%s%s\n", in, "DECMAKER");
        const std::string deeper = inner + "\t";
        const char* d = deeper.c_str();
        out.Printf("%sEnabled %u\n", d, unsigned(dm.Enabled));
        out.Printf("%sForbid %u\n", d, dm.Forbid);
        WriteTerritory(out, deeper, dm.Territory);
        WriteCommand(out, deeper, dm);
        WriteFormation(out, deeper, dm);
        out.Printf("%sShieldOnTime %.9G\n", d, double(dm.ShieldOnTime));
        out.Printf("%sEngineChangeTo %u\n", d, unsigned(dm.EngineChangeTo));
        out.Printf("%sEngineChangeTime %.9G\n", d, double(dm.EngineChangeTime));
        out.Printf("%sEND\n", in);
    }
    out.Printf("%sEND\n", indent);
}

void TAIUnit::Read(InFile& in)
{
    ReadRecord(in, [&](const char* k) {
        if (IdentEquals(k, "ForbidFirePurp")) {
            // The list is read into cleared flags and then copied over, so a purpose missing from
            // it ends up not forbidden, whatever the unit had before.
            uint8_t flags[7] = {};
            in.ReadId(flags, 1, 7);
            std::copy(std::begin(flags), std::end(flags), ForbidFirePurp);
        } else if (IdentEquals(k, "DetectionEventRequest")) {
            DetectionEventRequest = in.ReadInt() != 0;
        } else if (IdentEquals(k, "OverforceEventRequest")) {
            OverforceEventRequest = ReadFinite(in);
        } else if (IdentEquals(k, "ShipInRangeEventRequest")) {
            ShipInRangeEventRequest = std::clamp(in.ReadInt(), 0, 3);
        } else if (IdentEquals(k, "ShipInRangeClass")) {
            ShipInRangeClass = std::clamp(in.ReadInt(), 0, 5);
        } else if (IdentEquals(k, "NoShipsInRangeEventRequest")) {
            NoShipsInRangeEventRequest = std::clamp(in.ReadInt(), 0, 3);
        } else if (IdentEquals(k, "NoShipsInRangeClass")) {
            NoShipsInRangeClass = std::clamp(in.ReadInt(), 0, 5);
        } else if (IdentEquals(k, "CriticalDamageEventRequest")) {
            CriticalDamageEventRequest = ReadFinite(in);
        } else if (IdentEquals(k, "EVENTS")) {
            Events.Read(in);
        } else if (IdentEquals(k, "DECMAKER")) {
            // Whether the record takes effect depends on the unit as it is now, not as it was
            // saved; reading does not give the unit a decision maker.
            if (DecisionMaker) {
                ReadDecisionMaker(in, *DecisionMaker, RaceAI);
            } else {
                // A unit that no longer commands its ship reads the record and forgets it; the scratch
                // decision maker is bound to no unit, so the ship and the race's list stay as they are.
                TAIDecisionMaker temporary(nullptr);
                // Errors in the record are still reported, since the same readers run. Links that
                // other units hold to this one are dealt with afterwards by RepairFormationLinks.
                ReadDecisionMaker(in, temporary, RaceAI);
            }
        } else {
            return false;
        }
        return true;
    });
}
