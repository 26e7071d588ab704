#pragma once
// Shared set-up of the tactical suites: a universe (the global one while the test runs) with the data
// set's definitions read from its source folder, a tactical scene without a device, and helpers that
// make ships and devices without a model. Input errors are caught as exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "basic/core/log.h"
#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/device.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// The log goes to a scratch file for the helper's lifetime.
class LogCapture {
public:
    explicit LogCapture(const std::string& name) : Path(ulvax::test::ScratchDir(name) / "test.log")
    {
        LogSetPath(Path.string().c_str());
        LogEnabled = true;
    }
    ~LogCapture()
    {
        LogEnabled = false;
        LogSetPath("");
    }
    std::string Text() const
    {
        std::ifstream in(Path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path Path;
};

class TacticalTest : public ::testing::Test {
protected:
    TacticalTest() : Chain("tactical_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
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
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(U.get(), 0);
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
    }
    ~TacticalTest() override
    {
        Scene.reset();
        TheUniverse = nullptr;
        U.reset();
        Constants::Clear();
    }

    // A universe ship of the class (and race, -1 for none) in the port, with its default devices when
    // asked.
    UShip* NewUShip(int32_t shipClass, int32_t race, bool defaultDevices = false)
    {
        auto* s = new UShip();
        s->InitKind();
        s->SetKey("Test");
        EXPECT_TRUE(s->SetShipClass(shipClass));
        if (race >= 0)
            s->SetRace(race);
        s->SetParent(Port, 0);
        if (defaultDevices)
            s->InstallDefaultDevices();
        return s;
    }

    // A tactical ship for a universe ship without a model: bound to the scene and in its active list,
    // with tactical devices for the universe ship's devices.
    TShip* ModelessShip(UShip* u)
    {
        auto* t = new TShip();
        t->UShipPtr = u;
        t->Scene = Scene.get();
        Scene->ActiveShips.Append(t);
        t->UsesEnergy = t->IsPhysical = 1;
        t->Energy.FullCap = 1.0f;
        t->SpeedFactor = 1.0f;
        t->ShieldCollapsed = 1;
        EntityList devices;
        u->CollectChildrenOfKind(KindDevice, devices);
        for (UEntity* e : devices)
            t->CreateDevice(static_cast<UDevice*>(e), false);
        return t;
    }

    // A race AI holding the given relation toward every other race.
    TAIRace* RaceAI(int32_t race, int32_t relation)
    {
        auto* ai = new TAIRace();
        ai->Scene = Scene.get();
        ai->RaceIndex = race;
        for (int32_t& r : ai->Relations)
            r = relation;
        ai->Relations[race] = RelationOwn;
        Scene->RaceAI[race] = ai;
        return ai;
    }

    files_test::LooseChain Chain;
    std::unique_ptr<Universe> U;
    ULocation* Port = nullptr;
    std::unique_ptr<TScene> Scene;
};
