// The game's mouse cursor drawn on a large back buffer: its 32 x 32 image grows with the layout
// scale and its hot spot lands on the mouse position.
#include <gtest/gtest.h>

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "basic/formats/tex_file.h"
#include "gui/mouse_cursor.h"
#include "printer_fixture.h"

namespace {

// The device tests' setup on a 2048 x 1536 back buffer, where the layout scale is 2.
class LargeScreenTest : public ::testing::Test {
protected:
    static constexpr int Width = 2048;
    static constexpr int Height = 1536;
    void SetUp() override
    {
        Dir = ulvax::test::ScratchDir("gui_cursor_drawing");
        CloseDataPacks();
        PackChain = new PackFile;
        PackChain->Open(nullptr, "ulvax");
        PackChain->Folder = Dir.string() + "/";
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxCursorTest", DefaultWindowProcedure);
        Window =
            SystemWindow::Create("UlvaxCursorTest", "cursor test", WindowStyle::Overlapped, 0, 0, Width, Height, false);
        ASSERT_NE(Window, nullptr);
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, Width, Height, DM_WINDOW, true);
        Device->ManagedPool = true;
    }
    void TearDown() override
    {
        if (Device) {
            for (uint32_t stage = 0; stage < 8; ++stage)
                Device->SetTexture(stage, nullptr);
            Device->Device->SetStreamSource(0, nullptr, 0, 0);
            Device->Destroy();
            delete Device;
        }
        ::DS = nullptr;
        delete Window;
        CloseDataPacks();
    }

    std::filesystem::path Dir;
    SystemWindow* Window = nullptr;
    DSpace* Device = nullptr;
};

}  // namespace

TEST_F(LargeScreenTest, CursorCoversTwiceItsSizeWithTheHotSpotOnTheMouse)
{
    ASSERT_FLOAT_EQ(Device->ScaleX, 2.0f);
    // An opaque white strip of one frame.
    TexFileContent content;
    content.Width = 32;
    content.Height = 32;
    TexLevelData level;
    level.Rows = 32;
    level.RowBytes = 32 * 4;
    level.Bytes.assign(32 * 32 * 4, 0xFF);
    content.Formats[TexFormatByName("A8R8G8B8")].push_back(level);
    std::filesystem::create_directories(Dir / "gui");
    const std::vector<uint8_t> bytes = WriteTexFile(content);
    std::ofstream(Dir / "gui" / "cursor_main.tex", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    {
        MouseCursor cursor;
        ASSERT_NE(cursor.Textures[0], nullptr);
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target, 0xFF000000u, 1.0f, 0);
        Device->BeginScene(false);
        cursor.Draw(1000, 800);
        Device->EndScene();
    }

    gfx::SurfaceDesc desc{};
    Device->BackBuffer->GetDesc(&desc);
    gfx::LockedRect lr{};
    ASSERT_GE(Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly), 0);
    int left = Width, top = Height, right = -1, bottom = -1;
    std::vector<uint32_t> row(desc.Width);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        gfx::RowToArgb(desc.Format, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch, row.data(),
                       desc.Width);
        for (uint32_t x = 0; x < desc.Width; ++x)
            if ((row[x] & 0xFF) > 128) {
                left = std::min(left, int(x));
                right = std::max(right, int(x));
                top = std::min(top, int(y));
                bottom = std::max(bottom, int(y));
            }
    }
    Device->BackBuffer->UnlockRect();
    // 64 x 64 pixels from 6 left of and above the mouse position.
    EXPECT_EQ(left, 994);
    EXPECT_EQ(top, 794);
    EXPECT_EQ(right, 994 + 63);
    EXPECT_EQ(bottom, 794 + 63);
}
