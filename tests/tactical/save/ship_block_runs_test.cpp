// The ships' state blocks read on the worker pool: a battle's section read that way gives back the very
// battle the usual read (every job on the calling thread) gives, and a fault anywhere in the section is
// reported as the usual read reports it, with the same text and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/core/parallel.h"
#include "tactical/device/tdevice.h"
#include "tactical/save/ship_block_runs.h"
#include "tactical/scene_section.h"
#include "tactical/tactical_fixture.h"

namespace {

constexpr int ShipCount = 40;

class ShipBlockRuns : public TacticalTest {
protected:
    ShipBlockRuns()
    {
        for (int i = 0; i < ShipCount; ++i)
            UShips.push_back(NewUShip(1, 1 + i % 3, true));
        for (UShip* u : UShips)
            Ships.push_back(ModelessShip(u));
        // Ships unlike each other, and blocks that keep their steps for afterwards (letters, AI unit
        // indices) or are read the usual way (a selected ship, a device read as off) among the others.
        for (int i = 0; i < ShipCount; ++i) {
            TShip* s = Ships[size_t(i)];
            s->State.Damage = 0.01f * float(i);
            s->SpeedFactor = 1.0f + 0.125f * float(i % 5);
            s->TargetedBy = Ships[size_t((i + 7) % ShipCount)];
            s->State.ClosingCount = 1;
            s->State.Closings[0].Mode = 3;
            s->State.Closings[0].Ship = Ships[size_t((i + 1) % ShipCount)];
            s->State.Closings[0].Range = 1 + i % 5;
            s->MvPos.MoveTo(2.0f, {float(i) * 100.0f, 50.0f, -float(i)});
            s->MvPos.Advance(0.25f);
            if (i % 4 == 1) {
                s->Letters[1 + i % 3] = 1 + i;
                Scene->ShipLetters[1 + i % 3][i] = 1;
            }
        }
        Ships[9]->Selected = 1;
        Scene->Selection.Append(Ships[9]);
        if (TDevice* d = Ships[17]->Devices.First)
            d->Enabled = 0;
    }

    // The section read into a fresh scene for the same universe ships; the input error's text, or "".
    std::string ReadFresh(const std::string& text)
    {
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        for (UShip* u : UShips)
            ModelessShip(u);
        cScriptObject::SetLoading(true);
        const std::string error = scene_section::Read(*Scene, text);
        cScriptObject::SetLoading(false);
        return error;
    }
    std::string Written()
    {
        return scene_section::Written(*Scene, ulvax::test::ScratchDir("ship_block_runs") / "section.txt");
    }

    std::vector<UShip*> UShips;
    std::vector<TShip*> Ships;
};

// Where the n-th ship block of the section begins (the ships' variables first, then their states).
size_t BlockStart(const std::string& text, int n)
{
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = text.find("\n\tTSHIP ", at + 1);
        if (at == std::string::npos)
            return at;
    }
    return at + 1;
}

}  // namespace

TEST_F(ShipBlockRuns, TheStatesReadOnThePoolGiveTheBattleTheUsualReadGives)
{
    if (parallel::Runners() < 2)
        GTEST_SKIP() << "one processor: every block is read the usual way";
    const std::string first = Written();
    ASSERT_GT(first.size(), size_t(32) << 10) << "a section too small for the pool";

    const uint64_t before = tsave::ShipBlocksReadOnThePool();
    ASSERT_EQ(ReadFresh(first), "");
    // Every state block but the selected ship's, the one with a device read as off, and the last
    // (which the section's own lines follow) came from the pool.
    EXPECT_EQ(tsave::ShipBlocksReadOnThePool() - before, uint64_t(ShipCount - 3));
    const std::string pooled = Written();
    EXPECT_EQ(pooled, first);

    uint64_t usualBefore = 0;
    {
        parallel::CallerOnly usual;
        usualBefore = tsave::ShipBlocksReadOnThePool();
        ASSERT_EQ(ReadFresh(first), "");
    }
    EXPECT_EQ(tsave::ShipBlocksReadOnThePool(), usualBefore);
    EXPECT_EQ(Written(), pooled);
}

TEST_F(ShipBlockRuns, AFaultIsReportedAsTheUsualReadReportsIt)
{
    if (parallel::Runners() < 2)
        GTEST_SKIP() << "one processor: every block is read the usual way";
    const std::string text = Written();
    // The ships' variables are blocks 0 .. ShipCount - 1, their states the blocks after.
    const size_t state20 = BlockStart(text, ShipCount + 20);
    const size_t state22 = BlockStart(text, ShipCount + 22);
    ASSERT_NE(state22, std::string::npos);
    const size_t line20 = text.find('\n', state20) + 1;  // the line after the block's first
    const size_t line22 = text.find('\n', state22) + 1;
    const std::string commentOpen = "\t\t/* a comment";
    auto inserted = [&](size_t at, const std::string& what) { return text.substr(0, at) + what + text.substr(at); };
    char unknownShip[64];
    std::snprintf(unknownShip, sizeof unknownShip, "\t\tTargetedBy 0xF7654321\n");
    struct Case {
        std::string Text;
        const char* Fault;  // none: both reads end well, with the same battle
        bool FromThePool;  // the fault lies in a block the pool reads (and reads again the usual way)
    } cases[] = {
        // Lines of a block the pool reads, refused when read.
        {inserted(line20, "\t\tRBehRange 9\n"), "Invalid range", true},
        {inserted(line20, unknownShip), "Object not found", true},
        {inserted(line20, "\t\tSTATE\n\t\t\tDocking 0\n\t\t\tManeuver 0\n\t\tEND\n"), "Invalid maneuver ID", true},
        // A block that ends before its bytes do: the section's reader takes the next line.
        {inserted(line20, "\tEND\n\t\tSpeedFactor 2\n"), "Invalid keyword", false},
        // A string that runs on into the next blocks, and a comment that does (the ship reads the lines
        // after it, in the block after next, as its own: that block's devices are not the ship's).
        {inserted(line20, "\t\tPlayerCommand \"no such") + "\"", "Player command not found", false},
        {inserted(line20, commentOpen).insert(line22 + commentOpen.size(), "*/\n"), "Device not found", false},
        // A comment that holds what looks like the next block's start: the block is read whole.
        {inserted(line20, "\t\t/* a comment\n\tTSHIP 0xF0000001 */\n"), nullptr, false},
        // A device read as neither on nor off.
        {inserted(line20, "\t\tTDEVICE 0x00000000\n\t\t\tEnabled 2\n\t\tEND\n"), "No object", false},
        // A fault after the state blocks: its line is counted over the blocks read on the pool.
        {text.substr(0, text.rfind("RandomState")) + "RandomState x\nEND\n", "Not an integer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault ? c.Fault : "no fault");
        std::string usual, usualBattle;
        {
            parallel::CallerOnly caller;
            usual = ReadFresh(c.Text);
            usualBattle = usual.empty() ? Written() : "";
        }
        const uint64_t before = tsave::ShipBlocksReadOnThePool();
        const std::string pooled = ReadFresh(c.Text);
        if (c.Fault) {
            EXPECT_NE(usual.find(c.Fault), std::string::npos) << usual;
        } else {
            EXPECT_EQ(usual, "");
            EXPECT_EQ(pooled.empty() ? Written() : "", usualBattle);
        }
        EXPECT_EQ(pooled, usual);
        // The blocks before the faulty one came from the pool.
        if (c.FromThePool) {
            EXPECT_GE(tsave::ShipBlocksReadOnThePool() - before, uint64_t(20 - 10));
        }
    }

    // A ship that leaves the battle between the state blocks (a line the section's reader takes) is not
    // read on the pool afterwards: its block is the usual read's fault.
    {
        char escaped[64];
        std::snprintf(escaped, sizeof escaped, "\tEscapedShip 0x%08X\n", UShips[25]->Id());
        const std::string gone = text.substr(0, state20) + escaped + text.substr(state20);
        std::string usual;
        {
            parallel::CallerOnly caller;
            usual = ReadFresh(gone);
        }
        EXPECT_NE(usual.find("Object not found"), std::string::npos) << usual;
        EXPECT_EQ(ReadFresh(gone), usual);
    }

    // A keyword right behind a number ("2Selected" reads as 2, then the ship's selection) keeps its block
    // from the pool.
    const std::string hidden = inserted(line20, "\t\tSpeedFactor 2Selected\n");
    std::string usualBattle;
    {
        parallel::CallerOnly caller;
        ASSERT_EQ(ReadFresh(hidden), "");
        usualBattle = Written();
    }
    auto selected = [](const std::string& battle) {
        size_t count = 0;
        for (size_t at = battle.find("\tSelected"); at != std::string::npos; at = battle.find("\tSelected", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(selected(usualBattle), selected(text) + 1);
    const uint64_t before = tsave::ShipBlocksReadOnThePool();
    ASSERT_EQ(ReadFresh(hidden), "");
    EXPECT_LT(tsave::ShipBlocksReadOnThePool() - before, uint64_t(ShipCount - 3));
    EXPECT_EQ(Written(), usualBattle);
}
