// The NPC and effect script functions on a scene of two ships: an NPC moved between ships and off a
// ship outside the battle, a craft that cannot be launched, an area explosion's damage with and without
// an effect, and references that name no NPC or ship.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/script/npc_effect_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"
#include "universe/campaign/npc.h"

namespace {

class NpcEffectFunctionsTest : public TacticalTest {
protected:
    NpcEffectFunctionsTest()
    {
        RegisterNpcEffectFunctions();
        SetScriptScene(Scene.get());
        A = ModelessShip(NewUShip(1, 0, true));
        B = ModelessShip(NewUShip(1, 0, true));
        Npc = new UNpc();
        Npc->InitKind();
        Npc->SetParent(A->UShipPtr, 0);
        Context = std::make_unique<ScriptArgs>();
        Context->SetVar("a", cScriptObject::IdValue(A));
        Context->SetVar("b", cScriptObject::IdValue(B));
        Context->SetVar("n", cScriptObject::IdValue(Npc));
    }
    ~NpcEffectFunctionsTest() override { SetScriptScene(nullptr); }
    float Run(const std::string& text) { return script_test::Eval(text, Context.get()); }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
    UNpc* Npc = nullptr;
};

TEST_F(NpcEffectFunctionsTest, MovingAnNpcBetweenShips)
{
    EXPECT_EQ(Run("moveNPC(n, b)"), 1.0f);
    EXPECT_EQ(Npc->Parent(), B->UShipPtr);
    // An NPC aboard a ship outside the battle still moves.
    UShip* away = NewUShip(1, 0);
    Npc->SetParent(away, 0);
    EXPECT_EQ(Run("moveNPC(n, a)"), 1.0f);
    EXPECT_EQ(Npc->Parent(), A->UShipPtr);

    LogCapture log("npc_failures");
    for (const char* text :
         {"moveNPC(a, b)", "moveNPC(n, 12345)", "moveNPC(0, b)", "sendNPC(n, a)", "sendNPC(b, a)", "sendNPC(n, 12345)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Npc->Parent(), A->UShipPtr);
    // No transport craft can be made in this scene: nothing is sent.
    EXPECT_EQ(Run("sendNPC(n, b)"), 0.0f);
    EXPECT_EQ(Npc->Parent(), A->UShipPtr);
    Npc->SetParent(away, 0);
    EXPECT_EQ(Run("sendNPC(n, b)"), 0.0f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Script function \"moveNPC\" (line 1): argument 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Script function \"sendNPC\" (line 1): the NPC is on no ship of the battle"), std::string::npos)
        << text;
}

TEST_F(NpcEffectFunctionsTest, AreaExplosionDamagesWithOrWithoutAnEffect)
{
    B->Local.m[3][0] = 5000.0f;
    const float before = A->UShipPtr->HullDamage;
    EXPECT_EQ(Run("areaExplosion(0, 0, 0, 0, 1, 2, 100, 0, 0, 400, 0)"), 1.0f);
    const float first = A->UShipPtr->HullDamage - before;
    EXPECT_GT(first, 0.0f) << "an explosion without an effect still damages";
    EXPECT_EQ(B->UShipPtr->HullDamage, 0.0f) << "outside the blast";
    EXPECT_EQ(Run("playEfx(99999, 1, 0, 0, 0)"), 1.0f) << "an effect that cannot be spawned still counts";
    SetScriptScene(nullptr);
    EXPECT_EQ(Run("areaExplosion(0, 0, 0, 0, 1, 2, 100, 0, 0, 400, 0) + playEfx(1, 1, 0, 0, 0)"), 0.0f);
}

}  // namespace
