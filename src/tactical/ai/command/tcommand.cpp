/*
 * Builds the table of tactical commands, decides whether one may be given to a ship or launcher,
 * and carries it out locally and over the network. LoadDefinitions fills the global list and then
 * lets the modification file add commands and rename bar buttons. The bar refers to commands by
 * name only, so a button leads to its command through FindByName. An order passes CanApply, which
 * rests on CheckTarget and the target class, and then Apply, which starts the ship's script or
 * calls the launcher link. A received ship message ends in the same Apply, with flags that keep a
 * client from sending it back.
 */
#include "tactical/ai/command/tcommand.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/theory.h"
#include "universe/entities/device.h"
#include "universe/entities/gate.h"
#include "universe/universe.h"

namespace {

// The list owns its commands: FreeDefinitions deletes them through it. Being a local static, it is
// built at the first call and does not depend on the initialisation order of other files.
std::vector<TCommand*>& CommandList()
{
    static std::vector<TCommand*> list;
    return list;
}

constexpr int32_t VkF1 = 0x70;
constexpr const char* FKeyLabels[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// f is the function key's number, 0 to 12: 2 gives code 0x70 + 2 - 1 = 0x71 and the label "F2", 0
// gives a button without key or label. A larger number would read past FKeyLabels.
CommandBarEntry Key(const char* name, int32_t f)
{
    return {name, f > 0 ? VkF1 + f - 1 : 0, f > 0 ? FKeyLabels[f - 1] : ""};
}

// The order matters beyond display: mod_commands.ini addresses these entries by position, counted
// from 1, so moving one changes which button a modification line renames.
std::vector<CommandBarEntry> DefaultSingleBar()
{
    return {Key("Idle", 1),        Key("Close", 2),        Key("HoldPosition", 3), Key("RunAway", 4),
            Key("DrainShield", 5), Key("AttackDevice", 6), Key("DestroyHull", 7),  Key("Artillery", 8),
            Key("SpecAttack", 9),  Key("Recon", 10),       Key("Guard", 11),       Key("LongRange", 12),
            Key("JumpOut", 0)};
}

std::vector<CommandBarEntry> DefaultGroupBar()
{
    return {Key("Close_Group", 2),       Key("HoldPosition_Group", 3), Key("RunAway_Group", 4),
            Key("DrainShield_Group", 5), Key("AttackDevice_Group", 6), Key("Destroy_Group", 7),
            Key("Siege_Group", 8),       Key("Guard_Group", 11)};
}

// A set number outside 0 to DeviceSetCount - 1 is answered with false instead of being used as an
// index.
bool WorkingDeviceOfSet(const TShip* ship, int32_t set)
{
    for (const TDevice* d = ship->Devices.First; d; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (d->Condition == DeviceWorking && type && set >= 0 && set < DeviceSetCount && type->Sets[set])
            return true;
    }
    return false;
}

// A ship command of the built-in table: its name, kind, mask (0: no target) and extra condition.
enum class Extra { None, Idle, Purpose, Sets, LongRange, JumpOut };

// Serves both single ship and group commands, told apart by the kind passed in. The name is kept
// as a pointer, so it must outlive the command; the table passes string literals.
class TBuiltinShipCommand : public TShipCommand {
public:
    TBuiltinShipCommand(const char* name, int32_t kind, uint32_t mask, Extra extra, int32_t a = 0, int32_t b = 0)
        : CommandName(name), CommandKind(kind), Mask(mask), Condition(extra), A(a), B(b)
    { }
    const char* Name() const override { return CommandName; }
    int32_t Kind() const override { return CommandKind; }
    bool TakesTarget() const override { return Mask != 0; }
    bool CanApply(cScriptObject* object, cScriptObject* target) const override
    {
        TShip* ship = object ? object->AsShip() : nullptr;
        // Idle is decided before CheckTarget, so a ship without a working engine can still be told
        // to idle. Only the command panel of a net team can refuse it.
        if (Condition == Extra::Idle)
            return ship && !(ship->NetTeam && TacticalNet && !TacticalNet->TeamCommandPanel(ship->NetTeam));
        // Once this has passed, ship is known not to be null, and the cases below use it without a
        // test.
        if (!CheckTarget(object, target, Mask))
            return false;
        switch (Condition) {
        case Extra::Purpose: return HasWeaponPurpose(ship, A);
        case Extra::Sets: return WorkingDeviceOfSet(ship, A) && WorkingDeviceOfSet(ship, B);
        case Extra::LongRange: return ship->LongRangeDevice && ship->LongRangeDevice->Condition == DeviceWorking;
        case Extra::JumpOut: {
            // Without a target the question is whether the ship may be sent to a gate at all (the
            // command bar asks so, and then waits for the gate). Only gates pass the mask. The jump
            // leads through a universe gate; one that hides a secret opens only once the secret is
            // fully scanned.
            if (!target)
                return true;
            TGate* gate = target->AsGate();
            const UGate* through = gate ? gate->UGateObject : nullptr;
            return through && (!through->Secret || through->Secret->Complete());
        }
        default: return true;
        }
    }

private:
    const char* CommandName;
    int32_t CommandKind;
    uint32_t Mask;
    Extra Condition;
    int32_t A, B;
};

struct SquadRule {
    const char* Name;
    int32_t Code;
    uint32_t Mask;  // 0: no target
    bool Ships, Squadrons, Transfer;
};

class TBuiltinSquadCommand : public TSquadCommand {
public:
    explicit TBuiltinSquadCommand(const SquadRule& rule) : Rule(rule) { }
    const char* Name() const override { return Rule.Name; }
    int32_t SquadIndex() const override { return Rule.Code; }
    bool TakesTarget() const override { return Rule.Mask != 0; }
    bool CanApply(cScriptObject* object, cScriptObject* target) const override
    {
        if (!CheckTarget(object, target, Rule.Mask, Rule.Ships, Rule.Squadrons))
            return false;
        if (Rule.Transfer && target) {
            // CheckTarget has already established that object is a launcher weapon, so it needs no
            // null test. A transfer to the ship that carries the launcher is refused, as is one
            // from a mecha launcher.
            const TDevice* launcher = object->AsDevice();
            if (target->AsShip() == launcher->Ship)
                return false;
            if (SquadLauncherLink::IsMecha && SquadLauncherLink::IsMecha(launcher))
                return false;
        }
        return true;
    }

private:
    SquadRule Rule;
};

// Returns the weapon kind only when it is 4, 5, 8 or 11. Any other kind, a device that is no
// weapon and a missing device or type give 0, which callers read as "no launcher".
int32_t TypeLauncherKind(const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    if (!type || device->Category != DeviceWeapon)
        return 0;
    const int32_t kind = type->Weapon.End.A;
    return kind == 4 || kind == 5 || kind == 8 || kind == 11 ? kind : 0;
}

bool NoSwitch(const TDevice*) { return false; }

}  // namespace

DTexture* (*TCommand::IconLoader)(const char* name) = nullptr;

// The first four links are called without a null test, so whoever replaces them must supply a real
// function. The last two may stay null: Apply tests them before use.
int32_t (*SquadLauncherLink::LauncherKind)(const TDevice*) = TypeLauncherKind;
bool (*SquadLauncherLink::AllowsCode6)(const TDevice*) = NoSwitch;
bool (*SquadLauncherLink::SquadronsOut)(const TDevice*) = NoSwitch;
bool (*SquadLauncherLink::IsMecha)(const TDevice*) = NoSwitch;
void (*SquadLauncherLink::SetSquadCommand)(TDevice*, int32_t, cScriptObject*, bool) = nullptr;
void (*SquadLauncherLink::SetTransferTarget)(TDevice*, TShip*, bool) = nullptr;

// The reference is writable: ReadModCommands renames entries through it and FreeDefinitions puts
// the defaults back.
std::vector<CommandBarEntry>& SingleCommandBar()
{
    static std::vector<CommandBarEntry> table = DefaultSingleBar();
    return table;
}

std::vector<CommandBarEntry>& GroupCommandBar()
{
    static std::vector<CommandBarEntry> table = DefaultGroupBar();
    return table;
}

// Button order differs from the squad codes: Squad_Transfer is the third button but has code 7.
// The table is const, so modification lines cannot rename these buttons.
const std::vector<CommandBarEntry>& SquadCommandBar()
{
    static const std::vector<CommandBarEntry> table = {
        Key("Squad_Home", 1),   Key("Squad_Close", 2),   Key("Squad_Transfer", 3), Key("Squad_Evade", 4),
        Key("Squad_Attack", 5), Key("Squad_AttackB", 6), Key("Squad_Guard", 7),    Key("Squad_Patrol", 8)};
    return table;
}

// ---- the global list -----------------------------------------------------------------------------------

TCommand::~TCommand()
{
    // Each icon pointer holds a reference of its own, even when both point to the same texture, so
    // both are released.
    if (IconOn)
        IconOn->Release();
    if (IconOff)
        IconOff->Release();
    auto& list = CommandList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TCommand*>& TCommand::All() { return CommandList(); }

// Built-in commands are created first, so a modification command that repeats a built-in name, in
// whatever case, is never found here.
TCommand* TCommand::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    for (TCommand* c : CommandList())
        if (StrICmp(c->Name(), name) == 0)
            return c;
    return nullptr;
}

// Meant for codes 0 to 7. Ship and group commands report -1, so asking for -1 returns the first of
// them.
TCommand* TCommand::FindBySquadIndex(int32_t code)
{
    for (TCommand* c : CommandList())
        if (c->SquadIndex() == code)
            return c;
    return nullptr;
}

void TCommand::LoadIcons()
{
    // Registered before the loader is tested, so that a program without textures still has its
    // commands.
    CommandList().push_back(this);
    if (!IconLoader)
        return;
    // The longest modification name fits: 23 characters of prefix, 30 of name, 4 of "_off" and the
    // terminator make 58.
    char path[128];
    std::snprintf(path, sizeof path, "icons\\commands\\command_%s_on", Name());
    IconOn = IconLoader(path);
    if (!IconOn)
        IconOn = IconLoader("icons\\commands\\cmd00");
    std::snprintf(path, sizeof path, "icons\\commands\\command_%s_off", Name());
    IconOff = IconLoader(path);
    // A missing "off" picture falls back to the "on" texture. The added reference balances the
    // second Release in the destructor.
    if (!IconOff && IconOn) {
        IconOff = IconOn;
        IconOff->AddRef();
    }
}

void TCommand::FreeDefinitions()
{
    // The destructor takes the command out of the list, so the loop must ask for the last element
    // anew each time; an iterator would not survive the delete.
    while (!CommandList().empty())
        delete CommandList().back();
    SingleCommandBar() = DefaultSingleBar();
    GroupCommandBar() = DefaultGroupBar();
}

void TCommand::LoadDefinitions()
{
    // Starting from an empty list keeps a second call from doubling the commands and undoes
    // earlier button renames.
    FreeDefinitions();
    // As numbers the masks are any 31, hostile 4 + 8 = 12, unfriendly 12 + 16 = 28 and friendly 1
    // + 2 + 4 = 7.
    const uint32_t any = TargetOwn | TargetFriend | TargetNeutral | TargetEnemy | TargetGate;
    const uint32_t hostile = TargetNeutral | TargetEnemy;
    const uint32_t unfriendly = hostile | TargetGate;
    const uint32_t friendly = TargetOwn | TargetFriend | TargetNeutral;
    auto ship = [](const char* n, int32_t kind, uint32_t mask, Extra e = Extra::None, int32_t a = 0, int32_t b = 0) {
        (new TBuiltinShipCommand(n, kind, mask, e, a, b))->LoadIcons();
    };
    ship("Idle", CommandShip, 0, Extra::Idle);
    ship("RunAway", CommandShip, any);
    ship("Close", CommandShip, any);
    ship("Recon", CommandShip, unfriendly);
    ship("Stealth", CommandShip, unfriendly);
    // With Extra::Purpose the number is the weapon purpose the ship must have; with Extra::Sets
    // the two numbers are device sets that must both be present in working order.
    ship("Artillery", CommandShip, hostile, Extra::Purpose, 4);
    ship("DrainShield", CommandShip, hostile, Extra::Purpose, 1);
    ship("DestroyHull", CommandShip, hostile, Extra::Purpose, 2);
    ship("AttackDevice", CommandShip, hostile, Extra::Purpose, 3);
    ship("SpecAttack", CommandShip, hostile, Extra::Sets, 70, 34);
    ship("Guard", CommandShip, friendly);
    ship("HoldPosition", CommandShip, 0);
    ship("LongRange", CommandShip, 0, Extra::LongRange);
    ship("JumpOut", CommandShip, TargetGate, Extra::JumpOut);
    ship("Close_Group", CommandGroup, any);
    ship("HoldPosition_Group", CommandGroup, 0);
    ship("RunAway_Group", CommandGroup, any);
    ship("DrainShield_Group", CommandGroup, hostile, Extra::Purpose, 1);
    ship("AttackDevice_Group", CommandGroup, hostile, Extra::Purpose, 3);
    ship("Destroy_Group", CommandGroup, hostile, Extra::Purpose, 2);
    ship("Siege_Group", CommandGroup, hostile, Extra::Sets, 70, 6);
    ship("Guard_Group", CommandGroup, friendly);
    // The columns after the mask say whether a ship or another launcher's squadrons may be the
    // target, and whether the transfer rules apply. Evade accepts squadrons only, AttackB ships
    // only.
    static const SquadRule squads[] = {
        {"Squad_Home", 0, 0, false, false, false},
        {"Squad_Evade", 1, hostile, false, true, false},
        {"Squad_Close", 2, hostile | TargetOwn | TargetFriend, true, true, false},
        {"Squad_Guard", 3, friendly, true, true, false},
        {"Squad_Patrol", 4, 0, false, false, false},
        {"Squad_Attack", 5, hostile, true, true, false},
        {"Squad_AttackB", 6, hostile, true, false, false},
        {"Squad_Transfer", 7, TargetOwn, true, false, true},
    };
    for (const SquadRule& rule : squads)
        (new TBuiltinSquadCommand(rule))->LoadIcons();

    // Without a pack chain the built-in commands stand alone; a modification file that cannot be
    // opened has the same effect.
    if (!PackChain)
        return;
    std::unique_ptr<InFile> file(
        PackChain->OpenFile("universe\\tactics\\mod_commands.ini", nullptr, {.ReadWhole = true}));
    if (file)
        ReadModCommands(*file);
}

// Each entry is a keyword, a button position, a name, any number of mask values and a semicolon.
// Single, 3, a name, 4, 8 and ";" renames the third single button, which keeps its F3 key, and
// adds a ship command with mask 4 | 8 = 12.
void TCommand::ReadModCommands(InFile& file)
{
    char word[TokenBufferSize];
    char name[TokenBufferSize];
    file.ReadIdent(word, sizeof word, nullptr, true);
    while (word[0]) {
        int32_t kind;
        if (StrICmp(word, "Single") == 0)
            kind = CommandShip;
        else if (StrICmp(word, "Group") == 0)
            kind = CommandGroup;
        else
            file.InputError("Invalid keyword");
        std::vector<CommandBarEntry>& bar = kind == CommandShip ? SingleCommandBar() : GroupCommandBar();
        const int32_t index = file.ReadInt();
        // The lines after this check rely on InputError not coming back: index - 1 is used
        // directly as a position in the bar.
        if (index < 1 || index > int32_t(bar.size()))
            file.InputError("Invalid command index");
        file.ReadString(name, sizeof name);
        // 30 characters and a terminator fill the 31-byte name field of the ship command message.
        if (!name[0] || std::strlen(name) > MaxCommandName)
            file.InputError("Invalid command name");
        bar[size_t(index - 1)].Name = name;
        uint32_t mask = 0;
        // Values are or-ed together until the semicolon, so "4 8" and "12" mean the same. With no
        // value the mask stays 0 and the command takes no target.
        for (;;) {
            char token[TokenBufferSize];
            const int32_t t = file.ScanToken(token, sizeof token);
            if (t == TokenInt) {
                const long value = std::strtol(token, nullptr, 10);
                if (value < 0 || value > 31)
                    file.InputError("Invalid target mask");
                mask |= uint32_t(value);
                continue;
            }
            if (t != TokenSymbol || std::strcmp(token, ";") != 0)
                file.InputError();
            break;
        }
        (new TModCommand(name, kind, mask))->LoadIcons();
        file.ReadIdent(word, sizeof word, nullptr, true);
    }
}

// ---- target checks ---------------------------------------------------------------------------------------

uint32_t CommandTargetClass(const TShip* ship)
{
    // A ship that cannot be classified counts as neutral, and so passes each mask that holds
    // TargetNeutral.
    if (!ship || !ship->Race() || !TheUniverse)
        return TargetNeutral;
    const int32_t race = ship->RaceIndex();
    const int32_t player = TheUniverse->PlayersRace;
    if (race == player)
        return TargetOwn;
    // Friendship is asked before enmity and wins if both hold. Without a scene, a ship of another
    // race stays neutral.
    if (ship->Scene && ship->Scene->AreFriends(race, player))
        return TargetFriend;
    if (ship->Scene && ship->Scene->AreEnemies(race, player))
        return TargetEnemy;
    return TargetNeutral;
}

bool HasWeaponPurpose(const TShip* ship, int32_t purpose)
{
    // The range test protects the index into Purpose below. A ship without a working device of set
    // 70 fails at once, whatever weapons it has.
    if (!ship || purpose < 1 || purpose > 6 || !WorkingDeviceOfSet(ship, 70))
        return false;
    for (const TDevice* d = ship->Devices.First; d; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (d->Condition != DeviceWorking || d->Category != DeviceWeapon || !type || !d->UDev)
            continue;
        // Launchers and weapons with a Count of 0 are passed over, not failed: a later weapon in
        // the list can still satisfy the purpose.
        if (SquadLauncherLink::LauncherKind(d) != 0 || d->UDev->Count == 0)
            continue;
        if (type->Weapon.Purpose[purpose])
            return true;
    }
    return false;
}

bool TShipCommand::CheckTarget(cScriptObject* object, cScriptObject* target, uint32_t mask) const
{
    TShip* ship = object ? object->AsShip() : nullptr;
    if (!ship)
        return false;
    if (ship->NetTeam && TacticalNet && !TacticalNet->TeamCommandPanel(ship->NetTeam))
        return false;
    if (!ship->FindDeviceByCategory(DeviceEngine, true))
        return false;
    // Without a target the question is only whether the ship could take the command, which the
    // command bar asks before a target is picked. A command that takes none ignores whatever
    // target it is handed.
    if (!target || !TakesTarget())
        return true;
    if (target == object)
        return false;
    // Gates must be tested before the cast to a ship, because anything else that is no ship is
    // refused just below.
    if ((mask & TargetGate) && target->AsGate())
        return true;
    TShip* other = target->AsShip();
    if (!other)
        return false;
    // For mask 12 an enemy ship gives 12 & 8 = 8 and passes; a friendly one gives 12 & 2 = 0 and
    // is refused.
    return (mask & CommandTargetClass(other)) != 0;
}

bool LauncherAcceptsCode(const TDevice* launcher, int32_t code)
{
    // Kind 4 takes home, close, attack and transfer (0, 2, 5, 7), kind 11 the same without attack.
    // The remaining kinds take the other codes freely, but 6 only if the launcher's own switch
    // allows it.
    const int32_t kind = SquadLauncherLink::LauncherKind(launcher);
    switch (kind) {
    case 0: return false;
    case 4: return code == 0 || code == 2 || code == 5 || code == 7;
    case 11: return code == 0 || code == 2 || code == 7;
    default: return code != 6 || SquadLauncherLink::AllowsCode6(launcher);
    }
}

bool TSquadCommand::CheckTarget(cScriptObject* object, cScriptObject* target, uint32_t mask, bool allowShip,
                                bool allowSquadron) const
{
    TDevice* launcher = object ? object->AsWeapon() ? object->AsDevice() : nullptr : nullptr;
    if (!launcher || !LauncherAcceptsCode(launcher, SquadIndex()))
        return false;
    if (!target || !TakesTarget())
        return true;
    if (target == object)
        return false;
    // Squadrons are targeted through the launcher they came from, and their class is that of the
    // ship carrying it. Only a kind 5 launcher may do so, and only while the other has squadrons
    // out.
    const TShip* classified = nullptr;
    if (TShip* ship = target->AsShip()) {
        if (!allowShip)
            return false;
        classified = ship;
    } else {
        TDevice* other = target->AsWeapon() ? target->AsDevice() : nullptr;
        if (!other || !allowSquadron || SquadLauncherLink::LauncherKind(launcher) != 5 ||
            SquadLauncherLink::LauncherKind(other) == 0 || !SquadLauncherLink::SquadronsOut(other))
            return false;
        classified = other->Ship;
    }
    return (mask & CommandTargetClass(classified)) != 0;
}

// ---- carrying commands out -----------------------------------------------------------------------------

bool TShipCommand::Apply(cScriptObject* object, cScriptObject* target, TGroup* group, bool fromPlayer, bool check)
{
    TShip* ship = object ? object->AsShip() : nullptr;
    if (!ship)
        return false;
    // An order given through a group skips this check for the single ship.
    if (!group && check && !CanApply(object, target))
        return false;
    // On a client the player's own order is not started here, only sent. It runs when a command
    // message comes in, since the receiver calls Apply with fromPlayer false.
    if (!NetIsClient() || !fromPlayer) {
        ship->LeaveAIFormation();
        // The old command is cleared before PlayerCommand is set, so that clearing cannot remove
        // the new order.
        ship->ClearCommand();
        ship->PlayerCommand = this;
        ship->PlayerCommandGroup = group;
        if (group)
            group->UpdateLeader();
        // Must be set before InitCommand, so that the command script finds its target from its
        // first step.
        ship->SetVar("commandTarget", cScriptObject::IdValue(target));
        ScriptArgs args;
        ship->InitCommand((std::string("Player_") + Name()).c_str(), 100, &args);
        ship->UpdateAIForbidFlags();
    }
    if (!TacticalNet)
        return true;
    // The layout must match ReceiveShipCommand: type, ship and target take 2 bytes each, the name
    // 31, race and group index 1 each, 39 in all.
    TacticalMessage message(3110, ship);
    message.Object(target).Text(Name(), 31);
    // Race 255 stands for "no group": the receiver reads the byte as signed and gets -1.
    int32_t groupRace = 255, groupIndex = 0;
    if (group) {
        groupRace = group->RaceIndex;
        groupIndex = group->GroupIndex;
    }
    message.U8(uint8_t(groupRace)).U8(uint8_t(groupIndex));
    // A server passes on each order it carries out. A client sends only its player's orders, so an
    // order it received is not echoed.
    if (NetIsServer())
        message.ServerSend();
    else if (fromPlayer)
        message.Replicate(true);
    return true;
}

bool TSquadCommand::Apply(cScriptObject* object, cScriptObject* target, TGroup*, bool fromPlayer, bool check)
{
    // A client's own player request goes to the launcher link unchecked; in the other cases check
    // decides.
    if ((!NetIsClient() || !fromPlayer) && check && !CanApply(object, target))
        return false;
    TDevice* launcher = object ? object->AsDevice() : nullptr;
    if (!launcher)
        return false;
    // Transfer has a link of its own because its target must be a ship. With the link unset the
    // order is dropped, yet the result is still true.
    if (SquadIndex() == 7) {
        if (SquadLauncherLink::SetTransferTarget)
            SquadLauncherLink::SetTransferTarget(launcher, target ? target->AsShip() : nullptr, fromPlayer);
    } else if (SquadLauncherLink::SetSquadCommand) {
        SquadLauncherLink::SetSquadCommand(launcher, SquadIndex(), target, fromPlayer);
    }
    return true;
}

// ---- network messages ------------------------------------------------------------------------------------

namespace {

// Network number 0 means "no object" and is never looked up. Only the scene's active ships are
// searched.
TShip* ShipByNetNumber(TScene* scene, uint16_t number)
{
    if (!scene || number == 0)
        return nullptr;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (NetNumber(s) == number)
            return s;
    return nullptr;
}

}  // namespace

bool ReceiveShipCommand(TScene* scene, const uint8_t* data, size_t size, bool fromClient)
{
    // The exact size is tested before anything is read, which keeps the fixed offsets up to byte
    // 38 inside the data.
    if (!data || size != 39 || WireU16(data, 0) != 3110) {
        LogPrint("Ship command message refused: %zu bytes\n", size);
        return false;
    }
    TShip* ship = ShipByNetNumber(scene, WireU16(data, 2));
    if (!ship) {
        LogPrint("Ship command message for an unknown ship %u\n", unsigned(WireU16(data, 2)));
        return false;
    }
    char name[32] = {};
    std::memcpy(name, data + 6, 31);  // the field need not be terminated: the copy always is
    if (!name[0]) {
        // The flag is true only where a server handles a client's request.
        ship->CancelCommand(fromClient && NetIsServer());
        return true;
    }
    TCommand* command = TCommand::FindByName(name);
    // Squad commands need a launcher as their object, while this message names a ship, so they are
    // refused.
    if (!command || command->Kind() == CommandSquad) {
        LogPrint("Ship command message names no ship command: \"%s\"\n", name);
        return false;
    }
    // The target is any object of the battle (a ship, a gate); the group is the race's group table
    // row and number the sender wrote (a negative row: none).
    const uint16_t targetNumber = WireU16(data, 4);
    cScriptObject* target = SceneObjectByNet(scene, targetNumber);
    if (targetNumber != 0 && !target) {
        LogPrint("Ship command message for an unknown target %u\n", unsigned(targetNumber));
        return false;
    }
    // The row is read as signed, so 255 becomes -1 and means no group. The number is unsigned and
    // needs only the upper bound.
    const int32_t row = int8_t(data[37]), number = data[38];
    TGroup* group = nullptr;
    if (row >= 0) {
        if (row >= RaceCount || number >= RaceGroupCount) {
            LogPrint("Ship command message for group %d of row %d refused\n", number, row);
            return false;
        }
        group = scene->Groups[row][number];
    }
    // With fromPlayer false the order takes effect on a client too and is not sent back; on a
    // server Apply broadcasts it.
    return command->Apply(ship, target, group, false, false);
}

bool ReceiveCommandBehaviour(TScene* scene, const uint8_t* data, size_t size)
{
    // Two bytes each for type, ship number and behaviour; another size is refused before the
    // fields are read.
    if (!data || size != 6 || WireU16(data, 0) != 3111) {
        LogPrint("Command behaviour message refused: %zu bytes\n", size);
        return false;
    }
    TShip* ship = ShipByNetNumber(scene, WireU16(data, 2));
    if (!ship)
        return false;
    ship->SetCommandBehaviour(int32_t(WireU16(data, 4)), false);
    return true;
}
