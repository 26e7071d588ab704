// The GUI drawn on the real device and compared with reference pictures checked by eye: a nine-slice
// frame with painters over a gradient, a block of text in the GUI fonts, and a screen's widget tree
// with clipping, button states and the cursor, each on both programs' devices. Also the viewport's rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basic/core/render_path.h"
#include "gui_draw_fixture.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/screen/gui_cursor.h"
#include "newgui/text/gui_font.h"
#include "newgui/widget/gui_widget.h"

namespace {

// The pictures drawn on each program's device: the reduced one draws the GUI as the full one does.
class GuiPicturesOnEachDevice : public GuiDrawTest, public ::testing::WithParamInterface<RenderPath> {
protected:
    void SetUp() override
    {
        // The path has to be chosen before the base SetUp readies the device; the check below
        // shows that the device followed the choice.
        SetRenderPath(GetParam());
        GuiDrawTest::SetUp();
        ASSERT_EQ(Device->D3D->GetModel(),
                  GetParam() == RenderPath::Reduced ? gfx::DeviceModel::Reduced : gfx::DeviceModel::Full);
    }
    void TearDown() override
    {
        GuiDrawTest::TearDown();
        // The path is shared by the whole process. It goes back to Full once the device is down,
        // so that the tests without a path parameter are not run on the reduced device.
        SetRenderPath(RenderPath::Full);
    }
};

INSTANTIATE_TEST_SUITE_P(BothPaths, GuiPicturesOnEachDevice, ::testing::Values(RenderPath::Full, RenderPath::Reduced),
                         [](const ::testing::TestParamInfo<RenderPath>& info) {
                             // Becomes the last part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores.
                             return std::string(info.param == RenderPath::Reduced ? "Reduced" : "Full");
                         });

TEST_F(GuiDrawTest, ViewportsAreClippedToTheScreenAndEmptyOnesGiveTheWholeScreen)
{
    struct Case {
        GuiRect in;
        GuiRect out;
    };
    // Edges are cut to whole pixels and the right and bottom ones then grow by one: 10.7 to 20.9
    // gives 10 to 21, and so does 10 to 20. Parts beyond the 256 x 192 screen are cut off. A
    // rectangle with no width, with swapped edges or wholly outside the screen gives the whole
    // screen instead of an empty viewport.
    const Case cases[] = {
        {{10, 10, 10, 50}, {0, 0, 256, 192}},         {{10, 10, 20, 20}, {10, 10, 21, 21}},
        {{200, 100, 400, 400}, {200, 100, 256, 192}}, {{20, 20, 10, 10}, {0, 0, 256, 192}},
        {{300, 300, 400, 400}, {0, 0, 256, 192}},     {{10.7f, 10.2f, 20.9f, 20.5f}, {10, 10, 21, 21}},
    };
    for (const Case& c : cases) {
        GuiRender::SetViewport(c.in);
        EXPECT_EQ(GuiRender::GetViewport(), c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right;
    }
}

TEST_F(GuiDrawTest, PaintersPlaceAPictureOfItsImageSizeOnItsTexture)
{
    DTexture* t = SolidTexture("Gui\\bar", 100, 20, 0xFFFFFFFF);
    // The texture is larger than its picture: 100 x 20 lies in 128 x 32. The painters must
    // therefore end at U = 100 / 128 = 0.78125 and V = 20 / 32 = 0.625, or the padding would be
    // drawn too.
    ASSERT_EQ(t->TexWidth, 128);
    GuiQuads q(false, 4, GuiTriFan);
    DrawImage(&q, {10, 10}, t, 0xFFFFFFFF, 0x41);
    // Vertex 2 is the bottom right corner: the position 10, 10 plus the picture's size of 100 x
    // 20. Vertex 0 is the top left and vertex 1 the top right.
    EXPECT_EQ(q.mVertices[2].X, 110);
    EXPECT_EQ(q.mVertices[2].Y, 30);
    EXPECT_FLOAT_EQ(q.mVertices[2].U, 0.78125f);
    EXPECT_FLOAT_EQ(q.mVertices[2].V, 0.625f);
    EXPECT_EQ(q.mMode, 0x41);
    DrawImageTileX(&q, {0, 0, 300, 5}, t, 0xFFFFFFFF, 0x41);
    // Repeats are counted in picture widths, not in the padded 128: 300 / 100 = 3.
    EXPECT_FLOAT_EQ(q.mVertices[2].U, 3.0f);
    DrawImageCentered(&q, {10.3f, 10.3f}, SolidTexture("Gui\\dot", 5, 5, 0xFFFFFFFF), 0xFFFFFFFF, 0x41);
    // 10.3 less half of the 5 pixels is 7.8, and the corner lands on the whole pixel 8.
    EXPECT_EQ(q.mVertices[0].X, 8);
    EXPECT_EQ(q.mVertices[0].Y, 8);

    GuiQuads b(false, 4, GuiTriFan);
    DTexture* empty = SolidTexture("Gui\\empty", 100, 20, 0xFF000000);
    // The split is rounded once for both quads: 10.2 becomes 10 as the right edge of the first and
    // the left edge of the second, so no gap or overlap appears between them.
    DrawImageSplit(&q, t, &b, empty, {0, 0, 100, 20}, 10.2f, 0xFFFFFFFF, 0x41);
    EXPECT_EQ(q.mVertices[1].X, 10);
    EXPECT_EQ(b.mVertices[0].X, 10);
    EXPECT_EQ(b.mVertices[1].X, 100);
    EXPECT_TRUE(b.mVisible);
    // At either end one quad is enough, and it is the first one that stays in use. At the left end
    // it takes the empty texture, so a caller must not assume that the first quad holds the full
    // picture.
    DrawImageSplit(&q, t, &b, empty, {0, 0, 100, 20}, 0, 0xFFFFFFFF, 0x41);
    EXPECT_EQ(q.mTexture, empty) << "split at the left: only the empty part";
    EXPECT_FALSE(b.mVisible);
    DrawImageSplit(&q, t, &b, empty, {0, 0, 100, 20}, 100, 0xFFFFFFFF, 0x41);
    EXPECT_EQ(q.mTexture, t);

    // Channels are cut to whole numbers and held at 255: 255 * 0.5 = 127.5 gives 0x7F, and 160 * 2
    // = 320 gives 0xFF. The colour bytes stay as they are.
    EXPECT_EQ(ScaleAlpha(0xFFFF9000, 0.5f), 0x7FFF9000u);
    EXPECT_EQ(ScaleAlpha(0xA0000000, 2.0f), 0xFF000000u);
    // The green byte 0x80 becomes 128 * 1.5 = 192, or 0xC0, while red stops at 0xFF.
    EXPECT_EQ(ScaleRGB(0xFFFF8000, 1.5f), 0xFFFFC000u);
    EXPECT_EQ(LerpARGB(0x10203040, 0xF0E0D0C0, 0.0f), 0x10203040u);
    EXPECT_EQ(LerpARGB(0x10203040, 0xF0E0D0C0, 1.0f), 0xF0E0D0C0u);
    // The factor itself is not limited, the resulting channels are. At 5 the alpha would be 16 +
    // 224 * 5 = 1136 and stops at 255; at -5 it would be negative and stops at 0.
    EXPECT_EQ(LerpARGB(0x10203040, 0xF0E0D0C0, 5.0f), 0xFFFFFFFFu);
    EXPECT_EQ(LerpARGB(0x10203040, 0xF0E0D0C0, -5.0f), 0x00000000u);
}

TEST_P(GuiPicturesOnEachDevice, AFrameWithPaintersOverAGradient)
{
    // The corner sheet: a corner in each quadrant (red, green, blue, yellow) with a white rim on its
    // outer sides; the edge sheets hold the top and bottom (left and right) edges in their halves.
    DTexture* corner = MakeTexture("Gui\\corner", 16, 16, [](int x, int y) {
        const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
        if (rim)
            return 0xFFFFFFFFu;
        const uint32_t q[4] = {0xFFD02020, 0xFF20C020, 0xFF3040E0, 0xFFE0D020};
        // Numbers the quadrants row by row: x = 12, y = 3 gives 1 (green, top right), and x = 3, y
        // = 12 gives 2 (blue, bottom left). A corner taken from the wrong quadrant shows by its
        // colour.
        return q[(y >= 8) * 2 + (x >= 8)];
    });
    DTexture* hEdge = MakeTexture("Gui\\hedge", 16, 16, [](int x, int y) {
        if (y == 0 || y == 15)
            return 0xFFFFFFFFu;
        // The upper half has stripes two pixels wide, so the picture shows whether the edge is
        // repeated or stretched; the lower half is plain, to tell the two edges apart.
        return y < 8 ? (x % 4 < 2 ? 0xFFE08020u : 0xFF804010u) : 0xFF20C0C0u;
    });
    DTexture* vEdge = MakeTexture("Gui\\vedge", 16, 16, [](int x, int y) {
        if (x == 0 || x == 15)
            return 0xFFFFFFFFu;
        return x < 8 ? (y % 4 < 2 ? 0xFFC020C0u : 0xFF601060u) : 0xFFC0C0C0u;
    });
    // A checkerboard of 4-pixel squares. Its alpha of 0xC0, about three quarters, lets the
    // gradient show through where the piece is blended.
    DTexture* centre = MakeTexture("Gui\\centre", 8, 8,
                                   [](int x, int y) { return ((x / 4 + y / 4) % 2) ? 0xC0404040u : 0xC0A0A0A0u; });
    GuiFrameTextures nine;
    // Pieces are numbered row by row, so index 4 is the centre. Its 0 just fills the place: the
    // loop makes no texture for it.
    const uint32_t pieces[9] = {0xFFFF0000, 0xFFFF8000, 0xFFFFFF00, 0xFF00FF00, 0,
                                0xFF00FFFF, 0xFF0000FF, 0xFF8000FF, 0xFFFF00FF};
    for (int i = 0; i < 9; ++i)
        if (i != 4)
            nine.Piece[i] = SolidTexture("Gui\\nine" + std::to_string(i), 8, 8, pieces[i]);
    // Green falls by 2 with each column, from 255 at the left to 255 - 99 * 2 = 57 at the right.
    // It never drops below zero, so nothing is borrowed from the red byte, and a picture that is
    // shifted or stretched shows in the shade.
    DTexture* full =
        MakeTexture("Gui\\gaugefull", 100, 12, [](int x, int) { return 0xFF00FF00u - uint32_t(x) * 0x200; });
    DTexture* empty = SolidTexture("Gui\\gaugeempty", 100, 12, 0xFF602020);
    // Opaque where the distance from row 8 is at most x / 2: one row at x = 0, fifteen rows at x =
    // 15. The arrow therefore points left.
    DTexture* arrow = MakeTexture("Gui\\arrow", 16, 16,
                                  [](int x, int y) { return std::abs(y - 8) <= x / 2 ? 0xFFFFFFFFu : 0x00000000u; });

    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF102060, 0xFF000000);
    GuiQuadList frame;
    DrawFrame(frame, {20.4f, 20.6f, 120, 100}, {8, 8, 8, 8}, corner, hEdge, vEdge, centre, 16, 16, 8, 8, 0xFFFFFFFF,
              0x51, -1);
    // Nine areas fit into four batches because the corner sheet holds four of them and each edge
    // sheet two.
    ASSERT_EQ(frame.Count(), 4);
    EXPECT_EQ(frame.At(0)->mVertices[0].X, 20) << "snapped to whole pixels";
    EXPECT_EQ(frame.At(0)->mVertices[0].Y, 21);
    GuiQuadList ninePieces;
    // DrawFrameInto fills batches that already exist, so one for each of the nine pieces has to be
    // added first, in the order of the pieces.
    for (int i = 0; i < 9; ++i)
        ninePieces.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    ninePieces.At(4)->SetVisible(false);  // no centre: the gradient shows through
    DrawFrameInto(ninePieces, nine, {140, 20, 240, 100}, 0xFFFFFFFF, 0x41);
    GuiQuads gaugeA(false, 4, GuiTriFan), gaugeB(false, 4, GuiTriFan);
    DrawImageSplit(&gaugeA, full, &gaugeB, empty, {20, 120, 120, 132}, 70.4f, 0xFFFFFFFF, 0x41);
    GuiQuads arrows(false, 4, GuiTriFan);
    DrawImageTileX(&arrows, {140, 118, 240, 134}, arrow, 0xFFFFD040, 0x51);
    GuiQuads outline(false, 5, GuiLineStrip);
    // A line strip does not close itself, so the fifth point repeats the first.
    const GuiPoint box[5] = {{140, 150}, {240, 150}, {240, 180}, {140, 180}, {140, 150}};
    outline.SetPoints(box, 5, 0xFFFFFFFF, 0x02, GuiLineStrip);
    GuiQuads faded(false, 4, GuiTriFan);
    faded.SetQuad({20, 150, 120, 180}, 0x80FF4040, nullptr);

    // Later batches lie over earlier ones, so the gradient has to come first.
    DrawFrameOf([&] {
        back.Draw();
        frame.Draw();
        ninePieces.Draw();
        gaugeA.Draw();
        gaugeB.Draw();
        arrows.Draw();
        outline.Draw();
        faded.Draw();
    });
    EXPECT_EQ(Compare("frame_and_painters.png"), "");
    // Up to 18 batches are visible, but neighbours with the same state may share a call, so the
    // test asks for a lower bound and not an exact number.
    EXPECT_GT(GuiRender::DrawCalls, 10);
}

TEST_P(GuiPicturesOnEachDevice, ABlockOfTextInTheGuiFonts)
{
    // The font file has to be in the content folder before the resources are loaded, as the checks
    // below need the fonts with their textures.
    PutGuiFont();
    GuiLoadResources();
    ASSERT_NE(FontLarge, nullptr);
    ASSERT_NE(FontLarge->mTexture, nullptr);
    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF203080, 0xFF401010);
    // Each character takes 4 vertices and 6 indices, spaces included. 128 vertices hold 32
    // characters, which is just the length of the markup text once its colour codes are gone; a
    // longer text needs a larger batch.
    GuiQuads title(false, 64, 96, GuiTriList), body(false, 1024, 1536, GuiTriList), markup(false, 128, 192, GuiTriList),
        small(false, 128, 192, GuiTriList);
    title.SetTextCentred({128, 18}, "Ulvax Fleet", 0xFFFFFFFF, FontLarge);
    // The '@' passed as the last argument starts a new paragraph. Two unwrapped lines would take
    // about two line steps, so a height above three shows that the text was wrapped at 240 pixels.
    const int h =
        body.SetFormattedText({8, 40},
                              "The quick brown fox jumps over the lazy dog.@Second paragraph: "
                              "wrapped at the width, with averyveryverylongwordthatfitsnowhereatallinthisbox.",
                              0xFFFFE0A0, FontHalf, 240, '@');
    EXPECT_GT(h, 3 * int(FontHalf->LineStep()));
    const uint32_t colours[3] = {0xFFFFFFFF, 0xFFFF5050, 0xFF50FF50};
    // A number in braces switches to that entry of the colour table, so {1} turns red and {0} goes
    // back to white. A doubled brace stands for a plain one: "{{ok}" is drawn as "{ok}".
    markup.SetMarkupText({8, 140}, "Shields {1}down{0}, engines {2}ready{0} {{ok}", colours, 3, FontHalf);
    small.SetTextRight({248, 172}, "small print at the right edge", 0xFFC0C0FF, FontSmall);
    DrawFrameOf([&] {
        back.Draw();
        title.Draw();
        body.Draw();
        markup.Draw();
        small.Draw();
    });
    EXPECT_EQ(Compare("text_block.png"), "");
}

// A panel that draws a background quad and a caption.
class PanelWidget : public GuiWidget {
public:
    PanelWidget(const char* name, GuiWidget* parent, const GuiRect& r, uint32_t colour)
        : GuiWidget(name, parent, r, nullptr), Back(false, 4, GuiTriFan), Colour(colour)
    { }
    void Refresh() override
    {
        // The quad is placed here and not in the constructor, because it needs the widget's
        // absolute rectangle, which follows from its parents.
        Back.SetQuad(mAbsRect, Colour, nullptr);
        GuiWidget::Refresh();
    }
    void DrawSelf(int layer) override
    {
        // Drawing is asked for by layer; answering for layer 0 alone keeps the panel from being
        // drawn again.
        if (layer == 0)
            Back.Draw();
    }
    GuiQuads Back;
    uint32_t Colour;
};

// A button whose colour shows its visual state.
class StateButton : public GuiClickable {
public:
    StateButton(const char* name, GuiWidget* parent, const GuiRect& r)
        : GuiClickable(KindToggle, name, parent, r, nullptr), Face(false, 4, GuiTriFan)
    { }
    // The colour is chosen in Refresh, so a change of state has to mark the widget dirty or the
    // old colour would stay.
    void OnVisualStateChanged(int, int) override { mDirty = 1; }
    void Refresh() override
    {
        // Indexed directly by the visual state, which therefore has to lie between 0 and 4. A
        // further state needs a further colour here.
        static const uint32_t colours[5] = {0xFF404040, 0xFF2060C0, 0xFF20A040, 0xFF60A0FF, 0xFF80FF80};
        Face.SetQuad(mAbsRect, colours[ComputeVisualState()], nullptr);
        GuiWidget::Refresh();
    }
    void DrawSelf(int layer) override
    {
        if (layer == 0)
            Face.Draw();
    }
    GuiQuads Face;
};

TEST_P(GuiPicturesOnEachDevice, AScreensWidgetTreeWithClippingButtonStatesAndTheCursor)
{
    DTexture* cursorTexture = MakeTexture("Gui\\cursor_test", 12, 12, [](int x, int y) {
        // A triangle with a black rim on its left and slanted sides and white inside. The second
        // condition cuts off the far tip: (7, 7) gives 7 + 3 = 10 and is drawn, (8, 8) gives 8 + 4
        // = 12 and is not.
        return y >= x && x + y / 2 < 12 ? (x == 0 || y == x ? 0xFF000000u : 0xFFFFFFFFu) : 0u;
    });
    // The table hands back a number, and SetCursor takes that number, not the cursor itself.
    const int cursor = GuiCursorTable::Insert(GuiCursor{cursorTexture, 12, 12, 0, 0, 0xFFFFFFFF});
    GSBase* screen = new GSBase(nullptr, "pictures");
    screen->Activate(false);
    screen->SetCursor(cursor);
    auto* window = new PanelWidget("window", nullptr, {16, 16, 240, 176}, 0xE0303848);
    screen->mChildren->Attach(window);
    // Rectangles are relative to the parent: with the window at 16, 16 this panel covers 24, 24 to
    // 136, 96 on the screen.
    auto* clip = new PanelWidget("clip", window, {8, 8, 120, 80}, 0xFF102010);
    clip->SetClip(true);
    new PanelWidget("inside", clip, {10, 10, 60, 40}, 0xFFC08020);
    // Reaches to 160, 120 inside a panel of 112 x 72, so on the screen it starts at 104, 64 and
    // must stop at 136, 96 instead of 184, 144.
    new PanelWidget("overhang", clip, {80, 40, 160, 120}, 0xFFD03030);  // cut at the clip panel's edge
    auto* normal = new StateButton("normal", window, {130, 8, 210, 28});
    auto* hovered = new StateButton("hovered", window, {130, 36, 210, 56});
    auto* active = new StateButton("active", window, {130, 64, 210, 84});
    auto* hidden = new StateButton("hidden", window, {130, 92, 210, 112});
    // One click switches the toggle on, so this button is drawn in another state than the
    // untouched ones.
    active->Click();
    hidden->SetVisible(false);
    (void)normal;
    GuiEvent move;
    // The second button covers 146, 52 to 226, 72 on the screen, so this point lies on it and on
    // none of the other buttons.
    move.InitMouseMove({170, 60}, 0);
    screen->HandleEvent(move);
    ASSERT_EQ(screen->mHover, hovered);
    // Runs before the drawing because the widgets set their quads and colours in Refresh, not in
    // DrawSelf.
    screen->Update(0.016f);
    DrawScreenOver(0xFF000000, 0xFF6080A0);
    EXPECT_EQ(Compare("widget_tree.png"), "");
    // Deleted inside the test, while the renderer is still up; the fixture's TearDown destroys the
    // renderer afterwards.
    delete screen;
}

}  // namespace

namespace {

TEST_F(GuiDrawTest, TheDataSetsGuiTexturesMakeAMenuWindow)
{
    GuiFrameTextures frame;
    // The file name endings in the order of the pieces, row by row. The null in the middle leaves
    // the centre without a texture, and its batch is hidden below.
    const char* pieces[9] = {"TL", "T", "TR", "L", nullptr, "R", "BL", "B", "BR"};
    for (int i = 0; i < 9; ++i)
        if (pieces[i])
            frame.Piece[i] = DataSetTexture(std::string("GUI\\IngameMenu\\Frame") + pieces[i]);
    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF304060, 0xFF101018);
    GuiQuadList window;
    for (int i = 0; i < 9; ++i)
        window.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    window.At(4)->SetVisible(false);
    DrawFrameInto(window, frame, {12, 12, 244, 120}, 0xFFFFFFFF, 0x41);

    GuiQuadList bar;
    // Unlike DrawFrameInto, this call adds the batches itself: the list starts empty and ends with
    // three, for the left end, the tiled middle and the right end.
    DrawFrameBuild(bar, {12, 130, 244, 170}, DataSetTexture("Gui\\Tactics\\CmdBar\\cmdbarleft"),
                   DataSetTexture("Gui\\Tactics\\CmdBar\\cmdbartile"),
                   DataSetTexture("Gui\\Tactics\\CmdBar\\cmdbarright"), 0xFFFFFFFF, 0x41, 0);
    ASSERT_EQ(bar.Count(), 3);
    GuiQuadList buttons(false);
    const char* states[4] = {"", "hover", "sel", "dis"};
    // AddQuads returns the new batch, which the painter then fills. The four states stand side by
    // side at x = 24, 64, 104 and 144.
    for (int i = 0; i < 4; ++i)
        DrawImage(buttons.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan), {24.0f + 40 * i, 134},
                  DataSetTexture(std::string("Gui\\Tactics\\CmdBar\\cmdbtn") + states[i]), 0xFFFFFFFF, 0x41);
    const char* marks[4] = {"Gui\\Tactics\\arrowup", "Gui\\Tactics\\arrowdown", "GUI\\IconSucc", "GUI\\IconFail"};
    // These are placed by their centres, 40 pixels apart from x = 40, so pictures of different
    // sizes still line up.
    for (int i = 0; i < 4; ++i)
        DrawImageCentered(buttons.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan), {40.0f + 40 * i, 60},
                          DataSetTexture(marks[i]), 0xFFFFFFFF, 0x41);
    GuiQuads hpA(false, 4, GuiTriFan), hpB(false, 4, GuiTriFan);
    DrawImageSplitTiled(&hpA, DataSetTexture("Gui\\hpbiggreen"), &hpB, DataSetTexture("Gui\\hpbigbkgtile"),
                        {30, 90, 226, 102}, 150, 0xFFFFFFFF, 0x41);
    DrawFrameOf([&] {
        back.Draw();
        window.Draw();
        bar.Draw();
        buttons.Draw();
        hpA.Draw();
        hpB.Draw();
    });
    EXPECT_EQ(Compare("data_set_textures.png"), "");
}

}  // namespace

namespace {

TEST_F(GuiDrawTest, FollowingBatchesOfOneStateAreDrawnWithOneCallAndTheSamePixels)
{
    PutGuiFont();
    GuiLoadResources();
    ASSERT_NE(FontHalf, nullptr);
    // Labels whose batches are exactly as large as their texts: their ranges follow each other.
    std::vector<std::unique_ptr<GuiQuads>> labels;
    for (int i = 0; i < 6; ++i) {
        const std::string text = "Label " + std::to_string(100 + i);
        // "Label 100" has 9 characters and gets 36 vertices and 54 indices, with nothing left
        // over.
        labels.push_back(std::make_unique<GuiQuads>(false, 4 * int(text.size()), 6 * int(text.size()), GuiTriList));
        labels.back()->SetText({10, 10.0f + 24 * i}, text.c_str(), 0xFFFFFFFF, FontHalf);
    }
    // Draws one frame and returns its pixels. With separately set, a flush after each label forces
    // a call of its own, which gives the picture that the merged drawing has to match. The number
    // of calls remains in DrawCalls until the next frame, so it must be read before drawAll runs
    // again.
    auto drawAll = [&](bool separately, bool backwards = false) {
        DrawFrameOf([&] {
            for (size_t i = 0; i < labels.size(); ++i) {
                labels[backwards ? labels.size() - 1 - i : i]->Draw();
                if (separately)
                    GuiRender::Flush();
            }
        });
        return ReadPixels();
    };
    const std::vector<uint32_t> apart = drawAll(true);
    EXPECT_EQ(GuiRender::DrawCalls, 6);
    const std::vector<uint32_t> merged = drawAll(false);
    EXPECT_EQ(GuiRender::DrawCalls, 1);
    EXPECT_EQ(merged, apart);
    // Drawn backwards (as a widget tree draws what it made first last), labels that do not overlap
    // still make one call; overlapping ones keep their order.
    EXPECT_EQ(drawAll(false, true), apart);
    EXPECT_EQ(GuiRender::DrawCalls, 1);
    // Label 4 now overlaps label 0. Drawn backwards, label 4 comes first and label 0 has to stay
    // on top of it, so label 0 cannot join the same call: two calls instead of one.
    labels[4]->SetText({14, 14}, "Label 104", 0xFFFFFFFF, FontHalf);  // over the first label
    // The picture has changed, so the separately drawn one is made again for the comparison.
    const std::vector<uint32_t> overlapApart = drawAll(true, true);
    EXPECT_EQ(drawAll(false, true), overlapApart);
    EXPECT_EQ(GuiRender::DrawCalls, 2);
    // Back to its own row, 10 + 24 * 4 = 106, so that the next counts start from labels that do
    // not overlap.
    labels[4]->SetText({10, 106}, "Label 104", 0xFFFFFFFF, FontHalf);

    // A label of another colour, or one that does not fill its batch, ends a run.
    labels[2]->mColour = 0xFFFF8080;
    // Label 2 splits the row into labels 0 and 1, label 2 alone, and labels 3 to 5: three calls.
    drawAll(false);
    EXPECT_EQ(GuiRender::DrawCalls, 3);
    labels[2]->mColour = 0xFFFFFFFF;
    // 5 characters in a batch for 9 leave a gap behind label 3. The run from label 0 ends there,
    // and labels 4 and 5 form the second call.
    labels[3]->SetText({10, 82}, "Short", 0xFFFFFFFF, FontHalf);
    drawAll(false);
    EXPECT_EQ(GuiRender::DrawCalls, 2);
}

}  // namespace

namespace {

// A panel that can be dragged (showing a drag image) and accepts drops (showing an accept image).
class DragPanel : public PanelWidget {
public:
    DragPanel(const char* name, const GuiRect& r, uint32_t colour, GuiCursor* dragImage, GuiCursor* acceptImage)
        : PanelWidget(name, nullptr, r, colour), DragImage(dragImage), AcceptImage(acceptImage)
    {
        mFlags |= GuiFlagDraggable;
        mCaption = name;
    }
    bool QueryDrag(GuiPoint, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t&, intptr_t&) override
    {
        // Any point of the panel starts a drag; the payload is a fixed number because this test
        // does not look at it.
        payload = 7;
        mode = 1;
        image = DragImage;
        return true;
    }
    bool AcceptDrop(GuiWidget* source, intptr_t, GuiPoint, GuiCursor*& accept) override
    {
        // The image is handed out whatever the answer is; the answer alone refuses a drop of the
        // panel on itself.
        accept = AcceptImage;
        return source != this;
    }
    // Borrowed pointers: the cursors belong to the test and have to live as long as the panels.
    GuiCursor* DragImage;
    GuiCursor* AcceptImage;
};

// A screen that shows the tooltip in a box below the pointer.
class TooltipScreen : public GSBase {
public:
    TooltipScreen() : GSBase(nullptr, "tooltips"), Box(true, 4, GuiTriFan), Text(true, 256, 384, GuiTriList) { }
    void LayoutTooltip(GuiWidget*, const String& text, GuiPoint at) override
    {
        // The box is 8 pixels wider than the text, and the text starts 4 pixels in, which leaves 4
        // on either side.
        const float w = float(FontHalf->TextWidth(text.Text())) + 8;
        Box.SetQuad({at.X, at.Y + 20, at.X + w, at.Y + 38}, 0xE0202020, nullptr);
        Text.SetText({at.X + 4, at.Y + 21}, text.Text(), 0xFFFFFF80, FontHalf);
    }
    void DrawTooltip() override
    {
        // The box goes first so that the text lies on top of it. Both batches were filled by
        // LayoutTooltip, which has to run before this.
        Box.Draw();
        Text.Draw();
    }
    GuiQuads Box, Text;
};

TEST_F(GuiDrawTest, ADragOverATargetThatAcceptsWithTheCursorAndATooltip)
{
    PutGuiFont();
    GuiLoadResources();
    ASSERT_NE(FontHalf, nullptr);
    GuiCursor arrow{MakeTexture("Gui\\arrow_test", 12, 12,
                                [](int x, int y) {
                                    return y >= x && x + y / 2 < 12 ? (x == 0 || y == x ? 0xFF000000u : 0xFFFFFFFFu)
                                                                    : 0u;
                                }),
                    12,
                    12,
                    0,
                    0,
                    0xFFFFFFFF};
    // The offsets 12 and 8 are half of the 24 x 16 picture, which centres it on the pointer. The
    // colour tints the white texture and makes it partly transparent.
    GuiCursor dragImage{SolidTexture("Gui\\drag_test", 24, 16, 0xFFFFFFFF), 24, 16, 12, 8, 0xA0FFC040};
    GuiCursor acceptImage{MakeTexture("Gui\\accept_test", 16, 16,
                                      [](int x, int y) {
                                          // The distance is counted along rows and columns, so a
                                          // band of 6 to 7 gives a diamond-shaped ring: (8, 2)
                                          // lies on it, while the middle (8, 8) stays transparent.
                                          const int d = std::abs(x - 8) + std::abs(y - 8);
                                          return d >= 6 && d <= 7 ? 0xFF40FF40u : 0u;
                                      }),
                          16,
                          16,
                          8,
                          8,
                          0xFFFFFFFF};
    const int cursor = GuiCursorTable::Insert(arrow);
    TooltipScreen* screen = new TooltipScreen;
    screen->Activate(false);
    screen->SetCursor(cursor);
    auto* source = new DragPanel("Source", {16, 40, 112, 150}, 0xFF284878, &dragImage, &acceptImage);
    auto* target = new DragPanel("Target", {144, 40, 240, 150}, 0xFF386838, &dragImage, &acceptImage);
    screen->mChildren->Attach(source);
    screen->mChildren->Attach(target);
    auto send = [&](GuiEvent e) { screen->HandleEvent(e); };
    GuiEvent e;
    // The order matters: a press carries no position, so the pointer first moves onto the source.
    // The move with the left button held then starts the drag and carries it from x = 60 to x =
    // 180, inside the target.
    e.InitMouseMove({60, 90}, 0);
    send(e);
    e.InitPress(1, GuiModLeft);
    send(e);
    e.InitMouseMove({180, 96}, GuiModLeft);
    send(e);
    ASSERT_EQ(screen->mDragSource, source);
    ASSERT_EQ(screen->mHover, target);
    // The target accepts because the source is another panel.
    ASSERT_EQ(screen->mDropAccepted, 1);
    screen->Update(1.0f);  // the target's tooltip is due
    ASSERT_TRUE(screen->TooltipDue());
    DrawScreenOver(0xFF101010, 0xFF404060);
    EXPECT_EQ(Compare("drag_and_tooltip.png"), "");

    // Letting go of the button ends the drag, so the screen is deleted with no source still
    // recorded.
    e.InitRelease(1, 0);
    send(e);
    EXPECT_EQ(screen->mDragSource, nullptr);
    delete screen;
}

}  // namespace
