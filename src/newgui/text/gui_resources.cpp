/*
 * Fills the global font pointers and cursor indices from two textures and resets them again. The
 * five fonts share one texture and glyph table and differ only in scale; the two cursors share one
 * image and differ only in hot spot. Loading needs DS to exist, and the font pointers hold only
 * until GuiFreeResources, because GuiFontList owns the fonts.
 */
#include "newgui/text/gui_resources.h"

#include <cstdio>

#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gui_cursor.h"
#include "newgui/text/gui_font.h"

GuiFont* FontLarge = nullptr;
GuiFont* FontSmall = nullptr;
GuiFont* FontLargeAlt = nullptr;
GuiFont* FontHalf = nullptr;
GuiFont* FontThreeQuarter = nullptr;
int CursorMain = -1;
int CursorMainAlt = -1;

void GuiLoadResources()
{
    if (HostIsDedicated() || !DS)
        return;
    DTexture* cursor = DS->GetTexture("Gui\\cursor_main");
    if (!cursor)
        LogPrint("GUI cursor texture \"Gui\\cursor_main\" is missing: no cursor is drawn");
    const GuiPoint size = GuiRender::TextureSize(cursor);
    CursorMain = GuiCursorTable::Insert(GuiCursor{cursor, size.X, size.Y, 3, 2, 0xFFFFFFFF});
    CursorMainAlt = GuiCursorTable::Insert(GuiCursor{cursor, size.X, size.Y, 3, 3, 0xFFFFFFFF});

    char name[64];
    // The code page picks the texture: 1252 gives "fonts\arial__1252".
    std::snprintf(name, sizeof name, "fonts\\arial__%u", unsigned(CurrentCodePage()));
    DTexture* font = DS->GetTexture(name);
    const uint8_t* table = font ? font->ExtraData : nullptr;
    const int tableSize = font ? font->ExtraSize : 0;
    if (!font)
        LogPrint("GUI font texture \"%s\" is missing: no GUI text is drawn", name);
    else if (!table)
        LogPrint("GUI font \"%s\" has no font table", name);
    FontLarge = GuiFontList::Add(font, table, tableSize, 1.0f);
    FontSmall = GuiFontList::Add(font, table, tableSize, 11.0f / 28.0f);
    FontLargeAlt = GuiFontList::Add(font, table, tableSize, 1.0f);
    // Quad widths are truncated: a glyph 15 wide becomes int(15 * 0.5) = 7, outside the
    // double-byte code pages.
    FontHalf = GuiFontList::Add(font, table, tableSize, 0.5f);
    FontThreeQuarter = GuiFontList::Add(font, table, tableSize, 0.75f);
}

void GuiFreeResources()
{
    GuiFontList::Clear();
    GuiCursorTable::Clear();
    // Clear has destroyed the fonts, so these pointers would dangle.
    FontLarge = FontSmall = FontLargeAlt = FontHalf = FontThreeQuarter = nullptr;
    CursorMain = CursorMainAlt = -1;
}
