// The ships' HUD warning queues: raising within the show time and the interval, groups sharing the
// display and the radio by priority, ending and fading, deletion with the object, the voice list and
// its radio rules, and the script functions.
#include <string>
#include <vector>

#include "../tactical_fixture.h"
#include "basic/core/settings.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/device/tshot.h"
#include "tactical/net/tactical_session.h"
#include "tactical/script/script_scene.h"
#include "tactical/script/ship_functions.h"
#include "tactical/services/game_link.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"

namespace {

// A stand-in icon: the queue only asks whether a warning has one and never touches it (the fixture
// takes it out of the definitions before they are freed).
DTexture* IconStandIn()
{
    static int mark = 0;
    return reinterpret_cast<DTexture*>(&mark);
}

class TacWarnings : public TacticalTest {
protected:
    TacWarnings()
    {
        Define(20, 3, 3, 5.0f, 15.0f, true, {"being_scanned"});
        Define(30, 7, 2, 4.0f, 6.0f, true, {"low_a"});
        Define(31, 7, 5, 4.0f, 6.0f, true, {"high_a", "high_b"});
        Define(40, 8, 1, 3.0f, 5.0f, false, {"no_icon"});
        Define(OrderWarning, 4, 9, 3.0f, 4.0f, true, {"order"});
        Ship = ModelessShip(NewUShip(1, 0, true));
        Ship->SyncWarningQueue();
        Voices()->RadioBusy = [this] { return Busy; };
        Voices()->Play = [this](const std::string& file) { Spoken.push_back(file); };
        Settings.Sound_WarningsEnabled = 1;
        Settings.Misc_SpeechLanguage = 0;
    }
    ~TacWarnings() override
    {
        Settings.Sound_WarningsEnabled = 1;
        for (WarningDef& w : U->Warnings)
            w.Icon = nullptr;
    }

    void Define(int32_t n, int32_t group, int32_t priority, float duration, float interval, bool icon,
                std::vector<std::string> voices)
    {
        WarningDef& w = U->Warnings[n];
        w.Id = n;
        w.IsSet = 1;
        w.Group = group;
        w.Priority = priority;
        w.Duration = duration;
        w.Interval = interval;
        w.Icon = icon ? IconStandIn() : nullptr;
        w.Color[0] = 1.0f;
        w.Color[3] = 1.0f;
        w.VoiceCount = int32_t(voices.size());
        for (size_t i = 0; i < voices.size(); ++i)
            w.Voices[i] = voices[i];
    }
    WarningQueue& Q() { return *Ship->Warnings; }
    WarningVoice* Voices() { return Scene->WarningVoices; }
    // Frames of 0.1 s for the given time, with the scene's voice update each frame.
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t<seconds - 1e-4f; t += dt> 0.0f ? dt : 0.1f) {
            Q().Update(dt);
            Voices()->Update();
        }
    }
    std::vector<int32_t> ShownNumbers() const
    {
        std::vector<int32_t> out;
        for (const auto& e : Ship->Warnings->Entries)
            if (e->Shown)
                out.push_back(e->Number);
        return out;
    }

    TShip* Ship = nullptr;
    bool Busy = false;
    std::vector<std::string> Spoken;
};

TEST_F(TacWarnings, APhysicalShipKeepsAQueueAndLosesItWithTheFlag)
{
    ASSERT_NE(Ship->Warnings, nullptr);
    Ship->Warnings->Raise(20, nullptr);
    ASSERT_EQ(Voices()->Waiting.size(), 1u);
    Ship->SetBehaviour(3);  // no physical body
    EXPECT_EQ(Ship->Warnings, nullptr);
    EXPECT_TRUE(Voices()->Waiting.empty());
    Ship->SetBehaviour(0);
    EXPECT_NE(Ship->Warnings, nullptr);
}

TEST_F(TacWarnings, ARaiseOnShowOrWithinTheIntervalIsIgnored)
{
    Q().Raise(20, nullptr);
    Run(1.0f);
    ASSERT_EQ(Spoken, (std::vector<std::string>{"dialogs\\00\\being_scanned.wav"}));
    const float left = Q().Find(20)->Time;
    Q().Raise(20, nullptr);  // on show: neither restarted nor voiced again
    Run(0.5f);
    EXPECT_EQ(Q().Entries.size(), 1u);
    EXPECT_NEAR(Q().Find(20)->Time, left - 0.5f, 1e-3f);
    EXPECT_EQ(Spoken.size(), 1u);

    Run(4.5f);  // its 5 s are over: it ends and fades
    WarningEntry* e = Q().Find(20);
    ASSERT_NE(e, nullptr);
    EXPECT_LE(e->Time, 0.0f);
    Q().Raise(20, nullptr);  // within the interval
    EXPECT_LE(Q().Find(20)->Time, 0.0f);
    Run(15.5f);  // the 15 s interval after its end has run out: the entry is gone, it can come again
    EXPECT_EQ(Q().Find(20), nullptr);
    Q().Raise(20, nullptr);
    EXPECT_FLOAT_EQ(Q().Find(20)->Time, 5.0f);
}

TEST_F(TacWarnings, TheHigherPriorityOfAGroupShowsAndTheOtherComesBackAfterIt)
{
    Q().Raise(30, nullptr);  // priority 2
    Q().Raise(31, nullptr);  // priority 5, same group
    EXPECT_EQ(ShownNumbers(), (std::vector<int32_t>{31}));
    // Only the higher one is spoken.
    Run(0.1f);
    Run(0.1f);
    ASSERT_EQ(Spoken.size(), 1u);
    EXPECT_TRUE(Spoken[0] == "dialogs\\00\\high_a.wav" || Spoken[0] == "dialogs\\00\\high_b.wav") << Spoken[0];
    Q().Clear(31);
    EXPECT_EQ(ShownNumbers(), (std::vector<int32_t>{30}));
    Run(0.5f);
    EXPECT_EQ(Spoken.size(), 1u);  // the lower one counted as voiced when the higher came
}

TEST_F(TacWarnings, AnEndedWarningFadesForTwoSecondsAndIsDeletedAfterItsInterval)
{
    Q().Raise(31, nullptr);
    Q().Clear(31);
    WarningEntry* e = Q().Find(31);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->FadeOut, 2.0f);
    Q().Update(0.5f);
    EXPECT_TRUE(e->Visible);
    EXPECT_NEAR(e->Color[3], 0.75f, 1e-4f);  // half the fade time left
    Q().Update(1.6f);
    EXPECT_FALSE(e->Visible);
    Q().Raise(31, nullptr);  // the 6 s interval still runs
    EXPECT_LE(Q().Find(31)->Time, 0.0f);
    Q().Update(4.0f);
    EXPECT_EQ(Q().Find(31), nullptr);
}

TEST_F(TacWarnings, AWarningWithoutIconIsNeverVisibleButIsSpoken)
{
    Q().Raise(40, nullptr);
    Run(0.2f);
    EXPECT_FALSE(Q().Find(40)->Visible);
    EXPECT_EQ(Spoken, (std::vector<std::string>{"dialogs\\00\\no_icon.wav"}));
}

TEST_F(TacWarnings, TheRadioRules)
{
    // Busy radio: nothing is taken; the highest priority waiting entry is spoken once it is free.
    Busy = true;
    Q().Raise(20, nullptr);
    Q().Raise(40, nullptr);
    Run(0.3f);
    EXPECT_TRUE(Spoken.empty());
    Busy = false;
    Run(0.1f);
    EXPECT_EQ(Spoken, (std::vector<std::string>{"dialogs\\00\\being_scanned.wav"}));
    Run(0.1f);
    EXPECT_EQ(Spoken.back(), "dialogs\\00\\no_icon.wav");

    // Voices off: only the order warning is heard, the others still count as voiced in turn.
    Q().RemoveAll();
    Spoken.clear();
    Settings.Sound_WarningsEnabled = 0;
    Settings.Misc_SpeechLanguage = 3;
    Ship->Warnings->Raise(31, nullptr);
    Ship->Warnings->Raise(OrderWarning, nullptr);
    Run(0.3f);
    EXPECT_EQ(Spoken, (std::vector<std::string>{"dialogs\\03\\order.wav"}));
    for (const auto& e : Q().Entries)
        EXPECT_TRUE(e->Voiced) << e->Number;

    // Out of the battle view nothing is taken.
    Spoken.clear();
    Settings.Sound_WarningsEnabled = 1;
    Q().RemoveAll();
    struct MapShown : TacticalGameLink {
        bool ShowsBattle() const override { return false; }
    } map;
    TacticalGame = &map;
    Q().Raise(20, nullptr);
    Run(0.2f);
    TacticalGame = nullptr;
    EXPECT_TRUE(Spoken.empty());
    EXPECT_FALSE(Q().Find(20)->Voiced);
}

TEST_F(TacWarnings, TheOrderWarningCountsDownWhilePaused)
{
    Q().Raise(OrderWarning, nullptr);
    for (int i = 0; i < 10; ++i)
        Q().Update(0.0f);
    EXPECT_NEAR(Q().Find(OrderWarning)->Time, 2.0f, 1e-4f);
    Q().Raise(20, nullptr);
    Q().Update(0.0f);
    EXPECT_FLOAT_EQ(Q().Find(20)->Time, 5.0f);
    // The scene's frame while paused runs no battle step but still counts it down.
    Scene->Pause = 1;
    Scene->Update(0.02f);
    EXPECT_NEAR(Q().Find(OrderWarning)->Time, 1.9f, 1e-4f);
}

TEST_F(TacWarnings, NumbersWithoutDefinitionAndAnExplodingShipRaiseNothing)
{
    for (int32_t n : {0, -1, 5, 199, 200, 1000})
        Q().Raise(n, nullptr);
    EXPECT_TRUE(Q().Entries.empty());
    Ship->Destroyed = 1;
    Q().Raise(20, nullptr);
    EXPECT_TRUE(Q().Entries.empty());
}

TEST_F(TacWarnings, TheWarningsAboutAnObjectGoWithIt)
{
    TShip* other = ModelessShip(NewUShip(1, 2, true));
    Q().Raise(20, other);
    Q().Raise(31, nullptr);
    Scene->ReleaseReferences(other);
    EXPECT_EQ(Q().Find(20), nullptr);
    EXPECT_NE(Q().Find(31), nullptr);
    ASSERT_EQ(Voices()->Waiting.size(), 1u);
    EXPECT_EQ(Voices()->Waiting[0]->Number, 31);
    Q().Remove(31);
    EXPECT_TRUE(Q().Entries.empty());
    EXPECT_TRUE(Voices()->Waiting.empty());
}

TEST_F(TacWarnings, ScriptFunctionsRaiseEndAndDelete)
{
    RegisterShipFunctions();
    SetScriptScene(Scene.get());
    ScriptArgs context;
    context.SetVar("s", cScriptObject::IdValue(Ship));
    EXPECT_EQ(script_test::Eval("tSetWarning(s, 20)", &context), 1.0f);
    ASSERT_NE(Q().Find(20), nullptr);
    EXPECT_GT(Q().Find(20)->Time, 0.0f);
    EXPECT_EQ(script_test::Eval("tClearWarning(s, 20)", &context), 1.0f);
    EXPECT_LE(Q().Find(20)->Time, 0.0f);
    EXPECT_EQ(script_test::Eval("tDeleteWarning(s, 20)", &context), 1.0f);
    EXPECT_EQ(Q().Find(20), nullptr);
    // No ship: nothing, 0.
    EXPECT_EQ(script_test::Eval("tSetWarning(0, 20)", &context), 0.0f);
    SetScriptScene(nullptr);
}

TEST_F(TacWarnings, AClientAppliesTheServersMessagesToTheNamedShip)
{
    auto message = [&](uint16_t type, int32_t number) {
        const uint16_t net = NetNumber(Ship);
        return std::vector<uint8_t>{
            uint8_t(type),   uint8_t(type >> 8),   uint8_t(net),          uint8_t(net >> 8),
            uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(uint32_t(number) >> 24)};
    };
    auto m = message(1380, 31);
    EXPECT_TRUE(ApplyWarningMessage(Scene.get(), m.data(), m.size()));
    EXPECT_NE(Q().Find(31), nullptr);
    m = message(1382, 31);
    EXPECT_TRUE(ApplyWarningMessage(Scene.get(), m.data(), m.size()));
    EXPECT_EQ(Q().Find(31), nullptr);
    // Wrong sizes and other types are not warning messages.
    EXPECT_FALSE(ApplyWarningMessage(Scene.get(), m.data(), 7));
    m = message(1270, 31);
    EXPECT_FALSE(ApplyWarningMessage(Scene.get(), m.data(), m.size()));
}

TEST_F(TacWarnings, EnemyCraftFlyingAtTheShipAreCountedByKind)
{
    for (int32_t n : {75, 76, 77, 78, 80})
        Define(n, 9, 5, 4.0f, 10.0f, true, {});
    U->SetPlayersRace(0);
    RaceAI(2, RelationHostile);
    TShip* enemy = ModelessShip(NewUShip(1, 2, true));
    struct Case {
        int32_t Kind;
        int32_t Docking;
        bool Drifting;
        int32_t Warning;  // 0: none
    };
    const Case cases[] = {
        {3, 0, false, 75}, {4, 1, false, 80}, {8, 4, false, 80}, {8, 5, false, 0},
        {4, 2, false, 0},  {3, 0, true, 0},   {6, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        TShot shot;
        shot.Ship = enemy;
        shot.Target = Ship;
        TShip* craft = ModelessShip(NewUShip(1, 2, false));
        craft->SObject::Enabled = true;
        craft->CarrierShot = &shot;
        craft->CraftKind = c.Kind;
        craft->State.Docking = c.Docking;
        craft->State.Drifting = c.Drifting;
        Q().RemoveAll();
        Ship->UpdateCraftWarnings();
        if (c.Warning)
            EXPECT_NE(Q().Find(c.Warning), nullptr);
        else
            EXPECT_TRUE(Q().Entries.empty());
        craft->CarrierShot = nullptr;
        Scene->DeleteShip(craft);
    }
}

}  // namespace
