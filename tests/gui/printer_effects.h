#pragma once
// One picture of the text printer: the data set's font printed with each effect over a gradient box,
// boxes with their fades and a slanted bar, advanced a little in time. Drawn by the printer tests
// and by the reduced device's tests, against the same reference image.
#include <cfloat>

#include "gui/text_printer.h"

inline void QueuePrinterEffects(TextPrinter& p)
{
    auto colour = [&](float r, float g, float b) {
        p.Color[0] = r;
        p.Color[1] = g;
        p.Color[2] = b;
        p.Color[3] = 1;
    };
    auto line = [&](float x, float y, const char* text) {
        p.PenX = x;
        p.PenY = y;
        p.Print(text);
    };
    // The background: a box blue at the left, fading to black at the right.
    colour(0.15f, 0.3f, 0.8f);
    p.QueueRect(0, 0, 1024, 768, 1 | 4);
    p.Size = 80;
    colour(1, 1, 1);
    line(20, 10, "Plain");
    p.FadeInTime = 1.0f;
    colour(0.3f, 1, 0.3f);
    line(20, 100, "Fade in");
    p.FadeInTime = 0;
    p.PulseTime = FLT_MAX;
    colour(1, 1, 0.2f);
    line(20, 190, "Pulse");
    p.PulseTime = 0;
    p.EchoTime = 1.0f;
    colour(1, 0.2f, 0.2f);
    line(20, 280, "Echo");
    p.EchoTime = 0;
    p.Id = 7;
    p.FadeOutTime = 1.0f;
    colour(0.3f, 1, 1);
    line(20, 370, "Fading");
    p.Id = 0;
    p.FadeOutTime = 0;
    p.ClipRect[2] = 200;
    colour(1, 1, 1);
    line(20, 460, "Clipped");
    p.ClipRect[2] = 1024;
    p.WidthFactor = 1.6f;
    colour(1, 0.6f, 0.2f);
    line(560, 10, "Wide");
    p.WidthFactor = 1.0f;
    p.Align = AlignRight;
    colour(1, 1, 1);
    line(1004, 100, "Right");
    p.Align = 0;
    // Boxes: solid, fading downwards, fading upwards; a bar along a slanted line.
    colour(1, 0.5f, 0.1f);
    p.QueueRect(20, 570, 300, 650, 15);
    p.QueueRect(360, 570, 640, 650, 1 | 2);
    p.QueueRect(700, 570, 980, 650, 4 | 8);
    colour(0.9f, 0.9f, 0.9f);
    p.PutCharRect(40, 740, 980, 680, 1);

    p.Update(0);
    p.ClearText(7, 0, 0, true);
    p.Update(0.25f);
    p.Update(0.25f);
}
