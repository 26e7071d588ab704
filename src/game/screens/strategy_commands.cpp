// The strategy map's command entries, the enemy list's order switch, the cursor marker and the
// system information.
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

// ---- command entries, order switch, cursor marker, system information ------------------------------

CommandEntry::~CommandEntry()
{
    // The actions go before the button does, since Release deletes the copy that contains it.
    Unbind(Activate);
    C.Release(Screen);
}

bool CommandEntry::Create()
{
    List = Screen->CommandList;
    // The entry with Index 1 has a container of its own; the others share one.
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
    // Entries from 1 on stand 57 apart, starting at -15: Index 1 gives -15, 2 gives 42, 3 gives
    // 99. Index 0 stands at 213, the place the formula would give Index 5.
    C.Root->MoveTo(Index == 0 ? 213.0f : float((Index - 1) * 57 - 15), 0.0f);
    Icon->SetPicture(0, Screen->SmallIcon(16 + Index));
    Icon->Show();
    return true;
}

void CommandEntry::Update(float) { Screen->Selected ? C.Root->Show() : C.Root->Hide(); }

EnemyListOrder::~EnemyListOrder() { Unbind(Button); }

bool EnemyListOrder::Create()
{
    // The switch makes no copy: it works on controls already in the screen's box, so its
    // destructor has just the actions to drop.
    Button = Child<GcButton>(Screen->EnemyListOrderBox, "enemylistorder");
    Caption = Child<GcEditBox>(Screen->EnemyListOrderBox, "caption");
    if (!Button || !Caption)
        return false;
    // Steps to the next order and returns to OrderNormal from OrderHierarchy or beyond. The list
    // is looked up at the click, so it may be absent when the switch is created.
    auto step = [this] {
        if (LocList* list = Screen->EnemyItems)
            list->Order = list->Order >= OrderHierarchy ? OrderNormal : list->Order + 1;
    };
    Actions& a = Bind(Button);
    a.Click = step;
    // A second quick click arrives as a double click; bound to the same step, it counts as a step
    // too.
    a.Double = step;
    return true;
}

void EnemyListOrder::Update(float)
{
    const LocList* list = Screen->EnemyItems;
    // Any order but OrderHierarchy, and a missing list, reads as "Normal".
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
    // This is the largest finite float, so no component can have a greater finite Z than the
    // marker.
    C.Root->Z = 3.4028235e38f;
    return true;
}

void CursorMarker::Update(float)
{
    if (TheDesktop)
        C.Root->MoveTo(float(TheDesktop->MouseX), float(TheDesktop->MouseY));
}

bool SystemInfo::Create()
{
    Info = Screen->Page ? Screen->Page->Find("SystemInfo") : nullptr;
    // Update uses Info without a check, so it relies on this having returned true.
    return Info && FindChild(Info, "info");
}

// Flag 13 shows the panel when set, whereas flag 4 hides the location window when set.
void SystemInfo::Update(float) { Screen->ViewFlag(13) ? Info->Show() : Info->Hide(); }

}  // namespace strategy
