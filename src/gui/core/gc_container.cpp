/*
 * Keeps a list of owned child components sorted by ascending Z and passes page changes, state
 * changes, frames, drawing and input down to them. Walking the list forwards draws the lowest Z
 * first, and walking it backwards offers input to the highest Z first. Update must run before Draw
 * in a frame, because it works out the scroll offset and the child viewport that Draw then uses as
 * they stand. Containers come from a file through Read or from code through Create and Clone, and
 * all of these go through Setup. The scrolling kind turns the pointer's height into a velocity in
 * OnInput and spends it at the start of its next Update.
 */
#include "gui/core/gc_container.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <strings.h>

#include "basic/core/ptr_list.h"
#include "basic/files/in_file.h"
#include "basic/files/input_whole.h"
#include "basic/files/pack_file.h"
#include "gui/core/gc_live_list.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_work_count.h"
#include "gui/gc_desktop.h"

GcContainer::GcContainer(GcDesktop* desktop) : GcComponent(desktop) { }

GcContainer::~GcContainer()
{
    // Children leave the list before they are destroyed, so their destructors find nothing to remove.
    std::vector<GcComponent*> children;
    children.swap(Children);
    for (GcComponent* child : children) {
        child->Parent = nullptr;
        delete child;
    }
}

void GcContainer::Setup(const char* name, const ContainerSettings& settings)
{
    // Roll-out mode 3 emits two gradient rectangles in one Update; with a capacity of 1, AddBatch
    // would refuse the second.
    BatchCapacity = 2;
    Prepare(name);
    TypeCode = GcTypeContainer;
    Settings = settings;
    // Derives the ramp's upper bound from Width and Height, so the header must be set or copied
    // before Setup is called.
    SetRollOut(Settings.RollOutMode);
    if (Settings.SmoothScroll) {
        ScrollRamp = std::make_unique<PointRamp>();
        // Start and target are the same point, so nothing glides until SetScroll aims the ramp
        // elsewhere. The ramp works on ShownScroll through this pointer, so the container must
        // stay at its address while the ramp lives.
        ScrollRamp->Init(&ShownScroll, ScrollX, ScrollY, ScrollX, ScrollY, Settings.ScrollSpeed);
        ShownScroll = {ScrollX, ScrollY};
    }
}

GcComponent* GcContainer::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // Held by a unique_ptr so that leaving early, as the PreDefined branch does, deletes the
    // container with the children added so far.
    auto c = std::make_unique<GcContainer>(desktop);
    c->ReadHeader(file);
    // A parent's OnInput ends its walk when a child answers and the matching stop flag is up, so a
    // container read from a file starts out keeping such messages from siblings of lower Z.
    for (bool& flag : c->StopFlags)
        flag = true;
    ContainerSettings settings;
    char word[TokenBufferSize];
    while (NextWord(file, word, sizeof word)) {
        if (strcasecmp(word, "PreDefined") == 0) {
            char source[TokenBufferSize];
            file->ReadString(source, sizeof source);
            // Without a desktop the lookup counts as not found and takes the same error path.
            GcContainer* original = desktop ? desktop->FindContainer(source) : nullptr;
            if (!original)
                file->InputError("No predefined container of that name");
            // The weight of the whole tree is charged before the copy is built, since one short
            // line here can stand for a great many components.
            GcReadBudget::Charge(file, original->Weight());
            GcComponent* copy = original->Clone();
            if (copy) {
                // Of the block being read, just the position and the name reach the copy; settings
                // and children come from the original.
                copy->MoveTo(c->X, c->Y);
                CopyComponentName(copy->Name, name);
            }
            return copy;
        }
        if (strcasecmp(word, "Clipper") == 0) {
            settings.Clipper = true;
        } else if (strcasecmp(word, "SmoothScroll") == 0) {
            settings.SmoothScroll = true;
            settings.ScrollSpeed = file->ReadFloat();
        } else if (strcasecmp(word, "Efx") == 0) {
            settings.RollOutMode = file->ReadInt();
            // The colour follows the mode for 1 to 3 alone. Reading it for another mode would
            // swallow the words that come next.
            if (settings.RollOutMode >= 1 && settings.RollOutMode <= 3)
                file->ReadColor(&c->RollColor.r);
        } else if (!c->ReadKeyword(file, word)) {
            // Any other word is a child component.
            char childName[TokenBufferSize];
            file->ReadString(childName, sizeof childName);
            if (GcComponent* child = GcComponent::Create(file, word, childName, desktop))
                c->AddChild(child);
        }
    }
    // Settings are applied after the whole block is read, because the words may come in any order
    // and the ramps are built from the final values.
    c->Setup(name, settings);
    return c.release();
}

GcContainer* GcContainer::LoadPredefined(GcDesktop* desktop, const char* name, const char* path,
                                         GcReadBudget::Whole* whole)
{
    if (!PackChain)
        return nullptr;
    std::unique_ptr<InFile> file(OpenCountedFile(path));
    if (!file)
        return nullptr;
    // A local object, so this budget ends with the function; it has to stay alive across Read,
    // which makes its own charges through the static Charge.
    GcReadBudget budget(whole);
    // The container itself: every file read counts, so that a folder of many files is bounded too.
    GcReadBudget::Charge(file.get(), 1);
    GcComponent* read = Read(desktop, name, file.get());
    // Read gives either the container it built or the clone of a container found by name, which is
    // what makes this cast valid.
    return static_cast<GcContainer*>(read);
}

GcContainer* GcContainer::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height)
{
    auto* c = new GcContainer(desktop);
    c->SetHeader(x, y, width, height);
    c->Setup(name, ContainerSettings{});
    return c;
}

GcScrollContainer* GcScrollContainer::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width,
                                             int32_t height, float maxSpeed, const ContainerSettings& settings)
{
    auto* c = new GcScrollContainer(desktop);
    c->SetHeader(x, y, width, height);
    c->Setup(name, settings);
    // Has to follow Setup, which stamps the plain container type. Clone picks the class by
    // TypeCode, so with the plain code a copy would lose its scrolling.
    c->TypeCode = GcTypeScrollContainer;
    c->MaxScrollSpeed = maxSpeed;
    return c;
}

GcComponent* GcContainer::Clone() const
{
    // Chooses the class by TypeCode, and the casts below rely on that code matching the real
    // class. The copy starts at scroll offset 0 with no roll-out running.
    GcContainer* c = TypeCode == GcTypeScrollContainer ? new GcScrollContainer(Desktop) : new GcContainer(Desktop);
    c->CopyBaseFrom(*this);
    c->Setup(Name, Settings);
    c->TypeCode = TypeCode;
    if (TypeCode == GcTypeScrollContainer)
        static_cast<GcScrollContainer*>(c)->MaxScrollSpeed =
            static_cast<const GcScrollContainer*>(this)->MaxScrollSpeed;
    c->CloneChildrenFrom(*this);
    return c;
}

int64_t GcContainer::Weight() const
{
    // Counts the container itself as 1. One that holds two containers, each with three children of
    // weight 1, weighs 1 + 4 + 4 = 9.
    int64_t count = 1;
    for (const GcComponent* child : Children)
        count += child->Weight();
    return count;
}

void GcContainer::CloneChildrenFrom(const GcContainer& other)
{
    // Going through AddChild gives each copy its parent, page and place by Z, and keeps the
    // content extent up to date.
    for (const GcComponent* child : other.Children)
        if (GcComponent* copy = child->Clone())
            AddChild(copy);
}

// ---- children ---------------------------------------------------------------------------------------

std::vector<GcComponent*>::iterator GcContainer::InsertionPoint(float z)
{
    // No Z is greater than or equal to NaN: such a child goes last.
    if (std::isnan(z))
        return Children.end();
    // The list is sorted by ascending Z: the first child whose Z is not below z is found by halving.
    size_t low = 0, high = Children.size();
    uint64_t steps = 0;
    // Inserting Z 3 into 1, 3, 3, 5 narrows the range 0..4 to 0..2, 0..1 and then 1..1, so the
    // result is index 1. A new child therefore goes ahead of those with an equal Z: it is drawn
    // before them and gets input after them.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        ++steps;
        if (Children[middle]->Z < z)
            low = middle + 1;
        else
            high = middle;
    }
    GcWorkCount::Get().SiblingsScanned += steps;
    return Children.begin() + ptrdiff_t(low);
}

void GcContainer::AddChild(GcComponent* child)
{
    if (!child)
        return;
    // The list owns the child from here on and deletes it in the destructor, so the caller must
    // not add one that is already in a list.
    Children.insert(InsertionPoint(child->Z), child);
    // OnInput hands this counter to its GcLiveList together with the list, so code that inserts or
    // erases a child has to raise it.
    ++ChildChanges;
    // A child that already has a page keeps it; otherwise it takes the container's.
    if (!child->Page)
        child->SetPage(Page);
    child->Parent = this;
    child->Show();
    // The extent over all children grows by the new one's edges; after an extent of the shown
    // children only, it is found again over all.
    if (ExtentOfAll) {
        // The extent is measured from the container's origin, so a child at a negative position
        // does not widen it to the left. With a width of 100, a child at X 80.5 that is 40 wide
        // ends at 120.5 and raises it to 121.
        ContentLeft = ContentTop = 0.0f;
        ContentWidth = std::max(ContentWidth, ExtentEdge(child->X + float(child->Width)));
        ContentHeight = std::max(ContentHeight, ExtentEdge(child->Y + float(child->Height)));
    } else {
        UpdateExtent(false);
    }
}

void GcContainer::RemoveChild(GcComponent* child)
{
    auto it = std::find(Children.begin(), Children.end(), child);
    GcWorkCount::Get().SiblingsScanned += uint64_t(it - Children.begin());
    if (it == Children.end())
        return;
    // The child is unlinked but not deleted, so its ownership passes to the caller. The extent is
    // then measured afresh, as the removed child may have been the one that set it.
    Children.erase(it);
    ++ChildChanges;
    child->Parent = nullptr;
    UpdateExtent(false);
}

GcComponent* GcContainer::Find(const char* name) const
{
    for (GcComponent* c : Children)
        if (strcasecmp(c->Name, name) == 0)
            return c;
    return nullptr;
}

void GcContainer::SetPage(GcPage* page)
{
    Page = page;
    for (GcComponent* c : Children)
        c->SetPage(page);
}

void GcContainer::ClearPage()
{
    Page = nullptr;
    for (GcComponent* c : Children)
        c->ClearPage();
}

void GcContainer::Collect(PtrList& list)
{
    list.Add(this);
    for (GcComponent* c : Children)
        c->Collect(list);
}

void GcContainer::AfterLoad()
{
    for (GcComponent* c : Children)
        c->AfterLoad();
}

void GcContainer::MarkDirty()
{
    Dirty = true;
    for (GcComponent* c : Children)
        c->MarkDirty();
}

void GcContainer::Enable()
{
    // An enabled container leaves its children alone, so a child disabled by itself stays
    // disabled. A real change of state, however, overrides the children's own states, here and in
    // Disable.
    if (Enabled)
        return;
    GcComponent::Enable();
    for (GcComponent* c : Children)
        c->Enable();
}

void GcContainer::Disable()
{
    if (!Enabled)
        return;
    GcComponent::Disable();
    for (GcComponent* c : Children)
        c->Disable();
}

bool GcContainer::MoveBy(float dx, float dy)
{
    if (!GcComponent::MoveBy(dx, dy))
        return false;
    // Children are placed relative to the container, so their own coordinates stay as they are and
    // marking them dirty is enough.
    MarkDirty();
    return true;
}

bool GcContainer::SetSize(int32_t width, int32_t height)
{
    if (!GcComponent::SetSize(width, height))
        return false;
    // Keeps the roll-out's end in step with the new size, even while it is running. Mode 3 opens
    // both ways from the middle and so needs half the height.
    if (RollRamp) {
        if (Settings.RollOutMode == 1)
            RollRamp->Max = float(Width);
        else if (Settings.RollOutMode == 2)
            RollRamp->Max = float(Height);
        else if (Settings.RollOutMode == 3)
            RollRamp->Max = float(Height) * 0.5f;
    }
    return true;
}

void GcContainer::ToLocal(int32_t& x, int32_t& y) const
{
    // The position is rounded as it is for the clip rectangle in Update, while the scroll offset
    // is truncated. With X 10.6 and ScrollX 30.9, x = 50 becomes 50 - 11 + 30 = 69.
    x = x - int32_t(std::lround(X)) + int32_t(ScrollX);
    y = y - int32_t(std::lround(Y)) + int32_t(ScrollY);
}

// The ceiling of FLT_MIN is 1, so an extent is at least 1 even with no children. The order of the
// arguments matters: std::max returns its first one when the second is NaN.
int32_t GcContainer::ExtentEdge(float edge) { return int32_t(std::ceil(std::max(FLT_MIN, edge))); }

void GcContainer::UpdateExtent(bool visibleOnly)
{
    float right = FLT_MIN, bottom = FLT_MIN;
    for (const GcComponent* c : Children) {
        if (visibleOnly && !c->Shown)
            continue;
        right = std::max(right, c->X + float(c->Width));
        bottom = std::max(bottom, c->Y + float(c->Height));
    }
    GcWorkCount::Get().SiblingsScanned += Children.size();
    ContentLeft = ContentTop = 0.0f;
    ContentWidth = ExtentEdge(right);
    ContentHeight = ExtentEdge(bottom);
    ExtentOfAll = !visibleOnly;
}

void GcContainer::FitToContent()
{
    UpdateExtent(false);
    SetSize(ContentWidth, ContentHeight);
}

// ---- roll-out and scrolling -----------------------------------------------------------------------

void GcContainer::SetRollOut(int32_t mode)
{
    Settings.RollOutMode = mode;
    if (mode != 0 && !RollRamp) {
        RollRamp = std::make_unique<ValueRamp>();
        RollRamp->Init(&RollValue);
    }
    if (!RollRamp)
        return;
    float high = 0.0f, speed = 0.0f;
    switch (mode) {
    // Mode 3 covers half the distance at half the speed and so takes as long as mode 2: for a
    // height of 300, 300 / 400 and 150 / 200 are both 0.75.
    case 1: high = float(Width), speed = 400.0f; break;
    case 2: high = float(Height), speed = 400.0f; break;
    case 3: high = float(Height) * 0.5f, speed = 200.0f; break;
    default: return;
    }
    RollRamp->Min = 0.0f;
    RollRamp->Max = high;
    RollRamp->Speed = speed;
    RollRamp->Mode = RampStop;
}

void GcContainer::PlayShowAnim()
{
    GcComponent::PlayShowAnim();
    const int32_t mode = Settings.RollOutMode;
    if ((mode == 1 || mode == 2 || mode == 3) && RollRamp) {
        // Stays up until Update finds the ramp stopped.
        Rolling = true;
        RollRamp->Set(RampFromMin, 0.0f);
        RollRamp->State = RampRising;
    }
}

void GcContainer::SetScroll(float x, float y)
{
    if (y < 0.0f)
        y = 0.0f;
    // Content 500 high in a container 200 high can scroll from 0 to 300; content that fits is held
    // at 0. The x offset is not limited.
    if (ContentHeight > Height) {
        if (y > float(ContentHeight - Height))
            y = float(ContentHeight - Height);
    } else {
        y = 0.0f;
    }
    // The scrolling kind calls this in every Update, so an unchanged offset must not mark the
    // whole tree dirty.
    if (x != ScrollX || y != ScrollY) {
        ScrollX = x;
        ScrollY = y;
        MarkDirty();
    }
    // Starts from the point now shown, so a new target given in the middle of a glide causes no
    // jump.
    if (Settings.SmoothScroll && ScrollRamp && (ShownScroll.x != ScrollX || ShownScroll.y != ScrollY))
        ScrollRamp->Init(&ShownScroll, ShownScroll.x, ShownScroll.y, ScrollX, ScrollY, Settings.ScrollSpeed);
}

// ---- the frame --------------------------------------------------------------------------------------

bool GcContainer::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                         const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    HasViewport = false;
    // A glide moves the offset along from where it was towards the one set last.
    if (Settings.SmoothScroll && ScrollRamp) {
        ScrollRamp->Update(dt);
        // ScrollX and ScrollY hold the target just from SetScroll up to this point; from here on
        // they are the gliding position, which places the children and which ToLocal uses.
        ScrollX = ShownScroll.x;
        ScrollY = ShownScroll.y;
        if (ScrollRamp->Ramp.State != RampStopped)
            MarkDirty();
    }
    if (Settings.Clipper) {
        ClipViewport =
            GcViewport{int32_t(std::lround(originX + X)), int32_t(std::lround(originY + Y)), Width, Height, 0.0f, 1.0f};
        if (viewport) {
            // If no intersection is reported, the outer viewport is used alone, so ChildViewport
            // does not keep last frame's rectangle.
            if (!IntersectViewports(ChildViewport, viewport, &ClipViewport))
                ChildViewport = *viewport;
        } else {
            ChildViewport = ClipViewport;
        }
        HasViewport = true;
    } else if (viewport) {
        ChildViewport = *viewport;
        HasViewport = true;
    }
    if (Rolling && Settings.RollOutMode != 0 && RollRamp) {
        RollRamp->Update(dt);
        const float r = RollValue;
        const float sx = std::round(originX + X), sy = std::round(originY + Y);
        const ColorF clear{RollColor.r, RollColor.g, RollColor.b, 0.0f};
        switch (Settings.RollOutMode) {
        case 1:
            ClipViewport = GcViewport{int32_t(sx), int32_t(sy), int32_t(std::lround(r)), Height, 0.0f, 1.0f};
            ChildViewport = ClipViewport;
            // A soft edge along the moving side: with sx 50 and r 100 it runs from 130, fully
            // transparent, to 149 in RollColor.
            EmitGradientRect(sx + r - 20.0f, sy, sx + r - 1.0f, sy + float(Height), clear, RollColor, clear, RollColor);
            break;
        case 2:
            ClipViewport = GcViewport{int32_t(sx), int32_t(sy), Width, int32_t(std::lround(r)), 0.0f, 1.0f};
            ChildViewport = ClipViewport;
            EmitGradientRect(sx, sy + r - 20.0f, sx + float(Width), sy + r - 1.0f, clear, clear, RollColor, RollColor);
            break;
        case 3: {
            // Narrows the viewport set above around its middle: for Y 100, height 200 and r 30, it
            // becomes Y 170 with height 60.
            const float y = std::round(float(ChildViewport.Y) + float(ChildViewport.Height) * 0.5f - r);
            const float h = std::round(2.0f * r);
            ChildViewport.Y = int32_t(y);
            ChildViewport.Height = int32_t(h);
            const float x0 = float(ChildViewport.X), x1 = x0 + float(ChildViewport.Width);
            EmitGradientRect(x0, y + h - 20.0f, x1, y + h - 1.0f, clear, clear, RollColor, RollColor);
            // Top and bottom are swapped on purpose of the colours: the clear end lies inside at y
            // + 20 and the coloured end at the upper edge.
            EmitGradientRect(x0, y + 20.0f, x1, y + 1.0f, clear, clear, RollColor, RollColor);
            break;
        }
        default: break;
        }
        MarkDirty();
        // Tested after the clip and the edge are set, so the ramp's last value still gets its
        // frame.
        if (RollRamp->State == RampStopped)
            Rolling = false;
    }
    // Subtracting the scroll offset from the origin moves the content: with a corner at 100 and
    // ScrollY 30, a child at Y 50 lands at 120.
    for (GcComponent* child : Children)
        child->Update(CornerX[0] - ScrollX, CornerY[0] - ScrollY, dt, HasViewport ? &ChildViewport : nullptr, MulColor,
                      AddColor);
    return true;
}

bool GcContainer::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    const GcViewport* clip = HasViewport ? &ChildViewport : nullptr;
    for (GcComponent* child : Children)
        child->Draw(clip);
    // The container's own batches come after the children, so the roll-out edge lies on top of
    // them.
    RenderBatches(clip);
    return true;
}

bool GcContainer::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    ToLocal(x, y);
    const uint32_t m = message & 0xFFFF;
    // A child may leave the list while it handles the message (a screen's handler): walk a copy.
    const std::vector<GcComponent*> children = Children;
    // The copied list may hold pointers to children that a handler has removed or destroyed, so
    // Contains has to be asked before c is touched.
    GcLiveList live(Children, ChildChanges);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        GcComponent* c = *it;
        if (!live.Contains(c))
            continue;
        switch (m) {
        case gcmsg::MouseMove:
        case gcmsg::Pick:
        case gcmsg::Unpick:
            // Pick and Unpick go no further than TrackPick here; a mouse move is also passed on to
            // the child's OnInput.
            c->TrackPick(x, y);
            if (m == gcmsg::MouseMove && c->OnInput(x, y, message, param) && c->StopFlags[1])
                return true;
            break;
        case gcmsg::LButtonDown:
        case gcmsg::LButtonUp:
        case gcmsg::RButtonDown:
        case gcmsg::RButtonUp:
            // A button message goes to children under the pointer, and ends the walk when the
            // child answers and its flag for that button is up.
            if (c->HitTest(x, y) && c->OnInput(x, y, message, param) && c->StopFlags[ButtonStopFlag(m)])
                return true;
            break;
        default:
            if (c->OnInput(x, y, message, param))
                return true;
            break;
        }
    }
    // Also reached when a child answered without its stop flag, so such an answer is not reported
    // upwards.
    return false;
}

// ---- scroll container -------------------------------------------------------------------------------

bool GcScrollContainer::Update(float originX, float originY, float dt, const GcViewport* viewport,
                               const ColorF& mulColor, const ColorF& addColor)
{
    // The velocity is added once per call without regard to dt, and before the base Update so that
    // this frame already shows it. Because of the rounding, a velocity of 0.4 at offset 10 moves
    // nothing.
    SetScroll(0.0f, std::round(ScrollVelocity + ScrollY));
    return GcContainer::Update(originX, originY, dt, viewport, mulColor, addColor);
}

bool GcScrollContainer::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    const bool answer = GcContainer::OnInput(x, y, message, param);
    const uint32_t m = message & 0xFFFF;
    if (m == gcmsg::MouseMove) {
        // Outside the rectangle the velocity stays as it was; Unpick is what clears it.
        if (!HitTest(x, y))
            return false;
        const float half = float(Height) * 0.5f;
        // Zero at the middle and the full speed at either edge. With Y 100, height 200 and a
        // maximum of 8, y = 250 gives 4 and y = 150 gives -4. A height of 0 would divide by zero
        // and so gives 0.
        ScrollVelocity = half > 0.0f ? (float(y) - (Y + half)) / half * MaxScrollSpeed : 0.0f;
    } else if (m == gcmsg::Unpick) {
        ScrollVelocity = 0.0f;
    }
    return answer;
}
