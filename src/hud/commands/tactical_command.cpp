/*
 * Holds the battle commands that registered themselves, in one list for the whole program, and the
 * fixed tables that tell the command bar which names and hot keys each selection mode offers. The
 * tables carry names only, so a table entry or a default order becomes a command object when its
 * name is looked up in the list. The list holds plain pointers it does not own, so a command must
 * be unregistered before it is destroyed.
 */
#include "hud/commands/tactical_command.h"

#include <algorithm>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "basic/core/log.h"
#include "hud/selection/hud_state.h"

namespace {

std::vector<TacticalCommand*>& Registry()
{
    // Built on the first call, so a command may register itself even while other static objects
    // are still being constructed.
    static std::vector<TacticalCommand*> commands;
    return commands;
}

// F(1) gives 0x70, the virtual key of F1, and F(12) gives 0x7B, that of F12.
constexpr uint32_t F(int n) { return 0x6F + uint32_t(n); }

const CommandEntry ShipSet[] = {
    {"Idle", F(1), "F1"},        {"Close", F(2), "F2"},       {"HoldPosition", F(3), "F3"},
    {"RunAway", F(4), "F4"},     {"DrainShield", F(5), "F5"}, {"AttackDevice", F(6), "F6"},
    {"DestroyHull", F(7), "F7"}, {"Artillery", F(8), "F8"},   {"SpecAttack", F(9), "F9"},
    {"Recon", F(10), "F10"},     {"Guard", F(11), "F11"},     {"LongRange", F(12), "F12"},
    {"JumpOut", 0, ""},
};
const CommandEntry SquadronSet[] = {
    {"Squad_Home", F(1), "F1"},  {"Squad_Close", F(2), "F2"},  {"Squad_Transfer", F(3), "F3"},
    {"Squad_Evade", F(4), "F4"}, {"Squad_Attack", F(5), "F5"}, {"Squad_AttackB", F(6), "F6"},
    {"Squad_Guard", F(7), "F7"}, {"Squad_Patrol", F(8), "F8"},
};
// The gaps in the keys keep each group order on the key of its ship counterpart: Guard is F11 in
// both tables.
const CommandEntry GroupSet[] = {
    {"Close_Group", F(2), "F2"},       {"HoldPosition_Group", F(3), "F3"}, {"RunAway_Group", F(4), "F4"},
    {"DrainShield_Group", F(5), "F5"}, {"AttackDevice_Group", F(6), "F6"}, {"Destroy_Group", F(7), "F7"},
    {"Siege_Group", F(8), "F8"},       {"Guard_Group", F(11), "F11"},
};

}  // namespace

void RegisterTacticalCommand(TacticalCommand* command)
{
    // Null and a command already in the list are ignored, so registering twice leaves one entry.
    if (command && std::find(Registry().begin(), Registry().end(), command) == Registry().end())
        Registry().push_back(command);
}

void UnregisterTacticalCommand(TacticalCommand* command) { std::erase(Registry(), command); }

TacticalCommand* FindTacticalCommand(const char* name)
{
    if (!name)
        return nullptr;
    // When two commands share a name, the one registered first is found.
    for (TacticalCommand* c : Registry())
        if (strcasecmp(c->Name(), name) == 0)
            return c;
    return nullptr;
}

TacticalCommand* FindTacticalCommandOrLog(const char* name)
{
    TacticalCommand* command = FindTacticalCommand(name);
    if (!command && name) {
        static std::set<std::string> told;
        // The insertion succeeds only the first time a name is seen, which limits the log to one
        // line per name.
        if (told.insert(name).second)
            LogPrint("The order \"%s\" cannot be given: the battle has no command of that name", name);
    }
    return command;
}

const CommandEntry* CommandSetTable(int set, int& count)
{
    switch (set) {
    case 1: count = int(std::size(ShipSet)); return ShipSet;
    case 2: count = int(std::size(SquadronSet)); return SquadronSet;
    case 3: count = int(std::size(GroupSet)); return GroupSet;
    default: count = 0; return nullptr;
    }
}

const char* DefaultShipCommand(int mode, bool playerSide)
{
    switch (mode) {
    case 1: return playerSide ? "Guard" : "Close";
    case 2: return playerSide ? "Squad_Guard" : "Squad_Attack";
    case 3: return playerSide ? "Guard_Group" : "Close_Group";
    default: return nullptr;
    }
}
