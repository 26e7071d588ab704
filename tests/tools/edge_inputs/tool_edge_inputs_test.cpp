// Every modder tool, run as built (with the sanitizers in the test build), on the edge inputs a modder
// can give: an empty file, a file of one byte, a missing file, a folder where a file is expected, a
// file where a folder is expected and an output in a folder that does not exist. Each run ends with its
// exit code and, when it fails, one line on stderr that names the tool and says why; a failed run
// leaves nothing behind (no half file, no temporary file); no run reports a sanitizer error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "support/test_paths.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace tool_test;

// Every path below folder, relative to it, sorted.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The inputs every case may name, made once: {empty}, {one}, {missing}, {folder}, and a valid input of
// each kind ({png}, {compressed}, {pack}, {list}, {font}).
class ToolEdgeInputs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Inputs = new fs::path(ulvax::test::ScratchDir("tool_edge_inputs"));
        const fs::path& in = *Inputs;
        Spit(in / "empty", "");
        Spit(in / "one", "x");
        fs::create_directories(in / "folder");
        fs::copy_file(ulvax::test::SourceDir() / "data" / "textures" / "__inscription__.png", in / "image.png");
        {
            OutFile out;
            ASSERT_TRUE(out.OpenWrite((in / "compressed").c_str(), nullptr, {.Compressed = true}));
            out.Write("compressed text", 15);
            ASSERT_TRUE(out.Close());
        }
        Spit(in / "pack_source" / "empty.txt", "");
        Spit(in / "pack_source" / "one.txt", "1");
        ASSERT_EQ(RunTool("ulvax-pack", "create " + Q(in / "mod.dat") + " " + Q(in / "pack_source"), in / "pack").Code,
                  0);
        Spit(in / "gui.txt", "# one picture\nGUI/Test_Panel 8 4 panel normal\n");
    }
    static void TearDownTestSuite()
    {
        delete Inputs;
        Inputs = nullptr;
    }
    static fs::path* Inputs;
};

fs::path* ToolEdgeInputs::Inputs = nullptr;

struct Case {
    std::string Tool;  // the program's name without "ulvax-"
    std::string Args;  // with the placeholders below
    int Code;  // the exit code
    std::string Says;  // a part of the line on stderr (failures)
    std::vector<std::string> Writes;  // what a successful run leaves in its folder {out}
};

// Placeholders: {empty} {one} {missing} {folder} {png} {compressed} {pack} {list} {font} are inputs;
// {out} is the case's own empty folder, {blocker} a file in it where a folder or a file's folder is
// expected, {nowhere} a folder in it that does not exist.
std::string Expand(std::string args, const fs::path& in, const fs::path& out)
{
    const std::pair<std::string, fs::path> names[] = {
        {"{empty}", in / "empty"},      {"{one}", in / "one"},
        {"{missing}", in / "missing"},  {"{folder}", in / "folder"},
        {"{png}", in / "image.png"},    {"{compressed}", in / "compressed"},
        {"{pack}", in / "mod.dat"},     {"{list}", in / "gui.txt"},
        {"{font}", ULVAX_TEST_FONT},    {"{out}", out},
        {"{blocker}", out / "blocker"}, {"{nowhere}", out / "nowhere"},
    };
    for (const auto& [name, path] : names)
        for (size_t at; (at = args.find(name)) != std::string::npos;)
            args.replace(at, name.size(), Q(path));
    return args;
}

TEST_F(ToolEdgeInputs, EachToolEndsWithItsCodeAndOneLineAndLeavesNoHalfFile)
{
    const Case cases[] = {
        // The pack's compressed files: an empty or one-byte file compresses; what is not a compressed
        // file does not decompress.
        {"pack", "compress {empty} {out}/c", 0, "", {"c"}},
        {"pack", "compress {one} {out}/c --title T", 0, "", {"c"}},
        {"pack", "compress {missing} {out}/c", 1, "no such file", {}},
        {"pack", "compress {folder} {out}/c", 1, "is a folder", {}},
        {"pack", "compress {one} {nowhere}/c", 1, "does not exist", {}},
        {"pack", "compress {one} {out}", 1, "is a folder", {}},
        {"pack", "decompress {empty} {out}/d", 1, "as a compressed file", {}},
        {"pack", "decompress {one} {out}/d", 1, "as a compressed file", {}},
        {"pack", "decompress {missing} {out}/d", 1, "no such file", {}},
        {"pack", "decompress {folder} {out}/d", 1, "is a folder", {}},
        {"pack", "decompress {compressed} {nowhere}/d", 1, "does not exist", {}},
        {"pack", "decompress {compressed} {out}", 1, "is a folder", {}},
        {"pack", "decompress {compressed} {out}/d", 0, "", {"d"}},
        // Packs: a pack of files of none and one byte; what is not a pack does not list.
        {"pack", "create {out}/p.dat {empty}", 1, "not a folder", {}},
        {"pack", "create {out}/p.dat {missing}", 1, "no such folder", {}},
        {"pack", "create {nowhere}/p.dat {folder}", 1, "does not exist", {}},
        {"pack", "list {empty}", 1, "cannot open the pack", {}},
        {"pack", "list {one}", 1, "cannot open the pack", {}},
        {"pack", "list {missing}", 1, "no such file", {}},
        {"pack", "list {folder}", 1, "is a folder", {}},
        {"pack", "extract {one} one.txt {out}/e", 1, "cannot open the pack", {}},
        {"pack", "extract {pack} one.txt {nowhere}/e", 1, "does not exist", {}},
        {"pack", "extract {pack} empty.txt {out}/e", 0, "", {"e"}},
        // Textures from images.
        {"tex", "{empty} {out}/t.tex", 1, "cannot read", {}},
        {"tex", "{one} {out}/t.tex", 1, "cannot read", {}},
        {"tex", "{missing} {out}/t.tex", 1, "no such file", {}},
        {"tex", "{folder} {out}/t.tex", 1, "is a folder", {}},
        {"tex", "{png} {nowhere}/t.tex", 1, "does not exist", {}},
        {"tex", "{png} {out}", 1, "is a folder", {}},
        {"tex", "-x {missing} {png} {out}/t.tex", 1, "no such file", {}},
        {"tex", "-x {folder} {png} {out}/t.tex", 1, "is a folder", {}},
        {"tex", "-x {empty} {png} {out}/t.tex", 0, "", {"t.tex"}},
        // Meshes: files that are no meshes are refused; the models are built into a new folder.
        {"msh", "check {empty}", 1, "refused", {}},
        {"msh", "check {one}", 1, "refused", {}},
        {"msh", "check {missing}", 1, "no such file", {}},
        {"msh", "check {folder}", 1, "is a folder", {}},
        {"msh", "build {blocker}", 1, "is a file, not a folder", {}},
        {"msh", "build {blocker}/meshes", 1, "is a file, not a folder", {}},
        // Fonts.
        {"fontbake", "{out}/f small={empty}:16", 1, "cannot read the font", {}},
        {"fontbake", "{out}/f small={one}:16", 1, "cannot read the font", {}},
        {"fontbake", "{out}/f small={missing}:16", 1, "no such file", {}},
        {"fontbake", "{out}/f small={folder}:16", 1, "is a folder", {}},
        {"fontbake", "{blocker} small={font}:16", 1, "is a file, not a folder", {}},
        {"fontbake", "{out}/new/fonts small={font}:16", 0, "", {"new", "new/fonts", "new/fonts/small.tex"}},
        // The generators that write a folder of files, each refused a file where the folder goes.
        {"skytex", "{blocker}", 1, "is a file, not a folder", {}},
        {"flaretex", "{blocker}/fx", 1, "is a file, not a folder", {}},
        {"planettex", "{blocker}", 1, "is a file, not a folder", {}},
        {"soundgen", "{blocker}/sounds", 1, "is a file, not a folder", {}},
        // The star systems' skies: a system file is named by a file.
        {"bggen", "{out} {missing}", 1, "no such file", {}},
        {"bggen", "{out} {folder}", 1, "is a folder", {}},
        {"bggen", "{blocker} {one}", 1, "is a file, not a folder", {}},
        {"bggen",
         "{out}/new {empty}",
         0,
         "",
         {"new", "new/universe", "new/universe/systems", "new/universe/systems/empty.bg"}},
        // The galaxy model and the movie: one file each.
        {"galaxygen", "{nowhere}/galaxy.cos", 1, "does not exist", {}},
        {"galaxygen", "{out}", 1, "is a folder", {}},
        {"galaxygen", "{out}/galaxy.cos", 0, "", {"galaxy.cos"}},
        {"clipgen", "{nowhere}/movie.dat", 1, "does not exist", {}},
        {"clipgen", "{blocker}/movie.dat", 1, "is not a folder", {}},
        {"clipgen", "{out}", 1, "is a folder", {}},
        // The GUI's pictures from their list.
        {"guitex", "{empty} {out}/gui", 1, "names no picture", {}},
        {"guitex", "{one} {out}/gui", 1, "line 1", {}},
        {"guitex", "{missing} {out}/gui", 1, "no such file", {}},
        {"guitex", "{folder} {out}/gui", 1, "is a folder", {}},
        {"guitex", "{list} {blocker}", 1, "is a file, not a folder", {}},
        {"guitex", "{list} {out}/new/gui", 0, "", {"new", "new/gui", "new/gui/gui", "new/gui/gui/test_panel.tex"}},
    };
    const fs::path& in = *Inputs;
    const std::vector<std::string> inputs = Listing(in);
    int number = 0;
    for (const Case& c : cases) {
        const fs::path out = ulvax::test::ScratchDir("tool_edge_case_" + std::to_string(number++));
        const bool blocked = c.Args.find("{blocker}") != std::string::npos;
        if (blocked)
            Spit(out / "blocker", "a file where a folder is expected");
        const std::string args = Expand(c.Args, in, out);
        SCOPED_TRACE("ulvax-" + c.Tool + " " + args);
        const ToolRun run = RunTool("ulvax-" + c.Tool, args, out);
        const std::string& err = run.Err;
        EXPECT_EQ(run.Code, c.Code) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        std::vector<std::string> left = Listing(out);
        if (blocked)
            left.erase(std::find(left.begin(), left.end(), "blocker"));
        if (c.Code == 0) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(left, c.Writes);
        } else {
            // One line: the tool's name, then why.
            EXPECT_EQ(err.rfind("ulvax-" + c.Tool + ": ", 0), 0u) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
            EXPECT_NE(err.find(c.Says), std::string::npos) << err;
            EXPECT_EQ(left, std::vector<std::string>{}) << "a failed run leaves nothing behind";
        }
        EXPECT_EQ(Listing(in), inputs) << "the inputs stay as they were";
    }
}

// What the successful runs above wrote holds what it should: an empty file compresses to a block of
// no text (a 12-byte header and the stored flag word), which decompresses to nothing again, and an
// empty entry extracts to an empty file.
TEST_F(ToolEdgeInputs, EmptyFilesGoThroughThePackToolWhole)
{
    const fs::path& in = *Inputs;
    const fs::path out = ulvax::test::ScratchDir("tool_edge_empty");
    const auto pack = [&](const std::string& args) { return RunTool("ulvax-pack", args, out / "std").Code; };
    ASSERT_EQ(pack("compress " + Q(in / "empty") + " " + Q(out / "c")), 0);
    const std::string header("\x42\x42\x42\x42\0\0\0\0\4\0\0\0\1\0\0\0", 16);
    EXPECT_EQ(Slurp(out / "c"), header);
    ASSERT_EQ(pack("decompress " + Q(out / "c") + " " + Q(out / "d")), 0);
    EXPECT_TRUE(fs::is_regular_file(out / "d"));
    EXPECT_EQ(Slurp(out / "d"), "");
    ASSERT_EQ(pack("compress " + Q(in / "one") + " " + Q(out / "c1")), 0);
    ASSERT_EQ(pack("decompress " + Q(out / "c1") + " " + Q(out / "d1")), 0);
    EXPECT_EQ(Slurp(out / "d1"), "x");
    ASSERT_EQ(pack("extract " + Q(in / "mod.dat") + " empty.txt " + Q(out / "e")), 0);
    EXPECT_TRUE(fs::is_regular_file(out / "e"));
    EXPECT_EQ(Slurp(out / "e"), "");
}

}  // namespace
