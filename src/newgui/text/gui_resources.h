#pragma once
// The GUI's fonts and mouse cursors, made once at start-up after the renderer exists.
class GuiFont;

extern GuiFont* FontLarge;  // scale 1
extern GuiFont* FontSmall;  // scale 11/28: the default small GUI font
extern GuiFont* FontLargeAlt;  // scale 1
extern GuiFont* FontHalf;  // scale 0.5
extern GuiFont* FontThreeQuarter;  // scale 0.75
extern int CursorMain;  // "Gui\cursor_main" with hot spot (3, 2)
extern int CursorMainAlt;  // the same with hot spot (3, 3)

// Nothing for the dedicated server. Otherwise the two cursor records of "Gui\cursor_main" and the
// five fonts of the texture "fonts\arial__<code page>". A missing texture is reported by the texture
// cache; the fonts and cursors then exist without a texture (and draw nothing).
void GuiLoadResources();
// Forgets the fonts and cursors (at exit).
void GuiFreeResources();
