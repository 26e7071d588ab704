// The ship lists under a resting pointer, played through the battle screen: the pointer is moved onto
// a row and left there while the battle changes what the list sorts by and which ships it shows, and
// while the player clicks. Every row on the screen keeps its place meanwhile (a row whose ship is gone
// leaves an empty place behind), so the row under the pointer is the same ship and takes the clicks;
// once the pointer leaves, the list is sorted and whole again: one row per ship, squadrons under their
// ship. Frames are run as the game runs them: the screen's update, then the lists laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/panels/own_panels_fixture.h"
#include "hud/screen/gs_tactical.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tweapon.h"

namespace {

class RowsUnderPointer : public OwnPanelsTest {
public:
    // The cases' changes play the battle and the player's hand.
    using HudTest::Press;
    using HudTest::Release;
    using HudTest::Screen;
    using HudTest::Selected;
    using TacticalTest::Scene;

    RowsUnderPointer()
    {
        // The player's race 0 is hostile to race 2.
        TAIRace* own = RaceAI(0, RelationNeutral);
        own->Relations[2] = RelationHostile;
        Screen->ShowCursor();
        Enemy = Screen->mEnemyList->mList;
        Own = Screen->mOwnShipList->mListBox;
    }

    TShip* Foe(const char* name, int priority, float x)
    {
        TShip* s = ShipWith({dev::PulseLance}, 2);
        s->UShipPtr->SetName(name);
        s->Identified[0] = 1;
        s->Letters[0] = int8_t(++Letter);
        s->Priority = priority;
        s->SetPosition({x, 0, 0}, {0, 0, 0});
        return s;
    }
    TShip* Mine(const char* name, float damage, std::vector<int32_t> devices = {dev::PulseLance})
    {
        TShip* s = ShipWith(devices);
        s->UShipPtr->SetName(name);
        s->State.Damage = damage;
        return s;
    }
    // A launcher of fighters added to the ship (scanned by the player's race when foreign).
    TWeapon* AddBay(TShip* s)
    {
        EXPECT_NE(s->UShipPtr->AddDevice(dev::HornetBay, 0), nullptr);
        EntityList devices;
        s->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        TDevice* d = s->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        d->UDev->Count = 8;
        d->Scanned[0] = 1;
        return d->AsWeapon();
    }

    // What the detection pass does when the player's race loses sight of a foreign ship (the race
    // forgets it; the marker of where it was seen last needs the battle's places, which this scene
    // has not), and when it sees the ship again.
    static void LoseSight(TShip* s)
    {
        s->Detected[0] = s->LastDetected[0] = 0;
        s->ForgetShip(0);
    }
    static void SeeAgain(TShip* s) { s->Detected[0] = s->LastDetected[0] = 1; }

    void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i) {
            Screen->Update(dt);
            Enemy->Refresh();
            Own->Refresh();
        }
    }
    // The row's name ("ship", "ship/n" for a squadron, "gate"), "" for a row left empty.
    static std::string NameOf(GuiListItem* item)
    {
        if (!item)
            return "(none)";
        String name;
        item->GetName(name);
        return name.Text() ? name.Text() : "";
    }
    // Where each row with room is: its name and its top.
    static std::vector<std::pair<std::string, float>> Placement(GuiList* list)
    {
        std::vector<std::pair<std::string, float>> out;
        for (GuiListItem* i : list->mItems)
            if (i->mShown && i->Height() > 0.0f)
                out.emplace_back(NameOf(i), i->mRect.Top);
        return out;
    }
    // The shown rows' names in the list's order.
    static std::vector<std::string> Names(GuiList* list)
    {
        std::vector<std::string> out;
        for (GuiListItem* i : list->mItems)
            if (i->mShown)
                out.push_back(NameOf(i));
        return out;
    }
    GuiListItem* RowAtPointer(GuiList* list)
    {
        const GuiPoint m = Screen->mMouse;
        return list->ItemAt({m.X - list->mAbsRect.Left, m.Y - list->mAbsRect.Top});
    }
    GuiListItem* RowNamed(GuiList* list, const std::string& name)
    {
        for (GuiListItem* i : list->mItems)
            if (i->mShown && NameOf(i) == name)
                return i;
        return nullptr;
    }
    // Rests the pointer on the row's name: near the row's right end in the enemy list, at its left
    // end in the own list (where the rows take the pointer).
    void RestOn(GuiList* list, GuiListItem* row)
    {
        ASSERT_NE(row, nullptr);
        const float x = list == Own ? row->mRect.Left + 6.0f : row->mRect.Right - 20.0f;
        Move(x, (row->mRect.Top + row->mRect.Bottom) / 2);
    }
    void Leave()
    {
        Move(float(Screen->mWidth) / 2, float(Screen->mHeight) / 2);
        Frames(3);
    }
    // Every row that was placed and still shows its object is where it was; the rows in between are
    // rows left empty.
    void ExpectSamePlaces(GuiList* list, const std::vector<std::pair<std::string, float>>& before)
    {
        std::map<std::string, float> now;
        for (const auto& [name, top] : Placement(list))
            if (!name.empty())
                now[name] = top;
        for (const auto& [name, top] : before) {
            const auto at = now.find(name);
            if (at != now.end()) {
                EXPECT_EQ(at->second, top) << name << " moved";
            }
        }
    }
    // The list once the pointer has left: one row per ship, no empty row, a squadron right below its
    // ship or its sibling.
    void ExpectWhole(GuiList* list)
    {
        std::vector<std::string> names = Names(list);
        std::map<std::string, int> count;
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_FALSE(names[k].empty()) << "an empty row is left at " << k;
            EXPECT_EQ(++count[names[k]], 1) << names[k] << " has two rows";
            const size_t slash = names[k].find('/');
            if (slash != std::string::npos && k > 0) {
                EXPECT_EQ(names[k - 1].substr(0, names[k - 1].find('/')), names[k].substr(0, slash))
                    << names[k] << " is apart from its ship";
            }
        }
    }

    GuiList* Enemy = nullptr;
    GuiList* Own = nullptr;
    int Letter = 0;
};

// ---- the enemy list -------------------------------------------------------------------------------

struct EnemyCase {
    const char* What;
    int Key;  // the sort key while the pointer comes: 1 range, 2 damage, 3 priority
    std::function<void(RowsUnderPointer&, std::vector<TShip*>&)> Change;
    bool AimedLeaves = false;  // the ship under the pointer is gone after the change
    const char* Gone = nullptr;  // a ship that has no row any more, also once the pointer left
};

// Five hostile ships, Ash to Ember, the pointer on the third row (Cinder); the own ship Warden is
// selected (range is measured from it).
class EnemyRowsUnderPointer : public RowsUnderPointer, public ::testing::WithParamInterface<EnemyCase> { };

TEST_P(EnemyRowsUnderPointer, StayWhileTheListsKeysAndShipsChange)
{
    const EnemyCase& c = GetParam();
    RecordingCommand close("Close");
    TShip* warden = Mine("Warden", 0.0f);
    Screen->PickObject(warden, false);
    HudState.ESLSort = c.Key;
    std::vector<TShip*> foes = {Foe("Ash", 5, 5000), Foe("Brand", 4, 4000), Foe("Cinder", 3, 3000),
                                Foe("Dusk", 2, 2000), Foe("Ember", 1, 1000)};
    for (size_t k = 0; k < foes.size(); ++k)
        foes[k]->State.Damage = 0.1f * float(k);
    Frames(2);
    ASSERT_EQ(Names(Enemy), (std::vector<std::string>{"Ash", "Brand", "Cinder", "Dusk", "Ember"}));
    RestOn(Enemy, RowNamed(Enemy, "Cinder"));
    Frames(1);
    ASSERT_EQ(NameOf(RowAtPointer(Enemy)), "Cinder");
    const auto before = Placement(Enemy);

    c.Change(*this, foes);
    Frames(3);
    ExpectSamePlaces(Enemy, before);
    GuiListItem* at = RowAtPointer(Enemy);
    ASSERT_NE(at, nullptr) << "no row under the pointer";
    EXPECT_EQ(NameOf(at), c.AimedLeaves ? "" : "Cinder");
    // The order mark at the pointer shows the order a right click gives (none on a row left empty),
    // and the click gives it to the units selected now, on the ship aimed at.
    EXPECT_EQ(HudState.CursorCommand, c.AimedLeaves ? nullptr : &close) << "the order under the resting pointer";
    Press(GuiButtonRight, GuiModRight);
    Release(GuiButtonRight);
    Frames(1);
    if (c.AimedLeaves) {
        EXPECT_TRUE(close.mGiven.empty());
    } else {
        ASSERT_FALSE(close.mGiven.empty());
        EXPECT_EQ(close.mGiven.back().Target, foes[2]);
        EXPECT_TRUE(HudState.Selection.Contains(close.mGiven.back().Unit));
    }
    ExpectSamePlaces(Enemy, before);
    if (c.Gone) {
        EXPECT_EQ(RowNamed(Enemy, c.Gone), nullptr);
    }

    Leave();
    ExpectWhole(Enemy);
    if (c.Gone) {
        EXPECT_EQ(RowNamed(Enemy, c.Gone), nullptr) << "a row came back";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, EnemyRowsUnderPointer,
                         ::testing::Values(
                             EnemyCase{"priorities turn round", 3,
                                       [](RowsUnderPointer&, std::vector<TShip*>& f) {
                                           for (size_t k = 0; k < f.size(); ++k)
                                               f[k]->Priority = int(k) * 3;
                                       }},
                             EnemyCase{"the ships move, sorted by range", 1,
                                       [](RowsUnderPointer&, std::vector<TShip*>& f) {
                                           for (size_t k = 0; k < f.size(); ++k)
                                               f[k]->SetPosition({1000.0f * float(k + 1), 0, 0}, {0, 0, 0});
                                       }},
                             EnemyCase{"the ships take damage, sorted by damage", 2,
                                       [](RowsUnderPointer&, std::vector<TShip*>& f) {
                                           for (size_t k = 0; k < f.size(); ++k)
                                               f[k]->State.Damage = 0.5f - 0.1f * float(k);
                                       }},
                             EnemyCase{
                                 "a script sorts by size, the other way", 3,
                                 [](RowsUnderPointer& t, std::vector<TShip*>&) { t.Screen->SetListOrder(1, 0, true); }},
                             EnemyCase{"a ship above is destroyed", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) { t.Scene->DeleteShip(f[0]); },
                                       false, "Ash"},
                             EnemyCase{"a ship above explodes", 3,
                                       [](RowsUnderPointer&, std::vector<TShip*>& f) { f[1]->StartExplosion(5.0f); },
                                       false, "Brand"},
                             EnemyCase{"the ship under the pointer is destroyed", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) { t.Scene->DeleteShip(f[2]); },
                                       true, "Cinder"},
                             EnemyCase{"a ship above and the one under the pointer lose detection", 3,
                                       [](RowsUnderPointer&, std::vector<TShip*>& f) {
                                           f[0]->Detected[0] = f[2]->Detected[0] = 0;
                                       },
                                       true},
                             EnemyCase{"a ship above and the one under the pointer are out of sight a while", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) {
                                           RowsUnderPointer::LoseSight(f[0]);
                                           RowsUnderPointer::LoseSight(f[2]);
                                           t.Frames(2);
                                           // The place under the pointer is kept, empty.
                                           EXPECT_NE(t.RowAtPointer(t.Enemy), nullptr);
                                           EXPECT_EQ(RowsUnderPointer::NameOf(t.RowAtPointer(t.Enemy)), "");
                                           RowsUnderPointer::SeeAgain(f[2]);
                                           RowsUnderPointer::SeeAgain(f[0]);
                                       }},
                             EnemyCase{"new ships are seen that sort first", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>&) {
                                           t.Foe("Aeon", 50, 100);
                                           t.Frames(1);
                                           t.Foe("Abyss", 60, 100);
                                       }},
                             EnemyCase{"a second selected own ship is lost", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>&) {
                                           TShip* other = t.Mine("Sentinel", 0.2f);
                                           t.Frames(1);
                                           t.Screen->PickObject(other, true);
                                           t.Frames(1);
                                           t.Scene->DeleteShip(other);
                                       }},
                             EnemyCase{"a ship above shows its squadron", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) { t.AddBay(f[0]); }},
                             EnemyCase{"a left click targets the row, the keys change between clicks", 3,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) {
                                           t.Press(GuiButtonLeft);
                                           t.Release(GuiButtonLeft);
                                           t.Frames(2);
                                           EXPECT_EQ(HudState.Target, f[2]);
                                           f[2]->Priority = 99;
                                           t.Press(GuiButtonRight, GuiModRight);
                                           t.Release(GuiButtonRight);
                                           f[4]->Priority = 98;
                                       }},
                             EnemyCase{"the selection changes to the squadrons and back", 1,
                                       [](RowsUnderPointer& t, std::vector<TShip*>& f) {
                                           TShip* other = t.Mine("Sentinel", 0.2f);
                                           other->SetPosition({9000, 0, 0}, {0, 0, 0});
                                           t.AddBay(other);
                                           t.Frames(1);
                                           t.Press('S');
                                           t.Release('S');
                                           t.Frames(1);
                                           t.Screen->PickObject(other, false);
                                           f[2]->SetPosition({-9000, 0, 0}, {0, 0, 0});
                                       }}),
                         [](const ::testing::TestParamInfo<EnemyCase>& info) {
                             std::string name;
                             for (const char* p = info.param.What; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// A carrier with its squadron shown is out of the player's sight for a while under the resting
// pointer: its rows keep their places and are its own again when it is seen again, the squadron's
// right below the ship's; a right click on the squadron's row orders against it.
TEST_F(RowsUnderPointer, ASquadronRowKeepsItsPlaceBelowItsShipThroughALossOfSight)
{
    RecordingCommand close("Close");
    TShip* warden = Mine("Warden", 0.0f);
    Screen->PickObject(warden, false);
    std::vector<TShip*> foes = {Foe("Ash", 5, 5000), Foe("Brand", 4, 4000), Foe("Cinder", 3, 3000)};
    AddBay(foes[1]);
    Frames(2);
    ASSERT_EQ(Names(Enemy), (std::vector<std::string>{"Ash", "Brand", "Brand/1", "Cinder"}));
    RestOn(Enemy, RowNamed(Enemy, "Cinder"));
    Frames(1);
    const auto before = Placement(Enemy);
    for (int round = 0; round < 2; ++round) {
        LoseSight(foes[1]);
        Frames(3);
        EXPECT_EQ(RowNamed(Enemy, "Brand/1"), nullptr) << "the squadron of a ship out of sight is shown";
        SeeAgain(foes[1]);
        Frames(2);
        EXPECT_EQ(Placement(Enemy), before) << "round " << round;
    }
    EXPECT_EQ(NameOf(RowAtPointer(Enemy)), "Cinder");
    RestOn(Enemy, RowNamed(Enemy, "Brand/1"));
    Frames(1);
    EXPECT_EQ(Placement(Enemy), before);
    Leave();
    ExpectWhole(Enemy);
}

// Two own ships are selected and an order key's order waits for a target while the pointer rests on
// an enemy row; one of the two is lost. The waiting order stays with the other ship and shows at the
// pointer: the right click gives it to that ship on the row's ship, and the next click the default
// order. The order mark is read after each frame's layout, as the game draws it.
TEST_F(RowsUnderPointer, AWaitingOrderStaysWithTheShipsLeftWhenASelectedShipIsLost)
{
    RecordingCommand close("Close"), runAway("RunAway");
    TShip* warden = Mine("Warden", 0.0f);
    TShip* sentinel = Mine("Sentinel", 0.2f);
    std::vector<TShip*> foes = {Foe("Ash", 5, 5000), Foe("Brand", 4, 4000)};
    Screen->PickObject(warden, false);
    Screen->PickObject(sentinel, true);
    Frames(2);
    RestOn(Enemy, RowNamed(Enemy, "Brand"));
    auto frame = [this] {
        Frames(1);
        Screen->PrepareFrame();
    };
    auto rightClick = [&] {
        Press(GuiButtonRight, GuiModRight);
        Release(GuiButtonRight);
        frame();
    };
    frame();
    EXPECT_EQ(HudState.CursorCommand, &close);
    HudState.PendingCommand = &runAway;  // what the command bar's order key does
    frame();
    EXPECT_EQ(HudState.CursorCommand, &runAway);

    Scene->DeleteShip(sentinel);
    frame();
    EXPECT_EQ(Selected(), std::vector<int>{warden->Index});
    EXPECT_EQ(HudState.PendingCommand, &runAway);
    EXPECT_EQ(HudState.CursorCommand, &runAway) << "the order mark under the resting pointer";
    rightClick();
    ASSERT_EQ(runAway.mGiven.size(), 1u);
    EXPECT_EQ(runAway.mGiven[0].Unit, warden);
    EXPECT_EQ(runAway.mGiven[0].Target, foes[1]);
    EXPECT_EQ(HudState.CursorCommand, &close) << "the order given, the default order is under the pointer";
    rightClick();
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Unit, warden);
    EXPECT_EQ(runAway.mGiven.size(), 1u);

    // The last selected ship lost: the waiting order goes with it.
    HudState.PendingCommand = &runAway;
    Scene->DeleteShip(warden);
    frame();
    EXPECT_EQ(HudState.PendingCommand, nullptr);
}

// The pointer goes from a ship in the battle's view straight onto a row of either list: the hover
// box of the ship in the view fades out, and no box stays beside the list for a ship the pointer has
// left.
TEST_F(RowsUnderPointer, TheViewsHoverBoxGoesWhenThePointerComesOntoAList)
{
    TShip* warden = Mine("Warden", 0.0f);
    Mine("Bastion", 0.1f);
    Foe("Ash", 5, 5000);
    warden->CanBePicked = 1;
    warden->OnScreenIn[0] = 1;
    const float rect[4] = {400, 300, 440, 340};
    std::copy(rect, rect + 4, warden->ScreenRect[0]);
    Frames(2);
    for (GuiList* list : {Own, Enemy}) {
        SCOPED_TRACE(list == Own ? "own list" : "enemy list");
        Move(420, 320);
        Frames(1);
        ASSERT_NE(Screen->mHoverText.find("WARDEN"), std::string::npos) << "no hover box over the ship in the view";
        RestOn(list, RowNamed(list, list == Own ? "Bastion" : "Ash"));
        Frames(8);
        EXPECT_EQ(Screen->mHoverText, "") << "the hover box stays beside the list";
        EXPECT_EQ(HudState.HoverBoxShip, nullptr);
    }
}

// ---- the own ship list ----------------------------------------------------------------------------

struct OwnCase {
    const char* What;
    std::function<void(RowsUnderPointer&, std::vector<TShip*>&)> Change;
    bool AimedLeaves = false;
    const char* Gone = nullptr;
};

// Five own ships sorted by damage (the least health first), the pointer on the third row (Cairn),
// right of its name.
class OwnRowsUnderPointer : public RowsUnderPointer, public ::testing::WithParamInterface<OwnCase> { };

TEST_P(OwnRowsUnderPointer, StayWhileTheListsKeysAndShipsChange)
{
    const OwnCase& c = GetParam();
    RecordingCommand guard("Guard");
    std::vector<TShip*> mine = {Mine("Anvil", 0.9f, {dev::PulseLance, dev::AegisScreen}), Mine("Bastion", 0.8f),
                                Mine("Cairn", 0.7f), Mine("Dolmen", 0.6f), Mine("Eyrie", 0.5f)};
    HudState.OSLSort = 2;
    HudState.OSLSortAsc = 1;
    Screen->PickObject(mine[4], false);
    Frames(2);
    ASSERT_EQ(Names(Own), (std::vector<std::string>{"Anvil", "Bastion", "Cairn", "Dolmen", "Eyrie"}));
    RestOn(Own, RowNamed(Own, "Cairn"));
    Frames(1);
    ASSERT_EQ(NameOf(RowAtPointer(Own)), "Cairn");
    const auto before = Placement(Own);

    c.Change(*this, mine);
    Frames(3);
    ExpectSamePlaces(Own, before);
    ASSERT_NE(RowAtPointer(Own), nullptr) << "no row under the pointer";
    EXPECT_EQ(NameOf(RowAtPointer(Own)), c.AimedLeaves ? "" : "Cairn");
    // With Eyrie selected, a right click gives it the order to guard the ship aimed at.
    Screen->PickObject(mine[4], false);
    Press(GuiButtonRight, GuiModRight);
    Release(GuiButtonRight);
    Frames(1);
    if (c.AimedLeaves) {
        EXPECT_TRUE(guard.mGiven.empty());
    } else {
        ASSERT_FALSE(guard.mGiven.empty());
        EXPECT_EQ(guard.mGiven.back().Target, mine[2]);
    }
    ExpectSamePlaces(Own, before);
    if (c.Gone) {
        EXPECT_EQ(RowNamed(Own, c.Gone), nullptr);
    }

    Leave();
    ExpectWhole(Own);
    if (c.Gone) {
        EXPECT_EQ(RowNamed(Own, c.Gone), nullptr) << "a row came back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OwnRowsUnderPointer,
    ::testing::Values(
        OwnCase{"the ships take damage",
                [](RowsUnderPointer&, std::vector<TShip*>& m) {
                    for (size_t k = 0; k < m.size(); ++k)
                        m[k]->State.Damage = 0.1f * float(k);
                }},
        OwnCase{"a click, then a Ctrl click, the damage changing in between",
                [](RowsUnderPointer& t, std::vector<TShip*>& m) {
                    t.Press(GuiButtonLeft);
                    t.Release(GuiButtonLeft);
                    EXPECT_EQ(t.Selected(), std::vector<int>{m[2]->Index});
                    m[2]->State.Damage = 0.0f;
                    m[0]->State.Damage = 0.1f;
                    t.Frames(3);
                    t.Press(GuiButtonLeft, GuiModCtrl);
                    t.Release(GuiButtonLeft, GuiModCtrl);
                    EXPECT_EQ(t.Selected(), std::vector<int>{}) << "the Ctrl click takes the same ship out";
                }},
        OwnCase{"a ship above is destroyed",
                [](RowsUnderPointer& t, std::vector<TShip*>& m) { t.Scene->DeleteShip(m[1]); }, false, "Bastion"},
        OwnCase{"a ship above explodes", [](RowsUnderPointer&, std::vector<TShip*>& m) { m[0]->StartExplosion(5.0f); },
                false, "Anvil"},
        OwnCase{"the ship under the pointer is destroyed",
                [](RowsUnderPointer& t, std::vector<TShip*>& m) { t.Scene->DeleteShip(m[2]); }, true, "Cairn"},
        OwnCase{"a ship above loses its shield device (its row would shrink)",
                [](RowsUnderPointer&, std::vector<TShip*>& m) { m[0]->ShieldDevice = nullptr; }},
        OwnCase{"a ship joins that sorts first",
                [](RowsUnderPointer& t, std::vector<TShip*>&) { t.Mine("Aegis", 0.95f); }},
        OwnCase{"a ship above gets a squadron", [](RowsUnderPointer& t, std::vector<TShip*>& m) { t.AddBay(m[0]); }}),
    [](const ::testing::TestParamInfo<OwnCase>& info) {
        std::string name;
        for (const char* p = info.param.What; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

// ---- where the pointer is, not what it last touched ------------------------------------------------

// The own list's rows take the pointer only on their icon and name; right of a short name the
// pointer still rests on the list, and the rows hold still there too.
TEST_F(RowsUnderPointer, OwnRowsHoldStillWithThePointerRightOfAName)
{
    std::vector<TShip*> mine = {Mine("Anvil", 0.9f), Mine("Bastion", 0.8f), Mine("Cairn", 0.7f)};
    HudState.OSLSort = 2;
    HudState.OSLSortAsc = 1;
    Frames(2);
    GuiListItem* cairn = RowNamed(Own, "Cairn");
    ASSERT_NE(cairn, nullptr);
    Move(cairn->mRect.Right - 4.0f, (cairn->mRect.Top + cairn->mRect.Bottom) / 2);
    Frames(1);
    const auto before = Placement(Own);
    mine[2]->State.Damage = 0.95f;
    Frames(3);
    ExpectSamePlaces(Own, before);
    Leave();
    EXPECT_EQ(Names(Own), (std::vector<std::string>{"Cairn", "Anvil", "Bastion"}));
}

// The pointer rests on an enemy row over a part of the view where an own ship is drawn. The row's ship
// is destroyed: the pointer is on its empty place then, and neither hovers the own ship behind the
// list (no hover box of it, no order for it) nor passes a click through to it.
TEST_F(RowsUnderPointer, NothingBehindAListTakesTheHoverOrTheClick)
{
    RecordingCommand guard("Guard");
    RecordingCommand close("Close");
    TShip* warden = Mine("Warden", 0.0f);
    TShip* flagship = Mine("Hearth", 0.0f);
    std::vector<TShip*> foes = {Foe("Ash", 5, 5000), Foe("Brand", 4, 4000)};
    Screen->PickObject(warden, false);
    Frames(2);
    GuiListItem* brand = RowNamed(Enemy, "Brand");
    ASSERT_NE(brand, nullptr);
    // The flagship is drawn across the whole right side of the view, under the list.
    flagship->OnScreenIn[0] = 1;
    flagship->ScreenRect[0][0] = float(Screen->mWidth) / 2;
    flagship->ScreenRect[0][1] = 0;
    flagship->ScreenRect[0][2] = float(Screen->mWidth);
    flagship->ScreenRect[0][3] = float(Screen->mHeight);
    RestOn(Enemy, brand);
    Frames(2);
    ASSERT_EQ(HudState.Hovered, foes[1]);
    Scene->DeleteShip(foes[1]);
    Frames(3);
    EXPECT_NE(HudState.Hovered, flagship);
    EXPECT_NE(HudState.HoverBoxShip, flagship);
    Press(GuiButtonRight, GuiModRight);
    Release(GuiButtonRight);
    Press(GuiButtonLeft);
    Release(GuiButtonLeft);
    Frames(1);
    EXPECT_TRUE(guard.mGiven.empty());
    EXPECT_TRUE(close.mGiven.empty());
    EXPECT_EQ(Selected(), std::vector<int>{warden->Index}) << "the click reached the ship behind the list";
    // Off the list, over the flagship in the view, the hover is the flagship's.
    Move(float(Screen->mWidth) * 0.6f, float(Screen->mHeight) * 0.8f);
    Frames(1);
    EXPECT_EQ(HudState.Hovered, flagship);
}

}  // namespace

// The input script's points on rows ("@ESL.List.NAME", "@OSL.List.NAME"): a row the list shows is
// found where it stands; the row of a ship the list no longer shows (or never showed) is not on the
// screen, so that no click lands on the list's middle, on another ship's row.
TEST_F(RowsUnderPointer, AnInputScriptsPointOnARowIsOnTheScreenOnlyWhileTheListShowsIt)
{
    Mine("Warden", 0.0f);
    std::vector<TShip*> foes = {Foe("Ash", 5, 5000), Foe("Brand", 4, 4000), Foe("Cinder", 3, 3000)};
    Frames(2);
    int x = 0, y = 0;
    for (const char* path : {"ESL.List.Ash", "ESL.List.Brand", "ESL.List.Cinder", "OSL.List.Warden"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(GSTactical::ScreenPointOfShip(path, x, y));
        GuiList* list = path[0] == 'E' ? Enemy : static_cast<GuiList*>(Own);
        const GuiListItem* row = RowNamed(list, std::strchr(path + 4, '.') + 1);
        ASSERT_NE(row, nullptr);
        EXPECT_GE(float(y), row->mRect.Top);
        EXPECT_LT(float(y), row->mRect.Bottom);
    }
    Scene->DeleteShip(foes[1]);
    Frames(3);
    EXPECT_FALSE(GSTactical::ScreenPointOfShip("ESL.List.Brand", x, y)) << "a ship gone from the battle";
    EXPECT_FALSE(GSTactical::ScreenPointOfShip("ESL.List.Drift", x, y)) << "no ship of that name";
    EXPECT_FALSE(GSTactical::ScreenPointOfShip("OSL.List.Ash", x, y)) << "not an own ship";
    EXPECT_TRUE(GSTactical::ScreenPointOfShip("ESL.List.Cinder", x, y));
}
