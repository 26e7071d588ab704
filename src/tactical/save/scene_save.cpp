// The tactical scene's section of saved games, TSCENE: the scene's own values and tables, the fog the
// battle set on its system view, every ship twice (variables first, then state), the gates, the
// registered blocks of the other battle classes, the areas, the race AIs, the shots in flight and the
// sprite swarms, the camera and its modes, the tactical screen's block and the mission countdown. The reader runs on a scene just built for the same places and overwrites
// or adds what the section holds. Tables are written value by value and checked on reading; the
// distance tables are computed again instead of being read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "basic/core/keywords.h"
#include "basic/core/parallel.h"
#include "basic/core/text.h"
#include "basic/files/key_lines.h"

#include "astron/views/system_scene.h"
#include "basic/math/random.h"
#include "engine/fx/sprite_swarm.h"
#include "script/core/script_object.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/tgate.h"
#include "tactical/save/save_values.h"
#include "tactical/save/scene_save.h"
#include "tactical/save/ship_block_runs.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tarea.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/mission_timer.h"
#include "universe/entities/ship.h"

namespace {

std::vector<SceneSaveBlock>& Blocks()
{
    static std::vector<SceneSaveBlock> blocks;
    return blocks;
}

uint32_t SceneObjectId(const cScriptObject* object) { return object ? object->Id() : 0u; }

// The state of a ship reads fields all over its large object, each line a wait of its own when it is
// not at hand: the next ship's object is fetched while this one is written (hints only).
void FetchAhead(const TShip* ship)
{
    if (!ship)
        return;
    const char* bytes = reinterpret_cast<const char*>(ship);
    for (size_t at = 0; at < sizeof(TShip); at += 64)
        __builtin_prefetch(bytes + at);
}

// The battle's ships in the order of their blocks: the active ones, then the parked ones.
std::vector<TShip*> ShipsInOrder(TScene& scene)
{
    std::vector<TShip*> ships;
    for (ShipList* list : {&scene.ActiveShips, &scene.ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            ships.push_back(s);
    return ships;
}

// The texts the saving thread has the section's parts written into, and those of them compressed ahead,
// kept (with their buffers) for its next save: a battle's blocks take megabytes, which would otherwise be
// allocated and faulted in at every save.
std::vector<std::unique_ptr<OutFile>>& PartTexts()
{
    thread_local std::vector<std::unique_ptr<OutFile>> texts;
    return texts;
}

std::vector<PackedText>& PackedParts()
{
    thread_local std::vector<PackedText> packed;
    return packed;
}

// A part's text larger than this is not kept beyond the save that made it.
constexpr int32_t KeptPartText = 16 << 20;

// The fewest ships a group is given: a ship's two blocks take some 15 microseconds to write, handing a
// group to a worker up to some 100 on a busy machine.
constexpr size_t ShipsPerGroup = 12;

// Writes one of the section's runs of text that lie between its parts (see SectionParts).
using TextWriter = std::function<void(OutFile&)>;

// The middle of the section, which is nearly all of its text and its time: every ship's variables
// blocks, a run of text (afterVars), every ship's state blocks, a run of text (afterStates), the race
// AIs' blocks; and the sprite swarms' member counts (found by a walk over every node of the scene,
// which misses the cache at each node), written later by WriteSwarms.
//
// With several runners and ships the parts are made at once on the worker pool: the ships' variables
// blocks in a few groups of ships and their state blocks in many, each group into a text held in
// memory, each race AI into a text of its own, and the swarms' counts into a list. In a compressed file
// each text is compressed by the thread that made it too, and goes in as a block of its own. The two
// runs of text between the parts are written into texts of their own first, on the saving thread.
// Everything goes into the file in its order while the later parts are still being made: the thread
// that finishes a part writes it, and the parts after it that are ready, once every part before it is
// in (one thread at a time writes). A part reads its own ships or AI (of the others only their IDs)
// and changes nothing, and the writers keep their scratch per thread: the section's text is the same,
// byte for byte, whatever the number of runners. With one runner or a few ships everything is written
// straight into the file, without the pool.
class SectionParts {
public:
    SectionParts(TScene& scene, const std::vector<TShip*>& ships, const char* indent, OutFile& out,
                 const TextWriter& afterVars, const TextWriter& afterStates)
        : Scene(scene), Ships(ships), Indent(indent), Runs{&afterVars, &afterStates}
    {
        // About four state groups for every runner: ships of many devices write long blocks, and a
        // runner whose group came out long does not keep the others waiting. A group has ShipsPerGroup
        // ships at least, so that its work outweighs handing it to a worker; a battle too small for two
        // groups is written straight into the file. The variables blocks, a twentieth of the ships'
        // text, go in up to four groups: the file's first part is soon made, and its writing begins.
        const size_t groups = std::min(ships.size() / ShipsPerGroup, size_t(parallel::Runners()) * 4);
        const bool straight = groups < 2 || parallel::Runners() == 1;
        const size_t stateGroups = straight ? 1 : groups,
                     varsGroups = straight ? 1 : std::clamp<size_t>(groups / 4, 1, 4);
        auto range = [&](size_t group, size_t count) { return Ships.size() * group / count; };
        for (size_t g = 0; g < varsGroups; ++g)
            Pieces.push_back({Piece::Vars, range(g, varsGroups), range(g + 1, varsGroups)});
        Pieces.push_back({Piece::Run, 0, 0});
        for (size_t g = 0; g < stateGroups; ++g)
            Pieces.push_back({Piece::States, range(g, stateGroups), range(g + 1, stateGroups)});
        Pieces.push_back({Piece::Run, 1, 0});
        for (int32_t race = 0; race < RaceCount; ++race)
            if (scene.RaceAI[race])
                Pieces.push_back({Piece::AI, size_t(race), 0});
        if (straight) {
            for (const Piece& piece : Pieces)
                WriteStraight(out, piece);
            Swarms = SwarmMembers(scene);
            return;
        }

        const size_t pieces = Pieces.size();
        while (PartTexts().size() < pieces)
            PartTexts().push_back(std::make_unique<OutFile>());
        if (PackedParts().size() < pieces)
            PackedParts().resize(pieces);
        // (The thread's kept texts are handed to the jobs by address, not by their thread's name.)
        std::vector<OutFile*> made(pieces);
        for (size_t i = 0; i < pieces; ++i)
            made[i] = PartTexts()[i].get();
        PackedText* const packed = PackedParts().data();
        const bool pack = out.Compressed;
        const auto writePiece = [&](uint32_t i) {
            OutFile& text = *made[i];
            if (text.WriteFailed())
                WriteStraight(out, Pieces[i]);  // not held in memory (past the largest file): the file reports it
            else if (pack && Pieces[i].Kind != Piece::Run)
                out.WritePacked(packed[i]);
            else
                out.Write(text.Buffer, text.Size);
        };
        parallel::InOrder writing(uint32_t(pieces), writePiece);
        for (size_t i = 0; i < pieces; ++i)
            if (Pieces[i].Kind == Piece::Run) {
                made[i]->OpenBuffer();
                (*Runs[Pieces[i].From])(*made[i]);
                writing.Ready(uint32_t(i));
            }
        const auto make = [&](size_t i) {
            made[i]->OpenBuffer();
            WriteStraight(*made[i], Pieces[i]);
            if (pack && !made[i]->WriteFailed())
                PackText(made[i]->Buffer, made[i]->Size, packed[i]);
            writing.Ready(uint32_t(i));
        };
        // The jobs: the pieces that are one each (the variables' groups, each race AI) and the swarms'
        // walk are handed out first, so that none of them is left to run alone after the state groups.
        constexpr size_t SwarmsJob = SIZE_MAX;
        std::vector<size_t> jobs;
        for (const Piece::What kind : {Piece::Vars, Piece::AI})
            for (size_t i = 0; i < pieces; ++i)
                if (Pieces[i].Kind == kind)
                    jobs.push_back(i);
        jobs.push_back(SwarmsJob);
        for (size_t i = 0; i < pieces; ++i)
            if (Pieces[i].Kind == Piece::States)
                jobs.push_back(i);
        parallel::Run(uint32_t(jobs.size()), [&](uint32_t job) {
            if (jobs[job] == SwarmsJob)
                Swarms = SwarmMembers(scene);
            else
                make(jobs[job]);
        });
        for (OutFile* text : made)
            if (text->Capacity > KeptPartText)
                text->Close();
    }

    void WriteSwarms(OutFile& out) const
    {
        for (unsigned members : Swarms)
            PrintUnsignedLine(out, Indent, "RodadErezid", members);
    }

private:
    // A piece of the middle, in the file's order: the variables or state blocks of the ships From to
    // To - 1, run From, or the AI of race From.
    struct Piece {
        enum What { Vars, States, Run, AI } Kind;
        size_t From, To;
    };

    static std::vector<unsigned> SwarmMembers(const TScene& scene)
    {
        std::vector<unsigned> members;
        if (SSpriteSwarm::Existing() == 0)
            return members;
        for (SObject* node = scene.Nodes.First; node; node = node->SceneNext)
            if (node->Kind == NodeKind::SpriteSwarm)
                members.push_back(unsigned(static_cast<SSpriteSwarm*>(node)->Members()));
        return members;
    }

    void WriteStraight(OutFile& out, const Piece& piece) const
    {
        switch (piece.Kind) {
        case Piece::Vars:
            for (size_t i = piece.From; i < piece.To; ++i)
                Ships[i]->WriteSaveVars(out, Indent);
            break;
        case Piece::States:
            for (size_t i = piece.From; i < piece.To; ++i) {
                FetchAhead(i + 1 < piece.To ? Ships[i + 1] : nullptr);
                Ships[i]->WriteSaveState(out, Indent);
            }
            break;
        case Piece::Run: (*Runs[piece.From])(out); break;
        case Piece::AI: Scene.RaceAI[piece.From]->Write(out, Indent); break;
        }
    }

    TScene& Scene;
    const std::vector<TShip*>& Ships;
    const char* Indent;
    const TextWriter* const Runs[2];
    std::vector<Piece> Pieces;
    std::vector<unsigned> Swarms;  // the sprite swarms' member counts, in the scene's order
};

void WriteBlocks(TScene& scene, OutFile& out, const char* indent, SceneSaveStep step)
{
    for (const SceneSaveBlock& b : Blocks())
        if (b.Step == step && b.Write)
            b.Write(scene, out, indent);
}

void WriteCamera(OutFile& out, const char* in, const SCamera& c)
{
    out.Printf("%sCamera %u %u %u %u", in, unsigned(c.Follow), unsigned(c.FreeLook), unsigned(c.FixedUp),
               unsigned(c.LogZoom));
    tsave::Float(out, c.MinDistance);
    tsave::Float(out, c.MaxDistance);
    tsave::Vector(out, c.Eye);
    out.NewLine();
    tsave::MoverLine(out, in, "CamOrbit", c.OrbitMover);
    tsave::MoverLine(out, in, "CamFocus", c.FocusMover);
    tsave::MoverLine(out, in, "CamRoll", c.RollMover);
    tsave::MoverLine(out, in, "CamEye", c.EyeMover);
    tsave::MoverLine(out, in, "CamFollowRoll", c.FollowRollMover);
    tsave::MatrixLine(out, in, "CamBase", c.Base);
    tsave::MatrixLine(out, in, "CamRot", c.Rot);
}

void WriteRelPoint(OutFile& out, const char* in, const char* key, const CamRelPoint& p)
{
    out.Printf("%s%s 0x%08X %d", in, key, SceneObjectId(p.Object), int(p.Mode));
    tsave::Vector(out, p.Vector);
    out.NewLine();
}

void ReadRelPoint(InFile& in, CamRelPoint& p)
{
    cScriptObject* object = ReadObjectArg(in, true);
    const int32_t mode = in.ReadInt();
    p.Object = object;
    p.Mode = mode;
    p.Vector = tsave::ReadVector(in);
}

// The tactical ship a TSHIP header names: the ship itself, or the tactical ship of the universe ship
// (active or parked), made when there is none yet.
TShip* ShipOfHeader(TScene& scene, InFile& in)
{
    cScriptObject* object = ReadObjectArg(in, false);
    if (TShip* ship = object->AsShip())
        return ship;
    UEntity* entity = object->UniverseObject();
    if (!entity || entity->Kind != KindShip)
        in.InputError("Ship not found");
    auto* uship = static_cast<UShip*>(entity);
    if (TShip* ship = scene.FindShipByUShip(uship, true))
        return ship;
    TShip* ship = scene.CreateShip(uship, false);
    if (!ship)
        in.InputError("Ship not found");
    return ship;
}

TGate* GateOfHeader(TScene& scene, InFile& in)
{
    cScriptObject* object = ReadObjectArg(in, false);
    if (TGate* gate = object->AsGate())
        return gate;
    if (TGate* gate = scene.FindGateByUObject(object->UniverseObject()))
        return gate;
    in.InputError("Gate not found");
}

// The ship a node belongs to: the nearest of the ships at or above it, or none.
const SObject* OwnerShip(const SObject* node, const std::set<const SObject*>& ships)
{
    for (int32_t depth = 0; node && depth < 64; node = node->Parent, ++depth)
        if (ships.count(node))
            return node;
    return nullptr;
}

// A ship that the build did not make (a wreck whose universe ship counts as destroyed) was made when
// the section named it, behind every other node. In the running battle it stood where it was made,
// among the battle's ships: its nodes go back behind those of the ship before it in the battle's lists.
void PlaceShipsMadeByTheSection(TScene& scene, std::vector<SObject*>& nodes, const std::set<TShip*>& built)
{
    std::vector<TShip*> ships;
    for (ShipList* list : {&scene.ActiveShips, &scene.ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            ships.push_back(s);
    std::set<const SObject*> shipNodes;
    for (TShip* s : ships)
        shipNodes.insert(static_cast<const SObject*>(s));
    for (size_t i = 0; i < ships.size(); ++i) {
        TShip* ship = ships[i];
        if (built.count(ship) || ship->CarrierShot)
            continue;
        const SObject* own = static_cast<const SObject*>(ship);
        std::vector<SObject*> group, rest;
        for (SObject* node : nodes)
            (OwnerShip(node, shipNodes) == own ? group : rest).push_back(node);
        // Behind the last node of the nearest ship before it that is no craft; the first ship goes in
        // front of every ship.
        const SObject* before = nullptr;
        for (size_t j = i; j-- > 0 && !before;)
            if (!ships[j]->CarrierShot)
                before = static_cast<const SObject*>(ships[j]);
        size_t at = rest.size();
        if (before) {
            for (size_t k = rest.size(); k-- > 0;)
                if (OwnerShip(rest[k], shipNodes) == before) {
                    at = k + 1;
                    break;
                }
        } else {
            for (size_t k = 0; k < rest.size(); ++k)
                if (OwnerShip(rest[k], shipNodes)) {
                    at = k;
                    break;
                }
        }
        rest.insert(rest.begin() + std::ptrdiff_t(at), group.begin(), group.end());
        nodes.swap(rest);
    }
}

// The frame step moves the scene's nodes in the order of their list, which in a running battle is the
// order they were made in: the battle's ships with their devices and the battle's other objects, then
// each shot followed by the craft it launched, as they were fired. A loaded battle made its crafts
// before its formations, fleets and shots, so the shots and crafts (each with the nodes under it) are
// put behind every other node, in the order of the shots, each craft behind its shot. The order
// matters beyond the picture: the ships draw from the battle's one random sequence in it.
void OrderNodesAsMade(TScene& scene, const std::set<TShip*>& built)
{
    // Without shots in flight and without ships that the section made, every node keeps its place (each
    // key below is 0 and the sort is stable): the walk over thousands of nodes, which the read's
    // megabytes of text have pushed out of the caches, would give the list back as it is.
    bool madeBySection = false;
    for (ShipList* list : {&scene.ActiveShips, &scene.ParkedShips})
        for (TShip* s = list->First; s && !madeBySection; s = s->ListNext)
            madeBySection = !s->CarrierShot && !built.count(s);
    if (!madeBySection && (!scene.Shots || scene.Shots->Live.empty())) {
        scene.ListChanged = true;
        return;
    }
    std::map<const SObject*, int32_t> rank;
    int32_t next = 1;
    if (scene.Shots)
        for (TShot* shot : scene.Shots->Live) {
            rank[shot] = next++;
            if (shot->Body)
                rank[static_cast<SObject*>(shot->Body)] = next++;
        }
    // A node goes with the nearest shot or ship at or above it; a ship that is no craft of a shot
    // keeps its place.
    auto key = [&](const SObject* node) {
        for (int32_t depth = 0; node && depth < 64; node = node->Parent, ++depth) {
            const auto it = rank.find(node);
            if (it != rank.end())
                return it->second;
            if (node->Kind == NodeKind::Ship)
                return 0;
        }
        return 0;
    };
    std::vector<SObject*> made;
    for (SObject* node = scene.Nodes.First; node; node = node->SceneNext)
        made.push_back(node);
    PlaceShipsMadeByTheSection(scene, made, built);
    std::vector<std::pair<int32_t, SObject*>> nodes;
    for (SObject* node : made)
        nodes.emplace_back(key(node), node);
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].second->ScenePrev = i ? nodes[i - 1].second : nullptr;
        nodes[i].second->SceneNext = i + 1 < nodes.size() ? nodes[i + 1].second : nullptr;
    }
    scene.Nodes.First = nodes.empty() ? nullptr : nodes.front().second;
    scene.Nodes.Last = nodes.empty() ? nullptr : nodes.back().second;
    scene.ListChanged = true;
}

}  // namespace

void RegisterSceneSaveBlock(const SceneSaveBlock& block)
{
    for (SceneSaveBlock& b : Blocks())
        if (StrICmp(b.Keyword, block.Keyword) == 0) {
            b = block;
            return;
        }
    Blocks().push_back(block);
}

void TScene::Write(OutFile& out, const char* indent)
{
    using namespace tsave;
    // The ships' parts are made on the worker pool: its threads wake while the first lines are written.
    parallel::Prepare();
    PrintBlockLine(out, indent, "TSCENE");
    const std::string innerText = std::string(indent) + "\t";
    const char* in = innerText.c_str();
    FloatLine(out, in, "SceneRadius", SceneRadius);
    // The fog the battle laid over its system view (a nebula's own fog comes back with the view).
    if (SystemView && SystemView->LocalFogDensity > 0.0f) {
        const ColorF& c = SystemView->LocalFogColor;
        out.Printf("%sFog", in);
        Float(out, SystemView->LocalFogDensity * 100.0f);
        Vector(out, Vec3{c.r, c.g, c.b});
        out.NewLine();
    }
    FloatListLine(out, in, "RepairFactor", RepairFactor, RaceCount);
    out.Printf("%sXPCategories ", in);
    out.PrintIntList(XPCategories, 24, true);
    PrintUnsignedLine(out, in, "TripleMode", unsigned(TripleMode));
    PrintUnsignedLine(out, in, "CamGoRound", unsigned(CamGoRound));
    DoubleLine(out, in, "Time", Time);
    out.Printf("%sState", in);
    out.PrintHex(State, SceneStateBytes);
    out.NewLine();
    out.Printf("%sGUIEnable", in);
    out.PrintHex(GUIEnable, GuiEnableCount);
    out.NewLine();
    PrintUnsignedLine(out, in, "ScanEnabled", unsigned(ScanEnabled));
    out.Printf("%sShipIndices ", in);
    out.PrintIntList(ShipIndices, RaceCount, true);
    for (int32_t race = 0; race < RaceCount; ++race) {
        out.Printf("%sShipLetters %d ", in, int(race));
        out.PrintIndexList(ShipLetters[race], 0, ShipLetterCount, true);
    }
    // What the steps of the frame count down, so that the battle goes on as it would have.
    out.Printf("%sTimers %u %u %u %u %u %u", in, unsigned(SPExpired), unsigned(TPExpired), unsigned(COExpired),
               unsigned(EnergyTick), unsigned(CursorTick), unsigned(Pause));
    for (float f : {SPTimer, TPTimer, COTimer, CursorTimer, EnergyTimer, DetectionTimer, EffectAreaTimer,
                    HubEffectTimer, AutoOrbitTimer, AutoShotTimer, GameSpeed})
        Float(out, f);
    out.NewLine();
    // The marks' hull damage goes into the universe ships first, one ship after another: no ship's
    // block may write to its universe ship while others are written.
    const std::vector<TShip*> ships = ShipsInOrder(*this);
    for (TShip* s : ships)
        s->StoreHullDamage();
    // Gates that the build makes again from the universe (its gates and pipes); a temporary gate has
    // nothing to be found by on reading, and the sub-gates a carried gate shows are made again, under
    // new script IDs, by the set-up of the ship that carries it.
    auto rebuilt = [](const TGate* gate) { return (gate->UGateObject || gate->Pipe) && !gate->Partner; };
    const auto afterVars = [&](OutFile& o) {
        for (void* item : PtrItems{Gates})
            if (rebuilt(static_cast<TGate*>(item)))
                static_cast<TGate*>(item)->WriteGate(o, in);
        FloatLine(o, in, "ShipSpeedFactor", ShipSpeedFactor);
        if (MotionFactor != 1.0f)
            FloatLine(o, in, "MotionFactor", MotionFactor);
        WriteBlocks(*this, o, in, SceneSaveStep::Groups);
    };
    const auto afterStates = [&](OutFile& o) {
        for (void* item : PtrItems{Gates})
            if (rebuilt(static_cast<TGate*>(item)))
                static_cast<TGate*>(item)->WriteBare(o, in);
        for (void* item : PtrItems{EscapedShips})
            PrintIdLine(o, in, "EscapedShip", SceneObjectId(static_cast<UShip*>(item)));
        WriteBlocks(*this, o, in, SceneSaveStep::Fleets);
        for (int32_t i = 0; i < SceneAreaCount; ++i) {
            const TArea* area = Areas[i];
            if (!area || !area->Set)
                continue;
            o.Printf("%sArea %u %u", in, unsigned(i), unsigned(area->IsPoint ? 1 : 0));
            if (area->IsPoint)
                Vector(o, area->Point);
            else
                o.Printf(" 0x%08X", SceneObjectId(area->Object));
            Float(o, area->Radius);
            o.NewLine();
        }
    };
    const SectionParts parts(*this, ships, in, out, afterVars, afterStates);
    if (Shots)
        for (TShot* shot : Shots->Live)
            shot->Write(out, in);
    parts.WriteSwarms(out);
    WriteBlocks(*this, out, in, SceneSaveStep::Late);
    const struct {
        const char* Key;
        const cScriptObject* Object;
    } refs[] = {{"LookedShip", LookedShip},      {"PrevLookedShip", PrevLookedShip}, {"FollowedShip", FollowedShip},
                {"FocusedShip", FocusedShip},    {"TargetShip", TargetShip},         {"SelectedGate", SelectedGate},
                {"TargetViewObj", TargetViewObj}};
    for (const auto& r : refs)
        PrintIdLine(out, in, r.Key, SceneObjectId(r.Object));
    PrintIdLine(out, in, "FollowedWeapon", SceneObjectId(reinterpret_cast<const cScriptObject*>(FollowedWeapon)));
    for (int32_t race = 0; race < RaceCount; ++race)
        if (LongRangeDir[race] != Vec3{} || LongRangeDir1[race] != Vec3{}) {
            out.Printf("%sLongRangeDir %d", in, int(race));
            Vector(out, LongRangeDir[race]);
            Vector(out, LongRangeDir1[race]);
            out.NewLine();
        }
    WriteCamera(out, in, Camera);
    PrintUnsignedLine(out, in, "CamNextLinear", unsigned(CamNextLinear));
    PrintUnsignedLine(out, in, "CamRelMode", unsigned(CamRelMode));
    WriteRelPoint(out, in, "CamRelPos", CamRelPos);
    WriteRelPoint(out, in, "CamRelAt", CamRelAt);
    WriteRelPoint(out, in, "PrevCamRelPos", PrevCamRelPos);
    WriteRelPoint(out, in, "PrevCamRelAt", PrevCamRelAt);
    MoverLine(out, in, "MvFollCam", MvFollCam);
    MoverLine(out, in, "MvFollRot", MvFollRot);
    if (TacticalHud)
        TacticalHud->SaveState(out, in);
    // The mission countdown while it runs: its time left on the battle's clock and the event it raises
    // when it runs out (a network game's box shows the game's time instead and is not kept).
    const MissionTimer& timer = TheMissionTimer;
    const double left = timer.Duration - (Time - timer.StartTime);
    if (timer.IsRunning() && !timer.NetworkMode && left > 0.0) {
        // The event name is one quoted word of the line: a quote or line break in it would end it early.
        std::string event = timer.EventName;
        for (char& ch : event)
            if (ch == '"' || ch == '\r' || ch == '\n')
                ch = '\'';
        out.Printf("%sCountdown", in);
        Double(out, left);
        out.Printf(" \"%s\"\n", event.c_str());
    }
    // The random sequence goes on where it stood, so that the battle's draws come out as they would have.
    PrintUnsignedLine(out, in, "RandomState", unsigned(RandomState()));
    PrintKeyLine(out, indent, "END");
}

void TScene::Read(InFile& in)
{
    using namespace tsave;
    // The ships the build made: those the section does not name were not in the battle when it was
    // saved (crafts out of their carriers are made again by their shots), and leave it again.
    std::set<TShip*> built, named;
    for (ShipList* list : {&ActiveShips, &ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            built.insert(s);
    // The races' ship counters as saved: ships the section makes count again (and are given their
    // saved index), so the counters are put back once the section is read.
    std::vector<int32_t> savedIndices;
    // The ships' first blocks come in the order of their lists, which the frame step goes through in
    // turn (and draws its random numbers in): each list is put back in that order.
    const std::function<void(TShip*)> shipArrived = [&](TShip* ship) {
        if (named.insert(ship).second)
            for (ShipList* list : {&ActiveShips, &ParkedShips})
                if (list->Contains(ship)) {
                    list->Unlink(ship);
                    list->Append(ship);
                    break;
                }
    };
    ShipBlockRuns shipBlocks;
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || IdentEquals(word, "END"))
            break;
        if (IdentEquals(word, "SceneRadius")) {
            SceneRadius = in.ReadFloat();
        } else if (IdentEquals(word, "Fog")) {
            const float density = in.ReadFloat() * 0.01f;
            const Vec3 colour = ReadVector(in);
            if (!(density >= 0.0f))
                in.InputError("Value out of range");
            if (SystemView) {
                SystemView->LocalFogDensity = density;
                SystemView->LocalFogColor = ColorF{colour.x, colour.y, colour.z, 1.0f};
                SystemView->FogDensity = density;
            }
        } else if (IdentEquals(word, "RodadErezid")) {
            const int32_t members = tsave::ReadRanged(in, 0, SSpriteSwarm::MaxSprites, "Value out of range");
            auto* swarm = new SSpriteSwarm;
            if (!swarm->Create(this, members) || !swarm->Prepare()) {
                delete swarm;
                in.InputError("No swarm can be made");
            }
        } else if (IdentEquals(word, "RepairFactor")) {
            ReadFloatList(in, RepairFactor, RaceCount);
        } else if (IdentEquals(word, "XPCategories")) {
            int32_t count = 0;
            in.ReadValues(XPCategories, count, 24, -2147483647, 2147483647);
            // Battles saved before the thresholds moved to columns 1..5 hold them in columns 0..4
            // (a fifth threshold in column 4, column 5 empty): such a row is moved one column on.
            for (int32_t row = 0; row < 4; ++row) {
                int32_t* r = XPCategories + row * 6;
                if (r[4] != 0 && r[5] == 0) {
                    std::copy_backward(r, r + 5, r + 6);
                    r[0] = 0;
                }
            }
        } else if (IdentEquals(word, "TripleMode")) {
            TripleMode = uint32_t(tsave::ReadRanged(in, 0, 3, "Value out of range"));
        } else if (IdentEquals(word, "CamGoRound")) {
            CamGoRound = uint32_t(tsave::ReadRanged(in, 0, 255, "Value out of range"));
        } else if (IdentEquals(word, "Time")) {
            Time = ReadDouble(in);
        } else if (IdentEquals(word, "State")) {
            in.ReadHex(State, SceneStateBytes);
        } else if (IdentEquals(word, "GUIEnable")) {
            in.ReadHex(GUIEnable, GuiEnableCount);
        } else if (IdentEquals(word, "ScanEnabled")) {
            ScanEnabled = in.ReadInt() != 0;
        } else if (IdentEquals(word, "UnitIDs")) {
            int32_t ignored[30];
            int32_t count = 0;
            in.ReadValues(ignored, count, 30, -2147483647, 2147483647);
        } else if (IdentEquals(word, "ShipIndices")) {
            int32_t count = 0;
            in.ReadValues(ShipIndices, count, RaceCount, 0, 2147483647);
            savedIndices.assign(ShipIndices, ShipIndices + RaceCount);
        } else if (IdentEquals(word, "ShipLetters")) {
            const int32_t race = tsave::ReadRanged(in, 0, RaceCount - 1, "Invalid race");
            uint8_t used[ShipLetterCount] = {};
            in.ReadId(used, 0, ShipLetterCount);
            for (int32_t i = 0; i < ShipLetterCount; ++i)
                ShipLetters[race][i] = used[i] ? 1 : 0;
        } else if (IdentEquals(word, "Timers")) {
            for (uint8_t* flag : {&SPExpired, &TPExpired, &COExpired, &EnergyTick, &CursorTick, &Pause})
                *flag = uint8_t(tsave::ReadRanged(in, 0, 255, "Value out of range"));
            for (float* f : {&SPTimer, &TPTimer, &COTimer, &CursorTimer, &EnergyTimer, &DetectionTimer,
                             &EffectAreaTimer, &HubEffectTimer, &AutoOrbitTimer, &AutoShotTimer, &GameSpeed})
                *f = in.ReadFloat();
        } else if (IdentEquals(word, "TSHIP")) {
            // A run of the ships' state blocks is read on the worker pool.
            if (shipBlocks.ReadFrom(in, shipArrived))
                continue;
            TShip* ship = ShipOfHeader(*this, in);
            shipArrived(ship);
            ship->Read(in);
        } else if (IdentEquals(word, "TGATE")) {
            GateOfHeader(*this, in)->ReadGate(in);
        } else if (IdentEquals(word, "EscapedShip")) {
            cScriptObject* object = ReadObjectArg(in, false);
            UEntity* entity = object->UniverseObject();
            if (!entity || entity->Kind != KindShip)
                in.InputError("Not a ship");
            auto* uship = static_cast<UShip*>(entity);
            EscapedShips.Add(uship);
            if (TShip* ship = FindShipByUShip(uship, false)) {
                ship->DelEvent = -1;
                DeleteShip(ship);
            }
        } else if (IdentEquals(word, "Area")) {
            const int32_t index = tsave::ReadRanged(in, 0, SceneAreaCount - 1, "Invalid area index");
            const bool point = in.ReadInt() != 0;
            Vec3 at{};
            cScriptObject* object = nullptr;
            if (point)
                at = ReadVector(in);
            else
                object = ReadObjectArg(in, false);
            const float radius = in.ReadFloat();
            if (!Areas[index])
                Areas[index] = new TArea(index);
            if (point)
                Areas[index]->SetPoint(at, radius);
            else
                Areas[index]->SetObject(object, radius);
        } else if (IdentEquals(word, "TAIRACE")) {
            const int32_t race = tsave::ReadRanged(in, 0, RaceCount - 1, "Invalid race");
            if (!CreateRaceAI(race) || !RaceAI[race])
                in.InputError("Invalid race");
            RaceAI[race]->Read(in);
        } else if (IdentEquals(word, "TSHOT")) {
            if (!TShot::ReadFromScene(this, in))
                in.InputError("No shot can be made");
        } else if (IdentEquals(word, "ShipSpeedFactor")) {
            ShipSpeedFactor = in.ReadFloat();
        } else if (IdentEquals(word, "MotionFactor")) {
            MotionFactor = in.ReadFloat();
            if (!std::isfinite(MotionFactor) || MotionFactor < 0.0f)
                in.InputError("Value out of range");
        } else if (IdentEquals(word, "LookedShip")) {
            LookedShip = ReadShipArg(in, true);
        } else if (IdentEquals(word, "PrevLookedShip")) {
            PrevLookedShip = ReadShipArg(in, true);
        } else if (IdentEquals(word, "FollowedShip")) {
            FollowedShip = ReadShipArg(in, true);
        } else if (IdentEquals(word, "FocusedShip")) {
            FocusedShip = ReadShipArg(in, true);
        } else if (IdentEquals(word, "TargetShip")) {
            TargetShip = ReadShipArg(in, true);
        } else if (IdentEquals(word, "SelectedGate")) {
            SelectedGate = ReadGateArg(in, true);
        } else if (IdentEquals(word, "TargetViewObj")) {
            TargetViewObj = ReadObjectArg(in, true);
        } else if (IdentEquals(word, "FollowedWeapon")) {
            FollowedWeapon = ReadWeaponArg(in, true);
        } else if (IdentEquals(word, "LongRangeDir")) {
            const int32_t race = tsave::ReadRanged(in, 0, RaceCount - 1, "Invalid race");
            LongRangeDir[race] = ReadVector(in);
            LongRangeDir1[race] = ReadVector(in);
        } else if (IdentEquals(word, "Camera")) {
            Camera.Follow = in.ReadInt() != 0;
            Camera.FreeLook = in.ReadInt() != 0;
            Camera.FixedUp = in.ReadInt() != 0;
            Camera.LogZoom = in.ReadInt() != 0;
            Camera.MinDistance = in.ReadFloat();
            Camera.MaxDistance = in.ReadFloat();
            Camera.Eye = ReadVector(in);
        } else if (IdentEquals(word, "CamOrbit")) {
            ReadMover(in, Camera.OrbitMover);
        } else if (IdentEquals(word, "CamFocus")) {
            ReadMover(in, Camera.FocusMover);
        } else if (IdentEquals(word, "CamRoll")) {
            ReadMover(in, Camera.RollMover);
        } else if (IdentEquals(word, "CamEye")) {
            ReadMover(in, Camera.EyeMover);
        } else if (IdentEquals(word, "CamFollowRoll")) {
            ReadMover(in, Camera.FollowRollMover);
        } else if (IdentEquals(word, "CamBase")) {
            ReadMatrix(in, Camera.Base);
        } else if (IdentEquals(word, "CamRot")) {
            ReadMatrix(in, Camera.Rot);
        } else if (IdentEquals(word, "CamNextLinear")) {
            CamNextLinear = in.ReadInt() != 0;
        } else if (IdentEquals(word, "CamRelMode")) {
            CamRelMode = in.ReadInt() != 0;
        } else if (IdentEquals(word, "CamRelPos")) {
            ReadRelPoint(in, CamRelPos);
        } else if (IdentEquals(word, "CamRelAt")) {
            ReadRelPoint(in, CamRelAt);
        } else if (IdentEquals(word, "PrevCamRelPos")) {
            ReadRelPoint(in, PrevCamRelPos);
        } else if (IdentEquals(word, "PrevCamRelAt")) {
            ReadRelPoint(in, PrevCamRelAt);
        } else if (IdentEquals(word, "MvFollCam")) {
            ReadMover(in, MvFollCam);
        } else if (IdentEquals(word, "MvFollRot")) {
            ReadMover(in, MvFollRot);
        } else if (IdentEquals(word, "GSTACTICAL")) {
            if (TacticalHud) {
                TacticalHud->LoadState(in);
            } else {
                // Without the tactical screen the block is passed over to its END. A character that
                // no token begins with is not consumed by the scanner: it is refused, as the screen's
                // own reader refuses it, since passing over it would never move on.
                char token[TokenBufferSize];
                for (;;) {
                    const int32_t kind = in.ScanToken(token, sizeof token);
                    if (kind == TokenEnd || (kind == TokenIdent && IdentEquals(token, "END")))
                        break;
                    if (kind == TokenOther)
                        in.InputError("Invalid keyword");
                }
            }
        } else if (IdentEquals(word, "RandomState")) {
            char token[TokenBufferSize];
            if (in.ScanToken(token, sizeof token) != TokenInt)
                in.InputError("Not an integer");
            RestoreRandomState(uint32_t(std::strtoul(token, nullptr, 10)));
        } else if (IdentEquals(word, "Countdown")) {
            const double time = ReadDouble(in);
            char event[TokenBufferSize];
            in.ReadString(event, sizeof event);
            if (!(time > 0.0))
                in.InputError("Value out of range");
            TheMissionTimer.Start(time, event);
            TheMissionTimer.StartTime = Time;
        } else {
            bool found = false;
            for (const SceneSaveBlock& b : Blocks())
                if (b.Read && IdentEquals(word, b.Keyword)) {
                    b.Read(*this, in);
                    found = true;
                    break;
                }
            if (!found)
                in.InputError("Invalid keyword");
        }
    }
    if (!named.empty()) {
        std::vector<TShip*> gone;
        for (ShipList* list : {&ActiveShips, &ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                if (built.count(s) && !named.count(s))
                    gone.push_back(s);
        for (TShip* s : gone) {
            if (s->CarrierShot) {
                // A craft that its shot took back flies outside the ship lists, as it did.
                if (ActiveShips.Contains(s))
                    ActiveShips.Unlink(s);
                else if (ParkedShips.Contains(s))
                    ParkedShips.Unlink(s);
                continue;
            }
            s->DelUShip = 0;
            s->DelEvent = -1;
            DeleteShip(s);
        }
    }
    if (!savedIndices.empty())
        std::copy(savedIndices.begin(), savedIndices.end(), ShipIndices);
    OrderNodesAsMade(*this, built);
    // The ships and their devices stand where their read places put them before the first frame
    // steers by them (the frame moves a ship before it works out where the ship now stands).
    for (SObject* node = Nodes.First; node; node = node->SceneNext)
        if (node->Kind >= NodeKind::Ship && node->Kind <= NodeKind::Engine)
            node->UpdateTransform(0.0f);
    // What the frame steps keep between their energy ticks comes from what was read.
    for (ShipList* list : {&ActiveShips, &ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            s->RestoreEnergyState();
    UpdateDistances();
}
