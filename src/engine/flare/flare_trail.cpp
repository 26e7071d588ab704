/*
 * Ages and draws one strip of light: a straight beam while no ring is sized, otherwise a trail of
 * points held newest first in a ring. SetLifetime makes Update add points behind the moving
 * emitter on a timer; SetCapacity leaves adding them to callers of AddPoint. Update ages the
 * points and passes them from newest to oldest to EmitSegment, which carries its state between
 * calls in W and needs a closing call without a point. The vertices go into batches owned by the
 * set, which also supplies the eye position and the inverted look.
 */
#include "engine/flare/flare_trail.h"

#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/random.h"
#include "engine/flare/flare_set.h"

namespace {

bool HasLight(const ColorF& c) { return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f; }

// Alpha stays as it was, so a colour scaled to black can still pack to a non-zero value; tests for
// light must look at the RGB part.
ColorF ScaledRgb(ColorF c, float s)
{
    c.r *= s;
    c.g *= s;
    c.b *= s;
    return c;
}

// A time of a trail's envelope: negative or not-a-number times count as 0.
float EnvelopeTime(float t) { return t > 0.0f ? t : 0.0f; }

}  // namespace

// Leaves the ring alone: while Capacity is 0, Update draws a beam from Position to End using this
// full texture rectangle.
bool DFlareTrail::Init(DFlareSet* set)
{
    DS = set->DS;
    Set = set;
    set->Trails.Append(this);
    Active = true;
    TextureSlot = 11;
    AnimationValue = 0;
    AnimationRate = 25.0f;
    Speed = 1.0f;
    ColourA = {1, 1, 1, 1};
    ColourB = {0, 0, 0, 0};
    TexVScale = 0.0f;
    Blend = 2;
    SetTexRect(0, 0, 1, 1);
    return true;
}

void DFlareTrail::SetTexRect(float umin, float vmin, float umax, float vmax)
{
    UMin = umin;
    VMin = vmin;
    UMax = umax;
    VMax = vmax;
}

bool DFlareTrail::SetLifetime(float interval, float fadeIn, float hold, float fadeOut)
{
    Ring.clear();
    Capacity = Head = Count = 0;
    // Written as a negation so that a not-a-number interval is refused too. After a refusal
    // Capacity is 0 and Update falls back to the beam.
    if (!(interval >= 0.01f))
        return false;
    Interval = interval;
    FadeIn = EnvelopeTime(fadeIn);
    Hold = EnvelopeTime(hold);
    FadeOut = EnvelopeTime(fadeOut);
    Life = FadeIn + Hold + FadeOut;
    // The ring holds every point that can live at once, within a fixed limit.
    const double points = double(Life) / double(Interval);
    // Fades of 10 and 30 with a hold of 20 and an interval of 2 give a life of 60, so 30 + 4 = 34
    // slots. The comparison is made in double before the cast, so a huge life cannot overflow the
    // integer.
    Capacity = points >= double(TrailRingLimit - 4) ? TrailRingLimit : int32_t(points) + 4;
    Ring.assign(size_t(Capacity), DFlareTrailPoint{});
    SetTexRect(0, 0.5f, 1, 0.5f);
    return true;
}

bool DFlareTrail::SetCapacity(int32_t n)
{
    Ring.clear();
    Capacity = Head = Count = 0;
    if (n <= 0)
        return false;
    FadeIn = 0.0f;
    // This value also switches off the timed emission in Update, so the ring holds just what
    // AddPoint puts there.
    Hold = TrailHoldForever;
    Capacity = std::min(n, TrailRingLimit);
    Ring.assign(size_t(Capacity), DFlareTrailPoint{});
    SetTexRect(0, 0.5f, 1, 0.5f);
    return true;
}

// Refuses when the ring is full, whereas NewPoint would drop the oldest point. The returned
// pointer refers into Ring, so it is invalid once SetLifetime or SetCapacity rebuilds the ring.
DFlareTrailPoint* DFlareTrail::AddPoint()
{
    if (Capacity == 0 || Count >= Capacity)
        return nullptr;
    NewPoint();
    FillHead();
    return &Ring[size_t(Head)];
}

void DFlareTrail::NewPoint()
{
    if (Capacity == 0)
        return;
    // The old head stops following the emitter here, so it takes its drift and its texture stretch
    // factor now; a draw of 16384 gives a factor of 1.0.
    if (Count > 0) {
        DFlareTrailPoint& h = Ring[size_t(Head)];
        h.Drift = Drift;
        h.Random = 0.7f + float(VisualRand()) / 32768.0f * 0.6f;
    }
    // A full ring gives up its oldest point rather than writing past its end.
    if (Count >= Capacity)
        Count = Capacity - 1;
    // The head walks downwards and wraps, from slot 0 to Capacity - 1, so older points lie at
    // rising offsets from it.
    Head = Head == 0 ? Capacity - 1 : Head - 1;
    ++Count;
    DFlareTrailPoint& h = Ring[size_t(Head)];
    h.Age = 0.0f;
    h.Fade = 0.0f;
    h.Drift = {0, 0, 0};
}

// Copies the emitter's current state into the newest point. Update repeats this on each timed
// step, which keeps the head attached to the emitter between new points.
void DFlareTrail::FillHead()
{
    if (Count <= 0)
        return;
    DFlareTrailPoint& h = Ring[size_t(Head)];
    h.Position = Position;
    h.Width = Width;
    h.EndWidth = EndWidth;
    h.CurrentWidth = Width;
    h.ColourA = Set->Inverted ? InvertedColour(ColourA) : ColourA;
    h.ColourB = Set->Inverted ? InvertedColour(ColourB) : ColourB;
    if (Count > 1)
        h.SegmentLength = Vec3Length(h.Position - PointAt(1).Position);
    if (TexVScale == 0.0f)
        h.V = 0.5f;
    else if (Count == 1)
        h.V = float(VisualRand()) / 32768.0f;
    else
        UpdateTexV(h, PointAt(1));
}

void DFlareTrail::UpdateTexV(DFlareTrailPoint& point, DFlareTrailPoint& older)
{
    const float length = Vec3Length(point.Position - older.Position);
    point.SegmentLength = length;
    // Advances v by length over width, so the pattern keeps its proportions: length 10, width 2,
    // factor 1 and TexVScale 5 add 1.0. A zero width would divide by zero and keeps the older v
    // instead.
    float v = point.Width > 0.0f ? older.V + length * (older.Random / point.Width / TexVScale) : older.V;
    if (!std::isfinite(v))
        v = 0.0f;
    if (v >= 128.0f) {
        // Wrap the texture: the segment that jumps back is made invisible.
        point.Position = point.Position + (older.Position - point.Position) * 0.99f;
        // Black at both ends makes HasLight fail for this segment, which hides the jump, for
        // example from 128.25 back to 0.25.
        point.ColourA = point.ColourB = older.ColourA = older.ColourB = ColorF{0, 0, 0, 1};
        v = std::fmod(v, 1.0f);
    }
    point.V = v;
}

// Returns 1 when the trail has been handed back to the set, after which the caller must not use
// it; otherwise 0. With noDraw the points still age, but nothing is drawn or freed.
int32_t DFlareTrail::Update(float dt, bool noDraw)
{
    if (!Active)
        return 0;
    DDynVertexBuffer* batch = nullptr;
    if (!noDraw) {
        const int32_t b = DFlareSet::TrailBatchOf(TextureSlot, Blend);
        if (b < 0)
            return 0;
        batch = Set->TrailBatchBuffers[b];
    }
    if (Capacity == 0) {
        if (!noDraw && End != Position)
            DrawBeam(batch);
        return 0;
    }
    const float f = dt * Speed;
    if (!Stopped && Hold != TrailHoldForever) {
        Timer -= f;
        if (Timer <= 0.0f) {
            // An emitter at rest adds no points. The timer stays at or below 0 meanwhile, so the
            // first movement adds one at once.
            const bool still = Count > 0 && Drift == Vec3{0, 0, 0} && Position == Ring[size_t(Head)].Position;
            if (!still) {
                NewPoint();
                Timer = Interval;
            }
        }
        FillHead();
        // The loop below adds f again, which leaves the attached head at age 0 for as long as it
        // follows the emitter.
        if (Count > 0)
            Ring[size_t(Head)].Age = -f;
    }
    int32_t expired = 0;
    W = Walk{};
    for (int32_t i = 0; i < Count; ++i) {
        DFlareTrailPoint& p = PointAt(i);
        if (i > 0)
            p.Position += p.Drift * f;
        p.Age += f;
        p.CurrentWidth = p.Width;
        if (p.Age < 0.0f) {
            p.Fade = 0.0f;
        } else if (p.Age < FadeIn) {
            p.Fade = p.Age / FadeIn;
        } else if (p.Age - FadeIn < Hold) {
            p.Fade = 1.0f;
        } else {
            const float t = p.Age - FadeIn - Hold;
            // With FadeOut 20 and t 10, u is 0.5: the width has gone 0.125 of the way to EndWidth
            // and the fade is 0.25. A FadeOut of 0 expires the point at once without dividing.
            const float u = FadeOut > 0.0f ? t / FadeOut : 0.0f;
            if (i > 0)
                p.CurrentWidth = p.Width + (p.EndWidth - p.Width) * u * u * u;
            if (t >= FadeOut) {
                ++expired;
                p.Fade = 0.0f;
            } else {
                p.Fade = (1.0f - u) * (1.0f - u);
            }
        }
        // The oldest point is dark so that the tail runs out softly; a stopped trail gets the same
        // at its front.
        if (i == Count - 1 || (i == 0 && Stopped))
            p.Fade = 0.0f;
        if (!noDraw)
            EmitSegment(batch, &p);
    }
    if (!noDraw) {
        // Must come before any further use of members, since the trail is given up here. A step of
        // zero time does not free it.
        if (Count == 0 && Stopped && f > 0.0f) {
            Set->FreeLongItem(this);
            return 1;
        }
        EmitSegment(batch, nullptr);
    }
    // One expired point is kept as the dark end of the last visible segment, so the tail goes once
    // a second has expired, or when no live point is left. At most one point leaves per call.
    if (Count > 0 && (expired >= 2 || expired == Count))
        --Count;
    return 0;
}

void DFlareTrail::DrawBeam(DDynVertexBuffer* batch)
{
    // Perpendicular to both the beam and the line to the eye, so the flat strip faces the viewer.
    // ColourB fills the full width and ColourA a core a fifth as wide.
    const Vec3 side = Vec3Normalize(Vec3Cross(End - Position, Set->EyePos - Position)) * Width;
    const ColorF a = Set->Inverted ? InvertedColour(ColourA) : ColourA;
    const ColorF b = Set->Inverted ? InvertedColour(ColourB) : ColourB;
    if (HasLight(b)) {
        const uint32_t c = ColorToArgb(b);
        AddQuad(batch, End + side, End - side, Position + side, Position - side, c, c, VMin, VMax);
    }
    if (HasLight(a)) {
        const Vec3 core = side * 0.2f;
        const uint32_t c = ColorToArgb(a);
        AddQuad(batch, End + core, End - core, Position + core, Position - core, c, c, VMin, VMax);
    }
}

void DFlareTrail::EmitSegment(DDynVertexBuffer* batch, const DFlareTrailPoint* point)
{
    // The walk keeps the point before this one (W.Prev) and the values of the point before that
    // (the kept half-width, colours and texture v), so each segment is drawn once the mitre at its
    // newer end is known; a call without a point draws the last segment unmitred.
    const DFlareTrailPoint* prev = W.Prev;
    if (!prev) {
        if (point)
            W.Prev = point;
        return;
    }
    Vec3 side = W.Side;
    float r = W.Shortness, endOn = W.EndOn;
    if (point) {
        const Vec3 d = point->Position - prev->Position;
        const float length = Vec3Length(d);
        const Vec3 e = Vec3Normalize(Set->EyePos - prev->Position);
        const Vec3 cr = length > 0.0f ? Vec3Cross(d / length, e) : Vec3{0, 0, 0};
        const float s = Vec3Length(cr);
        side = s > 0.0f ? cr / s : Vec3{0, 0, 0};
        // A segment stretched beyond its recorded length is dimmed by the square of the ratio:
        // twice as long gives q 0.5 and r 0.25.
        const float q = length > 0.0f ? std::min(1.0f, prev->SegmentLength / length) : 1.0f;
        r = q * q;
        // s is the sine of the angle between segment and view line. At 0.1 or less the strip
        // counts as seen end-on and gives 0, at 0.2 it gives 0.5, from 0.3 on 1.
        endOn = EndOnFade ? std::clamp((s - 0.1f) * 5.0f, 0.0f, 1.0f) : 1.0f;
    }
    Vec3 halfWidth;
    float v, w;
    if (W.First) {
        halfWidth = side * prev->CurrentWidth;
        v = endOn;
        w = prev->Fade * r;
    } else {
        // Averaging the two sides gives neighbouring quads the same corners at the joint, so no
        // gap opens in a bend.
        halfWidth = point ? (side + W.Side) * 0.5f * prev->CurrentWidth : W.Side * prev->CurrentWidth;
        v = std::min(endOn, W.EndOn);
        w = (r + W.Shortness) * 0.5f * prev->Fade;
    }
    const ColorF outer = ScaledRgb(prev->ColourB, std::max(v, 0.0f) * w);
    const ColorF core = ScaledRgb(prev->ColourA, std::max(v, 0.0f) * w);
    if (!W.First && v > 0.0f) {
        const Vec3& a = W.KeptPos;
        const Vec3& b = prev->Position;
        if (HasLight(outer) || HasLight(W.Outer))
            AddQuad(batch, b + halfWidth, b - halfWidth, a + W.HalfWidth, a - W.HalfWidth, ColorToArgb(outer),
                    ColorToArgb(W.Outer), prev->V, W.KeptV);
        const Vec3 hn = halfWidth * 0.5f, ho = W.HalfWidth * 0.5f;
        if (HasLight(core) || HasLight(W.Core))
            AddQuad(batch, b + hn, b - hn, a + ho, a - ho, ColorToArgb(core), ColorToArgb(W.Core), prev->V, W.KeptV);
    }
    // A strip seen end-on has almost no area, so a square facing the screen takes over the share 1
    // - v of the light that the quads leave out.
    if (v < 1.0f) {
        Vec3 p{};
        float rhw = 0.0f;
        if (DS->ProjectPoint(prev->Position, &p, &DS->GetViewProj(), &rhw, true) & 4) {
            const float cap = Set->SpriteScale * prev->CurrentWidth * rhw * 600.0f;
            if (cap >= 0.003f) {
                const float k = (1.0f - std::max(v, 0.0f)) * w;
                const uint32_t co = ColorToArgb(ScaledRgb(prev->ColourB, k)),
                               cc = ColorToArgb(ScaledRgb(prev->ColourA, k));
                if (co & 0x00FFFFFFu)
                    AddCap(p.x, p.y, p.z, rhw, cap, co);
                if (cc & 0x00FFFFFFu)
                    AddCap(p.x, p.y, p.z, rhw, cap / 2, cc);
            }
        }
    }
    if (!point) {
        W = Walk{};
        return;
    }
    W.First = false;
    W.HalfWidth = halfWidth;
    W.Side = side;
    W.Shortness = r;
    W.EndOn = endOn;
    W.Outer = outer;
    W.Core = core;
    W.KeptPos = prev->Position;
    W.KeptV = prev->V;
    // This points into the ring, so points must not be added or removed until the closing call has
    // reset the walk.
    W.Prev = point;
}

void DFlareTrail::AddQuad(DDynVertexBuffer* batch, const Vec3& newerPlus, const Vec3& newerMinus, const Vec3& olderPlus,
                          const Vec3& olderMinus, uint32_t newerColour, uint32_t olderColour, float newerV,
                          float olderV)
{
    if (!batch)
        return;
    auto* v = static_cast<TrailVertex*>(batch->Lock(batch->Used, 6));
    if (!v)
        return;
    auto vertex = [](const Vec3& p, uint32_t c, float u, float tv) { return TrailVertex{p.x, p.y, p.z, c, 0, u, tv}; };
    // Two triangles sharing the edge from olderMinus to newerPlus; u runs across the strip and v
    // along it.
    v[0] = vertex(olderPlus, olderColour, UMin, olderV);
    v[1] = vertex(newerPlus, newerColour, UMin, newerV);
    v[2] = vertex(olderMinus, olderColour, UMax, olderV);
    v[3] = vertex(olderMinus, olderColour, UMax, olderV);
    v[4] = vertex(newerPlus, newerColour, UMin, newerV);
    v[5] = vertex(newerMinus, newerColour, UMax, newerV);
}

void DFlareTrail::AddCap(float x, float y, float z, float rhw, float half, uint32_t colour)
{
    ScreenVertex* v = Set->AllocVertices(Set->Rows[19], true, FlareRows[19].Slot);
    if (!v)
        return;
    SetQuadCorners(v, x - half, y - half, x + half, y + half, colour);
    // SetQuadCorners leaves depth and rhw untouched, so they are set here for each vertex.
    for (int i = 0; i < 6; ++i) {
        v[i].Z = z;
        v[i].Rhw = rhw;
    }
}

// Rebuilds the trail as if the emitter had long been moving at this velocity. A trail whose oldest
// point still has an interval or more to live is left as it is.
void DFlareTrail::Restart(const Vec3& velocity)
{
    if (Count > 0 && PointAt(Count - 1).Age + Interval <= Life)
        return;
    Count = 0;
    Timer = 0.0f;
    const float speed = Speed;
    // Without a positive speed no time would pass in the steps below and the trail would stay
    // empty; the caller's value is put back at the end.
    if (Speed <= 0.0f)
        Speed = 1.0f;
    // Run the emitter forward from where it would have been 2 x life ago, in steps of one time unit
    // (at most a fixed number of steps, whatever the life).
    const int32_t steps = std::isfinite(Life) ? int32_t(std::min(std::ceil(2.0f * Life), 10000.0f)) : 0;
    // The loop adds the same distance back step by step, so Position ends where it began, apart
    // from rounding.
    Position -= velocity * (Speed * float(steps));
    for (int32_t i = 0; i < steps; ++i) {
        Update(1.0f, true);
        Position += velocity * Speed;
    }
    Speed = speed;
}
