#pragma once
// The star map's object list at the right edge of the screen: a header with the two view buttons and
// the pipe down the right edge, and a panel holding the list. The astro view is a tree of the
// system's natural bodies (planets with their moons folded in, opened with the "+" button); the
// tactical view a flat list of stations, fleets, probes, gates, beacons and anomalies, the player's
// own first. A click selects the object on the whole map, a double click also flies the camera to it.
#include <string>
#include <unordered_map>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSStarMap;
class GuiQuads;
class GuiScrollBar;
class UEntity;
class StarMapObjectList;

class StarMapViewButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(StarMapViewButton, GuiButton)

    StarMapViewButton(GuiWidget* header, GSStarMap* map, int index);
    bool IsActive() override;
    void OnClick() override;

    GSStarMap* mMap = nullptr;
    int mIndex = 0;
};

class StarMapListHeader : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapListHeader, GuiWidget)

    explicit StarMapListHeader(GSStarMap* map);
    void DrawSelf(int layer) override;
    void Refresh() override;

    GSStarMap* mMap = nullptr;
    StarMapViewButton* mAstro = nullptr;
    StarMapViewButton* mTactical = nullptr;
    DTexture* mTextures[4] = {};  // top right, pipe corner, pipe tile, pipe bottom
    GuiQuadList mFrame;
};

class StarMapObjectItem : public GuiListItem {
public:
    StarMapObjectItem(StarMapObjectList* list, GSStarMap* map, UEntity* object, bool own, bool tactical);

    float Height() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;
    int HitTest(GuiPoint p) override;
    void Update(float dt) override;
    void Draw() override;
    void Refresh() override;

    void FindParent();
    // The item's look from its object; false when the object is no longer shown (kind 0 or no icon).
    bool TakeLook();
    bool IsHidden() const { return !mShown; }

    UEntity* mObject = nullptr;
    GSStarMap* mMap = nullptr;
    StarMapObjectList* mOwnerList = nullptr;
    bool mRoot = true;
    int mChildCount = 0;
    StarMapObjectItem* mParentRow = nullptr;
    bool mOwnGroup = false;
    bool mExpanded = false;
    int mLevel = 0;
    int mKind = 0;
    std::string mName;
    DTexture* mIcon = nullptr;
    bool mHasDetails = false;
    GuiRect mIconRect, mNameRect, mTreeRect;
    bool mHoverIcon = false, mHoverTree = false;
    float mExpand = 1.0f;
    int mDirection = 0;
    GuiQuadList mQuads;  // icon, name, details mark, tree button, tree lines, selection grid
    bool mDelete = false;
};

class StarMapObjectList : public GuiList {
public:
    GUI_DECLARE_TYPE(StarMapObjectList, GuiList)

    StarMapObjectList(GuiWidget* panel, GSStarMap* map, const GuiRect& rect);
    using GuiList::Update;  // (beside the list's own Update below)

    void Rebuild();
    void Update();
    void Select(UEntity* object);
    void Expand(StarMapObjectItem* root);
    void Collapse(StarMapObjectItem* root);
    StarMapObjectItem* RowOf(const UEntity* object) const;
    StarMapObjectItem* Row(int index) const;
    bool HitTest(GuiPoint p) override;
    void OnUpdate(float dt, bool before) override;

    // The position of the object's node in the view's node order, -1 when it has none (as of the
    // last update).
    int NodeIndex(const UEntity* object) const;

    GSStarMap* mMap = nullptr;
    UEntity* mPending = nullptr;
    int mCountdown = 0;
    bool mTactical = true;
    std::unordered_map<const UEntity*, int> mNodeIndex;
};

class StarMapObjectPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapObjectPanel, GuiWidget)

    explicit StarMapObjectPanel(GSStarMap* map);
    void OnUpdate(float dt, bool before) override;
    // The panel itself takes no pointer: only its list's rows and its scroll bar do.
    bool HitTest(GuiPoint) override { return false; }

    GSStarMap* mMap = nullptr;
    StarMapObjectList* mList = nullptr;
    GuiScrollBar* mScrollBar = nullptr;
};

// Whether the list shows the astro view (the sort order reads it).
extern bool StarMapListAstro;
// The list's order of two rows (positive: a after b).
int StarMapCompareRows(GuiListItem* a, GuiListItem* b);
