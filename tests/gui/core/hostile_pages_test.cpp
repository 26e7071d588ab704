// Pages with hostile sizes, counts and words: each is read, shown, updated, drawn into the vertex
// buffer and given input without undefined arithmetic (the sanitized build stops on any), or refused
// with an input error naming the file and line.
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
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        GcPage* page = ShowPage("hostile", "0 0 1024 768\n" + p.text);
        ASSERT_NE(page, nullptr);
        for (int frame = 0; frame < 3; ++frame)
            Desktop->Update(0.5f);
        MoveTo(50, 50);
        Click(5, 5);
        Send(256, 'A');
    }
}
