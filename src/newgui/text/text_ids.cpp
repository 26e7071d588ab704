/*
 * Looks up localized strings in TextTable and stores them as a widget's caption and tooltip.
 */
#include "newgui/text/text_ids.h"

#include <string>

#include "newgui/widget/gui_widget.h"
#include "script/text/text_table.h"

String LookupText(const char* id)
{
    const char* text = id ? TextTable.FindOrNull(id) : nullptr;
    return String(text ? text : "");
}

void SetCaptionAndTooltip(GuiWidget* widget, const char* id)
{
    if (!widget)
        return;
    widget->mCaption.AssignCStr(id ? TextTable.Find(id) : "");
    // Id "ok" looks up "-ok"; a null id looks up "-".
    const std::string tooltipId = std::string("-") + (id ? id : "");
    widget->mTooltip = LookupText(tooltipId.c_str());
}
