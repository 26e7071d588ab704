// Right clicks at a pointer that rests on a row of the enemy list in the data set's gate battle, played
// through the program's window messages (the application keeps the pointer's place, as it does for the
// player's mouse): the first click after a game is loaded, after the options screen, the in-game menu
// or the objectives were shown, and while the battle is paused, gives its order on the row's ship; and
// once an enemy leaves the battle, through the gate in sight or destroyed out of sight, nothing is left
// of it: no marker in the battle, no row, no order on it, no own ship sent at it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/windows/ingame_menu.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

class BattleRestingPointer : public BattleGameTest {
protected:
    BattleRestingPointer() { Mission = "14"; }  // the gate (watch_gate)

    void Frame()
    {
        game->Update(0.1f);
        game->RenderFrame();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Key(uint32_t code)
    {
        game->HandleMessage(msg::KeyDown, code, 0);
        game->HandleMessage(msg::KeyUp, code, msg::KeyReleaseFlag);
    }
    void MoveTo(GuiPoint p) { game->HandleMessage(msg::MouseMove, 0, MakePointParam(int(p.X), int(p.Y))); }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A right click at the point, where the pointer already is (no frame runs before it), and the
    // frame after it: the lines the log gained.
    std::string RightClickAt(GuiPoint p)
    {
        const size_t before = Log().size();
        game->HandleMessage(msg::RButtonDown, msg::MouseRight, MakePointParam(int(p.X), int(p.Y)));
        game->HandleMessage(msg::RButtonUp, 0, MakePointParam(int(p.X), int(p.Y)));
        Frame();
        return Log().substr(before);
    }
    static EnemyShipListBox* List() { return TacticalScreen->mEnemyList->mList; }
    static EnemyShipRow* RowAt(GuiPoint p)
    {
        return static_cast<EnemyShipRow*>(List()->ItemAt({p.X - List()->mAbsRect.Left, p.Y - List()->mAbsRect.Top}));
    }
    static bool InBattle(const TShip* ship)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    }
    static bool AnyShipNamed(const std::string& name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (name == s->Name())
                return true;
        return false;
    }
    // The battle from its start with every own ship selected, until the enemy list shows four ships.
    void StartFight(uint32_t seed)
    {
        EnterBattle(seed);
        Key(key::Enter);
        Frame();
        ASSERT_NE(TacticalScreen, nullptr);
        Key('A');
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
    // The pointer comes to rest near the right end of the name on the first row in the list's view
    // whose ship is wanted; the point, or none.
    GuiPoint RestOnRow(const std::function<bool(const TShip*)>& wanted)
    {
        for (GuiListItem* item : List()->mItems) {
            auto* r = static_cast<EnemyShipRow*>(item);
            if (r->mShown && r->Height() > 0 && r->mKind == EnemyShipRow::KindShip && r->mShip && wanted(r->mShip) &&
                r->mRect.Bottom <= List()->mAbsRect.Bottom) {
                const GuiPoint p{r->mRect.Right - 20.0f, (r->mRect.Top + r->mRect.Bottom) / 2};
                MoveTo(p);
                Frame();
                return p;
            }
        }
        return {-1.0f, -1.0f};
    }
    // The own ships' closing rules and AI orders aim only at ships in the battle, none named so.
    static void ExpectNoOwnShipSentAt(const std::string& name)
    {
        const int race = Scene()->PlayerRaceIndex;
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext) {
            if (s->RaceIndex() != race)
                continue;
            std::vector<TShip*> targets;
            for (int32_t i = 0; i < s->State.ClosingCount && i < MaxClosingRules; ++i)
                targets.push_back(s->State.Closings[i].Ship);
            if (TAIDecisionMaker* d = s->AIUnit ? s->AIUnit->DecisionMaker.get() : nullptr)
                for (TShip* t : {d->Command.MoveToShip, d->Command.FireTo, d->Command.Guard})
                    targets.push_back(t);
            for (TShip* t : targets)
                if (t) {
                    EXPECT_TRUE(InBattle(t)) << s->Name() << " is sent at a ship that is gone";
                    EXPECT_TRUE(!InBattle(t) || name != t->Name()) << s->Name() << " is sent at " << name;
                }
        }
    }
};

// Each interruption in turn, the pointer resting on an enemy's row all along (moved on another screen
// only, to where it rests when the battle comes back): the first right click gives the order on the
// ship the row stands for at that moment.
TEST_F(BattleRestingPointer, TheFirstRightClickAfterALoadAScreenOrAPauseGivesItsOrder)
{
    StartFight(20261216);
    const int race = Scene()->PlayerRaceIndex;
    const GuiPoint p = RestOnRow([race](const TShip* s) { return s->IsDetectedBy(race); });
    ASSERT_GE(p.X, 0.0f) << "no enemy row in the list's view";
    ASSERT_NE(RightClickAt(p).find("Order \""), std::string::npos) << "the resting click gives no order at all";

    struct Interruption {
        const char* what;
        std::function<void()> run;
    };
    const Interruption interruptions[] = {
        {"a game loaded",
         [&] {
             ASSERT_TRUE(game->SaveGame("resting", false));
             ASSERT_TRUE(game->LoadGame("resting", false));
             // The loaded battle's list shows its rows within a few frames; the pointer has not moved.
             for (int i = 0; i < 30 && !(RowAt(p) && RowAt(p)->HoverTarget()); ++i)
                 Frame();
         }},
        {"the options screen shown and left",
         [&] {
             Key(key::Escape);
             Frame();
             IngameMenuWnd* menu = TacticalScreen->mIngameMenu;
             ASSERT_TRUE(menu && menu->mOpenState != GuiClosed) << "Escape opened no menu";
             size_t options = 0;
             while (options < menu->mCommands.size() && std::strcmp(menu->mCommands[options].Text(), "options") != 0)
                 ++options;
             ASSERT_LT(options, menu->mButtons.size()) << "the menu offers no options";
             const GuiRect& r = menu->mButtons[options]->mAbsRect;
             const GuiPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
             MoveTo(at);
             Frame();
             game->HandleMessage(msg::LButtonDown, msg::MouseLeft, MakePointParam(int(at.X), int(at.Y)));
             game->HandleMessage(msg::LButtonUp, 0, MakePointParam(int(at.X), int(at.Y)));
             Frames(3);
             ASSERT_NE(CurrentScreen, TacticalScreen) << "the options screen is not shown";
             MoveTo(p);
             Frame();
             Key(key::Escape);
             ASSERT_EQ(CurrentScreen, TacticalScreen) << "Escape did not go back to the battle";
         }},
        {"the in-game menu opened and closed",
         [&] {
             Key(key::Escape);
             Frame();
             Key(key::Escape);
         }},
        {"the objectives opened and closed",
         [&] {
             Key('O');
             Frame();
             Key('O');
         }},
        {"the battle paused", [&] { Key(key::Space); }},
        {"the battle resumed", [&] { Key(key::Space); }},
    };
    for (const Interruption& i : interruptions) {
        SCOPED_TRACE(i.what);
        i.run();
        if (HasFatalFailure())
            return;
        EnemyShipRow* row = RowAt(p);
        ASSERT_TRUE(row && row->HoverTarget()) << "no ship's row under the pointer";
        const std::string name = row->HoverTarget()->DisplayName();
        const std::string orders = RightClickAt(p);
        EXPECT_NE(orders.find("Order \""), std::string::npos) << "the first right click gave no order";
        EXPECT_NE(orders.find("on \"" + name + "\""), std::string::npos) << orders;
    }
}

// An enemy under the resting pointer that every own ship was sent against leaves the battle: through
// the gate while the side sees it go, or destroyed while the side has lost sight of it (the row then
// stands for the marker of where it was seen last, and the order was given on the marker). Once it is
// gone nothing of it is left: no ship of its name in the battle (no marker), no row of it (under the
// pointer or once the pointer leaves), no order from its row, no own ship sent at it.
enum class Leaves { ThroughTheGateInSight, DestroyedOutOfSight };

class BattleEnemyLeaves : public BattleRestingPointer, public ::testing::WithParamInterface<Leaves> { };

TEST_P(BattleEnemyLeaves, NothingIsLeftOfItOnceItIsGone)
{
    const bool jump = GetParam() == Leaves::ThroughTheGateInSight;
    StartFight(20261216);
    const int race = Scene()->PlayerRaceIndex;
    TGate* gate = nullptr;
    for (void* item : PtrItems{Scene()->Gates})
        if (static_cast<TGate*>(item)->GateKind == GateKind::Universe)
            gate = static_cast<TGate*>(item);
    ASSERT_TRUE(!jump || gate) << "the battle has no gate to leave through";
    // An enemy the side sees, that is no gate's ring.
    const GuiPoint p = RestOnRow([race](const TShip* s) {
        return s->IsDetectedBy(race) && s->Class() && s->Class()->Id != 0 && !s->UShipPtr->StationMain;
    });
    ASSERT_GE(p.X, 0.0f) << "no enemy row in the list's view";
    TShip* ship = RowAt(p)->mShip;
    const std::string name = ship->Name();
    if (jump) {
        TCommand* jumpOut = TCommand::FindByName("JumpOut");
        ASSERT_NE(jumpOut, nullptr);
        ASSERT_TRUE(jumpOut->Apply(ship, gate, nullptr, true, true)) << name << " takes no jump out";
    } else {
        // Far off: the side loses sight of it and keeps its marker where it saw it last.
        const Vec3 at = ship->Position();
        ship->SetPosition(Vec3{at.x + 40000.0f, at.y, at.z}, Vec3{});
        for (int i = 0; i < 100 && !ship->Ghosts[race]; ++i)
            Frame();
        ASSERT_NE(ship->Ghosts[race], nullptr) << "the side kept no marker of " << name;
        ASSERT_EQ(RowAt(p)->HoverTarget(), ship->Ghosts[race]) << "the row does not stand for the marker";
    }
    std::string orders = RightClickAt(p);
    ASSERT_NE(orders.find("on \"" + name + "\""), std::string::npos) << "the order on " << name << ": " << orders;

    if (!jump)
        ship->StartExplosion(-1.0f);
    for (int i = 0; i < 1800 && InBattle(ship); ++i)
        game->Update(0.1f);
    ASSERT_FALSE(InBattle(ship)) << name << " never left the battle";
    Frame();
    EXPECT_FALSE(AnyShipNamed(name)) << "a marker of " << name << " stays in the battle";
    EnemyShipRow* under = RowAt(p);
    EXPECT_TRUE(!under || !under->HoverTarget()) << "the row under the pointer still stands for something";
    orders = RightClickAt(p);
    EXPECT_EQ(orders.find("Order \""), std::string::npos) << "the right click on its place ordered: " << orders;
    ExpectNoOwnShipSentAt(name);

    MoveTo({320.0f, 400.0f});
    Frames(5);
    for (GuiListItem* item : List()->mItems) {
        auto* r = static_cast<EnemyShipRow*>(item);
        if (r->mShown && r->mShip) {
            EXPECT_NE(name, r->mShip->Name()) << "the enemy list keeps a row of " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, BattleEnemyLeaves,
                         ::testing::Values(Leaves::ThroughTheGateInSight, Leaves::DestroyedOutOfSight),
                         [](const auto& info) {
                             return info.param == Leaves::ThroughTheGateInSight ? "ThroughTheGateInSight"
                                                                                : "DestroyedOutOfSight";
                         });

}  // namespace
