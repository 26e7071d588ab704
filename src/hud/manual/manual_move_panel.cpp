/*
 * Shows how the manual panel's ship is moving and lets the player change it: the ship it closes
 * on, the distance to it, engine power and speed. OnUpdate reads the ship into plain fields,
 * Refresh builds quads from those fields, and DrawSelf draws only what the same fields mark as
 * present. Input runs the other way: a mode button arms HudState.MoveMode or cancels a running
 * close order, and the slider reports to OnNotify, which sets the ship's speed factor. The panel
 * also moves the slider itself, so mSuppress must be set around those moves.
 */
#include "hud/manual/manual_move_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hud/manual/manual_panel.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

// Slider positions of the nine steps. Steps 0 to 5 lie 11 apart and stand for factors 0 to 1;
// steps 6 to 8 stand for factors above 1. PowerSliderValue has to hit exactly these numbers at the
// step factors.
const float PowerSteps[PowerStepCount] = {0, 11, 22, 33, 44, 55, 68, 79, 90};

namespace {

// Range is compared with the range of the ship's close order to tell whether this button's order
// is running. Pos is relative to the panel. Tooltip is a text id that serves the caption as it
// stands and the longer tooltip with a "-" in front.
struct ModeSpec {
    const char* Name;
    int Range;
    GuiPoint Pos;
    const char* Tooltip;
};
const ModeSpec Modes[3] = {{"CombatBtn", 2, {20, 17}, "tactt_move_combat"},
                           {"ArtilleryBtn", 3, {66, 17}, "tactt_move_artillery"},
                           {"BomberBtn", 4, {111, 17}, "tactt_move_bomber"}};

// The universe's top speed factor; the settings promise one above 1, a damaged set gets 2.
float MaxSpeedFactor()
{
    // Without a universe the value becomes 0 and fails the test below, as NaN does. The result is
    // therefore finite and above 1, so PowerSliderValue can divide by maximum - 1 and the
    // over-speed bar gets a maximum above zero.
    const float m = TheUniverse ? TheUniverse->EnergySystem.MaxSpeedFactor : 0.0f;
    return std::isfinite(m) && m > 1.0f ? m : 2.0f;
}

}  // namespace

// Steps up to 5 add a fifth each, and the last three share the stretch from 1 to the maximum. With
// a maximum of 2, step 2 gives 0.4, step 5 gives 1, step 6 about 1.33 and step 8 gives 2.
float PowerStepFactor(int step, float maximum)
{
    if (step > 5)
        return 1.0f + (maximum - 1.0f) * float(step - 5) * 0.33333334f;
    return float(step) * 0.2f;
}

// With a maximum of 2, a factor of 0.4 gives 22 and 1 gives 55, while 1.333 gives 57 + 11 = 68 and
// 2 gives 90, all of them entries of PowerSteps.
float PowerSliderValue(float factor, float maximum)
{
    // Above 1 the steps 6, 7 and 8 lie a third of the way apart up to the maximum: the slider is the
    // inverse of PowerStepFactor there, so that a ship set to a step shows that step again.
    float v = factor <= 1.0f ? factor * 55.0f : 57.0f + 33.0f * (factor - 1.0f) / (maximum - 1.0f);
    // std::clamp would pass NaN through, so it is replaced first.
    if (!std::isfinite(v))
        v = 0.0f;
    return std::clamp(v, 0.0f, 90.0f);
}

// Maps two distance bands onto two 46 pixel halves of the strip: the near band onto 34 to 80, the
// far band onto 80 to 126. With bands 0 to 1 and 1 to 2, a distance of 0.5 gives 57, 1.5 gives 103
// and 3 gives 126.
float DistanceMarker(float d, float nearA, float nearB, float farA, float farB)
{
    if (d > farB)
        return 126.0f;
    // An empty band would divide by zero, so it yields its left end instead.
    if (d >= farA)
        return farB > farA ? 80.0f + 46.0f * (d - farA) / (farB - farA) : 80.0f;
    if (d >= nearA)
        return nearB > nearA ? std::min(80.0f, 34.0f + 46.0f * (d - nearA) / (nearB - nearA)) : 34.0f;
    // Anything nearer than the near band stays at its left end.
    return 34.0f;
}

// ---- move-mode buttons ----------------------------------------------------------------------------------

MoveModeButton::MoveModeButton(ManualMovePanel* panel, int index)
    : GuiButton(Modes[index].Name, panel, GuiRect{0, 0, 10, 10}, panel), mPanel(panel), mIndex(index)
{
    // Comes before the measuring below, because the button takes its size from the frame of state
    // 1, the one InitStates fills with the normal texture.
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    SetRect({Modes[index].Pos.X, Modes[index].Pos.Y, Modes[index].Pos.X + size.X, Modes[index].Pos.Y + size.Y});
    mCaption.AssignCStr(TextTable.Find(Modes[index].Tooltip));
    mTooltip = LookupText((std::string("-") + Modes[index].Tooltip).c_str());
}

// States 2 and 4 share the selected frame and 3 is the hover frame. The icon is the same in each
// state from 1 up; its file name counts from 1, so index 0 loads Btn1Icon.
void MoveModeButton::InitStates()
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\Btn");
    DTexture* hover = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\BtnHov");
    DTexture* selected = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\BtnSel");
    char name[64];
    std::snprintf(name, sizeof name, "Gui\\Tactics\\ManualPanel\\MovePanel\\Btn%iIcon", mIndex + 1);
    DTexture* icon = GuiTexture(name);
    mStates[1].mFrame = normal;
    mStates[3].mFrame = hover;
    mStates[2].mFrame = mStates[4].mFrame = selected;
    for (int s = 1; s < StateCount; ++s)
        mStates[s].mIcon = icon;
}

// A click has three outcomes: it disarms the mode if this button armed it, cancels the ship's
// close order if that runs at this button's range, or otherwise arms the mode. Arming orders
// nothing yet.
void MoveModeButton::OnClick()
{
    TShip* ship = mPanel->Ship();
    if (!ship)
        return;
    // MoveMode counts from 1 because 0 means that no mode is armed.
    const int k = mIndex + 1;
    int range = 0;
    TShip* target = nullptr;
    if (HudState.MoveMode == k) {
        HudState.MoveMode = 0;
    } else if (ManualMovePanel::CloseOrder(ship, range, target) && range == Modes[mIndex].Range) {
        ship->CancelCommand(true);
        ship->ResetMotion(true);
        HudState.MoveMode = 0;
    } else {
        // An armed move mode and manual fire exclude each other, so arming drops the weapon
        // selection too. Selecting a weapon in ManualDeviceButton::OnClick clears MoveMode in
        // return.
        HudState.MoveMode = k;
        HudState.ManualFire = 0;
        mPanel->mManual->ClearWeaponSelection();
    }
}

// Does the two cancelling cases of OnClick but never arms a mode, so a right click on an idle
// button changes nothing.
void MoveModeButton::OnRightClick()
{
    TShip* ship = mPanel->Ship();
    if (!ship)
        return;
    int range = 0;
    TShip* target = nullptr;
    if (HudState.MoveMode == mIndex + 1) {
        HudState.MoveMode = 0;
    } else if (ManualMovePanel::CloseOrder(ship, range, target) && range == Modes[mIndex].Range) {
        ship->CancelCommand(true);
        ship->ResetMotion(true);
        HudState.MoveMode = 0;
    }
}

// mActiveMode is -1 while no button's order runs, which matches no index.
bool MoveModeButton::IsActive() { return mIndex == mPanel->mActiveMode; }

void MoveModeButton::OnUpdate(float dt, bool before)
{
    // The armed button's icon pulses, so its colour is set anew on each such pass and the button
    // marked dirty to have it rebuilt.
    if (before) {
        const uint32_t colour = HudState.MoveMode == mIndex + 1 ? HudPulseColour() : 0xFFFFFFFF;
        for (int s = 1; s < StateCount; ++s)
            mStates[s].mIconColour = colour;
        MarkDirty();
    }
    GuiButton::OnUpdate(dt, before);
}

// ---- the panel ----------------------------------------------------------------------------------------

ManualMovePanel::ManualMovePanel(ManualPanel* panel)
    : GuiWidget("MovePanel", panel, GuiRect{0, 0, 10, panel ? panel->mRect.Height() : 10.0f}, panel), mManual(panel)
{
    static const char* const Captions[3] = {"taccap_MP_Move", "taccap_MP_Power", "taccap_MP_Speed"};
    for (int i = 0; i < 3; ++i)
        mCaptions[i] = TextTable.Find(Captions[i]);
    mBackground = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\PanelBkg");
    mEnemyIcon = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\EnemyShipIcon");
    mOwnIcon = GuiTexture("Gui\\Tactics\\ManualPanel\\MovePanel\\OwnShipIcon");
    mBackQuads = new GuiQuads(true, 4, GuiTriFan);
    mTitle = new GuiQuads(true, 64, 96, GuiTriList);
    mIconQuads[0] = new GuiQuads(true, 4, GuiTriFan);
    mIconQuads[1] = new GuiQuads(true, 4, GuiTriFan);
    mPowerCaption = new GuiQuads(true, 40, 60, GuiTriList);
    mSpeedCaption = new GuiQuads(true, 40, 60, GuiTriList);
    mSpeedText = new GuiQuads(true, 80, 120, GuiTriList);
    // Two bars show one speed: the first fills up to the normal top speed, the second takes the
    // excess, which can reach the maximum factor less 1.
    mPowerBar = new GuiHPBar(GuiRect{59, 56, 113, 61}, 4);
    mPowerBar->SetMax(1.0f);
    mOverBar = new GuiHPBar(GuiRect{116, 56, 147, 61}, 4);
    mOverBar->SetMax(MaxSpeedFactor() - 1.0f);
    // The panel takes the size of its background image. ManualPanel::Place reads this size, so it
    // has to be set in the constructor.
    const GuiPoint size = GuiImageSize(mBackground);
    SetSize(size.X, size.Y);
    for (int i = 0; i < 3; ++i)
        mButtons[i] = new MoveModeButton(this, i);
    mSlider = new GuiSlider("Slider", this, GuiRect{54, 65, 151, 75}, this);
    mSlider->SetMax(90.0f);
    mSlider->SetSteps(PowerSteps, PowerStepCount);
    // Without the flag, OnNotify could take this initial step for a choice of the player and order
    // the ship to change its speed.
    mSuppress = true;
    mSlider->SetStep(2);
    mSuppress = false;
    mSlider->mCaption.AssignCStr(TextTable.Find("tactt_move_power"));
    mSlider->mTooltip = LookupText("-tactt_move_power");
}

// The quads and bars were made without a parent widget and are released here. The buttons and the
// slider were created with this panel as parent and are not deleted here.
ManualMovePanel::~ManualMovePanel()
{
    delete mBackQuads;
    delete mTitle;
    delete mIconQuads[0];
    delete mIconQuads[1];
    delete mPowerCaption;
    delete mSpeedCaption;
    delete mSpeedText;
    delete mPowerBar;
    delete mOverBar;
}

TShip* ManualMovePanel::Ship() const { return mManual ? mManual->Ship() : nullptr; }

// Looks at the first closing entry only and requires mode 2 and a target. On false, range and
// target are left as they were, so callers initialise them.
bool ManualMovePanel::CloseOrder(const TShip* ship, int& range, TShip*& target)
{
    if (!ship || ship->State.ClosingCount <= 0 || ship->State.Closings[0].Mode != 2 || !ship->State.Closings[0].Ship)
        return false;
    range = ship->State.Closings[0].Range;
    target = ship->State.Closings[0].Ship;
    return true;
}

void ManualMovePanel::OnUpdate(float, bool before)
{
    if (!before)
        return;
    // Each pass starts from nothing shown. A marker or speed of -1 tells Refresh and DrawSelf to
    // leave out the distance icons or the speed part.
    mTargetTag.clear();
    mActiveMode = -1;
    mMarkerX = -1.0f;
    mSpeed = -1;
    TShip* ship = Ship();
    if (!ship) {
        mSlider->Close(false);
        MarkDirty();
        return;
    }
    int range = 0;
    TShip* target = nullptr;
    if (CloseOrder(ship, range, target)) {
        mTargetTag = ShipTag(target);
        // Ranges 2, 3 and 4 become button indices 0, 1 and 2. Another range, or a ship with
        // PlayerCommand set, lights no button, though the target tag and marker still appear.
        mActiveMode = range >= 2 && range <= 4 && !ship->PlayerCommand ? range - 2 : -1;
        const Vec3 d = target->Position() - ship->Position();
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        float na = 0, nb = 1, fa = 1, fb = 2;
        if (TheUniverse) {
            const Categories& c = TheUniverse->Cats;
            na = c.Ranges[2].Lower;
            // The near band's upper end is also the far band's lower end, so the marker passes 80
            // without a jump.
            nb = fa = c.Ranges[2].Upper;
            fb = c.Ranges[3].Upper;
        }
        mMarkerX = DistanceMarker(dist, na, nb, fa, fb);
    }
    mSlider->Open(false);
    const float M = MaxSpeedFactor();
    // While the slider holds the capture its value is left alone, or the ship's present factor
    // would pull it out of the player's hand.
    if (!(mSlider->mFlags & GuiFlagCapture)) {
        mSuppress = true;
        mSlider->SetValueClamped(PowerSliderValue(ship->SpeedFactor, M), false);
        mSuppress = false;
    }
    const TDevice* engine = ship->EngineDevice;
    const UDeviceType* type = engine ? engine->Type() : nullptr;
    if (type) {
        const Vec3 v = ship->MvPos.GetVelocity();
        mSpeed = int(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        const UShipClass* cls = ship->Class();
        const float sceneFactor = ship->Scene ? ship->Scene->ShipSpeedFactor : 1.0f;
        // The ratio is measured against the top speed at factor 1, while the text shows that speed
        // times the maximum factor. With top 100, speed 150 and maximum 2, the first bar is full,
        // the second stands at 0.5 and the text reads 150 / 200. A top of 0 leaves both bars
        // empty.
        const int top = int(type->Engine.VelocityFactor * (cls ? cls->Velocity : 0.0f) * sceneFactor);
        const float r = top > 0 ? float(mSpeed) / float(top) : 0.0f;
        mTopSpeed = int(float(top) * M);
        mPowerBar->SetValue(std::min(r, 1.0f), 0);
        mOverBar->SetValue(r > 1.0f ? r - 1.0f : 0.0f, 0);
    } else {
        mPowerBar->SetValue(0.0f, 0);
        mOverBar->SetValue(0.0f, 0);
    }
    MarkDirty();
}

// Handles only value changes that come from the slider while mSuppress is off; the rest goes to
// the base class. With no ship or no valid step the event is consumed without an order.
bool ManualMovePanel::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (sender != mSlider || id != GuiEv_ValueChanged || mSuppress)
        return GuiWidget::OnNotify(sender, id, data);
    const int step = mSlider->StepIndex();
    TShip* ship = Ship();
    if (ship && step >= 0) {
        ship->CancelCommand(true);
        ship->SetAutoConsType(3, true, true);
        ship->SetSpeedFactor(PowerStepFactor(step, MaxSpeedFactor()), true);
    }
    return true;
}

void ManualMovePanel::Refresh()
{
    const float X = mAbsRect.Left, Y = mAbsRect.Top;
    const GuiFont* font = GuiDefaultFont();
    DrawImage(mBackQuads, {X, Y}, mBackground, 0xFFFFFFFF, 0x41);
    const uint32_t titleColours[2] = {0xCCFFFFFF, 0xFFD19F00};
    // The caption is a text of the text table: braces in it are shown as they stand.
    std::string caption;
    for (char c : mCaptions[0]) {
        caption += c;
        if (c == '{')
            caption += '{';
    }
    std::string title = caption;
    // The {1} switches to the second title colour for the tag.
    if (!mTargetTag.empty())
        title += " -> {1}" + mTargetTag;
    if (font)
        mTitle->SetMarkupText({X + 4.0f, Y + 1.0f}, title.c_str(), titleColours, 2, font, 16);
    if (mMarkerX >= 0.0f) {
        DrawImage(mIconQuads[0], {X + 23.0f, Y + 36.0f}, mEnemyIcon, 0xFFFFFFFF, 0x41);
        DrawImage(mIconQuads[1], {X + mMarkerX, Y + 36.0f}, mOwnIcon, 0xFFFFFFFF, 0x41);
    }
    if (mSpeed >= 0 && font) {
        mPowerCaption->SetText({X + 10.0f, Y + 54.0f}, mCaptions[1].c_str(), 0xCCFFFFFF, font, 10);
        mSpeedCaption->SetText({X + 10.0f, Y + 75.0f}, mCaptions[2].c_str(), 0xCCFFFFFF, font, 10);
        char text[64];
        std::snprintf(text, sizeof text, "%i{1} / {0}%i", mSpeed, mTopSpeed);
        const uint32_t colours[2] = {0xCCBAE0F9, 0xCCFFFFFF};
        mSpeedText->SetMarkupText({X + 58.0f, Y + 75.0f}, text, colours, 2, font, 20);
        // The hover area is measured from a fixed sample, so it does not change with the digits
        // shown.
        mSpeedRect = {X + 58.0f, Y + 75.0f, X + 58.0f + float(font->TextWidth("000 / 000")),
                      Y + 75.0f + float(font->LineHeight())};
        // The bars work in screen coordinates, unlike the rectangles given in the constructor, so
        // they are moved along with the panel here.
        mPowerBar->SetRect({X + 59.0f, Y + 56.0f, X + 113.0f, Y + 61.0f});
        mOverBar->SetRect({X + 116.0f, Y + 56.0f, X + 147.0f, Y + 61.0f});
        mPowerBar->Refresh();
        mOverBar->Refresh();
    }
    mDirty = 0;
}

void ManualMovePanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackQuads->Draw();
    mTitle->Draw();
    if (mMarkerX >= 0.0f) {
        mIconQuads[0]->Draw();
        mIconQuads[1]->Draw();
    }
    if (mSpeed >= 0) {
        mPowerCaption->Draw();
        mSpeedCaption->Draw();
        mSpeedText->Draw();
        mPowerBar->Draw();
        mOverBar->Draw();
    }
}

// Leaves out untouched when the pointer is over none of the areas. The id found is kept in
// mTooltipId for GetTooltip.
void ManualMovePanel::GetText(GuiPoint p, String& out)
{
    const float x = p.X - mAbsRect.Left, y = p.Y - mAbsRect.Top;
    const char* id = nullptr;
    // The distance strip is tested relative to the panel; the bars and the speed text hold screen
    // rectangles and are tested with p itself.
    if (x >= 21 && x < 137 && y >= 32 && y < 48)
        id = "tactt_move_distance";
    else if (RectContains(mPowerBar->mRect, p) || RectContains(mOverBar->mRect, p))
        id = "tactt_move_power";
    else if (RectContains(mSpeedRect, p))
        id = "tactt_move_speed";
    if (!id)
        return;
    mTooltipId = id;
    out.AssignCStr(TextTable.Find(id));
}

void ManualMovePanel::GetTooltip(GuiPoint p, String& out)
{
    String text;
    // Called for its side effect as well: it sets mTooltipId for this point. An empty text means
    // the id may belong to an earlier point, so it is not used.
    GetText(p, text);
    if (text.Empty())
        return;
    const std::string detail = "-" + mTooltipId;
    out.AssignCStr(TextTable.Find(detail.c_str()));
}
