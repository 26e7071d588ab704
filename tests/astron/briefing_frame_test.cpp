// The data set's briefing as it plays: its timeline as the file lays it out, and a frame of it
// drawn over a checker pattern on the offscreen device, compared with a reference image that was
// checked by eye (boxes with titles, justified text and the logo picture, pointers, the ring, the
// curved arrow, the noise and the scan lines).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "astron/brief_box.h"
#include "astron/briefing.h"
#include "basic/core/log.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"
#include "script/dialog_manager.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "universe/location.h"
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
