// The strategy map's items: location icons with their marks, the own and enemy lists, the navigation
// panel, the location information window, the system shortcuts, the command entries, the enemy-list
// order switch, the cursor marker and the system information.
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
#include "game/screens/strategy_screen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "universe/entities/celestial.h"
#include "universe/entities/location.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace strategy {

namespace {

// What a button of an item does: the handlers are plain functions, so each button's actions are
// kept here by the button and removed with the item.
struct Actions {
    // Enter and Leave are run by the component's OnPick and OnUnpick. An action left empty means
    // the event does nothing.
    std::function<void()> Click, Double, RightRelease, Enter, Leave;
};
std::unordered_map<const GcComponent*, Actions>& Bound()
{
    // Built at the first call, so it exists before any item binds a button.
    static std::unordered_map<const GcComponent*, Actions> bound;
    return bound;
}
// Runs one of the actions kept for the component.
template <std::function<void()> Actions::*Action> void Run(GcComponent* c)
{
    // Each instance of this template serves one action, which turns a member of Actions into a
    // plain function that fits the component's handler fields. The stored function runs in place,
    // so it must not unbind its own component.
    auto it = Bound().find(c);
    if (it != Bound().end() && it->second.*Action)
        (it->second.*Action)();
}
Actions& Bind(GcComponent* c)
{
    c->OnClick = Run<&Actions::Click>;
    c->OnDoubleClick = Run<&Actions::Double>;
    c->OnRightRelease = Run<&Actions::RightRelease>;
    c->OnPick = Run<&Actions::Enter>;
    c->OnUnpick = Run<&Actions::Leave>;
    // The reference stays valid while other components are bound, since growing the map does not
    // move its elements.
    return Bound()[c];
}
void Unbind(const GcComponent* c)
{
    // Must come before the button is deleted: the table is keyed by address, and a later button
    // may be given the same one.
    if (c)
        Bound().erase(c);
}

ColorF ToColor(const Rgba& c) { return {c.c[0], c.c[1], c.c[2], c.c[3]}; }

void SetEditColor(GcEditBox* box, const ColorF& colour)
{
    if (box) {
        box->Settings.TextColor = colour;
        box->MarkDirty();
    }
}

const char* MapNameOf(const UEntity* object)
{
    if (!object)
        return "";
    if (object->IsKind(KindLocation))
        return static_cast<const ULocation*>(object)->MapName();
    return object->Name();
}

int32_t CelestialType(const UEntity* object)
{
    return object && object->IsKind(KindCelestial) ? static_cast<const UCelestial*>(object)->Type : -1;
}

int32_t DetectionOf(const UEntity* object)
{
    return object && object->IsKind(KindLocation) ? static_cast<const ULocation*>(object)->DetectionLevel : 0;
}

bool OwnedByPlayer(const UEntity* object)
{
    return object && TheUniverse && object->IsKind(KindRaceEntity) &&
           static_cast<const URaceEntity*>(object)->RaceId() == TheUniverse->PlayersRace;
}

int32_t RelationToPlayer(const UEntity* object)
{
    // No universe, no object or no race all give -1, which matches none of the relations that
    // MarkStep tests for.
    if (!object || !TheUniverse || !object->IsKind(KindRaceEntity))
        return -1;
    return TheUniverse->GetRelation(static_cast<const URaceEntity*>(object)->RaceId(), TheUniverse->PlayersRace);
}

template <typename T> T* Child(GcComponent* parent, const char* name)
{
    return dynamic_cast<T*>(FindChild(parent, name));
}

AObjectNode* NodeOf(GStrategyScreen* screen, const UEntity* object)
{
    ASystemScene* view = screen->View();
    return view && object ? view->FindByObject(object) : nullptr;
}

}  // namespace

GcComponent* FindChild(GcComponent* parent, const char* name)
{
    // Null is passed through, so a chain of look-ups can be checked once at its end.
    if (!parent || !name)
        return nullptr;
    if (auto* container = dynamic_cast<GcContainer*>(parent))
        return container->Find(name);
    if (GcContainer* client = parent->ClientContainer())
        return client->Find(name);
    return nullptr;
}

ColorF DefaultColor(int n)
{
    const float* c = DefaultColors[n];
    return {c[0], c[1], c[2], c[3]};
}

float GuiScale(bool horizontal)
{
    if (!TheGame || !TheGame->DS)
        return 1.0f;
    const float s = horizontal ? TheGame->DS->ScaleX : TheGame->DS->ScaleY;
    // The result is used as a divisor, hence 1 in place of anything not above 0.
    return s > 0.0f ? s : 1.0f;
}

int32_t IconCategory(const UEntity* object)
{
    return object && object->IsKind(KindLocation) ? static_cast<const ULocation*>(object)->Category() : 0;
}

Rgba ObjectColor(const UEntity* object)
{
    Rgba out;
    if (object && object->IsKind(KindLocation))
        static_cast<const ULocation*>(object)->MapColor(out.c);
    return out;
}

// A missing node does not hide an object; it is the node's own Visible that can.
bool NodeShown(const AObjectNode* node) { return !node || node->Visible; }

bool IsVisibleObject(const UEntity* object)
{
    if (!object)
        return false;
    return !object->IsKind(KindLocation) || static_cast<const ULocation*>(object)->IsVisible();
}

// ---- copies ---------------------------------------------------------------------------------------

bool Copy::Make(const char* name)
{
    GcContainer* original = TheDesktop ? TheDesktop->FindContainer(name) : nullptr;
    Root = original ? dynamic_cast<GcContainer*>(original->Clone()) : nullptr;
    return Root != nullptr;
}

void Copy::AddToPage(GStrategyScreen* screen)
{
    if (Root && screen->Page) {
        screen->Page->Add(Root);
        OnPage = true;
    }
}

void Copy::AddTo(GcComponent* container)
{
    if (Root && container) {
        container->AddChild(Root);
        AddedTo = container;
    }
}

void Copy::Release(GStrategyScreen* screen)
{
    // Nothing to do if Make failed or the copy is already gone, so a repeated call has no effect.
    if (!Root)
        return;
    if (OnPage && screen && screen->Page)
        screen->Page->Remove(Root);
    else if (AddedTo)
        AddedTo->RemoveChild(Root);
    delete Root;
    Root = nullptr;
}

// ---- location icons -------------------------------------------------------------------------------

LocIconItem::~LocIconItem()
{
    // The action must go first: Release deletes the button along with the copy.
    Unbind(Activate);
    C.Release(Screen);
}

bool LocIconItem::Create()
{
    if (!C.Make("location_icon"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Icon = Child<GcIcon>(C.Root, "Icon");
    SelectIcon = FindChild(C.Root, "SelectIcon");
    for (int k = 0; k < 9; ++k) {
        char name[32];
        // The children are named from 1, the array counts from 0: Marks[0] is "KisIcon1".
        std::snprintf(name, sizeof name, "KisIcon%d", k + 1);
        Marks[k] = FindChild(C.Root, name);
    }
    if (!Activate || !Icon || !SelectIcon)
        return false;
    // Both tables are indexed like Marks, so entry k goes with mark k + 1 in MarkStep. Colour 0
    // leaves the mark untinted.
    static const int markPicture[9] = {21, 22, 23, 24, 25, 26, 27, 28, 29};
    static const int markColour[9] = {11, 14, 11, 14, 0, 13, 13, 12, 12};
    for (int k = 0; k < 9; ++k) {
        if (!Marks[k])
            return false;
        // The step is 2 pi / 9, or 40 degrees, which spreads the nine marks evenly on a circle of
        // radius 18 around (20, 20): mark 0 lies at (38, 20), mark 1 at about (33.8, 31.6).
        const float a = float(k) * 0.69813174f;
        Marks[k]->MoveTo(20.0f + 18.0f * std::cos(a), 20.0f + 18.0f * std::sin(a));
        if (auto* icon = dynamic_cast<GcIcon*>(Marks[k]))
            icon->SetPicture(0, Screen->SmallIcon(markPicture[k]));
        if (markColour[k])
            Marks[k]->SetMulColor(DefaultColor(markColour[k]), 0);
    }
    // A starting size, centred on the copy; Update fits the button to its picture or body later.
    Activate->SetSize(10, 10);
    Activate->MoveTo(float(C.Root->Width - 10) * 0.5f, float(C.Root->Height - 10) * 0.5f);
    Actions& a = Bind(Activate);
    // The actions read Object when they run, so they follow SetObject without being bound again.
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    a.Enter = [this] {
        if (Node && Object && Object->IsKind(KindCelestial))
            if (auto* body = dynamic_cast<ABody*>(Node))
                body->ResetHighlight();
    };
    a.Leave = [this] {
        if (Screen->Cursor && Screen->Cursor->Icon)
            Screen->Cursor->Icon->SetPicture(0, nullptr);
    };
    a.RightRelease = [this] {
        NavigPanel* panel = Screen->Navig;
        // A right click does nothing while the panel is open, nor on bodies of type 1.
        if (!panel || !Object || CelestialType(Object) == 1 || panel->Open)
            return;
        panel->Close();
        // Object has to be set before ShowAt, which fills the panel from it through Update.
        panel->Object = Object;
        panel->ShowAt(Object);
    };
    C.AddToPage(Screen);
    C.Root->Show();
    SelectIcon->Hide();
    return true;
}

void LocIconItem::SetObject(UEntity* object)
{
    Object = object;
    Node = NodeOf(Screen, object);
}

void LocIconItem::Update(float)
{
    if (!C.Root)
        return;
    ASystemScene* view = Screen->View();
    const float sx = GuiScale(true), sy = GuiScale(false);
    // The node is looked up again on each pass, so a pointer from a rebuilt or changed view is not
    // carried over.
    Node = NodeOf(Screen, Object);
    Visible = Object && NodeShown(Node);
    NoObject = !Object;
    // Zoomed in beyond 1, just the objects that HasSamePlanet accepts together with the focused
    // one keep their icons; the focused one may be null.
    if (Visible && view && view->ZoomScale > 1.0f) {
        UEntity* focused = view->Focused ? view->Focused->Owner : nullptr;
        if (!HasSamePlanet(Object, focused))
            Visible = false;
    }
    if (Object) {
        const float nx = Node ? Node->ScreenPos.x : 0.0f, ny = Node ? Node->ScreenPos.y : 0.0f;
        // The copy's corner in screen pixels, placed so that its middle lies on the node: a node
        // at 500 with a width of 40 at scale 1.25 gives 475. This is kept up for hidden icons too,
        // as their children compare with it.
        ScreenX = nx - float(C.Root->Width) * sx * 0.5f;
        ScreenY = ny - float(C.Root->Height) * sy * 0.5f;
        UEntity* parent = Object->Parent();
        // An icon less than 8 scaled units from its parent's gives way to it; MarkStep then shows
        // the object as a mark on a visible ancestor. The parent's position is the one from its
        // latest Update, so it may be a pass old.
        if (parent && parent->IsKind(KindLocation))
            if (LocIconItem* p = Screen->IconOf(parent))
                if (std::hypot(p->ScreenX - ScreenX, p->ScreenY - ScreenY) < 8.0f * sy)
                    Visible = false;
    }
    // Marks are cleared on each pass, so the MarkStep of other icons must come after this icon's
    // Update or their marks would be wiped.
    for (GcComponent* m : Marks)
        m->Hide();
    // An icon that lost its object vanishes at once, while one that merely became invisible plays
    // out for 0.5 first. The HidePending test keeps that from being started over on each pass.
    if (NoObject) {
        C.Root->Hide();
    } else if (!Visible) {
        if (C.Root->Shown && !C.Root->HidePending) {
            C.Root->PlayAnim(0.0f, 0.5f, 0);
            C.Root->HideAfter(0.5f);
        }
    } else if (!C.Root->Shown) {
        C.Root->Show();
        C.Root->PlayAnim(0.5f, 0.0f, 0);
    }
    if (!Visible)
        return;
    // Back from pixels to GUI units: 475 at scale 1.25 becomes 380.
    C.Root->MoveTo(ScreenX / sx, ScreenY / sy);
    Activate->Settings.RadialHit = !Object->IsKind(KindOwnedLocation);
    DTexture* picture = Screen->SmallIcon(IconCategory(Object));
    Icon->SetPicture(0, picture);
    // Without a picture the button still gets 10 by 10, so the object can be clicked.
    const int32_t sw = picture ? int32_t(picture->Width) : 10, sh = picture ? int32_t(picture->Height) : 10;
    // A celestial body at least 10 wide on the screen needs no icon over it; smaller ones keep
    // theirs.
    const bool bigBody = Object->IsKind(KindCelestial) && Node && Node->ScreenRect[3] - Node->ScreenRect[0] >= 10.0f;
    bigBody ? Icon->Hide() : Icon->Show();
    const ColorF colour = ToColor(ObjectColor(Object));
    Icon->SetMulColor(colour, 0);
    Icon->SetMulColor({colour.r, colour.g, colour.b, 0.0f}, 1);
    Object == Screen->Selected ? SelectIcon->Show() : SelectIcon->Hide();
    // Resizes the button and keeps it in the middle: 16 wide in a copy 40 wide puts it at 12.
    auto centre = [this](int32_t w, int32_t h) {
        Activate->SetSize(w, h);
        Activate->MoveTo(float(C.Root->Width - w) * 0.5f, float(C.Root->Height - h) * 0.5f);
    };
    centre(sw, sh);
    // Type 1 bodies go far back in Z and keep a button of the picture's size.
    if (CelestialType(Object) == 1) {
        C.Root->Z = -2000.0f;
        return;
    }
    if (Object->IsKind(KindCelestial) && Node) {
        // The button covers half the body's screen extent but no less than the picture. A body 60
        // by 40 with a 24 by 24 picture gives 30 by 20; as 20 is below 24, RadialHit goes off and
        // the button becomes 30 by 24.
        int32_t w = int32_t((Node->ScreenRect[3] - Node->ScreenRect[0]) * 0.5f);
        int32_t h = int32_t((Node->ScreenRect[4] - Node->ScreenRect[1]) * 0.5f);
        if (w < sw || h < sh)
            Activate->Settings.RadialHit = false;
        centre(std::max(w, sw), std::max(h, sh));
        return;
    }
    // Z lies one below the parent's icon, so nested objects form a chain: parent 0, child -1,
    // grandchild -2. Direct children of the system keep their own Z.
    UEntity* parent = Object->Parent();
    if (parent && !parent->IsKind(KindSystem))
        if (LocIconItem* p = Screen->IconOf(parent))
            if (p->C.Root)
                C.Root->Z = p->C.Root->Z - 1.0f;
}

void LocIconItem::MarkStep()
{
    // Just hidden icons that have an object leave a mark. Visible must be up to date for the
    // ancestors too, so this belongs after the Update of all icons.
    if (Visible || NoObject || !Object)
        return;
    LocIconItem* ancestor = nullptr;
    // Climbs to the nearest ancestor whose icon is visible. The climb ends without a result at a
    // parent that is no location or that has no icon.
    for (UEntity* p = Object->Parent(); p && p->IsKind(KindLocation); p = p->Parent()) {
        LocIconItem* icon = Screen->IconOf(p);
        if (!icon)
            break;
        if (icon->Visible) {
            ancestor = icon;
            break;
        }
    }
    // Bodies of type 1 take neither marks nor the selection of what is hidden at them.
    if (!ancestor || CelestialType(ancestor->Object) == 1)
        return;
    // A hidden selected object passes its selection sign to the ancestor, so the selection stays
    // in sight.
    if (Object == Screen->Selected)
        ancestor->SelectIcon->Show();
    int mark = 0;
    const bool fleet = Object->IsKind(KindFleet), station = Object->IsKind(KindStation);
    const int32_t relation = RelationToPlayer(Object);
    // The order decides: detection level 1 gives mark 5 before owner or relation is looked at.
    // After that, a fleet with relation 3 gets mark 6, which is Marks[5]. Other kinds, and
    // relations not listed, get none.
    if (DetectionOf(Object) == 1)
        mark = 5;
    else if (fleet && OwnedByPlayer(Object))
        mark = 1;
    else if (station && OwnedByPlayer(Object))
        mark = 3;
    else if (fleet && relation == 2)
        mark = 2;
    else if (station && relation == 2)
        mark = 4;
    else if (fleet && (relation == 3 || relation == 6 || relation == 7))
        mark = 6;
    else if (station && (relation == 3 || relation == 6 || relation == 7))
        mark = 7;
    else if (fleet && (relation == 1 || relation == 4 || relation == 5))
        mark = 8;
    else if (station && (relation == 1 || relation == 4 || relation == 5))
        mark = 9;
    // Showing a mark twice changes nothing, so several hidden objects of the same sort share one
    // mark.
    if (mark)
        ancestor->Marks[mark - 1]->Show();
}

// ---- object lists ---------------------------------------------------------------------------------

LocListEntry::~LocListEntry()
{
    Unbind(Activate);
    C.Release(Screen);
}

bool LocListEntry::CreateOn(GcContainer* container)
{
    // The own list and the enemy list have different containers, but the same child names are
    // expected in both.
    if (!C.Make(Own ? "strategy_locicon_left" : "strategy_locicon"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Name = Child<GcEditBox>(C.Root, "Name");
    Info = FindChild(C.Root, "Info");
    Icon = Child<GcIcon>(C.Root, "Icon");
    UlvaxIcon = FindChild(C.Root, "UlvaxIcon");
    Mesh = FindChild(C.Root, "Mesh");
    // Mesh is not demanded here, so the later uses of it check for null.
    if (!Activate || !Name || !Info || !Icon || !UlvaxIcon)
        return false;
    for (GcComponent* c : {static_cast<GcComponent*>(C.Root), static_cast<GcComponent*>(Activate),
                           static_cast<GcComponent*>(Name), Info})
        c->SetSize(140, c->Height);
    if (Mesh)
        Mesh->Z = 60.0f;
    Actions& a = Bind(Activate);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    a.Enter = [this] {
        if (Object && Object->IsKind(KindCelestial))
            if (auto* body = dynamic_cast<ABody*>(NodeOf(Screen, Object)))
                body->ResetHighlight();
    };
    C.AddTo(container);
    C.Root->Show();
    // Rows lie 35 apart by Index: the entry with Index 3 stands at 105.
    C.Root->MoveTo(0.0f, 35.0f * float(Index));
    return true;
}

void LocListEntry::Update(float)
{
    Visible = Object && IsVisibleObject(Object);
    const int32_t type = CelestialType(Object);
    // Type -1, meaning no celestial body, passes the filter. The test against 5 comes first
    // because the type is then used as an index into CelestialFilter.
    if (Visible && type >= 0 && (type > 5 || !Screen->CelestialFilter[type]))
        Visible = false;
    if (!Visible) {
        C.Root->Hide();
        return;
    }
    C.Root->Show();
    Icon->Show();
    Icon->SetPicture(0, Screen->LargeIcon(IconCategory(Object)));
    Icon->SetMulColor(ToColor(ObjectColor(Object)), 0);
    Name->SetText(MapNameOf(Object));
    const bool selected = Object == Screen->Selected;
    // The selected row is white and has its icon overlaid; the others return to colour 20, since
    // the entry may show a different object than on the last pass.
    SetEditColor(Name, selected ? ColorF{1, 1, 1, 1} : DefaultColor(20));
    Icon->Overlay = selected;
    // The extra icon marks a station whose direct parent is a gate.
    const UEntity* parent = Object->Parent();
    (Object->IsKind(KindStation) && parent && parent->IsKind(KindGate)) ? UlvaxIcon->Show() : UlvaxIcon->Hide();
    Info->Hide();
}

void LocListEntry::Reset()
{
    // Mesh may be missing, hence the null check.
    for (GcComponent* c : {Mesh, static_cast<GcComponent*>(Name), Info})
        if (c)
            c->FreeResources();
}

bool LocList::Create()
{
    // The two lists differ in Own, which picks the container here, the copies in CreateOn and the
    // contents in Fill.
    Container = Own ? Screen->OwnList : Screen->EnemyList;
    if (!Container)
        return false;
    // The number of rows is fixed here; Fill just changes which object a row shows.
    for (int i = 0; i < ListEntryCount; ++i) {
        auto entry = std::make_unique<LocListEntry>(Screen, i, Own);
        if (!entry->CreateOn(Container))
            return false;
        Entries.push_back(std::move(entry));
    }
    Order = OrderNormal;
    return true;
}

void LocList::Fill()
{
    // Rebuilds the list's contents from the nodes of the system view. The objects are gathered in
    // display order first and then dealt to the rows.
    std::vector<UEntity*> listed;
    ASystemScene* view = Screen->View();
    // Calls take for the owner of each node, in the view's order; without a view the list comes
    // out empty.
    auto nodes = [&](auto&& take) {
        if (view)
            for (AObjectNode* n = view->FirstNode; n; n = n->NextNode)
                if (n->Owner)
                    take(n->Owner);
    };
    // Flag 2 empties the own list and flag 3 the other one; the rows then get null and hide.
    if (Own ? !Screen->ViewFlag(2) : !Screen->ViewFlag(3)) {
        if (Own) {
            // One walk over the nodes for each kind groups the list: stations, then fleets, then
            // probes, each group in the view's order.
            for (int32_t kind : {int32_t(KindStation), int32_t(KindFleet), int32_t(KindSpyProbe)})
                nodes([&](UEntity* o) {
                    if (o->IsKind(kind) && OwnedByPlayer(o))
                        listed.push_back(o);
                });
        } else if (Order == OrderNormal) {
            // The normal order also comes from repeated walks: celestial bodies of types 2, 4 and
            // 5, gates, asteroid fields, stations, fleets and last the navigation points.
            for (int32_t type : {2, 4, 5})
                nodes([&](UEntity* o) {
                    if (CelestialType(o) == type && IsVisibleObject(o) && Screen->CelestialFilter[type])
                        listed.push_back(o);
                });
            for (int32_t kind : {int32_t(KindGate), int32_t(KindAsteroidField)})
                nodes([&](UEntity* o) {
                    if (o->IsKind(kind) && IsVisibleObject(o))
                        listed.push_back(o);
                });
            // Stations and fleets with relation 0 to the player are left out; -1, for no race,
            // passes.
            for (int32_t kind : {int32_t(KindStation), int32_t(KindFleet)})
                nodes([&](UEntity* o) {
                    if (o->IsKind(kind) && IsVisibleObject(o) && RelationToPlayer(o) != 0)
                        listed.push_back(o);
                });
            nodes([&](UEntity* o) {
                if (o->IsKind(KindNavPoint) && IsVisibleObject(o))
                    listed.push_back(o);
            });
        } else {
            // The other order is a single walk, so objects stay as the view has them instead of
            // being grouped. Bodies of type 3 and the player's own objects are left out.
            nodes([&](UEntity* o) {
                if (IsVisibleObject(o) && CelestialType(o) != 3 && !OwnedByPlayer(o))
                    listed.push_back(o);
            });
        }
    }
    // Objects beyond the last row are not shown, and rows beyond the last object are cleared. With
    // 3 objects, rows 0 to 2 are used.
    for (size_t i = 0; i < Entries.size(); ++i)
        Entries[i]->Object = i < listed.size() ? listed[i] : nullptr;
}

void LocList::Forget(const UEntity* object)
{
    // Rows hold plain pointers until the next Fill; this drops one earlier, so that a click in
    // between can't reach the object.
    for (auto& e : Entries)
        if (e->Object == object)
            e->Object = nullptr;
}

void LocList::Update(float dt)
{
    // Fill comes first so the rows show this pass's objects, and the extent is worked out last,
    // when it is settled which rows are visible.
    Fill();
    for (auto& e : Entries)
        e->Update(dt);
    Container->UpdateExtent(true);
}

void LocList::Reset()
{
    for (auto& e : Entries)
        e->Reset();
}

// ---- navigation panel -----------------------------------------------------------------------------

NavigSmallEntry::~NavigSmallEntry()
{
    // By the time this runs, NavigEntry has usually cleared Activate and released the copy; both
    // calls then do nothing.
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
    Actions& a = Bind(Activate);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    C.AddTo(parent);
    // Small entries stack downwards from 25: at a height of 20 they lie at 25, 45 and 65.
    C.Root->MoveTo(10.0f, float(C.Root->Height * index + 25));
    return true;
}

void NavigSmallEntry::Update()
{
    // An entry without an object hides, so callers clear Object to blank it.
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
        // The button is deleted with the copy just below, and the small entry's own destructor
        // still runs afterwards; null keeps it from using the old address.
        s.Activate = nullptr;
        s.C.Release(Screen);
    }
    C.Release(Screen);
}

bool NavigEntry::Create(GStrategyScreen* screen, GcComponent* panel, int32_t index)
{
    Screen = screen;
    if (!C.Make("Navig_entry"))
        return false;
    Mesh = FindChild(C.Root, "Mesh");
    Icon = Child<GcIcon>(C.Root, "Icon");
    Activate = Child<GcButton>(C.Root, "Activate");
    if (!Mesh || !Icon || !Activate)
        return false;
    for (int i = 0; i < SmallEntryCount; ++i) {
        // The small entry's Create uses its Screen for the actions, which is why that is set
        // first.
        Small[i].Screen = screen;
        if (!Small[i].Create(C.Root, i))
            return false;
    }
    Actions& a = Bind(Activate);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    C.AddTo(panel);
    // Entries stand side by side from 40: at a width of 100 they lie at 40, 140 and 240.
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
    // The first owned locations among the object's descendants fill the small entries; those
    // beyond SmallEntryCount are not shown.
    Object->CollectDescendants(below);
    int next = 0;
    for (UEntity* e : below)
        if (next < SmallEntryCount && e->IsKind(KindOwnedLocation))
            Small[next++].Object = e;
    // Entries left over are cleared, since they may still hold objects from the last pass.
    for (; next < SmallEntryCount; ++next)
        Small[next].Object = nullptr;
    for (NavigSmallEntry& s : Small)
        s.Update();
}

bool NavigPanel::Create()
{
    Keret = Screen->Page ? Screen->Page->Find("NavigKeret") : nullptr;
    PlanetMesh = FindChild(Keret, "PlanetMesh");
    Name = Child<GcEditBox>(Keret, "Name");
    MainButt = Child<GcButton>(Keret, "MainButt");
    if (!Keret || !PlanetMesh || !Name || !MainButt)
        return false;
    Keret->Z = 1000.0f;
    Keret->StopFlags[1] = true;
    // Entries are made once and reused for whatever object the panel is opened on.
    for (int i = 0; i < NavigEntryCount; ++i) {
        Entries[i] = std::make_unique<NavigEntry>();
        if (!Entries[i]->Create(Screen, Keret, i))
            return false;
    }
    Actions& a = Bind(MainButt);
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    Actions& k = Bind(Keret);
    // The frame itself is bound as well, so the panel closes when the pointer leaves it.
    k.Leave = [this] { Close(); };
    Keret->Hide();
    Open = false;
    return true;
}

void NavigPanel::Close()
{
    // Object is kept; Open alone tells Update to stop.
    if (Keret)
        Keret->Hide();
    Open = false;
}

void NavigPanel::ShowAt(UEntity* object)
{
    // Places the panel at the object's icon. Without a node in the view or an icon there is no
    // place for it, and it stays closed.
    LocIconItem* icon = Screen->IconOf(object);
    if (!NodeOf(Screen, object) || !icon)
        return;
    const float sx = GuiScale(true), sy = GuiScale(false);
    Keret->MoveTo(icon->ScreenX / sx, (icon->ScreenY - float(Keret->Height) * 0.5f) / sy);
    Keret->Show();
    // Open must be set before Update, which returns at once for a closed panel. If Update finds
    // nothing to list it closes the panel again, so it may be shut when this returns.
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
        // An owned location gets an entry of its own just when it lies directly under Object;
        // deeper ones can appear as small entries of the location they belong to. Locations that
        // are not owned are listed at any depth.
        if (e->IsKind(KindLocation) && IsVisibleObject(e) && (!e->IsKind(KindOwnedLocation) || e->Parent() == Object))
            Entries[next++]->Object = e;
    }
    if (next == 0) {
        Close();
        return;
    }
    // The count is saved because next runs on to clear the unused entries, while the width needs
    // the number in use.
    const int shown = next;
    for (; next < NavigEntryCount; ++next)
        Entries[next]->Object = nullptr;
    for (auto& e : Entries)
        e->Update();
    // The frame fits the entries in use: 3 of width 100 give 350.
    Keret->SetSize(Entries[0]->C.Root->Width * shown + 50, Keret->Height);
    // Keeps the right edge within a layout 1024 wide: at X 800 and width 350 it would reach 1150,
    // so the panel moves left by 126 to 674.
    const float excess = Keret->X + float(Keret->Width) - 1024.0f;
    if (excess > 0.0f)
        Keret->MoveBy(-excess, 0.0f);
}

// ---- location information window ------------------------------------------------------------------

LocInfoWindow::~LocInfoWindow()
{
    // Drops the actions first, as they hold this window's address and would outlive it in the
    // table.
    Unbind(View);
    Unbind(AlsoView);
    for (Moon& m : Moons) {
        Unbind(m.Activate);
        m.C.Release(Screen);
    }
    for (Group& g : Groups)
        g.C.Release(Screen);
}

bool LocInfoWindow::Create()
{
    // A page without the window leaves Window null, and each look-up below then gives null as
    // well, so a single test decides.
    Window = Screen->Page ? Screen->Page->Find("LocInfoWindow") : nullptr;
    Name = Child<GcEditBox>(Window, "Name");
    LocationInfo = Child<GcTextBox>(Window, "location_info");
    IconComp = Child<GcIcon>(Window, "icon");
    View = Child<GcButton>(Window, "view");
    Info = FindChild(Window, "Info");
    MoveInfo = FindChild(Window, "MoveInfo");
    MoveInfoText = FindChild(MoveInfo, "moveinfo");
    AlsoView = Child<GcButton>(MoveInfo, "alsoview");
    IconKeret = FindChild(Window, "IconKeret");
    Mesh = FindChild(Window, "Mesh");
    Type = FindChild(Window, "type");
    Buttons = FindChild(Window, "Buttons");
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Button%d", i + 1);
        Button[i] = FindChild(Buttons, name);
    }
    if (!Window || !Name || !LocationInfo || !IconComp || !View || !Info || !MoveInfo || !MoveInfoText || !AlsoView ||
        !IconKeret || !Mesh || !Type || !Buttons || !Button[0] || !Button[1] || !Button[2])
        return false;
    Bind(View).Click = [this] { Screen->ViewLocationRequest = true; };
    auto parentLocation = [this]() -> UEntity* {
        // Read at the click, so it follows the current selection. The system above a top-level
        // location is not accepted as a parent.
        UEntity* p = Object ? Object->Parent() : nullptr;
        return p && p->IsKind(KindLocation) ? p : nullptr;
    };
    Actions& also = Bind(AlsoView);
    also.Click = [this, parentLocation] { Screen->Focus(parentLocation()); };
    also.Double = [this, parentLocation] {
        // Unlike the single click, this does nothing at all without a parent location.
        if (UEntity* p = parentLocation()) {
            Screen->Select(p);
            Screen->Focus(p);
        }
    };
    for (int i = 0; i < MoonIconCount; ++i) {
        Moon& m = Moons[i];
        if (!m.C.Make("strategy_moonicon"))
            return false;
        m.Activate = Child<GcButton>(m.C.Root, "Activate");
        m.Mesh = FindChild(m.C.Root, "Mesh");
        m.Name = Child<GcEditBox>(m.C.Root, "Name");
        if (!m.Activate || !m.Mesh || !m.Name)
            return false;
        Actions& a = Bind(m.Activate);
        // Refers to the element of Moons, not to a copy, so the click uses the Object the element
        // has at that time.
        a.Click = [this, &m] { Screen->Focus(m.Object); };
        a.Double = [this, &m] {
            Screen->Select(m.Object);
            Screen->Focus(m.Object);
        };
        m.C.AddTo(Window);
        m.C.Root->Show();
        m.C.Root->MoveTo(5.0f, float(m.C.Root->Height * i + 70));
        m.Mesh->Show();
    }
    for (Group& g : Groups) {
        if (!g.C.Make("Tactics_groupentry"))
            return false;
        g.Icon = Child<GcIcon>(g.C.Root, "Icon");
        g.Amount = Child<GcEditBox>(g.C.Root, "Amount");
        if (!g.Icon || !g.Amount)
            return false;
        g.C.AddTo(Window);
    }
    return true;
}

void LocInfoWindow::Update(float)
{
    Object = Screen->Selected;
    // Flag 4 suppresses the window; without a selection it is hidden too, and the code below can
    // rely on Object.
    Visible = Object && !Screen->ViewFlag(4);
    if (!Visible) {
        Window->Hide();
        return;
    }
    Window->Show();
    Name->SetText(MapNameOf(Object));
    LocationInfo->ClearText();
    // The moons and groups are given no objects: they stay hidden.
    for (Moon& m : Moons)
        m.Object = nullptr;
    for (Group& g : Groups)
        g.Value = 0;
    View->Hide();
    // A gate gets the view button at any detection level, an owned location just at level 4.
    if ((Object->IsKind(KindOwnedLocation) && DetectionOf(Object) == 4) || Object->IsKind(KindGate))
        View->Show();
    // The top is worked out from the height so that 8 units stay free at the bottom of 768: a
    // height of 200 gives 560.
    Window->MoveTo(Window->X, float(768 - Window->Height - 8));
    IconComp->SetPicture(0, Screen->LargeIcon(IconCategory(Object)));
    for (Moon& m : Moons) {
        if (m.Object && DetectionOf(m.Object) > 0) {
            m.C.Root->Show();
            m.Name->SetText(MapNameOf(m.Object));
        } else {
            m.C.Root->Hide();
        }
    }
    for (Group& g : Groups)
        if (!g.Value)
            g.C.Root->Hide();
}

// ---- system list ----------------------------------------------------------------------------------

SystemShortcut::~SystemShortcut()
{
    Unbind(Activate);
    C.Release(Screen);
}

bool SystemShortcut::Create(GStrategyScreen* screen, GcComponent* list, int32_t index)
{
    Screen = screen;
    if (!C.Make("system_shortcut"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Icon = Child<GcIcon>(C.Root, "Icon");
    UlvaxIcon = FindChild(C.Root, "UlvaxIcon");
    Name = Child<GcEditBox>(C.Root, "Name");
    Feny = FindChild(C.Root, "feny");
    Hatter = FindChild(C.Root, "hatter");
    Keret = Child<GcLine>(C.Root, "keret");
    if (!Activate || !Icon || !UlvaxIcon || !Name || !Feny || !Hatter || !Keret)
        return false;
    C.AddTo(list);
    // The first six shortcuts form the upper row, 117 apart; the rest start again at the left, 29
    // lower. Index 7 thus lies at (117, 29).
    if (index < 6) {
        C.Root->MoveTo(117.0f * float(index), 0.0f);
    } else {
        C.Root->MoveTo(117.0f * float(index - 6), 29.0f);
        for (GcComponent* c : {Feny, Hatter})
            if (auto* rect = dynamic_cast<GcRect*>(c)) {
                rect->Settings.CutPos = 20;
                rect->MarkDirty();
            }
        Keret->SetPoint(0, 0.0f, -4.0f);
        Keret->SetPoint(5, 117.0f, -4.0f);
    }
    Bind(Activate).Click = [this] {
        // Choosing the current system again does nothing. For another one the click just records
        // it in PendingSystem.
        if (System && TheGameState && System != TheGameState->CurrentSystem)
            Screen->PendingSystem = System;
    };
    return true;
}

void SystemShortcut::Update()
{
    if (!System) {
        C.Root->Hide();
        return;
    }
    C.Root->Show();
    Name->SetText(System->Name());
    // The current system is written in white and has Feny shown behind the same test.
    const bool current = TheGameState && System == TheGameState->CurrentSystem;
    SetEditColor(Name, current ? ColorF{1, 1, 1, 1} : DefaultColor(80));
    current ? Feny->Show() : Feny->Hide();
    Marked ? UlvaxIcon->Show() : UlvaxIcon->Hide();
}

bool SystemList::Create()
{
    List = Screen->SystemListBox;
    if (!List)
        return false;
    for (int i = 0; i < ShortcutCount; ++i) {
        // All shortcuts are made in advance, and Update decides which of them carry a system.
        Shortcuts[i] = std::make_unique<SystemShortcut>();
        if (!Shortcuts[i]->Create(Screen, List, i))
            return false;
    }
    return true;
}

void SystemList::Update(float)
{
    int next = 0;
    // Flag 0, or a missing universe, leaves next at 0, so the loop further down clears all
    // shortcuts and they hide.
    if (!Screen->ViewFlag(0) && TheUniverse) {
        EntityList systems;
        Universe::ForEachObject(TheUniverse, KindSystem, systems);
        for (UEntity* e : systems) {
            if (next >= ShortcutCount)
                break;
            auto* system = static_cast<USystem*>(e);
            // The cast relies on having asked for KindSystem alone. Skipped systems take up no
            // shortcut, so the row has no gaps.
            if (system->VisibleOnStarmap && !system->Closed)
                Shortcuts[next++]->System = e;
        }
    }
    for (; next < ShortcutCount; ++next)
        Shortcuts[next]->System = nullptr;
    for (auto& s : Shortcuts)
        s->Update();
}

// ---- command entries, order switch, cursor marker, system information ------------------------------

CommandEntry::~CommandEntry()
{
    // The button lies in the copy, so its actions are dropped before the copy is deleted.
    Unbind(Activate);
    C.Release(Screen);
}

bool CommandEntry::Create()
{
    List = Screen->CommandList;
    if (!List || !C.Make(Index == 1 ? "strategy_command_first" : "strategy_command"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Icon = Child<GcIcon>(C.Root, "Icon");
    Title = FindChild(C.Root, "Title");
    Hatter = FindChild(C.Root, "Hatter");
    if (!Activate || !Icon || !Title || !Hatter)
        return false;
    Hatter->Hide();
    C.AddTo(List);
    // Index 0 is set apart at 213; from Index 1 on the place is 57 times (Index - 1) less 15, so
    // Index 4 lies at 156.
    C.Root->MoveTo(Index == 0 ? 213.0f : float((Index - 1) * 57 - 15), 0.0f);
    // The pictures follow one another from 16: Index 2 takes small icon 18.
    Icon->SetPicture(0, Screen->SmallIcon(16 + Index));
    Icon->Show();
    return true;
}

void CommandEntry::Update(float) { Screen->Selected ? C.Root->Show() : C.Root->Hide(); }

bool EnemyListOrder::Create()
{
    Button = Child<GcButton>(Screen->EnemyListOrderBox, "enemylistorder");
    Caption = Child<GcEditBox>(Screen->EnemyListOrderBox, "caption");
    if (!Button || !Caption)
        return false;
    auto step = [this] {
        // Going past OrderHierarchy starts over at OrderNormal, and Fill picks up the new order on
        // the list's next Update.
        if (LocList* list = Screen->EnemyItems)
            list->Order = list->Order >= OrderHierarchy ? OrderNormal : list->Order + 1;
    };
    Actions& a = Bind(Button);
    a.Click = step;
    a.Double = step;
    return true;
}

void EnemyListOrder::Update(float)
{
    const LocList* list = Screen->EnemyItems;
    Caption->SetText(list && list->Order == OrderHierarchy ? "Hierarchy" : "Normal");
}

CursorMarker::~CursorMarker() { C.Release(Screen); }

bool CursorMarker::Create()
{
    if (!C.Make("Tactics_cursor"))
        return false;
    Icon = Child<GcIcon>(C.Root, "Icon");
    if (!Icon)
        return false;
    C.AddToPage(Screen);
    C.Root->Show();
    // The largest finite float, so that nothing with a finite Z ranks above the marker.
    C.Root->Z = 3.4028235e38f;
    return true;
}

void CursorMarker::Update(float)
{
    // The marker's corner follows the desktop's mouse position directly, without the scaling used
    // for positions taken from nodes.
    if (TheDesktop)
        C.Root->MoveTo(float(TheDesktop->MouseX), float(TheDesktop->MouseY));
}

bool SystemInfo::Create()
{
    Info = Screen->Page ? Screen->Page->Find("SystemInfo") : nullptr;
    // The inner "info" is checked for but not kept; just the outer component is shown and hidden.
    return Info && FindChild(Info, "info");
}

void SystemInfo::Update(float) { Screen->ViewFlag(13) ? Info->Show() : Info->Hide(); }

}  // namespace strategy
