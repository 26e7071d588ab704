#pragma once
// A star system of our own on the offscreen device: a star at the centre, a ringed ocean planet 1 AU
// out with an ice moon and a station, a small rust planet at 0.5 AU, and the view that shows it. The
// textures come from the data set's generated folder; the orbits are circles whose bodies stand at
// known places at time 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/core/settings.h"
#include "basic/files/in_file.h"
#include "basic/math/color.h"
#include "basic/texture/device_fixture.h"
#include "support/test_paths.h"
#include "universe/entities/celestial.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

class SystemTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        SavedFlags = Settings.Display_Flags;
        Settings.Display_Flags |= 0x20 | 0x40 | DisplayAtmospheres;
        const std::string data = (ulvax::test::BinaryDir() / "generated-data").string() + "/";
        const std::string path = data + "textures/;" + data + "textures/planets/;" + data;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s", path.c_str());
        std::ifstream table(ulvax::test::BinaryDir() / "generated-data/universe/engine/planck.col", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));
        // The orbit colour of the default colour table: a pale blue.
        DefaultColors[78][0] = 0.5f;
        DefaultColors[78][1] = 0.7f;
        DefaultColors[78][2] = 1.0f;
        DefaultColors[78][3] = 1.0f;
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
    }
    void TearDown() override
    {
        View.reset();
        U.reset();
        TheUniverse = nullptr;
        Settings.Display_Flags = SavedFlags;
        DeviceTest::TearDown();
    }

    USystem* MakeSystem(const char* name)
    {
        auto* s = new USystem;
        s->InitKind();
        s->SetName(name);
        const float background[8] = {0.4f, 0.6f, 0.8f, 1.1f, 0.4f, 0.3f, 0.35f, 0.25f};
        std::copy(background, background + 8, s->Background);
        s->NumStars = 3000;
        return s;
    }
    // A body on a circular orbit of radius a (AU) around its parent, standing at angle 0 (+x) at time 0.
    UCelestial* MakeBody(UEntity* parent, const char* name, int32_t type, float radiusKm, float a)
    {
        auto* b = new UCelestial;
        b->InitKind();
        b->SetName(name);
        b->SetType(type);
        b->Radius = radiusKm;
        b->SetParent(parent, 0);
        if (a > 0.0f) {
            b->Orbit.SemiMajor = a;
            b->Orbit.Pericenter = a;
            b->Orbit.Period = 1.0e6f;
        } else {
            b->OrbitMode = OrbitFixed;
        }
        return b;
    }
    // The sky, the star "Lumen", the planet "Thalassa" with its ring, moon "Glacis" and a station, and
    // the planet "Ferrox" nearer in.
    USystem* MakeSampleSystem()
    {
        USystem* s = MakeSystem("sys_lumen");
        Star = MakeBody(s, "Lumen", CelestialSun, 600000.0f, 0.0f);
        Star->Size = 1.0f;
        Star->SunColor = 0.6f;
        Planet = MakeBody(Star, "Thalassa", CelestialPlanet, 30000.0f, 1.0f);
        Planet->Mesh = "thalassa";
        Planet->RingTexture = "ring_ice";
        Planet->RingValues[0] = 45000.0f;
        Planet->RingValues[1] = 80000.0f;
        const float atmos[4] = {0.3f, 0.5f, 1.0f, 1.0f};
        std::copy(atmos, atmos + 4, Planet->AtmosColor);
        const float spec[4] = {0.6f, 0.6f, 0.5f, 1.0f};
        std::copy(spec, spec + 4, Planet->SurfSpecular);
        Moon = MakeBody(Planet, "Glacis", CelestialMoon, 4000.0f, 0.003f);
        Moon->Mesh = "glacis";
        Inner = MakeBody(Star, "Ferrox", CelestialPlanet, 12000.0f, 0.5f);
        Inner->Mesh = "ferrox";
        Station = new UStation;
        Station->InitKind();
        Station->SetName("Harbor");
        Station->SetDetectionLevel(4);
        Station->SetParent(Planet, 0);
        Station->Orbit.SemiMajor = Station->Orbit.Pericenter = 0.001f;
        Station->Orbit.Period = 1.0e6f;
        s->PrepareTree();
        s->UpdateTree();
        return s;
    }

    ASystemScene* Open(UEntity* object)
    {
        View = std::make_unique<ASystemScene>();
        EXPECT_TRUE(View->Init(nullptr, object, Device));
        return View.get();
    }

    std::unique_ptr<Universe> U;
    std::unique_ptr<ASystemScene> View;
    UCelestial* Star = nullptr;
    UCelestial* Planet = nullptr;
    UCelestial* Moon = nullptr;
    UCelestial* Inner = nullptr;
    ULocation* Station = nullptr;
    uint32_t SavedFlags = 0;
};
