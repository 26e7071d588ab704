// Every reader of a folder of the data set takes one listing through the pack chain: a loose copy of
// one of the folder's packed files, unchanged or changed, under its own name or in other letters, is
// listed once, where the packed file was, and is the file a look-up of the listed path opens. The text,
// dialog, story and command folders listed the copy and the packed file both, and both look-ups opened
// the copy: every start stopped at "Duplicate text ID" and its like.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/folder_walk.h"
#include "basic/files/pack_file.h"
#include "files_fixture.h"
#include "platform/system/folder_names.h"
#include "support/test_paths.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

std::string ReadWhole(PackFile& chain, const std::string& path, bool& onDisk)
{
    std::unique_ptr<InFile> file(chain.OpenFile(path.c_str(), nullptr, {.ReadWhole = true}));
    if (!file)
        return "(none)";
    onDisk = file->OnDisk;
    return std::string(file->Data.get(), file->Size);
}

std::string Upper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

TEST(DataSetListings, ALooseCopyOfAFileOfEveryReadersFolderReplacesThePackedOne)
{
    const fs::path app = ulvax::test::ScratchDir("data_set_listings");
    const fs::path pack = ulvax::test::BinaryDir() / "bin" / BasePackName;
    ASSERT_TRUE(fs::exists(pack));
    std::error_code ec;
    fs::create_hard_link(pack, app / BasePackName, ec);
    if (ec)
        fs::copy_file(pack, app / BasePackName);
    PackFile* previous = PackChain;
    PackFile* chain = OpenDataPacks((app.string() + "/").c_str(), "");
    const struct {
        const char* folder;
        const char* extension;
    } readers[] = {
        {"universe\\texts\\systexts\\", ".ini"},
        {"universe\\texts\\texts\\", ".ini"},
        {"universe\\texts\\dialogs\\", ".ini"},
        {"universe\\story\\objects\\", ".sobj"},
        {"universe\\story\\rules\\", ".rules"},
        {"universe\\systems\\", ".system"},
        {"universe\\ulvaxii\\", ".ulvax"},
        {"universe\\tactics\\aitactics\\", ".tactic"},
        {"universe\\tactics\\commands\\", ".command"},
        {"universe\\tactics\\subroutines\\", ".ini"},
        {"universe\\strategy\\subroutines\\", ".ini"},
        {"universe\\multiplayer\\", ".mpgame"},
        {"gui\\containers\\", ".cont"},
        {"universe\\missions\\", ".mission"},
        {"universe\\engine\\particles\\", ".prt"},
        {"gui\\", ".gui"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.folder);
        const std::vector<std::string> packed = FolderFiles(reader.folder, reader.extension);
        ASSERT_FALSE(packed.empty());
        const std::string& path = packed[packed.size() / 2];
        bool onDisk = true;
        const std::string original = ReadWhole(*chain, path, onDisk);
        ASSERT_FALSE(onDisk);
        std::string disk = path.substr(0, path.find_last_of('\\') + 1);
        for (char& c : disk)
            if (c == '\\')
                c = '/';
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        const struct {
            const char* what;
            std::string name, text;
        } copies[] = {
            {"unchanged", name, original},
            {"changed, in capitals", Upper(name), original + "\r\n// a modder's change\r\n"},
            {"empty", name, ""},
        };
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.what);
            const fs::path loose = app / disk / copy.name;
            WriteText(loose, copy.text);
            std::vector<std::string> expected = packed;
            expected[packed.size() / 2] = reader.folder + copy.name;
            const std::vector<std::string> listed = FolderFiles(reader.folder, reader.extension);
            EXPECT_EQ(listed, expected);
            bool opened = false;
            EXPECT_EQ(ReadWhole(*chain, reader.folder + copy.name, opened), copy.text);
            EXPECT_TRUE(opened);
            fs::remove(loose);
        }
        EXPECT_EQ(FolderFiles(reader.folder, reader.extension), packed);
    }
    CloseDataPacks();
    PackChain = previous;
}

}  // namespace
