/*
 * Stateless helpers shared by the fleet screen's widgets: key codes with modifier bits, hidden
 * quad batches that the caller fills and owns, upper-cased texts, local rectangles and a list
 * membership test.
 */
#include "screens/fleet/fleet_common.h"

#include <cctype>

#include "game/state/fleet_screen_link.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/input/gui_event.h"
#include "newgui/render/gui_quads.h"
#include "newgui/widget/gui_widget.h"
#include "script/text/text_table.h"

namespace fleet {

bool ReadOnly() { return FleetScreenReadOnly != 0; }

// Code 65 with Shift and Ctrl gives 0x30041, while code 16 with Ctrl gives 0x20010.
uint32_t CombinedKey(uint32_t code, int modifiers)
{
    uint32_t key = code;
    if ((modifiers & GuiModShift) && code != 16)
        key |= 0x10000;
    if ((modifiers & GuiModCtrl) && code != 17)
        key |= 0x20000;
    return key;
}

GuiQuads* ImageBatch()
{
    auto* q = new GuiQuads(true, 4, GuiTriFan);
    q->SetVisible(false);
    return q;
}

GuiQuads* LineBatch(int vertices)
{
    auto* q = new GuiQuads(true, vertices, GuiLineList);
    q->SetVisible(false);
    return q;
}

std::string Upper(std::string text)
{
    // toupper is undefined for most negative values, so each byte goes through unsigned char
    // first.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string UpperText(const char* id) { return Upper(TextTable.Find(id)); }

std::string TextOrEmpty(const char* id)
{
    const char* text = TextTable.FindOrNull(id);
    return text ? text : "";
}

DTexture* Texture(const char* name) { return GuiTexture(name); }

GuiRect RectToLocal(const GuiWidget* widget, const GuiRect& r)
{
    const float x = widget ? widget->mAbsRect.Left : 0.0f, y = widget ? widget->mAbsRect.Top : 0.0f;
    return GuiRect{r.Left - x, r.Top - y, r.Right - x, r.Bottom - y};
}

bool ListHolds(const GuiList* list, const GuiListItem* item)
{
    if (!list || !item)
        return false;
    // Only addresses are compared and the item is never read, so the pointer may belong to an item
    // that is already deleted.
    for (int i = 0; i < list->Count(); ++i)
        if (list->Item(i) == item)
            return true;
    return false;
}

}  // namespace fleet
