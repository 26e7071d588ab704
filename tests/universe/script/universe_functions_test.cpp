// The universe object script functions on the data set's definitions: objects by name, a system on
// the star map, a ship's devices and resource points, and their failure values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "universe/entities/device.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/script/universe_functions.h"
#include "universe/universe.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

class UniverseFunctionsTest : public ::testing::Test {
protected:
    UniverseFunctionsTest() : Chain("universe_functions")
    {
        RegisterUniverseFunctions();
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->DefineConstants = true;
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = &data;
        for (const char* path :
             {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
              "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            U->LoadDefinitionFile(path);
        PackChain = &Chain.Pack;
        U->FinishLoading();
        System = new USystem();
        System->InitKind();
        System->SetName("Kess");
        System->SetParent(U.get(), 0);
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(System, 0);
        Ship = new UShip();
        Ship->InitKind();
        Ship->SetKey("Tallow");
        EXPECT_TRUE(Ship->SetShipClass(1));
        Ship->SetParent(Port, 0);
    }
    ~UniverseFunctionsTest() override
    {
        TheUniverse = nullptr;
        U.reset();
        Constants::Clear();
    }
    int Devices(int32_t type)
    {
        int n = 0;
        for (UEntity* c = Ship->FirstChild(); c; c = c->NextSibling())
            if (c->IsKind(KindDevice) && static_cast<UDevice*>(c)->Type && static_cast<UDevice*>(c)->Type->Id == type)
                ++n;
        return n;
    }

    files_test::LooseChain Chain;
    std::unique_ptr<Universe> U;
    USystem* System = nullptr;
    ULocation* Port = nullptr;
    UShip* Ship = nullptr;
};

TEST_F(UniverseFunctionsTest, ObjectsByNameAndTheStarMap)
{
    EXPECT_EQ(Eval("uGetUniverse()"), cScriptObject::IdValue(U.get()));
    EXPECT_EQ(Eval("uGet('Port')"), cScriptObject::IdValue(Port));
    EXPECT_EQ(Eval("uGet('Nowhere')"), 0.0f);
    EXPECT_EQ(Eval("uGetC('Port')", System), cScriptObject::IdValue(Port));
    EXPECT_EQ(Eval("uGetC('Kess')", Port), 0.0f) << "only below the context";
    EXPECT_EQ(Eval("uGetC('Port')"), 0.0f) << "no context";
    EXPECT_EQ(Eval("uShowSystem(1)", System), 1.0f);
    EXPECT_EQ(System->VisibleOnStarmap, 1);
    EXPECT_EQ(Eval("uShowSystem(1)", Port), 0.0f);
}

TEST_F(UniverseFunctionsTest, DevicesAndResourcePointsOfTheContextShip)
{
    const float device = Eval("uInstallDevice(1)", Ship);
    ASSERT_NE(device, 0.0f);
    EXPECT_EQ(Eval("uInstallDevice(1)", Ship) != 0.0f, true);
    EXPECT_EQ(Devices(1), 2);
    EXPECT_EQ(Eval("uInstallDevice(0) + uInstallDevice(100000)", Ship), 0.0f);
    auto* d = static_cast<UDevice*>(cScriptObject::FromValue(device));
    EXPECT_EQ(Eval("uSetRequired(1)", d), 1.0f);
    EXPECT_EQ(d->FromShipType, 1);
    EXPECT_EQ(Eval("uRemoveDevice(1)", Ship), 1.0f);
    EXPECT_EQ(Devices(1), 0);
    EXPECT_EQ(Eval("uSetResourcePoints(25.7)", Ship), 1.0f);
    EXPECT_EQ(Ship->AvailResourcePoints, 25u);
    EXPECT_EQ(Eval("uSetResourcePoints(-3)", Ship), 1.0f);
    EXPECT_EQ(Ship->AvailResourcePoints, 0u);
    for (const char* text : {"uSetResourcePoints(5)", "uResurrect()", "uRepair()", "uInstallDevice(1)",
                             "uRemoveDevice(1)", "uSetRequired(1)"})
        EXPECT_EQ(Eval(text, Port), 0.0f) << text << " on a location";
    EXPECT_FALSE(Compiles("uGet(5)"));
    EXPECT_FALSE(Compiles("uInstallDevice('x')"));
}

}  // namespace
