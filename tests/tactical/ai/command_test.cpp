// Commands: the modification file's lines and its refusals, the target checks of the built-in
// commands, and what applying a command does to the ship's command state.
#include <string>
#include <vector>

#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/net/tactical_session.h"
#include "tactical/script/ai_functions.h"
#include "tactical/tactical_fixture.h"

namespace {

// Checks the tactical command table from loading the definitions to their effect on a ship. The
// tests share global state: the constructor registers script functions and loads the built-in
// commands, and the destructor empties the script library, the command table and the deferred
// scripts so that nothing reaches the next test. Modification lines enter through ModError, and
// command scripts enter the library through AddCommandScript, where Apply finds them under
// "Player_" plus the command's name. CommandableShip supplies a ship with the AI unit those
// scripts need. The last test takes the same path from raw message bytes.
class TacCommands : public TacticalTest {
protected:
    TacCommands()
    {
        // Functions are registered before any test loads a script, because script actions call
        // them by name, as the first test does with uGui_EnableCommand.
        RegisterScriptFunctions();
        RegisterTacticalAIFunctions();
        TCommand::LoadDefinitions();
    }
    ~TacCommands() override
    {
        // The library holds plain pointers made with new in AddCommandScript, so the scripts are
        // deleted here, and the list is then cleared so that no later test finds a dangling entry.
        for (cScript* s : CommandLibrary())
            delete s;
        CommandLibrary().clear();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }

    // Gives the text of the input error, or "(no input error)" when the whole text was read.
    // Commands that were read stay in the table until the fixture is destroyed.
    std::string ModError(const std::string& text)
    {
        return files_test::InputErrorOf(Chain, "universe\\tactics\\mod_commands.ini", text,
                                        [](InFile& f) { TCommand::ReadModCommands(f); });
    }

    // A command script of the library, read from the text.
    void AddCommandScript(const std::string& name, const std::string& body)
    {
        // The file name and the name line inside the file agree: "Player_Close" becomes
        // Player_Close.command, starting with name "Player_Close".
        const std::string path = "universe\\tactics\\commands\\" + name + ".command";
        Chain.Write(path, "name \"" + name + "\"\n" + body);
        auto* script = new cScript();
        // A failed assertion leaves only this helper, not the calling test, so a test that depends
        // on the script must check for it itself, for example with FindLibraryScript.
        ASSERT_TRUE(script->LoadFile(path.c_str()));
        CommandLibrary().push_back(script);
    }

    // A ship of the race with its default devices and an AI unit of its own race (no decision of its
    // own is taken: the unit only exists so that command scripts can run).
    TShip* CommandableShip(int32_t race)
    {
        TShip* ship = ModelessShip(NewUShip(1, race, true));
        ship->SetBehaviour(0);
        ship->AIUnitIndex = Scene->TakeAIUnitIndex();
        // The unit is initialised with its race's AI, so that must exist first. One that is
        // already there is kept, along with any relations a test has set on it.
        if (!Scene->RaceAI[race])
            RaceAI(race, RelationHostile);
        auto* unit = new TAIUnit();
        unit->Init(Scene->RaceAI[race], ship);
        return ship;
    }
};

TEST_F(TacCommands, BuiltInsAreFoundByNameAndSquadCode)
{
    // The 30 built-ins are the base count; the next test adds three commands and expects 33.
    ASSERT_EQ(TCommand::All().size(), 30u);
    EXPECT_STREQ(TCommand::All()[0]->Name(), "Idle");
    // Names are matched without regard to case, and both lookups must return the same object.
    EXPECT_EQ(TCommand::FindByName("squad_attack"), TCommand::FindBySquadIndex(5));
    EXPECT_EQ(TCommand::FindByName("Close_Group")->Kind(), CommandGroup);
    EXPECT_EQ(TCommand::FindByName("Squad_Transfer")->SquadIndex(), 7);
    // A command that is not a squad command reports -1 as its squad index.
    EXPECT_EQ(TCommand::FindByName("Close")->SquadIndex(), -1);
    EXPECT_FALSE(TCommand::FindByName("HoldPosition")->TakesTarget());
    EXPECT_EQ(TCommand::FindByName("NoSuchOrder"), nullptr);
    EXPECT_EQ(TCommand::FindBySquadIndex(8), nullptr);
    EXPECT_EQ(SingleCommandBar().size(), 13u);
    // 0x70 is the Windows key code of F1. Entries 0 to 11 run from F1 to F12, which leaves the
    // thirteenth without a key.
    EXPECT_EQ(SingleCommandBar()[0].Key, 0x70);
    EXPECT_STREQ(SingleCommandBar()[11].Label, "F12");
    EXPECT_EQ(SingleCommandBar()[12].Key, 0) << "JumpOut has no key";

    // A script hides a command from the HUD and offers it again.
    Chain.Write("hide.txt", "Rule Event Hide Action \"uGui_EnableCommand('close', 0)\" END\n"
                            "Rule Event Show Action \"uGui_EnableCommand('Close', 1)\" END\n");
    cScript script;
    ASSERT_TRUE(script.LoadFile("hide.txt"));
    ScriptArgs args;
    // The Hide rule spells the name 'close' and the Show rule 'Close'; both must reach the one
    // command whose Hidden flag is read afterwards.
    script.RaiseEvent(&args, "Hide", true);
    EXPECT_TRUE(TCommand::FindByName("Close")->Hidden);
    script.RaiseEvent(&args, "Show", true);
    EXPECT_FALSE(TCommand::FindByName("Close")->Hidden);
}

TEST_F(TacCommands, ModificationLinesMakeCommandsAndRelabelButtons)
{
    // A line holds a keyword, a button index, a name, any number of target masks and a closing
    // semicolon. Indices count from 1, so Single 13 relabels entry 12 and Group 1 relabels entry
    // 0.
    EXPECT_EQ(ModError("Single 13 \"Ambush\" 8 ;\nGroup 1 \"Pincer\" 4 8 ;\nSingle 2 \"Close\" 0 ;\n"),
              "(no input error)");
    ASSERT_EQ(TCommand::All().size(), 33u);
    EXPECT_EQ(SingleCommandBar()[12].Name, "Ambush") << "index 13 takes JumpOut's button";
    EXPECT_EQ(GroupCommandBar()[0].Name, "Pincer");
    // The cast is unchecked and holds only because a modification line made this command. A null
    // result stays null through it, so the assertion after it still works.
    auto* ambush = static_cast<TModCommand*>(TCommand::FindByName("Ambush"));
    ASSERT_NE(ambush, nullptr);
    EXPECT_EQ(ambush->TargetMask, 8u);
    EXPECT_EQ(ambush->Kind(), CommandShip);
    // Several masks on one line are combined: 4 and 8 give 12.
    EXPECT_EQ(static_cast<TModCommand*>(TCommand::FindByName("Pincer"))->TargetMask, 12u);
    EXPECT_EQ(TCommand::FindByName("Pincer")->Kind(), CommandGroup);
    // The modification command named "Close" exists but the built-in is found first; zeros take no target.
    TCommand* modClose = TCommand::All().back();
    // New commands are appended in the order of their lines, so the last entry comes from the
    // third line.
    EXPECT_STREQ(modClose->Name(), "Close");
    EXPECT_FALSE(modClose->TakesTarget());
    EXPECT_NE(TCommand::FindByName("Close"), modClose);
}

TEST_F(TacCommands, BadModificationLinesAreInputErrors)
{
    // Description is only a fragment to look for in the report. The index cases sit just outside
    // the range 1 to 13 for Single, and the long name has 33 characters where a command message
    // has room for 31.
    struct Case {
        const char* Text;
        const char* Description;
    } cases[] = {
        {"Triple 1 \"X\" ;", "Invalid keyword"},
        {"Group 9 \"X\" ;", "Invalid command index"},
        {"Single 0 \"X\" ;", "Invalid command index"},
        {"Single 14 \"X\" ;", "Invalid command index"},
        {"Single 1 \"X\" 64 ;", "Invalid target mask"},
        {"Single 1 \"X\" -1 ;", "Invalid target mask"},
        {"Single 1 \"ThisNameIsFarTooLongForTheMessage\" ;", "Invalid command name"},
        {"Single 1 \"X\" 4", ">>>"},  // no terminator: the end of the file is the offending token
        {"Single 1 \"X\" 4 Group", ">>>Group<<<"},
    };
    for (const Case& c : cases) {
        const std::string error = ModError(c.Text);
        EXPECT_NE(error.find(c.Description), std::string::npos) << c.Text << "\n" << error;
        EXPECT_NE(error.find("mod_commands.ini"), std::string::npos) << "the report names the file";
    }
}

TEST_F(TacCommands, TargetChecksOfTheBuiltIns)
{
    U->PlayersRace = 0;
    // Races 0 and 2 are made hostile in both directions, while race 0 stays neutral towards the
    // others, which makes the race 3 ship a neutral target.
    RaceAI(0, RelationNeutral)->Relations[2] = RelationHostile;
    RaceAI(2, RelationNeutral)->Relations[0] = RelationHostile;
    TShip* ship = ModelessShip(NewUShip(1, 0, true));
    // The expected acceptances below depend on a working engine, so a fixture class without one
    // would fail them for the wrong reason.
    ASSERT_NE(ship->FindDeviceByCategory(DeviceEngine, true), nullptr) << "the fixture's class has an engine";
    TShip* own = ModelessShip(NewUShip(1, 0, true));
    TShip* enemy = ModelessShip(NewUShip(1, 2, true));
    TShip* neutral = ModelessShip(NewUShip(1, 3, true));
    TShip* raceless = ModelessShip(NewUShip(1, -1, true));
    // A null target is a case of its own, and the answers differ: Close and JumpOut accept it,
    // LongRange does not.
    struct Case {
        const char* Command;
        TShip* Target;
        bool Expected;
    } cases[] = {
        {"Close", enemy, true},
        {"Close", own, true},
        {"Close", ship, false},
        {"Close", nullptr, true},
        {"Guard", own, true},
        {"Guard", enemy, false},
        {"Guard", neutral, true},
        {"Guard", raceless, true},
        {"Recon", own, false},
        {"Recon", neutral, true},
        {"JumpOut", enemy, false},
        {"JumpOut", own, false},
        {"Idle", nullptr, true},
        {"HoldPosition", enemy, true},
        {"LongRange", nullptr, false},
        // Asked without a target (as the command bar asks), a ship may be sent to a gate.
        {"JumpOut", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCommand::FindByName(c.Command)->CanApply(ship, c.Target), c.Expected)
            << c.Command << " at " << (c.Target ? c.Target->Name() : "nothing");
    // A ship of race -1 is classed as neutral, which agrees with Guard accepting it in the table
    // above.
    EXPECT_EQ(CommandTargetClass(own), uint32_t(TargetOwn));
    EXPECT_EQ(CommandTargetClass(enemy), uint32_t(TargetEnemy));
    EXPECT_EQ(CommandTargetClass(raceless), uint32_t(TargetNeutral));

    // Without a working engine only Idle may be given.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (d->Category == DeviceEngine)
            d->Condition = DeviceDisabled;
    EXPECT_TRUE(TCommand::FindByName("Idle")->CanApply(ship, nullptr));
    // The same ship and target were accepted above, so only the disabled engines can cause this
    // refusal.
    EXPECT_FALSE(TCommand::FindByName("Close")->CanApply(ship, enemy));
    EXPECT_FALSE(TCommand::FindByName("JumpOut")->CanApply(ship, nullptr));
    // The device comes from the enemy ship, whose engine was left working, so the refusal does not
    // come from the engine check.
    EXPECT_FALSE(TCommand::FindByName("Close")->CanApply(enemy->Devices.First, enemy)) << "a device is no ship";
    // Squad commands need a launcher.
    EXPECT_FALSE(TCommand::FindByName("Squad_Attack")->CanApply(ship, enemy));
    // Apply makes the target check itself and returns false, so a caller that skipped CanApply is
    // refused too.
    EXPECT_FALSE(TCommand::FindByName("Squad_Attack")->Apply(ship, enemy, nullptr, false, true));
}

TEST_F(TacCommands, ApplyingAShipCommandStartsItsScriptWithTheTarget)
{
    U->PlayersRace = 0;
    AddCommandScript("Player_Close",
                     "Rule Event CommandInit Action \"started := commandid; aim := commandTarget\" END\n"
                     "Rule Event ClearCommand Action \"cleared := cleared + 1\" END\n");
    TShip* ship = CommandableShip(0);
    TShip* enemy = ModelessShip(NewUShip(1, 2, true));
    // This has to follow CommandableShip, which creates the AI of race 0 if the scene has none.
    Scene->RaceAI[0]->Relations[2] = RelationHostile;
    TCommand* close = TCommand::FindByName("Close");
    ASSERT_NE(ship->AIUnit, nullptr);
    ASSERT_NE(FindLibraryScript(CommandLibrary(), "Player_Close"), nullptr);
    ASSERT_TRUE(close->Apply(ship, enemy, nullptr, false, true));
    ASSERT_NE(ship->Order, nullptr);
    EXPECT_EQ(ship->PlayerCommand, close);
    // CommandInit has already run when Apply returns, so its results can be read at once. Script
    // variables are read through the ship, and started holds the commandid that was in force when
    // the event ran.
    EXPECT_EQ(ship->GetVal("started"), 100.0f);
    EXPECT_EQ(ship->GetVal("aim"), cScriptObject::IdValue(enemy));
    EXPECT_EQ(ship->GetVal("commandid"), 100.0f);

    // A refused target changes nothing.
    EXPECT_FALSE(close->Apply(ship, ship, nullptr, false, true));
    EXPECT_EQ(ship->PlayerCommand, close);

    // A command whose script is missing ends the running one and leaves the ship without an order.
    ASSERT_TRUE(TCommand::FindByName("Recon")->Apply(ship, enemy, nullptr, false, true));
    // Apply returned true all the same: a missing script is not a refusal, so the old order is
    // dropped.
    EXPECT_EQ(ship->Order, nullptr);
    // The counter starts from 0, so 1 shows that ClearCommand was raised exactly once for the
    // switch.
    EXPECT_EQ(ship->GetVal("cleared"), 1.0f);
    EXPECT_EQ(ship->GetVal("commandid"), 0.0f);
}

TEST_F(TacCommands, CommandMessagesAreCheckedAndApplied)
{
    U->PlayersRace = 0;
    AddCommandScript("Player_Close", "Rule Event CommandInit Action \"aim := commandTarget\" END\n"
                                     "Rule Event Beh_changed Action \"heard := E.CommandBehaviour\" END\n");
    TShip* ship = CommandableShip(0);
    TShip* enemy = ModelessShip(NewUShip(1, 2, true));
    // Builds a ship command message of fixed size: 2 bytes of type, 2 for the ship, 2 for the
    // target, 31 for the name and 2 single bytes make 39. A null target or an empty name does not
    // change the size.
    auto message = [](const TShip* s, const TShip* target, const char* name) {
        TacticalMessage m(3110, s);
        m.Object(target).Text(name, 31).U8(255).U8(0);
        return m.Bytes();
    };
    std::vector<uint8_t> close = message(ship, enemy, "Close");
    ASSERT_EQ(close.size(), 39u);
    std::vector<uint8_t> shorter(close.begin(), close.end() - 1);
    // The length must match exactly; one missing byte is enough for a refusal.
    EXPECT_FALSE(ReceiveShipCommand(Scene.get(), shorter.data(), shorter.size(), false));
    EXPECT_FALSE(ReceiveShipCommand(Scene.get(), message(ship, enemy, "Charge").data(), 39, false));
    EXPECT_FALSE(ReceiveShipCommand(Scene.get(), message(ship, enemy, "Squad_Home").data(), 39, false));
    EXPECT_EQ(ship->Order, nullptr) << "refused messages change nothing";
    // A name filling its whole field without a terminator is read as 31 characters, not beyond.
    std::vector<uint8_t> unterminated = close;
    // The name field starts after the three 2-byte numbers and covers bytes 6 to 36; the two bytes
    // behind it keep their values.
    std::fill(unterminated.begin() + 6, unterminated.begin() + 37, uint8_t('x'));
    EXPECT_FALSE(ReceiveShipCommand(Scene.get(), unterminated.data(), unterminated.size(), false));

    ASSERT_TRUE(ReceiveShipCommand(Scene.get(), close.data(), close.size(), false));
    EXPECT_EQ(ship->PlayerCommand, TCommand::FindByName("Close"));
    ASSERT_NE(ship->Order, nullptr);
    EXPECT_EQ(ship->GetVal("aim"), cScriptObject::IdValue(enemy));

    // The behaviour: a changed value reaches the command script, the same value raises nothing.
    const uint8_t behaviour[6] = {
        uint8_t(3111 & 0xFF), uint8_t(3111 >> 8), uint8_t(NetNumber(ship) & 0xFF), uint8_t(NetNumber(ship) >> 8), 3, 0};
    // Numbers are sent low byte first: 3111 is 0x0C27, so the message starts with 0x27, 0x0C. The
    // ship's number follows in the same order, then the new behaviour, 3.
    ASSERT_TRUE(ReceiveCommandBehaviour(Scene.get(), behaviour, sizeof behaviour));
    EXPECT_EQ(ship->PlayerCommandBehaviour, 3);
    EXPECT_EQ(ship->GetVal("heard"), 3.0f);
    // Clearing the variable makes a repeated event visible, since Beh_changed would set it back to
    // 3.
    ship->SetVar("heard", 0.0f);
    ship->SetCommandBehaviour(3, false);
    EXPECT_EQ(ship->GetVal("heard"), 0.0f);
    EXPECT_FALSE(ReceiveCommandBehaviour(Scene.get(), behaviour, 5));

    // An empty name cancels: the player's ship falls back to Idle (whose script is not in this library).
    ASSERT_TRUE(ReceiveShipCommand(Scene.get(), message(ship, nullptr, "").data(), 39, false));
    EXPECT_EQ(ship->Order, nullptr);
    // PlayerCommand and Order are separate: the command is recorded as Idle even though no script
    // could be started for it.
    EXPECT_EQ(ship->PlayerCommand, TCommand::FindByName("Idle"));
}

}  // namespace
