// The component base: key-frame animation, delayed showing and hiding, colours, hit tests, screen
// positions, clipping and the desktop's vertex budget.
#include <cmath>

#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui_fixture.h"

using namespace gui_test;

class ComponentTest : public GuiTest { };

TEST_F(ComponentTest, KeyFramesAnimateBetweenTheFramesTheShowAnimationPlays)
{
    GcPage* page = ShowPage("anim", "0 0 1024 768\n"
                                    "RECT \"moving\" 100 100 10 10 ShowAnim 0 10 0\n"
                                    "  KeyFrame 0 Position 0 0 END KeyFrame 10 Position 100 0 END END\n"
                                    "RECT \"single\" 100 100 10 10 Pivot 100 100 ShowAnim 0 10 0\n"
                                    "  KeyFrame 0 Scale 2 3 END END\n"
                                    "RECT \"still\" 100 100 10 10 ShowAnim 0 10 0 END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* moving = page->Find("moving");
    GcComponent* single = page->Find("single");
    GcComponent* still = page->Find("still");
    EXPECT_FLOAT_EQ(moving->CornerX[0], 100.0f);
    Desktop->Update(5.0f);
    EXPECT_FLOAT_EQ(moving->Frame, 5.0f);
    EXPECT_FLOAT_EQ(moving->CornerX[0], 150.0f);
    Desktop->Update(20.0f);
    EXPECT_FLOAT_EQ(moving->Frame, 10.0f);  // played once, stopped at its end
    EXPECT_FLOAT_EQ(moving->CornerX[1], 209.0f);
    // Showing again starts from frame 0.
    moving->Hide();
    moving->Show();
    EXPECT_FLOAT_EQ(moving->Frame, 0.0f);
    // One key frame applies directly (scaled around the pivot); none: the default key frame, and
    // animations change nothing.
    EXPECT_FLOAT_EQ(single->CornerX[3], 100.0f + 9 * 2);
    EXPECT_FLOAT_EQ(single->CornerY[3], 100.0f + 9 * 3);
    still->PlayAnim(0, 10, 0);
    Desktop->Update(1.0f);
    EXPECT_FLOAT_EQ(still->Frame, 0.0f);
    EXPECT_FLOAT_EQ(still->CornerX[3], 109.0f);
}

TEST_F(ComponentTest, RotationTurnsTheCornersAroundThePivot)
{
    GcPage* page = ShowPage("rot", "0 0 1024 768\nRECT \"r\" 100 100 11 11 Pivot 100 100 KeyFrame 0 Rot 90 END END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* r = page->Find("r");
    // The right-top corner (110, 100) turns to (100, 90): positive angles turn the y axis up.
    EXPECT_NEAR(r->CornerX[1], 100.0f, 1e-4);
    EXPECT_NEAR(r->CornerY[1], 90.0f, 1e-4);
}

TEST_F(ComponentTest, DelayedShowingAndHiding)
{
    GcPage* page = ShowPage("delay", "0 0 1024 768\nRECT \"r\" 0 0 10 10 END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* r = page->Find("r");
    r->ShowAfter(0);  // shown already: nothing
    EXPECT_FALSE(r->ShowPending);
    r->HideAfter(0.5f);
    Desktop->Update(0.3f);
    EXPECT_TRUE(r->Shown);
    Desktop->Update(0.3f);
    EXPECT_TRUE(r->Shown);  // the timer reached 0.6 in that update; the hide comes at the next
    Desktop->Update(0.0f);
    EXPECT_FALSE(r->Shown);
    r->HideAfter(0);  // hidden: nothing
    EXPECT_FALSE(r->HidePending);
    r->ShowAfter(0);
    EXPECT_FALSE(r->Shown);  // not at once
    Desktop->Update(0.0f);
    EXPECT_TRUE(r->Shown);
    // Show and Hide cancel what is pending.
    r->HideAfter(1);
    r->Show();
    EXPECT_FALSE(r->HidePending);
}

TEST_F(ComponentTest, DisabledComponentsDrawAtSixTenthsOfEveryChannel)
{
    GcPage* page = ShowPage("colour", "0 0 1024 768\n"
                                      "RECT \"r\" 0 0 10 10 Style 3 BgrStyle 4 BgrColor 1 0.5 0 1 END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* r = page->Find("r");
    ASSERT_EQ(r->BatchCount, 1);
    EXPECT_EQ(Desktop->VertexData()[r->Batches[0].First].Colour, 0xFFFF8000u);
    r->Disable();
    Desktop->Update(0.0f);
    // 0.6 x 255 + 0.5 = 153, 0.3 x 255 + 0.5 = 77.
    EXPECT_EQ(Desktop->VertexData()[r->Batches[0].First].Colour, 0x99994D00u);
    // The page's colours multiply and add.
    r->Enable();
    page->SetMulColor(ColorF{0.5f, 1, 1, 1});
    page->SetAddColor(ColorF{0, 0, 1, 0});
    Desktop->Update(0.0f);
    EXPECT_EQ(Desktop->VertexData()[r->Batches[0].First].Colour, 0xFF8080FFu);
}

TEST_F(ComponentTest, HitTestsLeaveOutTheBorderAndIconsAreCentred)
{
    GcPage* page = ShowPage("hit", "0 0 1024 768\nRECT \"r\" 10 20 30 40 END\nICON \"i\" 100 50 20 10 END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* r = page->Find("r");
    GcComponent* i = page->Find("i");
    struct Case {
        GcComponent* c;
        int x, y;
        bool hit;
    } cases[] = {
        {r, 10, 30, false}, {r, 11, 30, true},  {r, 39, 30, true},   {r, 40, 30, false},
        {r, 20, 20, false}, {r, 20, 59, true},  {r, 20, 60, false},  {i, 91, 46, true},
        {i, 90, 50, false}, {i, 109, 54, true}, {i, 110, 50, false}, {i, 100, 55, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c->HitTest(c.x, c.y), c.hit) << c.c->Name << " " << c.x << "," << c.y;
}

TEST_F(ComponentTest, ScreenPositionsAddThePageAndParentsAndTakeOffScrolling)
{
    GcPage* page = ShowPage("pos", "100 50 600 400\nRECT \"r\" 10 20 5 5 END\n");
    ASSERT_NE(page, nullptr);
    float x, y;
    page->Find("r")->GetScreenPos(x, y);
    EXPECT_FLOAT_EQ(x, 110.0f);
    EXPECT_FLOAT_EQ(y, 70.0f);
    GcScrollContainer* scroll =
        GcScrollContainer::Create(Desktop.get(), "scroll", 0, 0, 100, 50, 4.0f, ContainerSettings{});
    GcRect* child = GcRect::Create(Desktop.get(), "child", 10, 30, 10, 100, RectSettings{});
    scroll->AddChild(child);
    page->Add(scroll);
    scroll->SetScroll(0, 40);
    EXPECT_FLOAT_EQ(scroll->ScrollY, 40.0f);
    child->GetScreenPos(x, y);
    EXPECT_FLOAT_EQ(x, 110.0f);
    EXPECT_FLOAT_EQ(y, 50.0f + 30.0f - 40.0f);
    // A child's bottom edge makes its scroll ancestors show it.
    scroll->SetScroll(0, 0);
    child->NotifyScrollParents();
    EXPECT_FLOAT_EQ(scroll->ScrollY, 80.0f);  // clamped to the content height 130 less 50
}

TEST_F(ComponentTest, ClippedAndOverBudgetComponentsDrawNothing)
{
    GcPage* page = ShowPage("clip", "0 0 2000 2000\n"
                                    "RECT \"out\" 1025 10 10 10 BgrStyle 4 END\n"
                                    "RECT \"in\" 1014 10 10 10 BgrStyle 4 END\n");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Find("out")->Draw(nullptr));
    EXPECT_TRUE(page->Find("in")->Draw(nullptr));
    EXPECT_FALSE(page->Find("in")->Draw(nullptr));  // once per update
    // With the desktop's vertices used up, the rest of the frame records nothing.
    Desktop->Update(0.0f);
    const int32_t used = Desktop->VerticesInUse();
    EXPECT_GT(used, 0);
    ASSERT_NE(Desktop->ReserveVertices(GcDesktop::VertexCapacity - used), nullptr);
    EXPECT_EQ(Desktop->ReserveVertices(1), nullptr);
    GcComponent* in = page->Find("in");
    in->BatchCount = 0;
    in->EmitFrame(0, 0, 5, 5, ColorF{1, 1, 1, 1});
    EXPECT_EQ(in->BatchCount, 0);
    Desktop->Update(0.0f);  // the next frame starts empty
    EXPECT_EQ(Desktop->VerticesInUse(), used);
}
