// The game's mouse cursor: its textures come from the device's texture cache, a strip's frame count
// follows from its width, and it draws nothing while hidden or without its texture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/formats/tex_file.h"
#include "basic/texture/texture.h"
#include "gui/mouse_cursor.h"
#include "platform/gfx/gfx_device.h"
#include "support/test_paths.h"

namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SavedBackEnd = DSpace::GetBackEnd();
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        ASSERT_TRUE(Device->Create(nullptr, 0, 2048, 1536, DM_WINDOW, true));
        DS = Device;
        OpenDataPacks("", "");  // an empty base pack: textures come from loose files
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/", Folder.c_str());
    }
    void TearDown() override
    {
        CloseDataPacks();
        DS = nullptr;
        Device->Destroy();
        delete Device;
        DSpace::SetBackEnd(SavedBackEnd);  // the suites after this one draw for real
    }

    // An opaque white 32-bit strip of the given width, 32 pixels high, under a game name.
    void WriteStrip(const std::string& gameName, int width)
    {
        TexFileContent content;
        content.Width = width;
        content.Height = 32;
        TexLevelData level;
        level.Rows = 32;
        level.RowBytes = uint16_t(width * 4);
        level.Bytes.assign(size_t(level.Rows) * level.RowBytes, 0xFF);
        content.Formats[TexFormatByName("A8R8G8B8")].push_back(level);
        std::string rel = gameName;
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        const auto path = Folder / (rel + ".tex");
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint8_t> bytes = WriteTexFile(content);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    DSpace* Device = nullptr;
    std::filesystem::path Folder;
    gfx::BackEnd SavedBackEnd = gfx::BackEnd::OpenGL;
};

}  // namespace

TEST_F(CursorTest, StripWidthGivesTheFrameCountAndMissingCursorsStayNone)
{
    WriteStrip("gui\\cursor_main", 96);
    MouseCursor cursor;
    ASSERT_NE(cursor.Textures[0], nullptr);
    EXPECT_EQ(cursor.Textures[1], nullptr);  // "misc\targetcursor" is not there
    EXPECT_EQ(cursor.Textures[2], nullptr);
    EXPECT_FLOAT_EQ(cursor.FrameCount, 3.0f);
    // The frame ramp: 50 frames a second from frame 0 to the last, wrapping round.
    EXPECT_FLOAT_EQ(cursor.Ramp.Max, 2.0f);
    EXPECT_FLOAT_EQ(cursor.Ramp.Min, 0.0f);
    EXPECT_FLOAT_EQ(cursor.Ramp.Speed, 50.0f);
    EXPECT_EQ(cursor.Ramp.State, RampRising);
    EXPECT_EQ(cursor.Ramp.Mode, RampWrap);
    EXPECT_EQ(cursor.Ramp.Target, &cursor.FrameValue);
    EXPECT_EQ(cursor.Index, 0);
    EXPECT_TRUE(cursor.Visible);
    cursor.ReleaseTextures();
    for (DTexture* t : cursor.Textures)
        EXPECT_EQ(t, nullptr);
}

TEST_F(CursorTest, DrawsOnlyWhenVisibleWithItsTexture)
{
    WriteStrip("gui\\cursor_main", 32);
    MouseCursor cursor;
    ASSERT_NE(cursor.Textures[0], nullptr);

    // Drawing counts its triangles in the device's frame counters.
    const auto drawCalls = [&] { return Device->Counters.Values[FrameCounters::Triangles]; };
    int32_t before = drawCalls();
    cursor.Visible = false;
    cursor.Draw(100, 80);
    EXPECT_EQ(drawCalls(), before);

    cursor.Visible = true;
    cursor.Draw(100, 80);
    EXPECT_GT(drawCalls(), before);

    before = drawCalls();
    cursor.Index = 1;  // the target cursor has no texture
    cursor.Draw(100, 80);
    EXPECT_EQ(drawCalls(), before);
}

TEST(DragTrackerTest, DraggingStartsBeyondTheThresholdAndStays)
{
    DragTracker d;
    d.SetThreshold(7);
    d.StartX = 100;
    d.StartY = 50;
    d.Test(107, 50);
    EXPECT_EQ(d.Dragging, 0);
    d.Test(100, 43);
    EXPECT_EQ(d.Dragging, 0);
    d.Test(108, 50);
    EXPECT_EQ(d.Dragging, 1);
    d.Test(100, 50);  // back at the start: still a drag
    EXPECT_EQ(d.Dragging, 1);
}
