#pragma once
// The fleet screen's left column: the player's ships as unit cards ("Ships" with its scroll bar
// "SLSB"). A card shows the ship's icon, name, hull condition and resource points and, with a captain,
// the captain's portrait, name and crew level, with a sign while the captain has a skill point to
// spend. A click makes the card's ship the screen's current ship. The cards follow their ships every
// frame, so repairs, refits and spent skill points show at once.
#include <cstdint>
#include <string>

#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSFleet;
class GuiHPBar;
class GuiQuads;
class GuiScrollBar;
class UNpc;
class UShip;

class FleetUnitCard : public GuiListItem {
public:
    FleetUnitCard(GSFleet* screen, UShip* ship);
    ~FleetUnitCard() override;
    float Height() override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    void OnPress(uint32_t button, int modifiers) override;
    // The captain's skill-point flag, taken again.
    void TakeCaptainFlag();

    GSFleet* mScreen = nullptr;
    UShip* mShip = nullptr;
    DTexture* mBack[3] = {};
    DTexture* mBackSel[3] = {};
    DTexture* mSkillSign = nullptr;
    DTexture* mIcon = nullptr;
    DTexture* mPortrait = nullptr;
    std::string mName, mCaptainName;
    float mCondition = 1.0f;
    int32_t mPoints = 0;
    int32_t mCrewLevel = 0;
    uint8_t mHasCaptain = 0;
    uint8_t mSkillPoint = 0;
    uint8_t mWasCurrent = 0;
    GuiQuadList mBackground;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mPortraitQuads = nullptr;
    GuiQuads* mSignQuads = nullptr;
    GuiQuadList mTexts;
    GuiHPBar* mBar = nullptr;
};

class FleetShipList : public GuiList {
public:
    GUI_DECLARE_TYPE(FleetShipList, GuiList)
    explicit FleetShipList(GSFleet* screen);
    // A card for every ship of the player's fleet that was not destroyed, sorted (a "Deridirez" first,
    // then by upper-cased name).
    void Fill();
    FleetUnitCard* Card(int index) const;
    // The ship of the first card, none without cards.
    UShip* FirstShip() const;

    GSFleet* mScreen = nullptr;
    GuiScrollBar* mBar = nullptr;
};

// The order of two unit cards: -1, 0 or 1.
int CompareUnitCards(GuiListItem* a, GuiListItem* b);
// The portrait of a face number: "..\NPC\%03i\still", else "..\NPC\%03i\000".
DTexture* PortraitTexture(int32_t face);
// The ship's captain when it has one.
UNpc* CaptainOf(const UShip* ship);
