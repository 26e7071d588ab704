#pragma once
// The own ship list in the top-left corner of the tactical HUD: a head row with the four stored-group
// buttons, a sort row (sort key and direction), and a scrolling list of the player's ships with their
// squadrons beneath them; ships that belong to a station hang under the station's row. Once a frame
// the rows are brought in line with the battle and sorted. A row shows its ship's or squadron's
// state, collapses and expands its children and passes the mouse on to the tactical screen.
#include <cstdint>
#include <string>

#include "hud/rows/row_hold.h"
#include "hud/rows/tree_row.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSTactical;
class GuiHPBar;
class GuiQuads;
class GuiScrollBar;
class OwnShipList;
class TDevice;
class TShip;
class TWeapon;
struct WarningEntry;

inline constexpr int RowIcons = tree_row::MaxCraftIcons;
inline constexpr int RowWarnings = 4;

class OwnShipRow : public HudRow {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || HudRow::IsA(id); }

    // A ship row / a squadron row (the ship's launcher), appended to the panel's list.
    OwnShipRow(TShip* ship, OwnShipList* panel);
    OwnShipRow(TShip* ship, TDevice* launcher, OwnShipList* panel);
    ~OwnShipRow() override;

    void SetShip(TShip* ship);
    void SetSquadron(TShip* ship, TDevice* launcher);
    // Clears the row's objects (the list box has taken it out: hidden, a free row reused later, or
    // vacant while the list is held).
    void Release();
    void Collapse();
    void Expand();
    // A child row takes its parent's collapsed state without animating.
    void InheritCollapse();
    void UpdateShip();
    void UpdateSquadron();
    bool Animating() const { return mParent && mCollapseDir != 0; }

    void GetName(String& out) const override;
    void GetAnchorPoint(const char* subPath, GuiPoint& out) override;
    float RowHeight() override;
    float UnfoldedHeight() override;
    HudRow* ParentRow() const override { return mParent; }
    GuiRect ContentRect() const override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    // p from the row's top-left corner, as the list gives it.
    void GetTooltip(GuiPoint p, String& out) override;
    void GetTooltip2(GuiPoint p, String& out) override;
    int HitTest(GuiPoint p) override;
    void Update(float dt) override;
    void Draw() override;
    void Refresh() override;

    TShip* mShip = nullptr;
    OwnShipRow* mParent = nullptr;
    TDevice* mLauncher = nullptr;
    uint8_t mShowAmmo = 0;
    int mCount = 0;
    int mSquadronIndex = 0;
    OwnShipList* mOwnShipList = nullptr;
    int mAmmo = 0;
    int mChildCount = 0;
    GuiRect mBodyRect;
    GuiRect mExpanderRect;
    uint8_t mCollapsed = 0;
    int mCollapseDir = 0;
    float mCollapseFactor = 1.0f;
    uint8_t mExpanderHovered = 0;
    uint8_t mDimmed = 0;
    float mContentRight = 0.0f;  // where the row takes the pointer: its icon, name and bars
    float mTagsRight = 0.0f;  // the right end of the tag and target tag over the icon
    int mWarningCount = 0;
    GuiRect mWarningRects[RowWarnings];
    GuiQuads* mWarningQuads[RowWarnings] = {};
    const WarningEntry* mWarnings[RowWarnings] = {};
    GuiQuads* mIconQuads[RowIcons] = {};
    GuiQuads* mNameQuads = nullptr;
    GuiQuads* mGridQuads = nullptr;
    GuiQuads* mTagQuads = nullptr;
    GuiQuads* mTargetQuads = nullptr;
    GuiQuads* mAmmoQuads = nullptr;
    GuiQuads* mLineQuads = nullptr;
    GuiQuads* mExpanderQuads = nullptr;
    GuiHPBar* mShieldBar = nullptr;
    GuiHPBar* mHealthBars[RowIcons] = {};
    DTexture* mIcon = nullptr;
    std::string mName;
    uint32_t mNameColour = 0xFFFFFFFF;
    float mHealth[RowIcons] = {1, 1, 1, 1, 1};
    float mShield = -1.0f;
    std::string mTag;
    std::string mTargetTag;
    uint8_t mIsShip = 1;

private:
    void Create();
    GSTactical* Screen() const;
};

class OwnShipListBox : public GuiList {
public:
    GUI_DECLARE_TYPE(OwnShipListBox, GuiList)
    OwnShipListBox(OwnShipList* owner, const GuiRect& rect);

    OwnShipRow* Row(int index) const { return static_cast<OwnShipRow*>(Item(index)); }
    OwnShipRow* FindShipRow(const TShip* ship) const;
    OwnShipRow* FindSquadronRow(const TDevice* launcher) const;
    OwnShipRow* AcquireShipRow(TShip* ship);
    OwnShipRow* AcquireSquadronRow(TShip* ship, TDevice* launcher);
    // Take the ship's rows / the launcher's row out of the list.
    void ForgetShip(const TShip* ship);
    void ForgetSquadron(const TDevice* launcher);
    // Takes the row out (hidden, or vacant while the list is held) and clears its objects.
    void TakeOut(OwnShipRow* row);
    // Scrolls the row into view, unless the pointer rests on the list (its rows then hold still).
    void ShowRow(OwnShipRow* row);
    TShip* FirstShip() const;
    void CollapseAll();
    void ExpandAll();

    OwnShipList* mOwner = nullptr;
    // The rows hold still while the pointer rests on the list (see RowHold).
    RowHold mHold;
};

// The order of the rows: shown before hidden, then as their ships compare, a ship's squadrons right
// after it in device order and a station's ships right after the station.
int OwnShipRowCompare(GuiListItem* a, GuiListItem* b);
// Two ships by the list's sort key (OSLSort) and direction, ships of the local player first in a
// network game.
int OwnShipCompareShips(TShip* a, TShip* b);

class OwnShipSortButton : public GuiClickable {
public:
    GUI_DECLARE_TYPE(OwnShipSortButton, GuiClickable)
    OwnShipSortButton(OwnShipList* panel, const GuiRect& rect);
    ~OwnShipSortButton() override;
    void OnClick() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void OnVisualStateChanged(int, int) override { MarkDirty(); }

    GuiQuadList mQuads;
    GuiQuads* mCaption = nullptr;
    DTexture* mTextures[3] = {};
};

class OwnShipSortDirButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(OwnShipSortDirButton, GuiButton)
    OwnShipSortDirButton(OwnShipList* panel, const GuiRect& rect);
    void InitStates() override;
    void OnClick() override;
    bool IsActive() override;
    void OnUpdate(float dt, bool before) override;
};

class GroupButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(GroupButton, GuiButton)
    GroupButton(OwnShipList* panel, int index, const GuiRect& rect);
    void InitStates() override;
    void OnClick() override;
    bool IsActive() override;
    void OnUpdate(float dt, bool before) override;
    void CentreCaption(const String& caption, GuiPoint& out) override;

    OwnShipList* mPanel = nullptr;
    int mIndex = 0;
};

class OwnShipList : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OwnShipList, GuiWidget)
    explicit OwnShipList(GSTactical* screen);
    ~OwnShipList() override;

    // Brings the rows in line with the battle and sorts them.
    void SyncRows();
    void AddSquadronRows(OwnShipRow* shipRow);
    TShip* FindShipByNumber(int number) const;
    void GetAnchor(const char* name, GuiPoint& out) override;
    bool HitTest(GuiPoint) override { return false; }
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSTactical* mScreen = nullptr;
    GroupButton* mGroupButtons[4] = {};
    OwnShipSortButton* mSortButton = nullptr;
    OwnShipSortDirButton* mSortDirButton = nullptr;
    OwnShipListBox* mListBox = nullptr;
    GuiScrollBar* mScrollBar = nullptr;
    std::string mGroupCaption;
    GuiQuadList mMarginQuads;
    GuiQuadList mGroupBarQuads;
    GuiQuadList mSortBarQuads;
    GuiQuadList mEndQuads;
    GuiQuads* mGroupCaptionQuads = nullptr;
    GuiRect mEndRect;

private:
    float FixedHeight() const;
};
