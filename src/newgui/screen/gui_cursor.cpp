/*
 * Keeps the cursor records in one program-wide vector whose indices are the cursor numbers, so
 * inserting or erasing in the middle renumbers the records behind.
 */
#include "newgui/screen/gui_cursor.h"

#include <algorithm>

std::vector<GuiCursor>& GuiCursorTable::Records()
{
    static std::vector<GuiCursor> records;
    return records;
}

int GuiCursorTable::Insert(const GuiCursor& record, int position)
{
    auto& r = Records();
    const int count = int(r.size());
    if (position < 0 || position > count)
        position = count;
    r.insert(r.begin() + position, record);
    return position;
}

void GuiCursorTable::Erase(int first, int count)
{
    auto& r = Records();
    if (first < 0 || first >= int(r.size()) || count <= 0)
        return;
    count = std::min(count, int(r.size()) - first);
    r.erase(r.begin() + first, r.begin() + first + count);
}

void GuiCursorTable::Shrink() { Records().shrink_to_fit(); }

void GuiCursorTable::Clear()
{
    Records().clear();
    Shrink();
}

int GuiCursorTable::Count() { return int(Records().size()); }

// The pointer goes straight into the vector, so a later Insert or Erase can leave it dangling or
// aimed at another record; look it up again after either.
GuiCursor* GuiCursorTable::At(int number)
{
    auto& r = Records();
    return number >= 0 && number < int(r.size()) ? &r[size_t(number)] : nullptr;
}
