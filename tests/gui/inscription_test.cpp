// The inscription printer (glyphs written at once, clipped, aligned) and the inscription texture's
// order of work: rendering with nothing pending, inside a frame's scene, and on destruction.
#include "basic/texture/texture.h"
#include "engine/ship/inscription_texture.h"
#include "gui/inscription_printer.h"
#include "printer_fixture.h"

namespace {

class InscriptionTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        PutFont("fonts\\test", TestFontTable());
    }
    int32_t Triangles() const { return Device->Counters.Values[FrameCounters::Triangles]; }
};

}  // namespace

TEST_F(InscriptionTest, TextIsCutAtTheClipEdgeWhileThePenMovesOn)
{
    InscriptionPrinter p;
    ASSERT_TRUE(p.Init(Device));
    EXPECT_FLOAT_EQ(p.ScaleX, Device->ScaleX);
    ASSERT_TRUE(p.AddFont("fonts\\test"));
    EXPECT_FALSE(p.AddFont("fonts\\missing"));
    p.ScaleX = p.ScaleY = 1.0f;
    p.Size = 32;  // advance 16, margins 2 and 4
    p.Color[0] = p.Color[3] = 1.0f;
    p.ClipRect[2] = 100;
    p.Print("abcdefgh");
    EXPECT_FLOAT_EQ(p.PenX, 128.0f);
    // Glyphs whose rectangle starts at or before the edge: pens 0, 16, ..., 96.
    ASSERT_EQ(p.Glyphs().size(), 7u);
    const ScreenVertex* last = p.QuadOf(p.Glyphs().back());
    EXPECT_FLOAT_EQ(last[1].X, 94.0f);  // left-top
    EXPECT_FLOAT_EQ(last[5].X, 100.0f);  // right-top, cut back
    EXPECT_NEAR(last[5].U, 6.0f / 20.0f, 1e-6);
    EXPECT_EQ(last[0].Colour, 0xFFFF0000u);

    // Aligned to end at the pen: the last advance ends exactly there.
    InscriptionPrinter q;
    ASSERT_TRUE(q.Init(Device));
    ASSERT_TRUE(q.AddFont("fonts\\test"));
    q.ScaleX = q.ScaleY = 1.0f;
    q.Size = 32;
    q.Align = AlignRight;
    q.PenX = 200;
    q.Print("abc");
    EXPECT_FLOAT_EQ(q.PenX, 200.0f);
    ASSERT_EQ(q.Glyphs().size(), 3u);
    EXPECT_FLOAT_EQ(q.QuadOf(q.Glyphs()[2])[5].X - 2, 200.0f);
    EXPECT_FLOAT_EQ(q.QuadOf(q.Glyphs()[0])[1].X + 2, 152.0f);
}

TEST_F(InscriptionTest, RenderingNeedsAPendingPrinterAndKeepsTheFramesScene)
{
    InscriptionTexture t;
    ASSERT_TRUE(t.Create(Device, 64, 16));
    EXPECT_EQ(InscriptionTexture::LiveCount(), 1);
    EXPECT_EQ(t.Texture->Width, 64);
    EXPECT_EQ(t.Texture->Texture->GetLevelCount(), 7u);  // 64 x 16 down to 1 x 1
    EXPECT_FALSE(t.Render());  // nothing pending
    EXPECT_EQ(InscriptionTexture::SharedTarget(), nullptr);

    EXPECT_FALSE(t.InitPrinter("fonts\\missing", 0));
    EXPECT_EQ(t.Printer, nullptr);
    ASSERT_NE(InscriptionTexture::SharedTarget(), nullptr);  // made for the first inscription

    // Inside a frame's scene: no scene of its own, and the frame's scene goes on.
    ASSERT_TRUE(t.InitPrinter("fonts\\test", 0xFF000000u));
    t.Printer->Size = 8;
    t.Printer->Color[3] = 1;
    t.Printer->Print("ab");
    BeginFrame(0xFF000000u);
    const int32_t before = Triangles();
    EXPECT_TRUE(t.Render());
    EXPECT_EQ(Triangles(), before + 4);
    EXPECT_EQ(t.Printer, nullptr);
    EXPECT_EQ(Device->Device->EndScene(), result::Ok);
    Device->InScene = false;

    // Outside one: its own scene, ended again.
    ASSERT_TRUE(t.InitPrinter("fonts\\test", 0xFF000000u));
    t.Printer->Size = 8;
    t.Printer->Print("a");
    EXPECT_TRUE(t.Render());
    EXPECT_EQ(Device->Device->BeginScene(), result::Ok);
    Device->Device->EndScene();
}

TEST_F(InscriptionTest, DestroyingPrintsWhatIsPendingAndTheLastOneFreesTheTarget)
{
    InscriptionTexture keeper, t;
    ASSERT_TRUE(keeper.Create(Device, 64, 16));
    ASSERT_TRUE(t.Create(Device, 64, 16));
    ASSERT_TRUE(t.InitPrinter("fonts\\test", 0xFF000000u));
    t.Printer->Size = 8;
    t.Printer->Print("abc");
    const int32_t before = Triangles();
    t.Destroy();
    EXPECT_EQ(Triangles(), before + 6);
    EXPECT_EQ(t.Texture, nullptr);
    EXPECT_EQ(InscriptionTexture::LiveCount(), 1);
    EXPECT_NE(InscriptionTexture::SharedTarget(), nullptr);
    t.Destroy();  // twice is harmless
    keeper.Destroy();
    EXPECT_EQ(InscriptionTexture::LiveCount(), 0);
    EXPECT_EQ(InscriptionTexture::SharedTarget(), nullptr);
}

TEST_F(InscriptionTest, ADeviceResetDropsTheSharedTargetAndTheNextPrintMakesItAgain)
{
    InscriptionTexture t;
    ASSERT_TRUE(t.Create(Device, 64, 16));
    DTexture* texture = t.Texture;
    ASSERT_TRUE(t.InitPrinter("fonts\\test", 0xFF000000u));
    EXPECT_TRUE(t.Render());
    ASSERT_NE(InscriptionTexture::SharedTarget(), nullptr);
    Device->Reset(ScreenWidth, ScreenHeight);
    EXPECT_EQ(InscriptionTexture::SharedTarget(), nullptr);
    // The same texture object, with a device texture of its own again.
    EXPECT_EQ(t.Texture, texture);
    ASSERT_NE(t.Texture->Texture, nullptr);
    EXPECT_EQ(t.Texture->Texture->GetLevelCount(), 7u);
    ASSERT_TRUE(t.InitPrinter("fonts\\test", 0xFF000000u));
    ASSERT_NE(InscriptionTexture::SharedTarget(), nullptr);
    t.Printer->Size = 8;
    t.Printer->Color[3] = 1;
    t.Printer->Print("a");
    const int32_t before = Device->Counters.Values[FrameCounters::Triangles];
    EXPECT_TRUE(t.Render());
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], before + 2);
}
