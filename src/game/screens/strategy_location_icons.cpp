// The strategy map's location icons: one over every visible location of the star-system view, with its
// picture, its selection ring and the nine marks of what hides below it.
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

// ---- location icons -------------------------------------------------------------------------------

LocIconItem::~LocIconItem()
{
    // The handlers bound to Activate capture this, so they are dropped before the component goes
    // and the item dies.
    Unbind(Activate);
    C.Release(Screen);
}

// Returns false as soon as a needed child is missing; whatever was made by then stays in C until
// the destructor releases it.
bool LocIconItem::Create()
{
    if (!C.Make("location_icon"))
        return false;
    Activate = Child<GcButton>(C.Root, "Activate");
    Icon = Child<GcIcon>(C.Root, "Icon");
    SelectIcon = FindChild(C.Root, "SelectIcon");
    for (int k = 0; k < 9; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "KisIcon%d", k + 1);
        Marks[k] = FindChild(C.Root, name);
    }
    if (!Activate || !Icon || !SelectIcon)
        return false;
    static const int markPicture[9] = {21, 22, 23, 24, 25, 26, 27, 28, 29};
    static const int markColour[9] = {11, 14, 11, 14, 0, 13, 13, 12, 12};
    for (int k = 0; k < 9; ++k) {
        if (!Marks[k])
            return false;
        // 0.69813174 radians is 40 degrees, so nine marks close a full circle of radius 18 around
        // (20, 20): index 0 lands at (38, 20), index 1 at about (33.8, 31.6).
        const float a = float(k) * 0.69813174f;
        Marks[k]->MoveTo(20.0f + 18.0f * std::cos(a), 20.0f + 18.0f * std::sin(a));
        if (auto* icon = dynamic_cast<GcIcon*>(Marks[k]))
            icon->SetPicture(0, Screen->SmallIcon(markPicture[k]));
        // Colour 0 leaves the picture untinted, which applies to mark 5 alone.
        if (markColour[k])
            Marks[k]->SetMulColor(DefaultColor(markColour[k]), 0);
    }
    Activate->SetSize(10, 10);
    Activate->MoveTo(float(C.Root->Width - 10) * 0.5f, float(C.Root->Height - 10) * 0.5f);
    // The handlers read Object and Node when they fire, so SetObject can point the item at
    // something else without binding again.
    Actions& a = Bind(Activate);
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
        if (!panel || !Object || CelestialType(Object) == 1 || panel->Open)
            return;
        panel->Close();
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

// Run this for all icons before any MarkStep: it settles Visible, which MarkStep reads on
// ancestors, and it clears the marks and ring that MarkStep lights on them.
void LocIconItem::Update(float)
{
    if (!C.Root)
        return;
    ASystemScene* view = Screen->View();
    const float sx = GuiScale(true), sy = GuiScale(false);
    Node = NodeOf(Screen, Object);
    Visible = Object && NodeShown(Node);
    NoObject = !Object;
    // Zoomed in past 1, an icon stays only if its object shares a planet with the focused one.
    if (Visible && view && view->ZoomScale > 1.0f) {
        UEntity* focused = view->Focused ? view->Focused->Owner : nullptr;
        if (!HasSamePlanet(Object, focused))
            Visible = false;
    }
    if (Object) {
        const float nx = Node ? Node->ScreenPos.x : 0.0f, ny = Node ? Node->ScreenPos.y : 0.0f;
        // ScreenX and ScreenY are the root's top left corner in screen pixels, placed so that its
        // centre covers the node. With nx 500, width 40 and scale 1.5 this gives 470, and the
        // later division by the scale hands MoveTo 313.3.
        ScreenX = nx - float(C.Root->Width) * sx * 0.5f;
        ScreenY = ny - float(C.Root->Height) * sy * 0.5f;
        UEntity* parent = Object->Parent();
        if (parent && parent->IsKind(KindLocation))
            if (LocIconItem* p = Screen->IconOf(parent))
                if (std::hypot(p->ScreenX - ScreenX, p->ScreenY - ScreenY) < 8.0f * sy)
                    Visible = false;
    }
    for (GcComponent* m : Marks)
        m->Hide();
    if (NoObject) {
        C.Root->Hide();
    } else if (!Visible) {
        // The root stays shown while it fades, so HidePending keeps later updates from restarting
        // the animation.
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
    C.Root->MoveTo(ScreenX / sx, ScreenY / sy);
    // Set afresh on each pass because the branch for small bodies below may switch it off.
    Activate->Settings.RadialHit = !Object->IsKind(KindOwnedLocation);
    DTexture* picture = Screen->SmallIcon(IconCategory(Object));
    Icon->SetPicture(0, picture);
    const int32_t sw = picture ? int32_t(picture->Width) : 10, sh = picture ? int32_t(picture->Height) : 10;
    // A body at least 10 pixels wide on screen is shown without the icon picture; the button keeps
    // working.
    const bool bigBody = Object->IsKind(KindCelestial) && Node && Node->ScreenRect[3] - Node->ScreenRect[0] >= 10.0f;
    bigBody ? Icon->Hide() : Icon->Show();
    const ColorF colour = ToColor(ObjectColor(Object));
    Icon->SetMulColor(colour, 0);
    Icon->SetMulColor({colour.r, colour.g, colour.b, 0.0f}, 1);
    Object == Screen->Selected ? SelectIcon->Show() : SelectIcon->Hide();
    auto centre = [this](int32_t w, int32_t h) {
        Activate->SetSize(w, h);
        Activate->MoveTo(float(C.Root->Width - w) * 0.5f, float(C.Root->Height - h) * 0.5f);
    };
    centre(sw, sh);
    if (CelestialType(Object) == 1) {
        C.Root->Z = -2000.0f;
        return;
    }
    if (Object->IsKind(KindCelestial) && Node) {
        // The button takes half the body's extent but never less than the picture. A body 30
        // pixels across gives 15, so a 20 pixel picture raises it to 20 and turns radial hits off.
        int32_t w = int32_t((Node->ScreenRect[3] - Node->ScreenRect[0]) * 0.5f);
        int32_t h = int32_t((Node->ScreenRect[4] - Node->ScreenRect[1]) * 0.5f);
        if (w < sw || h < sh)
            Activate->Settings.RadialHit = false;
        centre(std::max(w, sw), std::max(h, sh));
        return;
    }
    UEntity* parent = Object->Parent();
    if (parent && !parent->IsKind(KindSystem))
        if (LocIconItem* p = Screen->IconOf(parent))
            if (p->C.Root)
                C.Root->Z = p->C.Root->Z - 1.0f;
}

// Passes a hidden object's presence up to its nearest visible ancestor icon.
void LocIconItem::MarkStep()
{
    if (Visible || NoObject || !Object)
        return;
    LocIconItem* ancestor = nullptr;
    // The climb ends at the first parent that is not a location or has no icon, leaving nothing to
    // mark.
    for (UEntity* p = Object->Parent(); p && p->IsKind(KindLocation); p = p->Parent()) {
        LocIconItem* icon = Screen->IconOf(p);
        if (!icon)
            break;
        if (icon->Visible) {
            ancestor = icon;
            break;
        }
    }
    if (!ancestor || CelestialType(ancestor->Object) == 1)
        return;
    // This comes before the choice of mark, so a selected object that earns no mark still lights
    // the ring.
    if (Object == Screen->Selected)
        ancestor->SelectIcon->Show();
    int mark = 0;
    const bool fleet = Object->IsKind(KindFleet), station = Object->IsKind(KindStation);
    const int32_t relation = RelationToPlayer(Object);
    // The first match wins: detection 1 gives mark 5 even for the player's own fleet, and
    // ownership outranks relation. A station with relation 6 falls through to mark 7.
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
    // Marks count from 1, with 0 for objects that match no case. Several hidden objects can light
    // different marks on one ancestor, while two of the same sort share one.
    if (mark)
        ancestor->Marks[mark - 1]->Show();
}

}  // namespace strategy
