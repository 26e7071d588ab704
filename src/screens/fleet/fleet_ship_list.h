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
class GSBase;
class GSFleet;
class GuiHPBar;
class GuiQuads;
class GuiScrollBar;
class UNpc;
class UShip;

// The unit card both ship lists show (the fleet screen's and the ship configuration screen's): the
// card's background (its selected form while its ship is the screen's current one), the class icon, the
// hull bar with the condition in per cent, the ship's name at the foot and, beside the icon, the
// portrait and name of the one in charge of it. A click on a card makes its ship the current one.
class UnitCard : public GuiListItem {
public:
    // A card with that many text batches; text 0 is the condition's per cent.
    explicit UnitCard(int textCount);
    ~UnitCard() override;
    float Height() override;
    // The background, icon and bar, then the portrait and the shown texts, then DrawExtra.
    void Draw() override;
    void OnPress(uint32_t button, int modifiers) override;

    // Whether the card's ship is the screen's current ship, and making it so.
    virtual bool IsCurrent() const = 0;
    virtual void MakeCurrent() = 0;

    DTexture* mBack[3] = {};
    DTexture* mBackSel[3] = {};
    DTexture* mIcon = nullptr;
    DTexture* mPortrait = nullptr;
    std::string mName;
    float mCondition = 1.0f;
    uint8_t mWasCurrent = 0;
    GuiQuadList mBackground;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mPortraitQuads = nullptr;
    GuiQuadList mTexts;
    GuiHPBar* mBar = nullptr;

protected:
    // Lays out the background, the icon centred in (3, 0)-(160, 48) and kept above y 49, and the hull
    // bar below it with its per cent (text 0); returns the bar's bottom-left corner. Without an icon the
    // bar centres under a placeholder of that size when one is given, else under the icon's middle.
    GuiPoint LayoutCard(bool current, const GuiPoint* placeholder);
    // The ship's name (text `index`) at the card's foot, its top no higher than `below`.
    void LayoutName(int index, float below = 0.0f);
    // The name of the one in charge (text `index`) beside the icon, below his portrait (and not left
    // of `left`); a shown portrait stands at (169, 8)-(199, 38).
    void LayoutOwner(int index, const std::string& name, float left = 0.0f);
    void LayoutPortrait(bool shown);
    virtual void DrawExtra() { }
};

class FleetUnitCard : public UnitCard {
public:
    FleetUnitCard(GSFleet* screen, UShip* ship);
    ~FleetUnitCard() override;
    void Update(float dt) override;
    void Refresh() override;
    bool IsCurrent() const override;
    void MakeCurrent() override;
    // The captain's skill-point flag, taken again.
    void TakeCaptainFlag();

    GSFleet* mScreen = nullptr;
    UShip* mShip = nullptr;
    DTexture* mSkillSign = nullptr;
    std::string mCaptainName;
    int32_t mPoints = 0;
    int32_t mCrewLevel = 0;
    uint8_t mHasCaptain = 0;
    uint8_t mSkillPoint = 0;
    GuiQuads* mSignQuads = nullptr;

protected:
    void DrawExtra() override;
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

// Attaches a list of unit cards to the screen with its scroll bar "SLSB" along the list's left.
GuiScrollBar* AttachUnitCardList(GuiList* list, GSBase* screen);
// The order of two unit cards: -1, 0 or 1.
int CompareUnitCards(GuiListItem* a, GuiListItem* b);
// The portrait of a face number: "..\NPC\%03i\still", else "..\NPC\%03i\000".
DTexture* PortraitTexture(int32_t face);
// The ship's captain when it has one.
UNpc* CaptainOf(const UShip* ship);
