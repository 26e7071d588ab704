#pragma once
// Texts by text id from the localized text table: a widget's caption is the text of its id (the id
// itself when the table has none, so a missing text shows its id), its tooltip the text of the id
// with "-" in front of it (empty when the table has none).
#include "basic/core/string.h"

class GuiWidget;

// The text of the id, or an empty text when the table has none.
String LookupText(const char* id);
void SetCaptionAndTooltip(GuiWidget* widget, const char* id);
