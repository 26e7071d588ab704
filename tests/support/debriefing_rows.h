#pragma once
// What the debriefing on screen shows of a mission's objective: the row that lists it.
#include <cstdint>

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

}  // namespace ulvax::test
