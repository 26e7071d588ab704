// The enemy ship list against what the player's race knows of a small battle: which foreign ships,
// squadrons and gates have rows, what the rows show, how they are ordered, how the panel grows, and
// what clicks on rows do. The enemy ship panel's lines for ships the race knows more or less of.
#include <cctype>
#include <memory>

#include "../hud_fixture.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_panel.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

constexpr int32_t ListHornetBay = 7;  // a launcher of fighters

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class EnemyListTest : public HudTest {
protected:
    EnemyListTest()
    {
        // The player's race 0 is hostile to race 2, friendly with race 3 and neutral to race 1.
        TAIRace* own = RaceAI(0, RelationNeutral);
        own->Relations[2] = RelationHostile;
        own->Relations[3] = RelationFriendly;
        RaceAI(3, RelationFriendly);
        List = Screen->mEnemyList;
    }

    // A foreign ship of the race named `name`: detected and identified by the player's race as asked.
    TShip* Foreign(int race, const char* name, bool detected = true, bool identified = true, int shipClass = 1)
    {
        TShip* s = ShipAt(race, 0, 0, 0, 0, detected, shipClass);
        s->UShipPtr->SetName(name);
        s->Identified[0] = identified ? 1 : 0;
        s->Letters[0] = ++Letter;
        return s;
    }
    TWeapon* AddBay(TShip* s)
    {
        EXPECT_NE(s->UShipPtr->AddDevice(ListHornetBay, 0), nullptr);
        EntityList devices;
        s->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        s->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        TWeapon* bay = nullptr;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                bay = w;
        EXPECT_NE(bay, nullptr);
        return bay;
    }
    void Frame(float dt = 0.01f) { Screen->Update(dt); }

    // The shown rows in list order: ship rows by ship name, squadron rows as "name/n", gates as "gate".
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (GuiListItem* i : List->mList->mItems) {
            auto* r = static_cast<EnemyShipRow*>(i);
            if (!r->mShown)
                continue;
            String name;
            r->GetName(name);
            out.push_back(r->mKind == EnemyShipRow::KindGate ? "gate" : std::string(name.Text()));
        }
        return out;
    }

    EnemyShipList* List = nullptr;
    int Letter = 0;
};

TEST_F(EnemyListTest, RowsFollowWhatThePlayersRaceKnows)
{
    TShip* own = ShipAt(0, 0, 0, 0, 0);
    own->UShipPtr->SetName("Own");
    TShip* hidden = Foreign(2, "Hidden", false);
    TShip* seen = Foreign(2, "Seen", true, false);
    TShip* known = Foreign(2, "Known");
    TWeapon* bay = AddBay(known);
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Known", "Seen"}));

    // Detected only: the unknown icon and the unnamed text in grey, no class-dependent lines known.
    EnemyShipRow* row = List->mList->FindShipRow(seen);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mKnown, 0);
    EXPECT_EQ(row->mName, Upper(Screen->mUnnamedShipText));
    EXPECT_EQ(row->mNameColour, 0xFF7F7F7Fu);
    EXPECT_EQ(row->mClassed, 0) << "no bars that tell of its class";
    EXPECT_LT(row->Height(), List->mList->FindShipRow(known)->Height());
    EXPECT_EQ(List->mList->FindShipRow(known)->mName, "KNOWN");
    EXPECT_EQ(List->mList->FindShipRow(known)->mNameColour, Screen->ShipRelationColor(known));

    // A scanned launcher of an identified ship gets its squadron row below the ship.
    bay->Scanned[0] = 1;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Known", "Known/1", "Seen"}));
    EXPECT_EQ(List->mList->FindSquadronRow(bay)->mParent, List->mList->FindShipRow(known));

    // Detection lost: the ship and its squadron leave the list; detected again, it comes back.
    known->Detected[0] = 0;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Seen"}));
    hidden->Detected[0] = 1;
    hidden->Identified[0] = 1;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Hidden", "Seen"}));
}

TEST_F(EnemyListTest, DockedExcludedAndTurnedShipsLeaveAWreckLosesItsSquadrons)
{
    TShip* docked = Foreign(2, "Docked");
    TShip* excluded = Foreign(2, "Excluded");
    TShip* turned = Foreign(2, "Turned");
    TShip* wreck = Foreign(2, "Wreck");
    AddBay(wreck)->Scanned[0] = 1;
    Frame();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Wreck", "Wreck/1", "Turned", "Excluded", "Docked"}));
    docked->State.Docking = 3;
    docked->State.DockTarget = wreck;
    excluded->UShipPtr->Behaviour = BehaviourAsteroid;
    turned->UShipPtr->SetRace(0);
    wreck->UShipPtr->Behaviour = BehaviourWreck;
    HudState.Target = turned;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Wreck"}));
    EXPECT_EQ(HudState.Target, nullptr) << "a ship that leaves the list is forgotten by the screen";
    EXPECT_EQ(List->mList->FindShipRow(wreck)->mWreck, 1);
}

TEST_F(EnemyListTest, RowsAreOrderedByRelationThenKeyThenName)
{
    TShip* friendA = Foreign(3, "Amber");
    TShip* neutral = Foreign(1, "Basalt");
    TShip* hostileC = Foreign(2, "Cobalt");
    TShip* hostileD = Foreign(2, "Dune");
    friendA->Priority = 9;
    neutral->Priority = 5;
    hostileC->Priority = 1;
    hostileD->Priority = 7;
    // Default: priority, highest first, hostile ships above the others in both directions.
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dune", "Cobalt", "Basalt", "Amber"}));
    List->mSortDirButton->Click();
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Cobalt", "Dune", "Basalt", "Amber"}));
    // Range without a current ship: the names decide.
    HudState.ESLSort = 1;
    HudState.CurrentShip = nullptr;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Cobalt", "Dune", "Basalt", "Amber"}));
    // Four clicks on the sort button come back to the key they started from; a key set out of range by
    // a saved game is taken on by the next click.
    for (int i = 0; i < 4; ++i)
        List->mSortButton->Click();
    EXPECT_EQ(HudState.ESLSort, 1);
    HudState.ESLSort = -7;
    List->mSortButton->Click();
    EXPECT_GE(HudState.ESLSort, 0);
    EXPECT_LE(HudState.ESLSort, 3);
}

// The list is sorted again every frame (by priority here, by range as ships move): while the pointer
// rests on a row, the rows on the screen hold still and a ship seen meanwhile joins below them, so a
// right click lands on the row the player aimed at; once the pointer leaves, the order catches up.
TEST_F(EnemyListTest, RowsHoldStillUnderThePointerAndCatchUpWhenItLeaves)
{
    RecordingCommand close("Close");
    TShip* own = ShipAt(0, 0, 0, 0, 0);
    Screen->PickObject(own, false);
    TShip* cobalt = Foreign(2, "Cobalt");
    TShip* dune = Foreign(2, "Dune");
    TShip* ember = Foreign(2, "Ember");
    cobalt->Priority = 3;
    dune->Priority = 2;
    ember->Priority = 1;
    Screen->ShowCursor();
    Frame();
    List->mList->Relayout();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Cobalt", "Dune", "Ember"}));
    EnemyShipRow* aimed = List->mList->FindShipRow(ember);
    ASSERT_NE(aimed, nullptr);
    const GuiRect at = aimed->mRect;
    const GuiPoint pointer{(at.Left + at.Right) / 2, (at.Top + at.Bottom) / 2};
    Move(pointer.X, pointer.Y);
    ASSERT_EQ(List->mList->mHovered, aimed);

    ember->Priority = 9;  // would go to the top
    TShip* flint = Foreign(2, "Flint");
    flint->Priority = 8;  // would go second
    for (int i = 0; i < 3; ++i)
        Frame();
    List->mList->Relayout();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Cobalt", "Dune", "Ember", "Flint"}));
    EXPECT_EQ(aimed->mRect.Top, at.Top) << "the aimed row moved under the pointer";
    RightClick(pointer.X, pointer.Y);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Target, ember);

    Move(float(Screen->mWidth) / 2, float(Screen->mHeight) / 2);
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ember", "Flint", "Cobalt", "Dune"}));
}

// The pointer rests on an enemy row while the player selects the squadrons (S): the right click then
// gives the squadrons' order on that ship, not the order the ships selected before would have taken.
TEST_F(EnemyListTest, SquadronsSelectedWhileThePointerIsOnARowTakeItsRightClick)
{
    RecordingCommand close("Close");
    RecordingCommand attack("Squad_Attack");
    TShip* own = ShipAt(0, 0, 0, 0, 0);
    TWeapon* bay = AddBay(own);
    TShip* foe = Foreign(2, "Slag");
    Screen->PickObject(own, false);
    Screen->ShowCursor();
    Frame();
    List->mList->Relayout();
    EnemyShipRow* row = List->mList->FindShipRow(foe);
    ASSERT_NE(row, nullptr);
    const GuiPoint pointer{(row->mRect.Left + row->mRect.Right) / 2, (row->mRect.Top + row->mRect.Bottom) / 2};
    Move(pointer.X, pointer.Y);
    ASSERT_EQ(HudState.CursorCommand, &close);
    Press('S');
    Release('S');
    ASSERT_EQ(HudState.SelMode, SelSquadrons);
    EXPECT_EQ(HudState.CursorCommand, &attack);
    RightClick(pointer.X, pointer.Y);
    EXPECT_TRUE(close.mGiven.empty());
    ASSERT_EQ(attack.mGiven.size(), 1u);
    EXPECT_EQ(attack.mGiven[0].Unit, bay);
    EXPECT_EQ(attack.mGiven[0].Target, foe);
}

TEST_F(EnemyListTest, ThePanelKeepsItsMinimumAndNeverGrowsPastTheLimit)
{
    Frame();
    EXPECT_EQ(List->mRect.Height(), EnemyShipList::MinHeight);
    for (int i = 0; i < 60; ++i)
        Foreign(2, ("Raider" + std::to_string(i)).c_str());
    for (int i = 0; i < 3; ++i)
        Frame();
    List->mList->Relayout();
    EXPECT_EQ(List->mRect.Height(), float(Screen->mHeight - 300));
    EXPECT_GT(List->mList->mMaxScroll, 0.0f) << "the list scrolls instead";
}

TEST_F(EnemyListTest, ClicksOnRowsTargetOrderAndSurviveTheShipsEnd)
{
    RecordingCommand close("Close");
    TShip* own = ShipAt(0, 0, 0, 0, 0);
    Screen->PickObject(own, false);
    TShip* enemy = Foreign(2, "Slag");
    TShip* unknownShip = Foreign(2, "Ghost", false);
    Frame();
    EnemyShipRow* row = List->mList->FindShipRow(enemy);
    ASSERT_NE(row, nullptr);
    row->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(HudState.Target, enemy);
    EXPECT_EQ(Screen->mEnemyPanel->mShip, nullptr) << "the panel follows at the next frame";
    Frame();
    EXPECT_EQ(Screen->mEnemyPanel->mShip, enemy);
    EXPECT_NE(Screen->mEnemyPanel->mOpenState, GuiClosed);
    row->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(HudState.Target, nullptr) << "a second click drops the target";
    // A right click gives the order under the pointer.
    row->OnMouseEnter();
    row->OnPress(GuiButtonRight, 0);
    ASSERT_EQ(close.mGiven.size(), 1u);
    EXPECT_EQ(close.mGiven[0].Target, enemy);
    EXPECT_EQ(List->mList->FindShipRow(unknownShip), nullptr);

    // The ship goes while the pointer is on its row: the row is hidden and nothing refers to it.
    row->OnPress(GuiButtonLeft, 0);
    Frame();
    Screen->DropShip(enemy);
    delete enemy;
    Frame();
    EXPECT_FALSE(row->mShown);
    EXPECT_EQ(HudState.Target, nullptr);
    EXPECT_EQ(Screen->mEnemyPanel->mShip, nullptr);
    EXPECT_EQ(Screen->mEnemyPanel->mOpenState, GuiClosed);
}

// The pointer goes from a ship in the 3-D view (its hover box shown) onto the enemy list: the box
// fades out rather than staying beside the list or turning into a box for the row's ship.
TEST_F(EnemyListTest, AHoverBoxFadesWhenThePointerGoesFromAShipOntoTheList)
{
    TShip* seen = Foreign(2, "Slag");
    TShip* listed = Foreign(2, "Rust");
    Frame();
    HudState.MouseOnShip = 1;  // as a pick of the 3-D view under the pointer leaves it
    Screen->HoverShip(seen);
    HudState.HoverHeld = 0;
    ASSERT_EQ(HudState.HoverBoxShip, seen);
    ASSERT_FALSE(Screen->mHoverText.empty());
    EnemyShipRow* row = List->mList->FindShipRow(listed);
    ASSERT_NE(row, nullptr);
    row->OnMouseEnter();
    EXPECT_EQ(HudState.Hovered, listed) << "the row still hovers its ship";
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_TRUE(Screen->mHoverText.empty())
        << "box still shown for " << (HudState.HoverBoxShip == listed ? "the row's ship" : "the ship left");
    EXPECT_EQ(HudState.HoverBoxShip, nullptr);
}

TEST_F(EnemyListTest, AGateHasItsRowUntilItLeavesAndAClickTargetsIt)
{
    auto* gate = new TGate();
    gate->Scene = Scene.get();
    Scene->Gates.Add(gate);
    Foreign(2, "Raider");
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Raider", "gate"}));
    EnemyShipRow* row = List->mList->FindGateRow(gate);
    row->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(HudState.Target, gate);
    Frame();
    EXPECT_EQ(Screen->mEnemyPanel->mGate, gate);
    // The gate closes and leaves the battle while shown (and still the target). Its row lets it go at
    // once: a right click on the row before the next frame reaches nothing.
    Scene->Gates.Remove(gate);
    delete gate;
    EXPECT_EQ(row->mGate, nullptr);
    EXPECT_EQ(List->mList->FindGateRow(gate), nullptr);
    row->OnPress(GuiButtonRight, 0);
    EXPECT_EQ(HudState.Target, nullptr);
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Raider"}));
    EXPECT_EQ(Screen->mEnemyPanel->mGate, nullptr);
}

TEST_F(EnemyListTest, AFoldedShipKeepsItsSquadronsFoldedWhenTheListIsRebuilt)
{
    TShip* carrier = Foreign(2, "Carrier");
    AddBay(carrier)->Scanned[0] = 1;
    Frame();
    EnemyShipRow* row = List->mList->FindShipRow(carrier);
    EnemyShipRow* squadron = List->mList->Item(1) ? static_cast<EnemyShipRow*>(List->mList->Item(1)) : nullptr;
    ASSERT_NE(squadron, nullptr);
    const float full = squadron->Height();
    EXPECT_GT(full, 0.0f);
    List->CollapseAll();
    // The fold is kept with the ship, which the save keeps.
    EXPECT_EQ(carrier->GUIPanelMode, 1);
    Frame(0.125f);
    EXPECT_GT(squadron->Height(), 0.0f);
    EXPECT_LT(squadron->Height(), full) << "half way after an eighth of a second";
    Frame(0.2f);
    EXPECT_EQ(squadron->Height(), 0.0f);
    // The list is sorted again with a ship that goes above it: the squadron stays folded.
    Foreign(2, "Zealot")->Priority = 50;
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(List->mList->Item(0), List->mList->FindShipRow(Scene->ActiveShips.Last));
    EXPECT_EQ(row->mCollapsed, 1);
    EXPECT_EQ(squadron->Height(), 0.0f);
    List->ExpandAll();
    EXPECT_EQ(carrier->GUIPanelMode, 0);
    Frame(0.3f);
    EXPECT_EQ(squadron->Height(), full);
    // A ship folded when the list is made (a loaded game) shows its row folded at once.
    List->CollapseAll();
    Frame(0.3f);
    List->mList->Clear();
    Frame();
    EnemyShipRow* again = List->mList->FindShipRow(carrier);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mCollapsed, 1);
}

// Picking a ship or a target scrolls its list to its row, as far as the list can scroll.
TEST_F(EnemyListTest, PickingOrTargetingScrollsTheListToTheRow)
{
    std::vector<TShip*> own, foreign;
    for (int i = 0; i < 40; ++i)
        own.push_back(ShipAt(0, 0, 0, 0, 0));
    for (int i = 0; i < 60; ++i)
        foreign.push_back(Foreign(2, "Raider"));
    GuiList* ownBox = Screen->mOwnShipList->mListBox;
    GuiList* enemyBox = List->mList;
    // Frames as the game runs them: the update, then the lists laid out for drawing.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frame(0.1f);
            ownBox->Refresh();
            enemyBox->Refresh();
        }
    };
    frames(3);
    ASSERT_GT(ownBox->mMaxScroll, 0.0f);
    ASSERT_GT(enemyBox->mMaxScroll, 0.0f);
    ASSERT_EQ(ownBox->mScroll.Target, 0.0f);
    ASSERT_EQ(enemyBox->mScroll.Target, 0.0f);
    // The last rows in each list's order.
    auto lastShip = [](GuiList* box) {
        for (int i = box->Count() - 1; i >= 0; --i)
            if (box->Item(i)->mShown) {
                if (auto* row = dynamic_cast<OwnShipRow*>(box->Item(i)))
                    return row->mShip;
                return static_cast<EnemyShipRow*>(box->Item(i))->mShip;
            }
        return static_cast<TShip*>(nullptr);
    };
    Screen->PickObject(lastShip(ownBox), false);
    Screen->PickObject(lastShip(enemyBox), false);
    frames(10);
    EXPECT_FLOAT_EQ(ownBox->mScroll.Current, ownBox->mMaxScroll);
    EXPECT_FLOAT_EQ(enemyBox->mScroll.Current, enemyBox->mMaxScroll);
    // A target given by other means (a script, a key) scrolls the enemy list too: from its bottom
    // back to the first row.
    enemyBox->ScrollTo(enemyBox->mMaxScroll, true);
    frames(10);
    ASSERT_FLOAT_EQ(enemyBox->mScroll.Current, enemyBox->mMaxScroll);
    TShip* top = nullptr;
    for (int i = 0; i < enemyBox->Count() && !top; ++i)
        if (enemyBox->Item(i)->mShown)
            top = static_cast<EnemyShipRow*>(enemyBox->Item(i))->mShip;
    Screen->TargetObject(top);
    frames(10);
    EXPECT_FLOAT_EQ(enemyBox->mScroll.Current, 0.0f);
}

// A squadron row counts its craft groups as the own list's row does: the craft by the type's craft
// per group (rounded up), five at most; the type's group fire plays no part.
TEST_F(EnemyListTest, SquadronRowsCountCraftGroupsByCraftPerGroupAsTheOwnListDoes)
{
    TShip* foe = Foreign(2, "Carrier");
    TWeapon* enemyBay = AddBay(foe);
    enemyBay->Scanned[0] = 1;
    TShip* own = ShipAt(0, 0, 0, 0, 0);
    TWeapon* ownBay = AddBay(own);
    UDeviceType* type = enemyBay->Type();
    ASSERT_EQ(type, ownBay->Type());
    const struct {
        int Craft, PerGroup, GroupFire, Groups;
    } cases[] = {{12, 4, 0, 3}, {12, 4, 6, 3}, {7, 3, 5, 3}, {40, 2, 1, 5}, {4, 0, 3, 4}, {3, 1, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Craft << " craft by " << c.PerGroup << ", group fire " << c.GroupFire);
        type->Weapon.CountDec = c.PerGroup;
        type->Weapon.GroupFire = c.GroupFire;
        enemyBay->UDev->Count = ownBay->UDev->Count = c.Craft;
        Frame();
        EnemyShipRow* row = List->mList->FindSquadronRow(enemyBay);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mCraftGroups, c.Groups);
        OwnShipRow* mine = Screen->mOwnShipList->mListBox->FindSquadronRow(ownBay);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->mCount, c.Groups);
    }
}

TEST_F(EnemyListTest, TheEnemyShipPanelShowsOnlyWhatTheRaceKnows)
{
    TShip* known = Foreign(2, "Known");
    TShip* seen = Foreign(2, "Seen", true, false);
    TShip* classless = Foreign(2, "Rock", true, true, 0);
    EnemyShipPanel* panel = Screen->mEnemyPanel;
    struct Case {
        TShip* ship;
        const char* name;
        bool classLine, raceLine, hull;
    };
    for (const Case& c : {Case{known, "KNOWN", true, true, true}, Case{seen, nullptr, false, false, true},
                          Case{classless, "ROCK", false, false, false}}) {
        panel->SetShip(c.ship);
        panel->Refresh();
        EXPECT_EQ(panel->mName, c.name ? c.name : Upper(Screen->mUnnamedShipText));
        EXPECT_EQ(panel->mShowsClass != 0, c.classLine) << panel->mName;
        EXPECT_EQ(panel->mShowsRace != 0, c.raceLine) << panel->mName;
        EXPECT_EQ(panel->mShowsHull != 0, c.hull) << panel->mName;
        EXPECT_EQ(panel->mShowsShield, 0) << panel->mName << " has no shield device";
    }
    panel->SetShip(nullptr);
    EXPECT_EQ(panel->mOpenState, GuiClosed);
    // The group panel never shows.
    Screen->mGroupPanel->SetGroup(nullptr);
    EXPECT_EQ(Screen->mGroupPanel->mOpenState, GuiClosed);
}

}  // namespace
