#pragma once
// The stand at the Kessarine gate (the campaign's last mission) played as its briefing tells a newcomer
// to play it, through the battle screen as the window delivers input: a left click on an own ship's
// row selects it, F4 picks Run away, a right click on a raider's row gives the order, and the own ship
// panel's Missiles button allows the flagship's missiles. The light lancers Reedlance and Flintwake
// are sent away from the raiders' bastion, the Hearthward's missiles are allowed, and the Hearthward
// and the Harbourward close on the raiders one at a time: the lancer Ash Spur, the skiff Slag Skiff,
// the warden Ash Lance, the bastion Scorch Tusk. An order waits until its raider's row shows (the
// raiders are detected a few seconds into the battle); the next raider is taken on once the one
// before is destroyed, as a player who watches the battle sees it.
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/state/gvspace.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace gate_plan {

class GatePlayer {
public:
    // The game, and the battle time each frame steps.
    GatePlayer(Game* game, float step) : mGame(game), mStep(step) { }

    // Frames until the game leaves the battle (at most the given battle seconds); with follow, the
    // briefing's plan is given, without it the player gives no order at all. The first objective's
    // state when the mission decided it (1 held, 2 lost), or 0.
    int32_t Play(double seconds, bool follow)
    {
        const int frames = int(seconds / double(mStep));
        for (int frame = 0; frame < frames && InBattle(); ++frame) {
            // A player looks at the battle every two seconds of its time.
            if (follow && frame % std::max(1, int(2.0f / mStep)) == 0)
                Orders();
            Frame(false);
        }
        return mDecided;
    }
    // The battle time at which the mission decided its first objective.
    double DecidedAt() const { return mDecidedAt; }
    // Whether the Missiles button allowed the Hearthward's missiles.
    bool MissilesAllowed() const { return mMissiles; }

    static TScene* Scene()
    {
        return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    }
    // The ship of that name while it is in the battle and not going down.
    static TShip* Fighting(const char* name)
    {
        if (TScene* scene = Scene())
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr && std::strcmp(s->UShipPtr->Name(), name) == 0 && s->State.Condition == 0 &&
                    s->UShipPtr->Behaviour != BehaviourWreck)
                    return s;
        return nullptr;
    }

private:
    static bool InBattle() { return TheGameState && TheGameState->State == StateBattle; }

    // One frame; drawn when a click follows, so that the rows under the pointer are where they are shown.
    void Frame(bool drawn)
    {
        mGame->Update(mStep);
        if (drawn)
            mGame->RenderFrame();
        else if (TacticalScreen && CurrentScreen == TacticalScreen)
            TacticalScreen->PrepareFrame();
        if (TScene* scene = Scene(); scene && mStart < 0.0)
            mStart = scene->Time;
        UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        if (const MissionObjective* o = mission ? mission->FindObjective(1) : nullptr; o && o->State && !mDecided) {
            mDecided = o->State;
            mDecidedAt = Scene() ? Scene()->Time - mStart : 0.0;
        }
    }
    void Message(uint32_t message, uint64_t wParam, int x, int y)
    {
        mGame->HandleMessage(message, wParam, MakePointParam(x, y));
        Frame(true);
    }
    // A click of either button on the HUD widget the path names (the battle report's "@" points): the
    // pointer moves there, the button goes down and up, and the pointer moves off onto the battle view.
    bool Click(const std::string& path, bool right)
    {
        int x = 0, y = 0;
        if (!GSTactical::ScreenPointOfShip(path.c_str(), x, y))
            return false;
        Message(msg::MouseMove, 0, x, y);
        Message(right ? msg::RButtonDown : msg::LButtonDown, right ? msg::MouseRight : 1, x, y);
        Message(right ? msg::RButtonUp : msg::LButtonUp, 0, x, y);
        Message(msg::MouseMove, 0, 500, 420);
        return true;
    }
    void Key(uint32_t code)
    {
        mGame->HandleMessage(msg::KeyDown, code, 0);
        mGame->HandleMessage(msg::KeyUp, code, msg::KeyReleaseFlag);
        Frame(true);
    }
    static bool OwnRowShown(const char* name)
    {
        TShip* ship = Fighting(name);
        return ship && TacticalScreen && TacticalScreen->mOwnShipList &&
               TacticalScreen->mOwnShipList->mListBox->FindShipRow(ship);
    }
    static bool EnemyRowShown(const char* name)
    {
        TShip* ship = Fighting(name);
        return ship && TacticalScreen && TacticalScreen->mEnemyList &&
               TacticalScreen->mEnemyList->mList->FindShipRow(ship);
    }
    // The own ship selected by a click on its row, the order's key when it has one, and a right click
    // on the raider's row; false while a row is not shown yet.
    bool Order(const char* own, uint32_t orderKey, const char* raider)
    {
        if (!OwnRowShown(own) || !EnemyRowShown(raider))
            return false;
        if (!Click(std::string("OSL.List.") + own, false) || HudState.CurrentShip != Fighting(own))
            return false;
        if (orderKey)
            Key(orderKey);
        return Click(std::string("ESL.List.") + raider, true);
    }
    // The Hearthward selected and its Missiles button pressed: true once its missiles are allowed.
    bool AllowMissiles()
    {
        if (!OwnRowShown("Hearthward") || !Click("OSL.List.Hearthward", false) ||
            HudState.CurrentShip != Fighting("Hearthward"))
            return false;
        Click("OSP.Fire.MissileBtn", false);
        TShip* flagship = Fighting("Hearthward");
        return flagship && flagship->Forbid[1] != 0;
    }
    void Orders()
    {
        if (!mLightsAway[0])
            mLightsAway[0] = Order("Reedlance", key::Function(4), "Scorch Tusk");
        if (!mLightsAway[1])
            mLightsAway[1] = Order("Flintwake", key::Function(4), "Scorch Tusk");
        if (!mMissiles)
            mMissiles = AllowMissiles();
        static const char* const raiders[] = {"Ash Spur", "Slag Skiff", "Ash Lance", "Scorch Tusk"};
        while (mRaider < 4 && !Fighting(raiders[mRaider])) {
            ++mRaider;
            mOn[0] = mOn[1] = false;
        }
        if (mRaider >= 4)
            return;
        static const char* const line[] = {"Hearthward", "Harbourward"};
        for (int i = 0; i < 2; ++i)
            if (!mOn[i] && Fighting(line[i]))
                mOn[i] = Order(line[i], 0, raiders[mRaider]);
    }

    Game* mGame;
    float mStep;
    double mStart = -1.0;
    int32_t mDecided = 0;
    double mDecidedAt = 0.0;
    bool mLightsAway[2] = {};
    bool mMissiles = false;
    int mRaider = 0;  // the raider the line closes on, in the plan's order
    bool mOn[2] = {};  // whether the Hearthward and the Harbourward have been sent at it
};

}  // namespace gate_plan
