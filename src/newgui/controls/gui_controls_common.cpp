/*
 * Supplies the shared default font and finds a screen's field hooks by dynamic cast, so a null
 * screen also gives null.
 */
#include "newgui/controls/gui_controls_common.h"

#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"

const GuiFont* GuiDefaultFont() { return FontSmall; }

GuiFieldOwner* GuiFieldOwnerOf(GSBase* screen) { return dynamic_cast<GuiFieldOwner*>(screen); }
