// The strategy map screen: its set-up (page components, filter buttons, icon tables, items), its
// per-frame icon assignment and close-up animations, the camera under the mouse, and its hiding and
// showing.
#include "game/screens/strategy_screen.h"

#include <cmath>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/texture.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/window/window_message.h"
#include "universe/entities/celestial.h"
#include "universe/entities/entity.h"

using namespace strategy;

GStrategyScreen* GStrategyScreen::Current = nullptr;
DMesh* GStrategyScreen::Sphere = nullptr;

namespace {

constexpr uint32_t SphereFVF = 0x112;  // position, normal, one texture coordinate pair

// Icon files by category; entries without a file stay empty.
const char* const LargeFiles[LargeIconCount] = {
    nullptr, "anomaly", nullptr,    nullptr,    nullptr,        nullptr,       nullptr,    nullptr,
    "comet", nullptr,   "astfield", "wormhole", "station_nagy", "sajatflotta", "spyprobe", "navpoint",
};
// A file's position is the index given to SmallIcon, so entries cannot be reordered. Several slots
// may name the same file; each slot is loaded and released on its own.
const char* const SmallFiles[SmallIconCount] = {
    nullptr,
    nullptr,
    nullptr,
    "alien",
    "bolygo",
    "bolygo",
    "gyurusbolygo",
    "hold",
    "ustokos",
    "asteroida",
    "astfield",
    "wormhole",
    "station_nagy",
    "sajatflotta",
    "szonda",
    "navpoint",
    "fleet_stop",
    "fleet_close",
    "fleet_guard",
    "fleet_jump",
    "fleet_action",
    "sajatflotta",
    "enemyfleet",
    "stationkicsiikon",
    "stationkicsiikon",
    "anomaly",
    "sajatflotta",
    "stationkicsiikon",
    "sajatflotta",
    "stationkicsiikon",
    "fleet_stationbuild",
    "fleet_jumpgate",
    "station_research",
    "fleet_hajosetup",
    "station_hajoepites",
    "station_upgrade",
    "szaggatott_vonal",
};

DTexture* LoadIcon(const char* file)
{
    // Empty table slots and a missing device give null. Init stores the result without testing it,
    // so an icon that is not there does not fail the set-up.
    if (!file || !TheGame || !TheGame->DS)
        return nullptr;
    const std::string name = std::string("icons\\strategy\\") + file;
    return TheGame->DS->GetTexture(name.c_str());
}

// An edit box takes its text colour from its settings and has to be marked dirty after a change;
// other components are tinted instead. A null component fails both tests and is ignored.
void SetTextColor(GcComponent* c, const ColorF& colour)
{
    if (auto* edit = dynamic_cast<GcEditBox*>(c)) {
        edit->Settings.TextColor = colour;
        edit->MarkDirty();
    } else if (c) {
        c->SetMulColor(colour, 0);
    }
}

void OnBack(GcComponent*)
{
    GStrategyScreen* s = GStrategyScreen::Current;
    // View flag 1 disables the back button.
    if (!s || s->ViewFlag(1) || !TheGameState)
        return;
    TheGameState->QuitMission();
    TheGameState->FastTravel = false;
}

void OnComets(GcComponent*)
{
    if (GStrategyScreen::Current)
        GStrategyScreen::Current->ToggleFilter(5);
}

void OnAsteroids(GcComponent*)
{
    if (GStrategyScreen::Current)
        GStrategyScreen::Current->ToggleFilter(4);
}

// A second key frame at 0.2 s shifted by dx towards the list's screen edge (the first is the
// component's own at rest), for the slide when the screen hides. It is not started when the list is
// made: run from 0 to 0.2 it would leave the list off the screen.
void AddSlideFrames(GcComponent* c, float dx)
{
    GcKeyFrame away;
    away.V[GcKeyFrame::Time] = 0.2f;
    away.V[GcKeyFrame::PosX] = dx;
    c->AddKeyFrame(away);
}

}  // namespace

GStrategyScreen::GStrategyScreen()
{
    Current = this;
    TheStrategyScreen = this;
}

GStrategyScreen::~GStrategyScreen()
{
    Drag.reset();
    for (DTexture*& t : Large)
        if (t) {
            t->Release();
            t = nullptr;
        }
    for (DTexture*& t : Small)
        if (t) {
            t->Release();
            t = nullptr;
        }
    // The mesh is shared through a static pointer; setting it to null lets the next screen's Init
    // make a new one.
    if (Sphere) {
        Sphere->Release();
        Sphere = nullptr;
    }
    // The icons are members and not part of ListA, so without this they would be destroyed only
    // after this body, later than the lists and their items.
    for (auto& icon : Icons)
        icon.reset();
    // The items of the lists go before the page they hold components of.
    ReleaseListB();
    ReleaseListA();
    // Both pointers are cleared only if they still name this screen, so a newer screen that has
    // replaced it stays registered.
    if (Current == this)
        Current = nullptr;
    if (TheStrategyScreen == this)
        TheStrategyScreen = nullptr;
}

// Creates the item before handing it to ListA. If Create fails, the unique_ptr destroys the item
// on return and the null result tells the caller to give up; otherwise ListA owns it and the
// returned pointer is good for as long as the list keeps it.
template <typename T> T* GStrategyScreen::AddItem(std::unique_ptr<T> item)
{
    T* raw = item.get();
    if (!raw->Create())
        return nullptr;
    ListA.push_back(std::move(item));
    return raw;
}

bool GStrategyScreen::Init()
{
    LoadPage();
    // The angles cover a full turn (2 pi) and the range from pi/2 to -pi/2, which makes a whole
    // sphere. It is made only if none exists yet.
    if (!Sphere && TheGame && TheGame->DS)
        Sphere = MakeSphereSect(TheGame->DS, 0.0f, 6.2831855f, 1, 15, 1.5707964f, -1.5707964f, 1, 10, 0.0f, 1.0f, 0.0f,
                                1.0f, true, false, SphereFVF);
    if (!Page)
        return false;
    auto find = [this](const char* name) { return Page->Find(name); };
    BackButt = find("backbutt");
    // The cast gives null for a component of the wrong type as well as for a missing one, so the
    // single test below catches both.
    BackActivate = dynamic_cast<GcButton*>(FindChild(BackButt, "Activate"));
    SystemListBox = find("SystemList");
    Racs = dynamic_cast<GcGrid*>(find("racs"));
    Hatter = find("hatter");
    CommandList = find("commandlist");
    EnemyListOrderBox = find("CEnemyListOrder");
    CometsButton = dynamic_cast<GcButton*>(FindChild(EnemyListOrderBox, "comets_btn"));
    AsteroidButton = dynamic_cast<GcButton*>(FindChild(EnemyListOrderBox, "ast_btn"));
    CometsCaption = FindChild(EnemyListOrderBox, "comets_caption");
    AsteroidCaption = FindChild(EnemyListOrderBox, "ast_caption");
    CometsBackground = dynamic_cast<GcRect*>(FindChild(EnemyListOrderBox, "comets_bkg"));
    AsteroidBackground = dynamic_cast<GcRect*>(FindChild(EnemyListOrderBox, "ast_bkg"));
    // UpdateScreen uses Racs, Hatter and CommandList without testing them, so the set-up must not
    // succeed while one is null.
    if (!BackButt || !BackActivate || !SystemListBox || !Racs || !Hatter || !CommandList || !EnemyListOrderBox ||
        !CometsButton || !AsteroidButton || !CometsCaption || !AsteroidCaption || !CometsBackground ||
        !AsteroidBackground)
        return false;
    BackActivate->OnClick = OnBack;
    CometsButton->OnClick = OnComets;
    AsteroidButton->OnClick = OnAsteroids;
    for (int i = 0; i < LargeIconCount; ++i)
        Large[size_t(i)] = LoadIcon(LargeFiles[i]);
    for (int i = 0; i < SmallIconCount; ++i)
        Small[size_t(i)] = LoadIcon(SmallFiles[i]);
    for (uint8_t& f : CelestialFilter)
        f = 1;
    // The items look up the page's parts and the screen's fields while they are made, so this
    // comes after the page and the icon tables are ready.
    if (!Create())
        return false;
    Drag = std::make_unique<DragTracker>();
    // The mouse has to travel this far from the press before it counts as a drag; shorter moves
    // keep picking objects.
    Drag->SetThreshold(7.0f);
    // Asteroids and comets start filtered out, until their buttons call ToggleFilter.
    CelestialFilter[4] = CelestialFilter[5] = 0;
    // The same 0.2 that StartHide passes to PlayFrames, so the slide and the delay have equal
    // length.
    HideDelay = 0.2f;
    return true;
}

bool GStrategyScreen::Create()
{
    Navig = AddItem(std::make_unique<NavigPanel>(this, 0));
    if (!Navig)
        return false;
    InfoWindow = AddItem(std::make_unique<LocInfoWindow>(this, 0));
    if (!InfoWindow)
        return false;
    ContainerSettings clip;
    clip.Clipper = true;
    // The scroll containers come before the two LocList items, whose Create takes them from these
    // fields and fails without them.
    OwnList = GcScrollContainer::Create(Desktop(), "OwnList", 2, 64, 140, 549, 5.0f, clip);
    EnemyList = GcScrollContainer::Create(Desktop(), "EnemyList", 881, 64, 140, 590, 5.0f, clip);
    for (GcScrollContainer* list : {OwnList, EnemyList}) {
        for (bool& f : list->StopFlags)
            f = true;
        // The player's list slides to the left and the other one to the right, each by its own
        // width.
        AddSlideFrames(list, list == OwnList ? -140.0f : 140.0f);
        Page->Add(list);
        list->Show();
    }
    OwnItems = AddItem(std::make_unique<LocList>(this, true));
    // The second list is not attempted when the first failed, so one test afterwards covers both.
    // Systems and SysInfo below follow the same pattern.
    EnemyItems = OwnItems ? AddItem(std::make_unique<LocList>(this, false)) : nullptr;
    if (!OwnItems || !EnemyItems)
        return false;
    if (!AddItem(std::make_unique<EnemyListOrder>(this, 0)))
        return false;
    // The icons are kept in their own array and not in ListA, which is why UpdateScreen updates
    // them itself and the destructor resets them.
    for (int i = 0; i < LocationIconCount; ++i) {
        Icons[i] = std::make_unique<LocIconItem>(this, i);
        if (!Icons[i]->Create())
            return false;
    }
    Systems = AddItem(std::make_unique<SystemList>(this, 0));
    SysInfo = Systems ? AddItem(std::make_unique<SystemInfo>(this, 0)) : nullptr;
    if (!SysInfo)
        return false;
    // Entry 0 is made last and so comes after the other command entries in ListA.
    for (int index : {1, 2, 3, 4, 0})
        if (!AddItem(std::make_unique<CommandEntry>(this, index)))
            return false;
    Cursor = AddItem(std::make_unique<CursorMarker>(this, 0));
    return Cursor != nullptr;
}

// Meant for entries 4 and 5: any value other than 5 changes the asteroids' caption and background.
// Switching on gives caption colour 21 and background 91, switching off 80 and 90. The lists read
// the new value at their next Fill, and AssignIcons brings the button's selected state in line.
void GStrategyScreen::ToggleFilter(int entry)
{
    CelestialFilter[entry] = !CelestialFilter[entry];
    const bool on = CelestialFilter[entry] != 0;
    SetTextColor(entry == 5 ? CometsCaption : AsteroidCaption, DefaultColor(on ? 21 : 80));
    if (GcRect* background = entry == 5 ? CometsBackground : AsteroidBackground) {
        background->Settings.BgrColor = DefaultColor(on ? 91 : 90);
        background->MarkDirty();
    }
}

GcDesktop* GStrategyScreen::Desktop() const { return TheDesktop; }

ASystemScene* GStrategyScreen::View() const
{
    return TheGameState && TheGameState->SystemView ? TheGameState->SystemView->Scene() : nullptr;
}

bool GStrategyScreen::ViewFlag(int index) const
{
    // A missing desktop or an index out of range reads as a cleared flag, which leaves both object
    // lists filled.
    return TheDesktop && index >= 0 && index < GcDesktop::ViewFlagCount && TheDesktop->ViewFlags[index];
}

void GStrategyScreen::Select(UEntity* object)
{
    // The screen keeps the selection even when there is no view to pass it on to. Null clears it.
    Selected = object;
    if (ASystemScene* view = View())
        view->Select(object);
}

void GStrategyScreen::Focus(UEntity* object)
{
    ASystemScene* view = View();
    if (!view || !object)
        return;
    // An object that has no node in the current view leaves the camera alone.
    if (AObjectNode* node = view->FindByObject(object))
        view->FocusOn(node, 0.5f, false, false, false);
}

DTexture* GStrategyScreen::LargeIcon(int32_t category) const
{
    // Null stands both for an index out of range and for a table slot without a file, such as
    // category 2, so the result may be null for a valid category.
    return category >= 0 && category < LargeIconCount ? Large[size_t(category)] : nullptr;
}

DTexture* GStrategyScreen::SmallIcon(int32_t index) const
{
    return index >= 0 && index < SmallIconCount ? Small[size_t(index)] : nullptr;
}

LocIconItem* GStrategyScreen::IconOf(const UEntity* object) const
{
    // Unused icons hold a null object, so without this test a null argument would match the first
    // of them.
    if (!object)
        return nullptr;
    for (const auto& icon : Icons)
        if (icon && icon->Object == object)
            return icon.get();
    return nullptr;
}

// The screen and its items keep plain pointers to entities across frames. They would dangle once
// the entity is destroyed, so every match found here is set to null.
void GStrategyScreen::ForgetObject(UEntity* object)
{
    if (Selected == object)
        Selected = nullptr;
    if (PendingSystem == object)
        PendingSystem = nullptr;
    for (auto& icon : Icons)
        if (icon && icon->Object == object)
            icon->SetObject(nullptr);
    if (OwnItems)
        OwnItems->Forget(object);
    if (EnemyItems)
        EnemyItems->Forget(object);
    if (InfoWindow && InfoWindow->Object == object)
        InfoWindow->Object = nullptr;
    if (Navig) {
        if (Navig->Object == object) {
            Navig->Close();
            Navig->Object = nullptr;
        }
        // The entries hold objects other than the panel's own, and a closed panel no longer
        // refreshes them, so they are searched whether it is open or not.
        for (auto& entry : Navig->Entries) {
            if (!entry)
                continue;
            if (entry->Object == object)
                entry->Object = nullptr;
            for (auto& small : entry->Small)
                if (small.Object == object)
                    small.Object = nullptr;
        }
    }
    if (InfoWindow)
        for (auto& moon : InfoWindow->Moons)
            if (moon.Object == object)
                moon.Object = nullptr;
}

void GStrategyScreen::AssignIcons()
{
    if (AsteroidButton)
        AsteroidButton->SetSelected(CelestialFilter[4] ? 1 : 0);
    if (CometsButton)
        CometsButton->SetSelected(CelestialFilter[5] ? 1 : 0);
    // Icons are handed out from the first one in node order: with three visible objects, icons 0
    // to 2 are used and 3 to 99 are emptied. An object can thus move to another icon between
    // frames, so use IconOf and don't remember an index. Visible objects beyond the last icon get
    // none.
    int next = 0;
    if (ASystemScene* view = View())
        for (AObjectNode* node = view->FirstNode; node && next < LocationIconCount; node = node->NextNode)
            if (node->Owner && IsVisibleObject(node->Owner))
                Icons[next++]->SetObject(node->Owner);
    for (; next < LocationIconCount; ++next)
        Icons[next]->SetObject(nullptr);
}

void GStrategyScreen::RenderPass1()
{
    if (ASystemScene* view = View())
        view->RefreshNodes();
}

void GStrategyScreen::UpdateScreen(float dt)
{
    if (ViewLocationRequest) {
        if (Selected && TheGameState)
            TheGameState->SetBattle(Selected, 0);
        // The request is cleared even when nothing is selected, so it cannot take effect later on
        // some other selection.
        ViewLocationRequest = false;
    }
    // Starts a change of system: the screen hides first, and AfterHide then switches the view and
    // clears PendingSystem.
    if (PendingSystem)
        Hide();
    if (Drag && TheApp)
        Drag->Test(float(TheApp->MouseX), float(TheApp->MouseY));
    // The icons receive their objects before they update, so none of them draws on last frame's
    // assignment.
    AssignIcons();
    if (OwnItems)
        OwnItems->Fill();
    if (EnemyItems)
        EnemyItems->Fill();
    for (auto& icon : Icons)
        icon->Update(dt);
    // A loop of its own, so that MarkStep runs for no icon until every icon has been updated.
    for (auto& icon : Icons)
        icon->MarkStep();
    ASystemScene* view = View();
    // CloseUp remembers the last state, so each animation starts once per change and not every
    // frame: forwards from 0 to 0.5 on entering a close-up, backwards on leaving it. Losing the
    // view counts as leaving.
    if (view && view->IsCloseUp()) {
        if (!CloseUp) {
            Racs->PlayAnim(0.0f, 0.5f, 0);
            Hatter->PlayAnim(0.0f, 0.5f, 0);
            CloseUp = true;
        }
    } else if (CloseUp) {
        Racs->PlayAnim(0.5f, 0.0f, 0);
        Hatter->PlayAnim(0.5f, 0.0f, 0);
        CloseUp = false;
    }
    if (Cursor && Cursor->Icon)
        Cursor->Icon->SetPicture(0, nullptr);
    if (Selected && Selected->IsKind(KindMovingLocation)) {
        // The command bar shows only while a moving location is selected. HidePending below keeps
        // the delayed hide from being started afresh in every frame until it is done.
        CommandList->Show();
    } else if (CommandList->Shown && !CommandList->HidePending) {
        CommandList->HideAfter(0.2f);
        CommandList->PlayFrames(0.2f, 0.0f);
    }
    if (view) {
        Vec3 angles;
        view->Camera.ViewAngles(angles);
        // The factors are 1024 / (2 pi) and 768 / (2 pi), so the grid shifts by 1024 or 768 for a
        // full turn of the camera; a quarter turn about y gives 256.
        Racs->SetOffset(angles.y * 162.97466f, angles.x * 122.230995f);
    }
}

bool GStrategyScreen::OnInput(uint32_t message, uint64_t wParam, int64_t)
{
    ASystemScene* view = View();
    const float sx = GuiScale(true), sy = GuiScale(false);
    const bool reverse = view && view->ReverseZoom;
    switch (message) {
    case msg::MouseMove: {
        if (ViewFlag(5))
            return false;
        if (!view || !TheApp)
            return true;
        // Picking outside the screen first means that nothing stays picked during a drag; the real
        // position is picked below only when no drag is under way.
        view->PickAt(-1.0f, -1.0f);
        const int32_t buttons = TheApp->MouseButtons;
        // Movement is converted from pixels to GUI units, so a drag turns the camera equally at
        // any resolution: 20 pixels at a scale of 2 count as 10.
        const float dx = float(TheApp->MouseX - TheApp->PrevMouseX) / sx;
        const float dy = float(TheApp->MouseY - TheApp->PrevMouseY) / sy;
        if (!((buttons & 2) && Drag && Drag->Dragging)) {
            view->PickAt(float(TheApp->MouseX), float(TheApp->MouseY));
        } else if (buttons & 1) {
            // With button bit 1 held as well, vertical movement zooms. ReverseZoom flips the sign
            // and makes the step ten times larger: 7 units give 0.2 normally and -2 reversed.
            view->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, dy / (reverse ? -3.5f : 35.0f)});
        } else if (TheApp->KeyModifiers & 0x20000) {
            view->Camera.Dolly(0.5f, dy * 0.015707964f);
        } else {
            // Vertical movement turns about x and horizontal movement about y. The factor is pi /
            // 400, so 100 units make 0.785, an eighth of a turn.
            view->Camera.Orbit(0.5f, Vec3{dy * 0.007853982f, dx * 0.007853982f, 0.0f});
        }
        return true;
    }
    case msg::RButtonDown:
        if (Drag && TheApp) {
            // Each press starts a new measurement from this point, so the mouse has to pass the
            // threshold again before the camera turns.
            Drag->StartX = float(TheApp->MouseX);
            Drag->StartY = float(TheApp->MouseY);
            Drag->Dragging = 0;
        }
        return true;
    case msg::MouseWheel: {
        if (ViewFlag(5) || !view)
            return true;
        // The wheel's step is the signed upper half of the low 32 bits. Without the cast to
        // int16_t a backward notch of -120 would read as 65416. A forward notch of 120 gives -0.6,
        // or 6 with ReverseZoom.
        const float delta = float(int16_t(uint16_t((wParam >> 16) & 0xFFFF)));
        view->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, -delta / (reverse ? -20.0f : 200.0f)});
        return true;
    }
    default: return false;
    }
}

void GStrategyScreen::StartHide()
{
    GcComponent* parts[] = {InfoWindow ? InfoWindow->Window : nullptr,
                            SysInfo ? SysInfo->Info : nullptr,
                            OwnList,
                            EnemyList,
                            SystemListBox,
                            BackButt,
                            EnemyListOrderBox};
    // Parts that were not made are null and are skipped.
    for (GcComponent* c : parts)
        if (c)
            c->PlayFrames(0.2f, 0.0f);
}

void GStrategyScreen::AfterHide()
{
    // Closed here so that the panel is not still open when the screen is shown again.
    if (Navig)
        Navig->Close();
    // The view changes only once the screen is hidden. Clearing PendingSystem afterwards stops
    // UpdateScreen from hiding the screen again when it next shows.
    if (PendingSystem && TheGameState) {
        TheGameState->SetViewTarget(PendingSystem, true, nullptr);
        PendingSystem = nullptr;
    }
}

void GStrategyScreen::AfterShow()
{
    if (!Page)
        return;
    ASystemScene* view = View();
    if (TheGameState && TheGameState->CurrentSystem && view) {
        // A selection without a node in this view, for instance one from another system, is
        // dropped.
        if (Selected && !view->FindByObject(Selected))
            Selected = nullptr;
        ViewLocationRequest = false;
        // Assigned at once, so that the icons do not keep objects from the last time the screen
        // was shown.
        AssignIcons();
    } else {
        // Without a current system and its view there is nothing to lie over, so the screen hides
        // itself again.
        Hide();
    }
}

GScreen* MakeStrategyScreen()
{
    auto* screen = new GStrategyScreen;
    // A screen whose set-up failed (a page or container without its parts, as a modification may ship
    // them) would be shown with items missing: it is not kept, and the mode shows nothing for it.
    if (!screen->Init()) {
        LogPrint("The strategy map's page or containers lack a part: the screen \"system\" is not made");
        // Deleting the screen also clears Current and TheStrategyScreen, which its constructor had
        // already set.
        delete screen;
        return nullptr;
    }
    return screen;
}
