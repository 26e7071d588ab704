#pragma once
// GSFleet ("GSFleet", the screen of game mode 20): the campaign screen on which the player refits the
// fleet between missions. The left column lists the player's ships as unit cards; on the right the
// chosen ship is shown in 3-D with its information, over one of two pages: the captain page (captain,
// skills, medals, crew) and the configuration page (the slot window: the fleet's stock, the ship's
// slots and squadrons, repairs, Accept and Undo). Back (or Backspace) returns to the star map, or to
// the galaxy when there is no star-system view; C and I switch the pages.
#include <cstdint>

#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/screen/gs_common.h"

class DTexture;
class FleetCaptainPage;
class FleetShipDisplay;
class FleetShipList;
class FleetSlotWindow;
class GSFleet;
class GuiQuads;
class UShip;

class FleetBackButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetBackButton, GuiButton)
    explicit FleetBackButton(GSFleet* screen);
    void OnClick() override;
    GSFleet* mScreen = nullptr;
};

class GSFleet : public GSCommon {
public:
    GUI_DECLARE_TYPE(GSFleet, GSCommon)
    static constexpr int FrameTextureCount = 12;
    static constexpr int FramePieceCount = 22;

    explicit GSFleet(GuiEventQueue* queue);
    ~GSFleet() override;

    // Makes the ship the current one, unless the refit of the current ship is pending ("confirm your
    // changes" is shown then). A ship destroyed in the last battle is refused.
    void SelectShip(UShip* ship);
    // 0 the captain page, 1 the configuration page; other values are only stored.
    void SetPage(int page);
    // The screen opened on a ship by a script: its configuration page, Accept offered (Undo only with
    // the flag).
    void OpenForObject(UShip* ship, bool flag);
    void RepairHull();
    void RepairDevices();
    // Mode 2 (the star map) when the game has a star-system view, else mode 1 (the galaxy).
    void GoBack();
    // Every unit card takes its captain's skill-point flag again.
    void RefreshUnitCards();

    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    void OnUpdate(float dt, bool before) override;
    void Draw(int layer) override;
    void Layout() override;
    void TutorialMargins(GuiRect& out) override { out = GuiRect{0, 0, 0, 0}; }
    void DialogMargins(GuiRect& out) override { out = GuiRect{0, 0, 0, 0}; }

    uint8_t mReadOnlySeen = 0;  // the read-only switch as the screen last showed it
    UShip* mShip = nullptr;
    int mPage = 0;
    FleetShipList* mShipList = nullptr;
    FleetShipDisplay* mDisplay = nullptr;
    FleetCaptainPage* mCaptain = nullptr;
    FleetSlotWindow* mSlots = nullptr;
    FleetBackButton* mBack = nullptr;
    DTexture* mFrameTextures[FrameTextureCount] = {};
    GuiQuads* mBackdrop = nullptr;
    GuiQuadList mFrame;
    GuiQuads* mCaption = nullptr;
    // The dark veil over the whole screen behind the frame.
    uint32_t mBackdropColour = 0xA0000000;

protected:
    // A screen drawn in the same frame (the network game's refit screen): the frame's resources with
    // that many pieces and the caption; the derived screen makes its own widgets.
    GSFleet(GuiEventQueue* queue, const char* name, int framePieces);
    void LayoutFrame();
    // Layer 0 below the widgets: the veil, the frame and the caption.
    void DrawFrame();
};

// The fleet screen made last, none once it is gone.
extern GSFleet* FleetScreen;

// The fleet screen's mode with its screen maker, and the opener the scripts use.
void RegisterFleetScreen();
