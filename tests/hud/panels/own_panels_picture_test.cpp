// The player's own panels as the data pack draws them (its GUI textures, font, texts and faces), over
// a battle whose bastion "Hearthguard" is in a known damaged state: hull at 65 %, shield at 40 %, its
// second arc cannon half burnt, its shard launcher destroyed, its reactor at 70 % and under repair, the
// weapons' and the shield's energy raised, and a crew of a captain and a first officer. A warden "Tallow" with little hull
// left stands beside it in the own ship list, and the bastion's hornet bay holds three squadrons.
// Each picture is the part of the 1024 x 768 screen that one panel covers, over a gradient; the
// command bar is put away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/texture/content_fixture.h"
#include "hud/commands/cmd_bar.h"
#include "hud/devices/repair_panel.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/manual/manual_move_panel.h"
#include "hud/manual/manual_panel.h"
#include "hud/ownship/own_ship_button_bar.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/rows/row_hold.h"
#include "hud/screen/gs_tactical.h"
#include "hud/squadron/squadron_panel.h"
#include "newgui/input/gui_event.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/tactical_fixture.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

class NoPanelEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// The battle's universe (the data set's definitions) and scene.
struct OwnBattle : TacticalTest {
    using TacticalTest::ModelessShip;
    using TacticalTest::NewUShip;
    using TacticalTest::RaceAI;
    using TacticalTest::Scene;
    void TestBody() override { }
};

// The data set's device types on the ships.
constexpr int32_t PulseLance = 1, ArcCannon = 2, ShardLauncher = 3, HornetBay = 7, AegisScreen = 10, SurgeDrive = 21,
                  CoreReactor = 30, CapacitorBank = 31, Dynamo = 34, VeilJammer = 33;

class OwnPanelsPicture : public ContentDeviceTest {
protected:
    static constexpr int Width = 1024, Height = 768;

    OwnPanelsPicture() : ContentDeviceTest("hud", Width, Height, ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat") { }

    void SetUp() override
    {
        ContentDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The data pack keeps the textures in their folder, as the game's device finds them.
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        GuiRender::Create();
        Pack = PackChain;
        // The texts first, as the game reads them, so that the definitions take their names.
        TextTable.Clear();
        LoadTextFolders(0);
        Battle = std::make_unique<OwnBattle>();
        // The battle reads its definitions from the source folder; the screen reads the data pack.
        PackChain = Pack;
        GuiLoadResources();
        // The classes' icons, which the source folder did not give.
        for (UShipClass& cls : TheUniverse->ShipClasses)
            if (!cls.GUIIcon && !cls.GUIIconName.empty())
                cls.GUIIcon = Device->GetTexture(cls.GUIIconName.c_str());
        TAIRace* own = Battle->RaceAI(0, RelationHostile);
        (void)own;
        Battle->RaceAI(2, RelationHostile);

        Ship = NewShip(3, "Hearthguard",
                       {ArcCannon, ArcCannon, ShardLauncher, PulseLance, HornetBay, AegisScreen, SurgeDrive,
                        CoreReactor, VeilJammer, CapacitorBank, Dynamo});
        Ship->State.Damage = 0.35f;
        Ship->ShieldUp = 1;
        Ship->ShieldCollapsed = 0;
        if (TShield* shield = Ship->ShieldDevice)
            shield->Integrity = 0.4f * shield->Type()->Shield.MaxIntegrity;
        DeviceOf(Ship, ArcCannon, 1)->Damage = 0.5f;
        DeviceOf(Ship, ShardLauncher, 0)->Condition = DeviceDestroyed;
        DeviceOf(Ship, ShardLauncher, 0)->Damage = 1.0f;
        DeviceOf(Ship, CoreReactor, 0)->Damage = 0.3f;
        DeviceOf(Ship, CoreReactor, 0)->Repairing = 1;
        DeviceOf(Ship, HornetBay, 0)->UDev->Count = 3;
        // Energy: the reserve at 60 %; supports and engines at their normal level and fed in full or in
        // part, the shield raised to 150 % and the weapons to 200 %, fed at 120 % and 170 %.
        Ship->Energy.ReserveCapacity = 100.0f;
        Ship->Energy.ReserveTotal = 60.0f;
        const int levels[5] = {0, 2, 1, 0, 0};  // by device category: weapons, shield, engines, supports
        const float fed[5] = {0.0f, 1.7f, 1.2f, 0.6f, 1.0f};
        for (int group = 1; group <= 4; ++group) {
            Ship->Energy.ConsumptionType[group] = levels[group];
            Ship->Energy.GroupOutput[group] = 10.0f;
            Ship->Energy.GroupConsumption[group] = 10.0f * fed[group];
        }
        Crew(Ship, "Maren Vost", 4);
        Crew(Ship, "Tamsin Hale", 1);
        Other = NewShip(2, "Tallow", {PulseLance, AegisScreen});
        Other->State.Damage = 0.8f;

        Screen = new GSTactical(&Queue);
        Screen->SetScene(Battle->Scene.get());
        Screen->mWidth = Width;
        Screen->mHeight = Height;
        TacticalReturnState = 0;
        Screen->Show();
        Screen->mCmdBar->Close(false);
        for (uint8_t& on : Battle->Scene->GUIEnable)
            on = 1;
    }
    void TearDown() override
    {
        delete Screen;
        HudState.ResetForBattle();
        Battle.reset();
        PackChain = Pack;
        TextTable.Clear();
        GuiFreeResources();
        GuiRender::Destroy();
        ContentDeviceTest::TearDown();
    }

    TShip* NewShip(int32_t shipClass, const char* name, const std::vector<int32_t>& types)
    {
        UShip* u = Battle->NewUShip(shipClass, 0);
        u->SetName(name);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* s = Battle->ModelessShip(u);
        s->CanBePicked = s->CanBeSelected = s->CountsAsUnit = s->CanBePlaced = 1;
        s->Index = ++Numbered;
        return s;
    }
    // The ship's n-th device of the type.
    static TDevice* DeviceOf(TShip* ship, int32_t type, int n)
    {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (d->UDev && d->UDev->Type && d->UDev->Type->Id == type && n-- == 0)
                return d;
        ADD_FAILURE() << "no device " << type;
        return ship->Devices.First;
    }
    void Crew(TShip* ship, const char* name, int rank)
    {
        auto* n = new UNpc();
        n->InitKind();
        n->SetName(name);
        n->Rank = rank;
        n->Face = 2;
        n->Skill[1] = 3;
        n->Skill[2] = 2;
        n->Skill[3] = 1;
        n->SetParent(ship->UShipPtr, 0);
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Screen->Update(0.05f);
    }
    // Draws the screen over a gradient and compares the rectangle (grown by two pixels) with the
    // reference picture.
    std::string Compare(GuiRect r, const char* name)
    {
        int w = 0;
        const std::vector<uint32_t> all = Draw(&w);
        const int left = std::max(0, int(std::floor(r.Left)) - 2), top = std::max(0, int(std::floor(r.Top)) - 2);
        const int right = std::min(Width, int(std::ceil(r.Right)) + 2);
        const int bottom = std::min(Height, int(std::ceil(r.Bottom)) + 2);
        ulvax::test::ArgbImage part;
        part.Width = right - left;
        part.Height = bottom - top;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                part.Pixels.push_back(all[size_t(y) * size_t(w) + size_t(x)]);
        return ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests" / "hud" / "panels" / "reference" /
                                                     (std::string(name) + ".png"),
                                                 part, 24, part.Width * part.Height / 100);
    }
    // The frame as the game draws it (laid out, over a gradient): the whole screen's pixels.
    std::vector<uint32_t> Draw(int* width = nullptr)
    {
        Screen->mCmdBar->Close(false);
        Screen->Layout();
        GuiQuads back(false, 4, GuiTriFan);
        back.SetQuad({0, 0, float(Width), float(Height)}, 0xFF102030, nullptr);
        back.mVertices[1].Colour = 0xFF705030;
        back.mVertices[2].Colour = 0xFF705030;
        back.mMode = 0x02;
        BeginFrame(0xFF000000);
        GuiRender::UploadAll();
        GuiRender::BeginRender();
        back.Draw();
        GuiRender::EndRender();
        DrawCurrentScreen();
        EndFrame();
        return ReadPixels(nullptr, width);
    }
    static GuiRect Union(GuiRect a, const GuiRect& b)
    {
        a.Left = std::min(a.Left, b.Left);
        a.Top = std::min(a.Top, b.Top);
        a.Right = std::max(a.Right, b.Right);
        a.Bottom = std::max(a.Bottom, b.Bottom);
        return a;
    }

    PackFile* Pack = nullptr;
    std::unique_ptr<OwnBattle> Battle;
    NoPanelEvents Queue;
    GSTactical* Screen = nullptr;
    TShip* Ship = nullptr;
    TShip* Other = nullptr;
    int Numbered = 0;
};

TEST_F(OwnPanelsPicture, TheShipPanelWithItsCrewTheButtonBarAndTheList)
{
    Screen->PickObject(Ship, false);
    Frames(3);
    OwnShipPanel* panel = Screen->mOwnShipPanel;
    ASSERT_EQ(panel->SingleShip(), Ship);
    panel->mHeader->mNpcButton->OnMouseEnter();
    Frames(3);
    GuiRect crew = panel->mAbsRect;
    for (int i = 0; i < panel->mHeader->mNpcCount; ++i)
        crew = Union(crew, panel->mHeader->mNpcPanels[i]->mAbsRect);
    EXPECT_EQ(Compare(crew, "own_ship_panel"), "");
    EXPECT_EQ(Compare(Screen->mOwnShipBar->mAbsRect, "own_ship_bar"), "");
    EXPECT_EQ(Compare(Screen->mOwnShipList->mAbsRect, "own_ship_list"), "");
}

// Hearthguard, which carries missiles and may launch them, shown with Tallow, which carries none: the
// panel's fire section reads "Yes" for the missiles, as it does for Hearthguard alone.
TEST_F(OwnPanelsPicture, TheShipPanelOfTwoShipsTellsTheMissileCarriersPermission)
{
    for (TShip* s : {Ship, Other}) {
        s->AIUnitIndex = Battle->Scene->TakeAIUnitIndex();
        ASSERT_TRUE((new TAIUnit())->Init(Battle->Scene->RaceAI[0], s));
    }
    DeviceOf(Ship, ShardLauncher, 0)->UDev->Count = 8;
    Ship->Forbid[1] = 1;
    Other->Forbid[1] = 0;
    Screen->PickObject(Ship, false);
    Screen->PickObject(Other, true);
    Frames(3);
    OwnShipPanel* panel = Screen->mOwnShipPanel;
    ASSERT_EQ(panel->mShips.size(), 2u);
    ASSERT_TRUE(panel->mFire->mMissileButton->IsActive());
    EXPECT_EQ(Compare(panel->mAbsRect, "own_ship_panel_two_ships"), "");
}

TEST_F(OwnPanelsPicture, TheManualPanelAndItsMovePanel)
{
    Screen->PickObject(Ship, false);
    Screen->ToggleManualPanel();
    Frames(3);
    ManualPanel* manual = Screen->mManualPanel;
    ASSERT_NE(manual->mOpenState, GuiClosed);
    EXPECT_EQ(Compare(manual->mAbsRect, "manual_panel"), "");
    EXPECT_EQ(Compare(manual->mMove->mAbsRect, "manual_move_panel"), "");
}

TEST_F(OwnPanelsPicture, TheDeviceSections)
{
    Screen->PickObject(Ship, false);
    Screen->ToggleDeviceSections();
    Frames(3);
    RepairPanel* repair = Screen->mRepairPanel;
    ASSERT_NE(repair->mOpenState, GuiClosed);
    EXPECT_EQ(Compare(repair->mAbsRect, "repair_panel"), "");
}

TEST_F(OwnPanelsPicture, TheSquadronPanel)
{
    Screen->SelectSquadron(DeviceOf(Ship, HornetBay, 0), false);
    Frames(3);
    TacticalSquadronPanel* squadrons = Screen->mSquadronPanel;
    ASSERT_NE(squadrons->mOpenState, GuiClosed);
    EXPECT_EQ(Compare(squadrons->mAbsRect, "squadron_panel"), "");
}

// The tooltip of a row under the resting pointer stands beside its row: right of the own list's rows
// (the pointer on Tallow's icon), left of the enemy list's (the pointer on a raider's name). The frame
// is drawn just before the tooltip is due and when it shows, the pointer unmoved: what changed between
// the two lies within the row's height and clear of every other row of the list.
TEST_F(OwnPanelsPicture, ARowsTooltipStandsBesideItsRow)
{
    for (const char* name : {"Ash Fang", "Scorch Maw", "Ash Talon"}) {
        UShip* u = Battle->NewUShip(3, 2);
        u->SetName(name);
        TShip* s = Battle->ModelessShip(u);
        s->Detected[0] = 1;
        s->Identified[0] = 1;
        s->Letters[0] = int8_t(++Numbered);
    }
    Screen->SetTooltipMode(1);
    Screen->ShowCursor();
    Frames(3);
    Draw();  // the rows laid out
    GuiList* own = Screen->mOwnShipList->mListBox;
    GuiList* enemy = Screen->mEnemyList->mList;
    auto rowNamed = [](GuiList* list, const char* name) -> HudRow* {
        for (GuiListItem* item : list->mItems) {
            String n;
            item->GetName(n);
            if (item->mShown && std::string(n.Text()) == name)
                return static_cast<HudRow*>(item);
        }
        return nullptr;
    };
    HudRow* tallow = rowNamed(own, "Tallow");
    HudRow* maw = rowNamed(enemy, "Scorch Maw");
    ASSERT_TRUE(tallow && maw);
    const GuiRect icon = static_cast<OwnShipRow*>(tallow)->mBodyRect;
    struct Case {
        GuiList* list;
        HudRow* row;
        GuiPoint at;
        const char* picture;
    };
    const Case cases[] = {
        {own, tallow, {(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2}, "own_row_tooltip"},
        {enemy, maw, {maw->mRect.Right - 30.0f, (maw->mRect.Top + maw->mRect.Bottom) / 2}, "enemy_row_tooltip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        GuiEvent move;
        move.InitMouseMove(c.at, 0);
        Screen->HandleEvent(move);
        Frames(2);
        ASSERT_FALSE(Screen->TooltipDue());
        int w = 0;
        const std::vector<uint32_t> before = Draw(&w);
        for (int i = 0; i < 40 && !Screen->TooltipDue(); ++i)
            Frames(1);
        ASSERT_TRUE(Screen->TooltipDue()) << "no tooltip on the row";
        const std::vector<uint32_t> shown = Draw();
        ASSERT_EQ(before.size(), shown.size());
        int changed = 0, outside = 0;
        std::string covered;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (ColourDistance(before[i], shown[i]) <= 8)
                continue;
            ++changed;
            const float x = float(i % size_t(w)) + 0.5f, y = float(i / size_t(w)) + 0.5f;
            if (y < c.row->mRect.Top || y >= c.row->mRect.Bottom)
                ++outside;
            for (GuiListItem* other : c.list->mItems)
                if (other != c.row && other->mShown && other->Height() > 0 && RectContains(other->mRect, {x, y}) &&
                    covered.find(std::to_string(other->Index())) == std::string::npos)
                    covered += " " + std::to_string(other->Index());
        }
        EXPECT_GT(changed, 200) << "no tooltip drawn";
        EXPECT_EQ(outside, 0) << "pixels above or below the row changed";
        EXPECT_EQ(covered, "") << "the tooltip lies over other rows of the list";
        EXPECT_EQ(Compare(Union(c.list->mAbsRect, Screen->mTooltipBox), c.picture), "");
    }
}

}  // namespace
