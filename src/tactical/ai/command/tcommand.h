#pragma once
// TCommand: an order the player or a script gives to one ship (ship commands), to the ships of a group
// (group commands) or to the squadrons of one launcher (squad commands). A command decides whether it
// may be given to an object with a target (CanApply) and carries it out (Apply): ship and group
// commands start the ship's command script "Player_<name>" and replicate the order; squad commands go
// to the launcher.
//
// The 30 built-in commands are made at start-up by LoadDefinitions, followed by one modification
// command for each line of "universe\tactics\mod_commands.ini", which also relabels the command bar's
// buttons. Every command lives in one global list in creation order; FindByName takes the first match.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class cScriptObject;
class DTexture;
class InFile;
class TDevice;
class TGroup;
class TScene;
class TShip;

// Target classes of a target mask.
enum CommandTargetClass : uint32_t {
    TargetOwn = 1,
    TargetFriend = 2,
    TargetNeutral = 4,
    TargetEnemy = 8,
    TargetGate = 16,
};

enum CommandKind : int32_t { CommandShip = 0, CommandGroup = 1, CommandSquad = 2 };

// The longest command name the network's ship-command message can carry.
inline constexpr size_t MaxCommandName = 30;

// One button of the command bar: the command's name, the virtual-key code and its label.
struct CommandBarEntry {
    std::string Name;
    int32_t Key = 0;
    const char* Label = "";
};

class TCommand {
public:
    TCommand() = default;
    // Gives back both icons and leaves the global list.
    virtual ~TCommand();
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    virtual const char* Name() const = 0;
    virtual int32_t Kind() const = 0;
    // The squad code 0..7 a launcher understands; -1 for ship and group commands.
    virtual int32_t SquadIndex() const { return -1; }
    virtual bool TakesTarget() const { return true; }
    virtual bool CanApply(cScriptObject* object, cScriptObject* target) const = 0;
    // Carries the command out; false when check is set and CanApply refuses.
    virtual bool Apply(cScriptObject* object, cScriptObject* target, TGroup* group, bool fromPlayer, bool check) = 0;

    // Makes the built-in commands and reads mod_commands.ini (when it can be opened) through the pack
    // chain. Errors in the file are input errors naming file and line.
    static void LoadDefinitions();
    // The modification lines of an open file (the built-ins must exist).
    static void ReadModCommands(InFile& file);
    // Destroys every command and restores the command bar tables.
    static void FreeDefinitions();
    static TCommand* FindByName(const char* name);
    static TCommand* FindBySquadIndex(int32_t code);
    static const std::vector<TCommand*>& All();

    // Appends the command to the global list and takes its two icons.
    void LoadIcons();

    // The textures of the command bar's buttons, given by the game's texture cache (none in a program
    // without one): a texture with a reference added, or none when the file does not exist.
    static DTexture* (*IconLoader)(const char* name);

    uint8_t Hidden = 0;
    DTexture* IconOn = nullptr;
    DTexture* IconOff = nullptr;
};

// Ship commands: run "Player_<name>" on the ship. The check is CheckTarget with the command's mask.
class TShipCommand : public TCommand {
public:
    int32_t Kind() const override { return CommandShip; }
    bool CanApply(cScriptObject* object, cScriptObject* target) const override
    {
        return CheckTarget(object, target, TargetNeutral | TargetEnemy);
    }
    bool Apply(cScriptObject* object, cScriptObject* target, TGroup* group, bool fromPlayer, bool check) override;

    // The ship must have a working engine and be allowed the command panel; a target must be another
    // ship whose class (or a gate, with bit 16) the mask holds.
    bool CheckTarget(cScriptObject* object, cScriptObject* target, uint32_t mask) const;
};

class TGroupCommand : public TShipCommand {
public:
    int32_t Kind() const override { return CommandGroup; }
};

// Squad commands: handed to the launcher weapon.
class TSquadCommand : public TCommand {
public:
    int32_t Kind() const override { return CommandSquad; }
    bool Apply(cScriptObject* object, cScriptObject* target, TGroup* group, bool fromPlayer, bool check) override;
    bool CheckTarget(cScriptObject* object, cScriptObject* target, uint32_t mask, bool allowShip,
                     bool allowSquadron) const;
};

// A command of mod_commands.ini: a ship or group command with its own name and target mask.
class TModCommand : public TShipCommand {
public:
    TModCommand(std::string name, int32_t kind, uint32_t mask)
        : OwnName(std::move(name)), OwnKind(kind), TargetMask(mask)
    { }
    const char* Name() const override { return OwnName.c_str(); }
    int32_t Kind() const override { return OwnKind; }
    bool TakesTarget() const override { return TargetMask != 0; }
    bool CanApply(cScriptObject* object, cScriptObject* target) const override
    {
        return CheckTarget(object, target, TargetMask);
    }

    std::string OwnName;
    int32_t OwnKind = CommandShip;
    uint32_t TargetMask = 0;
};

// The receivers of the command messages: 3110 (a ship's command, an empty name cancels it) and 3111
// (its command behaviour). The ship and target are found by their network numbers among the scene's
// ships; the command is applied without its check. fromClient: a server receives a client's request
// (it applies and broadcasts it). False, with a log line, for a message of the wrong size, a ship that
// is not in the scene or a command name that names no command.
bool ReceiveShipCommand(TScene* scene, const uint8_t* data, size_t size, bool fromClient);
bool ReceiveCommandBehaviour(TScene* scene, const uint8_t* data, size_t size);

// The target class of a ship seen from the local player's race (TargetOwn .. TargetEnemy).
uint32_t CommandTargetClass(const TShip* ship);
// A working device with set 70 and a working, loaded, non-launcher weapon of that purpose.
bool HasWeaponPurpose(const TShip* ship, int32_t purpose);

// The command bar's tables (single ship: 13 entries, group: 8, squad: 8).
std::vector<CommandBarEntry>& SingleCommandBar();
std::vector<CommandBarEntry>& GroupCommandBar();
const std::vector<CommandBarEntry>& SquadCommandBar();

// What the squad commands need of a launcher. The squadron code fills these in; until it does, the
// launcher's kind comes from its weapon type and the orders go nowhere.
struct SquadLauncherLink {
    // The launcher's weapon kind (4, 5, 8 or 11), 0 for a device that launches no squadrons.
    static int32_t (*LauncherKind)(const TDevice* device);
    // The launcher's own switch for code 6 (Squad_AttackB).
    static bool (*AllowsCode6)(const TDevice* device);
    // At least one squadron of the launcher is out in space.
    static bool (*SquadronsOut)(const TDevice* device);
    // The launcher's type launches mechas (launcher type 3).
    static bool (*IsMecha)(const TDevice* device);
    // Sets the launcher's squad command with its target; request: the local player asks on a client
    // (the launcher replicates it).
    static void (*SetSquadCommand)(TDevice* device, int32_t code, cScriptObject* target, bool request);
    // Sets the launcher's transfer target.
    static void (*SetTransferTarget)(TDevice* device, TShip* ship, bool request);
};

// Whether a launcher of that kind takes the squad code.
bool LauncherAcceptsCode(const TDevice* launcher, int32_t code);
