// The work a page or container file makes is bounded by its read budget, not only the number of its
// components: a polygon weighs its corners, a button its caption and picture, a grid its lines, a
// portrait its static noise; the container files read at start share one whole budget. And the steps
// that grew with the square of a file's size are linear: a regular polygon's normals, its
// triangulation made again only when its outline changes, a child joining a container of many, a
// message reaching every component of a page. Work is counted (GcWorkCount), never timed.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "basic/files/input_whole.h"
#include "gui/components/dpolygon.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_mesh.h"
#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_work_count.h"
#include "gui_fixture.h"

using namespace gui_test;

namespace {

// A page of count copies of a component block (one a line, after the page's header line).
std::string PageOf(const std::string& block, int count)
{
    std::string text = "0 0 1024 768\n";
    for (int i = 0; i < count; ++i)
        text += block + "\n";
    return text;
}

GcWorkCount Work() { return GcWorkCount::Get(); }

}  // namespace

class ReadWorkTest : public GuiTest { };

// Each kind's weight, and the line of the first component that passes the budget: with every
// component weighing one, none of these pages would be refused.
TEST_F(ReadWorkTest, KindsWeighTheWorkTheyMakeAndPagesPastTheBudgetAreRefusedAtTheirLine)
{
    const struct {
        const char* what;
        std::string block;
        int count;
        int line;  // of the input error
    } pages[] = {
        // A polygon of 4096 corners weighs 4097: the second one passes the budget.
        {"polygons of 4096 corners", "POLY \"p\" 100 100 10 10 NAngle 4096 50 END", 100, 3},
        // Caption and picture: three components each, 2731 x 3 = 8193.
        {"buttons with caption and picture", "BUTTON \"b\" 0 0 40 20 Title \"t\" State 0 1 1 1 1 \"a\" END", 2731,
         2732},
        // 1 + (4000 + 4000 + 2) / 16 = 501 each: the seventeenth passes.
        {"grids of 4000 lines", "GRID \"g\" 0 0 1000 700 Dimensions 4000 4000 END", 20, 18},
        // A portrait keeps a grid mesh of about 16 KB: 1 + 32 = 33 each, the 249th passes.
        {"portraits", "NPC \"n\" 0 0 64 64 END", 300, 250},
        // And its static noise, 128 x 128 texels: 33 + 64 = 97 each, the 85th passes.
        {"portraits with static", "NPC \"n\" 0 0 64 64 Efx 1 END", 200, 86},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        const std::string report = ErrorOf(PageOf(p.block, p.count));
        EXPECT_NE(report.find("More than 8192 components in one page or container"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: " + std::to_string(p.line) + "\n"), std::string::npos) << report;
    }

    // Within the budget the weights are what the pages were charged.
    GcPage* page = LoadPage("weights", "0 0 1024 768\n"
                                       "POLY \"poly\" 0 0 10 10 NAngle 4096 50 END\n"
                                       "POLY \"points\" 0 0 10 10 Point 0 0 Point 5 0 Point 0 5 END\n"
                                       "BUTTON \"button\" 0 0 40 20 Title \"t\" State 0 1 1 1 1 \"a\" END\n"
                                       "BUTTON \"plain\" 0 0 40 20 END\n"
                                       "GRID \"grid\" 0 0 100 100 Dimensions 12 10 END\n"
                                       "GRID \"none\" 0 0 100 100 Dimensions 4001 10 END\n");
    ASSERT_NE(page, nullptr);
    const struct {
        const char* name;
        int64_t weight;
    } weights[] = {{"poly", 4097}, {"points", 4}, {"button", 3}, {"plain", 1}, {"grid", 2}, {"none", 1}};
    for (const auto& w : weights) {
        const GcComponent* c = page->Find(w.name);
        ASSERT_NE(c, nullptr) << w.name;
        EXPECT_EQ(c->Weight(), w.weight) << w.name;
    }
    // Portraits are made only with a drawing device: what a copy of one is charged.
    GcNpc portrait(nullptr), noisy(nullptr);
    noisy.Settings.Efx = 1;
    EXPECT_EQ(portrait.Weight(), 33);
    EXPECT_EQ(noisy.Weight(), 97);
}

// A regular polygon's normals are computed once for all its points, and its triangles are made once
// and again only when its outline changes, not whenever it moves or turns.
TEST_F(ReadWorkTest, APolygonComputesItsNormalsOnceAndItsTrianglesOnlyWhenItsOutlineChanges)
{
    const GcWorkCount before = Work();
    GcPage* page = ShowPage("poly", "0 0 1024 768\n"
                                    "POLY \"p\" 300 300 10 10 NAngle 4096 50 END\n");
    ASSERT_NE(page, nullptr);
    auto* poly = static_cast<GcPolygon*>(page->Find("p"));
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->Polygon->Points.size(), 4096u);
    EXPECT_EQ(Work().NormalsComputed - before.NormalsComputed, 4096u);
    EXPECT_EQ(Work().IndexBuilds - before.IndexBuilds, 1u);
    // The fill of a regular outline is a fan: no inside tests.
    EXPECT_EQ(Work().InsideTests - before.InsideTests, 0u);
    EXPECT_EQ(poly->Polygon->PartCount[0], 3 * (4096 - 2));
    const auto ears = poly->Polygon->Indices();

    // Moved, recoloured and run for a while: the vertices follow, the triangles stay.
    const GcWorkCount shown = Work();
    const float x = poly->Polygon->Points[0].Tx;
    for (int frame = 0; frame < 20; ++frame) {
        page->Move(1.0f, 0.0f);
        page->SetMulColor(ColorF{1, 1, 1, 1.0f - 0.01f * float(frame)});
        Desktop->Update(0.1f);
    }
    EXPECT_FLOAT_EQ(poly->Polygon->Points[0].Tx, x + 20.0f);
    EXPECT_EQ(Work().IndexBuilds, shown.IndexBuilds);
    EXPECT_EQ(Work().InsideTests, shown.InsideTests);
    EXPECT_EQ(Work().NormalsComputed, shown.NormalsComputed);
    EXPECT_EQ(poly->Polygon->Indices(), ears);

    // A changed outline is triangulated again: without its fill only the rings are joined.
    poly->Polygon->Fill = false;
    poly->MarkDirty();
    Desktop->Update(0.1f);
    EXPECT_EQ(Work().IndexBuilds, shown.IndexBuilds + 1);
    EXPECT_EQ(poly->Polygon->PartCount[0], 0);
    EXPECT_EQ(poly->Polygon->PartCount[1], 6 * 4096);
}

// A regular polygon of 4096 corners is triangulated in steps linear in its corners at every radius:
// a fan where its area shows, nothing where its area is below the least normal float or a corner is
// not finite. (Clipping ears off such an outline tested every point for every ear; at radii of about
// 1e-42 to 1e-25 the float products underflowed and each ear cost the square of the corners.)
TEST(PolygonWork, ARegularPolygonOfAnyRadiusIsTriangulatedInLinearSteps)
{
    constexpr int32_t corners = 4096;
    const struct {
        float radius;
        bool drawn;
    } cases[] = {
        {300.0f, true},  {50.0f, true},    {-50.0f, true},   {1.0f, true},    {1e30f, true},   {1e-18f, true},
        {1e-20f, false}, {1e-25f, false},  {1e-30f, false},  {1e-38f, false}, {1e-42f, false}, {1e-45f, false},
        {0.0f, false},   {-1e-45f, false}, {3.4e38f, false},  // corners beyond the float range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        DPolygon p(nullptr);
        ASSERT_TRUE(p.Init());
        p.MakeRegular(corners, c.radius, -360.0f / (4.0f * float(corners)));
        ASSERT_EQ(p.Points.size(), size_t(corners));
        p.Transform(1, 1, 0, 0, 0, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
        const GcWorkCount before = Work();
        p.Build(true);
        EXPECT_EQ(Work().InsideTests - before.InsideTests, 0u);
        EXPECT_LE(Work().TriangulationSteps - before.TriangulationSteps, 3u * corners);
        if (c.drawn) {
            EXPECT_EQ(p.PartCount[0], 3 * (corners - 2));
            EXPECT_EQ(p.PartCount[1], 6 * corners);
            EXPECT_EQ(p.Indices().size(), size_t(3 * (corners - 2) + 3 * 6 * corners));
        } else {
            EXPECT_TRUE(p.Indices().empty());
            EXPECT_EQ(p.PartCount[0] + p.PartCount[1] + p.PartCount[2] + p.PartCount[3], 0);
        }
    }
}

// Destroying a page of 1000 buttons, each naming the 32 buttons before it in its radio group, lets go
// of each of the groups' entries in a step or two: before, every button destroyed looked through the
// group of every button still alive.
TEST_F(ReadWorkTest, RadioGroupsAreLeftInStepsLinearInTheirEntries)
{
    std::string text = "0 0 1024 768\n";
    uint64_t entries = 0;
    for (int i = 0; i < 1000; ++i) {
        text += "BUTTON \"b" + std::to_string(i) + "\" " + std::to_string(i % 900) + " " +
                std::to_string(i / 900 * 20) + " 10 10";
        for (int k = 1; k <= 32 && k <= i; ++k, ++entries)
            text += " Radio \"b" + std::to_string(i - k) + "\"";
        text += " END\n";
    }
    const GcWorkCount before = Work();
    GcPage* page = LoadPage("radio", text);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Work().RadioSteps - before.RadioSteps, entries);
    auto* last = static_cast<GcButton*>(page->Find("b999"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->RadioMembers().size(), 32u);

    // One member destroyed: the groups that named it forget it, the others keep theirs.
    auto* gone = static_cast<GcButton*>(page->Find("b998"));
    page->Remove(gone);
    delete gone;
    const std::vector<GcButton*> members = last->RadioMembers();
    ASSERT_EQ(members.size(), 31u);
    EXPECT_EQ(members.front(), page->Find("b997"));
    EXPECT_EQ(members.back(), page->Find("b967"));
    // A button whose only member is gone has no group left.
    auto* second = static_cast<GcButton*>(page->Find("b1"));
    auto* first = static_cast<GcButton*>(page->Find("b0"));
    page->Remove(first);
    delete first;
    EXPECT_TRUE(second->RadioMembers().empty());

    const GcWorkCount whole = Work();
    Page.reset();
    EXPECT_LE(Work().RadioSteps - whole.RadioSteps, 2 * entries);
}

// Twenty small files each copy a container of 8000 children: every file is within its own budget, but
// together they pass the whole budget of the start, which refuses the file that passes it. Reading
// the large container looks at its siblings a logarithmic number of times per child, not at all of them.
TEST_F(ReadWorkTest, ContainerFilesReadAtStartShareOneBudgetAndChildrenJoinWithoutARescan)
{
    std::string big = "0 0 1000 700\n";
    for (int i = 0; i < 8000; ++i)
        big += "RECT \"r" + std::to_string(i) + "\" " + std::to_string(i % 1000) + " " + std::to_string(i / 1000 * 10) +
               " 5 5 Z " + std::to_string(i % 7) + " END\n";
    Chain.Write("gui\\containers\\aaa_big.cont", big);
    {
        GcDesktop alone(nullptr, nullptr, 1024, 768, 32);
        const GcWorkCount before = Work();
        ASSERT_TRUE(alone.Init());
        EXPECT_LE(Work().SiblingsScanned - before.SiblingsScanned, 8000u * 16u);
        const GcContainer* c = alone.FindContainer("aaa_big");
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Children.size(), 8000u);
        // Sorted by Z, and among equal Z the later child first; the extent covers them all.
        EXPECT_STREQ(c->Children.front()->Name, "r7994");
        EXPECT_STREQ(c->Children.back()->Name, "r6");
        for (size_t i = 1; i < c->Children.size(); ++i)
            ASSERT_LE(c->Children[i - 1]->Z, c->Children[i]->Z) << i;
        EXPECT_EQ(c->ContentWidth, 1004);
        EXPECT_EQ(c->ContentHeight, 75);
    }

    for (int i = 0; i < 20; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "gui\\containers\\b%04d.cont", i);
        Chain.Write(name, "0 0 1 1\nCONTAINER \"c\" 0 0 1 1 PreDefined \"aaa_big\"\n");
    }
    files_test::CatchInputErrors catcher;
    std::string report;
    try {
        Desktop->Init();
    } catch (const files_test::InputErrorThrown& e) {
        report = e.what();
    }
    // 8001 for the large file, 8003 for each copy: the fourth copy passes 32768.
    EXPECT_NE(report.find("More than 32768 components in the containers read at start"), std::string::npos) << report;
    EXPECT_NE(report.find("b0003.cont"), std::string::npos) << report;
    EXPECT_NE(report.find("Line: 2\n"), std::string::npos) << report;
    EXPECT_NE(Desktop->FindContainer("b0002"), nullptr);
    EXPECT_EQ(Desktop->FindContainer("b0003"), nullptr);
}

// Forty container files of two lines each include one file of nearly 16 MB: every file is within its
// own bounds, but what they pull in together passes the whole of the start at the fifth, which is
// refused at its include (the file after it is never read).
TEST_F(ReadWorkTest, ContainerFilesReadAtStartIncludeWithinOneWhole)
{
    Chain.Write("gui\\big.inc", "// " + std::string((size_t(16) << 20) - 4096, 'x') + "\n");
    for (int i = 0; i < 40; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "gui\\containers\\c%04d.cont", i);
        Chain.Write(name, "0 0 1 1\n#include \"gui\\\\big.inc\"\n");
    }
    files_test::CatchInputErrors catcher;
    std::string report;
    try {
        Desktop->Init();
    } catch (const files_test::InputErrorThrown& e) {
        report = e.what();
    }
    EXPECT_EQ(report, "File: gui\\containers\\c0004.cont\nLine: 2\n\n#include >>>\"gui\\\\big.inc\"<<<\n\n"
                      "Description: More than 64 MB in the containers read at start and their includes");
    EXPECT_NE(Desktop->FindContainer("c0003"), nullptr);
    EXPECT_EQ(Desktop->FindContainer("c0004"), nullptr);
    EXPECT_EQ(PackChain->OpenFileCount, 0u);
}

// The container folder's walk lists each folder once: two or three links to "." and one to ".." made
// 2^16 and 3^16 listings of it (hours before the first frame, each container loaded once per path).
// A link to a file or folder outside the data and a FIFO are not read (the FIFO would block the start);
// a folder named like a container file is walked as a folder.
TEST_F(ReadWorkTest, TheContainerFoldersLinksListEachFolderOnceAndNothingOutside)
{
    namespace fs = std::filesystem;
    const fs::path containers = Chain.Dir / "gui" / "containers";
    Chain.Write("gui\\containers\\one.cont", "0 0 1 1\n");
    Chain.Write("gui\\containers\\d.cont\\two.cont", "0 0 1 1\n");
    const fs::path outside = Chain.Dir.parent_path() / "outside";
    files_test::WriteText(outside / "secret.cont", "outside_secret 0 0 1 1\n");
    fs::create_symlink(outside / "secret.cont", containers / "secret.cont");
    fs::create_directory_symlink(outside, containers / "outdir");
    fs::create_directory_symlink("/", containers / "root");
    ASSERT_EQ(::mkfifo((containers / "fifo.cont").c_str(), 0600), 0);
    fs::create_directory_symlink("..", containers / "up");
    for (int links = 1; links <= 3; ++links) {
        fs::create_directory_symlink(".", containers / ("l" + std::to_string(links)));
        if (links == 1)
            continue;
        SCOPED_TRACE(std::to_string(links) + " links to \".\"");
        GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
        files_test::CatchInputErrors catcher;
        InputWhole start;
        ASSERT_TRUE(desktop.Init());
        // The container folder, d.cont and gui (through "up"), each once.
        EXPECT_EQ(start.Folders.Used, 3);
        EXPECT_EQ(start.Bytes.Used, 16) << "two files of 8 bytes";
        EXPECT_NE(desktop.FindContainer("one"), nullptr);
        EXPECT_NE(desktop.FindContainer("d.cont\\two"), nullptr);
        for (const char* never : {"l1\\one", "l2\\one", "up\\containers\\one", "secret", "outdir\\secret", "fifo"})
            EXPECT_EQ(desktop.FindContainer(never), nullptr) << never;
    }
}

// Loose container files of portraits take nearly all of the start's whole; a small container file of
// the data set's pack, read after them, passes it by a little. The error names the loose file that used
// the whole up, at its last component, not the data set's file (with each portrait weighing one, as
// they did, none of this was refused).
TEST_F(ReadWorkTest, PastTheStartsWholeTheLooseFileThatUsedItUpIsNamed)
{
    std::string portraits = "0 0 1024 768\n";
    for (int i = 0; i < 248; ++i)
        portraits += "NPC \"n" + std::to_string(i) + "\" " + std::to_string(i) + " 0 64 64 END\n";
    for (int i = 0; i < 4; ++i)
        Chain.Write("gui\\containers\\n" + std::to_string(i) + ".cont", portraits);
    std::string small = "0 0 1 1\n";
    for (int i = 0; i < 40; ++i)
        small += "RECT \"r\" 0 0 1 1 END\n";
    using files_test::Folder;
    files_test::WriteBytes(Chain.Dir / "data.dat",
                           files_test::BuildPack(Folder(
                               "", {Folder("gui", {Folder("containers", {files_test::File("small.cont", small)})})})));
    PackFile data;
    ASSERT_TRUE(data.Open((Chain.Dir / "data.dat").string().c_str(), "ulvax"));
    data.Folder = Chain.Dir.string();
    PackChain = &data;
    files_test::CatchInputErrors catcher;
    std::string report;
    try {
        Desktop->Init();
    } catch (const files_test::InputErrorThrown& e) {
        report = e.what();
    }
    PackChain = &Chain.Pack;
    // 4 x (1 + 248 x 33) = 32740; the small file's 28th rectangle passes 32768.
    EXPECT_EQ(report, "File: gui\\containers\\n3.cont\nLine: 249\n\n"
                      "NPC \"n247\" 247 0 64 64 >>>END<<<\n\n"
                      "Description: More than 32768 components in the containers read at start");
    EXPECT_EQ(data.OpenFileCount, 0u);
}

// A message reaches each of a page's 8000 edit boxes, and each box inside a container, with a
// constant number of steps.
TEST_F(ReadWorkTest, InputReachesEveryComponentOfALargePageInLinearSteps)
{
    const std::string text(127, 'x');
    std::string page = "0 0 1024 768\n";
    for (int i = 0; i < 8000; ++i)
        page += "EDITBOX \"e" + std::to_string(i) + "\" " + std::to_string(i % 900) + " " +
                std::to_string(i / 900 * 30) + " 100 20 Text \"" + text + "\" END\n";
    ASSERT_NE(ShowPage("edits", page), nullptr);
    std::string inner = "0 0 1024 768\nCONTAINER \"c\" 0 0 1024 768\n";
    for (int i = 0; i < 4000; ++i)
        inner += "EDITBOX \"e\" " + std::to_string(i % 900) + " 0 100 20 END\n";
    Chain.Write("gui\\inner.gui", inner + "END\n");
    std::unique_ptr<GcPage> second(GcPage::Load(Desktop.get(), "gui\\inner", &Screen));
    ASSERT_NE(second, nullptr);
    second->ShowAll();
    second->Show();
    Desktop->Update(0.0f);

    const GcWorkCount before = Work();
    for (int i = 0; i < 9; ++i)
        MoveTo(10 + i * 50, 10 + i * 30);
    Send(256, 'A');
    Send(258, 'a');
    // Eleven messages to 12,001 components each (the second page's container counts once on the page);
    // the pointer's entering the container sends it its pick notice as well, which it passes on.
    EXPECT_LE(Work().InputSteps - before.InputSteps, 2u * 11u * 12001u);
}

TEST(GcGrid, OffsetsSaturateLikeTheOtherFloatConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int32_t out;
    } cases[] = {
        {12.7f, 12},       {-12.7f, -12}, {3.0e9f, INT32_MAX},        {-3.0e9f, INT32_MIN},       {inf, INT32_MAX},
        {-inf, INT32_MIN}, {nan, 0},      {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN}};
    GcGrid grid(nullptr);
    for (const auto& c : cases) {
        grid.SetOffset(c.in, c.in);
        EXPECT_EQ(grid.OffsetX, c.out) << c.in;
        EXPECT_EQ(grid.OffsetY, c.out) << c.in;
    }
}

// Eight tiny include files, each including the next four times: a file that includes the first pulls
// in 4^7 files. What one file may pull in through its includes is bounded, so a page and a container
// file read at start that include the first are input errors, not a start that never ends.
TEST_F(ReadWorkTest, IncludeFanOutFromAPageOrAContainerFileIsAnInputError)
{
    for (int k = 0; k < 8; ++k) {
        std::string text = "// leaf\n";
        if (k < 7) {
            const std::string line = "#include \"gui\\\\i" + std::to_string(k + 1) + ".inc\"\n";
            text = line + line + line + line;
        }
        Chain.Write("gui\\i" + std::to_string(k) + ".inc", text);
    }
    const std::string report = ErrorOf("0 0 100 100\n#include \"gui\\\\i0.inc\"\nRECT \"r\" 0 0 1 1 END\n");
    EXPECT_NE(report.find("Line: "), std::string::npos) << report;
    EXPECT_NE(report.find(".inc"), std::string::npos) << report;

    Chain.Write("gui\\containers\\bomb.cont", "0 0 1 1\n#include \"gui\\\\i0.inc\"\n");
    files_test::CatchInputErrors catcher;
    std::string start;
    try {
        Desktop->Init();
    } catch (const files_test::InputErrorThrown& e) {
        start = e.what();
    }
    EXPECT_NE(start.find("Line: "), std::string::npos) << start;
    EXPECT_NE(start.find(".inc"), std::string::npos) << start;
}

// Buttons find their radio group's members through a name index made once while the page finishes
// loading: it finds what a deep search finds (without regard to case, inside containers and windows,
// the first of a name in the page's order).
TEST_F(ReadWorkTest, RadioGroupsFindTheirMembersAsADeepSearchDoes)
{
    GcPage* page =
        LoadPage("radio", "0 0 1024 768\n"
                          "BUTTON \"a\" 0 0 10 10 Radio \"INNER\" Radio \"dup\" Radio \"framed\" Radio \"none\" END\n"
                          "CONTAINER \"c\" 0 0 100 100\n"
                          "  BUTTON \"inner\" 0 0 10 10 END\n"
                          "  BUTTON \"dup\" 0 20 10 10 END\n"
                          "END\n"
                          "BOUNDER \"w\" 200 0 100 100 Contains BUTTON \"framed\" 0 0 10 10 END END END\n"
                          "BUTTON \"dup\" 0 40 10 10 END\n");
    ASSERT_NE(page, nullptr);
    auto* a = static_cast<GcButton*>(page->Find("a"));
    ASSERT_NE(a, nullptr);
    auto* c = static_cast<GcContainer*>(page->Find("c"));
    ASSERT_NE(c, nullptr);
    const std::vector<GcButton*> group = a->RadioMembers();
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0], c->Find("inner"));
    EXPECT_EQ(group[1], c->Find("dup"));
    EXPECT_EQ(group[2], page->FindDeep("framed"));
    EXPECT_NE(page->FindDeep("framed"), nullptr);
    // After loading, a deep search walks the page again.
    EXPECT_EQ(page->FindDeep("DUP"), c->Find("dup"));
}
