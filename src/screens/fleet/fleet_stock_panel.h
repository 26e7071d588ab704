#pragma once
// The stock panel ("Devices") of the fleet screen's slot window: what the fleet has in stock, in device
// mode as device types under collapsible category headers, in squadron mode as squadron types. A row
// is selected to read its information, dragged onto a slot (or double-clicked) to install it; devices
// and squadrons dragged out of the ship onto the panel are removed. The panel shows the ship's resource
// points and the costs of the hull and device repairs, with their buttons.
#include <cstdint>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class FleetSlotWindow;
class FleetStockPanel;
class GuiLabel;
class GuiQuads;
class GuiScrollBar;
class UDeviceType;

// A list of the panel; drops on it count as drops on the panel.
class StockList : public GuiList {
public:
    GUI_DECLARE_TYPE(StockList, GuiList)
    StockList(const char* name, FleetStockPanel* panel, const GuiRect& rect);
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    FleetStockPanel* mPanel = nullptr;
};

// A category header (no type) or a device type of the device list.
class StockDeviceRow : public GuiListItem {
public:
    StockDeviceRow(FleetStockPanel* panel, int category, const UDeviceType* type);
    ~StockDeviceRow() override;
    bool IsHeader() const { return mType == nullptr; }
    float Height() override;
    float FullHeight() const;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    int HitTest(GuiPoint p) override;
    void GetTooltip(GuiPoint p, String& out) override;
    bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                   intptr_t& extra2) override;
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    void OnDropped(GuiWidget* target) override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    // Takes the quantity and the installable flag again.
    void Evaluate();
    bool Affordable() const;
    bool Draggable() const;

    FleetStockPanel* mPanel = nullptr;
    int mCategory = 0;
    uint8_t mExpanded = 1, mInstallable = 1;
    const UDeviceType* mType = nullptr;
    std::string mName;
    int32_t mQuantity = 0, mCost = 0;
    uint8_t mUnfit = 0, mShrinking = 0, mGrowing = 0;
    float mHeight = 0;
    float mQuantityX = 0, mNameX = 0, mCostX = 0;
    GuiQuadList mQuads;
};

class StockSquadronRow : public GuiListItem {
public:
    StockSquadronRow(FleetStockPanel* panel, const UDeviceType* type);
    ~StockSquadronRow() override;
    float Height() override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;
    bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                   intptr_t& extra2) override;
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    void OnDropped(GuiWidget* target) override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    // Blocked: none in stock, too little carrier capacity left, or not affordable.
    void Evaluate();

    FleetStockPanel* mPanel = nullptr;
    const UDeviceType* mType = nullptr;
    std::string mName;
    int32_t mQuantity = 0, mCost = 0, mCarried = 0;
    uint8_t mAllowed = 1, mBlocked = 0;
    float mQuantityX = 0, mNameX = 0, mCostX = 0, mCarriedX = 0;
    DTexture* mPicture = nullptr;
    GuiQuadList mQuads;
};

class FleetRepairButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetRepairButton, GuiButton)
    FleetRepairButton(FleetStockPanel* panel, int index);
    void GetTooltip(GuiPoint p, String& out) override;
    void OnClick() override;
    FleetStockPanel* mPanel = nullptr;
    int mIndex = 0;
};

class FleetStockPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetStockPanel, GuiWidget)
    explicit FleetStockPanel(FleetSlotWindow* window);
    ~FleetStockPanel() override;
    void FillDevices();
    void FillSquadrons();
    void ShowDeviceMode();
    void ShowSquadronMode();
    void SelectDeviceType(const UDeviceType* type);
    void SelectSquadronType(const UDeviceType* type);
    // Marks the device rows the slot cannot take (0 clears every mark and the selection).
    void MarkForSlot(uint32_t slot);
    void CollapseCategory(int category);
    void ExpandCategory(int category);
    // A device or squadron of the type left the ship: the rows take the stock's count again.
    void ReturnToStock(const UDeviceType* type, bool damaged);
    // Every row takes its quantity and state again.
    void EvaluateRows();
    void OnAccepted();
    bool DeviceMode() const;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetTooltip(GuiPoint p, String& out) override;
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;

    FleetSlotWindow* mWindow = nullptr;
    FleetRepairButton* mRepair[2] = {};
    StockList* mDevices = nullptr;
    StockList* mSquadrons = nullptr;
    GuiScrollBar* mDevicesBar = nullptr;
    GuiScrollBar* mSquadronsBar = nullptr;
    GuiLabel* mCaption = nullptr;
    const UDeviceType* mSelectedDevice = nullptr;
    const UDeviceType* mSelectedSquadron = nullptr;
    int32_t mHullCost = 0, mDeviceCost = 0;
    GuiRect mTipPoints, mTipHull, mTipDevices;
    DTexture* mFrameTextures[4] = {};
    GuiQuadList mQuads;
};
