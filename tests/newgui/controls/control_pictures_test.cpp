// Pictures of the test screen of every control, drawn on the device with the data set's textures and
// font, before and after synthetic input changes their states.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "newgui/controls/control_gallery.h"
#include "newgui/controls/control_screen.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_resources.h"
#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"
#include "support/test_paths.h"

using namespace ulvax::test;

namespace {

constexpr int Width = 480;
constexpr int Height = 360;

class ControlPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartWindowSystem(false));
        RegisterWindowClass("UlvaxControlTest", DefaultWindowProcedure);
        Window =
            SystemWindow::Create("UlvaxControlTest", "controls", WindowStyle::Overlapped, 0, 0, Width, Height, false);
        ASSERT_NE(Window, nullptr);
        // The textures as the build writes them, as loose files.
        CloseDataPacks();
        PackChain = new PackFile;
        PackChain->Open(nullptr, "ulvax");
        PackChain->Folder = (BinaryDir() / "generated-data" / "textures").string() + "/";
        Device = new DSpace;
        ::DS = Device;
        Device->Create(Window, 0, Width, Height, DM_WINDOW, true);
        Device->ManagedPool = true;
        Device->TexQuality = 2;
        Device->TextureBudget = 64 << 20;
        GuiRender::Create();
        DTexture* font = Device->GetTexture("fonts\\arial");
        ASSERT_NE(font, nullptr);
        Small = GuiFontList::Add(font, font->ExtraData, font->ExtraSize, 11.0f / 28.0f);
        Half = GuiFontList::Add(font, font->ExtraData, font->ExtraSize, 0.5f);
        FontSmall = Small;
        FontHalf = Half;
        GuiInitEditParams(Small);
        // The button's frame: a gradient from dark blue at the top to light blue at the bottom with a
        // white border, so a stretched, offset or wrongly blended frame shows.
        Frame = DTexture::CreateBlank(Device, 80, 24, 4, gfx::Pool::Managed, 0, false);
        ASSERT_NE(Frame, nullptr);
        gfx::LockedRect lr{};
        ASSERT_GE(Frame->Texture->LockRect(0, &lr, nullptr, 0), 0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool edge = x == 0 || y == 0 || x == 79 || y == 23;
                const uint32_t c =
                    edge ? 0xFFFFFFFF : 0xFF000000u | uint32_t(20 + 4 * y) << 16 | uint32_t(60 + 5 * y) << 8 | 200;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x] = c;
            }
        Frame->Texture->UnlockRect(0);
    }

    static void TearDownTestSuite()
    {
        if (Frame) {
            Frame->Destroy();
            delete Frame;
            Frame = nullptr;
        }
        FontSmall = FontHalf = nullptr;
        GuiFontList::Clear();
        GuiRender::Destroy();
        if (Device) {
            for (uint32_t stage = 0; stage < 8; ++stage)
                Device->SetTexture(stage, nullptr);
            Device->Device->SetStreamSource(0, nullptr, 0, 0);
            Device->Device->SetIndices(nullptr);
            Device->Destroy();
            delete Device;
        }
        ::DS = nullptr;
        Device = nullptr;
        delete Window;
        Window = nullptr;
        CloseDataPacks();
    }

    void SetUp() override
    {
        Gallery = std::make_unique<ControlGallery>(&Queue, Width, Height, Small, Frame);
        Gallery->Activate(false);
        Gallery->ShowCursor();
        // The first frame lays the screen out.
        Tick(0.0f);
        Gallery->PrepareFrame();
    }
    void TearDown() override { Gallery.reset(); }

    // Draws the screen and compares it with the reference image.
    std::string Picture(const char* name)
    {
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
        Device->BeginScene(false);
        DrawCurrentScreen();
        Device->EndScene();
        ArgbImage image;
        gfx::SurfaceDesc desc{};
        Device->BackBuffer->GetDesc(&desc);
        image.Width = int(desc.Width);
        image.Height = int(desc.Height);
        image.Pixels.resize(size_t(image.Width) * image.Height);
        gfx::LockedRect lr{};
        if (Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0)
            return "the back buffer cannot be read";
        for (uint32_t y = 0; y < desc.Height; ++y)
            gfx::RowToArgb(desc.Format, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                           &image.Pixels[size_t(y) * desc.Width], desc.Width);
        Device->BackBuffer->UnlockRect();
        return CompareWithReference(SourceDir() / "tests/newgui/controls/reference" / name, image, 12,
                                    image.Width * image.Height / 200);
    }
    bool Send(const GuiEvent& e)
    {
        Queue.Push(e);
        return Gallery->ProcessEvent();
    }
    void Move(float x, float y)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, 0);
        Send(e);
    }
    void Click(float x, float y)
    {
        Move(x, y);
        GuiEvent e;
        e.InitPress(GuiButtonLeft, 0);
        Send(e);
        e.InitRelease(GuiButtonLeft, 0);
        Send(e);
    }
    void Tick(float dt) { Gallery->Update(dt); }

    static inline SystemWindow* Window = nullptr;
    static inline DSpace* Device = nullptr;
    static inline GuiFont* Small = nullptr;
    static inline GuiFont* Half = nullptr;
    static inline DTexture* Frame = nullptr;
    TestQueue Queue;
    std::unique_ptr<ControlGallery> Gallery;
};

// Every control in its resting state: the button and icon, the labels (the marked-up one in three
// colours), the scroll bars with their thumbs at 30 % and 80 %, the slider half way, the list with
// its third row selected, the rich text with its heading, picture and colours, the caption and hint
// of the edit boxes, the value editor with its frame, "%" and check box, the three check boxes
// (tick, cross, switched off), the selector, the five gauges, the shape box, the quad pair and the
// grid with its sweeping band.
TEST_F(ControlPictureTest, EveryControlAtRest)
{
    Tick(0.0f);
    EXPECT_EQ(Picture("gallery_rest.png"), "");
}

// The same screen after input: the button hovered, the second row hovered and the list scrolled by
// the wheel, text typed into the focused edit box (caret on), the slider dragged to its last step,
// the first check box unticked, the selector stepped twice, the value editor's box unticked (the
// field dimmed, showing its hint) and the rich text scrolled down.
TEST_F(ControlPictureTest, ControlsAfterInput)
{
    Click(308, 260);
    Click(300, 286);
    Click(300, 286);
    Click(286, 256);
    // Drag the slider's knob to the right end.
    Move(380, 210);
    GuiEvent e;
    e.InitPress(GuiButtonLeft, 0);
    Send(e);
    Move(470, 210);
    e.InitRelease(GuiButtonLeft, 0);
    Send(e);
    // The wheel over the rich text and over the list.
    Move(230, 150);
    e.InitWheel(1, 0, -120, 0);
    Send(e);
    Move(80, 100);
    Send(e);
    for (int i = 0; i < 30; ++i) {
        Tick(0.02f);
        Gallery->PrepareFrame();
    }
    Click(60, 254);
    for (const char* c = "Vega 7"; *c; ++c) {
        e.InitChar(uint8_t(*c));
        Send(e);
    }
    Move(80, 100);
    Move(50, 56);
    Tick(0.02f);
    EXPECT_TRUE(Gallery->Edit->mFlags & GuiFlagFocus);
    EXPECT_STREQ(Gallery->Edit->Text().Text(), "VEGA 7");
    EXPECT_EQ(Gallery->Slider->Value(), 1.0f);
    EXPECT_FALSE(Gallery->Checks[0]->mTicked);
    EXPECT_EQ(Gallery->Combo->mSelected, 2);
    EXPECT_FALSE(Gallery->Editor->IsVisible());
    EXPECT_GT(Gallery->List->mScroll.Current, 0.0f);
    EXPECT_GT(Gallery->Text->mScroll.Current, 0.0f);
    Gallery->Edit->mCaretOn = 1;
    EXPECT_EQ(Picture("gallery_input.png"), "");
}

// The looks that need other states: the button switched off (its inactive look), the scroll bar's
// thumb under the pointer (its selected picture), the list bar's end button held down, the slider bar
// without a range (no thumb, empty buttons), the selector switched off by its check box (half bright),
// the value editor focused with a number out of its range (the invalid colours) and the third check
// box switched on again.
TEST_F(ControlPictureTest, SwitchedOffHoveredHeldAndInvalidLooks)
{
    Gallery->Button->SetVisible(false);
    Gallery->ListBar->SetPart(GuiPartEndPressed);
    Gallery->Wide->SetMax(0);
    Click(458, 286);
    ASSERT_FALSE(Gallery->Combo->IsVisible());
    Click(240, 256);
    ASSERT_TRUE(Gallery->Editor->mFlags & GuiFlagFocus);
    GuiEvent e;
    e.InitPress(GuiKeyBackspace, 0);
    Send(e);
    Send(e);
    for (char c : {'1', '7'}) {
        e.InitChar(uint8_t(c));
        Send(e);
    }
    EXPECT_FALSE(Gallery->Editor->IsValid());
    Gallery->Checks[2]->SetVisible(true);
    Move(16, 76 + 16 + 40);  // over the scroll bar's thumb
    EXPECT_EQ(Gallery->Bar->mPart, GuiPartThumbHover);
    Tick(0.01f);
    Gallery->ListBar->SetPart(GuiPartEndPressed);
    Gallery->Editor->mCaretOn = 0;
    EXPECT_EQ(Picture("gallery_states.png"), "");
}

struct ActiveButton : GuiButton {
    using GuiButton::GuiButton;
    bool Active = false;
    bool IsActive() override { return Active; }
};

// The icon of the active looks is drawn at double strength when asked, the others at normal strength;
// it sits centred on whole pixels.
TEST_F(ControlPictureTest, BrightIconsOnlyInTheActiveLooks)
{
    auto* button = new ActiveButton("b", nullptr, {10.3f, 10, 41, 40}, nullptr);
    Gallery->mChildren->Attach(button);
    button->SetAllTextures(GuiTexture("GUI\\IconSucc"), 0xFFFFFFFF);
    button->mBrightActiveIcon = 1;
    button->BuildQuads();
    ASSERT_NE(button->mIconQuads, nullptr);
    struct Case {
        bool active, hovered;
        int mode;
    } cases[] = {{false, false, 0x45}, {true, false, 0x47}, {true, true, 0x47}, {false, true, 0x45}};
    for (const Case& c : cases) {
        button->Active = c.active;
        Move(c.hovered ? 20.0f : 400.0f, c.hovered ? 20.0f : 300.0f);
        Tick(0.01f);
        Gallery->PrepareFrame();
        EXPECT_EQ(button->mIconQuads->mMode, c.mode) << c.active << c.hovered;
    }
    // A 16 pixel icon in a button 30.7 wide from x 10.3: centred at 25.65 - 8, rounded to 18.
    EXPECT_EQ(button->mIconQuads->mVertices[0].X, 18.0f);
    EXPECT_EQ(button->mIconQuads->mVertices[0].Y, 17.0f);
}

}  // namespace
