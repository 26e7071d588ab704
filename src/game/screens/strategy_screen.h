#pragma once
// GStrategyScreen: the old GUI's strategy map "system", a screen over the star-system view with an
// icon on every visible location, the lists of the player's and of the other objects, a navigation
// panel and an information window for a location, shortcuts to the other star systems, a command
// bar and a cursor marker; the mouse turns and zooms the view's camera. The game state builds it at
// start and keeps it; the mode switch shows it only while the game's start-up is incomplete.
//
// Its items copy predefined containers of the desktop or use components of the screen's page found
// by name; an item whose component is missing fails its set-up, and with it the screen's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/math/color.h"
#include "game/screens/gscreen.h"
#include "gui/mouse_cursor.h"
#include "universe/universe.h"

class ASystemScene;
class AObjectNode;
class DTexture;
class GcButton;
class GcComponent;
class GcDesktop;
class DMesh;
class GcContainer;
class GcEditBox;
class GcGrid;
class GcIcon;
class GcLine;
class GcRect;
class GcScrollContainer;
class GcTextBox;
class UEntity;
class GStrategyScreen;

namespace strategy {

inline constexpr int LocationIconCount = 100;
inline constexpr int ListEntryCount = 30;
inline constexpr int NavigEntryCount = 20;
inline constexpr int SmallEntryCount = 3;
inline constexpr int MoonIconCount = 8;
inline constexpr int GroupEntryCount = 10;
inline constexpr int ShortcutCount = 12;
inline constexpr int CommandCount = 5;
inline constexpr int LargeIconCount = 16;
inline constexpr int SmallIconCount = 37;

// The enemy list's orders.
enum ListOrder : int32_t { OrderNormal = 0, OrderHierarchy = 1 };

// A component named inside a copy or a panel: a direct child of a container, or of a window's client
// area; none when missing.
GcComponent* FindChild(GcComponent* parent, const char* name);
// An object's icon category (a location's label index; 0 for other objects).
int32_t IconCategory(const UEntity* object);
// An object's map colour: the default colour of its owner's relation to the player's race.
struct Rgba {
    float c[4] = {1, 1, 1, 1};
};
Rgba ObjectColor(const UEntity* object);
// Entry n of the default colour table.
ColorF DefaultColor(int n);
// The device's horizontal or vertical GUI scale (1 without a device).
float GuiScale(bool horizontal);
// A star-system view node shown on screen: no node counts as shown.
bool NodeShown(const AObjectNode* node);
// Visible on the map: a location that is not hidden and is detected; any other object.
bool IsVisibleObject(const UEntity* object);

// How many components the items' buttons have actions kept for (every item forgets its buttons when
// it goes).
size_t BoundComponentCount();

// The base of the screen's items: its screen, its index and whether it shows.
class Item : public GScreenItem {
public:
    Item(GStrategyScreen* screen, int32_t index) : Screen(screen), Index(index) { }
    virtual bool Create() = 0;
    GStrategyScreen* Screen;
    int32_t Index;
    bool Visible = false;
};

// A copy of a predefined container, owned by the item and added to a page or a container.
struct Copy {
    GcContainer* Root = nullptr;
    GcComponent* AddedTo = nullptr;  // the container it was added to; none: the screen's page
    bool OnPage = false;
    // Clones the desktop's container of that name; false without one.
    bool Make(const char* name);
    void AddToPage(GStrategyScreen* screen);
    void AddTo(GcComponent* container);
    void Release(GStrategyScreen* screen);
};

class LocIconItem : public Item {
public:
    using Item::Item;
    ~LocIconItem() override;
    bool Create() override;
    void Update(float dt) override;
    void Reset() override { SetObject(nullptr); }
    void MarkStep();
    void SetObject(UEntity* object);

    Copy C;
    GcButton* Activate = nullptr;
    GcIcon* Icon = nullptr;
    GcComponent* Marks[9] = {};
    GcComponent* SelectIcon = nullptr;
    UEntity* Object = nullptr;
    AObjectNode* Node = nullptr;
    float ScreenX = 0.0f, ScreenY = 0.0f;
    bool NoObject = true;
};

class LocListEntry : public Item {
public:
    LocListEntry(GStrategyScreen* screen, int32_t index, bool own) : Item(screen, index), Own(own) { }
    ~LocListEntry() override;
    bool Create() override { return false; }
    bool CreateOn(GcContainer* container);
    void Update(float dt) override;
    void Reset() override;

    bool Own;
    Copy C;
    GcButton* Activate = nullptr;
    GcEditBox* Name = nullptr;
    GcComponent* Info = nullptr;
    GcIcon* Icon = nullptr;
    GcComponent* UlvaxIcon = nullptr;
    GcComponent* Mesh = nullptr;
    UEntity* Object = nullptr;
};

class LocList : public Item {
public:
    LocList(GStrategyScreen* screen, bool own) : Item(screen, own ? 0 : 1), Own(own) { }
    bool Create() override;
    void Update(float dt) override;
    void Reset() override;
    void Fill();
    void Forget(const UEntity* object);

    bool Own;
    GcScrollContainer* Container = nullptr;
    std::vector<std::unique_ptr<LocListEntry>> Entries;
    int32_t Order = OrderNormal;
};

class NavigSmallEntry {
public:
    bool Create(GcComponent* parent, int32_t index);
    void Update();
    ~NavigSmallEntry();
    Copy C;
    GcComponent* Parent = nullptr;
    GcIcon* Icon = nullptr;
    GcButton* Activate = nullptr;
    UEntity* Object = nullptr;
    GStrategyScreen* Screen = nullptr;
};

class NavigEntry {
public:
    bool Create(GStrategyScreen* screen, GcComponent* panel, int32_t index);
    void Update();
    ~NavigEntry();
    Copy C;
    GcComponent* Panel = nullptr;
    GcComponent* Mesh = nullptr;
    GcIcon* Icon = nullptr;
    GcButton* Activate = nullptr;
    NavigSmallEntry Small[SmallEntryCount];
    UEntity* Object = nullptr;
    GStrategyScreen* Screen = nullptr;
};

class NavigPanel : public Item {
public:
    using Item::Item;
    ~NavigPanel() override;
    bool Create() override;
    void Update(float dt) override;
    void ShowAt(UEntity* object);
    void Close();

    GcComponent* Keret = nullptr;  // "NavigKeret"
    GcComponent* PlanetMesh = nullptr;
    GcEditBox* Name = nullptr;
    GcButton* MainButt = nullptr;
    std::unique_ptr<NavigEntry> Entries[NavigEntryCount];
    UEntity* Object = nullptr;
    bool Open = false;
};

class LocInfoWindow : public Item {
public:
    using Item::Item;
    ~LocInfoWindow() override;
    bool Create() override;
    void Update(float dt) override;

    GcComponent* Window = nullptr;  // "LocInfoWindow"
    GcEditBox* Name = nullptr;
    GcTextBox* LocationInfo = nullptr;
    GcIcon* IconComp = nullptr;
    GcButton* View = nullptr;
    GcComponent* Info = nullptr;
    GcComponent* MoveInfo = nullptr;
    GcComponent* MoveInfoText = nullptr;
    GcButton* AlsoView = nullptr;
    GcComponent* IconKeret = nullptr;
    GcComponent* Mesh = nullptr;
    GcComponent* Type = nullptr;
    GcComponent* Buttons = nullptr;
    GcComponent* Button[3] = {};
    struct Moon {
        Copy C;
        GcButton* Activate = nullptr;
        GcComponent* Mesh = nullptr;
        GcEditBox* Name = nullptr;
        UEntity* Object = nullptr;
    } Moons[MoonIconCount];
    struct Group {
        Copy C;
        GcIcon* Icon = nullptr;
        GcEditBox* Amount = nullptr;
        int32_t Value = 0;
    } Groups[GroupEntryCount];
    UEntity* Object = nullptr;
};

class SystemShortcut {
public:
    bool Create(GStrategyScreen* screen, GcComponent* list, int32_t index);
    void Update();
    ~SystemShortcut();
    Copy C;
    GcComponent* List = nullptr;
    GcButton* Activate = nullptr;
    GcIcon* Icon = nullptr;
    GcComponent* UlvaxIcon = nullptr;
    GcEditBox* Name = nullptr;
    GcComponent* Feny = nullptr;
    GcComponent* Hatter = nullptr;
    GcLine* Keret = nullptr;
    UEntity* System = nullptr;
    bool Marked = false;
    GStrategyScreen* Screen = nullptr;
};

class SystemList : public Item {
public:
    using Item::Item;
    bool Create() override;
    void Update(float dt) override;
    GcComponent* List = nullptr;  // "SystemList"
    std::unique_ptr<SystemShortcut> Shortcuts[ShortcutCount];
};

class CommandEntry : public Item {
public:
    using Item::Item;
    ~CommandEntry() override;
    bool Create() override;
    void Update(float dt) override;
    Copy C;
    GcComponent* List = nullptr;
    GcButton* Activate = nullptr;
    GcIcon* Icon = nullptr;
    GcComponent* Title = nullptr;
    GcComponent* Hatter = nullptr;
};

class EnemyListOrder : public Item {
public:
    using Item::Item;
    ~EnemyListOrder() override;
    bool Create() override;
    void Update(float dt) override;
    GcButton* Button = nullptr;
    GcEditBox* Caption = nullptr;
};

class CursorMarker : public Item {
public:
    using Item::Item;
    ~CursorMarker() override;
    bool Create() override;
    void Update(float dt) override;
    Copy C;
    GcIcon* Icon = nullptr;
};

class SystemInfo : public Item {
public:
    using Item::Item;
    bool Create() override;
    void Update(float dt) override;
    GcComponent* Info = nullptr;  // "SystemInfo"
};

}  // namespace strategy

class GStrategyScreen : public GScreen, public StrategyScreenLink {
public:
    GStrategyScreen();
    ~GStrategyScreen() override;
    const char* Name() const override { return "system"; }

    // Loads the page, finds its named components, sets their handlers, loads the icon tables and
    // builds the items; false when a component or an item's is missing.
    bool Init();
    bool Create() override;
    bool OnInput(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void StartHide() override;
    void AfterShow() override;
    void AfterHide() override;
    void UpdateScreen(float dt) override;
    // Before the GUI draws: the star-system view places its nodes with this frame's camera.
    void RenderPass1() override;
    // An entity is being destroyed: the screen lets go of it.
    void ForgetObject(UEntity* object) override;

    GcDesktop* Desktop() const;
    // The star-system view the screen lies over (none without one).
    ASystemScene* View() const;
    void Select(UEntity* object);
    void Focus(UEntity* object);
    DTexture* LargeIcon(int32_t category) const;
    DTexture* SmallIcon(int32_t index) const;
    // The icon that shows an object (none).
    strategy::LocIconItem* IconOf(const UEntity* object) const;
    bool ViewFlag(int index) const;
    void AssignIcons();

    UEntity* Selected = nullptr;
    bool ViewLocationRequest = false;
    uint8_t CelestialFilter[6] = {};
    GcComponent* EnemyListOrderBox = nullptr;  // "CEnemyListOrder"
    GcButton* BackActivate = nullptr;
    GcButton* CometsButton = nullptr;
    GcButton* AsteroidButton = nullptr;
    GcComponent* CometsCaption = nullptr;
    GcComponent* AsteroidCaption = nullptr;
    GcRect* CometsBackground = nullptr;
    GcRect* AsteroidBackground = nullptr;
    GcComponent* SystemListBox = nullptr;
    GcComponent* BackButt = nullptr;
    GcScrollContainer* OwnList = nullptr;
    GcScrollContainer* EnemyList = nullptr;
    GcGrid* Racs = nullptr;
    GcComponent* Hatter = nullptr;
    GcComponent* CommandList = nullptr;

    strategy::LocInfoWindow* InfoWindow = nullptr;
    strategy::LocList* OwnItems = nullptr;
    strategy::LocList* EnemyItems = nullptr;
    std::unique_ptr<strategy::LocIconItem> Icons[strategy::LocationIconCount];
    strategy::SystemList* Systems = nullptr;
    strategy::CursorMarker* Cursor = nullptr;
    strategy::NavigPanel* Navig = nullptr;
    strategy::SystemInfo* SysInfo = nullptr;

    UEntity* PendingSystem = nullptr;
    std::array<DTexture*, strategy::LargeIconCount> Large{};
    std::array<DTexture*, strategy::SmallIconCount> Small{};
    bool CloseUp = false;
    std::unique_ptr<DragTracker> Drag;

    // The screen that lives now (the screen's buttons reach it through their handlers).
    static GStrategyScreen* Current;
    // The sphere section the screen makes for its mesh views (none without a device).
    static DMesh* Sphere;

    // The comets' (5) or asteroids' (4) filter entry turns over, with its caption and background.
    void ToggleFilter(int entry);

private:
    template <typename T> T* AddItem(std::unique_ptr<T> item);
};

// Made by the game state with the other mode screens: the strategy map "system" and the old galaxy
// screen "Starmap" (with its icons for the galaxy view's stars).
GScreen* MakeStrategyScreen();
GScreen* MakeStarmapScreen();
