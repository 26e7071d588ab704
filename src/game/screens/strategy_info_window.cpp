// The strategy map's information window of a location: its name, picture and texts, its moons and
// the groups of ships it holds.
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

// ---- location information window ------------------------------------------------------------------

LocInfoWindow::~LocInfoWindow()
{
    // Unbind accepts null and Release does nothing without a copy, so this also works after a
    // Create that stopped halfway.
    Unbind(View);
    Unbind(AlsoView);
    for (Moon& m : Moons) {
        Unbind(m.Activate);
        // The copies were added to Window by AddTo, so Release takes them out of it before
        // deleting them.
        m.C.Release(Screen);
    }
    for (Group& g : Groups)
        g.C.Release(Screen);
}

bool LocInfoWindow::Create()
{
    // FindChild returns null for a null parent, so the look-ups below can run on without checks,
    // even through MoveInfo and Buttons; the one test after them catches whatever is missing.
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
    // The click just leaves a request on the screen; nothing is opened from within the handler.
    Bind(View).Click = [this] { Screen->ViewLocationRequest = true; };
    // The parent is worked out at the click from the Object shown then. A parent that is no
    // location, such as a star system, counts as none.
    auto parentLocation = [this]() -> UEntity* {
        UEntity* p = Object ? Object->Parent() : nullptr;
        return p && p->IsKind(KindLocation) ? p : nullptr;
    };
    Actions& also = Bind(AlsoView);
    // The lambdas take parentLocation by copy because it is a local of Create and they outlive the
    // call.
    also.Click = [this, parentLocation] { Screen->Focus(parentLocation()); };
    also.Double = [this, parentLocation] {
        // A double click on an object without a parent location leaves selection and focus as they
        // are.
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
        // The actions refer to this element of Moons, so the elements must stay where they are
        // while bound. They read m.Object at the click, not now.
        a.Click = [this, &m] { Screen->Focus(m.Object); };
        a.Double = [this, &m] {
            Screen->Select(m.Object);
            Screen->Focus(m.Object);
        };
        m.C.AddTo(Window);
        m.C.Root->Show();
        // The icons stack downwards from 70: with a height of 40 they lie at 70, 110 and 150.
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
    // The window follows the selection anew on each pass, and the button actions bound in Create
    // read this same Object.
    Object = Screen->Selected;
    // Flag 4 hides the window even while something is selected.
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
    // Hidden first, then shown for a gate, or for an owned location whose detection level is
    // exactly 4; other objects get no view button.
    View->Hide();
    if ((Object->IsKind(KindOwnedLocation) && DetectionOf(Object) == 4) || Object->IsKind(KindGate))
        View->Show();
    // Keeps the lower edge 8 units above the bottom of a 768-unit layout whatever the height: a
    // height of 300 puts the top at 460.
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

}  // namespace strategy
