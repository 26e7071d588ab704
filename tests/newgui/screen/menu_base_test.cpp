// The menu-screen base laid out on a 1024 x 768 screen with the data set's pictures (the null drawing
// device loads them from the build's data pack): the main button slots of each bottom-edge mode, the
// menu items' places, the title bar's two text layouts, the emblem's pulsing centre glow, the current
// menu screen and a main button's click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_menu_base.h"
#include "newgui/screen/menu_logo.h"
#include "newgui/screen/menu_title.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "support/test_paths.h"

namespace {

constexpr float W = 1024, H = 768;

class TestMenu : public GSMenuBase {
public:
    TestMenu(int left, int right, int items, const char* title = "Options", int width = int(W), int height = int(H))
        : GSMenuBase(nullptr, "menu")
    {
        mWidth = width;
        mHeight = height;
        mLeftMode = left;
        mRightMode = right;
        mLeftCaptions[0].AssignCStr("Back");
        mLeftCaptions[1].AssignCStr("Help");
        mRightCaptions[0].AssignCStr("Start");
        mRightCaptions[1].AssignCStr("Join");
        mItemCount = items;
        for (int i = 0; i < items; ++i) {
            char caption[24];
            std::snprintf(caption, sizeof caption, "item %d", i);
            mItemCaptions[i].AssignCStr(caption);
        }
        mTitleText.AssignCStr(title);
        Refresh();
    }
    void OnButton(int index) override { Clicked.push_back(index); }
    std::vector<int> Clicked;
};

class MenuBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KeptBackEnd = DSpace::GetBackEnd();
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        ASSERT_TRUE(Device->Create(nullptr, 0, int(W), int(H), DM_WINDOW, true));
        DS = Device;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        ASSERT_TRUE(Pack.Open((ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat").c_str(), "ulvax"));
        PackChain = &Pack;
    }
    static void TearDownTestSuite()
    {
        PackChain = nullptr;
        DS = nullptr;
        Device->Destroy();
        delete Device;
        Device = nullptr;
        DSpace::SetBackEnd(KeptBackEnd);
    }
    void SetUp() override { FontThreeQuarter = FontHalf = FontSmall = &Font(); }
    void TearDown() override { FontThreeQuarter = FontHalf = FontSmall = nullptr; }
    // A font without texture: lines 20 high, every glyph 10 wide.
    static GuiFont& Font()
    {
        static GuiFont font = [] {
            std::vector<uint8_t> table(GuiFont::TableSize, 0);
            table[0] = 20;
            for (int c = 0; c < 256; ++c)
                table[3 + c * 17] = 10;
            return GuiFont(nullptr, table.data(), int(table.size()), 1.0f);
        }();
        return font;
    }
    static void ExpectRect(const GuiRect& r, float l, float t, float rr, float b)
    {
        EXPECT_FLOAT_EQ(r.Left, l);
        EXPECT_FLOAT_EQ(r.Top, t);
        EXPECT_FLOAT_EQ(r.Right, rr);
        EXPECT_FLOAT_EQ(r.Bottom, b);
    }
    static DSpace* Device;
    static PackFile Pack;
    static gfx::BackEnd KeptBackEnd;
};
DSpace* MenuBase::Device = nullptr;
PackFile MenuBase::Pack;
gfx::BackEnd MenuBase::KeptBackEnd = gfx::BackEnd::Null;

// The frame is (16, 16, 1008, 752) with 16-pixel edge pieces, so each half of the bottom edge is
// (992 - 380 - 32) / 2 = 290 wide: the left half starts at 32, the right one at 702; the edge's top
// is 736. A large slot is 176 x 32, a small one 120 x 32.
TEST_F(MenuBase, MainButtonSlotsSitInTheMiddleOfTheirHalfByMode)
{
    {
        TestMenu menu(1, 2, 0);
        ExpectRect(menu.mButtonRects[0], 32 + 57, 736, 32 + 57 + 176, 768);
        ExpectRect(menu.mButtonRects[2], 702 + 25, 736, 702 + 25 + 120, 768);
        ExpectRect(menu.mButtonRects[3], 702 + 25 + 120, 736, 702 + 25 + 240, 768);
        ASSERT_NE(menu.mButtons[0], nullptr);
        EXPECT_EQ(menu.mButtons[1], nullptr);
        ASSERT_NE(menu.mButtons[3], nullptr);
        EXPECT_EQ(menu.mButtons[0]->mButtonKind, 0);
        EXPECT_EQ(menu.mButtons[2]->mButtonKind, 2);
        EXPECT_EQ(menu.mButtons[3]->mButtonKind, 3);
        EXPECT_STREQ(menu.mButtons[3]->mLabel.Text(), "JOIN");
        // The button takes its picture's size in its slot.
        ExpectRect(menu.mButtons[3]->mAbsRect, 847, 736, 967, 768);
        // The left half around its slot: edge up to the slot, then from its right edge to the end.
        EXPECT_FLOAT_EQ(menu.mFrameQuads[15]->mVertices[0].X, 32);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[15]->mVertices[1].X, 89);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[16]->mVertices[0].X, 265);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[16]->mVertices[1].X, 322);
    }
    {
        // Mode 0 halves have no buttons: the edge runs over the first 10 pixels and the rest.
        TestMenu menu(0, 0, 0);
        for (MenuMainButton* b : menu.mButtons)
            EXPECT_EQ(b, nullptr);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[17]->mVertices[0].X, 702);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[17]->mVertices[1].X, 712);
        EXPECT_FLOAT_EQ(menu.mFrameQuads[18]->mVertices[1].X, 992);
    }
}

TEST_F(MenuBase, MenuItemsStackFromTheHeaderStripAndAnEmptyMenuKeepsItsBox)
{
    TestMenu menu(0, 0, 3);
    // The menu area is (322, 542, 702, 752); item pictures are 192 x 28.
    const float centres[3] = {542 + 36, 542 + 87, 542 + 127};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(menu.mItems[i], nullptr);
        ExpectRect(menu.mItems[i]->mAbsRect, 512 - 96, centres[i] - 14, 512 + 96, centres[i] + 14);
        EXPECT_STREQ(menu.mItems[i]->mLabel.Text(), (std::string("ITEM ") + char('0' + i)).c_str());
    }
    EXPECT_EQ(menu.mItems[3], nullptr);
    ExpectRect(menu.mMenuBox, 356, 601, 668, 740);
    menu.SetMenuItem(1, "Renamed", nullptr);
    EXPECT_STREQ(menu.mItems[1]->mStates[1].mCaption.Text(), "Renamed");

    TestMenu empty(0, 0, 0);
    for (MenuItemButton* item : empty.mItems)
        EXPECT_EQ(item, nullptr);
    ASSERT_NE(empty.mMenuBack, nullptr);
    EXPECT_FLOAT_EQ(empty.mMenuBack->mVertices[0].X, 356);
    EXPECT_FLOAT_EQ(empty.mMenuBack->mVertices[0].Y, 601);
    ASSERT_NE(empty.mMenuHeader, nullptr);
    ASSERT_NE(empty.mMenuHeader->mFillQuads, nullptr);
}

TEST_F(MenuBase, ALongerMenuRaisesItsBoxSoThatEveryItemStandsInsideIt)
{
    // Up to four items the box keeps its 210 rows; five and six raise its top (the frame's bottom is
    // at 752), and a seventh entry has no slot.
    const std::pair<int, float> cases[] = {{1, 542}, {4, 542}, {5, 519}, {6, 479}, {7, 479}};
    for (auto [count, top] : cases) {
        SCOPED_TRACE(count);
        TestMenu menu(0, 0, count);
        ExpectRect(menu.mMenuArea, 322, top, 702, 752);
        EXPECT_FLOAT_EQ(menu.mContent.Bottom, top - 2);
        const int shown = std::min(count, int(GSMenuBase::MaxItems));
        for (int i = 0; i < shown; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(menu.mItems[i], nullptr);
            const GuiRect& r = menu.mItems[i]->mAbsRect;
            EXPECT_FLOAT_EQ(r.Bottom - r.Top, 28);
            // The first item stands in the header strip, the others in the box's inner area, each
            // below the one before it.
            const float inTop = i == 0 ? top + 13 : menu.mMenuBox.Top,
                        inBottom = i == 0 ? top + 59 : menu.mMenuBox.Bottom;
            EXPECT_GE(r.Top, inTop);
            EXPECT_LE(r.Bottom, inBottom);
            if (i > 0) {
                EXPECT_GE(r.Top, menu.mItems[i - 1]->mAbsRect.Bottom + 12);
            }
        }
        EXPECT_FLOAT_EQ(menu.mMenuBox.Bottom, 740);
    }
}

TEST_F(MenuBase, TheEmblemRisesAboveAMenuBoxThatWouldCoverIt)
{
    // At 1024 x 768 the emblem (96 high) keeps the screen's centre beside six items. At 640 x 480
    // the box reaches above the screen's centre: the emblem is centred in the rows between the
    // frame's inner top and the box.
    const struct {
        int width, height, items;
        float top;
    } cases[] = {{1024, 768, 6, 336}, {640, 480, 3, (34 + 254) / 2.0f - 48}, {640, 480, 6, (34 + 191) / 2.0f - 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.items);
        TestMenu menu(0, 0, c.items, "Options", c.width, c.height);
        ASSERT_NE(menu.mLogo, nullptr);
        EXPECT_NEAR(menu.mLogo->mRect.Top, c.top, 0.5);
        EXPECT_FLOAT_EQ(menu.mLogo->mRect.Bottom - menu.mLogo->mRect.Top, 96);
        EXPECT_LE(menu.mLogo->mRect.Bottom, menu.mMenuArea.Top);
        // The frame's update lays it out again in the same place.
        menu.OnUpdate(0.1f, true);
        EXPECT_NEAR(menu.mLogo->mRect.Top, c.top, 0.5);
    }
}

TEST_F(MenuBase, TheTitleIsCentredAloneAndMovesLeftBesideASecondText)
{
    TestMenu menu(0, 0, 0, "Game list");
    MenuTitle* title = menu.mTitle;
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->mCaption1.Text(), "GAME LIST");
    // The bar: 660 wide at the top centre; its shape is 7 pixels inside it.
    ExpectRect(title->mAbsRect, 512 - 330, 14, 512 + 330, 14 + 32);
    title->Refresh();
    const float shapeLeft = 512 - 330 + 7, shapeRight = 512 + 330 - 7;
    // Nine glyphs of 10 pixels, centred.
    EXPECT_FLOAT_EQ(title->mText1Quads->mVertices[0].X, 512 - 45);
    title->SetCaption2("3 players");
    ASSERT_NE(title->mText2Quads, nullptr);
    title->Refresh();
    EXPECT_FLOAT_EQ(title->mText1Quads->mVertices[0].X, shapeLeft + 100);
    EXPECT_FLOAT_EQ(title->mText2Quads->mVertices[0].X, shapeRight - 50 - 90);
    EXPECT_EQ(title->mText2Quads->mVertices[0].Colour, 0xFF5C84AEu);
    title->SetCaption2("");
    EXPECT_EQ(title->mText2Quads, nullptr);
}

TEST_F(MenuBase, TheEmblemsCentreGlowPulsesWithTheSineOfItsTime)
{
    TestMenu menu(0, 0, 0);
    MenuLogo* logo = menu.mLogo;
    ASSERT_NE(logo, nullptr);
    // The emblem picture (384 x 96) is centred on the screen.
    ExpectRect(logo->mRect, 512 - 192, 384 - 48, 512 + 192, 384 + 48);
    const std::pair<float, unsigned> cases[] = {
        {0.0f, 0u}, {float(M_PI / 2), 255u}, {float(M_PI), 0u}, {float(3 * M_PI / 2), 255u}, {float(M_PI / 6), 127u}};
    for (auto [time, alpha] : cases) {
        SCOPED_TRACE(time);
        logo->mTime = time;
        logo->Layout();
        EXPECT_NEAR(double(logo->mGlowCQuads->mVertices[0].Colour >> 24), double(alpha), 1.0);
    }
    // The frame's update moves the time on.
    logo->mTime = 0;
    menu.OnUpdate(0.5f, true);
    EXPECT_FLOAT_EQ(logo->mTime, 0.5f);
}

TEST_F(MenuBase, TheCurrentMenuScreenIsTheLastActivatedAndAnyDestroyedOneClearsIt)
{
    auto a = std::make_unique<TestMenu>(0, 0, 0);
    auto b = std::make_unique<TestMenu>(0, 0, 0);
    a->Activate(false);
    EXPECT_EQ(CurrentMenuScreen, a.get());
    b->Activate(false);
    EXPECT_EQ(CurrentMenuScreen, b.get());
    // Deactivating a screen that is not current leaves the current one.
    a->Deactivate(false);
    EXPECT_EQ(CurrentMenuScreen, b.get());
    a.reset();
    EXPECT_EQ(CurrentMenuScreen, nullptr);
    b->Activate(false);
    b->Deactivate(false);
    EXPECT_EQ(CurrentMenuScreen, nullptr);
}

TEST_F(MenuBase, AClickOnAMainButtonReachesTheScreen)
{
    TestMenu menu(2, 0, 0);
    menu.Activate(false);
    menu.mButtons[1]->OnClick();
    menu.mButtons[0]->OnClick();
    EXPECT_EQ(menu.Clicked, (std::vector<int>{1, 0}));
    menu.Deactivate(false);
}

}  // namespace
