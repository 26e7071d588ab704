// The old galaxy screen "Starmap": one system icon per star of the galaxy view (a copy of the
// desktop's "systemicon" container) with the system's name and, for the pointed star, its
// description; a click points a star, a double click flies to it; the right button turns the galaxy
// and the wheel zooms it.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "astron/views/galaxy_map.h"
#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/screens/strategy_screen.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_text_box.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/window/window_message.h"
#include "script/text/text_table.h"
#include "universe/entities/star_system.h"

namespace {

using strategy::GuiScale;

// Shows and steers the galaxy view through one icon per star marker. Setup loads the page and
// makes the icons, UpdateScreen hands the current markers out to them, and an icon's Update then
// places its copy or hides it. The click handlers receive just the button, so they look their icon
// up in a shared table; a double click leaves a request that the next UpdateScreen carries out.
class GStarmapScreen;

AGalaxyScene* Galaxy() { return TheGameState && TheGameState->Galaxy ? TheGameState->Galaxy->GalaxyScene() : nullptr; }

// One star system's icon on the galaxy map.
class SystemIcon : public GScreenItem {
public:
    explicit SystemIcon(GStarmapScreen* screen) : Screen(screen) { }
    ~SystemIcon() override;
    bool Create();
    void Update(float dt) override;
    void Reset() override { Star = nullptr; }

    GStarmapScreen* Screen;
    AStarMarker* Star = nullptr;
    GcContainer* Clone = nullptr;
    GcButton* Activate = nullptr;
    GcComponent* Icon = nullptr;
    GcComponent* NevKeret = nullptr;
    GcComponent* InfoKeret = nullptr;
    GcEditBox* Name = nullptr;
    GcTextBox* Text = nullptr;
    bool Visible = false;
};

std::unordered_map<const GcComponent*, SystemIcon*>& IconsByButton()
{
    // An icon enters itself once its children are found and its destructor erases it, so a handler
    // finds no entry for a button whose icon is gone.
    static std::unordered_map<const GcComponent*, SystemIcon*> icons;
    return icons;
}

class GStarmapScreen final : public GScreen {
public:
    const char* Name() const override { return "Starmap"; }
    ~GStarmapScreen() override
    {
        // Icon destructors read Screen->Page, so the lists are released here, while the screen is
        // still whole.
        ReleaseListB();
        ReleaseListA();
    }

    bool Setup()
    {
        // The order matters: Create adds the copies to the loaded page and makes one icon for each
        // marker that BuildStars has left in StarNodes.
        LoadPage();
        if (AGalaxyScene* galaxy = Galaxy())
            galaxy->BuildStars();
        return Create();
    }

    bool Create() override
    {
        AGalaxyScene* galaxy = Galaxy();
        if (!galaxy)
            return true;
        for (AStarMarker* star = galaxy->StarNodes.First; star; star = star->NextMarker) {
            auto icon = std::make_unique<SystemIcon>(this);
            if (!icon->Create())
                return false;
            // ListA owns the icon; Icons keeps plain pointers, in marker order, for handing out
            // the stars.
            Icons.push_back(icon.get());
            ListA.push_back(std::move(icon));
        }
        return true;
    }

    void UpdateScreen(float) override
    {
        AGalaxyScene* galaxy = Galaxy();
        // The request is dropped even when no star is pointed, and the icons keep the stars they
        // had for this pass.
        if (ActivateRequested) {
            if (galaxy && galaxy->PointedStar && TheGameState)
                TheGameState->SetViewTarget(galaxy->PointedStar->System, false, nullptr);
            ActivateRequested = false;
            return;
        }
        if (Icons.empty())
            return;
        // With all stars taken back first, icons left over when there are fewer markers than icons
        // have none and hide themselves.
        for (SystemIcon* icon : Icons)
            icon->Star = nullptr;
        size_t i = 0;
        // The index is held to the last icon: with 3 icons and 5 markers, the third, fourth and
        // fifth markers go to the third icon in turn and the fifth stays.
        if (galaxy)
            for (AStarMarker* star = galaxy->StarNodes.First; star; star = star->NextMarker, ++i)
                Icons[std::min(i, Icons.size() - 1)]->Star = star;
    }

    bool OnInput(uint32_t message, uint64_t wParam, int64_t) override
    {
        AGalaxyScene* galaxy = Galaxy();
        const float sx = GuiScale(true), sy = GuiScale(false);
        switch (message) {
        case msg::MouseMove: {
            if (!TheApp || !(TheApp->MouseButtons & 2))
                return false;
            const float dx = float(TheApp->MouseX - TheApp->PrevMouseX);
            const float dy = float(TheApp->MouseY - TheApp->PrevMouseY);
            if (galaxy) {
                // With bit 1 held as well as bit 2, vertical movement goes into the third
                // component. Otherwise both directions turn the view by pi/400 per scaled unit, so
                // a drag of 100 units gives about 0.785.
                if (TheApp->MouseButtons & 1)
                    galaxy->Rotate(Vec3{0.0f, 0.0f, -dy / sy});
                else
                    galaxy->Rotate(Vec3{dy / sy * 0.007853982f, dx / sx * 0.007853982f, 0.0f});
            }
            return true;
        }
        case msg::MouseWheel:
            // The wheel's movement is the signed high word of wParam: 0xFF88 must be read as -120,
            // giving -36, and not as 65416.
            if (galaxy)
                galaxy->Rotate(Vec3{0.0f, 0.0f, float(int16_t(uint16_t((wParam >> 16) & 0xFFFF))) * 0.3f});
            return true;
        case msg::RButtonDown: return true;
        default: return false;
        }
    }

    void AfterHide() override
    {
        for (SystemIcon* icon : Icons)
            icon->Star = nullptr;
    }

    bool Refresh() override
    {
        Hide();
        Show();
        return false;
    }

    bool ActivateRequested = false;
    std::vector<SystemIcon*> Icons;
};

void PointStar(GcComponent* button)
{
    // An icon that has no star at the moment clears the pointed star.
    auto it = IconsByButton().find(button);
    AGalaxyScene* galaxy = Galaxy();
    if (it != IconsByButton().end() && galaxy)
        galaxy->PointedStar = it->second->Star;
}

void ActivateStar(GcComponent* button)
{
    // The star is pointed first because UpdateScreen flies to whatever PointedStar holds by then.
    PointStar(button);
    auto it = IconsByButton().find(button);
    if (it != IconsByButton().end())
        it->second->Screen->ActivateRequested = true;
}

SystemIcon::~SystemIcon()
{
    // After a failed Create there may be no entry under this key; erasing is then without effect.
    IconsByButton().erase(Activate);
    if (Clone) {
        // The copy leaves the page before it is deleted, so the page keeps no pointer to it.
        if (Screen->Page)
            Screen->Page->Remove(Clone);
        delete Clone;
    }
}

bool SystemIcon::Create()
{
    GcContainer* original = TheDesktop ? TheDesktop->FindContainer("systemicon") : nullptr;
    Clone = original ? dynamic_cast<GcContainer*>(original->Clone()) : nullptr;
    if (!Clone)
        return false;
    Activate = dynamic_cast<GcButton*>(Clone->Find("Activate"));
    Icon = Clone->Find("Icon");
    NevKeret = Clone->Find("NevKeret");
    InfoKeret = Clone->Find("InfoKeret");
    Name = dynamic_cast<GcEditBox*>(strategy::FindChild(NevKeret, "Name"));
    Text = dynamic_cast<GcTextBox*>(strategy::FindChild(InfoKeret, "text"));
    // A missing child fails the icon before it is entered in the table; the destructor still frees
    // the copy.
    if (!Activate || !Icon || !NevKeret || !InfoKeret || !Name || !Text)
        return false;
    IconsByButton()[Activate] = this;
    Activate->OnClick = PointStar;
    Activate->OnDoubleClick = ActivateStar;
    InfoKeret->Hide();
    if (Screen->Page)
        Screen->Page->Add(Clone);
    return true;
}

void SystemIcon::Update(float)
{
    // The kind is checked before the cast, since a marker's System may be null or of another kind.
    auto* system =
        Star && Star->System && Star->System->IsKind(KindSystem) ? static_cast<USystem*>(Star->System) : nullptr;
    Visible = system && system->VisibleOnStarmap;
    if (!Visible) {
        Clone->Hide();
        return;
    }
    Clone->Show();
    char name[160];
    std::snprintf(name, sizeof name, "%s system", system->Name());
    Name->SetText(name);
    // Screen position becomes GUI units, less the Icon's offset, so that the Icon's corner and not
    // the copy's lands on the star: 800 at scale 1.25 with an offset of 12 gives 628.
    Clone->MoveTo(Star->ScreenPos.x / GuiScale(true) - Icon->X, Star->ScreenPos.y / GuiScale(false) - Icon->Y);
    AGalaxyScene* galaxy = Galaxy();
    if (galaxy && galaxy->PointedStar == Star) {
        InfoKeret->Show();
        // Negative sizes are raised to 0, as they would wrap to huge values when made unsigned.
        InfoKeret->SetViewport(0, 0, uint32_t(std::max(0, InfoKeret->Width)), uint32_t(std::max(0, InfoKeret->Height)));
        Clone->Z = 100.0f;
        Text->ClearText();
        // Descriptions are stored under ">" and the display name; without an entry the box stays
        // empty.
        const std::string key = std::string(">") + system->DisplayName();
        if (const char* text = TextTable.FindOrNull(key.c_str()))
            Text->WrapText(0, text, 0);
    } else {
        // The delayed hide is asked for once: without the HidePending test each Update would ask
        // again while it is still running.
        if (InfoKeret->Shown && !InfoKeret->HidePending) {
            InfoKeret->HideAfter(0.2f);
            InfoKeret->PlayFrames(0.2f, 0.0f);
        }
        Clone->Z = 0.0f;
    }
}

}  // namespace

GScreen* MakeStarmapScreen()
{
    auto* screen = new GStarmapScreen;
    // The set-up's result is not asked: without its icons the screen stays empty.
    screen->Setup();
    return screen;
}
