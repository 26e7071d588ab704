// Pages with hostile sizes, counts and words: each is read, shown, updated, drawn into the vertex
// buffer and given input without undefined arithmetic (the sanitized build stops on any), or refused
// with an input error naming the file and line.
#include <cmath>
#include <cstdlib>

#include "basic/core/ptr_list.h"
#include "gui/components/gc_list_box.h"
#include "gui_fixture.h"

using namespace gui_test;

namespace {

std::string Repeated(const std::string& part, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

}  // namespace

class HostilePagesTest : public GuiTest { };

TEST_F(HostilePagesTest, HostileSizesAndCountsGiveABoundedPage)
{
    const std::string big = "2147483647", low = "-2147483647", far = "3.0e38";
    const struct {
        const char* what;
        std::string text;
    } pages[] = {
        {"huge header", "RECT \"r\" " + low + " " + far + " " + big + " " + big + " Style 6 CutPos 3 CutSize " + big +
                            " BgrStyle 4 END\n"},
        {"huge icon", "ICON \"i\" " + far + " " + far + " " + big + " " + big + " KeepSize END\n"},
        {"polygon corners", "POLY \"p\" 0 0 100 100 NAngle " + big + " 50 END\n"},
        {"negative corners", "POLY \"p\" 0 0 100 100 NAngle " + low + " " + far + " EdgeWidth " + big + " END\n"},
        {"long line", "LINE \"l\" " + Repeated("Point 1 2 ", 4096) + " Style 1 Color 1 1 1 1 END\n"},
        {"dense grid", "GRID \"g\" 0 0 1000 700 Dimensions 4000 4000 Color 1 1 1 1 END\n"},
        {"grid sizes", "GRID \"g\" 0 0 " + big + " " + big + " Dimensions " + big + " " + low + " END\n"},
        // Nine key frames: the ninth is taken without its block, whose "END" closes the component.
        {"key frames", "RECT \"k\" 0 0 10 10 ShowAnim 0 " + far + " 1 " +
                           Repeated("KeyFrame " + far + " Scale " + far + " " + far + " Rot " + far + " Position " +
                                        far + " " + low + " END ",
                                    9) +
                           "\n"},
        {"status levels", "STATUS \"s\" 0 0 " + big + " 10 END\nSLIDER \"sl\" 0 0 100 10 Resolution " + big +
                              " END\nSLIDER \"s2\" 0 0 100 10 Resolution 0 END\n"},
        {"text box rows", "TEXTBOX \"t\" 0 0 100 100 Efx 3 " + big + " CellHeight " + big + " Rows " + big +
                              " Column CellWidth " + low + " FontSize " + big + " END END\n"},
        {"edit box fonts",
         "EDITBOX \"e\" 0 0 100 20 FontSize " + low + " Spacing " + far + " CharSpacing " + far + " END\n"},
        // The title's edit box takes the window's width, the client the width less the scroll bar's.
        {"huge window", "BOUNDER \"w\" 10 10 " + big + " 100 Title 1 1 1 1 \"?\" ScrollStyle 2 1 1 1 1 HeadHeight " +
                            low + " OwnViewPort " + big + " " + big + " " + big + " " + low + " Pivot " + far + " " +
                            far + " Contains EDITBOX \"e\" 0 0 50 20 Writable END END END\n"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        GcPage* page = ShowPage("hostile", "0 0 1024 768\n" + p.text);
        ASSERT_NE(page, nullptr);
        // The reader takes every position and size within what a screen holds (a list's height is the
        // sum of its rows').
        PtrList all;
        page->CollectAll(all);
        for (PtrNode* n = all.First; n; n = n->Next) {
            const GcComponent* c = static_cast<const GcComponent*>(n->Item);
            EXPECT_LE(std::abs(c->X), float(GcComponent::MaxExtent)) << c->Name;
            EXPECT_LE(std::abs(c->Y), float(GcComponent::MaxExtent)) << c->Name;
            EXPECT_LE(std::abs(c->Width), GcComponent::MaxExtent) << c->Name;
            if (!dynamic_cast<const GcListBox*>(c)) {
                EXPECT_LE(std::abs(c->Height), GcComponent::MaxExtent) << c->Name;
            }
        }
        for (int frame = 0; frame < 3; ++frame)
            Desktop->Update(0.5f);
        MoveTo(50, 50);
        Click(5, 5);
        Send(256, 'A');
    }
}
