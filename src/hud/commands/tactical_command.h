#pragma once
// The orders the HUD gives, by name. The battle's command classes register themselves here; the HUD
// finds them by name (compared without regard to case) and gives them to the selected units. A name
// without a registered command gives no order: the HUD says so in the log, once per name.
#include <cstdint>

class cScriptObject;
class DTexture;
class TGroup;

class TacticalCommand {
public:
    virtual ~TacticalCommand() = default;
    virtual const char* Name() const = 0;
    // A disabled command is offered to no one.
    virtual bool Disabled() const { return false; }
    // Whether the unit (an own ship or a squadron) takes the order on that target (none: without one).
    virtual bool CanApply(cScriptObject* unit, cScriptObject* target) const = 0;
    // Gives the order (to a ship of a stored group with its battle group); through the network client
    // when the program is one (request).
    virtual bool Apply(cScriptObject* unit, cScriptObject* target, TGroup* group, bool request) = 0;
    // Whether the unit already runs this command.
    virtual bool RunBy(cScriptObject* unit) const = 0;
    // Whether the order waits for a target click when chosen on the command bar.
    virtual bool TakesTarget() const { return true; }
    // The icon of the command (the command bar and the command cursor), or none.
    virtual DTexture* OnIcon() const { return nullptr; }
};

// Registers a command (not owned) / takes it away again.
void RegisterTacticalCommand(TacticalCommand* command);
void UnregisterTacticalCommand(TacticalCommand* command);
// The registered command of that name, or none.
TacticalCommand* FindTacticalCommand(const char* name);
// FindTacticalCommand, logging (once per name) that the order cannot be given when there is none.
TacticalCommand* FindTacticalCommandOrLog(const char* name);

// One entry of a command bar set: the command's name, its hot key (a virtual key, 0 for none) and the
// key's caption.
struct CommandEntry {
    const char* Name;
    uint32_t Key;
    const char* KeyCaption;
};

// The command bar's sets: 1 ships (13 entries), 2 squadrons and 3 group (8 each); null for any other
// set. Count receives the number of entries.
const CommandEntry* CommandSetTable(int set, int& count);

// The order given by a right click on a ship, by selection mode (1 ships, 2 squadrons, 3 group) and
// whether the ship belongs to the player's side; null for any other mode.
const char* DefaultShipCommand(int mode, bool playerSide);
