// The battle's commands reach the HUD's registry by name and are looked up afresh at every use.
#include <gtest/gtest.h>

#include "hud/commands/battle_commands.h"
#include "hud/commands/tactical_command.h"
#include "tactical/ai/command/tcommand.h"

namespace {

TEST(BattleCommands, TheHudGivesTheBattlesCommandsByName)
{
    TCommand::LoadDefinitions();
    RegisterBattleCommands();
    TacticalCommand* attack = FindTacticalCommand("squad_attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_STREQ(attack->Name(), "Squad_Attack");
    EXPECT_TRUE(attack->TakesTarget());
    EXPECT_FALSE(attack->Disabled());
    EXPECT_FALSE(attack->CanApply(nullptr, nullptr)) << "no launcher, no order";
    ASSERT_NE(FindTacticalCommand("Squad_Guard"), nullptr);
    ASSERT_NE(FindTacticalCommand("Idle"), nullptr);
    EXPECT_FALSE(FindTacticalCommand("Idle")->TakesTarget());
    TCommand::FindByName("Close")->Hidden = 1;
    EXPECT_TRUE(FindTacticalCommand("Close")->Disabled()) << "a hidden command is offered to no one";

    // Once the game has freed its commands the HUD's entries give nothing instead of touching them.
    TCommand::FreeDefinitions();
    EXPECT_TRUE(attack->Disabled());
    EXPECT_FALSE(attack->Apply(nullptr, nullptr, nullptr, false));
    EXPECT_EQ(attack->OnIcon(), nullptr);
    UnregisterBattleCommands();
    EXPECT_EQ(FindTacticalCommand("Squad_Attack"), nullptr);
}

}  // namespace
