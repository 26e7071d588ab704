// The text printer: glyph layout, the effects of each glyph over time, typing from the right,
// moving and clearing texts, lines and boxes, bad font tables and runaway texts.
#include <cfloat>
#include <cmath>
#include <memory>

#include "gui/quad_buffer.h"
#include "gui/text_printer.h"
#include "printer_fixture.h"

namespace {

class TextPrinterTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        PutFont("fonts\\test", TestFontTable());
        Owned = std::make_unique<TextPrinter>();
        P = Owned.get();
        ASSERT_TRUE(P->Init(Device));
        ASSERT_TRUE(P->AddFont("fonts\\test"));
        P->Size = 32;  // two layout units a font unit: advance 16, margins 2 and 4
        P->Color[0] = P->Color[1] = P->Color[2] = P->Color[3] = 1.0f;
    }
    void TearDown() override
    {
        Owned.reset();
        PrinterTest::TearDown();
    }
    // The alpha of the n-th visible glyph's quad.
    int Alpha(size_t n) const { return QuadAlpha(P->QuadOf(P->Visible().at(n))); }

    std::unique_ptr<TextPrinter> Owned;
    TextPrinter* P = nullptr;
};

}  // namespace

TEST_F(TextPrinterTest, LayoutOfGlyphsAtThePen)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t align;
        float widthFactor;
        float left, top, right, bottom;  // the first glyph's rectangle
        float penAfter;
        size_t glyphs;
    } cases[] = {
        {"plain", "ab", 0, 1, 98, 46, 118, 86, 132, 2},
        {"centred", "ab", AlignCentre, 1, 82, 46, 102, 86, 116, 2},
        {"right", "ab", AlignRight, 1, 66, 46, 86, 86, 100, 2},
        {"middle", "ab", AlignMiddle, 1, 98, 30, 118, 70, 132, 2},
        {"bottom", "ab", AlignBottom, 1, 98, 14, 118, 54, 132, 2},
        {"narrow", "ab", 0, 0.5f, 99, 46, 109, 86, 116, 2},
        // A line break is no glyph of the font: nothing placed, the pen stays on the line.
        {"line break", "a\nb", 0, 1, 98, 46, 118, 86, 132, 2},
        {"no glyphs", "\t\r", AlignCentre, 1, 0, 0, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P->ClearText(0, 0, 0, true);
        P->Align = c.align;
        P->WidthFactor = c.widthFactor;
        P->PenX = 100;
        P->PenY = 50;
        P->Print(c.text);
        EXPECT_FLOAT_EQ(P->PenX, c.penAfter);
        P->Update(0);
        ASSERT_EQ(P->Visible().size(), c.glyphs);
        if (!c.glyphs)
            continue;
        const TextPrinter::Glyph& g = P->Visible()[0];
        EXPECT_FLOAT_EQ(g.Rect[0], c.left);
        EXPECT_FLOAT_EQ(g.Rect[1], c.top);
        EXPECT_FLOAT_EQ(g.Rect[2], c.right);
        EXPECT_FLOAT_EQ(g.Rect[3], c.bottom);
        // The quad: (left-bottom, left-top, right-bottom), (right-bottom, left-top, right-top) in
        // back-buffer pixels.
        const ScreenVertex* v = P->QuadOf(g);
        const float sx = Device->ScaleX, sy = Device->ScaleY;
        EXPECT_FLOAT_EQ(v[0].X, c.left * sx);
        EXPECT_FLOAT_EQ(v[0].Y, c.bottom * sy);
        EXPECT_FLOAT_EQ(v[1].Y, c.top * sy);
        EXPECT_FLOAT_EQ(v[5].X, c.right * sx);
        EXPECT_FLOAT_EQ(v[5].U, 1.0f);
        EXPECT_FLOAT_EQ(v[0].V, 1.0f);
    }
    EXPECT_FLOAT_EQ(P->TextWidth("a\nbc"), 48.0f);
}

TEST_F(TextPrinterTest, EffectsChangeEachGlyphsAlphaOverTime)
{
    struct Case {
        const char* name;
        void (*style)(TextPrinter&);
        float step;
        std::vector<int> alphas;  // after each update of the step, the first one showing the glyph
    } cases[] = {
        {"fade in", [](TextPrinter& p) { p.FadeInTime = 1.0f; }, 0.25f, {64, 128, 191, 255, 255}},
        // The flag toggles every third update at this rate, every fifth at more than 50 updates a
        // second; once the blink time is over the glyph stays.
        {"blink",
         [](TextPrinter& p) { p.FlickerTime = 0.45f; },
         0.05f,
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"blink fast",
         [](TextPrinter& p) { p.FlickerTime = 1.0f; },
         0.01f,
         {255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255}},
        // (fmod(phase x rate, 1.001) + 1) / 2 with the phase falling by 1.4 a second from 1; when
        // the pulse is over the glyph has its own colour again.
        {"pulse", [](TextPrinter& p) { p.PulseTime = 0.25f; }, 0.1f, {237, 219, 255, 255}},
        {"pulse rate 3",
         [](TextPrinter& p) {
             p.PulseTime = FLT_MAX;
             p.PulseRate = 3;
         },
         0.1f,
         {201, 148, 222}},
        // The blink comes first, then the pulse.
        {"blink then pulse",
         [](TextPrinter& p) {
             p.FlickerTime = 0.1f;
             p.PulseTime = 1.0f;
         },
         0.1f,
         {255, 219, 201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPrinter p;
        ASSERT_TRUE(p.Init(Device));
        ASSERT_TRUE(p.AddFont("fonts\\test"));
        p.Size = 32;
        p.Color[0] = p.Color[3] = 1.0f;
        c.style(p);
        p.Print("a");
        std::vector<int> seen;
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            p.Update(c.step);
            ASSERT_EQ(p.Visible().size(), 1u);
            seen.push_back(QuadAlpha(p.QuadOf(p.Visible()[0])));
        }
        EXPECT_EQ(seen, c.alphas);
        // The colour itself is kept: red, no green or blue.
        EXPECT_EQ(p.QuadOf(p.Visible()[0])->Colour & 0xFFFFFFu, 0xFF0000u);
    }
}

TEST_F(TextPrinterTest, EchoAndFadeOutFadeToNothingAndFreeTheirQuads)
{
    P->EchoTime = 0.5f;
    P->Color[1] = P->Color[2] = 0;  // red
    P->Print("a");
    EXPECT_EQ(P->Pending(), 2u);  // the glyph and its echo
    P->Update(0);
    ASSERT_EQ(P->Visible().size(), 2u);
    EXPECT_EQ(P->QuadOf(P->Visible()[0])->Colour, 0xFFFF0000u);
    EXPECT_EQ(P->QuadOf(P->Visible()[1])->Colour, 0xFFFFFFFFu);  // the white copy over it
    EXPECT_EQ(P->QuadOf(P->Visible()[1])->X, P->QuadOf(P->Visible()[0])->X);
    P->Update(0.25f);
    EXPECT_EQ(Alpha(1), 128);
    P->Update(0.25f);
    ASSERT_EQ(P->Visible().size(), 1u);

    // Cleared with a fade-out time: it fades over that time, then goes; without one at once.
    P->EchoTime = 0;
    P->FadeOutTime = 0.5f;
    P->Id = 1;
    P->Print("b");
    P->Update(0);
    P->ClearText(1, 0, 0, false);
    P->Update(0);
    ASSERT_EQ(P->Visible().size(), 2u);
    EXPECT_TRUE(P->Visible()[1].FadingOut);
    P->Update(0.25f);
    EXPECT_EQ(Alpha(1), 128);
    P->Update(0.26f);
    ASSERT_EQ(P->Visible().size(), 1u);
    P->ClearText(0, 0, 0, true);
    EXPECT_TRUE(P->Visible().empty());

    // Freed quads are reused, not added: three glyphs fit in the quads freed above.
    P->Print("xyz");
    P->Update(0);
    for (const TextPrinter::Glyph& g : P->Visible())
        EXPECT_LT(g.First, 18);
}

TEST_F(TextPrinterTest, PrintRawTypesFromTheRightAndSlidesTheLabelToItsColumn)
{
    struct Case {
        const char* name;
        const char* text;
        float x;
        std::vector<float> lefts;  // the typed glyphs' pens when all is done
    } cases[] = {
        {"typed", "ab", -10000, {468, 484}},
        {"equals is a character", "a=", -9000, {468, 484}},
        {"label and value", "ab=c", 300, {300, 316, 484}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P->ClearText(AllTexts, 0, 0, true);
        P->ClearText(RawCursorText, 0, 0, true);
        P->Id = 5;
        P->Delay = 0.1f;
        P->PenX = 500;
        P->PenY = 100;
        P->PrintRaw(c.text, c.x);
        EXPECT_FLOAT_EQ(P->PenX, 500.0f);
        EXPECT_FLOAT_EQ(P->Delay, 0.1f);  // the caller's style is back
        EXPECT_EQ(P->Id, 5);
        P->Update(0);
        // The cursor alone, blinking at the pen.
        ASSERT_EQ(P->Visible().size(), 1u);
        EXPECT_EQ(P->Visible()[0].Id, RawCursorText);
        EXPECT_EQ(P->Visible()[0].Code, 1);
        EXPECT_FLOAT_EQ(P->Visible()[0].Rect[0], 500.0f - 2);
        EXPECT_GT(P->Visible()[0].BlinkLeft, 1e30f);
        // One character per delay; the cursor goes with the last.
        P->Update(0.1f);
        EXPECT_EQ(P->Visible().size(), 2u);
        P->Update(1.0f);
        ASSERT_EQ(P->Visible().size(), c.lefts.size());
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            EXPECT_EQ(P->Visible()[i].Id, 5);
            EXPECT_FLOAT_EQ(P->Visible()[i].Rect[0] + 2, c.lefts[i]) << "glyph " << i;
        }
    }
}

TEST_F(TextPrinterTest, MovingTextsRebuildsTheirClippedQuads)
{
    P->ClipRect[2] = 300;
    P->Id = 2;
    P->PenX = 200;
    P->Print("a");
    P->SubId = 1;
    P->PenX = 400;  // wholly outside the clip rectangle
    P->Print("b");
    P->Update(0);
    ASSERT_EQ(P->Visible().size(), 2u);
    EXPECT_FLOAT_EQ(P->QuadOf(P->Visible()[1])->X, -1000.0f);

    // Offsets below 0.001 move nothing.
    P->MoveText(2, 0, 1, 0.0005f, 0.0005f, false);
    P->Update(0);
    EXPECT_FLOAT_EQ(P->Visible()[0].Rect[0], 198.0f);

    // Sub-identifier 1 only, moved inside: drawn again with its colour, cut at the clip edge with the
    // texture coordinate in proportion.
    P->MoveText(2, 1, 1, -190, 10, false);
    P->Update(0);
    EXPECT_FLOAT_EQ(P->Visible()[0].Rect[0], 198.0f);
    const TextPrinter::Glyph& b = P->Visible()[1];
    EXPECT_FLOAT_EQ(b.Rect[0], 208.0f);
    EXPECT_FLOAT_EQ(b.Rect[1], 6.0f);
    const ScreenVertex* v = P->QuadOf(b);
    EXPECT_EQ(QuadAlpha(v), 255);
    EXPECT_FLOAT_EQ(v[5].X, 228.0f * Device->ScaleX);  // not clipped: it ends before 300

    P->MoveText(2, 0, 0, 90, 0, false);  // "a" now reaches from 288 to 308
    P->Update(0);
    const ScreenVertex* a = P->QuadOf(P->Visible()[0]);
    EXPECT_FLOAT_EQ(a[5].X, 300.0f * Device->ScaleX);
    EXPECT_NEAR(a[5].U, 12.0f / 20.0f, 1e-6);
}

TEST_F(TextPrinterTest, LinesAndBoxesTakeTheirCornersDirectly)
{
    // corners 3: opaque at the top, transparent at the bottom.
    P->QueueRect(10, 20, 110, 70, 3);
    // A horizontal line is a band of the cell height (16 units) around it; a vertical one likewise.
    P->PutCharRect(100, 100, 300, 100, 'a');
    P->PutCharRect(50, 300, 50, 200, 'a');
    P->Update(0);
    ASSERT_EQ(P->Visible().size(), 3u);
    const float sx = Device->ScaleX, sy = Device->ScaleY;
    const ScreenVertex* box = P->QuadOf(P->Visible()[0]);
    // left-bottom, left-top, right-bottom, right-bottom, left-top, right-top
    const int alphas[6] = {0, 255, 0, 0, 255, 255};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int(box[i].Colour >> 24), alphas[i]) << "vertex " << i;
    EXPECT_FLOAT_EQ(box[0].X, 10 * sx);
    EXPECT_FLOAT_EQ(box[0].Y, 70 * sy);
    EXPECT_FLOAT_EQ(box[5].X, 110 * sx);
    EXPECT_FLOAT_EQ(box[5].Y, 20 * sy);
    EXPECT_EQ(P->Visible()[0].Buffer, BoxBuffer);

    const ScreenVertex* line = P->QuadOf(P->Visible()[1]);
    EXPECT_FLOAT_EQ(line[1].X, 100 * sx);  // top-left
    EXPECT_FLOAT_EQ(line[1].Y, 92 * sy);
    EXPECT_FLOAT_EQ(line[0].Y, 108 * sy);  // bottom-left
    EXPECT_FLOAT_EQ(line[5].X, 300 * sx);  // top-right
    const ScreenVertex* up = P->QuadOf(P->Visible()[2]);
    EXPECT_FLOAT_EQ(up[1].X, 42 * sx);  // going up: top-left is x1 - 8
    EXPECT_FLOAT_EQ(up[1].Y, 300 * sy);
    EXPECT_FLOAT_EQ(up[5].Y, 200 * sy);
    EXPECT_FLOAT_EQ(P->PenX, 0.0f);  // the pen stays
}

TEST_F(TextPrinterTest, MeasuringWidensTheBoxByEachPlacedGlyph)
{
    P->Measure = 1;
    P->MeasureBox[0] = P->MeasureBox[1] = 1e9f;
    P->MeasureBox[2] = P->MeasureBox[3] = -1e9f;
    P->PenX = 100;
    P->PenY = 50;
    P->Print("ab");
    P->PenX = 90;
    P->PenY = 120;
    P->Print("c");
    P->ResetStyle();
    EXPECT_EQ(P->Measure, 1);
    EXPECT_FLOAT_EQ(P->MeasureBox[0], 90);
    EXPECT_FLOAT_EQ(P->MeasureBox[1], 50);
    EXPECT_FLOAT_EQ(P->MeasureBox[2], 132);
    EXPECT_FLOAT_EQ(P->MeasureBox[3], 152);
}

TEST_F(TextPrinterTest, BadFontTablesAreRefusedOrLoseTheirBadGlyphs)
{
    std::vector<uint8_t> shortTable = TestFontTable();
    shortTable.resize(4354);
    std::vector<uint8_t> flat = TestFontTable();
    flat[0] = 0;
    std::vector<uint8_t> outside = TestFontTable();
    const float beyond[4] = {0.5f, 0, 1.5f, 1}, notANumber[4] = {NAN, 0, 1, 1};
    std::memcpy(&outside[size_t(4 + 17 * 'b')], beyond, sizeof beyond);
    std::memcpy(&outside[size_t(4 + 17 * 'c')], notANumber, sizeof notANumber);
    PutFont("fonts\\short", shortTable);
    PutFont("fonts\\flat", flat);
    PutFont("fonts\\outside", outside);

    TextPrinter p;
    ASSERT_TRUE(p.Init(Device));
    EXPECT_FALSE(p.AddFont("fonts\\short"));
    EXPECT_FALSE(p.AddFont("fonts\\flat"));
    EXPECT_FALSE(p.AddFont("fonts\\missing"));
    ASSERT_TRUE(p.AddFont("fonts\\outside"));
    EXPECT_NE(Log().find("2 glyphs lie outside the texture"), std::string::npos) << Log();
    p.Size = 16;
    p.Print("abcd");
    EXPECT_FLOAT_EQ(p.PenX, 16.0f);  // only "a" and "d" have glyphs
    for (int i = 1; i < MaxPrinterFonts; ++i)
        EXPECT_TRUE(p.AddFont("fonts\\test"));
    EXPECT_FALSE(p.AddFont("fonts\\test"));  // the eleventh
    EXPECT_EQ(p.FontCount(), MaxPrinterFonts);

    // A font index with no font loaded places nothing.
    TextPrinter none;
    ASSERT_TRUE(none.Init(Device));
    none.Size = 16;
    EXPECT_TRUE(none.PutChar('a'));
    EXPECT_TRUE(none.PutCharRect(0, 0, 10, 10, 'a'));
    EXPECT_FLOAT_EQ(none.TextWidth("abc"), 0.0f);
    P->Font = 7;
    P->Print("abc");
    EXPECT_EQ(P->Pending(), 0u);
}

TEST_F(TextPrinterTest, ARunawayTextStopsAtTheBufferLimit)
{
    const std::string text(size_t(QuadBuffer::MaxQuads) + 5, 'x');
    P->Size = 1;
    P->Print(text.c_str());
    EXPECT_EQ(P->Pending(), size_t(QuadBuffer::MaxQuads));
    EXPECT_FALSE(P->PutChar('x'));
    EXPECT_NE(Log().find("more than"), std::string::npos);
    P->Update(0);
    EXPECT_EQ(P->Visible().size(), size_t(QuadBuffer::MaxQuads));
    // Clearing gives room again.
    P->ClearText(0, 0, 0, true);
    EXPECT_TRUE(P->PutChar('x'));
    EXPECT_EQ(P->Pending(), 1u);
}

TEST_F(TextPrinterTest, GlyphsAreStillDrawnAfterADeviceReset)
{
    P->Size = 200;
    P->PenX = 100;
    P->PenY = 100;
    P->Print("a");
    P->Update(0);
    auto inked = [&] {
        BeginFrame(0xFF000000u);
        P->Render();
        EndFrame();
        const std::vector<uint32_t> screen = ReadPixels();
        // The glyph's middle, in back-buffer pixels: the texture's blue channel is 255 everywhere.
        const size_t x = size_t(200 * Device->ScaleX), y = size_t(200 * Device->ScaleY);
        return screen[y * ScreenWidth + x] & 0xFF;
    };
    EXPECT_EQ(inked(), 255u);
    Device->Reset(ScreenWidth, ScreenHeight);
    EXPECT_EQ(inked(), 255u);
}
