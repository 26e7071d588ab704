#pragma once
// The slot panel ("Slots") of the fleet screen's slot window: the shown ship's slots as slot cards
// ("SlLst") and, in squadron mode, its carried squadrons as rows ("SQList") with the carrier capacity;
// its buttons switch between the modes and accept or undo the refit. Cards and rows take the drops of
// the stock and offer remove and repair buttons.
#include <cstdint>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class FleetSlotPanel;
class FleetSlotWindow;
class GuiQuads;
class GuiScrollBar;
class UDevice;
class UDeviceType;

class SlotCard : public GuiListItem {
public:
    SlotCard(FleetSlotPanel* panel, uint32_t slot);
    ~SlotCard() override;
    using GuiListItem::Update;  // (beside the slot's own Update below)
    // Takes the slot's device again.
    void Update();
    float Height() override;
    void Refresh() override;
    void Draw() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;
    bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                   intptr_t& extra2) override;
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    // 2 damaged, 1 not removable, 0 otherwise.
    int State() const;

    FleetSlotPanel* mPanel = nullptr;
    uint32_t mSlot = 0;
    UDevice* mDevice = nullptr;
    std::string mName;
    int mCategory = -1;
    uint8_t mRemovable = 1, mDamaged = 0, mRepairAffordable = 0, mUnfit = 0, mFromShipType = 0;
    int mZone = 0;
    int mAccepted[3] = {};
    int mAcceptedCount = 0;
    GuiRect mAcceptedRects[3];
    GuiRect mIconRect;
    GuiQuadList mQuads;
};

class SquadronRow : public GuiListItem {
public:
    SquadronRow(FleetSlotPanel* panel, UDevice* device);
    ~SquadronRow() override;
    void Take();
    float Height() override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void GetTooltip(GuiPoint p, String& out) override;
    bool QueryDrag(GuiPoint p, intptr_t& payload, int& mode, GuiCursor*& image, intptr_t& extra1,
                   intptr_t& extra2) override;
    void DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted) override;
    void UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted) override;
    // Removes the squadron and starts the fade.
    void Recycle();

    FleetSlotPanel* mPanel = nullptr;
    UDevice* mDevice = nullptr;
    std::string mName;
    uint8_t mRemovable = 1, mHover = 0, mFading = 0;
    int mPictures = 0;
    float mAlpha = 1.0f;
    DTexture* mPicture = nullptr;
    GuiQuadList mQuads;
};

class SquadronList : public GuiList {
public:
    GUI_DECLARE_TYPE(SquadronList, GuiList)
    SquadronList(FleetSlotPanel* panel, const GuiRect& rect);
    bool AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept) override;
    void Drop(GuiWidget* source, intptr_t payload, GuiPoint p) override;
    FleetSlotPanel* mPanel = nullptr;
};

class FleetSlotButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetSlotButton, GuiButton)
    FleetSlotButton(FleetSlotPanel* panel, int number);
    bool IsActive() override;
    void OnClick() override;
    FleetSlotPanel* mPanel = nullptr;
    int mNumber = 0;
};

class FleetSlotPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetSlotPanel, GuiWidget)
    explicit FleetSlotPanel(FleetSlotWindow* window);
    ~FleetSlotPanel() override;
    void FillSlots();
    void FillSquadrons();
    void RefreshCards();
    void Reset();
    void Select(SlotCard* card);
    void SelectRow(SquadronRow* row);
    void RepairAll();
    // Marks the cards that can take neither the type nor a replacement of their device by it.
    void MarkUnfitSlots(const UDeviceType* type);
    void ClearUnfitMarks();
    SlotCard* CardOf(uint32_t slot) const;
    void ShowAcceptUndo(bool accept, bool undo);
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetTooltip(GuiPoint p, String& out) override;

    FleetSlotWindow* mWindow = nullptr;
    GuiList* mSlots = nullptr;
    GuiScrollBar* mSlotsBar = nullptr;
    SquadronList* mSquadrons = nullptr;
    GuiScrollBar* mSquadronsBar = nullptr;
    SlotCard* mSelectedCard = nullptr;
    SquadronRow* mSelectedRow = nullptr;
    FleetSlotButton* mButtons[4] = {};
    std::string mTotalCaption, mAvailCaption;
    DTexture* mBackground = nullptr;
    DTexture* mBottom = nullptr;
    GuiRect mTipTotal, mTipAvail;
    GuiQuadList mQuads;
};
