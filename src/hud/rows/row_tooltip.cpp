#include "hud/rows/row_tooltip.h"

#include <algorithm>

#include "hud/rows/row_hold.h"
#include "newgui/controls/list/gui_list.h"

namespace {
// The gap between the box and the rows' content.
constexpr float Gap = 4.0f;
}  // namespace

void PlaceTooltipBesideRow(const GuiList& list, const HudRow& row, float screenWidth, GuiRect& box)
{
    const float width = box.Right - box.Left, height = box.Bottom - box.Top;
    const GuiRect& view = list.mAbsRect;
    const float top = std::max(row.mRect.Top, view.Top), bottom = top + height;
    const bool left = (view.Left + view.Right) * 0.5f > screenWidth * 0.5f;
    // The content of every row the box passes on the screen (the box may be higher than its row).
    GuiRect content = row.ContentRect();
    float edge = left ? content.Left : content.Right;
    for (const GuiListItem* item : list.mItems) {
        if (!item->mShown || !item->IsA(HudRow::TypeId()))
            continue;
        const auto* other = static_cast<const HudRow*>(item);
        const GuiRect& r = other->mRect;
        if (other->Blank() || r.Bottom <= r.Top || r.Bottom <= std::max(top, view.Top) ||
            r.Top >= std::min(bottom, view.Bottom))
            continue;
        content = other->ContentRect();
        edge = left ? std::min(edge, content.Left) : std::max(edge, content.Right);
    }
    box.Top = top;
    box.Bottom = bottom;
    box.Left = left ? edge - Gap - width : edge + Gap;
    box.Right = box.Left + width;
}
