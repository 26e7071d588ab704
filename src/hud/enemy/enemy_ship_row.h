#pragma once
// EnemyShipRow: a row of the enemy ship list. A ship row shows one foreign ship as far as the
// player's race knows it (class icon or the unknown-ship icon, name, tag, hull and shield bars,
// distance, warning icons); a squadron row one launcher of such a ship (its number, a craft icon with
// a health bar per craft group, the tag of its target); a gate row one gate of the battle. Squadron
// rows and the ships of an owner station hang below their parent row, which folds them away. The
// rows turn hovering and clicks into the tactical screen's hover, target and order calls.
#include <cstdint>
#include <string>

#include "hud/rows/row_hold.h"
#include "hud/rows/tree_row.h"
#include "newgui/controls/list/gui_list.h"

class cScriptObject;
class DTexture;
class EnemyShipListBox;
class GuiHPBar;
class GuiQuads;
class TGate;
class TShip;
class TWeapon;
struct WarningEntry;

class EnemyShipRow : public HudRow {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || HudRow::IsA(id); }

    static constexpr int KindShip = 0, KindSquadron = 1, KindGate = 2;
    static constexpr int MaxCraftIcons = tree_row::MaxCraftIcons;
    static constexpr int MaxWarnings = 4;

    EnemyShipRow(EnemyShipListBox* box, int kind);
    ~EnemyShipRow() override;

    // Takes the object (ship rows: the ship; squadron rows: the ship and its launcher; gate rows: the
    // gate) as a fresh row would.
    void Init(TShip* ship, TWeapon* launcher, TGate* gate);
    // A new parent row: the row takes over its collapse state.
    void SetParent(EnemyShipRow* parent);
    void Collapse();
    void Expand();
    // Whether the ship is detected / detected and identified by the player's race.
    bool Detected() const;
    bool Identified() const;

    void GetName(String& out) const override;
    void GetAnchorPoint(const char* subPath, GuiPoint& out) override;
    float RowHeight() override;
    float UnfoldedHeight() override;
    HudRow* ParentRow() const override { return mParent; }
    GuiRect ContentRect() const override;
    int HitTest(GuiPoint p) override;
    void OnMouseEnter() override;
    // What the pointer on the row hovers (and a right click orders against): the ship while the
    // player's race detects it, else the marker the race keeps where it saw the ship last; the gate;
    // the squadron's launcher; none for a row left empty or a ship out of sight without a marker.
    cScriptObject* HoverTarget() const;
    // The ship row's ship while the player's race detects it, else the race's marker of it, or none.
    TShip* SightedShip() const;
    void OnMouseLeave() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnPress(uint32_t code, int modifiers) override;
    void OnDoubleClick(uint32_t code, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;
    void GetTooltip2(GuiPoint p, String& out) override;
    void Update(float dt) override;
    void Draw() override;
    void Refresh() override;

    int mKind;
    TShip* mShip = nullptr;
    TGate* mGate = nullptr;
    EnemyShipRow* mParent = nullptr;
    TWeapon* mLauncher = nullptr;
    uint8_t mBomberKind = 0;
    uint8_t mWreck = 0;
    int mSquadronCount = 0;
    int mSquadronIndex = 0;
    EnemyShipListBox* mListBox;
    int mDistance = -1;
    int mChildCount = 0;
    uint8_t mKnown = 0;
    GuiRect mIconRect, mExpanderRect;
    uint8_t mCollapsed = 0;
    int mCollapseDir = 0;
    float mCollapseFactor = 1.0f;
    uint8_t mExpanderHovered = 0;
    float mContentLeft = 0;
    int mWarningCount = 0;
    GuiRect mWarningRects[MaxWarnings];
    GuiQuads* mWarningQuads[MaxWarnings] = {};
    const WarningEntry* mWarnings[MaxWarnings] = {};
    DTexture* mIcon = nullptr;
    int mCraftGroups = 0;  // squadron rows: the craft groups shown (at most five)
    std::string mName;
    uint32_t mNameColour = 0xFF7F7F7F;
    float mHealth[MaxCraftIcons] = {1, 1, 1, 1, 1};
    float mShield = -1.0f;
    uint8_t mClassed = 0;  // the ship has a class (its hull bar is shown)
    uint8_t mHasShieldDevice = 0;
    std::string mTag, mTargetTag;
    // A vacant row keeps the place of the ship (and squadron) it showed until the pointer leaves the
    // list: the ship takes it again when the player's race sees it again, and the race's marker of
    // where it last saw the ship stands in it meanwhile. Only the addresses are compared; the list
    // lets go of them when the ship or the launcher leaves the battle.
    const TShip* mPlaceOf = nullptr;
    const TWeapon* mPlaceOfLauncher = nullptr;

private:
    void UpdateShip();
    void UpdateSquadron();
    void UpdateGate();
    // The distance from the selection's reference ship, in thousands, or -1 with an empty selection.
    int DistanceTo(const struct Vec3& position) const;
    void BuildTreeLines(float iconMiddle);
    void BuildShipOrGate();
    void BuildSquadron();
    bool IsHudTarget() const;

    GuiQuads* mIconQuads[MaxCraftIcons] = {};
    GuiQuads* mNameQuads = nullptr;
    GuiQuads* mGrid = nullptr;
    GuiQuads* mTagQuads = nullptr;
    GuiQuads* mDistanceQuads = nullptr;
    GuiQuads* mTreeLines = nullptr;
    GuiQuads* mExpander = nullptr;
    GuiHPBar* mShieldBar = nullptr;
    GuiHPBar* mHealthBars[MaxCraftIcons] = {};
};
