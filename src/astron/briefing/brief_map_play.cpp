// The map graphics while the briefing plays: following locations, the colours of pulse and fade,
// the slide-in, and the zoom-in echoes and blink-in when drawn.
#include <algorithm>
#include <cmath>

#include "astron/briefing/brief_map.h"
#include "astron/briefing/briefing.h"
#include "astron/briefing/briefing_world.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"

// Moves the bound ends to where their map nodes now stand on screen, then rebuilds the shape
// through Prepare. A graphic bound to no location keeps the points read for it.
void AGraphItem::FollowLocations()
{
    if (!PosLoc && !ToLoc)
        return;
    // Screen positions are divided by the layout scale: with ScaleX 1.25, a node at x 640 gives
    // 512. A missing or non-positive scale counts as 1, which avoids dividing by zero.
    const float sx = Space && Space->ScaleX > 0 ? Space->ScaleX : 1.0f;
    const float sy = Space && Space->ScaleY > 0 ? Space->ScaleY : 1.0f;
    for (const auto& [location, point] : {std::pair{PosLoc, Pos}, std::pair{ToLoc, To}}) {
        if (!location)
            continue;
        float x = 0, y = 0;
        // A location without a node in the view puts its end at 0, 0.
        if (!NodeScreenPosition(SceneNodeOf(location), x, y))
            x = y = 0;
        point[0] = x / sx;
        point[1] = y / sy;
    }
    // With either end bound, the arc point becomes the midpoint: ends at (100, 100) and (300, 200)
    // give (200, 150).
    ArcPoint[0] = (Pos[0] + To[0]) * 0.5f;
    ArcPoint[1] = (Pos[1] + To[1]) * 0.5f;
    Prepare();
}

void AGraphItem::DrawShape(float scale, float alpha)
{
    if (!Outline)
        return;
    Outline->Draw(Pos[0], Pos[1], scale, LineNow.r, LineNow.g, LineNow.b, LineNow.a * alpha, FillNow.r, FillNow.g,
                  FillNow.b, FillNow.a * alpha);
}

void AGraphItem::Update(float dt)
{
    ATimelineItem::Update(dt);
    if (!Outline) {
        Active = false;
        return;
    }
    const float clock = Clock();
    const bool running = ClockRunning();
    // Zoom-in echoes play in the 0.3 s before the start, a fade-out in the second after the end.
    if (running && !Active) {
        if ((Effects & EfxZoomIn) && clock >= Start - 0.3f && clock < Start)
            Active = true;
        else if ((Effects & EfxFadeOut) && clock > End && clock <= End + 1.0f)
            Active = true;
    }
    if (!Active)
        return;
    FollowLocations();
    LineNow = Color;
    FillNow = FillColor;
    if (running && Active && clock >= Start) {
        // The lerp factor runs from 0 to 1 every half second; at clock 10.25 it is 0.5. With
        // blink-in, the pulse waits until the blinking is over.
        if ((Effects & EfxPulse) && (!(Effects & EfxBlinkIn) || clock >= Start + 0.3f))
            FillNow = Vec4Lerp(Color, FillColor, 2.0f * std::fmod(clock, 0.5f));
        if ((Effects & EfxFadeOut) && clock > End) {
            const float f = 1.0f - (clock - End);
            LineNow.a *= f;
            FillNow.a *= f;
        }
    }
    // The SlideProgress test gives a slide its last step when a frame jumps past the half second:
    // with Start 10, clock 10.2 gives 0.4, and a next frame at 10.6 still runs and caps at 1.
    if ((Effects & EfxSlideIn) && (clock < Start + 0.5f || SlideProgress < 1.0f)) {
        SlideProgress = running ? std::min(1.0f, 2.0f * (clock - Start)) : 1.0f;
        Prepare();
    }
    DrawShape(1.0f, 1.0f);
}

void AGraphItem::Render()
{
    if (!Active || !Outline)
        return;
    const float clock = Clock();
    if (ClockRunning()) {
        if ((Effects & EfxZoomIn) && clock < Start) {
            // Echoes that shrink onto the graphic, 20 a second.
            int32_t i = int32_t((clock - (Start - 0.3f)) * 20.0f);
            // The sum j + e starts at 0 and grows by one per echo, so at most three are drawn. At
            // 0.18 s before the start i is 2, giving scales 1.67, 2.33 and 3 with alpha factors 1,
            // 2/3 and 1/3.
            int32_t e = i - 3, j = 3 - i;
            while (i >= 0 && e < i) {
                const float f = 1.0f - float(j + e) / 3.0f;
                DrawShape(1.0f + 2.0f / 3.0f * float(std::max(j, 0)), f);
                Outline->SetViewport(nullptr);
                --i;
                ++j;
            }
            // Leave the outline built as the update made it.
            DrawShape(1.0f, 1.0f);
            return;
        }
        // Skips drawing in the second half of each tenth of a second, measured on the briefing
        // clock and not from Start.
        if ((Effects & EfxBlinkIn) && clock < Start + 0.3f && std::fmod(clock, 0.1f) >= 0.05f)
            return;
    }
    Outline->SetViewport(nullptr);
}
