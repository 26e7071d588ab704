/*
 * Reads, writes and builds the map graphics of a briefing: straight and curved arrows, markers and
 * rings. Keywords fill the item's fields; Prepare then lets a colour preset replace the colours
 * and has BuildShape clear the outline and hand it to the builder for the item's Shape. The
 * builders add paths to that shared outline, so it must be fresh before they run. Arrow points are
 * relative to Pos, while markers and rings are centred on the origin.
 */
#include "astron/briefing/brief_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astron/briefing/briefing.h"
#include "astron/briefing/briefing_world.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/files/in_file.h"
#include "basic/math/scalar.h"

namespace {

constexpr float kRingGap = 0.18849556f;  // 10.8 degrees between the ring's arcs (on the inner circle)
// Ten steps span what two gaps leave of a quarter circle: (90 - 2 * 10.8) / 10 = 6.84. A change to
// kRingGap needs a matching change here.
constexpr float kInnerArcStep = 0.119380526f;  // 6.84 degrees: the inner arcs' step

const ColorF kPresetColor[4] = {{0.6f, 0.8f, 1.0f, 1.0f},
                                {1.0f, 0.5882f, 0.3137f, 1.0f},
                                {0.9882f, 0.8706f, 0.4039f, 1.0f},
                                {0.8f, 1.0f, 0.6f, 1.0f}};
const ColorF kPresetFill[4] = {{0.19f, 0.27f, 0.35f, 1.0f},
                               {0.5373f, 0.102f, 0.1098f, 1.0f},
                               {0.5098f, 0.451f, 0.2353f, 1.0f},
                               {0.19f, 0.3f, 0.19f, 1.0f}};
// The outline colours that a file's "Color" is recognised as a preset by.
const ColorF kPresetKey[4] = {
    {0.6f, 0.8f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.6f, 1.0f}, {1.0f, 1.0f, 0.5f, 1.0f}, {0.8f, 1.0f, 0.6f, 1.0f}};

// The position in this table is the bit number in Effects, for reading and writing alike:
// EfxBlinkIn at index 2 is the value 4. Reordering the names would change which bit a keyword
// sets.
const char* const kEffectNames[5] = {"EfxZoomIn", "EfxSlideIn", "EfxBlinkIn", "EfxFadeOut", "EfxPulse"};

// The quadratic curve through p0, p1 (control) and p2 at t.
float Quadratic(float p0, float p1, float p2, float t)
{
    const float s = 1.0f - t;
    return s * s * p0 + 2.0f * s * t * p1 + t * t * p2;
}

}  // namespace

ColorF GraphPresetColor(int32_t preset)
{
    // Presets count from 1; 0 and numbers outside 1 to 4 give opaque white.
    return preset >= 1 && preset <= 4 ? kPresetColor[preset - 1] : ColorF{1, 1, 1, 1};
}

ColorF GraphPresetFill(int32_t preset)
{
    return preset >= 1 && preset <= 4 ? kPresetFill[preset - 1] : ColorF{1, 1, 1, 1};
}

// Compares with the key colours, which differ from the drawn ones for presets 2 and 3: the colour
// 1, 0.6, 0.6 is recognised as preset 2 and is later drawn as 1, 0.5882, 0.3137. The result 0
// means no preset.
int32_t GraphPresetOf(const ColorF& color)
{
    for (int32_t i = 0; i < 4; ++i)
        if (color == kPresetKey[i])
            return i + 1;
    return 0;
}

AGraphItem::AGraphItem() = default;
AGraphItem::~AGraphItem() = default;

void AGraphItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemGraph;
}

// Tries the graphic's own keywords, then the effect names, and leaves the rest to the base class.
bool AGraphItem::ReadKeyword(InFile& file, const char* keyword)
{
    if (StrICmp(keyword, "Shape") == 0) {
        Shape = file.ReadInt();
        if (Shape == GraphCurvedArrow)
            HasArc = true;
    } else if (StrICmp(keyword, "PosLoc") == 0 || StrICmp(keyword, "ToLoc") == 0) {
        char name[TokenBufferSize];
        file.ReadString(name, sizeof name);
        UEntity* location = FindBriefingObject(name);
        if (!EntityIsKind(location, BriefKindLocation))
            file.InputError("Location not found");
        (StrICmp(keyword, "PosLoc") == 0 ? PosLoc : ToLoc) = location;
    } else if (StrICmp(keyword, "Pos") == 0 || StrICmp(keyword, "To") == 0) {
        float* point = StrICmp(keyword, "Pos") == 0 ? Pos : To;
        point[0] = file.ReadFloat();
        point[1] = file.ReadFloat();
        // Either end point puts the arc point back to the middle, so an ArcPoint line has to come
        // after both Pos and To. Pos 0 0 and To 100 40 give 50 20, which makes the curve straight.
        ArcPoint[0] = (Pos[0] + To[0]) * 0.5f;
        ArcPoint[1] = (Pos[1] + To[1]) * 0.5f;
    } else if (StrICmp(keyword, "ArcPoint") == 0) {
        ArcPoint[0] = file.ReadFloat();
        ArcPoint[1] = file.ReadFloat();
    } else if (StrICmp(keyword, "Size") == 0) {
        Size = file.ReadFloat();
    } else if (StrICmp(keyword, "ColorPreset") == 0) {
        ColorPreset = file.ReadInt();
    } else if (StrICmp(keyword, "Color") == 0 || StrICmp(keyword, "FillColor") == 0) {
        ColorF c;
        c.r = file.ReadFloat();
        c.g = file.ReadFloat();
        c.b = file.ReadFloat();
        c.a = file.ReadFloat();
        if (StrICmp(keyword, "Color") == 0) {
            Color = c;
            // A colour that matches no key leaves an earlier ColorPreset in force.
            if (const int32_t preset = GraphPresetOf(c))
                ColorPreset = preset;
        } else {
            FillColor = c;
        }
    } else {
        for (int32_t bit = 0; bit < 5; ++bit) {
            if (StrICmp(keyword, kEffectNames[bit]) == 0) {
                // Effects add up; there is no keyword here that clears one.
                Effects |= 1u << bit;
                return true;
            }
        }
        return ATimelineItem::ReadKeyword(file, keyword);
    }
    return true;
}

void AGraphItem::Write(std::string& out) const
{
    // Kind picks the heading, so an item marked as a box can share this writer.
    out += Kind == BriefItemBox ? "BOX\n" : "GRAPH\n";
    ATimelineItem::Write(out);
}

void AGraphItem::WriteFields(std::string& out) const
{
    ATimelineItem::WriteFields(out);
    char line[512];
    auto pair = [&](const char* keyword, const float* xy) {
        std::snprintf(line, sizeof line, "\t%s %G %G\n", keyword, double(xy[0]), double(xy[1]));
        out += line;
    };
    if (Shape != 0) {
        std::snprintf(line, sizeof line, "\tShape %u\n", unsigned(Shape));
        out += line;
    }
    if (PosLoc) {
        std::snprintf(line, sizeof line, "\tPosLoc \"%s\"\n", EntityName(PosLoc));
        out += line;
    } else {
        pair("Pos", Pos);
    }
    if (Shape < GraphMarker) {
        if (ToLoc) {
            std::snprintf(line, sizeof line, "\tToLoc \"%s\"\n", EntityName(ToLoc));
            out += line;
        } else {
            pair("To", To);
        }
    }
    // Written after Pos and To because reading either of those resets the arc point.
    if (HasArc)
        pair("ArcPoint", ArcPoint);
    if (Shape != 0) {
        std::snprintf(line, sizeof line, "\tSize %G\n", double(Size));
        out += line;
    }
    // A preset replaces both colours in ApplyPreset, so its number is enough; without one the two
    // colours are written out.
    if (ColorPreset) {
        std::snprintf(line, sizeof line, "\tColorPreset %u\n", unsigned(ColorPreset));
        out += line;
    } else {
        for (const auto& [keyword, c] : {std::pair{"Color", Color}, std::pair{"FillColor", FillColor}}) {
            std::snprintf(line, sizeof line, "\t%s %G %G %G %G\n", keyword, double(c.r), double(c.g), double(c.b),
                          double(c.a));
            out += line;
        }
    }
    for (int32_t bit = 0; bit < 5; ++bit) {
        if (Effects & (1u << bit)) {
            out += "\t";
            out += kEffectNames[bit];
            out += "\n";
        }
    }
}

void AGraphItem::ApplyPreset()
{
    if (ColorPreset) {
        Color = GraphPresetColor(ColorPreset);
        FillColor = GraphPresetFill(ColorPreset);
    }
}

// Runs after the whole file is read, so a ColorPreset takes effect wherever it stands among the
// item's keywords.
bool AGraphItem::Prepare()
{
    ApplyPreset();
    BuildShape();
    return true;
}

// Creates the shape on first use and empties it on later ones. The drawing state is set in both
// cases, so a rebuild does not inherit widths or colours from the previous build.
DShape& AGraphItem::FreshShape(std::unique_ptr<DShape>& shape)
{
    if (!shape) {
        shape = std::make_unique<DShape>();
        shape->Init(Space);
    } else {
        shape->Clear();
    }
    shape->RefSet = false;
    shape->Colour = {1, 1, 1, 1};
    shape->RefColour = {1, 1, 1, 1};
    shape->LineWidth = 1.0f;
    shape->EdgeWidth = 1.0f;
    return *shape;
}

void AGraphItem::BuildShape()
{
    DShape& s = FreshShape(Outline);
    // Arrows and markers draw with the shape's default widths.
    s.LineWidth = 0.5f;
    // The curved arrow and the ring raise the line width back to 1 themselves. Another Shape value
    // leaves the outline empty.
    switch (Shape) {
    case GraphArrow: BuildArrow(); break;
    case GraphCurvedArrow: BuildCurvedArrow(); break;
    case GraphMarker: BuildMarker(); break;
    case GraphRing: BuildRing(); break;
    default: break;
    }
}

// Adds one closed dart: from the notch to one base corner, the tip, the other base corner and
// back. A notch of 0 gives a plain triangle. From 0,0 to 100,0 with half width 10 and notch 10,
// the points are 10,0, then 0,10, then 100,0, then 0,-10.
void AGraphItem::AddDart(float baseX, float baseY, float tipX, float tipY, float halfWidth, float notch)
{
    float ux = tipX - baseX, uy = tipY - baseY;
    const float length = std::sqrt(ux * ux + uy * uy);
    // When base and tip coincide the direction stays zero, and the dart collapses to a point
    // instead of dividing by zero.
    if (length > 0) {
        ux /= length;
        uy /= length;
    }
    const float nx = -uy, ny = ux;
    const float notchX = baseX + notch * ux, notchY = baseY + notch * uy;
    DShape& s = *Outline;
    s.SetRefPoint(notchX, notchY);
    s.MoveTo(notchX, notchY);
    s.LineTo(baseX + halfWidth * nx, baseY + halfWidth * ny);
    s.LineTo(tipX, tipY);
    s.LineTo(baseX - halfWidth * nx, baseY - halfWidth * ny);
    s.LineTo(notchX, notchY);
    s.EndPath();
}

void AGraphItem::BuildArrow()
{
    const float dx = To[0] - Pos[0], dy = To[1] - Pos[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // Below one unit of length the outline stays empty.
    if (length < 1.0f)
        return;
    // The notch is a fifth of the length but no deeper than Size: with Size 10, a length of 30
    // gives 6 and a length of 100 gives 10.
    AddDart(0, 0, dx, dy, Size, std::min(0.2f * length, Size));
}

// Three triangles, 120 degrees apart, point inwards at the centre. With Size 10 the first has its
// base at 0,-10, its tip at 0,-4 and a half width of 2.
void AGraphItem::BuildMarker()
{
    for (const float degrees : {0.0f, 120.0f, 240.0f}) {
        const float a = degrees * kPi / 180.0f;
        const float dx = std::sin(a), dy = -std::cos(a);
        AddDart(Size * dx, Size * dy, 0.4f * Size * dx, 0.4f * Size * dy, 0.2f * Size, 0);
    }
}

// Traces one closed outline: along one side from tail to head, around the head, and back along the
// other side. The slide's progress goes into the alpha of the points, so a new SlideProgress shows
// after the shape is built again.
void AGraphItem::BuildCurvedArrow()
{
    const float dx = To[0] - Pos[0], dy = To[1] - Pos[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1.0f)
        return;
    const float ux = dx / length, uy = dy / length;
    const float nx = -uy, ny = ux;
    // The control point in the arrow's own frame (along u, across n).
    const float ax = ArcPoint[0] - Pos[0], ay = ArcPoint[1] - Pos[1];
    const float cx = ax * ux + ay * uy, cy = ax * nx + ay * ny;
    // The head takes at most 0.3 of the length, so the shaft keeps at least 0.7 of it and the
    // divisions by length and shaft hold.
    const float w = std::min(0.3f * length, Size);
    const float shaft = length - w;
    // A point at a along and b across the curve, relative to Pos.
    auto at = [&](float a, float b, float& x, float& y) {
        const float t = a / length;
        // The offset b is in both end points but not in the control point, so it shrinks to half
        // at the middle of the curve. With cy = 40 and t = 0.5, b = 10 gives 25 and b = -10 gives
        // 15, five units either side of the centre line at 20.
        const float along = Quadratic(0, cx, length, t), across = Quadratic(b, cy, b, t);
        x = along * ux + across * nx;
        y = along * uy + across * ny;
    };
    // The alpha of a side point: fades in from the tail and ends where the slide has got to.
    auto alpha = [&](float a) {
        const float s = shaft > 0 ? a / shaft : 1.0f;
        // The first factor reaches 1 halfway along the shaft; the second falls from 1 to 0 over
        // the tenth beyond the progress. At SlideProgress 0.5, s = 0.55 gives 0.5 and s = 0.6
        // gives 0.
        return std::min(1.0f, 2.0f * s) * std::clamp(1.0f - 10.0f * (s - SlideProgress), 0.0f, 1.0f);
    };
    DShape& s = *Outline;
    s.LineWidth = 1.0f;
    s.EdgeWidth = 1.0f;
    auto side = [&](float a, float b, bool first) {
        float x, y, rx, ry;
        at(a, b, x, y);
        // Each side point fills towards the matching point of the other side.
        at(a, -b, rx, ry);
        s.SetRefPoint(rx, ry);
        const float f = alpha(a);
        s.Colour = {1, 1, 1, f};
        s.RefColour = {1, 1, 1, f};
        if (first)
            s.MoveTo(x, y);
        else
            s.LineTo(x, y);
    };
    constexpr int kSteps = 20;
    for (int i = 0; i <= kSteps; ++i) {
        const float k = float(i) / kSteps;
        // The offset narrows from 1.5 w at the tail to 0.3 w at the head; for w = 10 that is 15
        // down to 3.
        side(k * shaft, 1.5f * w + (0.3f * w - 1.5f * w) * k, i == 0);
    }
    // The head fills towards the middle of its base.
    float hx, hy;
    at(shaft, 0, hx, hy);
    s.SetRefPoint(hx, hy);
    const float headAlpha = alpha(shaft);
    s.Colour = {1, 1, 1, headAlpha};
    s.RefColour = {1, 1, 1, headAlpha};
    float x, y;
    at(shaft, w, x, y);
    s.LineTo(x, y);
    // The tip is To itself, relative to Pos, which is where the curve ends at t = 1.
    s.LineTo(dx, dy);
    at(shaft, -w, x, y);
    s.LineTo(x, y);
    for (int i = 0; i <= kSteps; ++i) {
        const float k = float(i) / kSteps;
        // Goes back from head to tail with the widths reversed and the sign turned, so the outline
        // does not cross itself.
        side((1.0f - k) * shaft, -(0.3f * w + (1.5f * w - 0.3f * w) * k), false);
    }
    side(0, 1.5f * w, false);
    s.EndPath();
    // The closing point at the tail has left the alpha at 0; opaque white is restored for whatever
    // is added to the shape next.
    s.Colour = {1, 1, 1, 1};
    s.RefColour = {1, 1, 1, 1};
}

void AGraphItem::BuildRing()
{
    DShape& s = *Outline;
    s.LineWidth = 1.0f;
    s.EdgeWidth = 1.0f;
    const float r = Size, ri = 0.7f * r;
    // Chosen so that r * sin(g) equals ri * sin(kRingGap), which makes the sides of a gap parallel
    // instead of radial. With Size 10 both lie about 1.31 from the dividing line, so the gap is
    // about 2.62 wide throughout.
    const float g = std::asin(0.7f * std::sin(kRingGap));
    const float quarter = kPi / 2;
    for (int q = 0; q < 4; ++q) {
        // Angles are measured from the y axis, as x is the sine and y the cosine. The first arc
        // therefore runs around angle 0 and is centred on 0,r.
        const float a0 = -kPi / 4 + q * quarter;
        // Four arcs with gaps between them; each fills towards the middle of its outer edge.
        s.SetRefPoint(r * std::sin(a0 + kPi / 4), r * std::cos(a0 + kPi / 4));
        for (int i = 0; i <= 10; ++i) {
            const float a = a0 + g + (quarter - 2 * g) * float(i) / 10;
            if (i == 0)
                s.MoveTo(r * std::sin(a), r * std::cos(a));
            else
                s.LineTo(r * std::sin(a), r * std::cos(a));
        }
        for (int i = 0; i <= 10; ++i) {
            // The inner edge runs against the outer one, from the far gap back to the near one, so
            // that the two join into one band.
            const float a = a0 + quarter - kRingGap - kInnerArcStep * float(i);
            s.LineTo(ri * std::sin(a), ri * std::cos(a));
        }
        s.LineTo(r * std::sin(a0 + g), r * std::cos(a0 + g));
        s.EndPath();
    }
}
