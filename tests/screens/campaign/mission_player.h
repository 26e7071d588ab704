#pragma once
// The campaign's missions played through the battle screen as the window delivers input, as their
// briefings' plans tell a newcomer to play them, or with no order at all: a left click on an own ship's row
// selects it ('A' selects the whole Watch), an F key picks the order, a right click on a raider's row
// gives it (with no key first: Close in), and the own ship panel's Missiles button allows a ship's
// missiles. An order waits until the rows it needs show (the raiders are detected a few seconds into
// the battle); a player looks at the battle every two seconds of its time and takes the next step of
// the plan once the raider the last one named is destroyed, as a player who watches the battle sees it.
#include <algorithm>
#include <cstring>
#include <memory>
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

namespace mission_player {

class MissionPlayer {
public:
    // The game, and the battle time each frame steps.
    MissionPlayer(Game* game, float step) : mGame(game), mStep(step) { }
    virtual ~MissionPlayer() = default;

    // Frames until the game leaves the battle (at most the given battle seconds); with follow, the
    // briefing's plan is given, without it the player gives no order at all. The first objective's
    // state when the mission decided it (1 won, 2 lost), or 0.
    int32_t Play(double seconds, bool follow)
    {
        const int frames = int(seconds / double(mStep));
        for (int frame = 0; frame < frames && InBattle(); ++frame) {
            if (follow && frame % std::max(1, int(2.0f / mStep)) == 0)
                Orders();
            Frame(false);
        }
        return mDecided;
    }
    // The battle time at which the mission decided its first objective.
    double DecidedAt() const { return mDecidedAt; }
    // The player's ships at the battle's start that were no longer fighting when it ended.
    const std::vector<std::string>& Lost() const { return mLost; }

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

protected:
    // The plan's next steps, as far as the battle allows them now.
    virtual void Orders() { }

    static bool InBattle() { return TheGameState && TheGameState->State == StateBattle; }

    // One frame; drawn when a click follows, so that the rows under the pointer are where they are shown.
    void Frame(bool drawn)
    {
        mGame->Update(mStep);
        if (drawn)
            mGame->RenderFrame();
        else if (TacticalScreen && CurrentScreen == TacticalScreen)
            TacticalScreen->PrepareFrame();
        TScene* scene = Scene();
        if (scene && mStart < 0.0) {
            mStart = scene->Time;
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr && s->IsPlayerRace() && s->State.Condition == 0)
                    mOwn.emplace_back(s->UShipPtr->Name());
        }
        if (scene) {
            mLost.clear();
            for (const std::string& name : mOwn)
                if (!Fighting(name.c_str()))
                    mLost.push_back(name);
        }
        UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        if (const MissionObjective* o = mission ? mission->FindObjective(1) : nullptr; o && o->State && !mDecided) {
            mDecided = o->State;
            mDecidedAt = scene ? scene->Time - mStart : 0.0;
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
    // The own ship selected by a click on its row (with none named, the whole Watch by 'A'), the order's
    // key when it has one, and a right click on the raider's row; false while a row is not shown yet.
    bool Order(const char* own, uint32_t orderKey, const char* raider)
    {
        if ((own && !OwnRowShown(own)) || !EnemyRowShown(raider))
            return false;
        if (!own)
            Key('A');
        else if (!Click(std::string("OSL.List.") + own, false) || HudState.CurrentShip != Fighting(own))
            return false;
        if (orderKey)
            Key(orderKey);
        return Click(std::string("ESL.List.") + raider, true);
    }
    // The ship selected and its Missiles button pressed: true once its missiles are allowed.
    bool AllowMissiles(const char* own)
    {
        if (!OwnRowShown(own) || !Click(std::string("OSL.List.") + own, false) || HudState.CurrentShip != Fighting(own))
            return false;
        Click("OSP.Fire.MissileBtn", false);
        TShip* ship = Fighting(own);
        return ship && ship->Forbid[1] != 0;
    }
    // The first raider of the list that still fights, from the one the plan took last on; whether the
    // plan moved on to another since the last call (its orders are then given anew).
    bool NextRaider(const std::vector<const char*>& raiders)
    {
        const size_t before = mRaider;
        while (mRaider < raiders.size() && !Fighting(raiders[mRaider]))
            ++mRaider;
        return mRaider != before;
    }

    // The ships named (the whole Watch when none is) sent at the raiders one at a time, in the order
    // given: each at the first raider that still fights, and at the next once it is gone.
    void AtEachInTurn(const std::vector<const char*>& own, const std::vector<const char*>& raiders)
    {
        if (NextRaider(raiders))
            mSent.clear();
        if (mRaider >= raiders.size())
            return;
        mSent.resize(std::max<size_t>(own.size(), 1));
        if (own.empty()) {
            if (!mSent[0])
                mSent[0] = Order(nullptr, 0, raiders[mRaider]);
            return;
        }
        for (size_t i = 0; i < own.size(); ++i)
            if (!mSent[i] && Fighting(own[i]))
                mSent[i] = Order(own[i], 0, raiders[mRaider]);
    }

    Game* mGame;
    float mStep;
    double mStart = -1.0;
    int32_t mDecided = 0;
    double mDecidedAt = 0.0;
    std::vector<std::string> mOwn, mLost;
    size_t mRaider = 0;  // the raider the plan's attack is on, in the plan's order
    std::vector<bool> mSent;  // whether each ship the attack is given to has been sent at that raider
};

// The muster: the whole Watch at the probe's lancer Gleaner, then at its skiff Pale Skiff.
class MusterPlan : public MissionPlayer {
public:
    using MissionPlayer::MissionPlayer;

protected:
    void Orders() override { AtEachInTurn({}, {"Gleaner", "Pale Skiff"}); }
};

// The patrol: the whole patrol at the picket's lancer Ember Eye, then the lancer Ash Sentry, then the
// skiff Soot Skiff.
class PatrolPlan : public MissionPlayer {
public:
    using MissionPlayer::MissionPlayer;

protected:
    void Orders() override { AtEachInTurn({}, {"Ember Eye", "Ash Sentry", "Soot Skiff"}); }
};

// The convoy: every ship of it runs away from the raiders' bastion Rust Maw.
class ConvoyPlan : public MissionPlayer {
public:
    using MissionPlayer::MissionPlayer;

protected:
    void Orders() override
    {
        if (!mAway)
            mAway = Order(nullptr, key::Function(4), "Rust Maw");
    }
    bool mAway = false;
};

// The stand at the gate: the light lancers Reedlance and Flintwake run from the raiders' bastion Scorch
// Tusk, the Hearthward's missiles are allowed, and the Hearthward and the Harbourward close on the
// raiders one at a time: the lancer Ash Spur, the skiff Slag Skiff, the warden Ash Lance, the bastion.
class GatePlan : public MissionPlayer {
public:
    using MissionPlayer::MissionPlayer;
    // Whether the Missiles button allowed the Hearthward's missiles.
    bool MissilesAllowed() const { return mMissiles; }

protected:
    void Orders() override
    {
        if (!mLightsAway[0])
            mLightsAway[0] = Order("Reedlance", key::Function(4), "Scorch Tusk");
        if (!mLightsAway[1])
            mLightsAway[1] = Order("Flintwake", key::Function(4), "Scorch Tusk");
        if (!mMissiles)
            mMissiles = AllowMissiles("Hearthward");
        AtEachInTurn({"Hearthward", "Harbourward"}, {"Ash Spur", "Slag Skiff", "Ash Lance", "Scorch Tusk"});
    }
    bool mLightsAway[2] = {};
    bool mMissiles = false;
};

// The player who follows the briefing of the episode's mission of that number (1 to 4).
inline std::unique_ptr<MissionPlayer> PlayerFor(int mission, Game* game, float step)
{
    switch (mission) {
    case 1: return std::make_unique<MusterPlan>(game, step);
    case 2: return std::make_unique<PatrolPlan>(game, step);
    case 3: return std::make_unique<ConvoyPlan>(game, step);
    case 4: return std::make_unique<GatePlan>(game, step);
    default: return std::make_unique<MissionPlayer>(game, step);
    }
}

}  // namespace mission_player
