// Events that destroy the object whose timer or tactics raised them: the timer's name and the owner
// are not read after the event, and the scopes stay balanced.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_timer.h"
#include "script/script_fixture.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

// "dropit"(): deletes the object the test hands it.
cScriptObject* Doomed = nullptr;
// Lets a script action delete an object in the middle of its own event. The test sets Doomed just
// before raising the event; the function clears it, so a null Doomed afterwards proves that the
// action ran.
class FnDropIt final : public cScriptFunction {
public:
    float Call(const cExprNode*, cScriptObject*) override
    {
        delete Doomed;
        Doomed = nullptr;
        return 1.0f;
    }
    const int32_t* Signature() const override
    {
        // Static, because the caller receives a pointer to the array and not a copy.
        static const int32_t s[] = {0};
        return s;
    }
    const char* Name() const override { return "dropit"; }
};

// The tests share one process, so the flag keeps the registration to a single time. The function
// object is static because the registry is given its address. Call this before reading a script
// that uses dropit.
void RegisterDropIt()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAll();
    static FnDropIt dropIt;
    RegisterScriptFunction(&dropIt);
}

class ShipStandIn : public ScriptArgs {
public:
    ShipStandIn() : ScriptArgs('O') { }
    // The result is not a real TShip: it marks the object as a ship and may be passed on or
    // compared, but must not be read through.
    TShip* AsShip() override { return reinterpret_cast<TShip*>(this); }
};

// Only race 0 exists and every ship belongs to it, so a tEvent from any ship ends in the one
// tactics script the test supplies.
class OneRace : public ShipEventRaces {
public:
    cScript* Tactics = nullptr;
    bool RaceExists(int32_t race) override { return race == 0; }
    cScript* TacticsScript(int32_t race) override { return race == 0 ? Tactics : nullptr; }
    cScriptObject* UnitShip(int32_t, int32_t) override { return nullptr; }
    cScript* CommandScript(cScriptObject*) override { return nullptr; }
    int32_t ShipRace(cScriptObject*) override { return 0; }
    void CancelCommand(cScriptObject*) override { }
};

TEST(DestroyedOwners, ATimerWhoseEventDestroysItsHolderEndsCleanly)
{
    RegisterDropIt();
    LooseChain chain("destroyed_timer_holder");
    auto script = ReadScript(chain, "Rule Event ring Action \"dropit(); U.after := 1\" END\n");
    ScriptArgs u('U');
    u.PushScope();
    auto* holder = new ScriptArgs('C');
    script->Attach(holder);
    // The timer runs for 0.5, so the single tick of 1.0 below fires it.
    holder->AddTimer(std::make_unique<ScriptTimer>("ring", 0.5f, nullptr));
    Doomed = holder;
    holder->TickTimers(1.0f);
    EXPECT_EQ(Doomed, nullptr) << "the event ran and destroyed the holder";
    // The statement after dropit still ran, so the action went on without its holder.
    EXPECT_EQ(u.GetVal("after"), 1.0f);
    EXPECT_EQ(ScopeObject(ScopeU), &u);
    // The script outlives the object it was attached to and is detached afterwards, which must
    // work although that object is gone.
    script->Detach();
    u.PopScope();
}

TEST(DestroyedOwners, TacticsWhoseEventDestroysTheirOwner)
{
    RegisterDropIt();
    LooseChain chain("destroyed_tactics_owner");
    auto tactics = ReadScript(chain, "Rule Event boom Action \"dropit(); return(3)\" END\n");
    auto* owner = new ScriptArgs('C');
    tactics->Attach(owner);
    OneRace races;
    races.Tactics = tactics.get();
    ScriptRaces = &races;
    ShipStandIn ship;
    Doomed = owner;
    // ShipRace gives 0, race 0 gives the tactics script, and its rule deletes the owner first and
    // then returns 3. The result must survive the deletion.
    EXPECT_EQ(Eval("tEvent(boom, 0)", &ship), 3.0f);
    EXPECT_EQ(Doomed, nullptr);
    EXPECT_EQ(ScopeObject(ScopeC), nullptr) << "the owner's scope went with it";
    // ScriptRaces is global and races is local, so the pointer is cleared before the object ends.
    ScriptRaces = nullptr;
    tactics->Detach();
}

}  // namespace
