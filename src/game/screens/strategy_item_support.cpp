// What the strategy map's items share: the actions kept for their buttons, the look-ups of the
// objects they show, and the copies of predefined containers they are made of. The items themselves
// lie in the files beside this one, one file for each kind.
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

namespace {

// Routes component events to stored actions, looks up facts about universe objects for display,
// and manages copies of the desktop's containers. Bind installs plain handlers and hands back the
// entry in this table that the caller fills; an event then comes through Run, which finds the
// entry by the component's address. Copies are made, put on a page or into a container, and given
// back by Release. An item must unbind its buttons before its copy is released, or entries for
// freed addresses stay here.
std::unordered_map<const GcComponent*, Actions>& Bound()
{
    static std::unordered_map<const GcComponent*, Actions> bound;
    return bound;
}
// Runs one of the actions kept for the component.
template <std::function<void()> Actions::*Action> void Run(GcComponent* c)
{
    // A component without an entry, or with this action left empty, ignores the event; calling an
    // empty std::function would throw. The action runs from inside the table, so it must not
    // unbind its own component.
    auto it = Bound().find(c);
    if (it != Bound().end() && it->second.*Action)
        (it->second.*Action)();
}

}  // namespace

Actions& Bind(GcComponent* c)
{
    // All five handlers are installed whatever the caller fills in, since Run passes over the
    // empty ones.
    c->OnClick = Run<&Actions::Click>;
    c->OnDoubleClick = Run<&Actions::Double>;
    c->OnRightRelease = Run<&Actions::RightRelease>;
    c->OnPick = Run<&Actions::Enter>;
    c->OnUnpick = Run<&Actions::Leave>;
    // Callers keep this reference while others are bound. That works because an unordered_map's
    // elements stay in place when it grows; it ends with Unbind.
    Actions& actions = Bound()[c];
    actions = Actions{};
    return actions;
}

void Unbind(const GcComponent* c)
{
    // The address serves just as a key and is not followed. The component's handlers stay
    // installed but find no entry from now on.
    if (c)
        Bound().erase(c);
}

size_t BoundComponentCount() { return Bound().size(); }

ColorF ToColor(const Rgba& c) { return {c.c[0], c.c[1], c.c[2], c.c[3]}; }

void SetEditColor(GcEditBox* box, const ColorF& colour)
{
    if (box) {
        // The box is marked dirty because the colour is written straight into its settings.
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
    // Without a universe there is no player's race to compare with, so nothing counts as owned.
    return object && TheUniverse && object->IsKind(KindRaceEntity) &&
           static_cast<const URaceEntity*>(object)->RaceId() == TheUniverse->PlayersRace;
}

int32_t RelationToPlayer(const UEntity* object)
{
    // The -1 is distinct from relation 0, so a caller that tests for "not 0" lets objects of no
    // race through.
    if (!object || !TheUniverse || !object->IsKind(KindRaceEntity))
        return -1;
    return TheUniverse->GetRelation(static_cast<const URaceEntity*>(object)->RaceId(), TheUniverse->PlayersRace);
}

AObjectNode* NodeOf(GStrategyScreen* screen, const UEntity* object)
{
    ASystemScene* view = screen->View();
    return view && object ? view->FindByObject(object) : nullptr;
}

GcComponent* FindChild(GcComponent* parent, const char* name)
{
    // Accepting a null parent lets callers chain look-ups and test the results once at the end.
    if (!parent || !name)
        return nullptr;
    if (auto* container = dynamic_cast<GcContainer*>(parent))
        return container->Find(name);
    // A component that is no container itself is searched through its client container, if it has
    // one.
    if (GcContainer* client = parent->ClientContainer())
        return client->Find(name);
    return nullptr;
}

ColorF DefaultColor(int n)
{
    // The index is not checked: n must lie within DefaultColors.
    const float* c = DefaultColors[n];
    return {c[0], c[1], c[2], c[3]};
}

float GuiScale(bool horizontal)
{
    if (!TheGame || !TheGame->DS)
        return 1.0f;
    const float s = horizontal ? TheGame->DS->ScaleX : TheGame->DS->ScaleY;
    // Callers divide by this, so a missing device or a scale of 0 or less gives 1.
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

// An object without a node in the view counts as shown; just a node that is itself invisible says
// no.
bool NodeShown(const AObjectNode* node) { return !node || node->Visible; }

bool IsVisibleObject(const UEntity* object)
{
    if (!object)
        return false;
    // Objects that are no locations have no visibility of their own and count as visible.
    return !object->IsKind(KindLocation) || static_cast<const ULocation*>(object)->IsVisible();
}

// ---- copies ---------------------------------------------------------------------------------------

bool Copy::Make(const char* name)
{
    // Overwrites Root without freeing it, so a copy already held must be released first.
    GcContainer* original = TheDesktop ? TheDesktop->FindContainer(name) : nullptr;
    Root = original ? dynamic_cast<GcContainer*>(original->Clone()) : nullptr;
    return Root != nullptr;
}

void Copy::AddToPage(GStrategyScreen* screen)
{
    if (Root && screen->Page) {
        screen->Page->Add(Root);
        // OnPage is set just when the copy was really added, and tells Release where to remove it
        // from.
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
    if (!Root)
        return;
    // The copy is taken out of its page or container before the delete, so neither keeps a pointer
    // to freed memory.
    if (OnPage && screen && screen->Page)
        screen->Page->Remove(Root);
    else if (AddedTo)
        AddedTo->RemoveChild(Root);
    delete Root;
    // Clearing Root makes a second Release do nothing, which lets an owner release its parts early
    // and their destructors run later.
    Root = nullptr;
}

}  // namespace strategy
