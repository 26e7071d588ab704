#pragma once
// The energy section of the own ship panel: a row for each energy group of the ships shown (supports,
// shields, weapons, engines) with the group's supply against its need and three buttons for its
// level, and the bar of the ships' stored energy. A level set is applied to every ship shown.
#include <string>

#include "newgui/controls/button/gui_button.h"

class GuiHPBar;
class GuiQuads;
class OwnShipPanel;
class EnergySection;
class EnergyRow;

// The level of an energy mode: 0 -> 1.0, 1 -> 1.5, 2 -> 2.0, any other -> 1.0.
float EnergyLevelFactor(int mode);

class EnergyButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnergyButton, GuiButton)
    EnergyButton(EnergyRow* row, int index);
    ~EnergyButton() override;
    void InitStates() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void OnClick() override;

    EnergyRow* mRow = nullptr;
    int mIndex = 0;
    float mLevel = 1.0f;
    float mLower = 0.0f;
    GuiQuads* mLed = nullptr;
    GuiHPBar* mBand = nullptr;
};

class EnergyRow : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnergyRow, GuiWidget)
    EnergyRow(EnergySection* section, int category);
    ~EnergyRow() override;
    // The ships' energy slot of the row (4 supports, 2 shields, 1 weapons, 3 engines).
    int Slot() const;
    void SetLevel(int index);
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    EnergySection* mSection = nullptr;
    int mCategory = 0;
    float mLevel = 1.0f;
    float mActual = 0.0f;
    EnergyButton* mButtons[3] = {};
    std::string mCaption;
    GuiQuads* mBackground = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
};

class EnergySection : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnergySection, GuiWidget)
    explicit EnergySection(OwnShipPanel* panel);
    ~EnergySection() override;
    float LayoutHeight();
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    EnergyRow* mRows[4] = {};
    GuiHPBar* mBar = nullptr;
    GuiQuads* mBackground = nullptr;
};
