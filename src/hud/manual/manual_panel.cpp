/*
 * Runs the manual control panel of one ship: a shield, a weapon, a support and an engine section,
 * with the move panel to their right. SetShip leads to Refill, which has each section put the
 * ship's devices on its fixed set of buttons; the first mUsed buttons of a section are the filled
 * ones. UpdateLook turns device state into a button's look, and clicks switch devices or select
 * weapons. Selected weapons wait under HudState.ManualFire until FireAt gives them a target.
 * ManualFire and MoveMode are shared with the move panel, and turning one on clears the other.
 */
#include "hud/manual/manual_panel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "hud/devices/device_block.h"
#include "hud/manual/manual_move_panel.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

namespace {

// One row per section kind. The kind, 0 to 3, indexes this table, ButtonNames and the cases of
// ManualSectionTakes, so all of them must keep the same order. Content is the height that Place
// takes into account.
struct ManualSectionSpec {
    const char* Name;
    float Width;
    const char* Caption;
    int Buttons;
    float Content;
};
// Weapons, supports, engines, shield.
const ManualSectionSpec ManualSections[4] = {{"Weapons", 225, "taccap_MP_Weapons", 10, 86},
                                             {"Supports", 111, "taccap_MP_Supports", 5, 86},
                                             {"Engines", 111, "taccap_MP_Engines", 5, 90},
                                             {"Shield", 123, "taccap_MP_Shield", 1, 80}};

// Flag is the index into the device's ShieldComponents, not a position in this table.
struct ShieldComponent {
    const char* Icon;
    int Flag;
    const char* Tooltip;
};
// The order here is the order of display, and it decides what is dropped, since the section has
// room for three.
const ShieldComponent ShieldComponentIcons[5] = {{"icons\\power_shield", 5, "gt_ttSHCP_INTEGRITY"},
                                                 {"icons\\partivles_shield", 1, "gt_ttSUBS_ENERGY"},
                                                 {"icons\\bomber_shield", 3, "gt_ttSUBS_BOMB"},
                                                 {"icons\\mask_shield", 4, "gt_ttSHCP_MASK"},
                                                 {"icons\\projectiles_shield", 2, "gt_ttSUBS_BODY"}};

// The shield has a single button and a name without a number; snprintf ignores the unused index
// there.
const char* const ButtonNames[4] = {"WeaponBtn%i", "SupportBtn%i", "EngineBtn%i", "ShieldBtn"};

DeviceButtonTextures TexturesFor(int kind, int index)
{
    // Weapon buttons alternate between two texture sets by even and odd index, in step with
    // BoxSide in the button's constructor.
    if (kind == 0)
        return WeaponButtonTextures(index % 2 == 0);
    DeviceButtonTextures t;
    if (kind == 3) {
        t.Body[0] = "Gui\\Tactics\\ManualPanel\\ShieldBtn";
        t.Body[1] = "Gui\\Tactics\\ManualPanel\\ShieldBtnDis";
        t.Body[2] = "Gui\\Tactics\\ManualPanel\\ShieldBtnHov";
        t.Body[3] = "Gui\\Tactics\\ManualPanel\\ShieldBtnLoad";
    } else {
        t.Body[0] = "Gui\\Tactics\\ManualPanel\\EngineBtn";
        t.Body[1] = "Gui\\Tactics\\ManualPanel\\EngineBtnDis";
        t.Body[2] = "Gui\\Tactics\\ManualPanel\\EngineBtnHov";
        t.Body[3] = "Gui\\Tactics\\ManualPanel\\EngineBtnLoad";
    }
    return t;
}

std::string ButtonName(int kind, int index)
{
    char name[24];
    std::snprintf(name, sizeof name, ButtonNames[kind], index);
    return name;
}

// A share of a maximum for the load indicator: full when there is no maximum to compare with.
float Share(float value, float maximum) { return maximum > 0.0f ? value / maximum : 1.0f; }

}  // namespace

// Decides which devices the weapon, support and engine sections list. Automatic devices are
// refused, as are devices without a type. The shield kind gets false because ManualSection::Fill
// looks up its device directly.
bool ManualSectionTakes(int kind, const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    if (!type || type->Automatic)
        return false;
    switch (kind) {
    case 0: {
        if (device->Category != DeviceWeapon)
            return false;
        // Weapons with one of these four end kinds get no button in the weapon section.
        const int end = type->Weapon.End.A;
        return end != 4 && end != 5 && end != 8 && end != 11;
    }
    case 1: return device->Category == DeviceSupport;
    case 2: return device->Category == DeviceEngine;
    default: return false;
    }
}

// ---- buttons ------------------------------------------------------------------------------------------

ManualDeviceButton::ManualDeviceButton(ManualSection* section, int kind, int index, const char* name)
    : DeviceButton(nullptr, name, section, kind == 3 ? GuiRect{5, 16, 101, 36} : GuiRect{0, 0, 10, 10}, section),
      mSection(section), mKind(kind), mIndex(index)
{
    // Even weapon buttons get side 1, odd ones side 2, and the other sections none.
    BoxSide = kind == 0 ? (index % 2 == 0 ? 1 : 2) : 0;
    if (kind == 0 || kind == 3)
        Label = "?????";
    Build(TexturesFor(kind, index));
    PlaceDeviceButton(this, index, kind == 0, 14.0f);
}

// Status 0 and 2 settle the look at once and stop the pulse. Otherwise a device that is not active
// looks ready, and an active one shows its load. An empty button keeps what it had.
void ManualDeviceButton::UpdateLook()
{
    if (!Device)
        return;
    const int status = DeviceStatus(Device);
    const bool on = Device->IsActive();
    if (mKind != 0) {
        PulseLabel = false;
        Mark[0] = 0;
    } else {
        // A selected weapon pulses by default; the branches below can still switch that off. The
        // mark is emptied each time, so a tag disappears when its target does.
        PulseLabel = Selected;
        Mark[0] = 0;
    }
    if (status == 0) {
        Look = LookOff;
        PulseLabel = false;
        return;
    }
    if (status == 2) {
        Look = LookIdle;
        PulseLabel = false;
        return;
    }
    if (!on) {
        Look = LookReady;
        return;
    }
    switch (mKind) {
    case 3: {
        const TShield* shield = Device->AsShield();
        const UDeviceType* type = Device->Type();
        // The shield's load is its integrity: 30 of 40 gives 0.75 and the loading look, 40 of 40
        // the loaded look. A maximum of zero counts as full.
        LoadFraction = Share(shield ? shield->Integrity : 0.0f, type ? type->Shield.MaxIntegrity : 0.0f);
        Look = LoadFraction >= 1.0f ? LookLoaded : LookLoading;
        break;
    }
    case 0: {
        const TWeapon* weapon = Device->AsWeapon();
        const UDeviceType* type = Device->Type();
        LoadFraction = Share(weapon ? weapon->EnergyStored : 0.0f, type ? type->EnergyIn : 0.0f);
        Look = LoadFraction >= 1.0f ? LookLoaded : LookLoading;
        cScriptObject* target = weapon ? weapon->Target : nullptr;
        // A targeted ship is shown by its tag and a gate by a star. In both cases the pulse set
        // above stays.
        if (target && target->AsShip()) {
            SetMark(ShipTag(target->AsShip()).c_str());
        } else if (target && target->AsGate()) {
            SetMark("*");
        } else {
            // Without a target, a selected weapon pulses only while manual fire is on and no other
            // command is pending.
            PulseLabel = Selected && !HudState.PendingCommand && HudState.ManualFire;
        }
        break;
    }
    default: Look = LookLoaded; break;
    }
}

// Supports, engines and the shield simply toggle. A weapon must have status 1; the first click
// switches it on and selects it, later clicks only change the selection and leave it running.
void ManualDeviceButton::OnClick()
{
    if (!Device)
        return;
    if (mKind != 0) {
        ToggleDeviceActive(Device);
        return;
    }
    if (DeviceStatus(Device) != 1)
        return;
    if (!Device->IsActive()) {
        SwitchDeviceOn(Device);
        Selected = true;
    } else {
        Selected = !Selected;
    }
    // Selecting a weapon makes the next target click a fire order, so an armed move mode and any
    // cursor or pending command are dropped. Deselecting leaves ManualFire alone;
    // ManualSection::OnUpdate clears it when no button is flagged.
    if (Selected) {
        HudState.ManualFire = 1;
        HudState.MoveMode = 0;
        HudState.CursorCommand = nullptr;
        HudState.PendingCommand = nullptr;
    }
}

void ManualDeviceButton::OnRightClick()
{
    if (!Device)
        return;
    if (mKind != 0) {
        SwitchDeviceOff(Device);
        return;
    }
    // A weapon is released in two stages: with a target, the right click only drops the target;
    // without one, it switches the weapon off.
    Selected = false;
    TWeapon* weapon = Device->AsWeapon();
    if (weapon && weapon->Target)
        weapon->SetTarget(nullptr, true);
    else
        SwitchDeviceOff(Device);
}

// ---- sections -----------------------------------------------------------------------------------------

ManualSection::ManualSection(ManualPanel* panel, int kind)
    : BlockHead(ManualSections[kind].Name, panel, ManualSections[kind].Width, panel), mPanel(panel), mKind(kind)
{
    Caption = TextTable.Find(ManualSections[kind].Caption);
    mButtonCount = ManualSections[kind].Buttons;
    for (int i = 0; i < mButtonCount; ++i)
        mButtons[i] = new ManualDeviceButton(this, kind, i, ButtonName(kind, i).c_str());
    // Only the shield section has component rows. In the others these pointers stay null, and
    // deleting them in the destructor does nothing.
    if (kind == 3)
        for (int r = 0; r < 3; ++r) {
            mConnectors[r] = new GuiQuads(true, 12, GuiLineList);
            mIcons[r] = new GuiQuads(true, 4, GuiTriFan);
        }
}

ManualSection::~ManualSection()
{
    for (int r = 0; r < 3; ++r) {
        delete mConnectors[r];
        delete mIcons[r];
    }
}

float ManualSection::ContentHeight() { return ManualSections[mKind].Content; }

// Puts the ship's devices on the buttons and sets mUsed. A null ship empties the section.
void ManualSection::Fill(TShip* ship)
{
    if (mKind == 3) {
        TDevice* shield = ship ? ship->ShieldDevice : nullptr;
        // If the ship names no shield device, one is searched for by category. A shield that has
        // left the battle counts as none, and the section then closes.
        if (!shield && ship)
            shield = ship->FindDeviceByCategory(DeviceShield, false);
        if (shield && shield->LeftBattle)
            shield = nullptr;
        ShowDeviceOn(mButtons[0], shield);
        mUsed = shield ? 1 : 0;
        if (shield)
            Open(false);
        else
            Close(false);
        return;
    }
    // The first callback picks the devices for this section, the second drops a button's
    // selection. ManualPanel::Refill restores the selection afterwards by device.
    mUsed = FillDeviceButtons(
        mButtons, mButtonCount, ship, [this](const TDevice* d) { return ManualSectionTakes(mKind, d); },
        [](ManualDeviceButton* b) { b->Selected = false; });
}

int ManualSection::CountFlagged() const
{
    int n = 0;
    for (int i = 0; i < mUsed; ++i)
        n += mButtons[i]->Flagged() ? 1 : 0;
    return n;
}

void ManualSection::GetAnchor(const char* name, GuiPoint& out)
{
    // The buttons are asked first and the block head only if none of them answers to the name.
    if (!DeviceButtonsAnchor(mButtons, mUsed, name, out))
        BlockHead::GetAnchor(name, out);
}

void ManualSection::OnUpdate(float dt, bool before)
{
    BlockHead::OnUpdate(dt, before);
    if (mKind == 3 && before) {
        mComponentCount = 0;
        const TDevice* shield = mButtons[0]->Device;
        const UDevice* u = shield ? shield->UDev : nullptr;
        // Collects table indices, not flags, and stops at three. A shield with flags 5, 1, 3 and 4
        // set shows the first three rows of the table and leaves out the mask. Without a device
        // the list stays empty.
        for (int e = 0; u && e < 5 && mComponentCount < 3; ++e)
            if (u->ShieldComponents[ShieldComponentIcons[e].Flag])
                mComponents[mComponentCount++] = e;
        MarkDirty();
    }
    // FireAt deselects the weapons it orders but leaves ManualFire set, so the mode ends here once
    // no weapon button is flagged.
    if (mKind == 0 && !before && HudState.ManualFire && CountFlagged() == 0)
        HudState.ManualFire = 0;
}

void ManualSection::Refresh()
{
    if (mKind == 3) {
        const float X1 = mAbsRect.Left, Y1 = mAbsRect.Top;
        // The button's rectangle is relative to the section, so X1 and Y1 are added to get screen
        // positions.
        const GuiRect b = mButtons[0]->mRect;
        for (int r = 0; r < 3; ++r) {
            if (r >= mComponentCount) {
                mConnectors[r]->SetVisible(false);
                mIcons[r]->SetVisible(false);
                continue;
            }
            // Each box is 36 wide and 13 high, flush with the button's right edge, at a pitch of
            // 15. Row 2 therefore starts 3 + 30 = 33 below the button.
            const GuiRect box{b.Right + X1 - 36.0f, b.Bottom + Y1 + 3.0f + 15.0f * float(r), b.Right + X1,
                              b.Bottom + Y1 + 3.0f + 15.0f * float(r) + 13.0f};
            // Stored relative to the section, because ComponentAt is given points in those
            // coordinates.
            mComponentRects[r] = {box.Left - X1, box.Top - Y1, box.Right - X1, box.Bottom - Y1};
            const float x = b.Left + X1 + 7.0f, mid = (box.Top + box.Bottom) * 0.5f;
            // Twelve points make six separate lines: one down from the button, one across to the
            // box, and the box's four sides. Corners are repeated because a line list does not
            // join its segments.
            const GuiPoint lines[12] = {{x, b.Bottom + Y1 - 1.0f},
                                        {x, mid},
                                        {x, mid},
                                        {box.Left, mid},
                                        {box.Left, box.Top},
                                        {box.Right, box.Top},
                                        {box.Right, box.Top},
                                        {box.Right, box.Bottom},
                                        {box.Right, box.Bottom},
                                        {box.Left, box.Bottom},
                                        {box.Left, box.Bottom},
                                        {box.Left, box.Top}};
            mConnectors[r]->SetPoints(lines, 12, 0xFF5C84AE, 0x42, GuiLineList);
            DrawImageCentered(mIcons[r], {(box.Left + box.Right) * 0.5f, (box.Top + box.Bottom) * 0.5f},
                              GuiTexture(ShieldComponentIcons[mComponents[r]].Icon), 0xFF00B6ED, 0x45);
        }
    }
    BlockHead::Refresh();
}

void ManualSection::DrawSelf(int layer)
{
    BlockHead::DrawSelf(layer);
    if (layer != 0 || mKind != 3 || mComponentCount == 0)
        return;
    for (int r = 0; r < mComponentCount; ++r) {
        mConnectors[r]->Draw();
        mIcons[r]->Draw();
    }
}

// Returns an index into ShieldComponentIcons, or -1 outside the shown boxes and in the other
// sections. Right and bottom edges are excluded, and the two pixels between rows belong to none.
int ManualSection::ComponentAt(GuiPoint p) const
{
    for (int r = 0; mKind == 3 && r < mComponentCount; ++r) {
        const GuiRect& q = mComponentRects[r];
        if (p.X >= q.Left && p.X < q.Right && p.Y >= q.Top && p.Y < q.Bottom)
            return mComponents[r];
    }
    return -1;
}

void ManualSection::GetText(GuiPoint p, String& out)
{
    const int e = ComponentAt({p.X - mAbsRect.Left, p.Y - mAbsRect.Top});
    if (e < 0)
        return BlockHead::GetText(p, out);
    out.AssignCStr(TextTable.Find(ShieldComponentIcons[e].Tooltip));
}

void ManualSection::GetTooltip(GuiPoint p, String& out)
{
    const int e = ComponentAt({p.X - mAbsRect.Left, p.Y - mAbsRect.Top});
    if (e < 0)
        return BlockHead::GetTooltip(p, out);
    // The longer text is stored under the same id with a "-" in front.
    out = LookupText((std::string("-") + ShieldComponentIcons[e].Tooltip).c_str());
}

// ---- the panel ----------------------------------------------------------------------------------------

ManualPanel::ManualPanel(GSTactical* screen) : GuiWidget("MP", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    mShield = new ManualSection(this, 3);
    mWeapons = new ManualSection(this, 0);
    mSupports = new ManualSection(this, 1);
    mEngines = new ManualSection(this, 2);
    mMove = new ManualMovePanel(this);
    // Comes last, since it measures the four sections and the move panel.
    Place();
}

// Lines the sections up from the left with gaps of 7 and puts the move panel after them. Heads of
// the table's widths 123, 225, 111 and 111 start at 0, 130, 362 and 480, and the move panel at
// 598. The whole is set against the screen's right edge, 39 above the bottom.
void ManualPanel::Place()
{
    ManualSection* order[4] = {mShield, mWeapons, mSupports, mEngines};
    float x = 0.0f, h = mMove->mRect.Height();
    for (ManualSection* s : order) {
        s->SetPosition({x, 0.0f});
        x += s->mRect.Width() + 7.0f;
        h = std::max(h, s->ContentHeight());
    }
    mMove->SetPosition({x, 0.0f});
    mHeight = h;
    const float W = float(mScreen ? mScreen->mWidth : 800), H = float(mScreen ? mScreen->mHeight : 600);
    SetRect({W - (x + mMove->mRect.Width() + 2.0f), H - h - 39.0f, W, H - 39.0f});
    // A second pass is needed because h is the tallest content and is only known after the first.
    for (ManualSection* s : order)
        s->AlignBottom(h);
}

void ManualPanel::Layout() { GuiWidget::Layout(); }

void ManualPanel::SetShip(TShip* ship)
{
    // The same ship does nothing, so a change in its devices has to be shown by calling Refill.
    if (ship == mShip)
        return;
    // Done while the buttons still show the old ship, so that Refill finds no selection to carry
    // over.
    if (mShip)
        ClearWeaponSelection();
    HudState.ManualFire = 0;
    mShip = ship;
    Refill();
}

void ManualPanel::Refill()
{
    // The weapons keep their selection across the refill (a button shows another device after it).
    TDevice* selected[10] = {};
    // Devices are noted before Fill reassigns the buttons. The array holds ten, the number of
    // weapon buttons in ManualSections.
    int count = 0;
    for (int i = 0; i < mWeapons->mUsed; ++i)
        if (mWeapons->mButtons[i]->Selected)
            selected[count++] = mWeapons->mButtons[i]->Device;
    for (ManualSection* s : {mShield, mWeapons, mEngines, mSupports})
        s->Fill(mShip);
    // Goes over all buttons, so those beyond mUsed are deselected. If the device on button 2 moves
    // to button 1, its selection moves with it.
    for (int i = 0; i < mWeapons->mButtonCount; ++i) {
        ManualDeviceButton* b = mWeapons->mButtons[i];
        b->Selected = i < mWeapons->mUsed && std::find(selected, selected + count, b->Device) != selected + count;
    }
    if (!mShip)
        Close(false);
}

bool ManualPanel::Shows(const TDevice* device) const
{
    for (const ManualSection* s : {mShield, mWeapons, mEngines, mSupports})
        if (ShowsDevice(s->mButtons, s->mUsed, device))
            return true;
    return false;
}

// Gives the target to each flagged weapon, switching it on first, and deselects it, so one click
// spends the selection. Buttons skipped for lack of a device or UDev keep theirs.
void ManualPanel::FireAt(cScriptObject* target)
{
    for (int i = 0; i < mWeapons->mUsed; ++i) {
        ManualDeviceButton* b = mWeapons->mButtons[i];
        if (!b->Flagged() || !b->Device || !b->Device->UDev)
            continue;
        SwitchDeviceOn(b->Device);
        if (TWeapon* weapon = b->Device->AsWeapon())
            weapon->SetTarget(target, true);
        b->Selected = false;
    }
}

// Also called when a move mode is armed. It only undoes the selection: weapons stay switched on
// and keep their targets.
void ManualPanel::ClearWeaponSelection()
{
    HudState.ManualFire = 0;
    for (int i = 0; i < mWeapons->mUsed; ++i)
        mWeapons->mButtons[i]->Selected = false;
}
