// Copies of the data's files cut short (an editor that saved half, a copy broken off). Each row is a
// file of one of the folders the start reads, read by that folder's reader the way the start reads
// it (and a mission or a network game as the battle that plays it reads the rest). Cut inside its last
// block three ways (the block's END removed, a string left open, a name or value cut), each is an input
// error that names the copy and the line where the open block (or the string) began: none is read as a
// shorter file. Cut between blocks, or without the END that only closes the file's own level, the
// copy is a good file and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "engine/fx/particle_manager.h"
#include "game/network/game_definitions.h"
#include "game/network/server.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "script/core/script.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<InFile> OpenGameFile(const std::string& path)
{
    return std::unique_ptr<InFile>(PackChain->OpenFile(path.c_str(), nullptr, {.ReadWhole = true}));
}

// The folders' readers, each given the copy's game path.
void ReadTexts(const std::string& path)
{
    cTextTable table;
    table.Load(path.c_str(), 0, true);
}

void ReadDefinitions(const std::string& path)
{
    cDialogManager::ClearDefinitions();  // the data set's own dialogs were read with the universe
    TheUniverse->LoadDefinitionFile(path.c_str());
}

void ReadStoryObjects(const std::string& path)
{
    UEntity depot;
    depot.InitKind();
    Universe::ReadEntityList(*OpenGameFile(path), &depot, nullptr, false);
}

void ReadScript(const std::string& path)
{
    cScript script;
    script.LoadFile(path.c_str());
}

void ReadObjectFile(const std::string& path) { Universe::LoadObjectFile(path.c_str()); }

// The start reads a mission's header; the battle that plays it reads its body and its entities. The
// copy's mission goes again afterwards (the data set's own stays).
void ReadMission(const std::string& path)
{
    std::vector<UMission*> before(std::begin(TheUniverse->Missions), std::end(TheUniverse->Missions));
    struct Forget {
        std::vector<UMission*>& Before;
        ~Forget()
        {
            for (size_t slot = 0; slot < Before.size(); ++slot)
                if (TheUniverse->Missions[slot] != Before[slot]) {
                    delete TheUniverse->Missions[slot];
                    TheUniverse->Missions[slot] = Before[slot];
                }
        }
    } forget{before};
    TheUniverse->LoadDefinitionFile(path.c_str());
    for (size_t slot = 0; slot < before.size(); ++slot)
        if (UMission* copy = TheUniverse->Missions[slot]; copy && copy != before[slot]) {
            copy->Load(false);
            copy->LoadEntities();
        }
}

// The start reads a network game's block; the host that starts it reads its mission, whose errors
// come back as their report.
void ReadNetworkGame(const std::string& path)
{
    ServerInfo entry;
    if (!ReadServerInfo(*OpenGameFile(path), entry))
        throw files_test::InputErrorThrown("(no MULTIPLAYER block)");
    std::string error;
    std::unique_ptr<UMission> mission = UMission::LoadNetGame(*TheUniverse, path, entry.MissionPosition, &error);
    if (!mission)
        throw files_test::InputErrorThrown(error);
}

void ReadContainer(const std::string& path)
{
    GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
    delete GcContainer::LoadPredefined(&desktop, "cut", path.c_str(), nullptr);
}

void ReadPage(const std::string& path)
{
    GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
    delete GcPage::Load(&desktop, path.substr(0, path.rfind('.')).c_str(), nullptr);
}

void ReadParticles(const std::string& path)
{
    ParticleManager particles;
    particles.ReadFile(*OpenGameFile(path));
}

// A story object file of its own: the data set's is the campaign's, whose crew the universe holds.
const char* const StoryObjects = "// Objects for the story's depot.\r\n"
                                 "NAVPOINT\r\n"
                                 "\tName \"Cut Beacon\"\r\n"
                                 "\tRadius 60\r\n"
                                 "END\r\n"
                                 "NAVPOINT\r\n"
                                 "\tName \"Cut Marker\"\r\n"
                                 "\tRadius 40\r\n"
                                 "\tDetectionLevel 2\r\n"
                                 "END\r\n";

struct Folder {
    const char* File;  // its game path (the data set's file, or Text's)
    void (*Read)(const std::string& path);
    int ClosingEnd;  // the END of the last block, counted from the file's end (2: the file's own END follows)
    const char* Opener;  // the word that opens the file's blocks (at the start of a line, not indented)
    const char* NameCut = nullptr;  // the text up to a cut inside a name or value, and the word opening its block
    const char* NameCutBlock = nullptr;
    const char* Text = nullptr;  // the file's text, when it is not the data set's file
};

const Folder Folders[] = {
    {"universe/texts/texts/definitions.ini", ReadTexts, 1, "TEXT"},
    {"universe/texts/systexts/system.ini", ReadTexts, 1, "TEXT"},
    {"universe/texts/dialogs/ember_clash.ini", ReadDefinitions, 1, "DIALOG"},
    {"universe/story/objects/cut_probe.sobj", ReadStoryObjects, 1, "NAVPOINT", nullptr, nullptr, StoryObjects},
    {"universe/story/rules/campaign.rules", ReadScript, 1, "Rule", "Rule Event MissionQu", "Rule"},
    {"universe/systems/ayl.system", ReadObjectFile, 1, "CELESTIAL", "SemiMajorAxis 0.", "SPYPROBE"},
    {"universe/ulvaxii/weave.ulvax", ReadObjectFile, 1, "GATE"},
    {"universe/tactics/aitactics/hold_line.tactic", ReadScript, 1, "machine", "State engag", "State"},
    {"universe/tactics/commands/hunt.command", ReadScript, 1, "Rule", "Event ClearComm", "Rule"},
    {"universe/tactics/subroutines/counters.ini", ReadScript, 1, "Rule", "Event Hea", "Rule"},
    {"universe/strategy/subroutines/calendar.ini", ReadScript, 1, "Rule", "Event DayT", "Rule"},
    {"universe/multiplayer/cinder_melee.mpgame", ReadNetworkGame, 1, "rules", "Rule Event MeleeRef", "Rule"},
    {"gui/containers/location_icon.cont", ReadContainer, 1, "KeyFrame", "MsgTra", "ICON"},
    {"universe/missions/gunnery_drill.mission", ReadMission, 2, "entities", "Rule Event DrillTi", "Rule"},
    {"universe/engine/particles/debris.prt", ReadParticles, 1, "PARTICLE"},
    {"gui/Title.gui", ReadPage, 1, "LINE", "Align le", "Column"},
    {"universe/main.ini", ReadDefinitions, 1, "MAINMENU", "mpser", "MAINMENU"},
};

// A token of a file as the tokenizer finds it.
struct Token {
    uint32_t Start = 0, End = 0;
    int32_t Kind = TokenEnd;
    std::string Text;
};

std::vector<Token> TokensOf(const std::string& text)
{
    std::unique_ptr<InFile> f = MemoryInFile("scan", text);
    std::vector<Token> tokens;
    char buffer[TokenBufferSize];
    for (;;) {
        Token t;
        t.Kind = f->ScanToken(buffer, sizeof buffer);
        if (t.Kind == TokenEnd)
            return tokens;
        if (t.Kind == TokenOther && f->Pos == f->TokenStart)
            ++f->Pos;  // a ':' of ":Action"
        t.Start = f->TokenStart;
        t.End = f->Pos;
        t.Text = buffer;
        tokens.push_back(t);
    }
}

int LineAt(const std::string& text, size_t position)
{
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(position), '\n'));
}

bool IsWord(const Token& t, const char* word) { return t.Kind == TokenIdent && strcasecmp(t.Text.c_str(), word) == 0; }

// The last token that is the word and begins before the position; with lineStart, only a word that
// begins its line, not indented (a block of the file's own level).
const Token* LastWordBefore(const std::string& text, const std::vector<Token>& tokens, const char* word,
                            size_t position, bool lineStart = false)
{
    const Token* found = nullptr;
    for (const Token& t : tokens)
        if (t.Start < position && IsWord(t, word) && (!lineStart || t.Start == 0 || text[t.Start - 1] == '\n'))
            found = &t;
    return found;
}

struct Cut {
    std::string What;
    std::string Text;
    std::string Expected;  // what the report says; empty: the copy reads
};

std::vector<Cut> CutsOf(const Folder& folder, const std::string& text)
{
    const std::vector<Token> tokens = TokensOf(text);
    std::vector<const Token*> ends;
    for (const Token& t : tokens)
        if (IsWord(t, "END"))
            ends.push_back(&t);
    EXPECT_GE(int(ends.size()), folder.ClosingEnd);
    if (int(ends.size()) < folder.ClosingEnd)
        return {};
    const Token& closing = *ends[ends.size() - size_t(folder.ClosingEnd)];
    const Token* opener = LastWordBefore(text, tokens, folder.Opener, closing.Start, true);
    EXPECT_NE(opener, nullptr) << folder.Opener;
    if (!opener)
        return {};
    const auto blockAt = [&](int line) { return "the block begun at line " + std::to_string(line) + " has no"; };
    std::vector<Cut> cuts;
    cuts.push_back(
        {"without its last block's END", text.substr(0, closing.Start), blockAt(LineAt(text, opener->Start))});
    const Token* string = nullptr;
    for (const Token& t : tokens)
        if (t.Kind == TokenString && t.End <= closing.Start && t.End - t.Start > 2)
            string = &t;
    EXPECT_NE(string, nullptr);
    if (string)
        cuts.push_back({"a string left open", text.substr(0, string->Start + 1 + (string->End - string->Start - 2) / 2),
                        "the string begun at line " + std::to_string(LineAt(text, string->Start)) + " is not closed"});
    if (folder.NameCut) {
        const size_t at = text.rfind(folder.NameCut);
        EXPECT_NE(at, std::string::npos) << folder.NameCut;
        const size_t end = at + std::strlen(folder.NameCut);
        if (const Token* block = LastWordBefore(text, tokens, folder.NameCutBlock, end);
            at != std::string::npos && block)
            cuts.push_back({"a name or value cut", text.substr(0, end), blockAt(LineAt(text, block->Start))});
    }
    // Good copies: cut between blocks (before the last one's line), and without the END that closes
    // only the file's own level.
    cuts.push_back({"between blocks", text.substr(0, opener->Start), ""});
    if (folder.ClosingEnd > 1)
        cuts.push_back({"without the file's own END", text.substr(0, ends.back()->Start), ""});
    return cuts;
}

std::string GamePath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class CutDataFiles : public ::testing::TestWithParam<Folder> {
protected:
    CutDataFiles()
    {
        // The data set's universe, as the start loads it: the places, definitions and objects that the
        // files name.
        Constants::Clear();
        StartUpScripts();
        World = std::make_unique<Universe>();
        TheUniverse = World.get();
        DataSetChain data;
        files_test::CatchInputErrors catcher;
        FixedRockSizes rocks;
        try {
            Loaded = World->Load();
        } catch (const files_test::InputErrorThrown& e) {
            ADD_FAILURE() << e.what();
        }
    }
    ~CutDataFiles() override
    {
        World.reset();
        TheUniverse = nullptr;
        Constants::Clear();
    }

    // The report of reading the text as a copy of the folder's file; "" when it reads.
    std::string ReportOf(const Folder& folder, const std::string& text)
    {
        files_test::LooseChain copy("cut_data_files");
        copy.Write(folder.File, text);
        files_test::CatchInputErrors catcher;
        try {
            folder.Read(GamePath(folder.File));
        } catch (const files_test::InputErrorThrown& e) {
            return e.what();
        }
        return "";
    }

    std::unique_ptr<Universe> World;
    bool Loaded = false;
};

std::string ReadDataSetFile(const char* path)
{
    std::ifstream in(ulvax::test::SourceDir() / "data" / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_P(CutDataFiles, AreRefusedNamingWhereTheOpenBlockBegan)
{
    ASSERT_TRUE(Loaded);
    const Folder& folder = GetParam();
    const std::string whole = folder.Text ? folder.Text : ReadDataSetFile(folder.File);
    ASSERT_FALSE(whole.empty()) << folder.File;
    EXPECT_EQ(ReportOf(folder, whole), "") << "the whole file reads";
    for (const Cut& cut : CutsOf(folder, whole)) {
        SCOPED_TRACE(cut.What + ": ..." + cut.Text.substr(cut.Text.size() - std::min<size_t>(cut.Text.size(), 60)));
        const std::string report = ReportOf(folder, cut.Text);
        if (cut.Expected.empty()) {
            EXPECT_EQ(report, "");
            continue;
        }
        EXPECT_EQ(report.rfind("File: " + GamePath(folder.File) + "\nLine: ", 0), 0u) << report;
        EXPECT_NE(report.find("Description: Unexpected end of file: " + cut.Expected), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFolder, CutDataFiles, ::testing::ValuesIn(Folders),
                         [](const ::testing::TestParamInfo<Folder>& info) {
                             std::string name = fs::path(info.param.File).stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name + "_" + std::to_string(info.index);
                         });
