// Containers: children in Z order, extent and scrolling, copies of predefined containers, the
// roll-out, and the input they route to their children.
#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui_fixture.h"

using namespace gui_test;

class ContainerTest : public GuiTest { };

TEST_F(ContainerTest, ExtentAndScrollingClampVerticallyOnly)
{
    GcContainer* c = GcContainer::Create(Desktop.get(), "c", 0, 0, 100, 50);
    EXPECT_EQ(c->ContentWidth, 1);
    EXPECT_EQ(c->ContentHeight, 1);
    c->SetScroll(7, 30);
    EXPECT_FLOAT_EQ(c->ScrollX, 7.0f);  // never clamped
    EXPECT_FLOAT_EQ(c->ScrollY, 0.0f);  // content no taller than the container
    c->AddChild(GcRect::Create(Desktop.get(), "tall", 10, 20, 30, 100, RectSettings{}));
    EXPECT_EQ(c->ContentWidth, 40);
    EXPECT_EQ(c->ContentHeight, 120);
    EXPECT_FALSE(c->FitsVertically());
    struct Case {
        float y, expected;
    } cases[] = {{-5, 0}, {30, 30}, {70, 70}, {71, 70}, {1000, 70}};
    for (const Case& s : cases) {
        c->SetScroll(0, s.y);
        EXPECT_FLOAT_EQ(c->ScrollY, s.expected) << s.y;
    }
    GcContainer* empty = GcContainer::Create(Desktop.get(), "e", 0, 0, 100, 50);
    empty->FitToContent();
    EXPECT_EQ(empty->Width, 1);
    EXPECT_EQ(empty->Height, 1);
    delete empty;
    delete c;
}

TEST_F(ContainerTest, ChildrenOfEqualZGoBeforeTheOlderOnes)
{
    GcContainer* c = GcContainer::Create(Desktop.get(), "c", 0, 0, 100, 50);
    auto add = [&](const char* name, float z) {
        GcRect* r = GcRect::Create(Desktop.get(), name, 0, 0, 5, 5, RectSettings{});
        r->Z = z;
        c->AddChild(r);
    };
    add("a", 1);
    add("b", 0);
    add("c", 1);
    add("d", 2);
    std::string order;
    for (GcComponent* child : c->Children)
        order += child->Name;
    EXPECT_EQ(order, "bcad");
    // A destroyed child leaves its container.
    delete c->Find("c");
    EXPECT_EQ(c->Children.size(), 3u);
    delete c;
}

TEST_F(ContainerTest, PredefinedContainersAreCopiedByNameIntoPages)
{
    Chain.Write("gui\\containers\\panel.cont", "0 0 120 80 Efx 1 1 0 0 1 Clipper\n"
                                               "ICON \"mark\" 10 10 8 8 END\n"
                                               "CONTAINER \"nested\" 20 20 50 30 RECT \"deep\" 0 0 5 5 END END\n");
    Chain.Write("gui\\containers\\hud\\list.CONT", "0 0 10 10\n");
    Chain.Write("gui\\containers\\old.cont.bak", "0 0 10 10\n");
    Chain.Write("gui\\containers\\notes.txt", "not read");
    ASSERT_TRUE(Desktop->Init());
    ASSERT_NE(Desktop->FindContainer("PANEL"), nullptr);
    ASSERT_NE(Desktop->FindContainer("hud\\list"), nullptr);
    EXPECT_EQ(Desktop->FindContainer("old"), nullptr);
    // "PreDefined" ends the block at once: what follows is the page's next component.
    GcPage* page = ShowPage("copies", "0 0 1024 768\n"
                                      "CONTAINER \"first\" 300 200 1 1 Z 9 PreDefined \"panel\"\n"
                                      "RECT \"after\" 0 0 5 5 END\n");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Components.size(), 2u);
    auto* copy = static_cast<GcContainer*>(page->Find("first"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->X, 300.0f);
    EXPECT_EQ(copy->Width, 120);  // the size and the rest come from the predefined container
    EXPECT_FLOAT_EQ(copy->Z, 0.0f);
    EXPECT_TRUE(copy->Settings.Clipper);
    EXPECT_EQ(copy->Settings.RollOutMode, 1);
    EXPECT_EQ(copy->RollColor.a, 0.0f);  // the edge colour is not copied
    EXPECT_NE(copy, Desktop->FindContainer("panel"));
    GcComponent* deep = page->FindDeep("deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep, static_cast<GcContainer*>(Desktop->FindContainer("panel")->Find("nested"))->Find("deep"));
    EXPECT_EQ(deep->Page, page);
    // The copy rolls out from the left at 400 units a second: its children are clipped to the opened
    // part.
    EXPECT_TRUE(copy->Rolling);
    Desktop->Update(0.1f);
    EXPECT_EQ(copy->ChildViewport.Width, 40);
    Desktop->Update(1.0f);
    EXPECT_FALSE(copy->Rolling);
}

// A container file as deep below the container folder as a name may go is read and named by its
// folders; one folder deeper is an input error naming that folder (it was left out without a word, and a
// page using it said only that no container had its name).
TEST_F(ContainerTest, AContainerFolderDeeperThanANameGoesIsAnInputErrorNamingIt)
{
    for (const int depth : {MaxContainerFolderDepth, MaxContainerFolderDepth + 1}) {
        SCOPED_TRACE(depth);
        std::filesystem::remove_all(Chain.Dir / "gui");
        Desktop = std::make_unique<GcDesktop>(nullptr, nullptr, 1024, 768, 32);
        std::string folder = "gui\\containers\\", name;
        for (int level = 0; level < depth; ++level) {
            folder += "s" + std::to_string(level) + "\\";
            name += "s" + std::to_string(level) + "\\";
        }
        Chain.Write(folder + "deep.cont", "0 0 10 10\n");
        std::string report;
        {
            files_test::CatchInputErrors catcher;
            try {
                Desktop->Init();
            } catch (const files_test::InputErrorThrown& e) {
                report = e.what();
            }
        }
        if (depth == MaxContainerFolderDepth) {
            EXPECT_EQ(report, "");
            EXPECT_NE(Desktop->FindContainer((name + "deep").c_str()), nullptr);
        } else {
            EXPECT_EQ(report, "File: " + folder + "\n\nDescription: Container folders nested more than 16 deep");
        }
    }
}

TEST_F(ContainerTest, MouseMovesReachOverlappingChildrenHighestFirstUntilOneStopsThem)
{
    // Two components that take every message stacked in a container: the upper one stops the move
    // with its flag [1]; with the flag cleared the lower one is picked as well. Containers take no
    // move themselves, so children of equal place inside nested containers are all picked.
    GcPage* page = ShowPage("stack", "0 0 400 400\n"
                                     "CONTAINER \"outer\" 0 0 300 300\n"
                                     "  CONTAINER \"a\" 10 10 100 100 Z 1 END\n"
                                     "  CONTAINER \"b\" 10 10 100 100 Z 2 END\n"
                                     "END\n");
    ASSERT_NE(page, nullptr);
    MoveTo(50, 50);
    EXPECT_EQ(Screen.Take(), "outer:20000 b:20000 a:20000");
    auto* outer = static_cast<GcContainer*>(page->Find("outer"));
    auto* low = new Probe(Desktop.get(), "low", 200, 10, 50, 50);
    auto* high = new Probe(Desktop.get(), "high", 200, 10, 50, 50);
    high->Z = 2;
    outer->AddChild(low);
    outer->AddChild(high);
    MoveTo(220, 20);
    EXPECT_EQ(high->Take(), "20000/0/0 512/0/0");
    EXPECT_EQ(low->Take(), "");
    high->StopFlags[1] = false;
    MoveTo(221, 21);
    EXPECT_EQ(high->Take(), "512/0/0");
    EXPECT_EQ(low->Take(), "20000/0/0 512/0/0");
    // Leaving the outer container's rectangle, still over the page: everything is unpicked.
    Screen.Take();
    MoveTo(350, 350);
    EXPECT_EQ(Screen.Take(), "outer:20001 high:20001 low:20001");
}
