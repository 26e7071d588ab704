/*
 * Fills a list with one card for each ship of the player's fleet that is not destroyed, and lays
 * out and draws those cards. A card copies what it shows out of the ship in Update, and Refresh
 * places pictures and texts from these copies alone. Which card is selected is not stored in the
 * cards: each compares its ship with the screen's current one, and a press on a card asks the
 * screen to change it. Layout runs from top to bottom, because the hull bar's place decides where
 * the resource line goes, and that line limits the name.
 */
#include "screens/fleet/fleet_ship_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const GuiFont* ListFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }

// Writing the bound as i + n <= size keeps the unsigned arithmetic from wrapping when the word is
// longer than the text; the loop then does not run and the result is false.
bool ContainsNoCase(const std::string& text, const char* word)
{
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, word, n) == 0)
            return true;
    return false;
}

}  // namespace

// Tries the still picture first and falls back to the one named 000: face 7 gives
// "..\NPC\007\still", then "..\NPC\007\000".
DTexture* PortraitTexture(int32_t face)
{
    char name[64];
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\still", int(face));
    if (DTexture* t = GuiTexture(name))
        return t;
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\000", int(face));
    return GuiTexture(name);
}

// The kind is tested before the cast, so a captain that is not an NPC counts as no captain, just
// like a null ship.
UNpc* CaptainOf(const UShip* ship)
{
    if (!ship || !ship->Captain || ship->Captain->Kind != KindNpc)
        return nullptr;
    return static_cast<UNpc*>(ship->Captain);
}

// Both items must be FleetUnitCards, since the casts are unchecked. A name with the special word
// goes before names without it; the search ignores case because cards keep their names in upper
// case. Other names follow in byte order.
int CompareUnitCards(GuiListItem* a, GuiListItem* b)
{
    const std::string x = static_cast<FleetUnitCard*>(a)->mName, y = static_cast<FleetUnitCard*>(b)->mName;
    if (ContainsNoCase(x, "Deridirez"))
        return -1;
    if (ContainsNoCase(y, "Deridirez"))
        return 1;
    const int c = std::strcmp(x.c_str(), y.c_str());  // unsigned bytes, as strcmp compares
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- the shared card ------------------------------------------------------------------------------------

UnitCard::UnitCard(int textCount)
{
    const char* back[3] = {"Gui\\Fleet\\UCLeft", "Gui\\Fleet\\UCTile", "Gui\\Fleet\\UCRight"};
    const char* backSel[3] = {"Gui\\Fleet\\UCLeft_Sel", "Gui\\Fleet\\UCTile_Sel", "Gui\\Fleet\\UCRight_Sel"};
    for (int i = 0; i < 3; ++i) {
        mBack[i] = GuiTexture(back[i]);
        mBackSel[i] = GuiTexture(backSel[i]);
        // One hidden batch for each background tile. They stay hidden until LayoutCard finds all
        // three pictures of a set.
        mBackground.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mIconQuads = fleet::ImageBatch();
    mPortraitQuads = fleet::ImageBatch();
    for (int i = 0; i < textCount; ++i)
        mTexts.Add(NewGlyphBatch(64));
    mBar = new GuiHPBar(1);
    // The bar's full value is 1 because mCondition is a fraction from 0 to 1.
    mBar->SetMax(1.0f);
}

UnitCard::~UnitCard()
{
    delete mIconQuads;
    delete mPortraitQuads;
    delete mBar;
}

// The background is drawn only as high as its picture, so the extra 12 pixels remain free below
// it. The unselected picture is measured, which keeps the height the same when the selection
// moves.
float UnitCard::Height() { return GuiImageSize(mBack[0]).Y + 12.0f; }

// Places background, icon, hull bar and per cent text, and returns the bar's lower left corner for
// the lines below. Without an icon, the placeholder's size stands in for it when the bar is
// centred.
GuiPoint UnitCard::LayoutCard(bool current, const GuiPoint* placeholder)
{
    const GuiRect& r = mRect;
    DTexture* const* back = current ? mBackSel : mBack;
    if (back[0] && back[1] && back[2])
        DrawFrameTiles(mBackground, 0, {r.Left, r.Top, r.Right, r.Top + GuiImageSize(back[0]).Y}, back[0], back[1],
                       back[2], 0xFFFFFFFF, 65);
    // The middle of the icon box, 3 + 157 / 2. With neither icon nor placeholder it puts the bar
    // at r.Left + 14 (81.5 - 67.5).
    float iconCentreX = r.Left + 81.5f;
    if (mIcon || placeholder) {
        const GuiPoint s = mIcon ? GuiImageSize(mIcon) : *placeholder;
        // Centres the icon in a box 157 by 48, on whole pixels. A tall icon is then moved up to
        // end at r.Top + 49, just above the bar: at height 60 it would start at -6 and end at 54,
        // so it starts at -11 instead.
        GuiPoint p{std::floor(r.Left + 3.0f + (157.0f - s.X) / 2.0f), std::floor(r.Top + (48.0f - s.Y) / 2.0f)};
        if (p.Y + s.Y > r.Top + 49.0f)
            p.Y = r.Top + 49.0f - s.Y;
        if (mIcon)
            DrawImage(mIconQuads, p, mIcon, current ? 0xFFB0B0B0 : 0xFFFFFFFF, current ? 71 : 69);
        iconCentreX = p.X + s.X / 2.0f;
    }
    if (!mIcon)
        mIconQuads->SetVisible(false);
    float barLeft = std::floor(iconCentreX - 67.5f);
    if (barLeft + 135.0f > r.Left + 153.0f)
        barLeft = r.Left + 153.0f - 135.0f;
    // The bar is as high as its frame pictures draw it (6 pixels at least); the resource line below
    // keeps clear of what is drawn.
    const float barTop = r.Top + 50.0f;
    const float barHeight = mBar->mFrameTextures[1] ? std::max(GuiImageSize(mBar->mFrameTextures[1]).Y, 6.0f) : 6.0f;
    mBar->SetRect({barLeft, barTop, barLeft + 135.0f, barTop + barHeight});
    mBar->SetValueAuto(mCondition);
    if (const GuiFont* font = ListFont()) {
        char text[32];
        // The cast cuts off the fraction, so a hull at 0.999 reads 99%, not 100%.
        std::snprintf(text, sizeof text, "%i%%", int(mCondition * 100.0f));
        mTexts.At(0)->SetText({barLeft + 139.0f, barTop - 2.0f}, text, fleet::PaleNumber, font);
    }
    // Remembers which look was laid out, so that Draw can tell when the selection has changed
    // since.
    mWasCurrent = current ? 1 : 0;
    return {barLeft, barTop + barHeight};
}

void UnitCard::LayoutName(int index, float below)
{
    if (const GuiFont* font = ListFont()) {
        const float line = float(font->LineHeight());
        // The name is centred on r.Top + 77 unless that would touch the line above. With a line
        // height of 14 and r.Top at 0 it starts at 70; if below is 72.5 it starts at 73.
        const float top = std::max(std::floor(mRect.Top + 77.0f - line / 2.0f), std::ceil(below));
        mTexts.At(index)->SetText({mRect.Left + 5.0f, top}, mName.c_str(), 0xFFFFFFFF, font);
    }
}

void UnitCard::LayoutOwner(int index, const std::string& name, float left)
{
    const GuiRect& r = mRect;
    // The owner's name starts in its column at 169, or further right when the text before it
    // reaches that far. The width passed on is at least 20, so it cannot become zero or negative
    // on a narrow card.
    const float x = std::max(r.Left + 169.0f, std::ceil(left));
    if (const GuiFont* font = ListFont())
        mTexts.At(index)->SetFormattedText({x, r.Top + 40.0f}, name.c_str(), 0xFFFFFFFF, font,
                                           std::max(r.Right - 3.0f - x, 20.0f), '@');
}

void UnitCard::LayoutPortrait(bool shown)
{
    const GuiRect& r = mRect;
    if (shown && mPortrait)
        DrawImageStretched(mPortraitQuads, {r.Left + 169.0f, r.Top + 8.0f, r.Left + 199.0f, r.Top + 38.0f}, mPortrait,
                           0xFFFFFFFF, 65);
    else
        mPortraitQuads->SetVisible(false);
}

void UnitCard::Draw()
{
    // Catches a selection change on both the card that gained it and the one that lost it, before
    // anything is drawn.
    if (IsCurrent() != (mWasCurrent != 0))
        Refresh();
    mBackground.Draw();
    if (mIconQuads->mVisible)
        mIconQuads->Draw();
    mBar->Refresh();
    mBar->Draw();
    if (mPortraitQuads->mVisible)
        mPortraitQuads->Draw();
    for (int i = 0; i < mTexts.Count(); ++i)
        if (mTexts.At(i)->mVisible)
            mTexts.At(i)->Draw();
    DrawExtra();
}

void UnitCard::OnPress(uint32_t button, int)
{
    // A press on the card already selected does nothing, so the screen does not select the same
    // ship again.
    if (button == 1 && !IsCurrent())
        MakeCurrent();
}

GuiScrollBar* AttachUnitCardList(GuiList* list, GSBase* screen)
{
    list->mMultiSelect = 0;
    screen->mChildren->Attach(list);
    auto* bar = new GuiScrollBar(0, "SLSB", nullptr,
                                 GuiRect{fleet::LeftPipeX, list->mRect.Top, fleet::ListLeft, list->mRect.Bottom}, list);
    screen->mChildren->Attach(bar);
    list->SetScrollBar(bar);
    return bar;
}

// ---- the fleet screen's card ------------------------------------------------------------------------

FleetUnitCard::FleetUnitCard(GSFleet* screen, UShip* ship) : UnitCard(7), mScreen(screen), mShip(ship)
{
    // Text slots: 0 hull per cent, 1 and 2 resource label and number, 3 ship name, 4 captain's
    // name, 5 crew level, 6 its label.
    mSkillSign = GuiTexture("Gui\\Fleet\\SkillPtAvail");
    mSignQuads = fleet::ImageBatch();
    mName = fleet::Upper(ship ? ship->Name() : "");
    Update(0);
}

FleetUnitCard::~FleetUnitCard() { delete mSignQuads; }

bool FleetUnitCard::IsCurrent() const { return mScreen && mScreen->mShip == mShip; }

void FleetUnitCard::MakeCurrent()
{
    if (mScreen)
        mScreen->SelectShip(mShip);
}

// A cheaper check than Update: it rereads only the captain's flag and invalidates the card only if
// that changed. The captain's name, picture and level stay as Update last copied them.
void FleetUnitCard::TakeCaptainFlag()
{
    const UNpc* captain = CaptainOf(mShip);
    const uint8_t flag = captain && captain->CrewLevelChanged ? 1 : 0;
    if (flag != mSkillPoint) {
        mSkillPoint = flag;
        Invalidate(false);
    }
}

void FleetUnitCard::Update(float)
{
    if (!mShip)
        return;
    char name[128];
    std::snprintf(name, sizeof name, "Gui\\Fleet\\ShipIcons\\%s", mShip->Class ? mShip->Class->Key : "");
    mIcon = GuiTexture(name);
    mName = fleet::Upper(mShip->Name());
    const float max = mShip->Class ? mShip->Class->HPmax : 0.0f;
    // With a maximum of 200 and damage of 50 this gives 0.75. Damage above the maximum gives 0,
    // and so does a ship without a class or with a maximum of 0, which avoids dividing by zero.
    mCondition = max > 0.0f ? std::clamp((max - mShip->HullDamage) / max, 0.0f, 1.0f) : 0.0f;
    // Capped before the cast, so that a value such as 3000000000 shows as 2147483647 and not as a
    // negative number.
    mPoints = int32_t(std::min<uint32_t>(mShip->AvailResourcePoints, 2147483647u));
    const UNpc* captain = CaptainOf(mShip);
    mHasCaptain = captain ? 1 : 0;
    if (captain) {
        mPortrait = PortraitTexture(captain->Face);
        mCaptainName = fleet::Upper(captain->Name());
        mCrewLevel = captain->CrewLevel;
        mSkillPoint = captain->CrewLevelChanged ? 1 : 0;
    } else {
        mPortrait = nullptr;
        mCaptainName.clear();
        mCrewLevel = 0;
        mSkillPoint = 0;
    }
    Invalidate(true);
}

void FleetUnitCard::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    // Must come first: it returns the corner the resource line hangs from and sets the per cent
    // text whose right edge limits the captain's name.
    const GuiPoint bar = LayoutCard(IsCurrent(), nullptr);
    const GuiFont* font = ListFont();
    char text[64];
    if (font) {
        mTexts.At(1)->SetText({bar.X, bar.Y + 2.0f}, fleet::UpperText("fltcap_ResourcePoints").c_str(),
                              fleet::InactiveText, font);
        std::snprintf(text, sizeof text, "%i", int(mPoints));
        mTexts.At(2)->SetText({bar.X + 139.0f, bar.Y + 2.0f}, text, fleet::PaleNumber, font);
        // The name keeps below the resource line, whatever the bar's and the font's heights.
        LayoutName(3, std::max(mTexts.At(1)->mBounds.Bottom, mTexts.At(2)->mBounds.Bottom) + 1.0f);
        if (mHasCaptain) {
            // Right of the hull's per cent, which may reach into the name's column.
            LayoutOwner(4, mCaptainName, mTexts.At(0)->mBounds.Right + 4.0f);
            std::string level;
            // Only levels 1 to 4 have a text, for example "crewlevel_3". For others the word stays
            // empty and the label moves to the right edge.
            if (mCrewLevel >= 1 && mCrewLevel <= 4) {
                std::snprintf(text, sizeof text, "crewlevel_%u", unsigned(mCrewLevel));
                level = fleet::UpperText(text);
            }
            const float y = r.Top + 71.0f;
            mTexts.At(5)->SetTextRight({r.Right - 4.0f, y}, level.c_str(), fleet::PaleNumber, font);
            const float levelWidth = float(font->TextWidth(level.c_str()));
            // The label ends 4 pixels before the level word: a word 40 wide starts at r.Right -
            // 44, and the label ends at r.Right - 48.
            mTexts.At(6)->SetTextRight({r.Right - 8.0f - levelWidth, y}, fleet::UpperText("fltcap_CrewLevel").c_str(),
                                       fleet::InactiveText, font);
        } else {
            // Hides slots 4 to 6, which would otherwise keep showing a captain who has left.
            for (int i = 4; i < 7; ++i)
                mTexts.At(i)->SetVisible(false);
        }
    }
    LayoutPortrait(mHasCaptain != 0);
    if (mHasCaptain && mSkillPoint && mSkillSign)
        DrawImage(mSignQuads, {r.Left + 220.0f, r.Top + 16.0f}, mSkillSign, 0xFFFFFFFF, 65);
    else
        mSignQuads->SetVisible(false);
}

void FleetUnitCard::DrawExtra()
{
    // The flag is tested besides the visibility, so the sign disappears as soon as TakeCaptainFlag
    // clears it, even before the next Refresh.
    if (mHasCaptain && mSkillPoint && mSignQuads->mVisible)
        mSignQuads->Draw();
}

// ---- the list -----------------------------------------------------------------------------------------

// The list ends where the Back button's face begins (a pixel above its own inset): the list stands in
// front of the button, so a row of it over the button would take the button's clicks there.
FleetShipList::FleetShipList(GSFleet* screen)
    : GuiList("Ships", nullptr,
              GuiRect{fleet::ListLeft, fleet::ListTop, fleet::ListRight,
                      float(screen->mHeight) - std::max(fleet::ListBottomInset, fleet::BackBottomInset)},
              screen),
      mScreen(screen)
{
    mBar = AttachUnitCardList(this, screen);
    Fill();
}

void FleetShipList::Fill()
{
    // Emptied before the fleet is looked up, so without a story or a fleet the list ends up empty
    // rather than outdated.
    Clear();
    const UStory* story = TheUniverse && TheUniverse->Story ? TheUniverse->Story.get() : nullptr;
    UEntity* fleetEntity = story ? story->PlayersFleet : nullptr;
    if (!fleetEntity)
        return;
    for (UEntity* child = fleetEntity->FirstChild(); child; child = child->NextSibling())
        if (child->IsKind(KindShip) && !static_cast<UShip*>(child)->Destroyed)
            AddItem(new FleetUnitCard(mScreen, static_cast<UShip*>(child)));
    Sort(CompareUnitCards);
}

// The unchecked cast relies on Fill adding nothing but FleetUnitCards.
FleetUnitCard* FleetShipList::Card(int index) const { return static_cast<FleetUnitCard*>(Item(index)); }

// The first in sorted order, not in the fleet's own order; null when the list is empty.
UShip* FleetShipList::FirstShip() const { return Count() > 0 ? Card(0)->mShip : nullptr; }
