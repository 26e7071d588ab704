#pragma once
// ShipDevTypePopup ("ShipDevPopup"): the game options screen's pop-up on which the host sets, for
// each team of the chosen game, the civilisation, the ship types the team may buy (ten at most) and
// the stock of every device type. It works on copies of the teams and writes them into the screen's
// working description only on OK. What may change follows the game file's marks: civilisation (bit
// 11), ship types (bit 26), device stock (bit 27).
#include <cstdint>
#include <string>

#include "game/network/session_block.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class GSMP_Games;
class GuiCombo;
class GuiEditBox;
class GuiLabel;
class GuiQuads;
class GuiScrollBar;
class OkCancelBar;
class ShipDevTypePopup;

class ShipTypeItem : public GuiListItem {
public:
    ShipTypeItem(ShipDevTypePopup* owner, int32_t type);
    ~ShipTypeItem() override;
    float Height() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnMouseLeave() override;
    void Refresh() override;
    void Draw() override;
    GuiRect CheckArea() const { return {mRect.Right - 30, mRect.Top + 3, mRect.Right - 6, mRect.Bottom - 9}; }

    ShipDevTypePopup* mOwner = nullptr;
    int32_t mType = 0;
    std::string mName;
    bool mInTeam = false;
    bool mCheckHovered = false;
    GuiQuadPair mBack, mCheck;
    GuiQuads* mText = nullptr;
    GuiQuads* mTick = nullptr;
};

class DeviceTypeItem : public GuiListItem {
public:
    DeviceTypeItem(ShipDevTypePopup* owner, int32_t type);
    ~DeviceTypeItem() override;
    float Height() override { return 20; }
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void OnMouseMove(GuiPoint p, int) override { mLastPoint = p; }
    void Refresh() override;
    void Draw() override;
    GuiRect CountBox() const { return {mRect.Right - 70, mRect.Top + 1, mRect.Right - 30, mRect.Bottom - 1}; }
    GuiRect UpArrow() const { return {mRect.Right - 28, mRect.Top, mRect.Right - 14, mRect.Bottom}; }
    GuiRect DownArrow() const { return {mRect.Right - 14, mRect.Top, mRect.Right, mRect.Bottom}; }
    // Sets the count and the current team's stock.
    void SetCount(int count);

    ShipDevTypePopup* mOwner = nullptr;
    int32_t mType = 0;
    std::string mName;
    int mCount = 0;
    bool mEditRequested = false;
    GuiPoint mLastPoint;
    GuiQuadPair mBox;
    GuiQuads* mTexts[2] = {};
    GuiQuads* mArrows[2] = {};
};

class ShipDevTypePopup : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ShipDevTypePopup, GuiWidget)

    static constexpr int MaxShipTypes = MaxShipTypesPerTeam;

    ShipDevTypePopup(GSMP_Games* owner, const GuiRect& rect);
    ~ShipDevTypePopup() override;

    // Takes fresh copies of the teams from the screen's working description.
    void Start();
    void SelectTeam(int team);
    void SetCivilization(int choice);
    void SetCivFilter(int choice);
    void FillShipList();
    void FillDeviceList();
    void ToggleShipType(int32_t type);
    bool CanAddShipType() const;
    bool ShipTypesEditable() const;
    bool DevicesEditable() const;
    // OK writes the copies into the working description; Cancel drops them.
    void Confirm();
    void Cancel();
    void OpenCountEditor(DeviceTypeItem* item);
    void EndCountEditor(bool apply);

    // The screen passes these on.
    bool OwnsSelector(GuiWidget* widget) const;
    void OnSelectorChanged(GuiWidget* widget);
    bool HandleNotify(GuiObject* sender, int id, intptr_t data);
    // Enter and Escape; true when taken.
    bool HandleKey(uint32_t code, int modifiers);

    bool OnNotify(GuiObject* sender, int id, intptr_t data) override { return HandleNotify(sender, id, data); }
    void DrawSelf(int layer) override;
    void Refresh() override;

    GSMP_Games* mOwner = nullptr;
    TeamDesc mTeamA{}, mTeamB{};
    TeamDesc* mTeam = &mTeamA;
    int mTeamIndex = 1, mTeamCount = 1;
    int32_t mCivFilter = -1;
    int mShipShow = 0, mDeviceShow = 0;
    ShipTypeItem* mCurrentShip = nullptr;
    DeviceTypeItem* mSelectedDevice = nullptr;
    bool mGuard = false;
    GuiButton* mTabs[2] = {};
    GuiCombo* mCivilization = nullptr;
    GuiCombo* mFilter = nullptr;
    GuiList* mShips = nullptr;
    GuiScrollBar* mShipsBar = nullptr;
    GuiCombo* mShipShowCombo = nullptr;
    GuiLabel* mSelection = nullptr;
    GuiList* mDevices = nullptr;
    GuiScrollBar* mDevicesBar = nullptr;
    GuiCombo* mDeviceShowCombo = nullptr;
    GuiEditBox* mCountEditor = nullptr;
    OkCancelBar* mBar = nullptr;
    GuiQuadPair mBack;
    GuiQuads* mTitles[2] = {};
};
