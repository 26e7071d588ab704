// The ship lists of the data set's gate battle under a resting pointer, played through the program's
// window messages: every own ship is selected, both lists sort by range (so that they would re-sort
// as the ships close on each other), and the pointer is left on the enemy list's third row while the
// battle runs half a minute, ships fighting, launching and being destroyed. No row moves meanwhile,
// the row under the pointer is the ship aimed at (or its empty place once it is gone), and a right
// click there gives the order on it; when the pointer leaves, the list holds one row per ship, each
// squadron right below its ship. The same holds when the own ship that sees the enemies best is lost
// and the side loses sight of them for a while: each enemy's row keeps its place (the marker of where
// it was last seen stands in it meanwhile) and is its ship's again once the ship is seen again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

class BattleListsHold : public BattleGameTest {
protected:
    BattleListsHold() { Mission = "14"; }  // the gate (watch_gate)
    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    // A frame whose picture is not drawn: the screen's widgets are laid out as for drawing it.
    void QuickFrame()
    {
        game->Update(0.1f);
        if (TacticalScreen && CurrentScreen == TacticalScreen)
            TacticalScreen->PrepareFrame();
    }
    static EnemyShipListBox* List() { return TacticalScreen->mEnemyList->mList; }
    static bool InScene(const TShip* ship)
    {
        for (TShip* s = Scene() ? Scene()->ActiveShips.First : nullptr; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The battle from its start with every own ship selected, until the enemy list shows four ships.
    void StartFight(uint32_t seed)
    {
        EnterBattle(seed);
        game->OnWindowMessage(msg::KeyDown, key::Enter, 0);
        game->OnWindowMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
        Frame();
        ASSERT_NE(TacticalScreen, nullptr);
        game->OnWindowMessage(msg::KeyDown, 'A', 0);
        game->OnWindowMessage(msg::KeyUp, 'A', msg::KeyReleaseFlag);
        HudState.ESLSort = 1;
        HudState.OSLSort = 1;
        int ships = 0;
        for (int i = 0; i < 100 && ships < 4; ++i) {
            Frame();
            ships = 0;
            for (GuiListItem* item : List()->mItems)
                if (auto* r = static_cast<EnemyShipRow*>(item); r->mShown && r->mKind == EnemyShipRow::KindShip)
                    ++ships;
        }
        ASSERT_GE(ships, 4) << "the enemy list shows fewer than four ships";
    }
    // A right click at the point, the frame after it run: the lines the log gained.
    std::string RightClickAt(GuiPoint p, bool drawn = true)
    {
        const size_t before = Log().size();
        game->OnWindowMessage(msg::RButtonDown, msg::MouseRight, MakePointParam(int(p.X), int(p.Y)));
        game->OnWindowMessage(msg::RButtonUp, 0, MakePointParam(int(p.X), int(p.Y)));
        if (drawn)
            Frame();
        else
            QuickFrame();
        return Log().substr(before);
    }
    // The first ship row with room inside the list's view whose ship is wanted.
    static EnemyShipRow* FirstShipRowInView(const std::function<bool(const TShip*)>& wanted)
    {
        for (GuiListItem* item : List()->mItems) {
            auto* r = static_cast<EnemyShipRow*>(item);
            if (r->mShown && r->Height() > 0 && r->mKind == EnemyShipRow::KindShip && r->mShip && wanted(r->mShip) &&
                r->mRect.Bottom <= List()->mAbsRect.Bottom)
                return r;
        }
        return nullptr;
    }
    // The point near the right end of the row's name, where a player rests the pointer.
    static GuiPoint PointOn(const GuiListItem* row)
    {
        return {row->mRect.Right - 20.0f, (row->mRect.Top + row->mRect.Bottom) / 2};
    }
    static std::map<const GuiListItem*, GuiRect> Rectangles()
    {
        std::map<const GuiListItem*, GuiRect> out;
        for (GuiListItem* item : List()->mItems)
            if (item->mShown && item->Height() > 0)
                out[item] = item->mRect;
        return out;
    }
    // The ship a shown row stands for: its own, or the ship whose marker of the player's race it shows.
    static const TShip* StandsFor(const EnemyShipRow* row)
    {
        const int race = Scene()->PlayerRaceIndex;
        for (TShip* s = Scene()->ActiveShips.First; s && row->mShip; s = s->ListNext)
            if (s->Ghosts[race] == row->mShip)
                return s;
        return row->mShip;
    }
    // One row with room per ship (its marker counting as the ship), each squadron row below its ship's
    // row with only that ship's other squadrons in between; rows left empty may stand anywhere.
    static void ExpectOneRowPerShip(const char* when)
    {
        std::set<const TShip*> listed;
        const EnemyShipRow* previous = nullptr;
        for (GuiListItem* item : List()->mItems) {
            auto* r = static_cast<EnemyShipRow*>(item);
            if (!r->mShown || r->Height() <= 0 || r->Vacant())
                continue;
            if (r->mKind == EnemyShipRow::KindShip) {
                const bool fresh = listed.insert(StandsFor(r)).second;
                EXPECT_TRUE(fresh) << r->mShip->Name() << " has two rows " << when;
            }
            if (r->mKind == EnemyShipRow::KindSquadron) {
                EXPECT_TRUE(previous && previous->mShip == r->mShip)
                    << "a squadron row of " << r->mShip->Name() << " apart from its ship " << when;
            }
            previous = r;
        }
    }
};

TEST_F(BattleListsHold, TheEnemyListHoldsStillUnderTheRestingPointerThroughTheFight)
{
    StartFight(20261216);
    EnemyShipRow* aimed = nullptr;
    int shown = 0;
    for (GuiListItem* item : List()->mItems)
        if (item->mShown && item->Height() > 0 && ++shown == 3)
            aimed = static_cast<EnemyShipRow*>(item);
    ASSERT_TRUE(aimed && aimed->mKind == EnemyShipRow::KindShip) << "the third row is no ship's";
    TShip* ship = aimed->mShip;
    const std::string name = ship->Name();
    const GuiPoint pointer = PointOn(aimed);
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(int(pointer.X), int(pointer.Y)));
    Frame();
    std::map<const GuiListItem*, float> tops;
    for (GuiListItem* item : List()->mItems)
        if (item->mShown && item->Height() > 0)
            tops[item] = item->mRect.Top;

    // Half a minute of the fight with the pointer resting on the row.
    int moved = 0, elsewhere = 0;
    bool gone = false;
    for (int frame = 0; frame < 300; ++frame) {
        if (frame % 10 == 0)
            Frame();
        else
            QuickFrame();
        gone = gone || !InScene(ship);
        for (const auto& [item, top] : tops)
            if (item->mShown && item->mRect.Top != top)
                ++moved;
        const GuiPoint at{pointer.X - List()->mAbsRect.Left, pointer.Y - List()->mAbsRect.Top};
        if (List()->ItemAt(at) != aimed || (!gone && aimed->mShip != ship))
            ++elsewhere;
    }
    EXPECT_EQ(moved, 0) << "rows moved under the resting pointer";
    EXPECT_EQ(elsewhere, 0) << "frames in which another row stood under the pointer";
    const std::string orders = RightClickAt(pointer);
    if (gone || !InScene(ship)) {
        EXPECT_EQ(orders.find("Order \""), std::string::npos) << "an order reached a row that is gone: " << orders;
    } else {
        EXPECT_NE(orders.find("on \"" + name + "\""), std::string::npos) << "the right click's order: " << orders;
    }

    // The pointer leaves: one row per ship, each squadron row right below its ship or a sibling.
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(320, 400));
    for (int i = 0; i < 5; ++i)
        Frame();
    for (GuiListItem* item : List()->mItems) {
        auto* r = static_cast<EnemyShipRow*>(item);
        if (r->mShown) {
            EXPECT_TRUE(r->mShip || r->mGate) << "an empty row is left";
        }
    }
    ExpectOneRowPerShip("once the pointer left");
}

// Two own ships are selected and the pointer rests on the row of an enemy that the side keeps in
// sight; one of the two is destroyed. The right click at the unmoved pointer gives the order to the
// ship left, on the row's ship. When that one is destroyed too, no other ship is selected in their
// place: the right clicks at the resting pointer order nothing and the message line says that no ship
// is selected. Once the player selects his ships again, every right click while the pointer rests
// orders them, whatever the fight takes, hides or shows meanwhile, as long as a selected ship can take
// the order.
TEST_F(BattleListsHold, ARightClickAtTheRestingPointerOrdersTheShipsLeftAfterASelectedShipIsLost)
{
    StartFight(20261216);
    const int race = Scene()->PlayerRaceIndex;
    // The two ships of the weakest sensors are selected; the side's stronger sensors keep the enemy
    // in sight when they go.
    std::vector<TShip*> own;
    for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
        if (s->RaceIndex() == race && s->CanBeSelected && s->CountsAsUnit && s->CanDetect)
            own.push_back(s);
    ASSERT_GE(own.size(), 3u) << "the side has fewer than three ships";
    std::stable_sort(own.begin(), own.end(),
                     [](const TShip* a, const TShip* b) { return a->DetectorFactor < b->DetectorFactor; });
    TShip* lost = own[0];
    TShip* kept = own[1];
    TacticalScreen->PickObject(lost, false);
    TacticalScreen->PickObject(kept, true);
    Frame();
    EnemyShipRow* aimed = FirstShipRowInView([race](const TShip* s) { return s->IsDetectedBy(race); });
    ASSERT_NE(aimed, nullptr) << "no enemy row in the list's view";
    TShip* ship = aimed->mShip;
    const std::string name = ship->Name();
    const GuiPoint pointer = PointOn(aimed);
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(int(pointer.X), int(pointer.Y)));
    Frame();
    std::string orders = RightClickAt(pointer);
    EXPECT_NE(orders.find("given to 2 unit(s) on \"" + name + "\""), std::string::npos) << orders;

    lost->StartExplosion(-1.0f);
    for (int frame = 0; frame < 50 && HudState.Selection.Contains(lost); ++frame)
        QuickFrame();
    ASSERT_FALSE(HudState.Selection.Contains(lost)) << "the destroyed ship is still selected";
    ASSERT_TRUE(InScene(ship) && ship->IsDetectedBy(race)) << name << " is out of sight: the case is not played";
    EXPECT_NE(HudState.CursorCommand, nullptr) << "no order mark under the resting pointer";
    orders = RightClickAt(pointer);
    EXPECT_NE(orders.find("given to 1 unit(s) on \"" + name + "\""), std::string::npos)
        << "the right click's order after the loss: " << orders;

    // The other selected ship is lost too: the selection empties and stays empty; the right clicks at
    // the resting pointer order no other ship, and the message line says why.
    kept->StartExplosion(-1.0f);
    for (int frame = 0; frame < 50 && HudState.Selection.Contains(kept); ++frame)
        QuickFrame();
    ASSERT_FALSE(HudState.Selection.Contains(kept)) << "the destroyed ship is still selected";
    EXPECT_TRUE(HudState.Selection.Empty()) << "a ship was selected in the place of the lost ones";
    ASSERT_TRUE(InScene(ship) && ship->IsDetectedBy(race)) << name << " is out of sight: the case is not played";
    std::string said = TextTable.Find("taccap_NoShipSelected");
    for (char& c : said)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (int click = 0; click < 3; ++click) {
        orders = RightClickAt(pointer);
        EXPECT_EQ(orders.find("Order \""), std::string::npos) << "a right click with nothing selected: " << orders;
        EXPECT_EQ(std::string(TacticalScreen->mStatusText.Text()), said);
        for (int frame = 0; frame < 5; ++frame)
            QuickFrame();
    }

    // The player selects his ships again: the clicks at the resting pointer order them.
    game->OnWindowMessage(msg::KeyDown, 'A', 0);
    game->OnWindowMessage(msg::KeyUp, 'A', msg::KeyReleaseFlag);
    QuickFrame();
    ASSERT_FALSE(HudState.Selection.Empty());
    TacticalCommand* close = FindTacticalCommand("Close");
    ASSERT_NE(close, nullptr);

    // The fight goes on under the resting pointer, a right click every second and a half.
    int clicks = 0, lostClicks = 0;
    for (int frame = 0; frame < 150 && Scene() && InScene(ship); ++frame) {
        if (frame % 15 != 14) {
            QuickFrame();
            continue;
        }
        auto* under = static_cast<EnemyShipRow*>(
            List()->ItemAt({pointer.X - List()->mAbsRect.Left, pointer.Y - List()->mAbsRect.Top}));
        cScriptObject* target = under ? under->HoverTarget() : nullptr;
        const bool takes = target && HudState.Selection.AnyAccepts(close, target);
        orders = RightClickAt(pointer);
        ++clicks;
        if (takes && orders.find("Order \"") == std::string::npos)
            ++lostClicks;
    }
    EXPECT_GT(clicks, 0);
    EXPECT_EQ(lostClicks, 0) << "right clicks that a selected ship could take gave no order";
}

// The own ship with the strongest sensors goes down while the others still have the enemies in
// range: the side loses sight of every enemy for a scanning period or more (the detection pass loses
// a ship whose detection strength falls sharply). The pointer rests on an enemy row meanwhile.
class BattleListsOutOfSight : public BattleListsHold, public ::testing::WithParamInterface<uint32_t> { };

TEST_P(BattleListsOutOfSight, EnemyRowsKeepTheirPlacesWhileTheSideLosesSightOfThem)
{
    StartFight(GetParam());
    const int race = Scene()->PlayerRaceIndex;
    // The first enemy ship in the list's view that the side's sensors reach (a gate's ring is never
    // lost from sight).
    EnemyShipRow* aimed = FirstShipRowInView([race](const TShip* s) { return s->Undetected[race] > 0.0f; });
    ASSERT_NE(aimed, nullptr) << "no enemy in the list's view is in the side's sensor range";
    TShip* ship = aimed->mShip;
    const std::string name = ship->Name();
    const GuiPoint pointer = PointOn(aimed);
    game->OnWindowMessage(msg::MouseMove, 0, MakePointParam(int(pointer.X), int(pointer.Y)));
    Frame();
    const auto rects = Rectangles();
    // The fight begins: an enemy fires (which shows it to the side at once, between the detection
    // passes).
    auto underFire = [&] {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s->RaceIndex() == race && s->State.Damage > 0.0f)
                return true;
        return false;
    };
    for (int frame = 0; frame < 900 && !underFire(); ++frame) {
        QuickFrame();
        ExpectOneRowPerShip("before the sensor ship went");
    }
    ASSERT_TRUE(underFire()) << "the enemies never opened fire";
    TShip* sensor = nullptr;
    int others = 0;
    for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
        if (s->RaceIndex() == race && s->CanDetect) {
            ++others;
            if (!sensor || s->DetectorFactor > sensor->DetectorFactor)
                sensor = s;
        }
    ASSERT_TRUE(sensor && others >= 2) << "no other own ship is left to see the enemies";
    sensor->StartExplosion(-1.0f);

    // The battle runs until the aimed ship has been out of sight and is seen again. A right click
    // while it is out of sight orders against what the row under the pointer stands for: the marker
    // of the place where the side saw the ship last.
    bool lost = false, seenAgain = false, clickedOutOfSight = false;
    int moved = 0, elsewhere = 0;
    for (int frame = 0; frame < 600 && !seenAgain; ++frame) {
        if (frame % 10 == 0)
            Frame();
        else
            QuickFrame();
        ASSERT_NE(Scene(), nullptr) << "the battle ended before " << name << " was seen again";
        ASSERT_TRUE(InScene(ship)) << name << " left the battle before the test ended";
        lost = lost || !ship->IsDetectedBy(race);
        seenAgain = lost && ship->IsDetectedBy(race);
        cScriptObject* marker = ship->Ghosts[race];
        if (lost && !seenAgain && !clickedOutOfSight && marker && aimed->HoverTarget() == marker) {
            clickedOutOfSight = true;
            const std::string markerName = marker->DisplayName();
            const std::string orders = RightClickAt(pointer, false);
            EXPECT_NE(orders.find("on \"" + markerName + "\""), std::string::npos)
                << "the right click's order while " << name << " was out of sight: " << orders;
        }
        for (const auto& [item, rect] : rects)
            if (item->mShown && (item->mRect.Top != rect.Top || item->mRect.Bottom != rect.Bottom))
                ++moved;
        const GuiPoint at{pointer.X - List()->mAbsRect.Left, pointer.Y - List()->mAbsRect.Top};
        if (List()->ItemAt(at) != aimed || (!aimed->Vacant() && StandsFor(aimed) != ship))
            ++elsewhere;
        ExpectOneRowPerShip(lost ? "while the side lost sight of the enemies" : "before the sensor ship went");
    }
    ASSERT_TRUE(lost) << "the side never lost sight of " << name;
    ASSERT_TRUE(seenAgain) << name << " was never seen again";
    EXPECT_TRUE(clickedOutOfSight) << "the row under the pointer never stood for the marker of " << name;
    EXPECT_EQ(moved, 0) << "rows moved under the resting pointer";
    EXPECT_EQ(elsewhere, 0) << "frames in which another row (or another ship) stood under the pointer";
    EXPECT_EQ(aimed->mShip, ship) << "the row aimed at is not its ship's again";

    // The right click at the pointer gives the selection's order on the ship seen again.
    const std::string orders = RightClickAt(pointer);
    EXPECT_NE(orders.find("on \"" + name + "\""), std::string::npos) << "the right click's order: " << orders;
}

// Two battles: in the first, enemies fire while out of sight (a ship that fires shows itself before
// its marker goes); in the second, the row under the pointer is a carrier whose squadron is out, which
// keeps its row while out of sight (the bastion Scorch Tusk, under the pointer in the battle of seed 11
// since the gate's ships start level).
INSTANTIATE_TEST_SUITE_P(Seeds, BattleListsOutOfSight, ::testing::Values(20261216u, 11u));

}  // namespace
