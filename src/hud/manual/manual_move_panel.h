#pragma once
// The move panel at the right end of the manual panel: three close-order modes (combat, artillery,
// bomber) that the player arms with a button and aims by clicking a ship, the ship's close target
// with its distance band, the engine power as a nine-step slider and the speed against the top speed.
#include <string>

#include "newgui/controls/button/gui_button.h"

class DTexture;
class GuiHPBar;
class GuiSlider;
class GuiQuads;
class ManualPanel;
class ManualMovePanel;
class TShip;

inline constexpr int PowerStepCount = 9;
extern const float PowerSteps[PowerStepCount];
// The ship's speed factor of a power step (maximum: the universe's top speed factor).
float PowerStepFactor(int step, float maximum);
// The slider position of a speed factor.
float PowerSliderValue(float factor, float maximum);
// The x offset of the own ship's icon in the distance strip for a distance and the bands.
float DistanceMarker(float d, float nearA, float nearB, float farA, float farB);

class MoveModeButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(MoveModeButton, GuiButton)
    MoveModeButton(ManualMovePanel* panel, int index);
    void InitStates() override;
    void OnClick() override;
    void OnRightClick() override;
    bool IsActive() override;
    void OnUpdate(float dt, bool before) override;

    ManualMovePanel* mPanel = nullptr;
    int mIndex = 0;
};

class ManualMovePanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ManualMovePanel, GuiWidget)
    explicit ManualMovePanel(ManualPanel* panel);
    ~ManualMovePanel() override;

    TShip* Ship() const;
    void OnUpdate(float dt, bool before) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetText(GuiPoint p, String& out) override;
    void GetTooltip(GuiPoint p, String& out) override;
    // Whether the ship runs a close order, and its closed range.
    static bool CloseOrder(const TShip* ship, int& range, TShip*& target);

    ManualPanel* mManual = nullptr;
    std::string mCaptions[3];
    std::string mTargetTag;
    int mActiveMode = -1;
    float mMarkerX = 126.0f;
    int mSpeed = -1;
    int mTopSpeed = 0;
    bool mSuppress = false;
    GuiRect mSpeedRect;
    DTexture* mBackground = nullptr;
    DTexture* mEnemyIcon = nullptr;
    DTexture* mOwnIcon = nullptr;
    GuiQuads* mBackQuads = nullptr;
    GuiQuads* mTitle = nullptr;
    GuiQuads* mIconQuads[2] = {};
    GuiQuads* mPowerCaption = nullptr;
    GuiQuads* mSpeedCaption = nullptr;
    GuiQuads* mSpeedText = nullptr;
    GuiHPBar* mPowerBar = nullptr;
    GuiHPBar* mOverBar = nullptr;
    MoveModeButton* mButtons[3] = {};
    GuiSlider* mSlider = nullptr;
    std::string mTooltipId;
};
