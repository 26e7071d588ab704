// ulvax-pack, run as built: packs it writes open through the pack chain, entries extract to their
// bytes, compressed files round-trip with OutFile, and failures give an exit code and one line.
// Also the data pack the build makes: start-up opens it and reads our constants from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "support/test_paths.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace tool_test;

// Runs the pack tool as a child process and judges it by its exit code, its two output streams and
// the files it leaves. Tool captures the streams under "std" in the test's scratch folder and
// removes them before it returns, so calls within one test go one after another. Packs the tool
// writes are opened with PackFile, and compressed files cross in both directions with OutFile, so
// tool and library must agree on the formats. The last test runs no tool: it opens the pack in the
// build's bin folder as start-up does.
ToolRun Tool(const fs::path& scratch, const std::string& args) { return RunTool("ulvax-pack", args, scratch / "std"); }

TEST(PackTool, CreateListAndExtract)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_tool_create");
    const fs::path src = dir / "src";
    std::string big;
    // 31 is odd, so the bytes run through all 256 values, zero and line ends included, before
    // repeating; i = 9 gives 279, which is stored as 23. Text-mode handling or a stop at a zero
    // byte would show.
    for (int i = 0; i < 5000; ++i)
        big += char(i * 31);
    Spit(src / "universe" / "Consts.ini", "Speed 3\r\n");
    Spit(src / "universe" / "engine" / "efx.ini", "EFX 1\r\nEND\r\n");
    Spit(src / "textures" / "big.bin", big);
    // The leading dot must keep this file out of the pack; the lookup after the loop expects null
    // for it.
    Spit(src / ".hidden", "not packed");
    // A file of no bytes still has to become an entry: opening it must give an object with Size 0,
    // not null.
    Spit(src / "empty.txt", "");
    const fs::path pack = dir / "mod.dat";

    ToolRun r = Tool(dir, "create " + Q(pack) + " " + Q(src));
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    // The pack opens through the chain (title "ulvax") and every file reads back.
    PackFile chain;
    ASSERT_TRUE(chain.Open(pack.string().c_str(), "ulvax"));
    // Folder names a directory the test does not make, so the contents below can only come from
    // the pack.
    chain.Folder = (dir / "no-loose-files").string();
    // The names differ in case from those on disk (Consts.ini, efx.ini) and use backslashes, so
    // lookup has to ignore case and the tool has to store folders the way the chain asks for them.
    for (auto [name, content] : {std::pair<std::string, std::string>{"UNIVERSE\\consts.ini", "Speed 3\r\n"},
                                 {"universe\\engine\\EFX.INI", "EFX 1\r\nEND\r\n"},
                                 {"textures\\big.bin", big},
                                 {"empty.txt", ""}}) {
        std::unique_ptr<InFile> f(chain.OpenFile(name.c_str(), nullptr, {.ReadWhole = true}));
        ASSERT_TRUE(f) << name;
        // Built from pointer and size, because big.bin holds zero bytes that would end a C string
        // early.
        EXPECT_EQ(std::string(f->Data.get(), f->Size), content) << name;
    }
    EXPECT_EQ(chain.OpenFile(".hidden", nullptr, {.ReadWhole = true}), nullptr);

    r = Tool(dir, "list " + Q(pack));
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The size is right-aligned in ten columns, with two spaces before the path.
    EXPECT_NE(r.Out.find("      5000  textures\\big.bin\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("universe\\engine\\\n"), std::string::npos) << r.Out;
    // A missing "empty.txt" would give npos, the largest value, and fail here; "textures\\" is
    // known to be present from the size check above.
    EXPECT_LT(r.Out.find("empty.txt"), r.Out.find("textures\\")) << "sorted by name";

    // The entry is named with a forward slash and in another case, and both must be accepted on
    // the command line.
    r = Tool(dir, "extract " + Q(pack) + " textures/BIG.bin " + Q(dir / "big.out"));
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Slurp(dir / "big.out"), big);

    // Another title: the pack only opens with it.
    const fs::path titled = dir / "titled.dat";
    ASSERT_EQ(Tool(dir, "create " + Q(titled) + " " + Q(src) + " --title other").Code, 0);
    EXPECT_FALSE(PackFile().Open(titled.string().c_str(), "ulvax"));
    EXPECT_EQ(Tool(dir, "list " + Q(titled) + " --title other").Code, 0);
}

TEST(PackTool, CompressAndDecompress)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_tool_compress");
    std::string text;
    // Fifty different lines repeat 60 times: 10 of 26 bytes and 40 of 27 make 1340, so the text is
    // 80400 bytes and the compressed file must stay under 26800.
    for (int i = 0; i < 3000; ++i)
        text += "Line " + std::to_string(i % 50) + " of the saved game\r\n";
    Spit(dir / "in.txt", text);
    // A title goes together with scrambling: the round with --title needs Scrambled set in
    // OutFile, the one without needs it clear. Both rounds use the same file names.
    for (bool titled : {false, true}) {
        SCOPED_TRACE(titled);
        const std::string title = titled ? " --title SAVEGAME" : "";
        ToolRun r = Tool(dir, "compress " + Q(dir / "in.txt") + " " + Q(dir / "c.bin") + title);
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_LT(fs::file_size(dir / "c.bin"), text.size() / 3);
        // What the tool wrote reads with OutFile; what OutFile wrote the tool reads.
        OutFile in;
        ASSERT_TRUE(in.OpenRead((dir / "c.bin").string().c_str(), titled ? "SAVEGAME" : nullptr,
                                {.Scrambled = titled, .Compressed = true}));
        // Only what lies after Position is text; anything OpenRead has consumed before it must not
        // be counted.
        std::string back(in.Size - in.Position, 0);
        in.ReadBytes(back.data(), uint32_t(back.size()));
        EXPECT_EQ(back, text);
        OutFile w;
        ASSERT_TRUE(w.OpenWrite((dir / "w.bin").string().c_str(), titled ? "SAVEGAME" : nullptr,
                                {.Scrambled = titled, .Compressed = true}));
        w.Write(text.data(), uint32_t(text.size()));
        // The writer is closed before another process reads the file, so nothing can still wait in
        // its buffers.
        ASSERT_TRUE(w.Close());
        r = Tool(dir, "decompress " + Q(dir / "w.bin") + " " + Q(dir / "out.txt") + title);
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(Slurp(dir / "out.txt"), text);
    }
    // w.bin is left from the last round, which wrote it with the title SAVEGAME, so the title
    // alone is wrong here.
    ToolRun r = Tool(dir, "decompress " + Q(dir / "w.bin") + " " + Q(dir / "x.txt") + " --title WRONG");
    EXPECT_EQ(r.Code, 1);
}

// A source file that cannot be read fails the creation and leaves an existing pack as it was (the
// part already written is thrown away), with no temporary beside it.
TEST(PackTool, AFailedCreationKeepsTheOldPack)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_tool_keep");
    Spit(dir / "src" / "a.txt", "first file");
    // The pack gets a folder of its own, away from the sources and the captured output, so that
    // the count at the end sees only what creation leaves beside it.
    fs::create_directories(dir / "out");
    ASSERT_EQ(Tool(dir, "create " + Q(dir / "out" / "p.dat") + " " + Q(dir / "src")).Code, 0);
    const std::string before = Slurp(dir / "out" / "p.dat");
    // Slurp gives an empty string for a file it cannot open, so without this check a pack missing
    // both times would compare equal.
    ASSERT_FALSE(before.empty());
    // A file that lists as a regular file but cannot be opened for reading, even by the superuser: a
    // write-only attribute of the kernel; otherwise a file without read permission.
    const fs::path unreadable = "/sys/bus/pci/rescan";
    std::error_code ec;
    // With an error code the call returns false for a missing path instead of throwing, and
    // systems without this file take the other branch.
    if (fs::is_regular_file(unreadable, ec) && !std::ifstream(unreadable)) {
        fs::create_symlink(unreadable, dir / "src" / "z.bin");
    } else {
        Spit(dir / "src" / "z.bin", "secret");
        fs::permissions(dir / "src" / "z.bin", fs::perms::none);
        // The superuser can read the file in spite of its permissions, and then there is no
        // failure to provoke.
        if (std::ifstream(dir / "src" / "z.bin"))
            GTEST_SKIP() << "no file here that cannot be read";
    }
    // Sorts before z.bin, so with files taken in name order there are 50000 bytes to pack before
    // the unreadable one is met.
    Spit(dir / "src" / "b.txt", std::string(50000, 'b'));
    ToolRun r = Tool(dir, "create " + Q(dir / "out" / "p.dat") + " " + Q(dir / "src"));
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("cannot read"), std::string::npos) << r.Err;
    EXPECT_EQ(Slurp(dir / "out" / "p.dat"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST(PackTool, FailuresGiveACodeAndOneLine)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_tool_fail");
    Spit(dir / "junk.dat", "this is not a pack");
    Spit(dir / "src" / "a.txt", "a");
    // A good pack, so that extracting "nothing.txt" below fails for the missing entry and not for
    // the pack.
    ASSERT_EQ(Tool(dir, "create " + Q(dir / "p.dat") + " " + Q(dir / "src")).Code, 0);
    // Code 2 answers a command line that makes no sense: no command, an unknown one, a missing
    // operand or an option without its value. Code 1 answers a well-formed command whose work
    // fails.
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"", 2},
        {"frobnicate x", 2},
        {"list", 2},
        {"list --title", 2},
        {"list " + Q(dir / "missing.dat"), 1},
        {"list " + Q(dir / "junk.dat"), 1},
        {"extract " + Q(dir / "p.dat") + " nothing.txt " + Q(dir / "o"), 1},
        {"create " + Q(dir / "q.dat") + " " + Q(dir / "no-such-folder"), 1},
        {"compress " + Q(dir / "missing.txt") + " " + Q(dir / "o"), 1},
        {"decompress " + Q(dir / "junk.dat") + " " + Q(dir / "o"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolRun r = Tool(dir, c.args);
        EXPECT_EQ(r.Code, c.code);
        // Has to come before the line check: for an empty string size() - 1 wraps to npos, which
        // is also what find returns, and silence would pass as one line.
        ASSERT_FALSE(r.Err.empty());
        // The first line break being the last character means there is exactly one line, and that
        // it is ended.
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
    }
}

TEST(DataPack, StartUpOpensTheBuiltPackAndReadsOurConstants)
{
    const fs::path bin = ulvax::test::BinaryDir() / "bin";
    ASSERT_TRUE(fs::exists(bin / "ulvax_00.dat"));
    PackFile* chain = OpenDataPacks((bin.string() + "/").c_str(), "");
    ASSERT_NE(chain, nullptr);
    // A chain that is not null does not yet prove that a pack was found, so Empty is checked as
    // well.
    EXPECT_FALSE(chain->Empty) << "the pack opened";
    // Finding the node shows that the constants file is in the pack itself, before LoadFile asks
    // for it by the same name.
    PackDirNode* consts = PackDirNode::Find(chain, "universe\\consts.ini");
    ASSERT_NE(consts, nullptr);
    Constants::LoadFile("universe\\consts.ini");
    float v = 0;
    EXPECT_TRUE(Constants::Find("Kilometre", v));
    EXPECT_EQ(v, 1000.0f);
    EXPECT_TRUE(Constants::Find("difficulty_hard", v));
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(PackDirNode::Find(chain, "CMakeLists.txt"), nullptr) << "build files stay out of the pack";
    EXPECT_EQ(PackDirNode::Find(chain, "pack.cmake"), nullptr);
    CloseDataPacks();
}

}  // namespace
