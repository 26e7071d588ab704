// The strategy map's navigation panel: the locations below an object, with the small entries of
// what lies below each.
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "game/game.h"
#include "game/screens/strategy_item_support.h"
#include "game/screens/strategy_screen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_simple.h"
#include "gui/components/gc_text_box.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "universe/entities/celestial.h"
#include "universe/entities/location.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace strategy {

// ---- navigation panel -----------------------------------------------------------------------------

NavigSmallEntry::~NavigSmallEntry()
{
    // Members are destroyed after their owner's destructor body, so NavigEntry has already unbound
    // this button and released this copy when this runs.
    Unbind(Activate);
    C.Release(Screen);
}

bool NavigSmallEntry::Create(GcComponent* parent, int32_t index)
{
    if (!C.Make("Navig_entry_small"))
        return false;
    Icon = Child<GcIcon>(C.Root, "Icon");
    Activate = Child<GcButton>(C.Root, "Activate");
    if (!Icon || !Activate)
        return false;
    // The actions keep a pointer to this entry, so it must stay at its address. It does, being
    // part of a NavigEntry that the panel holds by unique_ptr.
    Actions& a = Bind(Activate);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    C.AddTo(parent);
    // Entries stack by their own height below a 25 unit margin: with a height of 20 they lie at
    // 25, 45 and 65.
    C.Root->MoveTo(10.0f, float(C.Root->Height * index + 25));
    return true;
}

void NavigSmallEntry::Update()
{
    if (!Object) {
        C.Root->Hide();
        return;
    }
    C.Root->Show();
    Icon->SetPicture(0, Screen->SmallIcon(IconCategory(Object)));
    Icon->SetMulColor(ToColor(ObjectColor(Object)), 0);
}

NavigEntry::~NavigEntry()
{
    Unbind(Activate);
    // The small entries lie in this entry's copy: they go first.
    for (NavigSmallEntry& s : Small) {
        Unbind(s.Activate);
        // Cleared because the small entry's own destructor still runs after this body and would
        // otherwise unbind the same button a second time.
        s.Activate = nullptr;
        s.C.Release(Screen);
    }
    C.Release(Screen);
}

bool NavigEntry::Create(GStrategyScreen* screen, GcComponent* panel, int32_t index)
{
    // Set before anything can fail, since the destructor passes Screen to Release even for an
    // entry that was only half made.
    Screen = screen;
    if (!C.Make("Navig_entry"))
        return false;
    Mesh = FindChild(C.Root, "Mesh");
    Icon = Child<GcIcon>(C.Root, "Icon");
    Activate = Child<GcButton>(C.Root, "Activate");
    if (!Mesh || !Icon || !Activate)
        return false;
    for (int i = 0; i < SmallEntryCount; ++i) {
        Small[i].Screen = screen;
        if (!Small[i].Create(C.Root, i))
            return false;
    }
    Actions& a = Bind(Activate);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    C.AddTo(panel);
    // Entries stand side by side after a 40 unit margin: with a width of 100 they start at 40, 140
    // and 240.
    C.Root->MoveTo(float(index * C.Root->Width + 40), 0.0f);
    return true;
}

void NavigEntry::Update()
{
    if (!Object) {
        C.Root->Hide();
        return;
    }
    C.Root->Show();
    Mesh->Hide();
    Icon->Show();
    Icon->SetPicture(0, Screen->SmallIcon(IconCategory(Object)));
    Icon->SetMulColor(ToColor(ObjectColor(Object)), 0);
    EntityList below;
    Object->CollectDescendants(below);
    int next = 0;
    // The first owned locations fill the small entries in the order they were collected. With five
    // of them, the last two are dropped; with one, the loop below empties the other two slots.
    for (UEntity* e : below)
        if (next < SmallEntryCount && e->IsKind(KindOwnedLocation))
            Small[next++].Object = e;
    for (; next < SmallEntryCount; ++next)
        Small[next].Object = nullptr;
    for (NavigSmallEntry& s : Small)
        s.Update();
}

NavigPanel::~NavigPanel()
{
    // Both components belong to the page and not to this item, so only the actions that capture
    // the panel are taken back.
    Unbind(MainButt);
    Unbind(Keret);
}

bool NavigPanel::Create()
{
    // Without a page Keret is null, and the test below turns that into a failed set-up.
    Keret = Screen->Page ? Screen->Page->Find("NavigKeret") : nullptr;
    PlanetMesh = FindChild(Keret, "PlanetMesh");
    Name = Child<GcEditBox>(Keret, "Name");
    MainButt = Child<GcButton>(Keret, "MainButt");
    if (!Keret || !PlanetMesh || !Name || !MainButt)
        return false;
    Keret->Z = 1000.0f;
    Keret->StopFlags[1] = true;
    for (int i = 0; i < NavigEntryCount; ++i) {
        Entries[i] = std::make_unique<NavigEntry>();
        if (!Entries[i]->Create(Screen, Keret, i))
            return false;
    }
    Actions& a = Bind(MainButt);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    Actions& k = Bind(Keret);
    k.Leave = [this] { Close(); };
    Keret->Hide();
    // Open follows whether Keret is shown, and Update does nothing while it is false.
    Open = false;
    return true;
}

void NavigPanel::Close()
{
    if (Keret)
        Keret->Hide();
    Open = false;
}

void NavigPanel::ShowAt(UEntity* object)
{
    LocIconItem* icon = Screen->IconOf(object);
    // The panel is placed beside the object's icon, so without a node or an icon it stays as it
    // was.
    if (!NodeOf(Screen, object) || !icon)
        return;
    const float sx = GuiScale(true), sy = GuiScale(false);
    // The icon's position is in screen pixels and is divided by the GUI scale: at a scale of 1.25,
    // x = 500 becomes 400.
    Keret->MoveTo(icon->ScreenX / sx, (icon->ScreenY - float(Keret->Height) * 0.5f) / sy);
    Keret->Show();
    // Open has to be set before the call to Update, which returns at once for a closed panel.
    // Update may close the panel again when there is nothing to list.
    Open = true;
    Update(0.0f);
}

void NavigPanel::Update(float)
{
    if (!Open || !Object)
        return;
    Name->SetText(MapNameOf(Object));
    EntityList below;
    Object->CollectDescendants(below);
    int next = 0;
    for (UEntity* e : below) {
        if (next >= NavigEntryCount)
            break;
        // An owned location gets an entry here only if it lies directly below Object. A deeper one
        // is left to the small entries of the location it belongs to.
        if (e->IsKind(KindLocation) && IsVisibleObject(e) && (!e->IsKind(KindOwnedLocation) || e->Parent() == Object))
            Entries[next++]->Object = e;
    }
    // The entries keep their last objects when the panel closes this way;
    // GStrategyScreen::ForgetObject clears them if such an object is destroyed.
    if (next == 0) {
        Close();
        return;
    }
    // The count is saved because the loop below runs next on to the last entry.
    const int shown = next;
    for (; next < NavigEntryCount; ++next)
        Entries[next]->Object = nullptr;
    for (auto& e : Entries)
        e->Update();
    // The width covers the 40 unit margin, the entries in use and 10 units on the right: three
    // entries of 100 make 350.
    Keret->SetSize(Entries[0]->C.Root->Width * shown + 50, Keret->Height);
    // This needs the new width, so it follows SetSize. A panel at x = 800 that is 350 wide ends at
    // 1150, 126 past the limit of 1024, and is moved back to 674.
    const float excess = Keret->X + float(Keret->Width) - 1024.0f;
    if (excess > 0.0f)
        Keret->MoveBy(-excess, 0.0f);
}

}  // namespace strategy
