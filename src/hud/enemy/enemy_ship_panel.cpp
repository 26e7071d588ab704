/*
 * Shows what the player's race knows of one selected ship or gate, and keeps a second panel that
 * opens and closes with a group. Data takes three steps: UpdateValues reads the battle object into
 * cached names, shares and flags, Refresh stacks texts, bars and lines downwards from them and
 * sets the panel height, and DrawSelf draws what those two left ready. The order matters, because
 * layout and drawing trust the cached flags. A ship and a gate exclude each other, and OnUpdate
 * repeats the reading for as long as one is set.
 */
#include "hud/enemy/enemy_ship_panel.h"

#include <algorithm>
#include <cctype>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/theory.h"
#include "universe/entities/gate.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t CaptionColour = 0xCCFFFFFF, ValueColour = 0xFFD9B998, TheoryColour = 0xCCBAE0F9,
                   LineColour = 0xFFAB8D6E;
// Indexes mTexts. The constructor fills the array up to SlotCount, while the destructor, Refresh
// and DrawSelf walk its whole length, so a new slot needs the array to grow with it.
enum TextSlot {
    Name,
    ClassCaption,
    ClassValue,
    RaceCaption,
    RaceValue,
    TheoryCaption,
    TheoryName,
    AvailCaption,
    ScannedCaption,
    SecretCaption,
    SlotCount
};

// Works byte by byte on its own copy. The cast is needed because toupper is undefined for negative
// values, which a plain char above 127 can be.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Falls back to the key when the definition has no display text. The result points to the
// definition's own text and is not a copy.
const char* NameOf(const UDefinition& d) { return d.Text[0] ? d.Text : d.Key; }

// A share of a maximum, 0 for a maximum of 0 or less.
float Share(double value, double maximum) { return maximum > 0 ? float(std::clamp(value / maximum, 0.0, 1.0)) : 0.0f; }

// Gives -1 when there is no screen or no scene; UpdateValues passes that on as the viewing race.
int PlayerRace(const GSTactical* screen)
{
    const TScene* scene = screen ? screen->Scene() : nullptr;
    return scene ? scene->PlayerRaceIndex : -1;
}

}  // namespace

EnemyShipPanel::EnemyShipPanel(GSTactical* screen)
    : GuiWidget("ESP", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    const float w = float(screen ? screen->mWidth : 800);
    // The panel is 162 wide and ends 185 short of the screen's right edge: on a width of 1024 it
    // spans 677 to 839. The height of 10 is provisional, as Refresh sets the real one.
    SetRect({w - 347, 0, w - 185, 10});
    // The order is fixed by Refresh, which picks captions by number: 0 class, 1 race, 2 theory, 3
    // available, 4 scanned, 5 secret.
    static const char* const ids[6] = {"taccap_ESP_Class", "taccap_ESP_Race",    "taccap_ESP_Theory",
                                       "taccap_ESP_Avail", "taccap_ESP_Scanned", "taccap_ESP_Secret"};
    for (int i = 0; i < 6; ++i)
        mCaptions[i] = TextTable.Find(ids[i]);
    static const char* const frame[4] = {
        "Gui\\Tactics\\EnemyShipPanel\\PanelBkgC", "Gui\\Tactics\\EnemyShipPanel\\PanelBkgH",
        "Gui\\Tactics\\EnemyShipPanel\\PanelBkgV", "Gui\\Tactics\\EnemyShipPanel\\PanelBkgI"};
    for (int i = 0; i < 4; ++i)
        mFrameTextures[i] = GuiTexture(frame[i]);
    mFrame = new GuiQuadList(false);
    mSeparators = new GuiQuads(false, 8, GuiLineList);
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    // The class name is the one text that wraps over several lines, so its slot gets four times
    // the room of the others.
    for (int i = 0; i < SlotCount; ++i)
        mTexts[i] =
            i == ClassValue ? new GuiQuads(false, 1024, 1536, GuiTriList) : new GuiQuads(false, 256, 384, GuiTriList);
    mHullBar = new GuiHPBar(1);
    mShieldBar = new GuiHPBar(3);
    mAvailBar = new GuiHPBar(3);
    mScannedBar = new GuiHPBar(3);
    mSecretBar = new GuiHPBar(3);
    // Starts closed; SetShip or SetGate opens it once there is something to show.
    GuiWidget::Close(false);
    if (screen)
        screen->mChildren->Attach(this);
}

// Deletes the quads and bars made in the constructor. The frame textures, the ship and the gate
// are not owned and stay untouched.
EnemyShipPanel::~EnemyShipPanel()
{
    delete mFrame;
    delete mSeparators;
    delete mIconQuads;
    for (GuiQuads* q : mTexts)
        delete q;
    delete mHullBar;
    delete mShieldBar;
    delete mAvailBar;
    delete mScannedBar;
    delete mSecretBar;
}

// The pointer is kept and read again on updates, so it must be cleared or replaced before the ship
// is destroyed. Values and layout are prepared even while the player has the panel switched off;
// only the opening depends on that setting.
void EnemyShipPanel::SetShip(TShip* ship)
{
    mShip = ship;
    mGate = nullptr;
    if (!ship) {
        GuiWidget::Close(false);
        return;
    }
    UpdateValues();
    Refresh();
    if (HudState.ShowEnemyShipPanel)
        GuiWidget::Open(false);
}

// Mirrors SetShip, but marks the panel dirty and so leaves the layout to a later pass.
void EnemyShipPanel::SetGate(TGate* gate)
{
    mGate = gate;
    mShip = nullptr;
    if (!gate) {
        GuiWidget::Close(false);
        return;
    }
    UpdateValues();
    MarkDirty();
    if (HudState.ShowEnemyShipPanel)
        GuiWidget::Open(false);
}

void EnemyShipPanel::UpdateValues()
{
    const int race = PlayerRace(mScreen);
    mClassName.clear();
    mRaceName.clear();
    // Cleared first, so that an early return or a gate leaves no class, race, shield or theory
    // behind from the previous object.
    mHasShield = mHasTheory = mHasSecret = 0;
    if (TShip* ship = mShip) {
        const bool identified = ship->IsIdentifiedBy(race);
        const std::string unnamed = mScreen ? mScreen->mUnnamedShipText : std::string();
        mName = Upper(identified ? ship->Name() : unnamed);
        const UShipClass* cls = ship->Class();
        mIcon = identified && cls && cls->GUIIcon ? cls->GUIIcon : GuiTexture("Gui\\unknownship");
        // Without a defined class only the name and icon are set; Refresh makes the same test
        // before it places the hull and shield bars.
        if (!cls || !cls->Defined())
            return;
        const UShip* u = ship->UShipPtr;
        if (identified) {
            const UShipType* type = u ? u->ShipType : nullptr;
            mClassName = Upper(type ? (type->Text[0] ? type->Text : type->Key) : NameOf(*cls));
            mRaceName = Upper(ship->GetRaceNameFor(race));
        }
        // From here on nothing depends on identification: an unidentified ship hides its name,
        // icon, class and race, but still shows shield, hull, theory and secret.
        mHasShield = ship->ShieldDevice ? 1 : 0;
        if (mHasShield) {
            const UDeviceType* type = ship->ShieldDevice->Type();
            // A ship that has the device but is not shielded keeps its bar, at 0. With the shield
            // up, an integrity of 300 out of 400 gives 0.75.
            mShieldValue =
                ship->IsShielded() ? Share(ship->ShieldDevice->Integrity, type ? type->Shield.MaxIntegrity : 0) : 0.0f;
            mShieldBar->SetValueAuto(mShieldValue);
        }
        // Damage counts upwards, so 0.3 damage leaves 0.7 hull; the clamp holds the bar at 0 once
        // damage passes 1.
        mHullValue = std::clamp(1.0f - ship->State.Damage, 0.0f, 1.0f);
        mHullBar->SetValueAuto(mHullValue);
        const UTheory* theory = u && u->TechCat && TheUniverse ? TheUniverse->Theory(u->TechCat->Theory) : nullptr;
        // The theory stays hidden until some of its points have been scanned.
        mHasTheory = theory && u->TechPointsScanned != 0 ? 1 : 0;
        if (mHasTheory) {
            mTheoryName = NameOf(*theory);
            // Both bars share one maximum, so they can be compared: of 200 points, 150 available
            // and 50 scanned give 0.75 and 0.25.
            mAvailValue = Share(ship->GetAvailableTheoryPoints(), u->TechPoints);
            mScannedValue = Share(u->TechPointsScanned, u->TechPoints);
            mAvailBar->SetValueAuto(mAvailValue);
            mScannedBar->SetValueAuto(mScannedValue);
        }
        mHasSecret = u && u->Secret && u->Secret->Scanned != 0 ? 1 : 0;
        if (mHasSecret) {
            // A secret that needs no points counts as complete; Share alone would give 0 for a
            // maximum of 0.
            mSecretValue = u->Secret->Point > 0 ? Share(u->Secret->Scanned, u->Secret->Point) : 1.0f;
            mSecretBar->SetValueAuto(mSecretValue);
        }
    } else if (TGate* gate = mGate) {
        const UGate* u = gate->UGateObject;
        // A gate with no tech category is known from the start, otherwise only when fully scanned:
        // 40 of 100 points still shows the unnamed text and the unknown icon.
        const bool known = !u || !u->TechCat || u->TechPointsScanned >= u->TechPoints;
        mName = Upper(known ? gate->DisplayName() : (mScreen ? mScreen->mUnnamedEntityText : std::string()));
        mIcon = !known                    ? GuiTexture("Gui\\unknownship")
                : u && gate->Fade <= 0.0f ? GuiTexture("Gui\\UlvaxGate_OPEN")
                                          : GuiTexture("Gui\\UlvaxGate");
        mHasSecret = u && u->Secret && u->Secret->Scanned != 0 ? 1 : 0;
        if (mHasSecret) {
            mSecretValue = u->Secret->Point > 0 ? Share(u->Secret->Scanned, u->Secret->Point) : 1.0f;
            mSecretBar->SetValueAuto(mSecretValue);
        }
    }
}

void EnemyShipPanel::OnUpdate(float, bool before)
{
    // Acts only on the call with before set, so an update that calls twice reads the values once.
    if (!before || (!mShip && !mGate))
        return;
    UpdateValues();
    MarkDirty();
}

void EnemyShipPanel::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right;
    const GuiFont* font = GuiDefaultFont();
    // Hides every text first, so a slot that is not set again below does not linger from the last
    // object.
    for (GuiQuads* q : mTexts)
        q->SetVisible(false);
    // Two points per separator, as the line list draws each pair as its own segment.
    std::vector<GuiPoint> lines;
    auto separator = [&](float y) {
        lines.push_back({L + 1, y});
        lines.push_back({R, y});
    };
    auto text = [&](int slot, float x, float y, const std::string& s, uint32_t colour) {
        if (font)
            mTexts[slot]->SetText({x, y}, s.c_str(), colour, font, 63);
    };
    // Centres the bar in a 14 high row and rounds down to whole pixels: at y 100 a bar 4 high
    // spans 105 to 109.
    auto barLine = [&](GuiHPBar* bar, float y) {
        const float h = bar->mRect.Height() > 0 ? bar->mRect.Height() : 4.0f;
        const float top = std::floor(y + (14 - h) / 2);
        bar->SetRect({L + 64, top, L + 158, top + h});
        bar->Refresh();
    };
    text(Name, L + 4, T + 2, mName, CaptionColour);
    separator(T + 14);
    const GuiPoint icon = GuiImageSize(mIcon);
    if (mIcon)
        DrawImage(mIconQuads, {L + 4, T + 17}, mIcon, 0xFFFFFFFF, 0x47);
    else
        mIconQuads->SetVisible(false);
    // From here y is the running offset from the panel's top. The icon starts at 17 and 2 are left
    // below it, so a 64 high icon gives 83.
    float y = icon.Y + 19;
    mShowsHull = mShowsShield = mShowsClass = mShowsRace = 0;
    const bool classed = mShip && mShip->Class() && mShip->Class()->Defined();
    if (classed) {
        const float h = std::max(mHullBar->mRect.Height(), 3.0f);
        mHullBar->SetRect({L + 4, T + y, L + 4 + icon.X, T + y + h});
        mHullBar->Refresh();
        y += h + 2;
        mShowsHull = 1;
        if (mHasShield) {
            const float sh = std::max(mShieldBar->mRect.Height(), 3.0f);
            mShieldBar->SetRect({L + 4, T + y, L + 4 + icon.X, T + y + sh});
            mShieldBar->Refresh();
            y += sh + 2;
            mShowsShield = 1;
        }
    }
    if (!mClassName.empty()) {
        text(ClassCaption, L + 4, T + y, mCaptions[0], CaptionColour);
        float height = 14;
        // The wrapped text reports its own height, which moves the rows below. The width leaves
        // out the 64 wide caption column and a margin of 4: 162 - 68 = 94, the width of the bars.
        if (font)
            height = float(mTexts[ClassValue]->SetFormattedText({L + 64, T + y}, mClassName.c_str(), ValueColour, font,
                                                                R - L - 68, '\n'));
        y += height + 4;
        mShowsClass = 1;
    }
    if (!mRaceName.empty()) {
        text(RaceCaption, L + 4, T + y, mCaptions[1], CaptionColour);
        text(RaceValue, L + 64, T + y, mRaceName, ValueColour);
        y += 14;
        mShowsRace = 1;
    }
    if (mHasTheory) {
        if (!mTheoryName.empty()) {
            separator(T + y + 2);
            y += 4;
            text(TheoryCaption, L + 4, T + y, mCaptions[2], CaptionColour);
            text(TheoryName, L + 64, T + y, mTheoryName, TheoryColour);
            y += 14;
        }
        if (mAvailValue >= 0) {
            text(AvailCaption, L + 4, T + y, mCaptions[3], CaptionColour);
            barLine(mAvailBar, T + y);
            y += 14;
            text(ScannedCaption, L + 4, T + y, mCaptions[4], CaptionColour);
            barLine(mScannedBar, T + y);
            y += 14;
        }
    }
    if (mHasSecret) {
        // A theory block has already left space above the line; without one, 2 more are added.
        if (!mHasTheory)
            y += 2;
        separator(T + y);
        y += 2;
        text(SecretCaption, L + 4, T + y, mCaptions[5], CaptionColour);
        barLine(mSecretBar, T + y);
        y += 14;
    }
    const float height = y + 2;
    // Resizing must come before DrawFrame, which takes the new height from mAbsRect. Left, top and
    // right were read earlier and stay valid, as only the height changes.
    if (mRect.Height() != height) {
        SetSize(mRect.Width(), height);
        mDirty = 0;
    }
    DrawFrame(*mFrame, mAbsRect, GuiRect{16, 16, 16, 16}, mFrameTextures[0], mFrameTextures[1], mFrameTextures[2],
              mFrameTextures[3], 32, 16, 32, 16, 0xFFFFFFFF, 0x41, 0);
    mSeparators->SetPoints(lines.data(), int(lines.size()), LineColour, 0x42, GuiLineList);
    mDirty = 0;
}

void EnemyShipPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame->Draw();
    if (mSeparators->mVisible)
        mSeparators->Draw();
    if (mIconQuads->mVisible)
        mIconQuads->Draw();
    if (mShowsHull)
        mHullBar->Draw();
    if (mShowsShield)
        mShieldBar->Draw();
    // Must stay the same condition as in Refresh, or the bars would be drawn without having been
    // placed.
    if (mHasTheory && mAvailValue >= 0) {
        mAvailBar->Draw();
        mScannedBar->Draw();
    }
    if (mHasSecret)
        mSecretBar->Draw();
    for (GuiQuads* q : mTexts)
        if (q->mVisible)
            q->Draw();
}

void EnemyShipPanel::GetAnchor(const char*, GuiPoint& out)
{
    // Whatever the name asked for, the anchor is the middle of the bottom edge, so it moves as the
    // height changes.
    out = {(mAbsRect.Left + mAbsRect.Right) / 2, mAbsRect.Bottom};
}

// ---- the group panel --------------------------------------------------------------------------------

TacticalGroupPanel::TacticalGroupPanel(GSTactical* screen)
    : GuiWidget("GroupPanel", nullptr, GuiRect{2000, 0, 2100, 10}, screen), mScreen(screen)
{
    // The loop variable is a reference so that the new quads land in the array itself.
    for (GuiQuads*& q : mQuads)
        q = new GuiQuads(false, 4, GuiTriFan);
    GuiWidget::Close(false);
    if (screen)
        screen->mChildren->Attach(this);
}

TacticalGroupPanel::~TacticalGroupPanel()
{
    for (GuiQuads* q : mQuads)
        delete q;
}

// Only keeps the pointer; the group is not owned, and null closes the panel.
void TacticalGroupPanel::SetGroup(TGroup* group)
{
    mGroup = group;
    if (group)
        GuiWidget::Open(false);
    else
        GuiWidget::Close(false);
}
