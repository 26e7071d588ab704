// The briefing player without a device: reading briefing files, the timing of the timeline items,
// the clock with pause, seek and finish, the date slides, the box texts and the printed form, and
// files that do not parse (the briefing then finishes at once with a log line).
#include "astron/briefing/briefing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "astron/briefing/brief_box.h"
#include "astron/briefing/brief_map.h"
#include "basic/device/shapes.h"
#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "engine/sound/sound_table.h"
#include "script/text/text_table.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

using files_test::LooseChain;
using testing::HasSubstr;

namespace {

using ItemTimes = std::vector<std::pair<float, float>>;

// Fixture that writes a briefing as a loose file and reads it into one ABriefing, so a test gives
// only the briefing's text and looks at the resulting items and clock. Tests that read several
// files in a loop call Done between them and go on with the same object.
class BriefingTest : public ::testing::Test {
protected:
    // The chain takes its name from the running test, so two tests of this fixture do not work
    // under the same name.
    BriefingTest() : Chain("briefing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    { }

    // Writes the file as briefing "test" and plays it from the start (without a device).
    ABriefing& Play(const std::string& text)
    {
        // The name is the same each time, so a later Play in the same test overwrites the earlier
        // file.
        Chain.Write("universe\\story\\briefings\\test.brief", text);
        // Init is expected to return true even for a file that does not parse. Such a failure
        // shows in LoadError, which the tests check for themselves.
        EXPECT_TRUE(B.Init("test"));
        // Update does not advance the clock until this is set. The pause tests clear it again
        // afterwards.
        B.ClockRunning = true;
        return B;
    }
    // Start and end of every item.
    ItemTimes Times() const
    {
        // The pairs are later compared with exact float equality, so the expected tables keep to
        // times such as 3.5 that a float holds exactly.
        ItemTimes times;
        for (const ATimelineItem* item : B.Items)
            times.push_back({item->Start, item->End});
        return times;
    }

    // Declared before B, so the chain is still there when B is destroyed.
    LooseChain Chain;
    ABriefing B;
};

// Without a control item, an item starts where the previous one ends. Resp, Res and WaitText
// change where the next item starts, while Close shortens items already placed.
TEST_F(BriefingTest, ItemsFollowEachOtherAndTheControlItemsMoveTheirStarts)
{
    struct Case {
        const char* Name;
        const char* File;
        ItemTimes Expected;
    };
    // The Close case traced: the label is at 1, the graph of 9 seconds would run from 1 to 10, and
    // the second graph has no end. Wait 2 runs from 1 to 3, so Close stands at 3 and both graphs
    // end there. The second graph therefore ends at 3 and not at 4, where the briefing ends.
    const Case cases[] = {
        {"a wait of 0 does not delay the next item", "Wait 2\nWait 0\nWait 3\n", {{0, 2}, {2, 2}, {2, 5}}},
        {"an item without a duration ends at the end of the others",
         "Wait 2\nGRAPH\nEND\nResp\nWait 4\n",
         {{0, 2}, {2, 6}, {2, 2}, {2, 6}}},
        {"Resp starts the next item with the one before it",
         "Wait 1\nGRAPH\nDur 3\nEND\nResp\nGRAPH\nDur 2\nEND\n",
         {{0, 1}, {1, 4}, {1, 1}, {1, 3}}},
        {"Res starts the next item at the label",
         ": here\nGRAPH\nDur 2\nEND\nGRAPH\nDur 3\nEND\nRes here\nWait 1\n",
         {{0, 0}, {0, 2}, {2, 5}, {0, 0}, {0, 1}}},
        {"Close ends the items since the label no later than itself",
         "Wait 1\n: l\nGRAPH\nDur 9\nEND\nResp\nGRAPH\nEND\nResp\nWait 2\nClose l\nWait 1\n",
         {{0, 1}, {1, 1}, {1, 3}, {1, 1}, {1, 3}, {1, 1}, {1, 3}, {3, 3}, {3, 4}}},
        {"WaitText without a spoken box lasts nothing from 0", "Wait 5\nWaitText\nWait 1\n", {{0, 5}, {0, 0}, {0, 1}}},
        {"the labels are found without regard to case",
         ": Start\nWait 2\nRes START\nWait 1\n",
         {{0, 0}, {0, 2}, {0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Play(c.File);
        EXPECT_EQ(B.LoadError, "");
        EXPECT_EQ(Times(), c.Expected);
        // Drops the items of this case before the next file is read into the same briefing.
        B.Done();
    }
}

TEST_F(BriefingTest, TheEndTimeIsTheLatestFiniteEndAndItemsWithoutEndTakeIt)
{
    // Resp puts the first wait beside the graph at 0, so the waits run from 0 to 3 and from 3 to
    // 7. The open graph adds nothing to the end time; it receives 7 from it.
    Play("GRAPH\nEND\nResp\nWait 3\nWait 4\n");
    // The graph has no end of its own: it ends with the last wait.
    EXPECT_FLOAT_EQ(B.EndTime, 7.0f);
    EXPECT_FLOAT_EQ(B.Items[0]->End, 7.0f);
}

TEST_F(BriefingTest, TheClockRunsToTheEndPausesAndSeeks)
{
    Play("Wait 2\nGRAPH\nDur 1\nEND\n");
    // The clock starts just below 0, so an item that starts at 0 has not begun before the first
    // update.
    EXPECT_FLOAT_EQ(B.Clock, -0.01f);
    // From -0.01 this step lands on 1.0, while the graph runs from 2 to 3. The next step of 1.5
    // reaches 2.5, inside it.
    B.Update(1.01f);
    EXPECT_FLOAT_EQ(B.Clock, 1.0f);
    EXPECT_FALSE(B.Items[1]->Active);
    B.Update(1.5f);
    EXPECT_TRUE(B.Items[1]->Active);
    EXPECT_FALSE(B.Finished);

    // Paused, the clock holds but the items still update.
    B.ClockRunning = false;
    B.Update(5.0f);
    EXPECT_FLOAT_EQ(B.Clock, 2.5f);
    EXPECT_TRUE(B.Items[1]->Active);

    B.ClockRunning = true;
    // 2.5 + 5 would be 7.5, but the clock stops at the end time of 3 and the briefing is marked
    // finished.
    B.Update(5.0f);
    EXPECT_FLOAT_EQ(B.Clock, 3.0f);
    EXPECT_TRUE(B.Finished);

    // Seek also works backwards from a finished briefing: it clears Finished and brings the items'
    // Active flags up to date at once, without an Update in between.
    B.Seek(0.5f);
    EXPECT_FLOAT_EQ(B.Clock, 0.5f);
    EXPECT_FALSE(B.Finished);
    EXPECT_FALSE(B.Items[1]->Active);
}

TEST_F(BriefingTest, ABriefingWithoutItemsFinishesOnItsFirstRunningUpdate)
{
    Play("");
    EXPECT_FLOAT_EQ(B.EndTime, 0.0f);
    EXPECT_FALSE(B.Finished);
    // -0.01 + 0.016 passes the end time of 0, so the clock is held at 0 and the briefing finishes.
    // Reading alone does not finish it.
    B.Update(0.016f);
    EXPECT_TRUE(B.Finished);
    EXPECT_FLOAT_EQ(B.Clock, 0.0f);
}

TEST_F(BriefingTest, DateSlidesGoFromThePreviousSlidesDateToTheirOwn)
{
    // The first slide runs from 0 to 2 and the second from 2 to 6. At clock 4 the second is
    // halfway, so the date is 10 + (30 - 10) / 2 = 20.
    Play("DATESLIDE\nDur 2\nDate 10\nEND\nDATESLIDE\nDur 4\nDate 30\nEND\n");
    const auto* first = static_cast<const ADateSlideItem*>(B.Items[0]);
    const auto* second = static_cast<const ADateSlideItem*>(B.Items[1]);
    EXPECT_FLOAT_EQ(first->FromDate, 0.0f);
    EXPECT_FLOAT_EQ(second->FromDate, 10.0f);
    const std::pair<float, float> clockAndDate[] = {{0.0f, 0.0f},  {1.0f, 5.0f},  {2.0f, 10.0f},
                                                    {4.0f, 20.0f}, {6.0f, 30.0f}, {6.0f, 30.0f}};
    for (const auto& [clock, date] : clockAndDate) {
        B.Seek(clock);
        EXPECT_FLOAT_EQ(B.Date, date) << "at " << clock;
    }
    // Before any slide has started the date is 0.
    B.Seek(-0.01f);
    EXPECT_FLOAT_EQ(B.Date, 0.0f);
}

// Without speech the reading time is the number of characters divided by 14, plus 2 seconds: 13
// characters give about 2.93. DurText takes effect while Text is being read, so the order of the
// two lines in the box matters.
TEST_F(BriefingTest, BoxTextsGiveTheirReadingTimeAndDurTextOnlyBeforeTheText)
{
    Play("BOX\nDurText\nText \"one two three\"\nEND\n"
         "BOX\nText \"one two three\"\nDurText\nEND\n"
         "BOX\nDurText\nText \"a_text_id_of_more_than_thirty_characters\"\nEND\n");
    const auto* spoken = static_cast<const ABoxItem*>(B.Items[0]);
    const auto* late = static_cast<const ABoxItem*>(B.Items[1]);
    const auto* longId = static_cast<const ABoxItem*>(B.Items[2]);
    EXPECT_EQ(spoken->DisplayText, "ONE TWO THREE");
    EXPECT_FLOAT_EQ(spoken->ReadTime, 13 / 14.0f + 2);
    EXPECT_FLOAT_EQ(spoken->Dur, spoken->ReadTime);
    // The flag is set, but the text had already been read, so the duration stays open and the box
    // would last to the end of the briefing.
    EXPECT_TRUE(late->DurText);
    EXPECT_EQ(late->Dur, kNoEnd);
    // No speech is attached to this text, so its time comes from the length: 40 / 14 + 2, about
    // 4.86 seconds.
    EXPECT_EQ(longId->SpeechFile, "");
    EXPECT_FLOAT_EQ(longId->ReadTime, 40 / 14.0f + 2);
}

// A box's text ID that names no mission dialog is looked up in the text table, where the data set
// keeps the briefings' words: the box shows them and reads for their length, not for the ID's.
TEST_F(BriefingTest, BoxTextsComeFromTheTextTableWhenNoDialogHasThem)
{
    // The text table is shared by the whole program, so it is cleared before the test and again
    // after it; otherwise these entries would still be there for later tests.
    TextTable.Clear();
    std::unique_ptr<InFile> texts =
        MemoryInFile("texts", "TEXT \"brf_hold_t\" 0 \"Hold\" END\n"
                              "TEXT \"brf_hold\" 0 \"The Watch holds the gate until the haulers are through.\" END\n");
    TextTable.Read(*texts, 0, false);
    Play("BOX\nDurText\nTitle \"brf_hold_t\"\nText \"brf_hold\"\nEND\nBOX\nDurText\nText \"brf_missing\"\nEND\n");
    const auto* box = static_cast<const ABoxItem*>(B.Items[0]);
    const auto* missing = static_cast<const ABoxItem*>(B.Items[1]);
    EXPECT_EQ(box->TitleText, "HOLD");
    EXPECT_EQ(box->DisplayText, "THE WATCH HOLDS THE GATE UNTIL THE HAULERS ARE THROUGH.");
    // The sentence has 55 characters, which gives about 5.93 seconds. The 8 characters of its ID
    // would have given about 2.57.
    EXPECT_FLOAT_EQ(box->Dur, 55 / 14.0f + 2);
    EXPECT_EQ(missing->DisplayText, "BRF_MISSING") << "neither has it: the ID";
    TextTable.Clear();
}

TEST_F(BriefingTest, FilesThatDoNotParseLeaveAnEmptyBriefingThatFinishesAtOnce)
{
    struct Case {
        const char* File;
        const char* Reason;
    };
    // This fixture sets up no universe, so the names of places and systems cannot be found. Two of
    // the files begin with a good Wait 1, which shows that items read before the error are dropped
    // as well.
    const Case cases[] = {
        {"Wait 1\nJump 3\n", "Invalid keyword"},
        {"GRAPH\nShape 1\nWobble\nEND\n", "Invalid keyword"},
        {"Wait 1\nRes nowhere\n", "Label not found"},
        {"ShowLoc \"Nowhere\"\n", "Location not found"},
        {"GRAPH\nPosLoc \"Nowhere\"\nEND\n", "Location not found"},
        {"BOX\nShipClass 250\nEND\n", "Invalid shipclass"},
        {"System \"Nowhere\"\n", "System not found"},
        {"TIMELINE \"Nowhere\"\nEND\n", "Object not found"},
        {"CAMMOVE\nTarget \"Nowhere\" 5 0 0 0\nEND\n", "Location not found"},
        {"Wait\n", "File:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Play(c.File);
        EXPECT_THAT(B.LoadError, HasSubstr(c.Reason));
        EXPECT_TRUE(B.Items.empty());
        EXPECT_FLOAT_EQ(B.EndTime, 0.0f);
        // The step takes the clock from -0.01 to exactly 0. Reaching the end time is enough to
        // finish; the clock need not pass it.
        B.Update(0.01f);
        EXPECT_TRUE(B.Finished);
        B.Done();
    }
}

// A name that is empty or holds a path separator is treated like an absent file: Init still
// returns true and the briefing has no items, so a caller has to cope with one that ends
// immediately.
TEST_F(BriefingTest, AMissingFileOrAnUnsafeNameGivesAnEmptyBriefing)
{
    for (const char* name : {"absent", "../../secret", "a\\b", "x/y", ""}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(B.Init(name));
        EXPECT_TRUE(B.Items.empty());
        B.ClockRunning = true;
        B.Update(0.01f);
        EXPECT_TRUE(B.Finished);
        B.Done();
    }
    char fileName[ABriefing::FileNameSize];
    EXPECT_TRUE(BriefingFileName("m01_intro", fileName));
    EXPECT_STREQ(fileName, "universe\\story\\briefings\\m01_intro.brief");
    // 64 letters are too long for a briefing name. The buffer is emptied on refusal, so the path
    // from the call before does not remain in it.
    EXPECT_FALSE(BriefingFileName(std::string(64, 'a').c_str(), fileName));
    EXPECT_STREQ(fileName, "");
}

TEST_F(BriefingTest, TheItemsPrintInTheFilesSyntaxAndReadBackAlike)
{
    // The input mixes control items, graphs, a box, a date slide and a camera move, and uses both
    // explicit colours and presets.
    const std::string file = "Wait 1.5\n"
                             ": intro\n"
                             "GRAPH\n\tDur 2\n\tShape 2\n\tPos 10 20\n\tTo 300 200\n\tArcPoint 100 50\n\tSize 25\n"
                             "\tColor 0.5 0.5 0.5 1\n\tFillColor 0.1 0.2 0.3 0.4\n\tEfxSlideIn\n\tEfxPulse\nEND\n\n"
                             "Resp\n"
                             "GRAPH\n\tShape 11\n\tPos 500 400\n\tSize 40\n\tColorPreset 3\n\tEfxZoomIn\nEND\n\n"
                             "Res intro\n"
                             "BOX\n\tDurText\n\tPos 20 30\n\tTo 300 200\n\tColorPreset 1\n\tEfxBlinkIn\n"
                             "\tEfxFadeOut\n\tFrom 600 500\n\tTitle \"Outpost\"\n\tText \"Hold the line\"\nEND\n\n"
                             "WaitText\n"
                             "DATESLIDE\n\tDur 3\n\tDate 12\nEND\n\n"
                             "CAMMOVE\n\tDur 2\n\tTarget \"\" 4  10 20 30\nEND\n\n"
                             "Close intro\n";
    Play(file);
    ASSERT_EQ(B.LoadError, "");
    std::string printed;
    for (const ATimelineItem* item : B.Items)
        item->Write(printed);
    // Boxes print their To (the corner as read) and their shape fields like graphs do.
    Play(printed);
    ASSERT_EQ(B.LoadError, "");
    std::string again;
    for (const ATimelineItem* item : B.Items)
        item->Write(again);
    // The second printing is compared with the first and not with the input, because printing may
    // add fields that the file left at their defaults. What must hold is that reading the printed
    // form loses or changes nothing.
    EXPECT_EQ(again, printed);
    EXPECT_THAT(printed, HasSubstr("\tTarget \"\" 4  10 20 30\n"));
    EXPECT_THAT(printed, HasSubstr("GRAPH\n\tDur 2\n\tShape 2\n\tPos 10 20\n\tTo 300 200\n\tArcPoint 100 50\n"));
    EXPECT_THAT(printed, HasSubstr("\tColorPreset 3\n\tEfxZoomIn\nEND\n\n"));
}

// An outline colour that matches a preset selects it, and the preset then supplies the fill,
// replacing the FillColor from the file. In the second graph the outline itself changes too, from
// 1.0 0.6 0.6 to 1.0 0.5882 0.3137. The third differs from the first only in its alpha of 0.5,
// matches no preset and keeps its own fill.
TEST_F(BriefingTest, ARecognisedOutlineColourBecomesItsPresetWhoseFillWins)
{
    Play("GRAPH\nColor 0.6 0.8 1.0 1.0\nFillColor 0.9 0.9 0.9 0.9\nEND\n"
         "GRAPH\nColor 1.0 0.6 0.6 1.0\nEND\n"
         "GRAPH\nColor 0.6 0.8 1.0 0.5\nFillColor 0.9 0.9 0.9 0.9\nEND\n");
    const auto* first = static_cast<const AGraphItem*>(B.Items[0]);
    EXPECT_EQ(first->ColorPreset, 1);
    EXPECT_EQ(first->FillColor, (ColorF{0.19f, 0.27f, 0.35f, 1.0f}));
    const auto* second = static_cast<const AGraphItem*>(B.Items[1]);
    EXPECT_EQ(second->ColorPreset, 2);
    EXPECT_EQ(second->Color, (ColorF{1.0f, 0.5882f, 0.3137f, 1.0f}));
    const auto* third = static_cast<const AGraphItem*>(B.Items[2]);
    EXPECT_EQ(third->ColorPreset, 0);
    EXPECT_EQ(third->FillColor, (ColorF{0.9f, 0.9f, 0.9f, 0.9f}));
}

}  // namespace

namespace {

// A small universe of the universe's own places: the system Tolvane with a station, a navigation
// point and a fleet at the station.
class BriefingUniverseTest : public BriefingTest {
protected:
    // The universe must be in place before a test calls Play, since names in a briefing are looked
    // up while the file is read.
    BriefingUniverseTest() : U(std::make_unique<Universe>())
    {
        TheUniverse = U.get();
        auto* system = new USystem();
        system->InitKind();
        system->SetName("Tolvane");
        // The station and the gate lie 4 apart along x, at 1 and 5. The track test relies on this
        // distance for its position halfway through a journey.
        Station = Place(new UStation(), "Tolvane Station", system, {1, 0, 0});
        Gate = Place(new UNavPoint(), "Far Gate", system, {5, 0, 0});
        Convoy = static_cast<UFleet*>(Place(new UFleet(), "Convoy", Station, {0, 0, 0}));
    }
    // B belongs to the base class and is destroyed after U. Done therefore has to run here, while
    // the locations the briefing points to and may have hidden still exist. Tests that already
    // called Done simply call it a second time.
    ~BriefingUniverseTest() override
    {
        B.Done();
        TheUniverse = nullptr;
    }
    // Sets a new location up under its parent at a fixed place and returns the same pointer, so
    // the caller can cast it back to the kind it created.
    ULocation* Place(ULocation* location, const char* name, UEntity* parent, const Vec3& at)
    {
        location->InitKind();
        location->SetName(name);
        location->SetParent(parent, 0);
        location->OrbitMode = OrbitFixed;
        location->SetPosition(at);
        return location;
    }
    UEntity* Find(const char* name) { return U->FindObjectByName(name); }

    std::unique_ptr<Universe> U;
    ULocation* Station = nullptr;
    ULocation* Gate = nullptr;
    UFleet* Convoy = nullptr;
};

TEST_F(BriefingUniverseTest, NamesAreLookedUpByKindInTheUniverse)
{
    struct Case {
        const char* File;
        const char* Reason;  // "" when the file reads
    };
    // Names match without regard to case, but the kind must fit: a system is no location, a
    // station is no system, and a station cannot have a TIMELINE, which here takes the fleet. The
    // TIMELINE without END fails when the file runs out.
    const Case cases[] = {
        {"System \"tolvane\"\n", ""},
        {"System \"Tolvane Station\"\n", "System not found"},
        {"ShowLoc \"Tolvane Station\"\nHideLoc \"far gate\"\n", ""},
        {"ShowLoc \"Tolvane\"\n", "Location not found"},
        {"GRAPH\nPosLoc \"Tolvane Station\"\nToLoc \"Far Gate\"\nEND\n", ""},
        {"TIMELINE \"Convoy\"\n0 Put \"Tolvane Station\"\n2 Travel \"Far Gate\" 3\nEND\n", ""},
        {"TIMELINE \"Tolvane Station\"\nEND\n", "Object not found"},
        {"TIMELINE \"Convoy\"\n0 Jump \"Far Gate\"\nEND\n", "Invalid keyword"},
        {"TIMELINE \"Convoy\"\n0 Put \"Tolvane\"\nEND\n", "Location not found"},
        {"TIMELINE \"Convoy\"\n0 Put \"Far Gate\"\n", "File:"},
        {"CAMMOVE\nTarget \"Far Gate\" 5 10 20 30\nEND\n", ""},
    };
    // Files that should read are compared for an empty LoadError, because a search for an empty
    // substring would succeed with any error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Play(c.File);
        if (*c.Reason)
            EXPECT_THAT(B.LoadError, HasSubstr(c.Reason));
        else
            EXPECT_EQ(B.LoadError, "");
        B.Done();
    }
}

TEST_F(BriefingUniverseTest, ATimelineKeepsItsEntriesAndTheLocationsPrintByName)
{
    Play("TIMELINE \"Convoy\"\n0 Put \"Tolvane Station\"\n2 Travel \"Far Gate\" 3\nEND\n"
         "ShowLoc \"Tolvane Station\"\nGRAPH\nShape 1\nPosLoc \"Tolvane Station\"\nToLoc \"Far Gate\"\nEND\n");
    ASSERT_EQ(B.LoadError, "");
    // A TIMELINE goes into ObjectTracks and not into Items, so it takes no place in the sequence
    // of items and does not appear in the printed text below.
    ASSERT_EQ(B.ObjectTracks.size(), 1u);
    const ABriefingTrack& track = *B.ObjectTracks[0];
    EXPECT_EQ(track.TrackObject, Find("Convoy"));
    ASSERT_EQ(track.TrackEntries.size(), 2u);
    // Kind 0 is Put and kind 1 is Travel. For the second entry, 2 is the date of departure and 3
    // the length of the journey.
    EXPECT_EQ(track.TrackEntries[0].EntryKind, 0);
    EXPECT_EQ(track.TrackEntries[0].EntryLocation, Find("Tolvane Station"));
    EXPECT_EQ(track.TrackEntries[1].EntryKind, 1);
    EXPECT_FLOAT_EQ(track.TrackEntries[1].EntryDate, 2.0f);
    EXPECT_FLOAT_EQ(track.TrackEntries[1].EntryDuration, 3.0f);
    std::string printed;
    for (const ATimelineItem* item : B.Items)
        item->Write(printed);
    // Places given by name print as PosLoc and ToLoc in place of coordinates. Size and both
    // colours were not in the file; they are the defaults, written out.
    EXPECT_EQ(printed, "ShowLoc \"Tolvane Station\"\n"
                       "GRAPH\n\tShape 1\n\tPosLoc \"Tolvane Station\"\n\tToLoc \"Far Gate\"\n\tSize 30\n"
                       "\tColor 0.6 0.8 1 1\n\tFillColor 0.38 0.545 0.705 0.5\nEND\n\n");
}

}  // namespace

namespace {

// Appends the lowest bytes of v, low byte first, as RIFF files store their numbers. 22050 is
// 0x5622, so in four bytes it becomes 22 56 00 00.
void AppendLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char(v >> (8 * i));
}

// A silent mono 16-bit wave of 22050 Hz lasting the given seconds.
std::string SilentWave(float seconds)
{
    // 22050 samples of 2 bytes make 44100 bytes a second, so 2.5 seconds take 110250. Clearing the
    // lowest bit keeps the size a whole number of samples.
    const uint32_t dataSize = uint32_t(seconds * 44100) & ~1u;
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make the 36.
    AppendLe(w, 36 + dataSize, 4);
    w += "WAVEfmt ";
    AppendLe(w, 16, 4);
    AppendLe(w, 1, 2);  // PCM
    AppendLe(w, 1, 2);  // mono
    AppendLe(w, 22050, 4);
    // Bytes per second, followed by the bytes per sample frame and the bits per sample. All three
    // must agree with the 44100 used for the data size.
    AppendLe(w, 44100, 4);
    AppendLe(w, 2, 2);
    AppendLe(w, 16, 2);
    w += "data";
    AppendLe(w, dataSize, 4);
    w.append(dataSize, '\0');
    return w;
}

TEST_F(BriefingTest, ASpokenBoxLastsItsSpeechAndWaitTextWaitsForTheLastOne)
{
    // The waves must exist before Play, because the length of the speech is taken while the
    // briefing is read.
    Chain.Write("sound\\dialogs\\00\\brf_first.wav", SilentWave(2.5f));
    Chain.Write("sound\\dialogs\\00\\brf_second.wav", SilentWave(1.5f));
    Play("Wait 1\n"
         "BOX\nDurText\nText \"brf_first\"\nEND\n"
         "BOX\nText \"brf_second\"\nDur 4\nEND\n"
         "Resp\nWait 0.5\nWaitText\nWait 1\n");
    ASSERT_EQ(B.LoadError, "");
    const auto* first = static_cast<const ABoxItem*>(B.Items[1]);
    EXPECT_EQ(first->SpeechFile, "dialogs\\00\\brf_first.wav");
    EXPECT_FLOAT_EQ(first->ReadTime, 2.5f);
    EXPECT_FLOAT_EQ(first->Dur, 2.5f);
    // The second box starts at 3.5 and speaks for 1.5 s; WaitText takes that, not its 4 s on screen.
    EXPECT_EQ(Times(), (ItemTimes{{0, 1}, {1, 3.5f}, {3.5f, 7.5f}, {3.5f, 3.5f}, {3.5f, 4}, {3.5f, 5}, {5, 6}}));
}

// An arrow needs a length of at least 1: the first is about 0.71 long and the curved one 0.9. Such
// a graph stays in the list and keeps an Outline, which has no points.
TEST_F(BriefingTest, ShapesThatCannotBeDrawnBuildNothing)
{
    Play("GRAPH\nShape 1\nPos 100 100\nTo 100.5 100.5\nEND\n"  // an arrow shorter than 1
         "GRAPH\nShape 2\nPos 100 100\nTo 100 100.9\nEND\n"  // a curved one
         "GRAPH\nShape 7\nEND\n"  // no such shape
         "GRAPH\nShape 1\nPos 100 100\nTo 300 100\nEND\n"
         "GRAPH\nShape 2\nPos 100 100\nTo 300 100\nEND\n"
         "GRAPH\nShape 10\nPos 100 100\nEND\n"
         "GRAPH\nShape 11\nPos 100 100\nEND\n");
    // Expected number of outline points in the order of the items above; a change to how finely a
    // shape is divided changes these numbers.
    const int32_t points[] = {0, 0, 0, 5, 46, 15, 92};
    for (size_t i = 0; i < B.Items.size(); ++i)
        EXPECT_EQ(static_cast<const AGraphItem*>(B.Items[i])->Outline->Count, points[i]) << "item " << i;
}

// A pointer is made for a side that From lies clearly beyond. (105, 95) is only 5 above the top
// edge and gives none, (20, 120) is 80 to the left and gives one triangle of 4 points, and (20,
// 20) is beyond two sides and gives 8. Frameless suppresses them.
TEST_F(BriefingTest, BoxPointersPointFromOutsideOnlyAndAnEmptyBoxIsItsTitleBarHigh)
{
    Play("BOX\nPos 100 100\nTo 300 400\nFrom 150 120\nEND\n"  // inside: no pointer
         "BOX\nPos 100 100\nTo 300 400\nFrom 105 95\nEND\n"  // within 10 of the edges
         "BOX\nPos 100 100\nTo 300 400\nFrom 20 120\nEND\n"  // left: one triangle
         "BOX\nPos 100 100\nTo 300 400\nFrom 20 20\nEND\n"  // above and left: two
         "BOX\nPos 100 100\nTo 300 400\nFrom 20 20\nFrameless\nEND\n");
    const int32_t pointerPoints[] = {0, 0, 4, 8, 0};
    for (size_t i = 0; i < B.Items.size(); ++i) {
        const auto* box = static_cast<const ABoxItem*>(B.Items[i]);
        // The bottom edge ignores the 400 from To, since an empty box takes its height from its
        // content.
        EXPECT_EQ(box->Outline->Count, pointerPoints[i]) << "box " << i;
        // Without text, picture or model the box is the title bar and its two margins high.
        EXPECT_FLOAT_EQ(box->BoxBottom, 100 + ABoxItem::TitleHeight + 10) << "box " << i;
    }
    EXPECT_EQ(static_cast<const ABoxItem*>(B.Items[4])->Frame, nullptr);
}

}  // namespace

namespace {

// The game's side as the briefing sees it: a sound table without sound output, and the current
// briefing as the game would keep it.
class TestHost : public BriefingHost {
public:
    // Registers itself as the current host, so it must be created before Play for the briefing to
    // report to it. The destructor withdraws it again.
    TestHost() : Table(nullptr) { Current = this; }
    ~TestHost() override { Current = nullptr; }
    SoundTable* Sounds() override { return &Table; }
    void SetCurrentBriefing(ABriefing* briefing) override { Shown = briefing; }

    SoundTable Table;
    ABriefing* Shown = nullptr;
};

TEST_F(BriefingTest, TheGameKeepsTheBriefingAndItsSoundsPauseWithTheClock)
{
    TestHost host;
    host.Table.Enabled = true;
    Play("Wait 5\n");
    EXPECT_EQ(host.Shown, &B);
    B.Update(0.1f);
    EXPECT_TRUE(host.Table.Enabled);
    // Clearing the flag does not touch the sound table by itself; the next Update passes the pause
    // on, and likewise the resumption.
    B.ClockRunning = false;
    B.Update(0.1f);
    EXPECT_FALSE(host.Table.Enabled) << "the game's sounds are paused with the clock";
    B.ClockRunning = true;
    B.Update(0.1f);
    EXPECT_TRUE(host.Table.Enabled);
    // Done runs while the host is still alive, so the host hears that no briefing is shown any
    // more.
    B.Done();
    EXPECT_EQ(host.Shown, nullptr);
}

}  // namespace

namespace {

TEST_F(BriefingUniverseTest, ATrackMovesItsFleetByTheDateAndLocationsHideForTheBriefingOnly)
{
    // The slide covers 10 days of date in 10 seconds from 0, so in this test the clock and the
    // date are the same number.
    Play("HideLoc \"Far Gate\"\n"
         "TIMELINE \"Convoy\"\n0 Put \"Far Gate\"\n2 Travel \"Tolvane Station\" 4\nEND\n"
         "DATESLIDE\nDur 10\nDate 10\nEND\n");
    ASSERT_EQ(B.LoadError, "");
    // Track dates count from the calendar's game time, so the journey from 2 to 6 is expected at
    // base + 2 and base + 6.
    const double base = U->Calendar.GameTime;

    B.Seek(1);  // date 1: put at the gate
    EXPECT_EQ(Convoy->Parent(), Gate);
    EXPECT_TRUE(Gate->BriefingHidden);
    EXPECT_FALSE(Gate->IsVisible());

    B.Seek(3);  // date 3: a quarter of the way back to the station, in the system
    EXPECT_EQ(Convoy->Parent(), Find("Tolvane"));
    EXPECT_EQ(Convoy->OrbitMode, OrbitMoving);
    EXPECT_DOUBLE_EQ(Convoy->MoveStart, base + 2);
    EXPECT_DOUBLE_EQ(Convoy->MoveEnd, base + 6);
    EXPECT_EQ(Convoy->MoveOrigin, Gate);
    EXPECT_EQ(Convoy->MoveDestination, Station);
    // One of the four units of the journey has passed: from x = 5 towards x = 1, a quarter of the
    // way is 5 - 4 / 4 = 4.
    EXPECT_FLOAT_EQ(Convoy->AbsPosition.x, 4.0f);

    B.Seek(8);  // date 8: arrived
    EXPECT_EQ(Convoy->Parent(), Station);
    EXPECT_EQ(Convoy->OrbitMode, OrbitOnOrbit);

    // Seeking back undoes the journey: the fleet's place is worked out from the date, where the
    // Put at 0 is again the latest entry reached.
    B.Seek(0.5f);  // back to date 0.5: at the gate again
    EXPECT_EQ(Convoy->Parent(), Gate);

    B.Done();
    EXPECT_FALSE(Gate->BriefingHidden) << "the briefing's hiding ends with it";
    EXPECT_TRUE(Gate->IsVisible());
}

}  // namespace
