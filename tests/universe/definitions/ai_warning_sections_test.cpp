// The AI system, formation shapes, race AI definitions and warning definitions as the definitions
// loader reads them: values and their scaling, limits and the errors each section must report.
#include <gtest/gtest.h>

#include "universe/universe_fixture.h"

using AiWarningSections = UniverseTest;

TEST_F(AiWarningSections, AISystemScalesPercentagesButNotLossLimits)
{
    // The keyword both opens and closes the section. The second section names only COPeriod and is
    // written in lower case, so the other values checked below must survive a later reading of the
    // same record.
    ASSERT_EQ(Load("AISYSTEM Inactive TPPeriod 2.5 HullLow 25 MaxSimMotions 4 HullHPLimits 30 60\n"
                   "DevLossLimits 30 60 DangerBehav 10 20 30 ShotByModifer 150 ChanceHullWeight 7 AISYSTEM\n"
                   "aisystem COPeriod 1.5 AISYSTEM"),
              "");
    const AISystem& ai = U->AI;
    EXPECT_EQ(ai.Inactive, 1) << "Inactive takes no value";
    EXPECT_EQ(ai.TPPeriod, 2.5f) << "a later section keeps what it does not name";
    EXPECT_EQ(ai.COPeriod, 1.5f);
    EXPECT_FLOAT_EQ(ai.HullLow, 0.25f);
    EXPECT_EQ(ai.MaxSimMotions, 4);
    EXPECT_FLOAT_EQ(ai.HullHPLimits[0], 0.3f);
    EXPECT_FLOAT_EQ(ai.HullHPLimits[1], 0.6f);
    // DevLossLimits gets the same input as HullHPLimits, 30 60, but keeps it as 30 and 60 where
    // the hull limits become 0.3 and 0.6. One shared scaling for both would fail here.
    EXPECT_EQ(ai.DevLossLimits[0], 30.0f);
    EXPECT_EQ(ai.DevLossLimits[1], 60.0f);
    EXPECT_FLOAT_EQ(ai.DangerBehav[2], 0.3f);
    EXPECT_FLOAT_EQ(ai.ShotByModifer, 1.5f);
    EXPECT_EQ(ai.ChanceHullWeight, 7);
}

TEST_F(AiWarningSections, FormationsHoldUpToTenPositions)
{
    // The section is left open so that it can be closed for the valid case and given one more
    // position for the failing one.
    std::string ten = "FORMATION 3";
    for (int i = 0; i < 10; ++i)
        ten += " Position " + std::to_string(i) + " 0 -1";
    ASSERT_EQ(Load(ten + " FORMATION"), "");
    EXPECT_EQ(U->Formations[3].Count, 10);
    EXPECT_EQ(U->Formations[3].Positions[9][0], 9.0f);
    EXPECT_EQ(U->Formations[3].Positions[9][2], -1.0f);
    // A repeated section starts its positions again.
    ASSERT_EQ(Load("FORMATION 3 Position 1 2 3 FORMATION"), "");
    EXPECT_EQ(U->Formations[3].Count, 1);
    EXPECT_EQ(U->Formations[3].Positions[0][1], 2.0f);

    // Formation 3 holds one position by now, but reading it again starts from zero, so it is the
    // eleventh position of this text that is refused.
    EXPECT_EQ(Load(ten + " Position 1 1 1"), "Too many formation positions");
    EXPECT_EQ(Load("FORMATION 0"), "Invalid formation ID");
    EXPECT_EQ(Load("FORMATION 1 Slot 1 2 3"), "Invalid keyword");
}

TEST_F(AiWarningSections, RaceAIsBelongToDefinedRacesOnceEach)
{
    ASSERT_EQ(Load("RACE 2 END RACEAI 2 RACEAI"), "");
    ASSERT_NE(U->Races[2].AI, nullptr);
    EXPECT_EQ(U->Races[2].AI->Race, &U->Races[2]);
    EXPECT_EQ(U->Races[3].AI, nullptr);
    EXPECT_EQ(Load("RACEAI 2 RACEAI"), "Race AI already defined");

    U = std::make_unique<Universe>();
    // The fresh universe has no AI for race 2, which leaves the unknown keyword as the only thing
    // to report.
    EXPECT_EQ(Load("RACE 2 END RACEAI 2 Aggression 5 RACEAI"), "Invalid keyword");
    U = std::make_unique<Universe>();
    // Number 4 fails because this universe has no RACE 4 section.
    EXPECT_EQ(Load("RACEAI 4"), "Invalid race ID");

    // Deleting the definition clears the race's link.
    ASSERT_EQ(Load("RACE 5 END RACEAI 5 RACEAI"), "");
    // A delete expression does not reset the pointer it is given, so the null found next has to
    // come from the AI's destructor, which clears the link in its race.
    delete U->Races[5].AI;
    EXPECT_EQ(U->Races[5].AI, nullptr);
}

TEST_F(AiWarningSections, WarningsKeepTheirValuesTextsAndVoices)
{
    // A warning has no closing keyword: it runs to the next WARNING or the end of the file. Only
    // its Voice list needs a ";". Color takes a letter, or C followed by four numbers.
    ASSERT_EQ(Load("WARNING 12 Group 2 Priority 5 Interval 8 Name \"hull_breach\" Color y Blink\n"
                   "Voice alarm_a \"alarm b\" ;\n"
                   "WARNING 0 Color C 0.5 0.25 0 1\n"
                   "WARNING 13 Color red"),
              "");
    const WarningDef& w = U->Warnings[12];
    EXPECT_TRUE(w.Defined());
    EXPECT_EQ(w.Id, 12);
    EXPECT_EQ(w.Group, 2);
    EXPECT_EQ(w.Priority, 5);
    EXPECT_EQ(w.Duration, 5.0f) << "the default when not given";
    EXPECT_EQ(w.Interval, 8.0f);
    EXPECT_EQ(w.Text, "hull_breach");
    EXPECT_EQ(w.Color[0], 1.0f);
    EXPECT_EQ(w.Color[1], 1.0f);
    EXPECT_EQ(w.Color[2], 0.0f);
    EXPECT_EQ(w.Blink, 1);
    ASSERT_EQ(w.VoiceCount, 2);
    EXPECT_EQ(w.Voices[1], "alarm b");
    EXPECT_EQ(w.Icon, nullptr);
    float value = 0;
    // Name serves twice: it is stored as the text and also defines a constant holding the
    // warning's number.
    ASSERT_TRUE(Constants::Find("hull_breach", value));
    EXPECT_EQ(value, 12.0f);
    EXPECT_TRUE(U->Warnings[0].Defined()) << "number 0 is a definition too";
    EXPECT_EQ(U->Warnings[0].Color[1], 0.25f);
    EXPECT_EQ(U->Warnings[13].Color[0], 1.0f) << "only the first letter counts";
    EXPECT_FALSE(U->Warnings[14].Defined());
}

TEST_F(AiWarningSections, BadWarningsAreInputErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"WARNING 200", "Invalid warning ID"},
        {"WARNING -1", "Invalid warning ID"},
        {"WARNING 0 WARNING 0", "Duplicate warning ID"},
        {"WARNING 4 Color B", "Invalid color letter"},
        {"WARNING 4 Voice a b c d e f ;", "Too many voices"},
        {"WARNING 4 Voice a b", "Unexpected end of file: the block begun at line 1 has no ;"},
        {"WARNING 4 Sound x", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Several cases use warning 4, so each starts from a new universe; a number left by an
        // earlier case could be reported as a duplicate instead.
        U = std::make_unique<Universe>();
        EXPECT_EQ(Load(c.text), c.error);
    }
    // Without a device (a dedicated server) the warnings load without their icons.
    U = std::make_unique<Universe>();
    // Group after the icon shows that the icon's name is still read and skipped, so the next
    // keyword is found.
    EXPECT_EQ(Load("WARNING 4 Icon missing_icon Group 2"), "");
    EXPECT_EQ(U->Warnings[4].Icon, nullptr);
    EXPECT_EQ(U->Warnings[4].Group, 2);
}
