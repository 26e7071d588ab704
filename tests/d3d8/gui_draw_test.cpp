// The old GUI's printers on the reduced device draw what they draw on the full one: the same picture
// as the printer suite's reference, and the device states they leave behind.
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
