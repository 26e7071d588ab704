// The text printer as the video player uses it: fonts and their tables, glyph placement, the timed
// queue, clearing by identifier, fades and clipping.
#include "basic/texture/texture.h"
#include "gui/text_printer.h"
#include "video_fixture.h"

namespace {

class PrinterTest : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        PutFont();
        PrinterOwned = std::make_unique<TextPrinter>();
        P = PrinterOwned.get();
        ASSERT_TRUE(P->Init(Device));
        ASSERT_TRUE(P->AddFont("fonts\\arial"));
        P->Size = 32;  // two font units a cell unit: advance 16, margins 2 and 4
        P->Color[0] = P->Color[1] = P->Color[2] = P->Color[3] = 1.0f;
    }
    // The printer holds font textures: it goes before the device does.
    void TearDown() override
    {
        PrinterOwned.reset();
        VideoTest::TearDown();
    }
    std::unique_ptr<TextPrinter> PrinterOwned;
    TextPrinter* P = nullptr;
};

}  // namespace

TEST_F(PrinterTest, FontsNeedAWholeTableWithACellHeight)
{
    // The code page's variant comes first.
    EXPECT_TRUE(P->AddFont("fonts\\arial"));
    struct Case {
        const char* name;
        size_t tableSize;
        uint8_t cellHeight;
        bool loads;
    };
    const Case cases[] = {
        {"fonts\\full", 4355, 16, true}, {"fonts\\short", 4354, 16, false}, {"fonts\\flat", 4355, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage img;
        img.Width = img.Height = 4;
        img.Pixels.assign(4 * 4 * 4, 255);
        TexFileContent content;
        AddFormat(content, img, TexFormatByName("A8R8G8B8"), 1);
        content.Extra.assign(c.tableSize, 0);
        content.Extra[0] = c.cellHeight;
        content.HasExtra = true;
        Put(std::string(c.name) + ".tex", WriteTexFile(content));
        EXPECT_EQ(P->AddFont(c.name), c.loads);
    }
    EXPECT_FALSE(P->AddFont("fonts\\missing"));
    // Ten fonts at most.
    TextPrinter full;
    full.Init(Device);
    for (int i = 0; i < MaxPrinterFonts; ++i)
        EXPECT_TRUE(full.AddFont("fonts\\arial"));
    EXPECT_FALSE(full.AddFont("fonts\\arial"));
}

TEST_F(PrinterTest, GlyphsArePlacedAtThePenAndCentred)
{
    EXPECT_FLOAT_EQ(P->TextWidth("abc"), 48.0f);
    P->WidthFactor = 0.5f;
    EXPECT_FLOAT_EQ(P->TextWidth("abc"), 24.0f);
    P->WidthFactor = 1.0f;
    EXPECT_FALSE(P->PutChar(256));
    EXPECT_FALSE(P->PutChar(-1));
    P->PenX = 100;
    EXPECT_TRUE(P->PutChar(7));  // no glyph: nothing placed, the pen stays
    EXPECT_FLOAT_EQ(P->PenX, 100.0f);
    EXPECT_EQ(P->Pending(), 0u);

    P->PenX = 500;
    P->PenY = 300;
    P->Align = AlignCentre;
    P->Print("ab");
    EXPECT_FLOAT_EQ(P->PenX, 516.0f);
    P->Update(0);
    const auto& shown = P->Visible();
    ASSERT_EQ(shown.size(), 2u);
    // left = pen - margin, top = pen y - vertical margin, right = pen + advance + margin.
    EXPECT_FLOAT_EQ(shown[0].Rect[0], 484.0f - 2);
    EXPECT_FLOAT_EQ(shown[0].Rect[1], 300.0f - 4);
    EXPECT_FLOAT_EQ(shown[0].Rect[2], 500.0f + 2);
    EXPECT_FLOAT_EQ(shown[0].Rect[3], 332.0f + 4);
    EXPECT_FLOAT_EQ(shown[1].Rect[0], 500.0f - 2);
    EXPECT_EQ(shown[1].Code, 'b');
}

TEST_F(PrinterTest, QueuedCharactersAppearOneDelayApart)
{
    P->Delay = 0.1f;
    P->Print("0123456789");
    EXPECT_TRUE(P->Visible().empty());
    P->Update(0.05f);
    EXPECT_EQ(P->Visible().size(), 0u);
    P->Update(0.06f);
    EXPECT_EQ(P->Visible().size(), 1u);
    P->Update(0.1f);
    EXPECT_EQ(P->Visible().size(), 2u);
    P->Update(0.35f);  // a long step shows several; the time left carries on
    EXPECT_EQ(P->Visible().size(), 5u);
    P->Update(0.05f);
    EXPECT_EQ(P->Visible().size(), 6u);
    P->Update(10.0f);
    EXPECT_EQ(P->Visible().size(), 10u);
    EXPECT_EQ(P->Pending(), 0u);
}

TEST_F(PrinterTest, ClearingByIdentifierAtOnceOrQueued)
{
    struct Text {
        int32_t id, sub;
    };
    for (const Text& t : {Text{1, 0}, Text{1, 1}, Text{1, 5}, Text{2, 0}, Text{-8000, 0}}) {
        P->Id = t.id;
        P->SubId = t.sub;
        P->Print("x");
    }
    P->Update(0);
    ASSERT_EQ(P->Visible().size(), 5u);
    P->ClearText(1, 0, 1, true);
    EXPECT_EQ(P->Visible().size(), 3u);
    // Every text with an identifier of 0 or more, once the commands before it have run.
    P->Id = 3;
    P->Delay = 0.5f;
    P->Print("y");
    P->ClearText(AllTexts, 0, 0, false);
    P->Update(0.6f);
    EXPECT_EQ(P->Visible().size(), 4u);
    P->Update(0.5f);
    ASSERT_EQ(P->Visible().size(), 1u);
    EXPECT_EQ(P->Visible()[0].Id, -8000);
    // At once, a pending glyph of the text goes unseen.
    P->Id = 4;
    P->Print("z");
    P->ClearText(4, 0, 0, true);
    P->Update(1.0f);
    EXPECT_EQ(P->Visible().size(), 1u);
}

TEST_F(PrinterTest, ClearedGlyphsFadeForTheirFadeOutTime)
{
    P->FadeOutTime = 0.5f;
    P->Print("f");
    P->FadeOutTime = 0;
    P->Print("g");
    P->Update(0);
    P->ClearText(0, 0, 0, true);
    ASSERT_EQ(P->Visible().size(), 1u);
    EXPECT_TRUE(P->Visible()[0].FadingOut);
    P->Update(0.4f);
    EXPECT_EQ(P->Visible().size(), 1u);
    P->Update(0.11f);
    EXPECT_TRUE(P->Visible().empty());
}

TEST_F(PrinterTest, RendersClippedGlyphs)
{
    // A glyph half outside the clip rectangle shows only its inner part; one wholly outside none.
    P->ClipRect[2] = 512;
    P->Size = 256;  // advance 128, margins 16 and 32 (virtual units)
    P->PenX = 400;
    P->PenY = 100;
    P->Print("a");
    P->PenX = 700;
    P->Print("b");
    P->Update(0);
    BeginFrame(0xFF000000u);
    P->Render();
    EndFrame();
    const std::vector<uint32_t> screen = ReadPixels();
    auto at = [&](float vx, float vy) {
        return screen[size_t(vy * Device->ScaleY) * ScreenWidth + size_t(vx * Device->ScaleX)];
    };
    EXPECT_EQ(at(450, 200) & 0xFFFFFF, 0xFFFFFFu);  // inside
    EXPECT_EQ(at(530, 200) & 0xFFFFFF, 0u);  // cut at the clip edge
    EXPECT_EQ(at(760, 200) & 0xFFFFFF, 0u);  // wholly outside
    EXPECT_EQ(at(300, 200) & 0xFFFFFF, 0u);  // left of the glyph
}
