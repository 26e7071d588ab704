// The strategy map's lists of the player's and of the other objects of the system, and their rows.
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

// ---- object lists ---------------------------------------------------------------------------------

LocListEntry::~LocListEntry()
{
    // The bound actions capture this row, so they are removed before the copy that holds the
    // button is released.
    Unbind(Activate);
    C.Release(Screen);
}

bool LocListEntry::CreateOn(GcContainer* container)
{
    if (!C.Make(Own ? "strategy_locicon_left" : "strategy_locicon"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Name = Child<GcEditBox>(C.Root, "Name");
    Info = FindChild(C.Root, "Info");
    Icon = Child<GcIcon>(C.Root, "Icon");
    UlvaxIcon = FindChild(C.Root, "UlvaxIcon");
    Mesh = FindChild(C.Root, "Mesh");
    // Mesh is left out of this test: a container without one still makes a row, so every later use
    // of Mesh has to allow for null.
    if (!Activate || !Name || !Info || !Icon || !UlvaxIcon)
        return false;
    // The width is the 140 that the screen passes for both scroll containers, and each component
    // keeps its own height.
    for (GcComponent* c : {static_cast<GcComponent*>(C.Root), static_cast<GcComponent*>(Activate),
                           static_cast<GcComponent*>(Name), Info})
        c->SetSize(140, c->Height);
    if (Mesh)
        Mesh->Z = 60.0f;
    Actions& a = Bind(Activate);
    // The actions read Object when they run, so this one binding stays right while Fill hands the
    // row a different object from frame to frame.
    a.Click = [this] { Screen->Select(Object); };
    a.Double = [this] { Screen->Focus(Object); };
    a.Enter = [this] {
        // The cast yields null for an object without a node as well as for a node that is no body,
        // and both are then ignored.
        if (Object && Object->IsKind(KindCelestial))
            if (auto* body = dynamic_cast<ABody*>(NodeOf(Screen, Object)))
                body->ResetHighlight();
    };
    C.AddTo(container);
    C.Root->Show();
    // Rows lie 35 units apart and are not moved again here: row 0 is at 0, row 3 at 105.
    C.Root->MoveTo(0.0f, 35.0f * float(Index));
    return true;
}

void LocListEntry::Update(float)
{
    Visible = Object && IsVisibleObject(Object);
    const int32_t type = CelestialType(Object);
    // CelestialFilter has six entries, so a type above 5 is hidden before it can be used as an
    // index. A negative type skips the filter.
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
    SetEditColor(Name, selected ? ColorF{1, 1, 1, 1} : DefaultColor(20));
    Icon->Overlay = selected;
    // The parent may be null and is tested before its kind. The extra icon shows only for a
    // station whose parent is a gate.
    const UEntity* parent = Object->Parent();
    (Object->IsKind(KindStation) && parent && parent->IsKind(KindGate)) ? UlvaxIcon->Show() : UlvaxIcon->Hide();
    Info->Hide();
}

void LocListEntry::Reset()
{
    for (GcComponent* c : {Mesh, static_cast<GcComponent*>(Name), Info})
        if (c)
            c->FreeResources();
}

bool LocList::Create()
{
    // The screen must have made its scroll containers before this runs, otherwise the list fails
    // its set-up.
    Container = Own ? Screen->OwnList : Screen->EnemyList;
    if (!Container)
        return false;
    // All rows are made once, here. Fill only changes which object each of them holds.
    for (int i = 0; i < ListEntryCount; ++i) {
        auto entry = std::make_unique<LocListEntry>(Screen, i, Own);
        if (!entry->CreateOn(Container))
            return false;
        Entries.push_back(std::move(entry));
    }
    Order = OrderNormal;
    return true;
}

// Rebuilds the list from nothing by walking the view's node chain once per category, so categories
// come in a fixed order and objects within one keep the order of the nodes. For the player's list,
// nodes fleet A, station B, fleet C give B, A, C.
void LocList::Fill()
{
    std::vector<UEntity*> listed;
    // Without a view nothing is collected, and the loop at the end then empties every row.
    ASystemScene* view = Screen->View();
    auto nodes = [&](auto&& take) {
        if (view)
            for (AObjectNode* n = view->FirstNode; n; n = n->NextNode)
                if (n->Owner)
                    take(n->Owner);
    };
    // View flag 2 empties the player's list and flag 3 the other one.
    if (Own ? !Screen->ViewFlag(2) : !Screen->ViewFlag(3)) {
        if (Own) {
            for (int32_t kind : {int32_t(KindStation), int32_t(KindFleet), int32_t(KindSpyProbe)})
                nodes([&](UEntity* o) {
                    if (o->IsKind(kind) && OwnedByPlayer(o))
                        listed.push_back(o);
                });
        } else if (Order == OrderNormal) {
            // The filter is applied here as well as in the row's Update, so a body that is
            // filtered out takes no row instead of leaving a hidden one between the others.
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
            // This order takes a single pass, so objects stay in node order without grouping; the
            // celestial filter is left to the row's Update.
            nodes([&](UEntity* o) {
                if (IsVisibleObject(o) && CelestialType(o) != 3 && !OwnedByPlayer(o))
                    listed.push_back(o);
            });
        }
    }
    // Rows past the end are set to null so that they drop last frame's object. Objects beyond the
    // last row are not shown: of 34 listed, the final four get none.
    for (size_t i = 0; i < Entries.size(); ++i)
        Entries[i]->Object = i < listed.size() ? listed[i] : nullptr;
}

void LocList::Forget(const UEntity* object)
{
    // The rows hold plain pointers, which would dangle until the next Fill if a destroyed object
    // were left in them.
    for (auto& e : Entries)
        if (e->Object == object)
            e->Object = nullptr;
}

void LocList::Update(float dt)
{
    // The objects are assigned before the rows update, and the extent is worked out last, when
    // this frame's rows have shown or hidden themselves.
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

}  // namespace strategy
