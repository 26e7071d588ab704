/*
 * Builds a page from its file and then runs it: every update sorts the components by Z, and both
 * input and drawing rely on that one order, input from the front and drawing from the back.
 * Position and colours are held by the page and passed down on each update, so a setter only
 * stores the value and marks the components dirty. Shown gates updating, drawing, input and
 * notifications, and is paired with registration at the desktop. Whatever changes the list's
 * membership raises ComponentChanges, which lets input delivery notice components taken out by a
 * handler.
 */
#include "gui/core/gc_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "basic/core/ptr_list.h"
#include "basic/files/in_file.h"
#include "basic/files/input_whole.h"
#include "basic/files/pack_file.h"
#include "gui/core/gc_component.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_live_list.h"
#include "gui/core/gc_name_key.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_screen_link.h"
#include "gui/gc_desktop.h"

GcPage::GcPage(GcDesktop* desktop) : Desktop(desktop) { }

GcPage::~GcPage()
{
    if (Shown && Desktop)
        Desktop->UnregisterPage(this);
    // The list is emptied before the first delete, so code that reaches the page from a
    // component's destructor finds no half-destroyed entries.
    std::vector<GcComponent*> components;
    components.swap(Components);
    for (GcComponent* c : components) {
        c->ClearPage();
        delete c;
    }
}

// The header values are read in separate statements because they must be taken in file order. The
// page stays in a unique_ptr until reading is done, so an exception on the way destroys it with
// the components read so far.
GcPage* GcPage::Load(GcDesktop* desktop, const char* name, GcScreenLink* screen)
{
    if (!PackChain || !name)
        return nullptr;
    char path[GcPage::NameSize + 8];
    std::snprintf(path, sizeof path, "%s.gui", name);
    std::unique_ptr<InFile> file(OpenCountedFile(path));
    if (!file)
        return nullptr;
    const float x = GcComponent::ReadCoordinate(file.get());
    const float y = GcComponent::ReadCoordinate(file.get());
    const int32_t width = GcComponent::ReadLength(file.get());
    const int32_t height = GcComponent::ReadLength(file.get());
    auto page = std::make_unique<GcPage>(desktop);
    page->Setup(name, x, y, width, height, screen);
    page->ReadComponents(file.get());
    return page.release();
}

void GcPage::Setup(const char* name, float x, float y, int32_t width, int32_t height, GcScreenLink* screen)
{
    std::strncpy(Name, name ? name : "", NameSize - 1);
    // strncpy writes no terminator when the name fills the buffer; at most 127 characters are
    // kept.
    Name[NameSize - 1] = 0;
    X = x;
    Y = y;
    Width = width;
    Height = height;
    Screen = screen;
    // The file's position is relative to the desktop's origin: X 10 with OriginX 100 gives 110.
    if (Desktop) {
        X += float(Desktop->OriginX);
        Y += float(Desktop->OriginY);
    }
    Enabled = true;
    Shown = false;
    MulColor = ColorF{1, 1, 1, 1};
}

bool GcPage::ReadComponents(InFile* file)
{
    // Lives to the end of the method, so it spans the whole loop; Create charges 1 for each
    // component.
    GcReadBudget budget;
    for (;;) {
        char keyword[TokenBufferSize];
        if (file->ScanToken(keyword, sizeof keyword) == TokenEnd)
            break;
        char name[TokenBufferSize];
        file->ReadString(name, sizeof name);
        GcComponent* c = GcComponent::Create(file, keyword, name, Desktop);
        if (!c)
            continue;
        c->SetPage(this);
        Components.push_back(c);
        ++ComponentChanges;
    }
    // The components look others up by name as they finish (a button its radio group): through an
    // index made once, not a walk of the page for every name.
    std::unordered_map<std::string, GcComponent*> index;
    // Made only after the last block is read, so a component can find one that stands later in the
    // file.
    IndexNames(Components, index);
    LoadIndex = &index;
    for (GcComponent* c : Components)
        c->AfterLoad();
    // The index is a local and is not updated by Add or Remove, so FindDeep must go back to
    // walking the list before this method returns.
    LoadIndex = nullptr;
    return true;
}

// Z values 1, 5, 5 become 5, 5, 1 with the two fives in their former order. ComponentChanges stays
// as it is, since the same components remain in the list.
void GcPage::SortByZ()
{
    std::stable_sort(Components.begin(), Components.end(),
                     [](const GcComponent* a, const GcComponent* b) { return a->Z > b->Z; });
}

bool GcPage::Update(float dt)
{
    if (!Shown)
        return false;
    SortByZ();
    for (GcComponent* c : Components)
        c->Update(X, Y, dt, nullptr, MulColor, AddColor);
    return true;
}

bool GcPage::Draw()
{
    if (!Shown)
        return false;
    if (Desktop)
        Desktop->PrepareDraw();
    // Lowest Z first, so components with a higher Z are painted over it.
    for (auto it = Components.rbegin(); it != Components.rend(); ++it)
        (*it)->Draw(nullptr);
    return true;
}

// Starts from the focused edit box and does nothing if there is none. With A focused, B not
// focusable and C focusable, B is passed over and C gets the focus; coming round to A again leaves
// the focus where it was.
void GcPage::MoveFocus()
{
    PtrList all;
    CollectAll(all);
    GcComponent* start = nullptr;
    for (PtrNode* n = all.First; n; n = n->Next) {
        auto* c = static_cast<GcComponent*>(n->Item);
        if (c->TypeCode == GcTypeEditBox && c->HasFocus() && c->Focusable()) {
            start = c;
            break;
        }
    }
    if (!start)
        return;
    for (GcComponent* c = FindNextOfType(start); c && c != start; c = FindNextOfType(c))
        if (c->Focusable()) {
            start->SetFocus(false);
            c->SetFocus(true);
            return;
        }
}

bool GcPage::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!Shown || !Enabled)
        return false;
    // From here on the mouse is relative to the page: x 50 on a page at X 10.6 becomes 50 - 11 =
    // 39.
    x -= int32_t(std::lround(X));
    y -= int32_t(std::lround(Y));
    const uint32_t m = message & 0xFFFF;
    if (m == gcmsg::MouseMove || m == gcmsg::MouseWheel) {
        WasInside = MouseInside;
        // Both edges are excluded: with Width 100, x from 1 to 99 is inside.
        MouseInside = 0 < x && x < Width && 0 < y && y < Height;
        if (!MouseInside)
            return false;
    }
    // The key sits above the low 16 bits of the message. Moving the focus does not use up the key
    // press; the components are still offered it below.
    if (m == gcmsg::KeyDown && (message >> 16) == 9 && Screen && Screen->TabNavigation())
        MoveFocus();
    // A handler may take components out of the page while the message travels: walk a copy.
    const std::vector<GcComponent*> components = Components;
    // Must be made together with the copy, before any handler runs, because it takes the present
    // change count as its starting point. Components added by a handler do not get this message.
    GcLiveList live(Components, ComponentChanges);
    for (GcComponent* c : components) {
        if (!live.Contains(c))
            continue;
        switch (m) {
        case gcmsg::MouseMove:
        case gcmsg::MouseWheel:
            c->TrackPick(x, y);
            // Handling alone does not end the walk: the component's stop flag for this kind of
            // message must be set too, otherwise those behind it are offered the message as well.
            if (c->OnInput(x, y, message, param) && c->StopFlags[m == gcmsg::MouseWheel ? 1 : 7])
                return true;
            break;
        case gcmsg::LButtonDown:
        case gcmsg::LButtonUp:
        case gcmsg::RButtonDown:
        case gcmsg::RButtonUp:
            // The hit test comes first, so a component not under the mouse never sees the button.
            if (c->HitTest(x, y) && c->OnInput(x, y, message, param) && c->StopFlags[GcComponent::ButtonStopFlag(m)])
                return true;
            break;
        case gcmsg::KeyDown:
        case gcmsg::Char:
            if (c->OnInput(x, y, message, param) && c->StopFlags[6])
                return true;
            break;
        default: return false;
        }
    }
    return false;
}

// A second call returns at once, so the page is registered only once and the show animations do
// not restart.
void GcPage::Show()
{
    if (Shown)
        return;
    Shown = true;
    RefreshAll();
    if (Desktop)
        Desktop->RegisterPage(this);
    for (GcComponent* c : Components)
        c->PlayShowAnim();
}

void GcPage::Hide()
{
    if (!Shown)
        return;
    Shown = false;
    if (Desktop)
        Desktop->UnregisterPage(this);
}

void GcPage::Enable()
{
    if (Enabled)
        return;
    Enabled = true;
    RefreshAll();
}

// The page stays registered, updated and drawn; only OnInput turns messages away.
void GcPage::Disable()
{
    if (!Enabled)
        return;
    Enabled = false;
    RefreshAll();
}

void GcPage::SetMulColor(const ColorF& colour)
{
    if (colour == MulColor)
        return;
    MulColor = colour;
    RefreshAll();
}

void GcPage::SetAddColor(const ColorF& colour)
{
    if (colour == AddColor)
        return;
    AddColor = colour;
    RefreshAll();
}

void GcPage::Move(float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return;
    X += dx;
    Y += dy;
    RefreshAll();
}

void GcPage::RefreshAll()
{
    for (GcComponent* c : Components)
        c->MarkDirty();
}

bool GcPage::Notify(int32_t code, const char* name, int32_t param)
{
    if (!Shown || !Screen)
        return false;
    return Screen->OnComponentEvent(code, name, param);
}

void GcPage::ShowAll()
{
    for (GcComponent* c : Components)
        c->Show();
}

// Looks at the page's own list only, not inside containers. The name must not be null, as
// strcasecmp needs a string.
GcComponent* GcPage::Find(const char* name) const
{
    for (GcComponent* c : Components)
        if (strcasecmp(c->Name, name) == 0)
            return c;
    return nullptr;
}

namespace {

// The children a deep search looks among after the component itself: a container's, a window's client's.
const GcContainer* Inner(const GcComponent* c)
{
    if (c->TypeCode == GcTypeContainer || c->TypeCode == GcTypeScrollContainer)
        return static_cast<const GcContainer*>(c);
    if (c->TypeCode == GcTypeWindow)
        return c->ClientContainer();
    return nullptr;
}

// A component's children are searched before its next sibling: in a list of a container holding
// "ok" followed by another "ok", the inner one is found.
GcComponent* FindIn(const std::vector<GcComponent*>& list, const char* name)
{
    for (GcComponent* c : list) {
        if (strcasecmp(c->Name, name) == 0)
            return c;
        if (const GcContainer* inner = Inner(c))
            if (GcComponent* found = FindIn(inner->Children, name))
                return found;
    }
    return nullptr;
}

}  // namespace

void GcPage::IndexNames(const std::vector<GcComponent*>& list, std::unordered_map<std::string, GcComponent*>& index)
{
    // In FindIn's order, the first of a name kept.
    for (GcComponent* c : list) {
        // emplace leaves an existing entry alone, so of "OK" and a later "ok", which share a key,
        // the first stays.
        index.emplace(GcNameKey(c->Name), c);
        if (const GcContainer* inner = Inner(c))
            IndexNames(inner->Children, index);
    }
}

GcComponent* GcPage::FindDeep(const char* name) const
{
    if (LoadIndex) {
        const auto found = LoadIndex->find(GcNameKey(name));
        return found == LoadIndex->end() ? nullptr : found->second;
    }
    return FindIn(Components, name);
}

// The page takes ownership, so the component must not be in the list already: the destructor
// deletes each entry. It stands last, whatever its Z, until the next sort.
void GcPage::Add(GcComponent* component)
{
    if (!component)
        return;
    component->SetPage(this);
    Components.push_back(component);
    ++ComponentChanges;
}

// Nothing is deleted; ownership passes to the caller. A component not in the list is left
// untouched.
void GcPage::Remove(GcComponent* component)
{
    auto it = std::find(Components.begin(), Components.end(), component);
    if (it == Components.end())
        return;
    component->ClearPage();
    Components.erase(it);
    ++ComponentChanges;
}

void GcPage::CollectAll(PtrList& list) const
{
    for (GcComponent* c : Components)
        c->Collect(list);
}

GcComponent* GcPage::FindNextOfType(GcComponent* component) const
{
    if (!component)
        return nullptr;
    PtrList all;
    CollectAll(all);
    std::vector<GcComponent*> order;
    for (PtrNode* n = all.First; n; n = n->Next)
        order.push_back(static_cast<GcComponent*>(n->Item));
    auto at = std::find(order.begin(), order.end(), component);
    if (at == order.end())
        return nullptr;
    const size_t start = size_t(at - order.begin());
    // With four components and the given one at 2, the places tried are 3, 0, 1; starting i at 1
    // keeps it from finding itself.
    for (size_t i = 1; i < order.size(); ++i) {
        GcComponent* c = order[(start + i) % order.size()];
        if (c->TypeCode == component->TypeCode)
            return c;
    }
    return nullptr;
}
