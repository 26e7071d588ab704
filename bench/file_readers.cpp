// The text files' readers on a generated input of about a megabyte each, beside tokenizing the same
// bytes alone (which every reader needs anyway): script files of many rules with block texts and of a
// machine of many states, universe definitions, star-system entity sections, a mission, a text table
// and a folder of AI scripts. A reader whose lookups while reading grow with what it has read shows as
// a ratio far above the others and as more than a second per megabyte. Prints, for each reader, the
// input's size, the CPU seconds of reading and of tokenizing (the best of a few runs) and their ratio.
// Arguments: the input's size in megabytes (default 1), runs (default 3).
#define ULVAX_BENCH_OWN_MAIN

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "script/units/ai_scripts.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// A few definitions for the entity sections and the mission to name.
const char Definitions[] = "RACE 1 Name \"bn_race\" END\n"
                           "DEVICESLOTS 1 4 W 0 30 ; 5 8 S 0 40 ; DEVICESLOTS\n"
                           "DEVICETYPE 1 Name \"bn_gun\" Category 1 Sets 30 ; HPmax 10 MaxCount 3 DEVICETYPE\n"
                           "DEVICETYPE 3 Name \"bn_shield\" Category 2 Sets 40 ; Components 1 2 3 ; DEVICETYPE\n"
                           "SHIPCLASS 1 Name \"bn_small\" HPmax 100 Slots 30 40 ; SHIPCLASS\n"
                           "SHIPTYPE 10 Name \"bn_type\" Class 1 Devices 1 3 ; SHIPTYPE\n";
// Stands apart from Definitions because FreshUniverse reads it with ReadEntityList, after the
// definitions that its Race 1 refers to. The generated mission names bn_haven in its deflocation
// line and in every addlocation line, so the two texts must keep the same name.
const char Campaign[] = "LOCATION Name \"bn_haven\" Race 1 END\n";

// Counts the CPU time of the whole process, all threads together, so time spent blocked on the
// disk or waiting for a processor is left out. Only the difference of two calls means anything
// here.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The best of runs CPU times of work.
double Best(int runs, const std::function<void()>& work)
{
    // Starts above any real time, so the first run always replaces it. The least time is kept
    // because disturbance from the rest of the machine only adds to a run. With runs below 1 this
    // value itself would be returned, and main therefore keeps runs at 1 or more.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuSeconds();
        work();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

// Lines made by line(i) for i = 0, 1, ... until the text holds size bytes, between head and tail.
std::string Fill(size_t size, const std::string& head, const std::function<std::string(size_t)>& line,
                 const std::string& tail)
{
    std::string text = head;
    // The length is tested before a line is added, so no line is cut and the text may pass size by
    // less than one line. An AI script with size 512 gets ten lines of 37 bytes and four of 38,
    // which makes 522 bytes.
    for (size_t i = 0; text.size() + tail.size() < size; ++i)
        text += line(i);
    return text + tail;
}

// Owns the temporary folder, the pack that reads from it and the current universe. It also sets
// the globals PackChain and TheUniverse, so only one Bench may live at a time.
struct Bench {
    std::filesystem::path Dir;
    PackFile Pack;
    std::unique_ptr<Universe> U;

    Bench()
    {
        // The process id keeps two benchmarks running at once out of each other's folder.
        Dir = std::filesystem::temp_directory_path() / ("ulvax_bench_file_readers_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Dir.string() + "/";
        PackChain = &Pack;
        Write("defs.ini", Definitions);
        Write("campaign.ini", Campaign);
    }
    ~Bench()
    {
        // The universe is destroyed first, while TheUniverse and PackChain still point at live
        // objects. Left to the member destructors, it would go only after both were cleared.
        U.reset();
        TheUniverse = nullptr;
        PackChain = nullptr;
        // With an error code, remove_all reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    void Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = Dir / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any reader opens it. Binary mode keeps the byte count equal to the text's length.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The caller owns the file. The callers use the result without a test, so a name must have
    // been written before it is opened.
    std::unique_ptr<InFile> Open(const std::string& name)
    {
        return std::unique_ptr<InFile>(Pack.OpenFile(name.c_str(), nullptr, {.ReadWhole = true}));
    }

    // A fresh small universe: the definitions, a place, the story.
    void FreshUniverse()
    {
        // The old universe goes before the constants are cleared and the new one is made, so two
        // never exist side by side.
        U.reset();
        Constants::Clear();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->DefineConstants = true;
        U->LoadDefinitionFile("defs.ini");
        // The definitions are loaded before this because the place names Race 1. The temporary
        // file lives until the whole call has returned, so the reference passed stays valid during
        // the read.
        Universe::ReadEntityList(*Open("campaign.ini"), U.get(), nullptr, false);
        U->Story->Init();
        U->FinishLoading();
    }

    // Every token of the files.
    void Tokenize(const std::vector<std::string>& names)
    {
        char token[TokenBufferSize];
        for (const std::string& name : names) {
            // Opening belongs to the timed work here just as it does in the readers, so the ratio
            // compares like with like.
            std::unique_ptr<InFile> file = Open(name);
            for (;;) {
                const int32_t kind = file->ScanToken(token, sizeof token);
                if (kind == TokenEnd)
                    break;
                InFile* at = file->Innermost();
                // Such a scan leaves the position where the token started, and the next one would
                // stop at the same character forever. Stepping over one byte guarantees that the
                // loop reaches the end.
                if (kind == TokenOther && at->Pos == at->TokenStart)
                    ++at->Pos;  // a character that begins no token (":" of the script files)
            }
        }
    }
};

// Files gives both the size and the tokenizing baseline, so it has to list just what Read reads,
// or the ratio would compare different bytes.
struct Reader {
    const char* Name;
    std::vector<std::string> Files;  // what it reads, written before it runs
    std::function<void(Bench&)> Prepare;  // before each run, not timed
    std::function<void(Bench&)> Read;
};

}  // namespace

int main(int argc, char** argv)
{
    // Text that is no number gives 0 from atof and is raised to 0.01, which makes a size of 10,485
    // bytes. The number of runs is held to at least 1 in the same way.
    const double megabytes = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 1.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const size_t size = size_t(megabytes * double(1 << 20));
    RegisterScriptFunctions();
    // Declared before bench, so it is destroyed after it and outlasts every universe and script
    // made below.
    ScriptArgs globals('U');
    globals.PushScope();
    Bench bench;
    auto none = [](Bench&) {};
    std::vector<Reader> readers;

    // Each rule has an event name of its own, so a lookup that slows down with the number of names
    // shows here. For i = 5 the rule waits for e5, tests "U.a > 5" and adds 5 to U.x.
    bench.Write("rules.script", Fill(
                                    size, "",
                                    [](size_t i) {
                                        const std::string n = std::to_string(i);
                                        return "Rule Event e" + n + " Condition \"U.a > " + n +
                                               "\"\n    :Action\n        U.x := U.x + " + n + "\n    :end\nEND\n";
                                    },
                                    ""));
    // The script is local to the run, so there is nothing to prepare, and freeing it is timed too.
    readers.push_back({"script rules", {"rules.script"}, none, [](Bench& b) {
                           cScript script;
                           script.Read(*b.Open("rules.script"));
                       }});

    // One machine holds all the states: the head opens it and the tail closes it. In each line the
    // first END closes the rule and the second the state.
    bench.Write("machine.script", Fill(
                                      size, "machine \"m\"\n",
                                      [](size_t i) {
                                          return "State s" + std::to_string(i) +
                                                 " tick 1 Rule Event In Action \"U.y := 1\" END END\n";
                                      },
                                      "END\n"));
    readers.push_back({"script machine", {"machine.script"}, none, [](Bench& b) {
                           cScript script;
                           script.Read(*b.Open("machine.script"));
                       }});

    bench.Write("universe/defs_big.ini", Fill(
                                             size, Definitions,
                                             [](size_t i) {
                                                 const std::string n = std::to_string(i);
                                                 return "DIALOG Name \"d" + n + "\" Text \"Line " + n +
                                                        " of the dialogs.\" END\n";
                                             },
                                             ""));
    readers.push_back({"universe definitions",
                       {"universe/defs_big.ini"},
                       [](Bench&) {
                           // Both tables are static and outlive the universe of the previous run,
                           // so they are emptied by hand to let each run define the same names
                           // afresh.
                           Constants::Clear();
                           cDialogManager::ClearDefinitions();
                       },
                       [](Bench&) {
                           auto u = std::make_unique<Universe>();
                           TheUniverse = u.get();
                           u->DefineConstants = true;
                           u->LoadDefinitionFile("universe\\defs_big.ini");
                           // Cleared while u is still alive, so the global never points at a
                           // destroyed universe.
                           TheUniverse = nullptr;
                       }});

    // Ships nest in locations and NPCs in ships, hence three ENDs. The race, class and device
    // numbers are those of Definitions, which FreshUniverse loads first.
    bench.Write("systems/big.system", Fill(
                                          size, "",
                                          [](size_t i) {
                                              const std::string n = std::to_string(i);
                                              return "LOCATION Name \"l" + n + "\" Race 1\n  SHIP Name \"s" + n +
                                                     "\" Race 1 Class 1 Devices 1 3 ;\n    NPC Name \"c" + n +
                                                     "\" Rank 2 END\n  END\nEND\n";
                                          },
                                          ""));
    readers.push_back({"entity sections",
                       {"systems/big.system"},
                       [](Bench& b) { b.FreshUniverse(); },
                       [](Bench& b) {
                           Universe::ReadEntityList(*b.Open("systems/big.system"), b.U.get(), nullptr, false);
                           // Asks for the first child again each time, so the loop ends only
                           // because deleting an entity takes it off the list. The deletions count
                           // in the reading time.
                           while (UEntity* e = b.U->FirstChild())
                               delete e;
                       }});

    // A mission: a third objectives, a third locations added, a third rules.
    const std::string objectives = Fill(
        size / 3, "OBJECTIVES\n", [](size_t i) { return std::to_string(i + 1) + " \"Hold\"\n"; }, "END\n");
    // The same place is named each time, so this part measures repeated lookups of one name: at
    // one megabyte, 15,197 lines of 23 bytes.
    const std::string locations = Fill(
        size / 3, "", [](size_t) { return std::string("addlocation \"bn_haven\"\n"); }, "");
    const std::string rules = Fill(
        size / 3, "rules\n", [](size_t i) { return "Rule Event e" + std::to_string(i) + " Action \"M.x := 1\" END\n"; },
        "END\n");
    bench.Write("missions/big.mission",
                "Name \"m_bench\"\ndeflocation \"bn_haven\"\n" + objectives + locations + rules + "END\n");
    readers.push_back({"mission",
                       {"missions/big.mission"},
                       [](Bench& b) { b.FreshUniverse(); },
                       [](Bench& b) {
                           std::unique_ptr<InFile> f = b.Open("missions/big.mission");
                           // FreshUniverse left this on for the definitions; the mission is read
                           // with it off.
                           b.U->DefineConstants = false;
                           auto mission = std::make_unique<UMission>(*b.U);
                           mission->Reset();
                           mission->Id = 5;
                           // The slot takes over the pointer, so nothing here frees the mission.
                           // The index matches the Id set above.
                           b.U->Missions[5] = mission.release();
                           b.U->Missions[5]->ReadHeader(*f);
                           b.U->Missions[5]->Load(false);
                       }});

    bench.Write("texts/big.txt", Fill(
                                     size, "",
                                     [](size_t i) {
                                         const std::string n = std::to_string(i);
                                         return "TEXT \"t" + n + "\" 0 \"The text of entry " + n + ".\" END\n";
                                     },
                                     ""));
    // The table is global, so without clearing it a second run would load the same keys into a
    // full table.
    readers.push_back({"text table",
                       {"texts/big.txt"},
                       [](Bench&) { TextTable.Clear(); },
                       [](Bench&) { TextTable.Load("texts\\big.txt", 0, true); }});

    // The AI's library: files of about 512 bytes.
    std::vector<std::string> tactics;
    // Counts real lengths, not 512 a file: at one megabyte, files of 522 bytes make 2,009 of them.
    for (size_t written = 0; written < size;) {
        const std::string name = "universe/tactics/aitactics/t" + std::to_string(tactics.size()) + ".tactic";
        const std::string text = Fill(
            512, "", [](size_t i) { return "Rule Event go" + std::to_string(i) + " Action \"U.a := 1\" END\n"; }, "");
        bench.Write(name, text);
        tactics.push_back(name);
        written += text.size();
    }
    // LoadAIScripts is given no names, so the list serves only the size and the tokenizing.
    readers.push_back({"AI script library", tactics, [](Bench&) { FreeAIScripts(); }, [](Bench&) { LoadAIScripts(); }});

    std::printf("%-22s %9s %10s %12s %7s %9s\n", "reader", "MB", "read s", "tokenize s", "ratio", "read s/MB");
    for (Reader& r : readers) {
        uintmax_t bytes = 0;
        for (const std::string& name : r.Files)
            bytes += std::filesystem::file_size(bench.Dir / name);
        const double tokenize = Best(runs, [&] { bench.Tokenize(r.Files); });
        double read = 1e30;
        for (int i = 0; i < runs; ++i) {
            r.Prepare(bench);
            // Best gets a single run at a time so that Prepare can go before each one outside the
            // timing; the least is therefore kept here.
            read = std::min(read, Best(1, [&] { r.Read(bench); }));
        }
        // Uses the size on disk, since Fill may pass the size asked for.
        const double mb = double(bytes) / double(1 << 20);
        std::printf("%-22s %9.2f %10.3f %12.3f %7.1f %9.3f\n", r.Name, mb, read, tokenize, read / tokenize, read / mb);
        std::fflush(stdout);
    }
    // These globals are emptied while bench and its pack still exist.
    FreeAIScripts();
    TextTable.Clear();
    return 0;
}
