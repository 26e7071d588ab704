// The ships' and race AIs' blocks of the battle's section, which the scene writes in groups on the worker
// pool when it may use several processors: the section is the same, byte for byte, as the one written on
// the saving thread alone, for battles of every size (and again with the groups' texts kept from a larger
// battle, and into a compressed file whose parts were compressed ahead), and a file that refuses the
// text still reports the failed write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/core/parallel.h"
#include "basic/files/out_file.h"
#include "script/core/script_timer.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/scene_section.h"
#include "tactical/tactical_fixture.h"

namespace {

// Where two sections part, with the text around it, or "" when they are the same: a failure shows the
// place instead of megabytes of text.
std::string Difference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ":\n" + a.substr(from, 120) + "\n---\n" + b.substr(from, 120);
}

class ShipBlocks : public TacticalTest {
protected:
    // A battle of count ships that all write different blocks: values, variables, a timer on some,
    // movers, closing rules naming other ships; every seventh ship is parked (its blocks follow those of
    // the active ships).
    void MakeBattle(int count)
    {
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        std::vector<TShip*> ships;
        for (int i = 0; i < count; ++i) {
            TShip* t = ModelessShip(NewUShip(1, 1 + i % 2, true));
            t->OwnVars.SetVar(("Mark" + std::to_string(i)).c_str(), float(i) * 0.37f);
            t->Letters[1 + i % 2] = i % 52;
            t->DetectedTime[i % 4] = 1000 + i;
            t->State.Damage = float(i) / 7.0f;
            t->LastShot = 0.1 * i;
            t->MvPos.MoveTo(2.0f + float(i), {float(i), -float(i) * 3.5f, 1e-3f * float(i)});
            t->MvPos.Advance(0.25f);
            if (i % 3 == 0)
                t->AddTimer(std::make_unique<ScriptTimer>("Tick", 1.5f + float(i), nullptr));
            if (!ships.empty()) {
                t->State.ClosingCount = 1;
                t->State.Closings[0].Mode = 3;
                t->State.Closings[0].Ship = ships[size_t(i) / 2];
                t->State.Closings[0].Range = 1 + i % 5;
            }
            ships.push_back(t);
        }
        for (size_t i = 6; i < ships.size(); i += 7) {
            Scene->ActiveShips.Unlink(ships[i]);
            Scene->ParkedShips.Append(ships[i]);
        }
        // Both races' AIs, with a unit for every fifth ship while unit slots are left (their blocks are
        // made beside the ships').
        for (size_t i = 0; i < ships.size(); i += 5) {
            const int32_t index = Scene->TakeAIUnitIndex();
            if (index == 0)
                break;
            const int32_t race = 1 + int32_t(i / 5) % 2;
            if (!Scene->RaceAI[race])
                RaceAI(race, RelationHostile);
            ships[i]->SetBehaviour(0);
            ships[i]->AIUnitIndex = index;
            auto* unit = new TAIUnit();
            unit->Init(Scene->RaceAI[race], ships[i]);
            unit->CriticalDamageEventRequest = 0.01f * float(i);
        }
    }

    std::string Written(const std::filesystem::path& path) { return scene_section::Written(*Scene, path); }

    // The section written into a scrambled, compressed file (its parts compressed ahead as blocks of
    // their own) and read back whole.
    std::string WrittenCompressed(const std::filesystem::path& path)
    {
        {
            OutFile out;
            EXPECT_TRUE(out.OpenWrite(path.c_str(), "Battle", {.Scrambled = true, .Compressed = true}));
            Scene->Write(out, "");
            EXPECT_TRUE(out.Close());
        }
        OutFile in;
        if (!in.OpenRead(path.c_str(), "Battle", {.Scrambled = true, .Compressed = true}))
            return "(refused)";
        std::string text(in.Size, 0);  // the title is read already
        text.resize(in.ReadBytes(text.data(), in.Size));
        return text;
    }
};

TEST_F(ShipBlocks, TheSectionIsTheSameWhateverTheNumberOfRunners)
{
    if (parallel::Runners() < 2)
        GTEST_SKIP() << "this process may run on one processor only: every section is written on the caller";
    const std::filesystem::path folder = ulvax::test::ScratchDir("ship_blocks");
    // Battles written in two groups for every runner, in three groups, in two, and too small to be
    // grouped (a group has twelve ships at least); from large to small, so that the smaller ones are
    // written into group texts kept from larger ones.
    const int runners = int(parallel::Runners());
    for (int count : {24 * runners + 5, 37, 24, 23, 2, 1, 0}) {
        SCOPED_TRACE(count);
        MakeBattle(count);
        std::string alone;
        {
            const parallel::CallerOnly callerOnly;
            alone = Written(folder / "alone.txt");
        }
        if (count > 0) {
            ASSERT_NE(alone.find("\tTAIUNIT 0x"), std::string::npos) << "the race AIs' blocks are in the section";
        }
        const std::string grouped = Written(folder / "grouped.txt");
        ASSERT_EQ(Difference(grouped, alone), "");
        EXPECT_EQ(Difference(Written(folder / "again.txt"), alone), "") << "written again into the same group texts";
        EXPECT_EQ(Difference(WrittenCompressed(folder / "packed.sav"), alone), "") << "compressed in parts ahead";
        // Every ship's two blocks, in the order of the lists: the variables blocks, then the state blocks.
        std::vector<TShip*> ships;
        for (ShipList* list : {&Scene->ActiveShips, &Scene->ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                ships.push_back(s);
        size_t at = 0;
        for (bool state : {false, true})
            for (TShip* s : ships) {
                char header[32];
                std::snprintf(header, sizeof header, "\r\n\tTSHIP 0x%08X\r\n",
                              state ? s->ScriptId() : s->UShipPtr->Id());
                at = grouped.find(header, at);
                ASSERT_NE(at, std::string::npos) << (state ? "state" : "variables") << " block of " << header;
                ++at;
            }
    }
}

// A file that refuses bytes (as a full disk does) fails the write and its close, whether the ships'
// blocks were written on the caller alone or in groups, and the previous file stays.
TEST_F(ShipBlocks, AFileThatRefusesTheTextReportsTheFailedWrite)
{
    MakeBattle(60);
    const std::filesystem::path path = ulvax::test::ScratchDir("ship_blocks_refused") / "battle.txt";
    {
        std::ofstream previous(path, std::ios::binary);
        previous << "previous";
    }
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    for (bool callerOnly : {true, false}) {
        SCOPED_TRACE(callerOnly ? "on the caller" : "in groups");
        std::unique_ptr<parallel::CallerOnly> scope;
        if (callerOnly)
            scope = std::make_unique<parallel::CallerOnly>();
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.c_str(), nullptr));
        rlimit cut = old;
        cut.rlim_cur = 30000;  // the section of 60 ships is some hundred kilobytes
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        Scene->Write(out, "");
        const bool failed = out.WriteFailed();
        const bool closed = out.Close();
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(closed);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "previous");
    }
    signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
