// A page of every drawing component kind as it looks on a 640 x 480 back buffer (GUI scale 0.625),
// drawn with the data set's fonts over a gradient and compared with a reference image that was
// checked by eye.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../printer_fixture.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/formats/tex_file.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_status.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

class PagePictureTest : public PrinterTest {
protected:
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    PagePictureTest() : PrinterTest(Width, Height) { }

    // A texture whose colour shows where each pixel came from: red across, green down, blue in
    // stripes every four rows, opaque.
    void PutPattern(const std::string& name, int w, int h) const
    {
        RgbaImage image;
        image.Width = w;
        image.Height = h;
        image.Pixels.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image.At(x, y);
                p[0] = uint8_t(40 + 200 * x / std::max(w - 1, 1));
                p[1] = uint8_t(40 + 200 * y / std::max(h - 1, 1));
                p[2] = (y / 4) % 2 ? 255 : 90;
                p[3] = 255;
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 1);
        Put(name + ".tex", WriteTexFile(content));
    }
};

// Every drawing kind: a window with a title, a scroll bar and a gradient, buttons of both looks with
// a picture, an edit box with a frame, a list box with a marked row, a text box, a slider, status
// bars, icons (quad and hexagon), rectangles of every frame style with cut corners, lines (thin,
// banded, thick), a grid and a clipping container.
const char* const EveryKind = R"(
0 0 1024 768
RECT "back" 0 0 1024 768 Style 3 BgrStyle 4 BgrColor 0.05 0.1 0.2 1 Z -10 END
BOUNDER "window" 20 20 300 220 Title 1 1 1 1 "Orders" ScrollStyle 2 0.8 0.8 0.3 1 BgrStyle 3 BgrCol1 0.1 0.2 0.5 1 BgrCol2 0.02 0.02 0.1 1
  Contains
    EDITBOX "field" 10 10 200 22 Text "Kess Prime" Border 0.6 0.8 1 1 BackGround 0 0 0 0.6 TextColor 1 1 1 1 Align left FontSize 1 END
    BUTTON "go" 10 50 118 23 Title "Launch" BackGround BackGroundColor 0.2 0.4 0.7 1 Border BorderColor 1 1 1 1 TextColor 1 1 1 1 END
    BUTTON "menu" 150 50 110 23 Style 1 Title "Fleet" BackGround BackGroundColor 0.8 0.5 0.2 1 BorderColor 1 0.8 0.4 1 TextColor 1 1 1 1 END
    BUTTON "picture" 10 90 40 40 State 0 1 1 1 1 "pattern" State 1 1 1 1 1 "pattern" Border BorderColor 1 1 0 1 RadialHit END
    STATUS "tall" 70 90 20 300 Style 1 BarColor 0.3 1 0.3 1 END
  END
END
LISTBOX "list" 360 30 0 0 CellDx 4 CellDy 2 CellHeight 20 Rows 4 Mark 0.9 0.6 0.2 1
  Column CellWidth 160 Component EDITBOX "name" 0 0 1 1 TextColor 1 1 1 1 Align left FontSize 1 END END
  Column CellWidth 40 Component ICON "pic" 20 10 16 16 State Picture "pattern" END END END
END
TEXTBOX "notes" 360 150 300 80 CellHeight 16 Rows 4 Text "Escort the convoy across the Tolvane crossing@and keep the pickets away from the freighters." UpperCase
  Column CellWidth 300 FontSize 20 TextColor 0.6 0.9 1 1 Align left END
END
SLIDER "level" 700 40 250 24 LineColor 1 1 1 1 END
STATUS "bar" 700 90 250 12 Style 0 BarColor 0.2 0.8 1 1 END
STATUS "tiles" 700 110 250 16 Style 2 TileWidth 20 Texture "pattern" BarColor 1 1 1 1 END
STATUS "strip" 700 140 250 8 Style 7 Texture "pattern" BarColors 1 1 1 1  0.1 0.1 0.2 1  0.5 0.7 1 1 END
ICON "quad" 740 220 64 64 State Picture "pattern" END KeyFrame 0 Rot 15 END Pivot 740 220 END
ICON "hex" 860 220 64 64 ShapeType 1 State Picture "pattern" END END
RECT "frame0" 20 280 120 80 Style 0 Color 1 1 1 1 END
RECT "frame1" 160 280 120 80 Style 1 CutSize 16 Color 1 0.8 0.2 1 END
RECT "frame2" 300 280 120 80 Style 2 CutSize 16 Color 0.4 1 0.4 1 END
RECT "cut4" 440 280 120 80 Style 4 BgrStyle 4 CutPos 3 CutSize 16 BgrColor 0.8 0.2 0.4 1 END
RECT "cut5" 580 280 120 80 Style 5 CutPos 1 CutSize 16 BgrColor 1 1 1 1 Color 1 1 0 1 END
RECT "cut6" 720 280 120 80 Style 6 CutPos 6 CutSize 16 Color 0.4 0.8 1 1 BgrStyle 5 BgrColor 0.3 0.6 1 0.8 END
LINE "thin" Point 20 400 Point 200 460 Point 380 400 Color 1 1 1 1 Style 0 END
LINE "band" Point 420 420 Point 700 440 Texture "pattern" Color 1 1 1 1 Style 2 END
LINE "thick" Point 740 400 Point 980 470 Color 1 0.4 0.4 1 Style 3 END
GRID "grid" 20 500 300 180 Dimensions 6 4 Color 0.3 0.6 0.9 1 END
CONTAINER "clip" 360 500 200 120 Clipper
  RECT "inside" -40 -40 160 100 Style 0 BgrStyle 4 BgrColor 0.9 0.9 0.2 1 Color 1 0 0 1 END
  EDITBOX "clipped" 100 80 200 24 Text "Clipped text" TextColor 0 0 0 1 Align left FontSize 2 END
END
)";

}  // namespace

TEST_F(PagePictureTest, APageOfEveryDrawingKind)
{
    for (const char* font : {"ocr", "arial", "aero"})
        PutDataSetFont(font);
    PutPattern("pattern", 32, 32);
    PutPattern("fx\\bluelace", 16, 8);
    PutPattern("icons\\csuszkagomb", 16, 16);
    PutPattern("icons\\downarrow", 8, 8);
    PutText("gui\\every.gui", EveryKind);
    {
        GcDesktop desktop(Device, nullptr, 1024, 768, 32);
        ASSERT_TRUE(desktop.Init());
        std::unique_ptr<GcPage> page(GcPage::Load(&desktop, "gui\\every", nullptr));
        ASSERT_NE(page, nullptr);
        page->ShowAll();
        page->Show();
        static_cast<GcSlider*>(page->Find("level"))->SetValue(0.3f);
        static_cast<GcStatus*>(page->Find("bar"))->SetValue(0.6f);
        static_cast<GcStatus*>(page->Find("tiles"))->SetValue(0.5f);
        static_cast<GcStatus*>(page->Find("strip"))->SetValue(0.7f);
        static_cast<GcStatus*>(page->FindDeep("tall"))->SetValue(1.0f);
        auto* list = static_cast<GcListBox*>(page->Find("list"));
        const char* names[] = {"Bastion Kest", "Cinder Drift", "Kess Prime", "Tolvane"};
        for (int i = 0; i < 4; ++i)
            list->SetCellText(0, i, names[i]);
        list->OnInput(370, 55, 20000, 0);  // row 1 hovered
        desktop.Update(0.0f);
        desktop.Update(1.0f);  // the marks settle
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
        Device->BeginScene(false);
        desktop.Render();
        Device->EndScene();
        page.reset();
    }
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    EXPECT_EQ(
        ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests" / "gui" / "reference" / "old_gui_page.png",
                                          image, 8, image.Width * image.Height / 200),
        "");
}
