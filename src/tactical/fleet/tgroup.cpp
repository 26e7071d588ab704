/*
 * Fills, empties, saves and transmits the ship groups in the scene's table. A stored selection, a
 * received message and a loaded block each get a new group from TScene::CreateGroup and then list
 * its ships. Listing and binding are separate: the list belongs to the group, the binding is the
 * ship's PlayerCommandGroup, and UpdateLeader elects only among ships that have both. AddShip,
 * RemoveShip and ForgetShip elect again after changing the list, while loading takes the leader
 * from the block.
 */
#include "tactical/fleet/tgroup.h"

#include <cstdio>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/object_vars.h"
#include "tactical/net/tactical_session.h"
#include "tactical/save/scene_save.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

TGroup::TGroup(TScene* scene, int32_t race, int32_t index) : Scene(scene), RaceIndex(race), GroupIndex(index)
{
    std::snprintf(GroupName, sizeof GroupName, "%u", unsigned(index));
}

TGroup::~TGroup()
{
    // Going through RemoveShip clears the PlayerCommandGroup of bound ships, which would otherwise
    // point at a freed group.
    while (Ships.First)
        RemoveShip(static_cast<TShip*>(Ships.First->Item));
    // The slot is emptied only if it still holds this group, so deleting a group that is not in
    // the table leaves another's entry alone. The range tests come first because the constructor
    // accepts any numbers.
    if (Scene && RaceIndex >= 0 && RaceIndex < RaceCount && GroupIndex >= 0 && GroupIndex < RaceGroupCount &&
        Scene->Groups[RaceIndex][GroupIndex] == this)
        Scene->Groups[RaceIndex][GroupIndex] = nullptr;
    Ships.RemoveAll();
}

Vec3 TGroup::Position() const { return Leader ? Leader->Position() : Vec3{0.0f, 0.0f, 0.0f}; }

void TGroup::SetVar(const char* name, float value) { Vars.SetVar(name, value); }

bool TGroup::GetVar(const char* name, float& value)
{
    // Properties win over variables: SetVar("leader", 5) is stored in Vars, but reading "leader"
    // still gives the leader's ID.
    if (GetProperty(name, value))
        return true;
    return Vars.GetVar(name, value);
}

bool TGroup::GetProperty(const char* name, float& value) const
{
    if (!name)
        return false;
    if (StrICmp(name, "group") == 0) {
        value = 1.0f;
        return true;
    }
    if (StrICmp(name, "leader") == 0) {
        value = Leader ? cScriptObject::IdValue(Leader) : 0.0f;
        return true;
    }
    return false;
}

void TGroup::AddShip(TShip* ship)
{
    if (!ship)
        return;
    Ships.Add(ship);
    UpdateLeader();
}

void TGroup::RemoveShip(TShip* ship)
{
    if (!ship || !Ships.Contains(ship))
        return;
    // A ship that is listed here but commanded by another group, or by none, keeps its binding and
    // its orders; it merely leaves the list.
    if (ship->PlayerCommandGroup == this) {
        ship->PlayerCommandGroup = nullptr;
        if (!NetIsClient() && !(Scene && Scene->Dying)) {
            // The ship was commanded through the group: it stops and waits for the player's next
            // order (Idle puts under player control only the ships of a team without a command panel;
            // any other ship must still obey the orders it is given later).
            ship->ClearCommand();
            ship->SetIdle();
        }
    }
    Ships.Remove(ship);
    // Runs after the removal, so a departing leader is replaced by the largest bound ship left, or
    // by null.
    UpdateLeader();
}

void TGroup::ForgetShip(TShip* ship)
{
    if (!ship || !Ships.Contains(ship))
        return;
    if (ship->PlayerCommandGroup == this)
        ship->PlayerCommandGroup = nullptr;
    Ships.Remove(ship);
    // The ship may have been the leader; electing again keeps Leader from pointing at it.
    UpdateLeader();
}

void TGroup::UpdateLeader()
{
    TShip* best = nullptr;
    float bestRadius = 0.0f;
    for (void* item : PtrItems{Ships}) {
        auto* ship = static_cast<TShip*>(item);
        if (ship->PlayerCommandGroup != this)
            continue;
        const float r = ship->Radius();
        // With bound ships of radius 40, 60 and 60, best moves to the second and stays there,
        // since 60 > 60 fails. Testing best first lets a lone ship of radius 0 lead.
        if (!best || r > bestRadius) {
            best = ship;
            bestRadius = r;
        }
    }
    Leader = best;
}

// ---- the TGROUP block ---------------------------------------------------------------------------------------

void TGroup::Write(OutFile& out, const char* indent)
{
    const std::string inner = Deeper(indent);
    const char* in = inner.c_str();
    // ReadGroup consumes the race and index from this line; Read starts at the line after it.
    out.Printf("\n%sTGROUP %u %u\n", indent, unsigned(RaceIndex), unsigned(GroupIndex));
    WriteObjectVars(out, in, *this, Vars);
    for (void* item : PtrItems{Ships})
        out.Printf("%sShip 0x%08X\n", in, static_cast<TShip*>(item)->ScriptId());
    out.Printf("%sLeader 0x%08X\n", in, Leader ? Leader->ScriptId() : 0u);
    out.Printf("%sEND\n", indent);
}

void TGroup::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        // An empty word ends the block as END does, so the loop cannot spin when no more words
        // come.
        if (!word[0] || StrICmp(word, "END") == 0)
            return;
        // Ships go straight into the list without AddShip. An election would count only ships
        // already bound to this group, so the saved Leader line decides instead.
        if (StrICmp(word, "VARS") == 0)
            ReadObjectVars(in, *this);
        else if (StrICmp(word, "Ship") == 0)
            Ships.Add(ReadShipArg(in, false));
        else if (StrICmp(word, "Leader") == 0)
            Leader = ReadShipArg(in, true);
        else
            in.InputError("Invalid keyword");
    }
}

void TGroup::ClearVars() { Vars.ClearVars(); }

// ---- the scene's groups ------------------------------------------------------------------------------------------

TGroup* TScene::CreateGroup(int32_t race, int32_t index)
{
    if (race < 0 || race >= RaceCount || index < 0 || index >= RaceGroupCount) {
        LogPrint("Group %d of race %d refused: races are 0..%d and groups 0..%d\n", index, race, RaceCount - 1,
                 RaceGroupCount - 1);
        return nullptr;
    }
    // The old group's destructor unlists its ships, unbinds those it commanded and, except on a
    // client, sets them idle. Pointers to the old group are invalid after this call.
    delete Groups[race][index];
    auto* group = new TGroup(this, race, index);
    Groups[race][index] = group;
    return group;
}

void TShip::LeaveAllGroups()
{
    if (!Scene)
        return;
    // The groups of all races are searched, because AddShip does not compare the ship's race with
    // the group's.
    for (auto& race : Scene->Groups)
        for (TGroup* group : race)
            if (group)
                group->RemoveShip(this);
}

TGroup* StoreShipsAsGroup(TScene* scene, int32_t race, int32_t index, TShip* const* ships, size_t count)
{
    if (!scene)
        return nullptr;
    TGroup* group = scene->CreateGroup(race, index);
    if (!group)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        group->AddShip(ships[i]);
    if (NetIsClient()) {
        // The message has a fixed size: 2 bytes of type, 3 of header and 16 numbers of 2 bytes
        // make 37. Three ships give count 3 and 13 zero numbers; of 20 ships the local group lists
        // all, but the server hears of 16.
        const size_t sent = count < GroupMessageShips ? count : GroupMessageShips;
        TacticalMessage m(2060);
        m.U8(uint8_t(race)).U8(uint8_t(index)).U8(uint8_t(sent));
        for (size_t i = 0; i < GroupMessageShips; ++i)
            m.U16(i < sent ? NetNumber(ships[i]) : 0);
        TacticalNet->SendToServer(m.Bytes().data(), m.Bytes().size(), true);
    }
    return group;
}

bool ApplyGroupMessage(TScene* scene, const uint8_t* data, size_t size, int32_t senderRace)
{
    if (!scene || !data || size != GroupMessageSize) {
        LogPrint("Group message refused: %zu bytes where %zu are sent\n", size, GroupMessageSize);
        return false;
    }
    const int32_t race = data[2], index = data[3], count = data[4];
    // With count at most 16, the last byte read below is data[6 + 2 * 15] = data[36], the end of
    // the 37-byte message.
    if (count > int32_t(GroupMessageShips)) {
        LogPrint("Group message refused: %d ships named where the message holds %zu\n", count, GroupMessageShips);
        return false;
    }
    if (race != senderRace) {
        LogPrint("Group message refused: a player of race %d cannot set a group of race %d\n", senderRace, race);
        return false;
    }
    if (index >= RaceGroupCount) {
        LogPrint("Group message refused: group %d outside 0..%d\n", index, RaceGroupCount - 1);
        return false;
    }
    // The refusals come before this call because CreateGroup deletes the group in the slot; a
    // refused message leaves the old group as it was. A count of 0 is accepted and leaves an empty
    // group.
    TGroup* group = scene->CreateGroup(race, index);
    if (!group)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        const uint32_t number = uint32_t(data[5 + 2 * i]) | uint32_t(data[6 + 2 * i]) << 8;
        if (number == 0)
            break;
        // The number is the ship's network number (the low 16 bits of its ID), found among the
        // battle's ships as every other battle message finds its objects.
        cScriptObject* object = SceneObjectByNet(scene, uint16_t(number));
        TShip* ship = object ? object->AsShip() : nullptr;
        // Ships listed before the unknown number stay in the group, and the message still counts
        // as applied.
        if (!ship)
            break;
        group->AddShip(ship);
    }
    return true;
}

// ---- the groups' place in the scene's save section ---------------------------------------------------------

namespace {

void WriteGroups(TScene& scene, OutFile& out, const char* indent)
{
    for (auto& race : scene.Groups)
        for (TGroup* group : race)
            if (group)
                group->Write(out, indent);
}

// "TGROUP race index", then the block.
void ReadGroup(TScene& scene, InFile& in)
{
    const int32_t race = in.ReadInt();
    if (race < 0 || race >= RaceCount)
        in.InputError("Invalid race");
    const int32_t index = in.ReadInt();
    if (index < 0 || index >= RaceGroupCount)
        in.InputError("Invalid group index");
    // CreateGroup would replace a group already read, so a second block for the same slot is an
    // input error. The ranges tested above are the ones CreateGroup tests, which is why its result
    // is used without a null check.
    if (scene.Groups[race][index])
        in.InputError("Group already loaded");
    scene.CreateGroup(race, index)->Read(in);
}

// Initialising this constant registers the block during static initialisation; its value is not
// read here.
const bool GroupBlockRegistered = [] {
    RegisterSceneSaveBlock({"TGROUP", SceneSaveStep::Groups, WriteGroups, ReadGroup});
    return true;
}();

}  // namespace
