#include "gui/mouse_cursor.h"

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"

const CursorKind CursorKinds[CursorKindCount] = {
    {3.0f, 3.0f, "gui\\cursor_main"},
    {14.0f, 12.0f, "misc\\targetcursor"},
    {0.0f, 0.0f, "misc\\resizecursor"},
};

MouseCursor::MouseCursor()
{
    Visible = true;
}

MouseCursor::~MouseCursor() { ReleaseTextures(); }

void MouseCursor::Draw()
{
}

void MouseCursor::ReleaseTextures()
{
}
