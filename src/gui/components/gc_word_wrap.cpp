// Word wrapping of a list box's column: a text with its forced breaks ("@") and variables
// ("<name>") expanded, cut into lines that fit the box's width and written into the column's rows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "script/core/script.h"
#include "script/core/vobject.h"

namespace {

// The edit box that measures a column's text: the cell itself, or the first cell of a nested box.
const GcEditBox* MeasuringBox(GcComponent* c)
{
    for (int depth = 0; c && depth < 8; ++depth) {
        if (c->TypeCode == GcTypeEditBox)
            return static_cast<const GcEditBox*>(c);
        if (c->TypeCode != GcTypeListBox)
            return nullptr;
        c = static_cast<GcListBox*>(c)->CellComponent(0, 0);
    }
    return nullptr;
}

}  // namespace

// ---- word wrapping ----------------------------------------------------------------------------------

std::string GcListBox::Expand(const char* text, std::vector<size_t>& breaks) const
{
    std::string out;
    for (const char* p = text; *p && out.size() < ExpansionSize - 1; ++p) {
        if (*p == '@') {
            breaks.push_back(out.size());
            continue;
        }
        if (*p == '<') {
            const char* end = std::strchr(p + 1, '>');
            if (end) {
                const std::string name(p + 1, end);
                float value = 0.0f;
                if (GlobalVariables && GlobalVariables->GetVar(name.c_str(), value))
                    if (VObject* v = VObject::Cast(cScriptObject::FromValue(value), VTypeString))
                        out += static_cast<VString*>(v)->Value;
                p = end;
                continue;
            }
        }
        out += *p;
    }
    // An expansion longer than the buffer is cut at its size.
    if (out.size() > ExpansionSize - 1)
        out.resize(ExpansionSize - 1);
    return out;
}

int32_t GcListBox::WrapText(int32_t column, const char* text, int32_t firstRow)
{
    if (column < 0 || column >= ColumnCount || RowCount == 0)
        return 0;
    firstRow = std::max(firstRow, 0);
    for (int32_t r = firstRow; r < RowCount; ++r)
        SetCellText(column, r, "");
    if (!text)
        return 0;
    std::vector<size_t> breaks;
    const std::string s = Expand(text, breaks);
    PlayShowAnim();
    const GcEditBox* measure = MeasuringBox(CellComponent(column, 0));
    auto width = [&](size_t from, size_t to) {  // characters from..to-1
        if (!measure || to <= from)
            return 0.0f;
        const std::string part = s.substr(from, to - from);
        return measure->MeasureChars(part.c_str(), 0, int32_t(part.size()) - 1);
    };
    int32_t row = firstRow, written = 0;
    auto put = [&](size_t from, size_t to) {
        const std::string line = s.substr(from, std::min(to - from, LineSize - 1));
        SetCellText(column, row, line.c_str());
        ++row;
        ++written;
    };
    const size_t length = s.size();
    size_t p = 0, e = 0, q = 0;
    bool forced = false, lastEmpty = false;
    size_t nextBreak = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        if (forced || width(p, e) > float(Width)) {
            size_t end = forced ? e : q;
            // A word wider than the box: after the empty line before it, it stands alone.
            if (!forced && end == p && lastEmpty)
                end = e;
            put(p, end);
            lastEmpty = end == p;
            p = end;
            q = p;
            forced = false;
            if (row >= RowCount || p >= length)
                return written;
            continue;
        }
        q = e;
        const size_t blank = e + 1 < length ? s.find(' ', e + 1) : std::string::npos;
        size_t next = blank == std::string::npos ? length : blank + 1;
        if (nextBreak < breaks.size() && breaks[nextBreak] <= next) {
            next = breaks[nextBreak++];
            forced = true;
        }
        e = next;
        if (e >= length && !forced) {
            if (width(p, e) > float(Width) && q > p) {
                put(p, q);
                p = q;
                if (row >= RowCount)
                    return written;
            }
            put(p, length);
            return written;
        }
    }
    return written;
}
