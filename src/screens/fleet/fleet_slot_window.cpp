/*
 * Carries out every change to the shown ship's devices and keeps the panels in step with it. With
 * a market set, an operation only sends a request and returns false. Otherwise it checks for
 * read-only, lets mRefit do the change, and calls MarkChanged to refresh costs, stock rows, slot
 * cards and the 3-D view. Removals hand the item back to the stock here, while after an install
 * the caller takes it from the stock. Both panels are made by the first Layout, so SetMode and the
 * operations must come after it.
 */
#include "screens/fleet/fleet_slot_window.h"

#include <cmath>
#include <cstdio>

#include "basic/core/log.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Null when there is no universe or no story in it, so callers test the result before use.
UStory* Story() { return TheUniverse && TheUniverse->Story ? TheUniverse->Story.get() : nullptr; }

}  // namespace

// Only the top edge scales with the screen height, relative to 768; the other margins are fixed
// pixels. On a 1024 by 768 screen the right edge is at 1004 and the bottom at 754.
FleetSlotWindow::FleetSlotWindow(GSFleet* screen)
    : GuiWidget("SC", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    LoadCategories();
    mDragText = NewGlyphBatch(256);
    // Batch 0 is the label's box and batch 1 its outline; PrepareDragLabel addresses them by these
    // indices.
    mDragFrame.AddQuads(nullptr, 0x80000000, 66, 4, GuiTriFan)->SetVisible(false);
    mDragFrame.Add(fleet::LineBatch(8));
    screen->mChildren->Attach(this);
    const float W = float(screen->mWidth), H = float(screen->mHeight);
    SetRect(
        {fleet::DisplayLeft, std::floor(H * fleet::DisplayHeight / 768.0f) + fleet::DisplayTop, W - 20.0f, H - 14.0f});
}

// The text batch is held by a plain pointer and is not part of mDragFrame, so it needs its own
// delete.
FleetSlotWindow::~FleetSlotWindow() { delete mDragText; }

// The caption and icon arrays have 20 entries, so FleetCategoryCount must not exceed that.
void FleetSlotWindow::LoadCategories()
{
    char name[128];
    for (int row = 0; row < FleetCategoryCount; ++row) {
        std::snprintf(name, sizeof name, "fltcap_devcat_%s", DeviceCategoryTable[row].Key);
        mCaptions[row] = fleet::UpperText(name);
        std::snprintf(name, sizeof name, "Gui\\Fleet\\Icons\\%s", DeviceCategoryTable[row].Icon);
        mIcons[row] = GuiTexture(name);
        std::snprintf(name, sizeof name, "Gui\\Fleet\\Icons\\%s_sm", DeviceCategoryTable[row].Icon);
        mSmallIcons[row] = GuiTexture(name);
    }
}

// The null checks keep later layouts from making a second pair of panels. The stock panel takes
// its size from this window's rectangle when it is constructed.
void FleetSlotWindow::Layout()
{
    GuiWidget::Layout();
    if (!mStock)
        mStock = new FleetStockPanel(this);
    if (!mSlotPanel)
        mSlotPanel = new FleetSlotPanel(this);
}

void FleetSlotWindow::SetMode(int mode)
{
    if (mScreen->mDisplay)
        mScreen->mDisplay->Highlight(0);
    mMode = mode;
    // Any value other than 1 ends up as device mode.
    if (mode == 1) {
        mStock->ShowSquadronMode();
        mSlotPanel->mSelectedCard = nullptr;
        mSlotPanel->mSlots->Close(false);
        mSlotPanel->mSlotsBar->Close(false);
        mSlotPanel->mSquadrons->Open(false);
        mSlotPanel->mSquadronsBar->Open(false);
    } else {
        mStock->ShowDeviceMode();
        mSlotPanel->mSelectedCard = nullptr;
        mSlotPanel->mSquadrons->Close(false);
        mSlotPanel->mSquadronsBar->Close(false);
        mSlotPanel->mSlots->Open(false);
        mSlotPanel->mSlotsBar->Open(false);
    }
    mSlotPanel->MarkDirty();
    if (mScreen->mDisplay) {
        mScreen->mDisplay->mInfo->ShowShip(mScreen->mShip);
        mScreen->mDisplay->Highlight(0);
    }
}

// The refit must hold the ship before costs and lists are built, because the stock rows ask it for
// cost, count and affordability.
void FleetSlotWindow::OpenShip()
{
    mChanged = 0;
    mRefit.Open(mScreen->mShip);
    UpdateRepairCosts();
    mSlotPanel->Reset();
    SetMode(mMode);
    MarkDirty();
}

void FleetSlotWindow::RefreshRefit()
{
    // The present points become the opening value, so the resource line shows two equal numbers,
    // such as 300/300, after this.
    mRefit.SetPointsAtOpening(mRefit.Points());
    UpdateRepairCosts();
    mSlotPanel->Reset();
    SetMode(mMode);
    MarkDirty();
}

// Called after a change has succeeded. The rows are evaluated again because the change may alter
// free slots, carrier capacity and points.
void FleetSlotWindow::MarkChanged()
{
    mChanged = 1;
    mRefit.SetChanged(true);
    mSlotPanel->ShowAcceptUndo(true, mUndoAvailable != 0);
    UpdateRepairCosts();
    mStock->EvaluateRows();
    mSlotPanel->RefreshCards();
    if (mScreen->mDisplay)
        mScreen->mDisplay->RebuildView();
}

void FleetSlotWindow::UpdateRepairCosts()
{
    UShip* ship = mScreen->mShip;
    mStock->mHullCost = mRefit.HullRepairCost();
    mStock->mDeviceCost = mRefit.DeviceRepairCost();
    // A network game has no repairs.
    const bool writable = !fleet::ReadOnly() && ship && !mRefit.Market;
    // The writable flag already includes the test for a ship, so RepairDone is not read through a
    // null pointer.
    mStock->mRepair[0]->SetVisible(writable && !ship->RepairDone);
    // The button needs a positive cost that the points cover: a cost of 120 with 100 points hides
    // it. Testing for a positive cost first keeps a negative one away from the unsigned cast.
    mStock->mRepair[1]->SetVisible(writable && mStock->mDeviceCost > 0 &&
                                   mRefit.Points() >= uint32_t(mStock->mDeviceCost));
    mStock->MarkDirty();
}

bool FleetSlotWindow::InstallDevice(const UDeviceType* type, uint32_t slot)
{
    if (RefitMarket* market = mRefit.Market) {
        // The device info shows the type; the server changes the ship.
        if (type && mScreen->mDisplay)
            mScreen->mDisplay->mInfo->ShowDevice(type);
        if (type)
            market->RequestInstall(type, slot);
        // False tells the caller that nothing changed locally, so it leaves the stock count alone.
        return false;
    }
    if (fleet::ReadOnly() || !mRefit.InstallDevice(type, slot))
        return false;
    if (mScreen->mDisplay)
        mScreen->mDisplay->mInfo->ShowDevice(type);
    MarkChanged();
    return true;
}

bool FleetSlotWindow::InstallSquadron(const UDeviceType* type)
{
    if (RefitMarket* market = mRefit.Market) {
        // A squadron has no chosen slot, so the request carries 0.
        if (type)
            market->RequestInstall(type, 0);
        return false;
    }
    if (fleet::ReadOnly() || !mRefit.InstallSquadron(type))
        return false;
    mSlotPanel->FillSquadrons();
    // The last row of the refilled list is taken as the new squadron, selected and scrolled into
    // view.
    if (GuiList* list = mSlotPanel->mSquadrons; list->Count() > 0) {
        auto* row = static_cast<SquadronRow*>(list->Item(list->Count() - 1));
        mSlotPanel->mSelectedRow = row;
        list->ScrollIntoView(row);
    }
    MarkChanged();
    return true;
}

bool FleetSlotWindow::RemoveDevice(uint32_t slot)
{
    if (RefitMarket* market = mRefit.Market) {
        UShip* ship = mScreen->mShip;
        // Slots are numbered from 1 up to and including the logical slot count; an empty slot
        // sends no request.
        if (ship && slot >= 1 && slot <= LogicalSlotCount(ship) && ship->Slots[slot])
            market->RequestRemove(ship->Slots[slot]);
        return false;
    }
    const UDeviceType* type = nullptr;
    bool damaged = false;
    if (fleet::ReadOnly() || !mRefit.RemoveDevice(slot, &type, &damaged))
        return false;
    MarkChanged();
    // The refit's stock comes first, because the panel's ReturnToStock reads the new count from
    // it.
    mRefit.ReturnToStock(type, damaged, false);
    mStock->ReturnToStock(type, damaged);
    return true;
}

bool FleetSlotWindow::RemoveSquadron(UDevice* device)
{
    if (RefitMarket* market = mRefit.Market) {
        if (device)
            market->RequestRemove(device);
        return false;
    }
    // Read before the removal, since the device may not exist afterwards and the stock still needs
    // its type.
    const UDeviceType* type = device ? device->Type : nullptr;
    if (fleet::ReadOnly() || !mRefit.RemoveSquadron(device))
        return false;
    MarkChanged();
    mRefit.ReturnToStock(type, false, true);
    mStock->ReturnToStock(type, false);
    mSlotPanel->mSelectedRow = nullptr;
    mSlotPanel->MarkDirty();
    return true;
}

bool FleetSlotWindow::RepairDevice(UDevice* device)
{
    if (mRefit.Market)
        return false;  // a network game has no repairs
    if (fleet::ReadOnly() || !mRefit.RepairDevice(device))
        return false;
    MarkChanged();
    return true;
}

void FleetSlotWindow::Accept()
{
    if (mRefit.Market)
        return;
    UShip* ship = mScreen->mShip;
    if (!ship)
        return;
    if (UStory* story = Story()) {
        const float result = story->OnConfirmShipConfig(ship);
        // Zero lets the refit pass. Values between 0 and 1000 are cut to whole numbers, so 12.7
        // gives 12 and 0.4 gives 0; a negative value or one from 1000 up gives 999.
        const unsigned n = result > 0.0f && result < 1000.0f ? unsigned(result) : result != 0.0f ? 999u : 0u;
        if (n != 0) {
            char id[64];
            // The number is padded to three digits, so 12 looks up fltcap_warn_custom_012. The
            // refit stays pending, as the return comes before mRefit.Accept.
            std::snprintf(id, sizeof id, "fltcap_warn_custom_%03u", n);
            ShowStatusMessage(TextTable.Find(id));
            return;
        }
    }
    mRefit.Accept();
    LogPrint("Fleet screen: the refit of \"%s\" is accepted", ship->Name());
    mStock->OnAccepted();
    mChanged = 0;
    // Undo is hidden for now; this flag lets the next MarkChanged show it again.
    mUndoAvailable = 1;
    mSlotPanel->ShowAcceptUndo(false, false);
    ShowStatusMessage(TextTable.Find("fltcap_warn_acceptd"));
    if (UStory* story = Story())
        story->OnAfterConfirmShipConfig(ship);
}

void FleetSlotWindow::Undo()
{
    if (mRefit.Market)
        return;
    if (!mScreen->mShip)
        return;
    // The snapshot's restore deletes the devices installed since it was taken: the 3-D view's ship,
    // which holds battle devices made for them, goes first (it is made again below).
    if (mScreen->mDisplay)
        mScreen->mDisplay->ReleaseView();
    mRefit.Undo();
    mChanged = 0;
    // Slot cards keep device pointers, so the panels are filled again after the restore.
    OpenShip();
    mSlotPanel->ShowAcceptUndo(false, false);
    if (mScreen->mDisplay)
        mScreen->mDisplay->RebuildView();
    ShowStatusMessage(TextTable.Find("fltcap_warn_undone"));
}

void FleetSlotWindow::PrepareDragLabel(GuiPoint p, const std::string& text, bool accepted)
{
    const GuiFont* font = GuiDefaultFont();
    if (!font)
        return;
    const float w = float(font->TextWidth(text.c_str())), h = float(font->LineHeight());
    // The box is centred on the point with a margin of 4 pixels. A text of 100 by 16 at (200, 100)
    // gives a box from (146, 88) to (254, 112).
    const GuiRect box{std::floor(p.X - w / 2.0f - 4.0f), std::floor(p.Y - h / 2.0f - 4.0f),
                      std::floor(p.X + w / 2.0f + 4.0f), std::floor(p.Y + h / 2.0f + 4.0f)};
    mDragFrame.At(0)->SetQuad(box, 0x80000000, nullptr);
    mDragFrame.At(0)->Touch();
    // A line list takes its points in pairs, so each corner appears twice.
    const GuiPoint edge[8] = {{box.Left, box.Top},     {box.Right, box.Top},    {box.Right, box.Top},
                              {box.Right, box.Bottom}, {box.Right, box.Bottom}, {box.Left, box.Bottom},
                              {box.Left, box.Bottom},  {box.Left, box.Top}};
    mDragFrame.At(1)->SetPoints(edge, 8, fleet::FrameBlue, 66, GuiLineList);
    mDragText->SetText({box.Left + 4.0f, box.Top + 4.0f}, text.c_str(), accepted ? fleet::DragGreen : fleet::DragRed,
                       font);
}

void FleetSlotWindow::DrawDragLabel()
{
    mDragFrame.Draw();
    if (mDragText->mVisible)
        mDragText->Draw();
}
