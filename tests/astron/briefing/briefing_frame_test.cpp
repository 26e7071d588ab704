// The data set's briefing as it plays: its timeline as the file lays it out, and a frame of it
// drawn over a checker pattern on the offscreen device, compared with a reference image that was
// checked by eye (boxes with titles, justified text and the logo picture, pointers, the ring, the
// curved arrow, the noise and the scan lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "astron/briefing/brief_box.h"
#include "astron/briefing/briefing.h"
#include "basic/core/log.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"
#include "engine/movie/mesh_view.h"
#include "engine/scene/mesh_object.h"
#include "script/text/dialog_manager.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The device of the drawing tests in a larger window, so that the briefing's texts can be read, and
// the built data pack behind the pack chain.
class BriefingFrameTest : public DeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxBriefingTest", DefaultWindowProcedure);
        Window = SystemWindow::Create("UlvaxBriefingTest", "briefing test", WindowStyle::Overlapped, 0, 0, kWidth,
                                      kHeight, false);
        ASSERT_NE(Window, nullptr);
        CloseDataPacks();
        const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        PackChain = new PackFile;
        ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, kWidth, kHeight, DM_WINDOW, true);
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 64 << 20;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        // The data set's universe: its star systems and the mission dialogs the boxes show.
        Constants::LoadFile("universe\\consts.ini");
        TheUniverse = new Universe();
        ASSERT_TRUE(TheUniverse->Load());
    }
    void TearDown() override
    {
        delete TheUniverse;
        TheUniverse = nullptr;
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        DeviceTest::TearDown();
        CloseDataPacks();
    }
};

TEST_F(BriefingFrameTest, TheDataSetsBriefingReadsAndPlaysItsTimeline)
{
    ABriefing b;
    ASSERT_TRUE(b.Init("tolvane_crossing"));
    ASSERT_EQ(b.LoadError, "");
    // Every kind of item is there.
    bool kinds[21] = {};
    for (const ATimelineItem* item : b.Items)
        kinds[item->Kind] = true;
    for (int kind : {1, 2, 3, 4, 5, 6, 10, 11, 12, 13})
        EXPECT_TRUE(kinds[kind]) << "kind " << kind;
    // The orders box reads for its 185 characters, but the Close ends it with the next box.
    const auto* orders = static_cast<const ABoxItem*>(b.Items[4]);
    ASSERT_EQ(orders->Kind, BriefItemBox);
    EXPECT_FLOAT_EQ(orders->Start, 3.0f);
    EXPECT_FLOAT_EQ(orders->End, 13.0f);
    EXPECT_FALSE(orders->TextCut);
    // Titles and texts are the mission dialogs they name, in upper case.
    EXPECT_EQ(orders->TitleText, "CONCORD FLEET ORDERS");
    EXPECT_EQ(orders->DisplayText.rfind("CAPTAIN, THE SUPPLY CONVOY", 0), 0u);
    EXPECT_EQ(orders->LineCount, 3);
    // The pickets box shows the ship of the picket wing turning above its text.
    const ABoxItem* pickets = nullptr;
    for (const ATimelineItem* item : b.Items)
        if (item->Kind == BriefItemBox && static_cast<const ABoxItem*>(item)->TitleId == "brf_tolvane_pickets_t")
            pickets = static_cast<const ABoxItem*>(item);
    ASSERT_NE(pickets, nullptr);
    ASSERT_NE(pickets->Model, nullptr);
    EXPECT_NE(pickets->Model->Object, nullptr);
    EXPECT_FLOAT_EQ(pickets->BoxBottom, 740.0f);
    EXPECT_FLOAT_EQ(b.EndTime, 21.0f);
    b.ClockRunning = true;
    for (int i = 0; i < 220 && !b.Finished; ++i)
        b.Update(0.1f);
    EXPECT_TRUE(b.Finished);
    EXPECT_FLOAT_EQ(b.Date, 3.0f);
    // The Ember Claw has reached the station; it was hidden again at the end.
    auto* fleet = static_cast<ULocation*>(TheUniverse->FindObjectByName("Ember Claw"));
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(fleet->Parent(), TheUniverse->FindObjectByName("Bastion Kest"));
    EXPECT_TRUE(fleet->BriefingHidden);
    b.Done();
    EXPECT_FALSE(fleet->BriefingHidden);
}

TEST_F(BriefingFrameTest, AFrameOfTheDataSetsBriefing)
{
    SeedRandom(20);
    ABriefing b;
    ASSERT_TRUE(b.Init("tolvane_crossing"));
    b.ClockRunning = true;
    // Into the first part: the orders box has typed its text, the ring pulses, the arrow has slid in.
    for (int i = 0; i < 61; ++i)
        b.Update(0.1f);
    DTexture* checker = DTexture::CreateFromFile(Device, "test\\checker", 1);
    ASSERT_NE(checker, nullptr);
    BeginFrame(0xFF000000);
    Device->SetBlendMode(0);
    checker->Draw(0, 0, float(kWidth), float(kHeight), 0xFF606060);
    b.Render();
    EndFrame();
    int width = 0, height = 0;
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &width, &height);
    image.Width = width;
    image.Height = height;
    checker->Release();
    b.Done();
    EXPECT_EQ(ulvax::test::CompareWithReference(
                  ulvax::test::SourceDir() / "tests" / "astron" / "reference" / "briefing_frame.png", image, 24, 300),
              "");
}

}  // namespace

namespace {

TEST_F(BriefingFrameTest, BoxTextsOverTheirLimitsAreCutAndStillPrint)
{
    // A loose briefing beside the pack: a box too narrow for more than a word a line, with 150
    // words, and a text longer than the reader's token buffer.
    const auto dir = ulvax::test::ScratchDir("briefing_limits");
    PackChain->Folder = dir.string() + "/";
    std::string words;
    for (int i = 0; i < 150; ++i)
        words += "word" + std::to_string(i) + " ";
    std::string endless(3000, 'x');
    std::filesystem::create_directories(dir / "universe" / "story" / "briefings");
    std::ofstream(dir / "universe" / "story" / "briefings" / "limits.brief")
        << "BOX\nDur 2\nPos 10 10\nTo 40 700\nText \"" << words << "\"\nEND\n"
        << "BOX\nDur 2\nPos 10 10\nTo 600 700\nTitle \"" << endless << "\"\nText \"" << endless << "\"\nEND\n";
    ABriefing b;
    ASSERT_TRUE(b.Init("limits"));
    ASSERT_EQ(b.LoadError, "");
    const auto* narrow = static_cast<const ABoxItem*>(b.Items[0]);
    EXPECT_EQ(narrow->LineCount, ABoxItem::MaxLines);
    EXPECT_TRUE(narrow->TextCut);
    EXPECT_FLOAT_EQ(narrow->TextHeight, 100 * ABoxItem::LineHeight);
    const auto* longText = static_cast<const ABoxItem*>(b.Items[1]);
    EXPECT_EQ(longText->DisplayText.size(), TokenBufferSize - 1);
    EXPECT_EQ(longText->LineCount, 1) << "one word too long for the box stays on a line of its own";
    b.ClockRunning = true;
    for (int i = 0; i < 30; ++i)
        b.Update(0.1f);
    BeginFrame(0xFF000000);
    b.Render();
    EndFrame();
    EXPECT_FALSE(b.Finished);
    b.Done();
}

}  // namespace

namespace {

// A loose briefing of one frameless box from (100, 100) to (400, 400) in layout units, with the
// given model lines, beside the pack; the data set's meshes come from the pack.
class BriefingModelTest : public BriefingFrameTest {
protected:
    void SetUp() override
    {
        BriefingFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        Dir = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        PackChain->Folder = Dir.string() + "/";
        std::filesystem::create_directories(Dir / "universe" / "story" / "briefings");
        LogSetPath((Dir / "test.log").string().c_str());
        LogEnabled = true;
    }
    void TearDown() override
    {
        LogEnabled = false;
        LogSetPath("");
        BriefingFrameTest::TearDown();
    }
    void Write(const std::string& modelLines)
    {
        std::ofstream(Dir / "universe" / "story" / "briefings" / "model.brief")
            << "BOX\nDur 5\nFrameless\nPos 100 100\nTo 400 400\n"
            << modelLines << "Text \"the picket wing\"\nEND\n";
    }
    // The box drawn alone over black after a second of the briefing.
    std::vector<uint32_t> DrawBox(ABriefing& b)
    {
        b.ClockRunning = true;
        for (int i = 0; i < 10; ++i)
            b.Update(0.1f);
        BeginFrame(0xFF000000);
        b.Items[0]->Render();
        EndFrame();
        return ReadPixels();
    }
    std::string Log() const
    {
        std::ifstream in(Dir / "test.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path Dir;
};

TEST_F(BriefingModelTest, AModelDrawsInsideItsBoxAndNowhereElse)
{
    // Near enough that the model is larger than the box: whatever shows of it is clipped.
    for (const char* lines : {"Mesh \"ships\\corvette\"\n", "Mesh \"ships\\corvette\"\nMeshCamDist 50\n"}) {
        SCOPED_TRACE(lines);
        Write(lines);
        ABriefing b;
        ASSERT_TRUE(b.Init("model"));
        ASSERT_EQ(b.LoadError, "");
        auto* box = static_cast<ABoxItem*>(b.Items[0]);
        ASSERT_NE(box->Model, nullptr);
        ASSERT_NE(box->Model->Object, nullptr);
        const DMesh* mesh = box->Model->Object->Mesh;
        EXPECT_EQ(std::string(mesh->Name).rfind("$$", 0), 0u) << "the altered copy is renamed";
        if (std::strstr(lines, "MeshCamDist"))
            EXPECT_FLOAT_EQ(box->MeshCamDist, 50.0f);
        else
            EXPECT_FLOAT_EQ(box->MeshCamDist, mesh->CornerDistance * 4);
        // With a model the box keeps its bottom edge and the text sits at it.
        EXPECT_FLOAT_EQ(box->BoxBottom, 400.0f);
        EXPECT_FLOAT_EQ(box->TextTop, 400.0f - 5 - box->TextHeight);
        const std::vector<uint32_t> pixels = DrawBox(b);
        // (100, 100) to (400, 400) on a 640 x 480 screen of the 1024 x 768 layout.
        const int x0 = int(100 * kWidth / 1024.0f), x1 = int(400 * kWidth / 1024.0f);
        const int y0 = int(100 * kHeight / 768.0f), y1 = int(400 * kHeight / 768.0f);
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool lit = (pixels[size_t(y) * kWidth + x] & 0xFFFFFF) != 0;
                if (x >= x0 && x < x1 && y >= y0 && y < y1)
                    inside += lit;
                else
                    outside += lit;
            }
        EXPECT_GT(inside, 500);
        EXPECT_EQ(outside, 0);
        b.Done();
    }
}

TEST_F(BriefingModelTest, AMissingMeshLeavesTheBoxWithoutAModel)
{
    Write("Mesh \"ships\\no_such_ship\"\nMeshAnim \"doors\"\n");
    ABriefing b;
    ASSERT_TRUE(b.Init("model"));
    ASSERT_EQ(b.LoadError, "");
    auto* box = static_cast<ABoxItem*>(b.Items[0]);
    EXPECT_EQ(box->Model, nullptr);
    EXPECT_NE(Log().find("ships\\no_such_ship"), std::string::npos) << Log();
    // Without a model the box ends below its text.
    EXPECT_FLOAT_EQ(box->BoxBottom, 100 + ABoxItem::TitleHeight + 5 + box->TextHeight + 5);
    const std::vector<uint32_t> pixels = DrawBox(b);
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 0);
    // It is written back with its mesh name all the same, and without a camera distance.
    std::string out;
    box->WriteFields(out);
    EXPECT_NE(out.find("\tMesh \"ships\\no_such_ship\"\n"), std::string::npos);
    EXPECT_EQ(out.find("MeshCamDist"), std::string::npos);
    b.Done();
}

}  // namespace
