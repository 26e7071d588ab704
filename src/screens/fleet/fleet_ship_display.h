#pragma once
// The upper right of the fleet screen: the ship display "ShipDisp" with a live 3-D view of the current
// ship over a grid, its name and type, blinking markers on the slot the refit widgets point at, the two
// page buttons, and the info panel "DevInfo", a scrolling list that describes the ship (its text) or
// one device type (picture, statistics and text).
#include <cstdint>
#include <memory>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSFleet;
class GuiLabel;
class GuiQuads;
class GuiScrollBar;
class TSceneView;
class UDeviceType;
class UShip;

// One element of the info list: 0 a name, 1 a marked-up text, 2 a picture, 3 a label and a text value,
// 4 a label and six boxes for a number 0 to 6.
class FleetInfoElement : public GuiListItem {
public:
    FleetInfoElement(int kind, float spacing, std::string text, std::string value = {}, float number = 0,
                     DTexture* picture = nullptr);
    ~FleetInfoElement() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    int mKind = 0;
    float mSpacing = 0;
    std::string mText, mValue;
    int mNumber = 0;
    DTexture* mPicture = nullptr;
    float mHeight = 10;
    GuiQuadList mQuads;
};

class FleetDeviceInfo : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetDeviceInfo, GuiWidget)
    FleetDeviceInfo(GuiWidget* parent, const GuiRect& rect);
    ~FleetDeviceInfo() override;
    // Nothing happens when the ship or type is already shown, so the list keeps its scroll position.
    void ShowShip(UShip* ship);
    void ShowDevice(const UDeviceType* type);
    void Layout() override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    UShip* mShownShip = nullptr;
    const UDeviceType* mShownType = nullptr;
    GuiLabel* mTitle = nullptr;
    GuiList* mList = nullptr;
    GuiScrollBar* mBar = nullptr;
    std::string mShipTitle, mDeviceTitle;
    GuiQuads* mFill = nullptr;
    GuiQuads* mOutline = nullptr;
};

// The picture name of a device type: the first entry of the model table whose kind flag the type
// carries, for a type of a human civilization; else "ByCiv\<civilization>_<category>".
std::string DevicePictureName(const UDeviceType* type);

class FleetPageButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetPageButton, GuiButton)
    FleetPageButton(GSFleet* screen, GuiWidget* parent, int index, GuiPoint position);
    bool IsActive() override;
    void OnClick() override;
    GSFleet* mScreen = nullptr;
    int mIndex = 0;
};

class FleetShipDisplay : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetShipDisplay, GuiWidget)
    explicit FleetShipDisplay(GSFleet* screen);
    ~FleetShipDisplay() override;
    // The screen's current ship: name and type lines, its information, the 3-D view.
    void ShowShip();
    void ShowShipInfo();
    // The 3-D view takes the ship's devices again (after a refit change).
    void RebuildView();
    // The 3-D view lets go of the ship (before devices it shows may be deleted).
    void ReleaseView();
    // Marks the ship's device slot (0 none) and turns it toward the viewer.
    void Highlight(uint32_t slot);
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;

    GSFleet* mScreen = nullptr;
    FleetDeviceInfo* mInfo = nullptr;
    FleetPageButton* mPageButtons[2] = {};
    std::unique_ptr<TSceneView> mView;
    GuiRect mViewport;
    DTexture* mSlotSpot = nullptr;
    DTexture* mPageBacking = nullptr;
    GuiQuads* mGrid = nullptr;
    GuiQuads* mOutline = nullptr;
    GuiQuads* mGradient = nullptr;
    GuiQuads* mNameText = nullptr;
    GuiQuads* mTypeText = nullptr;
    GuiQuadList mMarkers;
    GuiQuads* mBacking = nullptr;
    GuiPoint mBackingPos;
    std::string mNameLine, mTypeLine;
    uint32_t mMarkedSlot = 0;
    float mBlinkPhase = 0, mBlink = 1.0f;
};
