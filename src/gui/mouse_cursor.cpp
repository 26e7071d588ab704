/*
 * Draws the game's pointer and decides when a held mouse button becomes a drag. The cursor takes
 * its textures once, at construction; each draw picks one by Index and its frame by FrameValue.
 * Releasing clears the pointers, so the destructor may follow an earlier release.
 */
#include "gui/mouse_cursor.h"

#include <cmath>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"

const CursorKind CursorKinds[CursorKindCount] = {
    {3.0f, 3.0f, "gui\\cursor_main"},
    {14.0f, 12.0f, "misc\\targetcursor"},
    {0.0f, 0.0f, "misc\\resizecursor"},
};

namespace {
constexpr float CursorSize = 32.0f;  // pixels of one frame of a cursor strip
}

MouseCursor::MouseCursor()
{
    if (DS) {
        for (int i = 0; i < CursorKindCount; ++i)
            Textures[i] = DS->GetTexture(CursorKinds[i].Texture);
    }
    Ramp.Init(&FrameValue);
    Ramp.Speed = 50.0f;
    Ramp.State = RampRising;
    Ramp.Mode = RampWrap;
    Ramp.Min = 0.0f;
    Index = 0;
    if (Textures[0]) {
        // Whole division drops a partial frame: a strip 100 pixels wide gives 3 frames and a ramp
        // ending at 2.
        FrameCount = float(Textures[0]->Width / int(CursorSize));
        Ramp.Max = FrameCount - 1.0f;
    }
    Visible = true;
}

MouseCursor::~MouseCursor() { ReleaseTextures(); }

void MouseCursor::Draw(int32_t mouseX, int32_t mouseY)
{
    if (!Visible || !DS)
        return;
    DTexture* t = Index >= 0 && Index < CursorKindCount ? Textures[Index] : nullptr;
    if (!t)
        return;

    DS->SetBlendMode(1);
    const float frame = std::floor(FrameValue);
    const float mx = float(mouseX), my = float(mouseY);
    const float sx = DS->ScaleX, sy = DS->ScaleY;
    const CursorKind& k = CursorKinds[Index];
    // At scale 2, mouse 100, 100 and hot spot 3, 3, the image spans 94 to 158 both ways.
    t->Draw(mx - sx * k.HotX, my - sy * k.HotY, mx + sx * (CursorSize - k.HotX), my + sy * (CursorSize - k.HotY),
            0xFFFFFFFFu, nullptr, frame * CursorSize, 0.0f, (frame + 1.0f) * CursorSize, CursorSize);
    t->DrawQuad();
    DS->SetBlendMode(0);
}

void MouseCursor::ReleaseTextures()
{
    for (DTexture*& t : Textures) {
        if (t)
            t->Release();
        t = nullptr;
    }
}

void DragTracker::Test(float x, float y)
{
    const float dx = x - StartX, dy = y - StartY;
    // Exactly the threshold is still a click: with 5, a move of 3, 4 does not count.
    if (std::sqrt(dx * dx + dy * dy) > Threshold)
        Dragging = 1;
}
