#pragma once
// A small universe of our own and a star map over a star-system view without a device: the player's
// race 1 with friends (2), foes (3) and neutrals (4), a star with two planets (the first with two
// moons, a station and a fleet of the player's, the second with a hostile fleet), a gate and an
// anomaly. The view's nodes are plain nodes placed on the screen by hand; the screen is 1024 x 768.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/files/files_fixture.h"
#include "newgui/input/gui_event.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/location_icon.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "screens/starmap/starmap_diary.h"
#include "screens/starmap/starmap_object_list.h"
#include "screens/starmap/starmap_panels.h"
#include "screens/starmap/starmap_rules.h"
#include "script/script_fixture.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/celestial.h"
#include "universe/entities/gate.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

class StarMapQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class StarMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        for (int r = 0; r <= 4; ++r) {
            U->Races[r].IsDefined = 1;
            U->Races[r].Id = r;
        }
        U->PlayersRace = 1;
        const int towards[5] = {3, 0, 1, 2, 6};  // the player's relation to races 0..4
        for (int r = 0; r <= 4; ++r) {
            U->Relations[1][r] = towards[r];
            U->Relations[r][1] = towards[r];
        }
        System = MakeSystem("sys_home");
        Star = Body(System, "Sol", CelestialSun);
        PlanetA = Body(Star, "Aster", CelestialPlanet);
        MoonA1 = Body(PlanetA, "Aster I", CelestialMoon);
        MoonA2 = Body(PlanetA, "Aster II", CelestialMoon);
        OwnStation = Place<UStation>(PlanetA, "Dock", 1);
        OwnFleet = Place<UFleet>(PlanetA, "Home Fleet", 1);
        PlanetB = Body(Star, "Boreas", CelestialPlanet);
        EnemyFleet = Place<UFleet>(PlanetB, "Raiders", 3);
        Gate = Place<UGate>(Star, "Gate", -1);
        Anomaly = Place<UNavPoint>(Star, "Oddity", -1);
        Anomaly->DetectionLevel = 1;
    }
    void TearDown() override
    {
        Map.reset();
        Scene.reset();
        U.reset();
        TheUniverse = nullptr;
        StarMapDiaryState = StarMapDiaryMemory{};
        TextTable.Clear();
    }

    USystem* MakeSystem(const char* name, bool visible = true)
    {
        auto* s = new USystem;
        s->InitKind();
        s->SetName(name);
        s->VisibleOnStarmap = visible ? 1 : 0;
        s->SetParent(U.get(), 0);
        return s;
    }
    UCelestial* Body(UEntity* parent, const char* name, int32_t type)
    {
        auto* b = new UCelestial;
        b->InitKind();
        b->SetName(name);
        b->SetType(type);
        b->SetParent(parent, 0);
        b->DetectionLevel = 4;
        return b;
    }
    template <class T> T* Place(UEntity* parent, const char* name, int race)
    {
        auto* p = new T;
        p->InitKind();
        p->SetName(name);
        p->SetParent(parent, 0);
        p->SetRace(race);
        p->DetectionLevel = 4;
        return p;
    }
    // The view's nodes for every location of the system, in tree order, each at its own place.
    void MakeScene()
    {
        Scene = std::make_unique<ASystemScene>();
        Scene->System = System;
        std::vector<UEntity*> all;
        System->CollectDescendants(all);
        float x = 100.0f;
        for (UEntity* e : all) {
            if (!e->IsKind(KindLocation))
                continue;
            auto* node = new AObjectNode;
            if (!node->Init(Scene.get(), e)) {
                delete node;
                continue;
            }
            Place(e, x, 300.0f);
            x += 60.0f;
        }
    }
    void Place(UEntity* e, float x, float y, float size = 4.0f)
    {
        AObjectNode* node = Scene->FindByObject(e);
        ASSERT_NE(node, nullptr);
        node->Visible = true;
        node->ScreenPos = Vec3{x, y, 0.5f};
        node->ScreenRect[0] = x - size / 2;
        node->ScreenRect[1] = y - size / 2;
        node->ScreenRect[3] = x + size / 2;
        node->ScreenRect[4] = y + size / 2;
    }
    GSStarMap& Open()
    {
        if (!Scene)
            MakeScene();
        Map = std::make_unique<GSStarMap>(&Queue, Scene.get(), false);
        Map->Activate(false);
        Map->ShowCursor();
        return *Map;
    }
    // One frame of the screen (its update, then the refresh of what changed).
    void Frame(float dt = 0.1f)
    {
        Map->Update(dt);
        Map->PrepareFrame();
    }
    void Texts(const std::string& text)
    {
        files_test::LooseChain chain("starmap_texts");
        script_test::ReadFromText(chain, text, [](InFile& f) { TextTable.Read(f, 0, false); });
    }
    StarMapObjectList& List() { return *Map->mObjectPanel->mList; }
    // The list's objects in order, hidden rows marked with "~".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < List().Count(); ++i) {
            StarMapObjectItem* row = List().Row(i);
            out.push_back(std::string(row->mShown ? "" : "~") + row->mObject->Name());
        }
        return out;
    }
    bool Send(const GuiEvent& e) { return Map->HandleEvent(e); }
    void Move(float x, float y, int mods = 0)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, mods);
        Send(e);
    }
    bool Press(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitPress(code, mods);
        return Send(e);
    }
    bool Release(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitRelease(code, mods);
        return Send(e);
    }
    void DoubleClick(float x, float y)
    {
        Move(x, y);
        GuiEvent e;
        e.InitDoubleClick(GuiButtonLeft, GuiModLeft);
        e.mX = x;
        e.mY = y;
        Send(e);
    }
    // Lets the screen's one-second input delay run out.
    void WaitForInput()
    {
        for (int i = 0; i < 11; ++i)
            Frame();
    }

    StarMapQueue Queue;
    std::unique_ptr<Universe> U;
    std::unique_ptr<ASystemScene> Scene;
    std::unique_ptr<GSStarMap> Map;
    USystem* System = nullptr;
    UCelestial *Star = nullptr, *PlanetA = nullptr, *MoonA1 = nullptr, *MoonA2 = nullptr, *PlanetB = nullptr;
    UStation* OwnStation = nullptr;
    UFleet *OwnFleet = nullptr, *EnemyFleet = nullptr;
    UGate* Gate = nullptr;
    UNavPoint* Anomaly = nullptr;
};
