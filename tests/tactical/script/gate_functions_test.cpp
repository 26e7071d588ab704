// The gate script functions: open requests counted through "openGate" and "closeGate", the selected
// gate, and references that name no gate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/fleet/tgate.h"
#include "tactical/script/gate_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/tactical_fixture.h"

namespace {

// Evaluates gate script text against one live gate and checks both the number returned and the
// state left on the gate and scene. The constructor registers the functions, makes the fixture's
// scene the script scene and binds the gate's id to "g". Run reuses one context, so requests made
// by one call still count in the next.
class GateFunctionsTest : public TacticalTest {
protected:
    GateFunctionsTest()
    {
        RegisterGateFunctions();
        SetScriptScene(Scene.get());
        Gate = new TGate;
        EXPECT_TRUE(Gate->Init(Scene.get(), GateKind::Arrival, nullptr, nullptr, nullptr, nullptr));
        Context = std::make_unique<ScriptArgs>();
        Context->SetVar("g", cScriptObject::IdValue(Gate));
    }
    ~GateFunctionsTest() override
    {
        // The gate goes first, while the base fixture's Scene still exists.
        delete Gate;
        SetScriptScene(nullptr);
    }
    float Run(const std::string& text) { return script_test::Eval(text, Context.get()); }

    TGate* Gate = nullptr;
    std::unique_ptr<ScriptArgs> Context;
};

TEST_F(GateFunctionsTest, OpenTwiceCloseOnceKeepsTheGateOpen)
{
    EXPECT_EQ(Run("openGate(g)"), 1.0f);
    EXPECT_EQ(Run("openGate(g)"), 1.0f);
    // Two opens need two closes: this one leaves one request, and the next starts the closing with
    // its delay of 2.
    EXPECT_EQ(Run("closeGate(g, 2)"), 1.0f);
    EXPECT_EQ(Gate->OpenRequests, 1);
    EXPECT_FALSE(Gate->Closing);
    EXPECT_EQ(Run("closeGate(g, 2)"), 1.0f);
    EXPECT_TRUE(Gate->Closing);
    EXPECT_FLOAT_EQ(Gate->CloseDelay, 2.0f);
    EXPECT_EQ(Run("selectGate(g)"), 1.0f);
    EXPECT_EQ(Scene->SelectedGate, Gate);
}

TEST_F(GateFunctionsTest, ReferencesThatNameNoGateChangeNothing)
{
    // A live object of the wrong kind, tried beside zero, negative and unknown ids.
    Context->SetVar("s", cScriptObject::IdValue(ModelessShip(NewUShip(1, 0))));
    for (const char* text : {"openGate(0)", "openGate(s)", "closeGate(12345, 1)", "selectGate(s)", "openGate(-3)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Gate->OpenRequests, 0);
    EXPECT_EQ(Scene->SelectedGate, nullptr);
}

}  // namespace
