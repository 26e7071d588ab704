/*
 * Takes a GUI component from its file block to the screen: reading stores the header and key
 * frames, and Prepare derives the rectangle, the animation objects and the batch table from them.
 * Each frame Update counts delays, samples the tracks into CurrentKey, lays out the corners and
 * mixes the colours, and Draw then tells whether to draw. Setters reach Update through two flags:
 * Dirty asks for a new layout, AnimChanged for a new sampling. FrameRamp exists only once a key
 * frame was read or added, so code that plays an animation tests for it. OnInput reports picks to
 * the page and starts their animations.
 */
#include "gui/core/gc_component.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/core/ptr_list.h"
#include "basic/files/in_file.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

void CopyComponentName(char (&to)[GcComponent::NameSize], const char* from)
{
    // A null name becomes the empty string. strncpy writes no terminator when the source fills all
    // 63 characters, hence the explicit zero in the last byte.
    std::strncpy(to, from ? from : "", GcComponent::NameSize - 1);
    to[GcComponent::NameSize - 1] = 0;
}

// With one viewport given it is copied whole, depth range included; with two, the depth range
// becomes 0 to 1. Touching edges count as overlap: X 0 with Width 100 against X 100 gives true and
// a Width of 0.
bool IntersectViewports(GcViewport& out, const GcViewport* a, const GcViewport* b)
{
    if (!a && !b)
        return false;
    if (!a || !b) {
        out = a ? *a : *b;
        return true;
    }
    if (a->Y > b->Y + b->Height || b->Y > a->Y + a->Height)
        return false;
    if (a->X > b->X + b->Width || b->X > a->X + a->Width)
        return false;
    // out must be a different object from a and b: out.X is written before a->X and b->X are read
    // again for the width.
    const int32_t x = std::max(a->X, b->X), y = std::max(a->Y, b->Y);
    out.X = x;
    out.Y = y;
    out.Width = std::min(a->X + a->Width, b->X + b->Width) - x;
    out.Height = std::min(a->Y + a->Height, b->Y + b->Height) - y;
    out.MinZ = 0.0f;
    out.MaxZ = 1.0f;
    return true;
}

void RotateDiagonal(float out[2], float length, float degrees)
{
    // Degrees to radians. The point (length, length) is turned the same way Layout turns corners:
    // length 10 gives (10, 10) at 0 degrees and (10, -10) at 90.
    const float d = degrees * 0.017453292f;
    out[0] = length * (std::sin(d) + std::cos(d));
    out[1] = length * (std::cos(d) - std::sin(d));
}

GcKeyTracks::GcKeyTracks()
{
    // Track i drives value i + 1, because V[0] is the key's time and is not animated. Every loop
    // that feeds the tracks uses the same shift, so track 0 is ScaleX.
    for (int i = 0; i < GcKeyFrame::Count - 1; ++i)
        Tracks[i].Init(&Values.V[i + 1]);
}

GcComponent::GcComponent(GcDesktop* desktop) : Desktop(desktop) { }

GcComponent::~GcComponent()
{
    // The kind's own part is already destroyed here, so virtual calls that RemoveChild makes on
    // this component reach the base versions.
    if (Parent)
        Parent->RemoveChild(this);
}

float GcComponent::ScaleX() const { return Desktop ? Desktop->ScaleX() : 1.0f; }
float GcComponent::ScaleY() const { return Desktop ? Desktop->ScaleY() : 1.0f; }

// ---- reading ----------------------------------------------------------------------------------------

void GcComponent::SetHeader(float x, float y, int32_t width, int32_t height)
{
    // Rect is not touched here. Prepare computes it from these four values, so the header has to
    // be set before Prepare runs.
    X = x;
    Y = y;
    Width = width;
    Height = height;
}

void GcComponent::TrackPick(int32_t x, int32_t y)
{
    // Acts on the change between outside and inside. Picked is switched by OnInput, not here, so a
    // pick that OnInput refuses, as for a disabled component, is sent again on the next call.
    const bool over = Shown && HitTest(x, y);
    if (over && !Picked)
        OnInput(x, y, gcmsg::Pick, 0);
    else if (!over && Picked)
        OnInput(x, y, gcmsg::Unpick, 0);
}

int32_t GcComponent::ButtonStopFlag(uint32_t message)
{
    // The result is an index into StopFlags. The mask drops the high 16 bits, which can carry
    // extra data.
    switch (message & 0xFFFF) {
    case gcmsg::LButtonDown: return 2;
    case gcmsg::LButtonUp: return 3;
    case gcmsg::RButtonDown: return 4;
    case gcmsg::RButtonUp: return 5;
    default: return -1;
    }
}

void GcComponent::ReadHeader(InFile* file)
{
    // The keywords for these fields are optional, so they get their defaults before the block is
    // read. KeyCount has to start at 0 because ReadKeyword stores the next key frame at that
    // index.
    MsgTransp = false;
    OwnViewPort = false;
    ViewPort = GcViewport{};
    std::memset(StopFlags, 0, sizeof StopFlags);
    Z = 0.0f;
    Pivot[0] = Pivot[1] = 0.0f;
    KeyCount = 0;
    StartFrame = 0.0f;
    X = ReadCoordinate(file);
    Y = ReadCoordinate(file);
    Width = ReadLength(file);
    Height = ReadLength(file);
}

float GcComponent::ReadCoordinate(InFile* file)
{
    // MaxExtent is 1 << 14, so a coordinate of 20000 is taken as 16384 and -20000 as -16384.
    return std::clamp(file->ReadFloat(), -float(MaxExtent), float(MaxExtent));
}

int32_t GcComponent::ReadLength(InFile* file) { return std::clamp(file->ReadInt(), -MaxExtent, MaxExtent); }

bool GcComponent::NextWord(InFile* file, char* word, size_t capacity)
{
    const int32_t kind = file->ScanToken(word, capacity);
    if (kind == TokenEnd) {
        file->AcceptEnd();  // the file's own level (a container file) ends with the file
        return false;
    }
    // A character no token begins with is not consumed by the tokenizer: skipping it as a word would
    // read it again for ever, so the block ends there with an input error.
    if (kind == TokenOther)
        file->InputError("Invalid keyword");
    // A block's words are identifiers: a number or a string there is a value without its keyword (a
    // count or a key frame too many, a mistyped name), refused as every reader of words refuses it.
    if (kind != TokenIdent)
        file->InputError("Not an identifier");
    return strcasecmp(word, "END") != 0;
}

bool GcComponent::ReadBool(InFile* file, bool& value)
{
    char word[TokenBufferSize];
    file->ReadIdent(word, sizeof word);
    if (strcasecmp(word, "true") == 0)
        value = true;
    else if (strcasecmp(word, "false") == 0)
        value = false;
    else
        return false;
    return true;
}

int32_t GcComponent::ReadOrientation(InFile* file)
{
    char word[TokenBufferSize];
    file->ReadIdent(word, sizeof word);
    return strcasecmp(word, "vertical") == 0 ? 1 : 0;
}

int32_t GcComponent::ReadAlign(InFile* file)
{
    char word[TokenBufferSize];
    file->ReadIdent(word, sizeof word);
    if (strcasecmp(word, "right") == 0)
        return 2;
    return strcasecmp(word, "center") == 0 ? 1 : 0;
}

void GcComponent::ReadKeyFrame(InFile* file, GcKeyFrame& key)
{
    char word[TokenBufferSize];
    // The words may come in any order and may repeat, the last value winning. NextWord consumes
    // the closing END.
    while (NextWord(file, word, sizeof word)) {
        if (strcasecmp(word, "Scale") == 0) {
            key.V[GcKeyFrame::ScaleX] = file->ReadFloat();
            key.V[GcKeyFrame::ScaleY] = file->ReadFloat();
        } else if (strcasecmp(word, "MulColor") == 0) {
            file->ReadColor(&key.V[GcKeyFrame::Mul]);
        } else if (strcasecmp(word, "AddColor") == 0) {
            file->ReadColor(&key.V[GcKeyFrame::Add]);
        } else if (strcasecmp(word, "Position") == 0) {
            key.V[GcKeyFrame::PosX] = ReadCoordinate(file);
            key.V[GcKeyFrame::PosY] = ReadCoordinate(file);
        } else if (strcasecmp(word, "Rot") == 0) {
            key.V[GcKeyFrame::Rot] = file->ReadFloat();
        } else {
            file->InputError("Invalid keyword");
        }
    }
}

// The caller has already consumed word; this reads just the values behind it. On false nothing was
// read, so the caller can still try the word as one of its own. Capture is accepted and has no
// effect.
bool GcComponent::ReadKeyword(InFile* file, const char* word)
{
    auto is = [word](const char* k) { return strcasecmp(word, k) == 0; };
    auto readAnim = [file](GcAnim& anim) {
        anim.From = file->ReadFloat();
        anim.To = file->ReadFloat();
        anim.End = file->ReadInt();
    };
    if (is("Z")) {
        Z = file->ReadFloat();
    } else if (is("Capture")) {
    } else if (is("MsgTransp")) {
        MsgTransp = true;
    } else if (is("OwnViewPort")) {
        OwnViewPort = true;
        ViewPort.X = ReadLength(file);
        ViewPort.Y = ReadLength(file);
        ViewPort.Width = ReadLength(file);
        ViewPort.Height = ReadLength(file);
    } else if (is("Pivot")) {
        Pivot[0] = ReadCoordinate(file);
        Pivot[1] = ReadCoordinate(file);
    } else if (is("KeyFrame")) {
        // A ninth key frame is accepted without reading its time and block; its time, read next as a
        // word, is the input error "Not an identifier".
        if (KeyCount < MaxKeys) {
            GcKeyFrame& key = Keys[KeyCount];
            // Resets the slot, so words missing from the block leave scale 1, no rotation or
            // shift, a white multiplying colour and a zero adding colour.
            key = GcKeyFrame{};
            const InBlock block(*file);
            key.V[GcKeyFrame::Time] = file->ReadFloat();
            ReadKeyFrame(file, key);
            // Counted after the whole block is read, so KeyCount covers complete key frames.
            ++KeyCount;
        }
    } else if (is("PickAnim")) {
        readAnim(PickAnim);
    } else if (is("UnPickAnim")) {
        readAnim(UnPickAnim);
    } else if (is("ShowAnim")) {
        readAnim(ShowAnim);
    } else if (is("StartFrame")) {
        StartFrame = file->ReadFloat();
    } else {
        return false;
    }
    return true;
}

bool GcComponent::Prepare(const char* name)
{
    // A null name keeps the present one, which is what a copy made through CopyBaseFrom needs.
    if (name)
        CopyComponentName(Name, name);
    // Right and bottom are the last unit inside, not one past it: X 10 and Width 100 give a right
    // edge of 109.
    Rect[0] = X;
    Rect[1] = Y;
    Rect[2] = X + float(Width) - 1.0f;
    Rect[3] = Y + float(Height) - 1.0f;
    Enabled = Dirty = AnimChanged = true;
    Frame = StartFrame;
    // No real frame equals this value, so the first Update of a shown, animated component sees a
    // changed frame.
    LastFrame = FLT_MAX;
    // A single key frame is enough to create the ramp. A component without key frames gets none,
    // and CopyBaseFrom relies on that difference.
    if (KeyCount > 0 && !FrameRamp) {
        FrameRamp = std::make_unique<ValueRamp>();
        FrameRamp->Init(&Frame);
        Tracks = std::make_unique<GcKeyTracks>();
    }
    // Without key frames, Keys[0] with its default values serves as the one key. From two on, the
    // keys are added to the tracks without clearing them first, so Prepare must run once per
    // component. A single key leaves the tracks empty, and Update reads Keys[0] directly.
    if (KeyCount == 0)
        KeyCount = 1;
    else if (KeyCount >= 2)
        for (int k = 0; k < KeyCount; ++k)
            for (int i = 0; i < GcKeyFrame::Count - 1; ++i)
                Tracks->Tracks[i].AddKey(Keys[k].V[GcKeyFrame::Time], Keys[k].V[i + 1]);
    // The table has a fixed size from here on, so BatchCapacity must be set before Prepare.
    if (BatchCapacity > 0)
        Batches = std::make_unique<GcBatch[]>(size_t(BatchCapacity));
    return true;
}

// A prepared component has at least one key, so the first one added to a component without key
// frames becomes Keys[1] and turns the animation on. Beyond eight keys the call does nothing.
void GcComponent::AddKeyFrame(const GcKeyFrame& key)
{
    if (KeyCount >= MaxKeys)
        return;
    Keys[KeyCount++] = key;
    if (!FrameRamp) {
        FrameRamp = std::make_unique<ValueRamp>();
        FrameRamp->Init(&Frame);
        Tracks = std::make_unique<GcKeyTracks>();
    }
    // The tracks are rebuilt from all the keys rather than extended, since a component with a
    // single key has kept its tracks empty until now.
    for (int i = 0; i < GcKeyFrame::Count - 1; ++i) {
        Tracks->Tracks[i].Keys.clear();
        for (int k = 0; k < KeyCount; ++k)
            Tracks->Tracks[i].AddKey(Keys[k].V[GcKeyFrame::Time], Keys[k].V[i + 1]);
    }
    AnimChanged = true;
}

// Copies what was read, not the running state: Rect, the ramp, the tracks and the batch table are
// left for Prepare on the copy. Page, parent, handlers and the shown state are not taken over.
void GcComponent::CopyBaseFrom(const GcComponent& o)
{
    std::memcpy(Name, o.Name, sizeof Name);
    X = o.X;
    Y = o.Y;
    Width = o.Width;
    Height = o.Height;
    MsgTransp = o.MsgTransp;
    OwnViewPort = o.OwnViewPort;
    ViewPort = o.ViewPort;
    std::memcpy(StopFlags, o.StopFlags, sizeof StopFlags);
    Z = o.Z;
    Pivot[0] = o.Pivot[0];
    Pivot[1] = o.Pivot[1];
    // Prepare counts the key frames again from the ones read.
    KeyCount = o.Tracks || o.FrameRamp ? o.KeyCount : 0;
    // All eight slots are copied whatever KeyCount is: Keys[0] is used even when no key frame was
    // read, and the colour setters may have changed it.
    for (int i = 0; i < MaxKeys; ++i)
        Keys[i] = o.Keys[i];
    PickAnim = o.PickAnim;
    UnPickAnim = o.UnPickAnim;
    ShowAnim = o.ShowAnim;
    StartFrame = o.StartFrame;
    BatchCapacity = o.BatchCapacity;
}

GcComponent* GcComponent::CloneNamed(const char* name)
{
    GcComponent* copy = Clone();
    if (copy)
        CopyComponentName(copy->Name, name);
    return copy;
}

// ---- showing, hiding, animation ------------------------------------------------------------------

void GcComponent::PlayShowAnim() { PlayAnim(ShowAnim); }

void GcComponent::PlayAnim(float from, float to, int32_t end)
{
    // -1 is the default end of an animation triple, so a component whose file gives no such
    // animation keeps its present frame.
    if (!FrameRamp || end == -1)
        return;
    // The ramp holds an ordered range plus a direction. From 10 to 0 gives Min 0, Max 10 and
    // falling, with Frame starting at 10; equal ends count as falling.
    FrameRamp->Min = std::min(from, to);
    FrameRamp->Max = std::max(from, to);
    FrameRamp->State = from < to ? RampRising : RampFalling;
    FrameRamp->Mode = end;
    Frame = from;
    AnimChanged = true;
}

// Unlike PlayAnim this leaves Frame where it is, so the motion goes on from the present frame
// instead of jumping to from.
int32_t GcComponent::PlayFrames(float from, float to)
{
    if (!FrameRamp)
        return 0;
    FrameRamp->Min = std::min(from, to);
    FrameRamp->Max = std::max(from, to);
    FrameRamp->State = from < to ? RampRising : RampFalling;
    AnimChanged = true;
    return FrameRamp->State;
}

bool GcComponent::Show()
{
    // A direct show or hide cancels a waiting one, even when the state does not change. The result
    // tells whether it did.
    ShowPending = HidePending = false;
    if (Shown)
        return false;
    PlayShowAnim();
    Shown = true;
    return true;
}

bool GcComponent::Hide()
{
    ShowPending = HidePending = false;
    if (!Shown)
        return false;
    Shown = false;
    return true;
}

void GcComponent::ShowAfter(float delay)
{
    // A wait already running is kept: a second call neither restarts the timer nor changes the
    // delay.
    if (ShowPending || Shown)
        return;
    DelayTimer = 0.0f;
    Delay = delay;
    ShowPending = true;
}

void GcComponent::HideAfter(float delay)
{
    if (!Shown || HidePending)
        return;
    DelayTimer = 0.0f;
    Delay = delay;
    HidePending = true;
}

void GcComponent::Enable()
{
    if (Enabled)
        return;
    Enabled = true;
    MarkDirty();
}

void GcComponent::Disable()
{
    if (!Enabled)
        return;
    Enabled = false;
    MarkDirty();
}

void GcComponent::SetMulColor(const ColorF& colour, int32_t key)
{
    if (key < 0 || key >= MaxKeys)
        return;
    float* mul = &Keys[key].V[GcKeyFrame::Mul];
    // An exact comparison, so setting the same colour again every frame does not cause a new
    // sampling of the tracks.
    if (mul[0] == colour.r && mul[1] == colour.g && mul[2] == colour.b && mul[3] == colour.a)
        return;
    mul[0] = colour.r;
    mul[1] = colour.g;
    mul[2] = colour.b;
    mul[3] = colour.a;
    // From two keys on, Update takes its values from the tracks and not from Keys, so the new
    // colour has to be put there too.
    if (KeyCount >= 2 && Tracks)
        for (int i = 0; i < GcKeyFrame::Count - 1; ++i)
            Tracks->Tracks[i].SetKeyValue(key, Keys[key].V[i + 1]);
    AnimChanged = true;
}

void GcComponent::SetAddColor(const ColorF& colour, int32_t key)
{
    if (key < 0 || key >= MaxKeys)
        return;
    float* add = &Keys[key].V[GcKeyFrame::Add];
    if (add[0] == colour.r && add[1] == colour.g && add[2] == colour.b && add[3] == colour.a)
        return;
    add[0] = colour.r;
    add[1] = colour.g;
    add[2] = colour.b;
    add[3] = colour.a;
    AnimChanged = true;
}

void GcComponent::SetViewport(float dx, float dy, uint32_t width, uint32_t height)
{
    OwnViewPort = true;
    float sx, sy;
    // The viewport is fixed in device pixels from the position at this moment. MoveBy below does
    // not shift it, and the casts drop fractions.
    GetScreenPos(sx, sy);
    ViewPort = GcViewport{int32_t(sx + dx), int32_t(sy + dy), int32_t(width), int32_t(height), 0.0f, 1.0f};
}

bool GcComponent::MoveBy(float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return false;
    // X, Y and Rect must move together: hit tests and clipping use X and Y, while Layout uses
    // Rect.
    X += dx;
    Rect[0] += dx;
    Rect[2] += dx;
    Y += dy;
    Rect[1] += dy;
    Rect[3] += dy;
    MarkDirty();
    return true;
}

bool GcComponent::SetSize(int32_t width, int32_t height)
{
    if (width == Width && height == Height)
        return false;
    Width = width;
    Height = height;
    Rect[2] = X + float(width) - 1.0f;
    Rect[3] = Y + float(height) - 1.0f;
    MarkDirty();
    return true;
}

void GcComponent::Collect(PtrList& list) { list.Add(this); }

void GcComponent::GetScreenPos(float& x, float& y) const
{
    // Sums in GUI units and scales once at the end: page at 100, parent at 20 and X 5 make 125, or
    // 187.5 pixels at a scale of 1.5. The content of a scroll container is raised by its ScrollY.
    float gx = X, gy = Y;
    if (Page) {
        gx += Page->X;
        gy += Page->Y;
    }
    for (const GcComponent* p = Parent; p; p = p->Parent) {
        gx += p->X;
        gy += p->Y;
        if (p->TypeCode == GcTypeScrollContainer)
            gy -= static_cast<const GcContainer*>(p)->ScrollY;
    }
    x = gx * ScaleX();
    y = gy * ScaleY();
}

void GcComponent::ScreenToLocal(float& x, float& y) const
{
    // The page's position is not subtracted, because the point is already in page coordinates.
    for (const GcComponent* c = this; c; c = c->Parent) {
        x -= c->X;
        y -= c->Y;
    }
}

void GcComponent::NotifyScrollParents()
{
    // child trails p by one step, so it is the direct child of the scroll container on the way up.
    // For a button in a box in a scroll container, the bottom edge of the box is passed on, not
    // that of the button.
    const GcComponent* child = this;
    for (GcComponent* p = Parent; p; child = p, p = p->Parent)
        if (p->TypeCode == GcTypeScrollContainer) {
            auto* scroll = static_cast<GcContainer*>(p);
            scroll->SetScroll(scroll->ScrollX, child->Y + float(child->Height));
        }
}

// ---- the frame --------------------------------------------------------------------------------------

bool GcComponent::Update(float originX, float originY, float dt, const GcViewport*, const ColorF& mulColor,
                         const ColorF& addColor)
{
    // The delays are counted before the Shown test, because a component waiting to show is still
    // hidden. The timer is compared before dt is added: a delay of 1 with steps of 0.5 ends in the
    // third update.
    if (ShowPending) {
        if (DelayTimer >= Delay) {
            ShowPending = false;
            Show();
        } else {
            DelayTimer += dt;
        }
    } else if (HidePending) {
        if (DelayTimer >= Delay) {
            HidePending = false;
            Hide();
        } else {
            DelayTimer += dt;
        }
    }
    if (!Shown)
        return false;
    // Arms Draw for one call and empties the batch table, so the kinds record their batches anew
    // for this frame.
    DrawPending = true;
    BatchCount = 0;
    // With a single key there is nothing to interpolate, so Keys[0] is used directly and the ramp
    // stands still.
    if (KeyCount < 2 || !Tracks) {
        CurrentKey = &Keys[0];
    } else {
        CurrentKey = &Tracks->Values;
        FrameRamp->Update(dt);
        // Frame can also be changed outside the ramp, as PlayAnim does, so it is compared with the
        // last one used. The tracks are sampled just when something changed.
        if (Frame != LastFrame)
            AnimChanged = true;
        if (AnimChanged) {
            for (KeyTrack& track : Tracks->Tracks)
                track.Update(Frame);
            MarkDirty();
            AnimChanged = false;
        }
    }
    LastFrame = Frame;
    // Tested after the sampling, which may call MarkDirty, so an animated change is laid out in
    // the same frame.
    if (Dirty)
        Layout(originX, originY, *CurrentKey);
    // The colours handed in are combined with the component's own: the multiplying ones are
    // modulated, the adding ones summed without a limit. TransformColor applies the result.
    MulColor = ColorModulate(CurrentKey->MulColor(), mulColor);
    const ColorF add = CurrentKey->AddColor();
    AddColor = ColorF{add.r + addColor.r, add.g + addColor.g, add.b + addColor.b, add.a + addColor.a};
    return true;
}

// Turns each corner about the pivot, then scales along the screen axes, then shifts. Pivot is in
// the same coordinates as Rect, not relative to the component's corner. With the pivot at 0, 0 and
// a rotation of 90, the corner (10, 0) goes to (0, -10), which is counter-clockwise on a screen
// whose y grows downward.
void GcComponent::Layout(float originX, float originY, const GcKeyFrame& key)
{
    const float theta = key.V[GcKeyFrame::Rot] * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float px = Pivot[0], py = Pivot[1];
    const float kx = key.V[GcKeyFrame::PosX], ky = key.V[GcKeyFrame::PosY];
    const float sx = key.V[GcKeyFrame::ScaleX], sy = key.V[GcKeyFrame::ScaleY];
    // The corner order is left-top, right-top, left-bottom, right-bottom, as the emitters expect
    // it.
    const float cxs[4] = {Rect[0], Rect[2], Rect[0], Rect[2]};
    const float cys[4] = {Rect[1], Rect[1], Rect[3], Rect[3]};
    for (int i = 0; i < 4; ++i) {
        const float dx = cxs[i] - px, dy = cys[i] - py;
        CornerX[i] = px + kx + originX + (dx * c + dy * s) * sx;
        CornerY[i] = py + ky + originY + (dy * c - dx * s) * sy;
    }
}

bool GcComponent::Draw(const GcViewport*)
{
    if (!Shown || !DrawPending)
        return false;
    // Cleared even when the component is clipped, so a second Draw without an Update between them
    // answers false.
    DrawPending = false;
    return !IsClipped();
}

bool GcComponent::IsClipped() const
{
    // Without a parent the test is against the virtual screen. It uses X, Y and the size, so a
    // shift or scale from a key frame is not considered, and touching an edge still counts as
    // visible.
    if (!Parent)
        return X + float(Width) < 0.0f || Y + float(Height) < 0.0f || X > 1024.0f || Y > 768.0f;
    // The container shows the part of its content that starts at its scroll position: with ScrollX
    // 50 and Width 200 that is 50 to 250, so a child at X 260 is clipped. Under other kinds of
    // parent, scroll containers included, nothing is clipped here.
    if (Parent->TypeCode == GcTypeContainer) {
        const auto* c = static_cast<const GcContainer*>(Parent);
        const float ox = c->ScrollX, oy = c->ScrollY;
        return ox + float(c->Width) < X || oy + float(c->Height) < Y || X + float(Width) < ox || Y + float(Height) < oy;
    }
    return false;
}

ColorF GcComponent::TransformColor(float r, float g, float b, float a) const
{
    ColorF c{r * MulColor.r + AddColor.r, g * MulColor.g + AddColor.g, b * MulColor.b + AddColor.b,
             a * MulColor.a + AddColor.a};
    // Dimming comes after the adding colour and covers alpha too: red 1.0 times 0.5 plus 0.1 gives
    // 0.6, and 0.36 while disabled.
    if (!Enabled) {
        c.r *= 0.6f;
        c.g *= 0.6f;
        c.b *= 0.6f;
        c.a *= 0.6f;
    }
    return c;
}

// ---- input ------------------------------------------------------------------------------------------

bool GcComponent::HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const
{
    const float left = X + offsetX, top = Y + offsetY;
    // Strict on all sides: X 10 with Width 20 accepts 11 to 29, so a component of width 1 cannot
    // be hit at whole coordinates.
    return left < float(x) && float(x) < left + float(Width) && top < float(y) && float(y) < top + float(Height);
}

// The qualified call bypasses overrides, so a kind that overrides HitTestAt must override HitTest
// too if both are to agree.
bool GcComponent::HitTest(int32_t x, int32_t y) const { return GcComponent::HitTestAt(0.0f, 0.0f, x, y); }

bool GcComponent::Notify(int32_t code, int32_t param)
{
    if (!Page || !Shown)
        return false;
    return Page->Notify(code, Name, param);
}

bool GcComponent::OnInput(int32_t x, int32_t y, uint32_t message, int32_t)
{
    // A refused message returns false, so the caller can offer it to another component.
    if (!Page || !Shown || !Enabled || MsgTransp)
        return false;
    switch (message & 0xFFFF) {
    // Key, move and wheel messages are accepted without a hit test; button messages count only
    // inside the rectangle.
    case gcmsg::KeyDown:
    case gcmsg::Char:
    case gcmsg::MouseMove:
    case gcmsg::MouseWheel: return true;
    case gcmsg::LButtonDown:
    case gcmsg::LButtonUp:
    case gcmsg::RButtonDown:
    case gcmsg::RButtonUp: return HitTest(x, y);
    case gcmsg::Pick:
        // The page is told first, then Picked changes, then the handler runs and sees the new
        // state. The component is used again after the handler returns, so a handler must not
        // delete it.
        Notify(gcmsg::Notification, int32_t(gcmsg::Pick));
        Picked = true;
        if (OnPick)
            OnPick(this);
        PlayAnim(PickAnim);
        return true;
    case gcmsg::Unpick:
        Notify(gcmsg::Notification, int32_t(gcmsg::Unpick));
        Picked = false;
        if (OnUnpick)
            OnUnpick(this);
        PlayAnim(UnPickAnim);
        return true;
    default: return false;
    }
}
