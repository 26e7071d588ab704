#pragma once
// EnemyShipPanel ("ESP"): the information panel left of the enemy ship list about the foreign ship or
// gate the player has targeted: name and icon, hull and shield, class and race once the player's race
// has identified the ship, the theory it carries with how much of it is available and scanned, and
// how far its secret is scanned. TacticalGroupPanel ("GroupPanel") is the stored group's panel, which
// the tactical screen keeps closed.
#include <cstdint>
#include <string>

#include "newgui/widget/gui_widget.h"

class DTexture;
class GSTactical;
class GuiHPBar;
class GuiQuadList;
class GuiQuads;
class TGate;
class TGroup;
class TShip;

class EnemyShipPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnemyShipPanel, GuiWidget)

    explicit EnemyShipPanel(GSTactical* screen);
    ~EnemyShipPanel() override;

    // Shows the ship (none closes the panel); it opens while the enemy ship panel is switched on.
    void SetShip(TShip* ship);
    void SetGate(TGate* gate);
    // Takes the shown object's values.
    void UpdateValues();

    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetAnchor(const char* name, GuiPoint& out) override;

    GSTactical* mScreen;
    TShip* mShip = nullptr;
    TGate* mGate = nullptr;
    std::string mCaptions[6];  // class, race, theory, available, scanned, secret
    std::string mName, mClassName, mRaceName;
    float mShieldValue = 0, mHullValue = 0;
    uint8_t mHasShield = 0;
    DTexture* mIcon = nullptr;
    uint8_t mHasTheory = 0;
    std::string mTheoryName;
    float mAvailValue = 0, mScannedValue = 0;
    uint8_t mHasSecret = 0;
    float mSecretValue = 0;
    GuiHPBar* mHullBar = nullptr;
    GuiHPBar* mShieldBar = nullptr;
    GuiHPBar* mAvailBar = nullptr;
    GuiHPBar* mScannedBar = nullptr;
    GuiHPBar* mSecretBar = nullptr;
    // Which lines the last layout showed (tests and tutorials read them).
    uint8_t mShowsHull = 0, mShowsShield = 0, mShowsClass = 0, mShowsRace = 0;

private:
    DTexture* mFrameTextures[4] = {};
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mSeparators = nullptr;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mTexts[10] = {};  // the name, and the captions and values of the lines
};

class TacticalGroupPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(TacticalGroupPanel, GuiWidget)

    explicit TacticalGroupPanel(GSTactical* screen);
    ~TacticalGroupPanel() override;
    // Opens with a group, closes without one.
    void SetGroup(TGroup* group);

    GSTactical* mScreen;
    TGroup* mGroup = nullptr;
    GuiQuads* mQuads[3] = {};
};
