// Fuzzes the GUI's font tables (with their double-byte sub-tables) and text fills: the input's first
// two bytes give the table's size, then come the table and a text, which is measured, wrapped and
// laid into a small batch plain, with colour codes and word-wrapped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t tableSize = size_t(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    if (tableSize > size)
        tableSize = size;
    GuiFont font(nullptr, data, int(tableSize), 0.75f);
    std::vector<char> text(data + tableSize, data + size);
    text.push_back(0);
    const char* t = text.data();
    font.TextWidth(t);
    font.TextWidth(t, 5);
    float x = 0, y = 0;
    for (int width : {-10, 0, 40, 400})
        font.LayoutText(t, width, '@', &x, &y);
    GuiQuads q(false, 64, 96, GuiTriList);
    q.SetText({3.5f, 4.5f}, t, 0xFFFFFFFF, &font);
    q.SetTextCentred({100, 100}, t, 0xFFFFFFFF, &font, 7);
    const uint32_t colours[3] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
    q.SetMarkupText({0, 0}, t, colours, 3, &font);
    std::vector<GuiPoint> positions(std::strlen(t) + 1);
    q.SetFormattedText({0, 0}, t, 0xFFFFFFFF, &font, 50, ' ', positions.data());
    q.SetFormattedText({0, 0}, t, 0xFFFFFFFF, &font, 0, '\0', positions.data());
    return 0;
}
