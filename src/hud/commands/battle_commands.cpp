/*
 * Bridges two command lists by name: for each TCommand an adapter is put into the HUD's registry,
 * and every question or order the HUD puts to it is passed on to the TCommand found under that
 * name. When none is found, the adapter reports itself disabled, refuses orders and has no icon.
 * The adapters are owned here while the registry is given plain pointers, so they must be
 * unregistered before they are destroyed.
 */
#include "hud/commands/battle_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "hud/commands/tactical_command.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"

namespace {

// Finds its command by name at every use, so that it never holds a command that the game has freed.
class BattleCommand final : public TacticalCommand {
public:
    explicit BattleCommand(std::string name) : CommandName(std::move(name)) { }
    // Points into the adapter's own string, so it is valid only as long as the adapter lives.
    const char* Name() const override { return CommandName.c_str(); }
    bool Disabled() const override
    {
        const TCommand* c = Command();
        return !c || c->Hidden;
    }
    bool CanApply(cScriptObject* unit, cScriptObject* target) const override
    {
        const TCommand* c = Command();
        return c && c->CanApply(unit, target);
    }
    bool Apply(cScriptObject* unit, cScriptObject* target, TGroup* group, bool request) override
    {
        TCommand* c = Command();
        return c && c->Apply(unit, target, group, request, true);
    }
    // A ship runs the command it was given; a launcher the squad command of its squadron's code.
    bool RunBy(cScriptObject* unit) const override
    {
        const TCommand* c = Command();
        if (!c || !unit)
            return false;
        if (TShip* ship = unit->AsShip())
            return ship->PlayerCommand == c;
        // Other weapons never count as running a command, whatever their PlayerCommand holds.
        TWeapon* launcher = unit->AsWeapon();
        return launcher && launcher->IsLauncher() && launcher->PlayerCommand == c;
    }
    bool TakesTarget() const override
    {
        const TCommand* c = Command();
        return c && c->TakesTarget();
    }
    DTexture* OnIcon() const override
    {
        const TCommand* c = Command();
        return c ? c->IconOn : nullptr;
    }

private:
    TCommand* Command() const { return TCommand::FindByName(CommandName.c_str()); }
    std::string CommandName;
};

std::vector<std::unique_ptr<BattleCommand>>& Adapters()
{
    static std::vector<std::unique_ptr<BattleCommand>> adapters;
    return adapters;
}

}  // namespace

void RegisterBattleCommands()
{
    for (TCommand* c : TCommand::All()) {
        // A name already in the registry keeps its first entry, which is what makes repeated calls
        // harmless.
        if (FindTacticalCommand(c->Name()))
            continue;
        Adapters().push_back(std::make_unique<BattleCommand>(c->Name()));
        // The pointer stays valid when the vector grows, because only the unique_ptrs move, not
        // the adapters.
        RegisterTacticalCommand(Adapters().back().get());
    }
}

void UnregisterBattleCommands()
{
    for (auto& adapter : Adapters())
        UnregisterTacticalCommand(adapter.get());
    Adapters().clear();
}
