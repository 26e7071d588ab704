#pragma once
// EnemyShipList: the panel at the right edge of the tactical screen ("ESL") that lists what the
// player's race knows of the other sides: the foreign ships it has detected, the squadrons of those it
// has identified (and of undetected ships whose squadrons are out), and the battle's gates. It keeps
// the rows in step with the battle once a frame, sorts them by relation and by the key the player
// picks, grows with its rows up to a limit and scrolls beyond it, and carries the buttons that show
// the enemy ship panel and its devices panel.
#include <cstdint>

#include "hud/rows/row_hold.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"

class DTexture;
class EnemyShipList;
class EnemyShipRow;
class GSTactical;
class GuiQuads;
class GuiScrollBar;
class TGate;
class TShip;
class TWeapon;

class EnemyShipListBox : public GuiList {
public:
    GUI_DECLARE_TYPE(EnemyShipListBox, GuiList)

    EnemyShipListBox(EnemyShipList* panel, const GuiRect& rect);

    // The shown row of the object, or none.
    EnemyShipRow* FindShipRow(const TShip* ship) const;
    EnemyShipRow* FindGateRow(const TGate* gate) const;
    EnemyShipRow* FindSquadronRow(const TWeapon* launcher) const;
    // The shown row of the object; else the first hidden row of that kind, made the object's; else a
    // new row. The row is shown.
    EnemyShipRow* AcquireShipRow(TShip* ship);
    EnemyShipRow* AcquireSquadronRow(TShip* ship, TWeapon* launcher);
    EnemyShipRow* AcquireGateRow(TGate* gate);
    // Takes every shown row of the ship (its own and its squadrons') out of the list.
    void ForgetShip(const TShip* ship);
    // Takes the squadron row of the launcher out and lowers its parent's squadron count.
    void ForgetSquadron(const TWeapon* launcher);
    void ForgetSquadrons(const TShip* ship);
    // Takes the gate's row out (a gate that closes).
    void ForgetGate(const TGate* gate);
    // Lets go of the places kept for a ship or a launcher that leaves the battle.
    void ForgetPlaceOf(const void* object);
    // Scrolls the row into view, unless the pointer rests on the list (its rows then hold still).
    void ShowRow(EnemyShipRow* row);

    EnemyShipList* mPanel;
    // The rows hold still while the pointer rests on the list (see RowHold).
    RowHold mHold;

private:
    EnemyShipRow* Acquire(int kind, TShip* ship, TWeapon* launcher, TGate* gate);
    // While the list is held: the vacant row that keeps the place of the ship or the squadron (a ship
    // row also that of the ship whose marker of the player's race this ship is), or the row that shows
    // the ship's marker; else none.
    EnemyShipRow* KeptPlace(int kind, const TShip* ship, const TWeapon* launcher) const;
    // Hides the row, or leaves it vacant while the list is held; it lets go of its objects.
    void TakeOut(EnemyShipRow* row);
};

// The Info (kind 1) and Devices (kind 0) buttons: they show or hide the enemy ship panel and the
// enemy ship devices panel.
class EnemyListToggleButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnemyListToggleButton, GuiButton)

    EnemyListToggleButton(EnemyShipList* panel, int kind);
    bool IsActive() override;
    void OnClick() override;
    void GetAnchor(const char* name, GuiPoint& out) override;

    EnemyShipList* mPanel;
    int mKind;
};

// The sort key button: its caption names the key; a click takes the next key.
class EnemySortButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnemySortButton, GuiButton)

    explicit EnemySortButton(EnemyShipList* panel);
    ~EnemySortButton() override;
    void OnClick() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    int mShownKey = -1;
    GuiQuads* mKeyCaption = nullptr;
};

// The sort direction button: the arrow points down while the order is descending.
class EnemySortDirButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnemySortDirButton, GuiButton)

    explicit EnemySortDirButton(EnemyShipList* panel);
    bool IsActive() override;
    void OnClick() override;
    void OnUpdate(float dt, bool before) override;
};

class EnemyShipList : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnemyShipList, GuiWidget)

    static constexpr float ListTop = 37.0f;
    static constexpr float MinHeight = 100.0f;

    explicit EnemyShipList(GSTactical* screen);
    ~EnemyShipList() override;

    // Brings the rows in step with the battle and sorts them.
    void SyncRows();
    void CollapseAll();
    void ExpandAll();

    void OnUpdate(float dt, bool before) override;
    void Layout() override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    bool HitTest(GuiPoint) override { return false; }
    void GetAnchor(const char* name, GuiPoint& out) override;

    GSTactical* mScreen;
    EnemyListToggleButton* mInfoButton = nullptr;
    EnemyListToggleButton* mDevicesButton = nullptr;
    EnemySortButton* mSortButton = nullptr;
    EnemySortDirButton* mSortDirButton = nullptr;
    EnemyShipListBox* mList = nullptr;
    GuiScrollBar* mScrollBar = nullptr;
    float mListBottom = 0, mFooterBottom = 0;

private:
    // Hides the rows whose ship, launcher or gate is no longer in the battle (only their addresses
    // are compared: the objects may be gone).
    void ForgetVanished();
    void AddDetectedShip(TShip* ship);
    // While the list is held, the hover follows what the row under the pointer shows.
    void FollowRowUnderPointer();
    void AddSquadronRows(EnemyShipRow* row, bool flying);
    // Places the panel at the screen's right edge, its buttons, the list and its scroll bar.
    void Place(float height);

    enum { MarginTop, MarginTile, MarginBottom, BtnsBkg, SortBkg, ShipListEndLeft, TextureCount };
    DTexture* mTextures[TextureCount] = {};
    GuiQuads* mMarginQuads[3] = {};
    GuiQuads* mButtonsBkgQuad = nullptr;
    GuiQuads* mSortBkgQuad = nullptr;
    GuiQuads* mEndQuad = nullptr;
    GuiQuads* mEndLine = nullptr;
};

// The order of the rows: shown before hidden, ships and squadrons before gates, then by relation to
// the player's race (hostile first), the sort key and direction, and the names.
int EnemyShipRowCompare(GuiListItem* a, GuiListItem* b);
int EnemyCompareShips(const TShip* a, const TShip* b);
// 1 hostile, 2 unknown or neutral, 3 friendly: the player's race's view of the ship's race.
int EnemyRelationRank(const TShip* ship);
