// Printed text as it looks: the data set's fonts drawn with each effect of the text printer, and an
// inscription texture, compared with reference images that were checked by eye.
#include <cfloat>

#include "basic/texture/texture.h"
#include "engine/ship/inscription_texture.h"
#include "gui/inscription_printer.h"
#include "gui/text_printer.h"
#include "printer_effects.h"
#include "printer_fixture.h"
#include "support/png_image.h"

namespace {

// The path leads into the source tree, not the build or scratch folder, so both tests compare with
// the stored images.
std::filesystem::path Reference(const char* name)
{
    return ulvax::test::SourceDir() / "tests" / "gui" / "reference" / name;
}

// Pairs the flat pixel list with its size for the comparison; width times height must equal the
// number of pixels, row by row from the first.
ulvax::test::ArgbImage ImageOf(const std::vector<uint32_t>& pixels, int width, int height)
{
    ulvax::test::ArgbImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels = pixels;
    return image;
}

}  // namespace

TEST_F(PrinterTest, EachEffectOfTheTextPrinterOverAGradient)
{
    // The font has to be in place before AddFont looks it up by name.
    PutDataSetFont("arial");
    TextPrinter p;
    ASSERT_TRUE(p.Init(Device));
    ASSERT_TRUE(p.AddFont("fonts\\arial"));
    QueuePrinterEffects(p);

    BeginFrame(0xFF000000u);
    p.Render();
    EndFrame();
    int w = 0, h = 0;
    const std::vector<uint32_t> screen = ReadPixels(nullptr, &w, &h);
    EXPECT_EQ(ulvax::test::CompareWithReference(Reference("printer_effects.png"), ImageOf(screen, w, h), 8, 40), "");
}

TEST_F(PrinterTest, AnInscriptionTextureHoldsItsTextDownItsMipChain)
{
    PutDataSetFont("earth");
    InscriptionTexture t;
    ASSERT_TRUE(t.Create(Device, 256, 64));
    ASSERT_TRUE(t.InitPrinter("fonts\\earth", 0xFF182848u));
    // This reference is good only until Render, which leaves t.Printer null once the pending text
    // is printed.
    InscriptionPrinter& p = *t.Printer;
    p.Size = 44;
    p.Color[0] = 1;
    p.Color[1] = 0.85f;
    p.Color[2] = 0.4f;
    p.Color[3] = 1;
    p.Align = AlignCentre | AlignMiddle;
    // Aligned about the pen, which sits at the middle of the 256 x 64 texture: 128, 32.
    p.PenX = 128;
    p.PenY = 32;
    p.Print("Meridian");
    ASSERT_TRUE(t.Render());

    gfx::Surface* level = nullptr;
    ASSERT_GE(t.Texture->Texture->GetSurfaceLevel(0, &level), 0);
    int w = 0, h = 0;
    const std::vector<uint32_t> top = ReadPixels(level, &w, &h);
    // GetSurfaceLevel hands out a counted reference, so it is given back before the pointer is
    // reused for level 1.
    level->Release();
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(ulvax::test::CompareWithReference(Reference("inscription.png"), ImageOf(top, w, h), 8, 20), "");

    // Level 1 is level 0 filtered down: each pixel the mean of its 2 x 2 block.
    ASSERT_GE(t.Texture->Texture->GetSurfaceLevel(1, &level), 0);
    int w1 = 0, h1 = 0;
    const std::vector<uint32_t> half = ReadPixels(level, &w1, &h1);
    level->Release();
    ASSERT_EQ(w1, 128);
    int lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            int mean = 0;
            // k / 2 picks the row and k % 2 the column: for x = 5, y = 3 the four reds come from
            // columns 10 and 11 of rows 6 and 7.
            for (int k = 0; k < 4; ++k)
                mean += int((top[size_t(2 * y + k / 2) * 256 + size_t(2 * x + k % 2)] >> 16) & 0xFF);
            mean /= 4;
            const int red = int((half[size_t(y) * 128 + size_t(x)] >> 16) & 0xFF);
            EXPECT_NEAR(red, mean, 2) << x << ", " << y;
            // Counted because two equally blank levels would also pass the mean check.
            lit += red > 128;
        }
    EXPECT_GT(lit, 100);  // the text is there
}
