#pragma once
// FleetSlotWindow ("SC"): the configuration page of the fleet screen. It holds the stock panel on the
// left and the slot panel on the right and carries the refit of the current ship (FleetRefit): every
// change of the ship's devices goes through its operations, which keep the panels, the ship display,
// the unit cards and the Accept and Undo buttons in step. It also draws the label of a dragged item.
#include <cstdint>
#include <string>

#include "newgui/render/gui_quad_list.h"
#include "newgui/widget/gui_widget.h"
#include "screens/fleet/fleet_refit.h"
#include "screens/fleet/fleet_rules.h"

class DTexture;
class FleetSlotPanel;
class FleetStockPanel;
class GSFleet;
class GuiQuads;
class UDevice;
class UDeviceType;

class FleetSlotWindow : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetSlotWindow, GuiWidget)
    explicit FleetSlotWindow(GSFleet* screen);
    ~FleetSlotWindow() override;

    // The category captions and icons, by category row.
    void LoadCategories();
    // Makes the stock panel and the slot panel on the first layout.
    void Layout() override;
    // 0 devices, 1 squadrons.
    void SetMode(int mode);
    // (Re)opens on the screen's current ship and takes the snapshot.
    void OpenShip();
    // Like Open without the snapshot and without clearing the changed flag.
    void RefreshRefit();
    void MarkChanged();

    // The operations; each false when refused (nothing changed then).
    bool InstallDevice(const UDeviceType* type, uint32_t slot);
    bool InstallSquadron(const UDeviceType* type);
    bool RemoveDevice(uint32_t slot);
    bool RemoveSquadron(UDevice* device);
    bool RepairDevice(UDevice* device);
    void Accept();
    void Undo();
    // The repair costs and buttons of the stock panel.
    void UpdateRepairCosts();

    // The label of a dragged item at the point: green when the target accepts it, red otherwise.
    void PrepareDragLabel(GuiPoint p, const std::string& text, bool accepted);
    void DrawDragLabel();

    GSFleet* mScreen = nullptr;
    FleetRefit mRefit;
    uint8_t mUndoAvailable = 1;
    FleetStockPanel* mStock = nullptr;
    FleetSlotPanel* mSlotPanel = nullptr;
    std::string mCaptions[20];
    DTexture* mIcons[20] = {};
    DTexture* mSmallIcons[20] = {};
    int mMode = 0;
    uint8_t mChanged = 0;
    GuiQuads* mDragText = nullptr;
    GuiQuadList mDragFrame;
};
