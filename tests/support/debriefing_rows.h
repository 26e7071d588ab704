#pragma once
// What the debriefing on screen shows: the row that lists a mission's objective, and the rows of a
// list as text.
#include <cstdint>
#include <string>
#include <vector>

#include "newgui/screen/gs_base.h"
#include "screens/debrief/debriefing_items.h"
#include "screens/debrief/gs_debriefing.h"

namespace ulvax::test {

// The debriefing's row of the objective: its state and the result it reads (none when no debriefing is
// shown or it lists no such objective).
inline const DebriefingObjectiveItem* ObjectiveShown(int32_t objective)
{
    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    if (!debriefing || !debriefing->mObjectives)
        return nullptr;
    for (int i = 0; i < debriefing->mObjectives->Count(); ++i)
        if (auto* row = dynamic_cast<const DebriefingObjectiveItem*>(debriefing->mObjectives->Item(i));
            row && row->mObjective == objective)
            return row;
    return nullptr;
}

// The rows of one of the debriefing's lists as text: a heading as "# " and its text, an objective as
// "CAPTION|result", a section heading as "== " and its index, any other row as "CAPTION|detail".
inline std::vector<std::string> DebriefingListRows(const GuiList* list)
{
    std::vector<std::string> rows;
    for (GuiListItem* item : list->mItems) {
        if (auto* text = dynamic_cast<DebriefingTextItem*>(item))
            rows.push_back("# " + text->mText);
        else if (auto* objective = dynamic_cast<DebriefingObjectiveItem*>(item))
            rows.push_back(objective->mCaption + "|" + objective->mResult);
        else if (auto* section = dynamic_cast<DebriefingSectionItem*>(item))
            rows.push_back("== " + std::to_string(section->mSection));
        else if (auto* row = dynamic_cast<DebriefingRow*>(item))
            rows.push_back(row->mCaption + "|" + row->mDetail);
    }
    return rows;
}

}  // namespace ulvax::test
