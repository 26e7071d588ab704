// The strategy map's shortcuts to the other visible star systems.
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

// ---- system list ----------------------------------------------------------------------------------

SystemShortcut::~SystemShortcut()
{
    // The click handler captures this shortcut, so it is unbound while the button still exists,
    // before the component is released.
    Unbind(Activate);
    C.Release(Screen);
}

bool SystemShortcut::Create(GStrategyScreen* screen, GcComponent* list, int32_t index)
{
    // Stored before anything can fail, because the destructor hands Screen to Release even after a
    // failed Create.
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
    // All seven parts are required. A failure here leaves before the shortcut joins the list and
    // before a click is bound.
    if (!Activate || !Icon || !UlvaxIcon || !Name || !Feny || !Hatter || !Keret)
        return false;
    C.AddTo(list);
    // Two rows of six columns: index 4 goes to x 468, y 0, and index 8 to x 117 * 2 = 234, y 29.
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
    // System is read when the click comes, since SystemList::Update reassigns it. The click only
    // leaves a request in PendingSystem, and a click on the current system does nothing.
    Bind(Activate).Click = [this] {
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
        Shortcuts[i] = std::make_unique<SystemShortcut>();
        if (!Shortcuts[i]->Create(Screen, List, i))
            return false;
    }
    return true;
}

void SystemList::Update(float)
{
    // The shortcuts are refilled from the front on each update, so one shortcut may stand for
    // different systems over time.
    int next = 0;
    if (!Screen->ViewFlag(0) && TheUniverse) {
        EntityList systems;
        Universe::ForEachObject(TheUniverse, KindSystem, systems);
        for (UEntity* e : systems) {
            // Visible systems beyond ShortcutCount get no shortcut.
            if (next >= ShortcutCount)
                break;
            auto* system = static_cast<USystem*>(e);
            if (system->VisibleOnStarmap && !system->Closed)
                Shortcuts[next++]->System = e;
        }
    }
    // Shortcuts left over lose their system and so hide themselves in Update below. With the view
    // flag set or no universe, next is still 0 and the whole list disappears.
    for (; next < ShortcutCount; ++next)
        Shortcuts[next]->System = nullptr;
    for (auto& s : Shortcuts)
        s->Update();
}

}  // namespace strategy
