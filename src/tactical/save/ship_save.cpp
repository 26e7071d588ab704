// The tactical ship's two blocks in the battle's save section: the variables block (the ship's script
// variables, its own variables and its devices' variables) and the state block (what the battle needs
// beyond the universe ship: flags, letters, sensor tables, orders, dock and motion state, energy, the
// flight path and the movers, and each device's state). One reader serves both blocks. Every value is
// written field by field and checked on reading; anything else is an input error of the file.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "basic/core/keywords.h"
#include "basic/core/text.h"
#include "basic/files/key_lines.h"

#include "script/core/script.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/save/deferred_steps.h"
#include "tactical/save/save_values.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/statistics.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

uint32_t ShipObjectId(const cScriptObject* object) { return object ? object->Id() : 0u; }

// The blocks of a few keywords try them in turn: words are identifier tokens, compared without the
// code page's tables.
bool Is(const char* word, const char* keyword) { return IdentEquals(word, keyword); }

// The ship's own lines, over a hundred keywords and the block's end, look their keyword up in one step
// (a battle's section holds some hundred lines for each ship). Is(key, "Name") is true for the line of
// that keyword.
// clang-format off
constexpr const char* ShipKeywords[] = {
    "VARS", "OWNVARS", "Preloaded", "Active", "TransportedCaptain", "TransportedLostShip", "LostShip",
    "TransportedXP", "TransportRace", "CmdAttackedDev", "CmdFracDeath", "GUIDE", "PlayerDeletable", "Animating",
    "Undamageable", "EvacBoatsDisabled", "FortPassDisabled", "DelEvent", "Index", "Letters", "Priority",
    "MechaEmitDisabled", "FlakTargets", "ShieldState", "ShieldCollapsed", "LatestEngine", "SpeedFactor",
    "LongRangeDir", "LongRangeDir1", "MicroJumpArea", "GoRound", "DodgeEnabled", "HForcedRot", "ForcedRot",
    "Security", "CrewPoints", "ShieldPointsRemain", "DevPointsRemain", "StatisticsProcessed", "LastShot", "Targeted",
    "TargetedBy", "ShotByRaces", "ShotByUnits", "FirstHitEventRequest", "Areas", "ScanFrozen", "DetectDisabled",
    "IdentDisabled", "ScanDisabled", "Misidentify", "DetectBlindTime", "IdentBlindTime", "ScanBlindTime", "Cloaking",
    "CloakOpac", "FullOpac", "Visibility", "Detected", "LastDetected", "DetectedTime", "DetectedFade",
    "SurpriseTime", "Identified", "LastIdentified", "Scanned", "LastScanned", "NavigPoint", "FormStartIndex",
    "FormTime", "JumpProgress", "LeaderSpeed", "RepairDisabTime", "Selected", "GUIPanelMode", "TargetedTime",
    "CommandoBattleTime", "CommandoScanTime", "Order", "ORDER_RULES", "PlayerCommand", "PlayerCommandGroup",
    "PlayerCommandBehaviour", "DelUShip", "SquadronIndex", "AIUnitIndex", "STATE", "ERGSYS", "AttPos", "MvPos",
    "DriftPos", "DriftAngles", "DriftVel", "DriftRot", "MvRotOrg", "MvRotDev", "RotOrgZ", "RBehav", "RBehShip",
    "RBehRange", "RBehCenter", "RBehTime", "FinalDur", "FinalTime", "ExplTime", "KillCounted", "Motion",
    "ActiveDevices", "TDEVICE", "END"
};
// clang-format on
constexpr KeywordTable ShipKeys(ShipKeywords);
bool Is(int key, KeywordOf<ShipKeys> keyword) { return key == keyword.Position; }

// A guide's lines (every ship holds a dozen guides), looked up as the ship's own.
constexpr const char* GuideKeywords[] = {"END", "Type", "Inner", "Outer", "OutRot0", "Open", "Ship", "Breached"};
constexpr KeywordTable GuideKeys(GuideKeywords);
bool IsGuideKey(int key, KeywordOf<GuideKeys> keyword) { return key == keyword.Position; }

void ReadGuide(InFile& in, ShipGuide& guide)
{
    for (;;) {
        const std::string_view keyword = in.ReadIdentInPlace(true);
        const int key = GuideKeys.Find(keyword.data(), keyword.size());
        if (keyword.empty() || IsGuideKey(key, "END")) {
            // The facing out of the guide follows from its points. Saves of earlier versions hold
            // it with pitch and yaw the other way round, so it is taken from the points, not the file.
            float pitch = 0.0f, yaw = 0.0f;
            VecToAngles(Vec3Normalize(guide.Outer - guide.Inner), pitch, yaw);
            guide.OutRot0 = Vec3{pitch, yaw, 0.0f};
            return;
        }
        if (IsGuideKey(key, "Type"))
            guide.Type = tsave::ReadRanged(in, 0, 2, "Invalid guide type");
        else if (IsGuideKey(key, "Inner"))
            guide.Inner = tsave::ReadVector(in);
        else if (IsGuideKey(key, "Outer"))
            guide.Outer = tsave::ReadVector(in);
        else if (IsGuideKey(key, "OutRot0"))
            guide.OutRot0 = tsave::ReadVector(in);
        else if (IsGuideKey(key, "Open"))
            guide.Open = in.ReadInt() != 0;
        else if (IsGuideKey(key, "Ship"))
            guide.Ship = ReadShipArg(in, true);
        else if (IsGuideKey(key, "Breached"))
            guide.Breached = in.ReadInt() != 0;
        else
            in.InputError("Invalid keyword");
    }
}

void ReadClosing(InFile& in, ClosingRule& rule)
{
    rule = ClosingRule{};
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || Is(word, "END"))
            return;
        const bool territory = rule.Mode == 1 || rule.Mode == 6;
        if (Is(word, "Mode")) {
            rule.Mode = tsave::ReadRanged(in, 0, 7, "Invalid closing mode");
        } else if (Is(word, "Strength")) {
            rule.Strength = in.ReadFloat();
        } else if (territory && Is(word, "TerrCenter")) {
            rule.TerrCenter = ReadObjectArg(in, true);
            if (!rule.TerrCenter)
                rule.Mode = 0;
        } else if (territory && Is(word, "TerrMinRad")) {
            rule.TerrMinRad = in.ReadFloat();
        } else if (territory && Is(word, "TerrMaxRad")) {
            rule.TerrMaxRad = in.ReadFloat();
        } else if (rule.Mode == 5 && Is(word, "AbsPos")) {
            rule.AbsPos = tsave::ReadVector(in);
        } else if (!territory && rule.Mode != 5 && Is(word, "Ship")) {
            rule.Ship = ReadShipArg(in, true);
            if (!rule.Ship)
                rule.Mode = 0;
        } else if (!territory && rule.Mode != 5 && Is(word, "Range")) {
            // Range categories run 1..5.
            rule.Range = tsave::ReadRanged(in, 0, 5, "Invalid range");
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

void ReadEnergy(InFile& in, TEnergySystem& energy)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || Is(word, "END"))
            return;
        if (Is(word, "FullCap")) {
            energy.FullCap = in.ReadFloat();
        } else if (Is(word, "AutoConsType")) {
            in.ReadId(energy.AutoConsType, 1, EnergyGroupCount);
        } else if (Is(word, "ConsumptionType")) {
            int32_t count = 0;
            in.ReadValues(energy.ConsumptionType, count, EnergyGroupCount, ConsumeNoReserve, ConsumeFullReserve + 1);
        } else if (Is(word, "Reserve")) {
            energy.ReserveTotal = in.ReadFloat();
            energy.ReserveCapacity = in.ReadFloat();
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

// A position in the mission statistics' list of lost ships. The statistics come with the story, which
// the saved game holds before the battle: a position past their list names no record.
int32_t ReadLostShip(InFile& in, const TScene* scene)
{
    const int32_t position = tsave::ReadRanged(in, 0, 2147483647, "Invalid lost ship");
    const auto* stats = scene ? static_cast<const MissionStatistics*>(scene->CampaignStatistics) : nullptr;
    if (stats && size_t(position) >= stats->Count(StatLostShips))
        in.InputError("Invalid lost ship");
    return position;
}

// " %d" for each race's value, in one write.
void WriteSignedBytes(OutFile& out, const int8_t* values)
{
    char text[RaceCount * 5];
    char* at = text;
    for (int r = 0; r < RaceCount; ++r) {
        *at++ = ' ';
        at = std::to_chars(at, text + sizeof text, int(values[r])).ptr;
    }
    out.Write(text, uint32_t(at - text));
}

}  // namespace

void TShip::WriteSaveVars(OutFile& out, const char* indent)
{
    PrintBlockIdLine(out, indent, "TSHIP", ShipObjectId(UShipPtr));
    const std::string inner = std::string(indent) + "\t";
    WriteBlock(out, inner.c_str(), "VARS");
    OwnVars.WriteBlock(out, inner.c_str(), "OWNVARS");
    for (TDevice* d = Devices.First; d; d = d->Next)
        d->WriteVars(out, inner.c_str());
    PrintKeyLine(out, indent, "END");
}

void TShip::WriteSaveState(OutFile& out, const char* indent)
{
    using namespace tsave;
    PrintBlockIdLine(out, indent, "TSHIP", ScriptId());
    const std::string innerText = std::string(indent) + "\t";
    const char* in = innerText.c_str();
    if (Preloaded)
        PrintKeyLine(out, in, "Preloaded");
    PrintUnsignedLine(out, in, "Active", unsigned(Enabled));
    // What each race has detected, identified and scanned of the ship, and its surprise times.
    auto writeSensed = [&] {
        out.Printf("%sDetected ", in);
        out.PrintIndexList(Detected, 0, RaceCount, true);
        out.Printf("%sLastDetected ", in);
        out.PrintIndexList(LastDetected, 0, RaceCount, true);
        out.Printf("%sDetectedTime ", in);
        out.PrintIntList(DetectedTime, RaceCount, true);
        FloatLine(out, in, "DetectedFade", DetectedFade);
        FloatListLine(out, in, "SurpriseTime", SurpriseTime, RaceCount);
        for (const auto& [key, table] : {std::pair{"Identified", Identified}, {"LastIdentified", LastIdentified}}) {
            out.Printf("%s%s", in, key);
            WriteSignedBytes(out, table);
            out.NewLine();
        }
        out.Printf("%sScanned ", in);
        out.PrintIndexList(Scanned, 0, RaceCount, true);
        out.Printf("%sLastScanned ", in);
        out.PrintIndexList(LastScanned, 0, RaceCount, true);
    };
    if (CarrierShot) {
        PrintIdLine(out, in, "TransportedCaptain", TransportedCaptain ? TransportedCaptain->Id() : 0u);
        PrintUnsignedLine(out, in, "TransportedXP", unsigned(TransportedXP));
        if (TransportedLostShip >= 0)
            PrintUnsignedLine(out, in, "TransportedLostShip", unsigned(TransportedLostShip));
        PrintIntLine(out, in, "TransportRace", int(TransportRace));
        PrintIdLine(out, in, "CmdAttackedDev", ShipObjectId(CmdAttackedDev));
        FloatLine(out, in, "CmdFracDeath", CmdFracDeath);
        // A craft flies at the speed its launch gave it (the reader takes the line from any ship).
        FloatLine(out, in, "SpeedFactor", SpeedFactor);
        // A craft made again by its shot would start unseen: every race would take it by surprise
        // (and it would fire with a surprise bonus) until the next detection found it. It keeps what
        // the races knew of it, as every other ship does.
        writeSensed();
    } else {
        for (int32_t i = 0; i < GuideCount && i < MaxShipGuides; ++i) {
            const ShipGuide& g = Guides[i];
            PrintBlockLine(out, in, "GUIDE");
            const std::string deeper = innerText + "\t";
            const char* d = deeper.c_str();
            PrintUnsignedLine(out, d, "Type", unsigned(g.Type));
            VectorLine(out, d, "Inner", g.Inner);
            VectorLine(out, d, "Outer", g.Outer);
            VectorLine(out, d, "OutRot0", g.OutRot0);
            PrintUnsignedLine(out, d, "Open", unsigned(g.Open != 0));
            PrintIdLine(out, d, "Ship", ShipObjectId(g.Ship));
            PrintUnsignedLine(out, d, "Breached", unsigned(g.Breached != 0));
            PrintKeyLine(out, in, "END");
        }
        if (PlayerDeletable)
            PrintKeyLine(out, in, "PlayerDeletable");
        PrintUnsignedLine(out, in, "Animating", unsigned(Animating));
        PrintUnsignedLine(out, in, "Undamageable", unsigned(Undamageable));
        PrintUnsignedLine(out, in, "EvacBoatsDisabled", unsigned(EvacBoatsDisabled));
        PrintUnsignedLine(out, in, "FortPassDisabled", unsigned(FortPassDisabled));
        PrintIntLine(out, in, "DelEvent", int(DelEvent));
        PrintUnsignedLine(out, in, "Index", unsigned(Index));
        out.Printf("%sLetters ", in);
        out.PrintIntList(Letters, RaceCount, true);
        PrintUnsignedLine(out, in, "Priority", unsigned(Priority));
        if (MechaEmitDisabled)
            PrintKeyLine(out, in, "MechaEmitDisabled");
        PrintUnsignedLine(out, in, "FlakTargets", unsigned(FlakTargets));
        out.Printf("%sShieldState %u", in, unsigned(ShieldUp));
        Float(out, ShieldLevel);
        out.NewLine();
        PrintUnsignedLine(out, in, "ShieldCollapsed", unsigned(ShieldCollapsed));
        PrintIdLine(out, in, "LatestEngine", ShipObjectId(reinterpret_cast<cScriptObject*>(LatestEngine)));
        FloatLine(out, in, "SpeedFactor", SpeedFactor);
        if (LongRangeDirSet) {
            VectorLine(out, in, "LongRangeDir", LongRangeDir);
            VectorLine(out, in, "LongRangeDir1", LongRangeDir1);
        }
        if (MicroJumpInner > 0.0f) {
            out.Printf("%sMicroJumpArea", in);
            Vector(out, MicroJumpArea);
            Float(out, MicroJumpInner);
            Float(out, MicroJumpOuter);
            out.NewLine();
        }
        PrintUnsignedLine(out, in, "GoRound", unsigned(GoRound));
        PrintUnsignedLine(out, in, "DodgeEnabled", unsigned(DodgeEnabled));
        if (HForcedRotSet)
            VectorLine(out, in, "HForcedRot", HForcedRot);
        if (ForcedRotSet)
            VectorLine(out, in, "ForcedRot", ForcedRot);
        FloatLine(out, in, "Security", Security);
        FloatListLine(out, in, "CrewPoints", CrewPoints, 4);
        FloatLine(out, in, "ShieldPointsRemain", ShieldPointsRemain);
        FloatLine(out, in, "DevPointsRemain", DevPointsRemain);
        if (StatisticsProcessed)
            PrintKeyLine(out, in, "StatisticsProcessed");
        if (LostShip >= 0)
            PrintUnsignedLine(out, in, "LostShip", unsigned(LostShip));
        DoubleLine(out, in, "LastShot", LastShot);
        PrintUnsignedLine(out, in, "Targeted", unsigned(Targeted));
        PrintIdLine(out, in, "TargetedBy", ShipObjectId(TargetedBy));
        DoubleListLine(out, in, "ShotByRaces", ShotByRaces, RaceCount);
        DoubleListLine(out, in, "ShotByUnits", ShotByUnits, AIUnitCount);
        if (FirstHitEventRequest)
            PrintKeyLine(out, in, "FirstHitEventRequest");
        const struct {
            const char* Key;
            const uint8_t* Flags;
            int Count;
        } lists[] = {{"Areas", Areas, ShipAreaCount},
                     {"ScanFrozen", ScanFrozen, RaceCount},
                     {"DetectDisabled", DetectDisabled, RaceCount},
                     {"IdentDisabled", IdentDisabled, RaceCount},
                     {"ScanDisabled", ScanDisabled, RaceCount}};
        for (const auto& list : lists) {
            out.Printf("%s%s ", in, list.Key);
            out.PrintIndexList(list.Flags, 0, uint32_t(list.Count), true);
        }
        if (Misidentify)
            PrintKeyLine(out, in, "Misidentify");
        FloatLine(out, in, "DetectBlindTime", DetectBlindTime);
        FloatLine(out, in, "IdentBlindTime", IdentBlindTime);
        FloatLine(out, in, "ScanBlindTime", ScanBlindTime);
        FloatLine(out, in, "Cloaking", Cloaking);
        FloatLine(out, in, "CloakOpac", CloakOpac);
        FloatLine(out, in, "FullOpac", FullOpac);
        // What the player's race saw of the ship in the last step: other ships steer round it by it
        // before its own step of the next frame.
        FloatLine(out, in, "Visibility", Visibility);
        writeSensed();
        for (int r = 0; r < RaceCount; ++r)
            if (Ghosts[r])
                out.Printf("%sNavigPoint %u 0x%08X\n", in, unsigned(r), ShipObjectId(Ghosts[r]));
        // Where the ship stands in its formation's arrangement (the formation's block names its members).
        PrintIntLine(out, in, "FormStartIndex", int(FormStartIndex));
        FloatLine(out, in, "FormTime", FormTime);
        // How far through its formation's gate the ship is (its gate follows from the formation, its
        // wormhole is opened again on the next step).
        if (JumpProgress != 0.0f)
            FloatLine(out, in, "JumpProgress", JumpProgress);
        PrintUnsignedLine(out, in, "LeaderSpeed", unsigned(LeaderSpeed));
        FloatLine(out, in, "RepairDisabTime", RepairDisabTime);
        if (Selected)
            PrintKeyLine(out, in, "Selected");
        PrintUnsignedLine(out, in, "GUIPanelMode", unsigned(GUIPanelMode));
        FloatLine(out, in, "TargetedTime", TargetedTime);
        FloatLine(out, in, "CommandoBattleTime", CommandoBattleTime);
        FloatLine(out, in, "CommandoScanTime", CommandoScanTime);
        if (Order) {
            out.Printf("%sOrder \"%s\"\n", in, Order->Name.c_str());
            Order->Write(out, in, "ORDER_RULES");
        }
        if (PlayerCommand)
            out.Printf("%sPlayerCommand \"%s\"\n", in, PlayerCommand->Name());
        if (PlayerCommand && PlayerCommandGroup)
            out.Printf("%sPlayerCommandGroup %u %u\n", in, unsigned(PlayerCommandGroup->RaceIndex),
                       unsigned(PlayerCommandGroup->GroupIndex));
        PrintUnsignedLine(out, in, "PlayerCommandBehaviour", unsigned(PlayerCommandBehaviour));
    }
    PrintUnsignedLine(out, in, "DelUShip", unsigned(DelUShip));
    PrintUnsignedLine(out, in, "SquadronIndex", unsigned(SquadronIndex));
    // The ship's AI unit index: a loaded battle hands the indices out again in the order it builds the
    // ships, but the race AIs walk their units in index order and a ship's hits are kept by the
    // shooter's index, so the ship takes its own back. Written only for a unit, so that blocks without
    // it read as before.
    if (AIUnitIndex > 0)
        PrintUnsignedLine(out, in, "AIUnitIndex", unsigned(AIUnitIndex));
    // STATE
    {
        PrintBlockLine(out, in, "STATE");
        const std::string deeper = innerText + "\t";
        const char* d = deeper.c_str();
        FloatLine(out, d, "Damage", State.Damage);
        PrintUnsignedLine(out, d, "Condition", unsigned(State.Condition));
        PrintUnsignedLine(out, d, "Docking", unsigned(State.Docking));
        if (State.Docking) {
            PrintIdLine(out, d, "DockTarget", ShipObjectId(State.DockTarget));
            PrintUnsignedLine(out, d, "DockGuide", unsigned(State.DockGuide));
            PrintUnsignedLine(out, d, "DockOpen", unsigned(State.DockOpen));
        }
        PrintUnsignedLine(out, d, "Launching", unsigned(State.Launching));
        PrintUnsignedLine(out, d, "Drifting", unsigned(State.Drifting));
        PrintUnsignedLine(out, d, "Formed", unsigned(State.Formed));
        const std::string deepest = deeper + "\t";
        for (int32_t i = 0; i < State.ClosingCount && i < MaxClosingRules; ++i) {
            const ClosingRule& c = State.Closings[i];
            const char* e = deepest.c_str();
            PrintBlockLine(out, d, "CLOSING");
            PrintUnsignedLine(out, e, "Mode", unsigned(c.Mode));
            FloatLine(out, e, "Strength", c.Strength);
            if (c.Mode == 1 || c.Mode == 6) {
                PrintIdLine(out, e, "TerrCenter", ShipObjectId(c.TerrCenter));
                FloatLine(out, e, "TerrMinRad", c.TerrMinRad);
                FloatLine(out, e, "TerrMaxRad", c.TerrMaxRad);
            } else if (c.Mode == 5) {
                VectorLine(out, e, "AbsPos", c.AbsPos);
            } else {
                PrintIdLine(out, e, "Ship", ShipObjectId(c.Ship));
                PrintUnsignedLine(out, e, "Range", unsigned(c.Range));
            }
            PrintKeyLine(out, d, "END");
        }
        PrintUnsignedLine(out, d, "RBehavCount", unsigned(State.RBehavCount));
        if (State.Maneuver)
            PrintUnsignedLine(out, d, "Maneuver", unsigned(State.Maneuver));
        PrintKeyLine(out, in, "END");
    }
    // ERGSYS
    {
        PrintBlockLine(out, in, "ERGSYS");
        const std::string deeper = innerText + "\t";
        const char* d = deeper.c_str();
        FloatLine(out, d, "FullCap", Energy.FullCap);
        out.Printf("%sAutoConsType ", d);
        out.PrintIndexList(Energy.AutoConsType, 1, EnergyGroupCount, true);
        out.Printf("%sConsumptionType ", d);
        out.PrintIntList(Energy.ConsumptionType, EnergyGroupCount, true);
        out.Printf("%sReserve", d);
        Float(out, Energy.ReserveTotal);
        Float(out, Energy.ReserveCapacity);
        out.NewLine();
        PrintKeyLine(out, in, "END");
    }
    FlightPathLine(out, in, "AttPos", AttPos);
    MoverLine(out, in, "MvPos", MvPos);
    // A drifting ship moves by its universe ship's place, angles and drift, which the universe keeps
    // only in six digits: the battle keeps them exactly.
    if (State.Drifting && UShipPtr) {
        const UShip& u = *UShipPtr;
        VectorLine(out, in, "DriftPos", u.Position);
        VectorLine(out, in, "DriftAngles", Vec3{u.Orientation[0], u.Orientation[1], u.Orientation[2]});
        VectorLine(out, in, "DriftVel", u.ConstVel);
        VectorLine(out, in, "DriftRot", Vec3{u.ConstRot[0], u.ConstRot[1], u.ConstRot[2]});
    }
    MoverLine(out, in, "MvRotOrg", MvRotOrg);
    MoverLine(out, in, "MvRotDev", MvRotDev);
    FloatLine(out, in, "RotOrgZ", RotOrgZ);
    PrintUnsignedLine(out, in, "RBehav", unsigned(RBehav));
    PrintIdLine(out, in, "RBehShip", ShipObjectId(RBehShip));
    PrintUnsignedLine(out, in, "RBehRange", unsigned(RBehRange));
    VectorLine(out, in, "RBehCenter", RBehCenter);
    FloatLine(out, in, "RBehTime", RBehTime);
    FloatLine(out, in, "FinalDur", FinalDur);
    FloatLine(out, in, "FinalTime", FinalTime);
    FloatLine(out, in, "ExplTime", ExplTime);
    if (KillCounted)
        PrintKeyLine(out, in, "KillCounted");
    // The motion and combat state of the frame steps, so that the battle goes on as it would have.
    out.Printf("%sMotion %u %u %u", in, unsigned(JinkPhase), unsigned(Hidden), unsigned(Destroyed));
    for (float f : {JinkTimer, ReleaseTimer, LongRangeProgress, Entrenchment, RepairCounter, Ionization, RecentDamage,
                    RepairClock, RepairCapacity, AlarmTime})
        Float(out, f);
    Vector(out, ReleasePoint);
    Vector(out, HubPullVec);
    Vector(out, ExplosionDrift);
    // The model's own record of its motion, which steering and the engine's flames read.
    Vector(out, Velocity);
    Vector(out, Acceleration);
    Vector(out, PrevPos);
    Vector(out, PrevVelocity);
    Float(out, Throttle);
    Float(out, ThrottleTarget);
    FloatListLine(out, "", "", FacingDefense, 4);
    // Which devices are switched on, by their place in the device list (the universe's copy of the
    // switch is set again when the battle is built).
    {
        std::vector<int32_t> active;
        int32_t position = 0;
        for (TDevice* d = Devices.First; d; d = d->Next, ++position)
            if (d->IsActive())
                active.push_back(position);
        out.Printf("%sActiveDevices ", in);
        out.PrintIntList(active.data(), uint32_t(active.size()), true);
    }
    for (TDevice* d = Devices.First; d; d = d->Next) {
        PrintBlockIdLine(out, in, "TDEVICE", d->ScriptId());
        const std::string deeper = innerText + "\t";
        d->WriteState(out, deeper.c_str());
        PrintKeyLine(out, in, "END");
    }
    PrintKeyLine(out, indent, "END");
}

void TShip::Read(InFile& in)
{
    using namespace tsave;
    char word[TokenBufferSize];
    int32_t guides = 0;
    bool movers = false;
    int32_t unitIndex = 0;
    for (;;) {
        // The keyword is looked up where it lies in the file.
        const std::string_view keyword = in.ReadIdentInPlace(true);
        const int key = ShipKeys.Find(keyword.data(), keyword.size());
        if (keyword.empty() || Is(key, "END"))
            break;
        if (Is(key, "VARS")) {
            cScriptObject::Read(in);
        } else if (Is(key, "OWNVARS")) {
            OwnVars.Read(in);
        } else if (Is(key, "Preloaded")) {
            if (Scene && !Preloaded)
                Scene->DestroyShip(this);
        } else if (Is(key, "Active")) {
            Enabled = in.ReadInt() != 0;
        } else if (Is(key, "TransportedCaptain")) {
            cScriptObject* o = ReadObjectArg(in, true);
            TransportedCaptain = o ? o->UniverseObject() : nullptr;
            if (o && (!TransportedCaptain || TransportedCaptain->Kind != 400))
                in.InputError("Not the expected object type");
        } else if (Is(key, "TransportedLostShip")) {
            TransportedLostShip = ReadLostShip(in, Scene);
        } else if (Is(key, "LostShip")) {
            LostShip = ReadLostShip(in, Scene);
        } else if (Is(key, "TransportedXP")) {
            TransportedXP = in.ReadInt();
        } else if (Is(key, "TransportRace")) {
            TransportRace = tsave::ReadRanged(in, -1, RaceCount - 1, "Invalid race");
        } else if (Is(key, "CmdAttackedDev")) {
            cScriptObject* o = ReadObjectArg(in, true);
            CmdAttackedDev = o ? o->AsDevice() : nullptr;
            if (o && !CmdAttackedDev)
                in.InputError("Not a device");
        } else if (Is(key, "CmdFracDeath")) {
            CmdFracDeath = in.ReadFloat();
        } else if (Is(key, "GUIDE")) {
            if (guides >= MaxShipGuides)
                in.InputError("Too many guides");
            ReadGuide(in, Guides[guides]);
            ++guides;
            if (GuideCount < guides)
                GuideCount = guides;
        } else if (Is(key, "PlayerDeletable")) {
            PlayerDeletable = 1;
        } else if (Is(key, "Animating")) {
            Animating = in.ReadInt() != 0;
        } else if (Is(key, "Undamageable")) {
            Undamageable = in.ReadInt() != 0;
        } else if (Is(key, "EvacBoatsDisabled")) {
            EvacBoatsDisabled = in.ReadInt() != 0;
        } else if (Is(key, "FortPassDisabled")) {
            FortPassDisabled = in.ReadInt() != 0;
        } else if (Is(key, "DelEvent")) {
            DelEvent = in.ReadInt();
        } else if (Is(key, "Index")) {
            Index = tsave::ReadRanged(in, 0, 1 << 20, "Invalid index");
        } else if (Is(key, "Letters")) {
            int32_t values[RaceCount] = {};
            int32_t count = 0;
            // A letter is a slot of the race's 52.
            in.ReadValues(values, count, RaceCount, 0, ShipLetterCount + 1);
            // The letters taken are the scene's: a block read beside others takes them afterwards.
            DoOrDefer([this, saved = std::to_array(values)] {
                for (int32_t r = 0; r < RaceCount; ++r)
                    if (saved[size_t(r)] != Letters[r])
                        RestoreLetter(r, saved[size_t(r)]);
            });
        } else if (Is(key, "Priority")) {
            Priority = in.ReadInt();
        } else if (Is(key, "MechaEmitDisabled")) {
            MechaEmitDisabled = 1;
        } else if (Is(key, "FlakTargets")) {
            FlakTargets = tsave::ReadRanged(in, 0, 7, "Invalid flak targets");
        } else if (Is(key, "ShieldState")) {
            ShieldUp = in.ReadInt() != 0;
            ShieldLevel = in.ReadFloat();
        } else if (Is(key, "ShieldCollapsed")) {
            ShieldCollapsed = in.ReadInt() != 0;
        } else if (Is(key, "LatestEngine")) {
            cScriptObject* o = ReadObjectArg(in, true);
            TDevice* d = o ? o->AsDevice() : nullptr;
            if (o && (!d || d->Ship != this || d->Category != 3))
                in.InputError("Not an engine");
            LatestEngine = reinterpret_cast<TEngine*>(d);
        } else if (Is(key, "SpeedFactor")) {
            SpeedFactor = in.ReadFloat();
        } else if (Is(key, "LongRangeDir")) {
            LongRangeDir = ReadVector(in);
            LongRangeDirSet = 1;
        } else if (Is(key, "LongRangeDir1")) {
            LongRangeDir1 = ReadVector(in);
        } else if (Is(key, "MicroJumpArea")) {
            MicroJumpArea = ReadVector(in);
            MicroJumpInner = in.ReadFloat();
            MicroJumpOuter = in.ReadFloat();
        } else if (Is(key, "GoRound")) {
            GoRound = in.ReadInt() != 0;
        } else if (Is(key, "DodgeEnabled")) {
            DodgeEnabled = in.ReadInt() != 0;
        } else if (Is(key, "HForcedRot")) {
            HForcedRot = ReadVector(in);
            HForcedRotSet = 1;
        } else if (Is(key, "ForcedRot")) {
            ForcedRot = ReadVector(in);
            ForcedRotSet = 1;
        } else if (Is(key, "Security")) {
            Security = in.ReadFloat();
        } else if (Is(key, "CrewPoints")) {
            ReadFloatList(in, CrewPoints, 4);
        } else if (Is(key, "ShieldPointsRemain")) {
            ShieldPointsRemain = in.ReadFloat();
        } else if (Is(key, "DevPointsRemain")) {
            DevPointsRemain = in.ReadFloat();
        } else if (Is(key, "StatisticsProcessed")) {
            StatisticsProcessed = 1;
        } else if (Is(key, "LastShot")) {
            LastShot = ReadDouble(in);
        } else if (Is(key, "Targeted")) {
            // The count of guided shots flying at the ship comes back with the shots themselves, which
            // the section holds later: the saved number is only checked.
            tsave::ReadRanged(in, 0, 1 << 20, "Invalid count");
        } else if (Is(key, "TargetedBy")) {
            TargetedBy = ReadShipArg(in, true);
        } else if (Is(key, "ShotByRaces")) {
            ReadDoubleList(in, ShotByRaces, RaceCount);
        } else if (Is(key, "ShotByUnits")) {
            ReadDoubleList(in, ShotByUnits, AIUnitCount);
        } else if (Is(key, "FirstHitEventRequest")) {
            FirstHitEventRequest = 1;
        } else if (Is(key, "Areas")) {
            in.ReadId(Areas, 0, ShipAreaCount);
        } else if (Is(key, "ScanFrozen")) {
            in.ReadId(ScanFrozen, 0, RaceCount);
        } else if (Is(key, "DetectDisabled")) {
            in.ReadId(DetectDisabled, 0, RaceCount);
        } else if (Is(key, "IdentDisabled")) {
            in.ReadId(IdentDisabled, 0, RaceCount);
        } else if (Is(key, "ScanDisabled")) {
            in.ReadId(ScanDisabled, 0, RaceCount);
        } else if (Is(key, "Misidentify")) {
            Misidentify = 1;
        } else if (Is(key, "DetectBlindTime")) {
            DetectBlindTime = in.ReadFloat();
        } else if (Is(key, "IdentBlindTime")) {
            IdentBlindTime = in.ReadFloat();
        } else if (Is(key, "ScanBlindTime")) {
            ScanBlindTime = in.ReadFloat();
        } else if (Is(key, "Cloaking")) {
            Cloaking = in.ReadFloat();
        } else if (Is(key, "CloakOpac")) {
            CloakOpac = in.ReadFloat();
        } else if (Is(key, "FullOpac")) {
            FullOpac = in.ReadFloat();
        } else if (Is(key, "Visibility")) {
            Visibility = in.ReadFloat();
        } else if (Is(key, "Detected")) {
            in.ReadId(Detected, 0, RaceCount);
        } else if (Is(key, "LastDetected")) {
            in.ReadId(LastDetected, 0, RaceCount);
        } else if (Is(key, "DetectedTime")) {
            int32_t count = 0;
            in.ReadValues(DetectedTime, count, RaceCount, 0, 2147483647);
        } else if (Is(key, "DetectedFade")) {
            DetectedFade = in.ReadFloat();
        } else if (Is(key, "SurpriseTime")) {
            ReadFloatList(in, SurpriseTime, RaceCount);
        } else if (Is(key, "Identified") || Is(key, "LastIdentified")) {
            int8_t* table = Is(key, "Identified") ? Identified : LastIdentified;
            for (int r = 0; r < RaceCount; ++r)
                table[r] = int8_t(tsave::ReadRanged(in, -128, 127, "Value out of range"));
        } else if (Is(key, "Scanned")) {
            in.ReadId(Scanned, 0, RaceCount);
        } else if (Is(key, "LastScanned")) {
            in.ReadId(LastScanned, 0, RaceCount);
        } else if (Is(key, "NavigPoint")) {
            const int32_t race = tsave::ReadRanged(in, 0, RaceCount - 1, "Invalid race ID");
            Ghosts[race] = ReadShipArg(in, false);
        } else if (Is(key, "FormStartIndex")) {
            FormStartIndex = in.ReadInt();
        } else if (Is(key, "FormTime")) {
            FormTime = in.ReadFloat();
        } else if (Is(key, "JumpProgress")) {
            JumpProgress = in.ReadFloat();
            if (!std::isfinite(JumpProgress))
                in.InputError("Value out of range");
        } else if (Is(key, "LeaderSpeed")) {
            LeaderSpeed = in.ReadInt() != 0;
        } else if (Is(key, "RepairDisabTime")) {
            RepairDisabTime = in.ReadFloat();
        } else if (Is(key, "Selected")) {
            // Joins the ships read before it in the selection (a battle saved with several selected
            // ships comes back with all of them).
            if (Scene && !Selected)
                SetSelected(true);
            Selected = 1;
        } else if (Is(key, "GUIPanelMode")) {
            GUIPanelMode = in.ReadInt();
        } else if (Is(key, "TargetedTime")) {
            TargetedTime = in.ReadFloat();
        } else if (Is(key, "CommandoBattleTime")) {
            CommandoBattleTime = in.ReadFloat();
        } else if (Is(key, "CommandoScanTime")) {
            CommandoScanTime = in.ReadFloat();
        } else if (Is(key, "Order")) {
            in.ReadString(word, sizeof word);
            // The command's number was read with the ship's own variables; starting the order keeps it.
            float id = 0.0f;
            GetVar("commandid", id);
            // A ship with an order had an AI unit when it was saved; one that took its unit during
            // the battle (an arrival, a new main ship) has none in the freshly built scene yet.
            if (!AIUnit && CountsAsUnit)
                EnterRaceAI();
            InitCommand(word, int32_t(id), nullptr);
        } else if (Is(key, "ORDER_RULES")) {
            if (!Order)
                in.InputError("No order");
            Order->ReadState(in);
        } else if (Is(key, "PlayerCommand")) {
            in.ReadString(word, sizeof word);
            PlayerCommand = TCommand::FindByName(word);
            if (!PlayerCommand)
                in.InputError("Player command not found");
        } else if (Is(key, "PlayerCommandGroup")) {
            const int32_t race = tsave::ReadRanged(in, 0, RaceCount - 1, "Invalid race");
            const int32_t index = in.ReadInt();
            TGroup* group = index >= 0 && index < RaceGroupCount && Scene ? Scene->Groups[race][index] : nullptr;
            if (!group)
                in.InputError("Invalid group index");
            PlayerCommandGroup = group;
            group->UpdateLeader();
        } else if (Is(key, "PlayerCommandBehaviour")) {
            PlayerCommandBehaviour = in.ReadInt();
        } else if (Is(key, "DelUShip")) {
            DelUShip = in.ReadInt() != 0;
        } else if (Is(key, "SquadronIndex")) {
            SquadronIndex = in.ReadInt();
        } else if (Is(key, "AIUnitIndex")) {
            unitIndex = tsave::ReadRanged(in, 1, AIUnitCount - 1, "Invalid unit index");
        } else if (Is(key, "STATE")) {
            int32_t closings = 0;
            bool target = false;
            for (;;) {
                in.ReadIdent(word, sizeof word, nullptr, true);
                if (!word[0] || Is(word, "END"))
                    break;
                if (Is(word, "Damage")) {
                    State.Damage = in.ReadFloat();
                } else if (Is(word, "Condition")) {
                    State.Condition = tsave::ReadRanged(in, 0, 16, "Invalid condition");
                } else if (Is(word, "Docking")) {
                    State.Docking = tsave::ReadRanged(in, 0, 5, "Invalid docking stage");
                } else if (Is(word, "DockTarget")) {
                    State.DockTarget = ReadShipArg(in, true);
                    target = true;
                } else if (Is(word, "DockGuide")) {
                    if (!target)
                        in.InputError("No dock target");
                    const int32_t guide = tsave::ReadRanged(in, 0, MaxShipGuides - 1, "Invalid guide index");
                    if (State.DockTarget && guide >= State.DockTarget->GuideCount)
                        in.InputError("Invalid guide index");
                    State.DockGuide = guide;
                } else if (Is(word, "DockOpen")) {
                    State.DockOpen = in.ReadInt() != 0;
                } else if (Is(word, "Launching")) {
                    State.Launching = in.ReadInt() != 0;
                } else if (Is(word, "Drifting")) {
                    State.Drifting = in.ReadInt() != 0;
                } else if (Is(word, "Formed")) {
                    State.Formed = in.ReadInt() != 0;
                } else if (Is(word, "CLOSING")) {
                    if (closings >= MaxClosingRules)
                        in.InputError("Too many closings");
                    ReadClosing(in, State.Closings[closings]);
                    State.ClosingCount = ++closings;
                } else if (Is(word, "RBehavCount")) {
                    State.RBehavCount = in.ReadInt();
                } else if (Is(word, "Maneuver")) {
                    State.Maneuver = tsave::ReadRanged(in, 1, 9, "Invalid maneuver ID");
                } else {
                    in.InputError("Invalid keyword");
                }
            }
            if (closings == 0)
                State.ClosingCount = 0;
            if (Preloaded) {
                // A parked ship is in no dock (a battle saved before parking undocked may hold one).
                State.DockTarget = nullptr;
                State.DockGuide = 0;
                State.Docking = 0;
            } else if (State.Docking >= 2) {
                SetParent(State.DockTarget);
                Dirty = true;
            }
        } else if (Is(key, "ERGSYS")) {
            ReadEnergy(in, Energy);
        } else if (Is(key, "AttPos")) {
            ReadFlightPath(in, AttPos);
        } else if (Is(key, "MvPos")) {
            ReadMover(in, MvPos);
            movers = true;
        } else if (Is(key, "DriftPos") || Is(key, "DriftAngles") || Is(key, "DriftVel") || Is(key, "DriftRot")) {
            const Vec3 v = ReadVector(in);  // refuses values that are not finite
            if (!UShipPtr)
                in.InputError("No ship");
            UShip& u = *UShipPtr;
            if (Is(key, "DriftPos")) {
                u.Position = v;
            } else if (Is(key, "DriftVel")) {
                u.ConstVel = v;
            } else {
                float* to = Is(key, "DriftAngles") ? u.Orientation : u.ConstRot;
                to[0] = v.x;
                to[1] = v.y;
                to[2] = v.z;
            }
        } else if (Is(key, "MvRotOrg")) {
            ReadMover(in, MvRotOrg);
        } else if (Is(key, "MvRotDev")) {
            ReadMover(in, MvRotDev);
        } else if (Is(key, "RotOrgZ")) {
            RotOrgZ = in.ReadFloat();
        } else if (Is(key, "RBehav")) {
            RBehav = in.ReadInt();
        } else if (Is(key, "RBehShip")) {
            RBehShip = ReadShipArg(in, true);
        } else if (Is(key, "RBehRange")) {
            RBehRange = tsave::ReadRanged(in, 0, 5, "Invalid range");
        } else if (Is(key, "RBehCenter")) {
            RBehCenter = ReadVector(in);
        } else if (Is(key, "RBehTime")) {
            RBehTime = in.ReadFloat();
        } else if (Is(key, "FinalDur")) {
            FinalDur = in.ReadFloat();
        } else if (Is(key, "FinalTime")) {
            FinalTime = in.ReadFloat();
        } else if (Is(key, "ExplTime")) {
            ExplTime = in.ReadFloat();
        } else if (Is(key, "KillCounted")) {
            KillCounted = 1;
        } else if (Is(key, "Motion")) {
            JinkPhase = uint8_t(tsave::ReadRanged(in, 0, 255, "Value out of range"));
            Hidden = in.ReadInt() != 0;
            Destroyed = in.ReadInt() != 0;
            for (float* f : {&JinkTimer, &ReleaseTimer, &LongRangeProgress, &Entrenchment, &RepairCounter, &Ionization,
                             &RecentDamage, &RepairClock, &RepairCapacity, &AlarmTime})
                *f = in.ReadFloat();
            ReleasePoint = ReadVector(in);
            HubPullVec = ReadVector(in);
            ExplosionDrift = ReadVector(in);
            Velocity = ReadVector(in);
            Acceleration = ReadVector(in);
            PrevPos = ReadVector(in);
            PrevVelocity = ReadVector(in);
            Throttle = in.ReadFloat();
            ThrottleTarget = in.ReadFloat();
            ReadFloatList(in, FacingDefense, 4);
        } else if (Is(key, "ActiveDevices")) {
            // The list keeps its count: no walk over the devices, which are not in the caches yet.
            const int32_t count = Devices.Count;
            std::vector<uint8_t> on(size_t(count) + 1, 0);
            in.ReadId(on.data(), 0, count);
            int32_t position = 0;
            for (TDevice* d = Devices.First; d && position < count; d = d->Next, ++position)
                if (d->UDev)
                    d->UDev->Active = on[size_t(position)];
        } else if (Is(key, "TDEVICE")) {
            cScriptObject* o = ReadObjectArg(in, false);
            TDevice* device = o->AsDevice();
            if (!device || device->Ship != this) {
                UEntity* e = o->UniverseObject();
                device = e && e->Kind == KindDevice ? FindDevice(static_cast<UDevice*>(e)) : nullptr;
            }
            if (!device)
                in.InputError("Device not found");
            // The blocks come in the order of the ship's devices: the next device's front (its type test)
            // and the state its block sets are fetched while this block is read. Only a hint.
            if (const TDevice* next = device->Next) {
                __builtin_prefetch(static_cast<const cScriptObject*>(next));
                const auto from = reinterpret_cast<uintptr_t>(&next->Ship);
                const auto to = reinterpret_cast<uintptr_t>(&next->Scanned[RaceCount]);
                for (uintptr_t at = from; at < to; at += 64)
                    __builtin_prefetch(reinterpret_cast<const void*>(at));
            }
            device->Read(in);
        } else {
            in.InputError("Invalid keyword");
        }
    }
    // The ship takes back its AI unit index; a ship that took its unit during the battle and has no
    // order that brought it back enters the race AIs under it.
    // The unit indices are the scene's: a block read beside others moves them afterwards.
    if (unitIndex > 0 && Scene)
        DoOrDefer([this, unitIndex] {
            const bool hadUnit = AIUnitIndex != 0;
            if (Scene->MoveAIUnitIndex(this, unitIndex) && !hadUnit && CountsAsUnit)
                EnterRaceAI();
        });
    // The model stands where its movers put it: the universe keeps the place only in six digits, and a
    // ship at rest does not set it again from its movers until it moves.
    if (movers && !State.Drifting && !MainShip && UShipPtr)
        ApplyMovers();
    // A drifting ship stands at its exact drifting place.
    if (State.Drifting && !MainShip && UShipPtr) {
        const UShip& u = *UShipPtr;
        MatrixFromPosAngles(Local, u.Position, {u.Orientation[0], u.Orientation[1], u.Orientation[2]});
        Dirty = true;
    }
}
