// The dialog, property, call, penetration, tutorial and title script functions on a small universe: the
// dialog forms and the times and expire events they take, the kind tests of the calling object,
// subroutine calls and their bounded nesting, and the pages with and without a screen to show them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/core/settings.h"
#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "game/app/game_screen.h"
#include "game/script/dialog_property_functions.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"
#include "script/units/ai_scripts.h"
#include "tactical/tactical_fixture.h"
#include "universe/campaign/npc.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"

namespace {

using script_test::Eval;

// A screen factory that records the pages and titles it is asked to show.
class RecordingScreens final : public ScreenFactory {
public:
    // The functions tested here need only the tutorial, title and face calls, so the screen
    // getters have nothing to give.
    GameScreen* CreateScreen(int) override { return nullptr; }
    GameScreen* CreateNamedScreen(const char*) override { return nullptr; }
    GameScreen* CurrentScreen() override { return nullptr; }
    // Stores the title id, both events and the position joined by bars, such as "t1|Next|Close|2".
    // The two unnamed strings are not recorded. The script passes the events last, while they
    // arrive here first, so the fixed order of the record shows whether they were mapped rightly.
    bool ShowTutorial(const char* event0, const char* event1, const char* titleId, const char*, int pos,
                      const char*) override
    {
        Tutorial = std::string(titleId) + "|" + event0 + "|" + event1 + "|" + std::to_string(pos);
        return true;
    }
    void HideTutorial() override { Tutorial = "hidden"; }
    // Writes the flags as D, P and T, with a dash for one that is off, then the text and the date,
    // such as "DPT|arrival|2114.03.07.".
    bool ShowTitle(bool dateRow, bool placeRow, const char* text, bool timed) override
    {
        char date[32];
        // The date is read during the call because a title with its own date changes the game time
        // only while it is being shown; afterwards the old time is back.
        TheUniverse->Calendar.FormatDateShort(date, sizeof date, TheUniverse->Calendar.GameTime);
        Title =
            std::string(dateRow ? "D" : "-") + (placeRow ? "P" : "-") + (timed ? "T" : "-") + "|" + text + "|" + date;
        return true;
    }
    void HideTitle() override { Title = "hidden"; }
    void PrecacheNpcFace(int32_t npc) override { Precached = npc; }
    std::string Tutorial, Title;
    int32_t Precached = -1;
};

// Adds a star system, a ship with a crew member and three dialog definitions to the tactical
// fixture's universe. Scripts reach the system and the ship as sys and ship, either through
// Context or, for callers that are game objects, through the global scope as U.sys and U.ship.
class DialogPropertyFunctionsTest : public TacticalTest {
protected:
    DialogPropertyFunctionsTest()
    {
        RegisterDialogPropertyFunctions();
        // The three definitions differ in what they bring themselves: hail has an expire event,
        // hail2 is linked to the one before it, and timed has its own time of 4 but no event.
        files_test::InputErrorOf(Chain, "d.ini",
                                 "Name hail Text \"Hold.\" ExpireEvent HailDone END "
                                 "Name hail2 Text \"Go.\" link END "
                                 "Name timed Text \"Wait.\" Choosetime 4 END",
                                 [](InFile& f) {
                                     // One call reads one definition, so the count must match the
                                     // blocks in the text above.
                                     for (int i = 0; i < 3; ++i)
                                         cDialogManager::ReadDefinition(f);
                                 });
        System = new USystem();
        System->InitKind();
        System->SetName("Kest");
        System->SetParent(U.get(), 0);
        Port->SetParent(System, 0);
        // The second argument is the race that race() reports: 2 here, and -1 for the raceless
        // ship made later.
        Ship = NewUShip(1, 2);
        Ship->SetName("Tallow");
        Npc = new UNpc();
        Npc->InitKind();
        // The ship is the crew member's parent, which is what makes isat(U.ship) true for the crew
        // member.
        Npc->SetParent(Ship, 0);
        Context = std::make_unique<ScriptArgs>();
        Context->SetVar("sys", cScriptObject::IdValue(System));
        Context->SetVar("ship", cScriptObject::IdValue(Ship));
        // Calling objects without variables of their own reach the others through the global scope.
        if (!GlobalVariables) {
            // Made only when there is none yet, and not freed by this fixture, so a later test may
            // find the scope already there.
            GlobalVariables = new ScriptArgs('U');
            GlobalVariables->PushScope();
        }
        // Set again for every test, because the scope can outlive a test while the ids belong to
        // that test's own objects.
        GlobalVariables->SetVar("sys", cScriptObject::IdValue(System));
        GlobalVariables->SetVar("ship", cScriptObject::IdValue(Ship));
        SavedTutorials = Settings.Misc_Tutorials;
    }
    ~DialogPropertyFunctionsTest() override
    {
        // The tutorial test registers a factory that is one of its local variables, so the pointer
        // must not stay behind for the next test.
        SetScreenFactory(nullptr);
        Settings.Misc_Tutorials = SavedTutorials;
        MissionDialogs.ForgetAll();
    }
    // A null caller falls back to Context, so a table row with nullptr runs on a plain argument
    // object and not on nothing.
    float Run(const std::string& text, cScriptObject* caller = nullptr)
    {
        return Eval(text, caller ? caller : Context.get());
    }
    const std::vector<std::unique_ptr<DialogInstance>>& Pending() { return MissionDialogs.PendingList(); }

    USystem* System = nullptr;
    UShip* Ship = nullptr;
    UNpc* Npc = nullptr;
    std::unique_ptr<ScriptArgs> Context;
    int32_t SavedTutorials = 0;
};

TEST_F(DialogPropertyFunctionsTest, DialogFormsTakeTheirTimesAndExpireEvents)
{
    // This form names the dialog first and queues its whole chain, hail and hail2. The object
    // argument supplies the location.
    EXPECT_EQ(Run("dialog('hail', ship, 0)"), 1.0f);
    ASSERT_EQ(Pending().size(), 2u) << "the definition's chain";
    EXPECT_EQ(Pending()[0]->Location, "Tallow");
    // The unknown name adds 0 and the longer form adds 1.
    EXPECT_EQ(Run("dialog('nosuch', ship, 0) + dialog('hail', ship, probe(), 0)"), 1.0f);
    EXPECT_EQ(script_test::ProbeCalls, 0) << "the ignored argument is not evaluated";
    MissionDialogs.ForgetAll();

    // In the forms that start with a crew number, the argument count decides the meaning. The
    // fourth argument is the expire event, where 0 keeps the definition's own. With six arguments
    // the fifth is the time; with seven or eight it is the object for the location, and with eight
    // the time is the seventh. The definition's own time wins: timed keeps 4 although 7 is passed.
    struct Case {
        const char* text;
        float result;
        float time;
        const char* expire;
        const char* location;
    } cases[] = {
        {"dialog(3, 'hail', 0.5, 0, 0)", 1, 0, "HailDone", ""},
        {"dialog(3, 'hail', 0.5, Later, 0)", 1, 0, "Later", ""},
        {"dialog(3, 'hail', 0, 0, 7, 0)", 1, 7, "HailDone", ""},
        {"dialog(3, 'timed', 0, 0, 7, 0)", 1, 4, "", ""},
        {"dialog(3, 'hail', 0, 0, ship, 0, 0)", 1, 0, "HailDone", "Tallow"},
        {"dialog(3, 'hail', 0, Go, ship, 0, 9, 1)", 1, 9, "Go", "Tallow"},
        {"dialog(3, 'hail', 0, 0, 12345, 0, 0)", 0, 0, nullptr, nullptr},
        {"dialog(3, 'hail', 0, 0, 12345, 0, 9, 0)", 0, 0, nullptr, nullptr},
        {"dialog(3, 'nosuch', 0, 0, 0)", 0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The queue is emptied for every row, so one pending dialog means that this row queued
        // exactly one. These forms leave out the linked hail2.
        MissionDialogs.ForgetAll();
        EXPECT_EQ(Run(c.text), c.result) << c.text;
        // A null event in the table marks a call that must fail, for an unknown object or dialog
        // name, and leave nothing queued.
        if (!c.expire) {
            EXPECT_TRUE(Pending().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(Pending().size(), 1u) << c.text;
        EXPECT_EQ(Pending()[0]->Time, c.time) << c.text;
        EXPECT_EQ(Pending()[0]->ExpireEvent, c.expire) << c.text;
        EXPECT_EQ(Pending()[0]->Location, c.location) << c.text;
        EXPECT_EQ(Pending()[0]->Npc, 3) << c.text;
    }
    // A priority dialog goes to the front; hidedialog drops a definition's pending dialogs.
    EXPECT_EQ(Run("dialog(1, 'timed', 0, 0, 1)"), 1.0f);
    EXPECT_EQ(Pending()[0]->Def, cDialogManager::FindDialog("timed"));
    EXPECT_EQ(Run("hidedialog('hail')"), 1.0f);
    for (const auto& d : Pending())
        EXPECT_NE(d->Def, cDialogManager::FindDialog("hail"));
    EXPECT_EQ(Run("deletePendingDialogs(0)"), 1.0f);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(MissionDialogs.Current(), nullptr);
}

TEST_F(DialogPropertyFunctionsTest, PropertiesOfTheCallingObject)
{
    // The caller decides the answer: the same isat(U.ship) is 0 for the ship itself and 1 for the
    // crew member aboard. A kind test that does not fit the caller gives 0, as does an id that
    // finds no object.
    struct Case {
        const char* text;
        cScriptObject* caller;
        float result;
    } cases[] = {
        {"utype()", Ship, 302},   {"race()", Ship, 2},      {"race()", System, 0},        {"npc()", Npc, 1},
        {"npc()", Ship, 0},       {"system()", System, 1},  {"colony()", System, 0},      {"celestial()", Ship, 0},
        {"Ulvax()", System, 0},   {"isat(U.sys)", Ship, 1}, {"isat(U.ship)", Ship, 0},    {"isat(U.ship)", Npc, 1},
        {"isat(12345)", Ship, 0}, {"utype()", nullptr, 0},  {"actcommand('x')", Ship, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text, c.caller), c.result) << c.text;
    // An argument object is no game object, so each of these must give 0.
    ScriptArgs plain;
    for (const char* text : {"isat(sys)", "race()", "npc()", "actcommand('Close')"})
        EXPECT_EQ(Eval(text, &plain), 0.0f) << text;
    // The ship's own -1 is passed on, which differs from the 0 given to a caller that is not a
    // ship, such as the system above.
    UShip* raceless = NewUShip(1, -1);
    EXPECT_EQ(Run("race()", raceless), -1.0f);
    EXPECT_EQ(Run("scmp(name(), 'Tallow')", Ship), 0.0f);

    // A ship with no shield passes any weapon; a defence the weapon's penetration cannot match stops it.
    TShip* target = ModelessShip(Ship);
    Context->SetVar("t", cScriptObject::IdValue(target));
    U->EnergySystem.ShieldLimit = 0.5f;
    EXPECT_EQ(Run("canPenetrate(1, t)"), 1.0f);
    const UDeviceType* weapon = U->DeviceType(1);
    ASSERT_NE(weapon, nullptr);
    // The defence is stored per substance, so the entry of this weapon's own substance is raised.
    // Four times the penetration plus 1 lies above it even when the penetration is 0; a
    // penetration of 2 would meet a defence of 9.
    target->FacingDefense[weapon->Weapon.Substance] = weapon->Weapon.PenetrateShield * 4.0f + 1.0f;
    EXPECT_EQ(Run("canPenetrate(1, t)"), 0.0f);
    // A defence just above the penetration does not stop the weapon, so the test is no plain
    // comparison of the two. With no penetration at all, even 0.01 is enough to stop it.
    target->FacingDefense[weapon->Weapon.Substance] = weapon->Weapon.PenetrateShield + 0.01f;
    EXPECT_EQ(Run("canPenetrate(1, t)"), weapon->Weapon.PenetrateShield > 0.0f ? 1.0f : 0.0f);
    // The first call has no such target and the second no such device type.
    EXPECT_EQ(Run("canPenetrate(1, 12345) + canPenetrate(9999, t)"), 0.0f);
}

TEST_F(DialogPropertyFunctionsTest, CallsRaiseSubroutinesAndStopNestingTooDeep)
{
    LogCapture log("calls_depth");
    EXPECT_EQ(Run("ucall(Twice, E.x := 21)"), 0.0f) << "no subroutine script is loaded yet";
    // ucall looks in the strategy subroutines and call in the tactical ones, so each file gets an
    // event that the other lacks.
    Chain.Write("universe\\strategy\\subroutines\\u.ini",
                "Rule\n\tEvent Twice\n\tAction \"return(E.x * 2)\"\nEND\n"
                "Rule\n\tEvent Deep\n\tAction \"probe(); return(ucall(Deep, 0) + 1)\"\nEND\n");
    Chain.Write("universe\\tactics\\subroutines\\t.ini", "Rule\n\tEvent Inc\n\tAction \"return(E.x + 1)\"\nEND\n");
    // The files have to be written first, as this call is what makes their rules known.
    ASSERT_TRUE(LoadAIScripts());
    // The assignment in the call reaches the rule as E.x, so 21 comes back doubled.
    EXPECT_EQ(Run("ucall(Twice, E.x := 21)"), 42.0f);
    EXPECT_EQ(Run("call(Inc, E.x := 1)"), 2.0f);
    EXPECT_EQ(Run("call(Twice, E.x := 1)"), 0.0f) << "no rule of the tactical subroutines handles it";
    // A subroutine that calls itself stops after a bounded depth; the script goes on.
    script_test::ProbeCalls = 0;
    // Each level adds 1 to what the level below returns. The call past the 32nd is refused and
    // counts as 0, so the deepest level returns 1 and the outermost 32. The probe runs once per
    // level.
    EXPECT_EQ(Run("ucall(Deep, 0)"), 32.0f);
    EXPECT_EQ(script_test::ProbeCalls, 32);
    // The logged line is that of Deep's action in u.ini, its seventh line, and not a line of the
    // text passed to Run.
    EXPECT_NE(log.Text().find("Script function \"ucall\" (line 7): subroutine \"Deep\" nests deeper than 32 calls"),
              std::string::npos)
        << log.Text();
    // The loaded scripts are not held by the fixture, so the test releases them itself.
    FreeAIScripts();
}

TEST_F(DialogPropertyFunctionsTest, TutorialPagesAndTitles)
{
    LogCapture log("tutorial_title");
    // Without a screen: the title cannot be shown; a tutorial page passes on at once.
    EXPECT_EQ(Run("title(1, 0, 0)"), 0.0f);
    EXPECT_NE(log.Text().find("Script function \"title\" (line 1): no screen shows titles"), std::string::npos);
    // Without a screen these three still report success, 1 each, unlike title above, which gives 0
    // and logs the reason.
    EXPECT_EQ(Run("tutorial('t1', 'x1', 2, 'panel', Next, Close) + notutorial() + notitle()"), 3.0f);

    RecordingScreens screens;
    SetScreenFactory(&screens);
    EXPECT_EQ(Run("tutorial('t1', 'x1', 2, 'panel', Next, Close)"), 1.0f);
    EXPECT_EQ(screens.Tutorial, "t1|Next|Close|2");
    EXPECT_EQ(Run("notutorial()"), 1.0f);
    EXPECT_EQ(screens.Tutorial, "hidden");

    const double before = U->Calendar.GameTime;
    // In the numeric forms the first argument turns on the date row and the third the place row;
    // titlenotime clears the timed flag. A text id that is not found is shown as it stands. The
    // form with a date string turns on both rows and shows that date.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"title(1, probe(), 0)", "D-T||"},
        {"titlenotime(1, 0, 1, 'no_such_text')", "DP-|no_such_text|"},
        {"title(0, 0, 1, 'welcome')", "-PT|welcome|"},
        {"title('2114.03.07.', 'arrival')", "DPT|arrival|2114.03.07."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), 1.0f) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The first three rows can then leave out the date, which is whatever the universe's
        // calendar holds.
        EXPECT_EQ(screens.Title.rfind(c.shown, 0), 0u) << c.text << ": " << screens.Title;
    }
    EXPECT_EQ(U->Calendar.GameTime, before) << "the story date is put back";
    EXPECT_EQ(Run("title('not a date', 'arrival')"), 0.0f);
    EXPECT_EQ(Run("notitle()"), 1.0f);
    EXPECT_EQ(screens.Title, "hidden");
    // The first call gives 1 and the second 0. Precached keeping 12 shows that the negative number
    // never reached the factory.
    EXPECT_EQ(Run("precacheNPC(12) + precacheNPC(-1)"), 1.0f);
    EXPECT_EQ(screens.Precached, 12);
}

}  // namespace
