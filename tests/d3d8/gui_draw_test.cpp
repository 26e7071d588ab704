// Both GUIs on the reduced device draw what they draw on the full one. The old GUI's printers give the
// printer suite's reference picture; an old-GUI page with a framed edit box gives one picture on both
// devices, and its text leaves stage 0's filters as it found them. (The new GUI's pictures are drawn
// on both devices by its own suite.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_edit_box.h"
#include "gui/core/gc_page.h"
#include "gui/core/gc_screen_link.h"
#include "gui/gc_desktop.h"
#include "gui/printer_effects.h"
#include "gui/printer_fixture.h"
#include "reduced_fixture.h"
#include "support/png_image.h"

namespace {

class ReducedPrinterTest : public PrinterTest {
protected:
    void SetUp() override
    {
        Path = std::make_unique<ReducedPathScope>();
        PrinterTest::SetUp();
    }
    void TearDown() override
    {
        PrinterTest::TearDown();
        Path.reset();
    }
    std::unique_ptr<ReducedPathScope> Path;
};

TEST_F(ReducedPrinterTest, TextAndBoxesLookAsOnTheFullDevice)
{
    ASSERT_EQ(Device->D3D->GetModel(), gfx::DeviceModel::Reduced);
    PutDataSetFont("arial");
    TextPrinter p;
    ASSERT_TRUE(p.Init(Device));
    ASSERT_TRUE(p.AddFont("fonts\\arial"));
    QueuePrinterEffects(p);
    BeginFrame(0xFF000000u);
    p.Render();
    EndFrame();
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/gui/reference/printer_effects.png",
                                                image, 8, 40),
              "");
}

struct NoScreen : GcScreenLink {
    bool OnComponentEvent(int32_t, const char*, int32_t) override { return false; }
    bool OnScreenInput(uint32_t, uint64_t, int64_t) override { return false; }
    bool ScreenActive() const override { return true; }
    bool ScreenInputLocked() const override { return false; }
    bool TabNavigation() const override { return false; }
};

// An old-GUI desktop on the device of each program (the parameter: the reduced one), with the data
// set's fonts.
class OldGuiOnEachDevice : public PrinterTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            Path = std::make_unique<ReducedPathScope>();
        PrinterTest::SetUp();
        PutDataSetFont("ocr");
        PutDataSetFont("arial");
        PutDataSetFont("aero");
        // The desktop's effect texture: any picture will do, the page does not draw it.
        RgbaImage lace;
        lace.Width = lace.Height = 4;
        lace.Pixels.assign(4 * 4 * 4, 200);
        TexFileContent content;
        AddFormat(content, lace, TexFormatByName("A8R8G8B8"), 1);
        Put("fx\\bluelace.tex", WriteTexFile(content));
        Desktop = std::make_unique<GcDesktop>(Device, nullptr, ScreenWidth, ScreenHeight, 32);
        ASSERT_TRUE(Desktop->Init());
    }
    void TearDown() override
    {
        Page.reset();
        Desktop.reset();
        PrinterTest::TearDown();
        Path.reset();
    }

    std::unique_ptr<ReducedPathScope> Path;
    std::unique_ptr<GcDesktop> Desktop;
    std::unique_ptr<GcPage> Page;
    NoScreen Screen;
};

INSTANTIATE_TEST_SUITE_P(BothPaths, OldGuiOnEachDevice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Reduced" : "Full");
                         });

TEST_P(OldGuiOnEachDevice, AnEditBoxOverAGradientLooksAlikeAndKeepsStageZerosFilters)
{
    ASSERT_EQ(Device->D3D->GetModel(), GetParam() ? gfx::DeviceModel::Reduced : gfx::DeviceModel::Full);
    // A page of the whole screen: eight stripes of colour, and over them edit boxes in the three
    // fonts, the first with a border and a half-transparent background.
    // (Earlier components of a page lie over later ones.)
    std::string page = "0 0 1024 768\n"
                       "EDITBOX \"title\" 64 96 896 120 FontSize 3 TextColor 1 0.9 0.3 1 Border 0.4 1 0.4 1 "
                       "BackGround 0 0 0 0.5 END\n"
                       "EDITBOX \"line\" 64 300 896 80 FontSize 14 Align left TextColor 0.6 0.9 1 1 END\n"
                       "EDITBOX \"code\" 64 480 896 80 FontSize 24 Align left TextColor 1 1 1 0.8 END\n";
    for (int i = 0; i < 8; ++i)
        page += "RECT \"stripe" + std::to_string(i) + "\" " + std::to_string(i * 128) +
                " 0 128 768 Style 3 BgrStyle 4 " + "BgrColor " + std::to_string(0.1 + 0.11 * i) + " 0.3 " +
                std::to_string(0.9 - 0.1 * i) + " 1 END\n";
    Put("gui\\editpage.gui", std::vector<uint8_t>(page.begin(), page.end()));
    Page.reset(GcPage::Load(Desktop.get(), "gui\\editpage", &Screen));
    ASSERT_NE(Page, nullptr);
    auto* title = dynamic_cast<GcEditBox*>(Page->Find("title"));
    auto* line = dynamic_cast<GcEditBox*>(Page->Find("line"));
    auto* code = dynamic_cast<GcEditBox*>(Page->Find("code"));
    ASSERT_TRUE(title && line && code);
    title->SetText("Fleet 7: Kessarine");
    line->SetText("The quick brown fox jumps over the lazy dog");
    code->SetText("0123456789 ABCDEF");
    Page->ShowAll();
    Page->Show();
    // Past the page's showing animation.
    for (int i = 0; i < 3; ++i)
        Desktop->Update(2.0f);
    for (const GcEditBox* box : {title, line, code})
        ASSERT_GT(box->PrintedChars, 0) << box->Name;

    // Stage 0's filters before the page's text: as another drawer left them.
    struct Filters {
        uint32_t Mag, Min;
    };
    for (const Filters before :
         {Filters{gfx::Filter::Point, gfx::Filter::Point}, Filters{gfx::Filter::Anisotropic, gfx::Filter::Linear}}) {
        SCOPED_TRACE(before.Mag);
        Device->SetSamplerState(0, gfx::SamplerState::MagFilter, before.Mag);
        Device->SetSamplerState(0, gfx::SamplerState::MinFilter, before.Min);
        Desktop->Update(0.0f);
        BeginFrame(0xFF000000u);
        Desktop->Render();
        EndFrame();
        uint32_t mag = 0, min = 0;
        Device->Device->GetSamplerState(0, gfx::SamplerState::MagFilter, &mag);
        Device->Device->GetSamplerState(0, gfx::SamplerState::MinFilter, &min);
        EXPECT_EQ(mag, before.Mag);
        EXPECT_EQ(min, before.Min);
    }
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/d3d8/reference/old_gui_edit_box.png",
                                                image, 8, 40),
              "");

    // A textured batch (a rectangle striped with the desktop's lace) sets its own filters and gives
    // stage 0 back the ones it found.
    const std::string lace = "0 0 1024 768\nRECT \"lace\" 0 0 256 256 Style 3 BgrStyle 5 BgrColor 1 1 1 1 END\n";
    Put("gui\\lacepage.gui", std::vector<uint8_t>(lace.begin(), lace.end()));
    Page.reset(GcPage::Load(Desktop.get(), "gui\\lacepage", &Screen));
    ASSERT_NE(Page, nullptr);
    Page->ShowAll();
    Page->Show();
    for (const Filters before :
         {Filters{gfx::Filter::Point, gfx::Filter::Point}, Filters{gfx::Filter::Anisotropic, gfx::Filter::Linear}}) {
        SCOPED_TRACE(before.Mag);
        Device->SetSamplerState(0, gfx::SamplerState::MagFilter, before.Mag);
        Device->SetSamplerState(0, gfx::SamplerState::MinFilter, before.Min);
        Desktop->Update(0.0f);
        const GcComponent* rect = Page->Find("lace");
        ASSERT_NE(rect, nullptr);
        bool textured = false;
        for (int32_t i = 0; i < rect->BatchCount; ++i)
            textured = textured || (rect->Batches[size_t(i)].Texture && rect->Batches[size_t(i)].Texture->Texture);
        EXPECT_TRUE(textured) << "the lace is a textured batch";
        BeginFrame(0xFF000000u);
        Desktop->Render();
        EndFrame();
        uint32_t mag = 0, min = 0;
        Device->Device->GetSamplerState(0, gfx::SamplerState::MagFilter, &mag);
        Device->Device->GetSamplerState(0, gfx::SamplerState::MinFilter, &min);
        EXPECT_EQ(mag, before.Mag);
        EXPECT_EQ(min, before.Min);
    }
}

}  // namespace
