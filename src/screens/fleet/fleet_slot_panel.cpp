/*
 * Builds the right-hand panel of the fleet screen, where the ship's device slots and its squadrons
 * are listed, taken off, repaired and filled by dragging from the stock. Cards and rows hold
 * copies of what they show, read from the ship by Update and Take; Refresh turns these into quads
 * and Draw paints the visible ones. Changes to the ship go through the slot window, after which
 * the card or row is reread or fades out. The window's mMode decides which tab is lit and whether
 * the capacity lines show, and its refit answers what can be installed or paid for.
 */
#include "screens/fleet/fleet_slot_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_rules.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Normal, hovered button, selected, selected with hovered button; rows by state.
const uint32_t StateColours[3][4] = {{0xff4285b1, 0xffffffff, 0xff00b6ed, 0xffffffff},
                                     {0xff797979, 0xffffffff, 0xffc4c4c4, 0xffffffff},
                                     {0xffd19f00, 0xffffffff, 0xffd19f00, 0xffffffff}};

// The panel keeps no ship of its own but follows the window's screen each time, so a change of the
// current ship is seen at once. The result can be null, and most callers test it.
UShip* ShipOf(const FleetSlotPanel* panel) { return panel->mWindow->mScreen->mShip; }
FleetRefit& RefitOf(const FleetSlotPanel* panel) { return panel->mWindow->mRefit; }
// Null while the screen has no ship display, so callers test the result before showing a device in
// it.
FleetDeviceInfo* InfoOf(const FleetSlotPanel* panel)
{
    FleetShipDisplay* display = panel->mWindow->mScreen->mDisplay;
    return display ? display->mInfo : nullptr;
}

// The type's Text wins and its Key stands in when Text is empty; a null type gives an empty name.
// The result is upper-cased either way.
std::string SlotTypeName(const UDeviceType* type)
{
    return type ? fleet::Upper(type->Text[0] ? type->Text : type->Key) : std::string();
}

// Batches are addressed by fixed index throughout, so an unused one is hidden and skipped here
// rather than removed, which would shift the numbers of those after it.
void DrawSlotBatches(GuiQuadList& q)
{
    for (int i = 0; i < q.Count(); ++i)
        if (q.At(i)->mVisible)
            q.At(i)->Draw();
}

// The suffix of a plate: hovered and selected forms.
const char* PlateSuffix(bool hovered, bool selected)
{
    return hovered ? (selected ? "SelHov" : "Hov") : selected ? "Sel" : "";
}

// Gives the column of StateColours: bit 0 is hover and bit 1 is selection, so a hovered plate on a
// selected card gives 3 and a selected one without hover gives 2.
int PlateColourIndex(bool hovered, bool selected) { return hovered ? (selected ? 3 : 1) : selected ? 2 : 0; }

// A format with a single %s ignores `b`, so one helper serves both kinds of name. The buffer cuts
// a name at 127 characters.
DTexture* Tex(const char* format, const char* a, const char* b = "")
{
    char name[128];
    std::snprintf(name, sizeof name, format, a, b);
    return GuiTexture(name);
}

}  // namespace

// ---- slot cards ---------------------------------------------------------------------------------------

SlotCard::SlotCard(FleetSlotPanel* panel, uint32_t slot) : mPanel(panel), mSlot(slot)
{
    // 0..2 background, 3 remove plate, 4 trash, 5 repair plate, 6 repair icon, 7..9 accepted icons,
    // 10 category icon, 11 number, 12 name.
    for (int i = 0; i < 11; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 69, 4, GuiTriFan)->SetVisible(false);
    // These two follow the eleven quads of the loop and so become batches 11 and 12, the numbers
    // Refresh uses for the slot number and the name. Their order matters.
    mQuads.Add(NewGlyphBatch(8));
    mQuads.Add(NewGlyphBatch(96));
    // The accepted kinds depend on the ship and the slot, not on what is installed, so they are
    // taken once here and left alone by Update.
    mAcceptedCount = SlotDeviceKindMatch(ShipOf(panel), slot, mAccepted);
    Update();
}

SlotCard::~SlotCard() = default;

// Damage outranks being fixed: a damaged device that can't be removed gives 2, not 1. The result
// is also the row of StateColours.
int SlotCard::State() const { return mDamaged ? 2 : !mRemovable ? 1 : 0; }

// Rereads the slot from the ship. It must run after anything that changes the slot, because
// drawing, hit tests and drags all rely on the copies made here.
void SlotCard::Update()
{
    const UShip* ship = ShipOf(mPanel);
    mDevice = ship ? ship->SlotDevice(mSlot) : nullptr;
    const bool readOnly = fleet::ReadOnly();
    if (mDevice && mDevice->Type) {
        mName = SlotTypeName(mDevice->Type);
        mCategory = DeviceKindIndex(mDevice->Type);
        mFromShipType = mDevice->FromShipType;
        mRemovable = !readOnly && !mDevice->FromShipType ? 1 : 0;
        mDamaged = mDevice->Damage > 0.0f ? 1 : 0;
        // A network game has no repairs.
        mRepairAffordable =
            !readOnly && mDamaged && !RefitOf(mPanel).Market && RefitOf(mPanel).Affordable(mDevice->Type) ? 1 : 0;
    } else {
        // A device without a type is treated as an empty slot, so the rest of the class may read
        // mDevice->Type whenever mDevice is set.
        mDevice = nullptr;
        mName.clear();
        mCategory = -1;
        mFromShipType = 0;
        // An empty slot counts as removable so that State gives 0 and the card is drawn blue; the
        // actions test mDevice as well, so nothing can be removed from it.
        mRemovable = 1;
        mDamaged = 0;
        mRepairAffordable = 0;
    }
    Invalidate(true);
}

// The background's height plus a gap of 4. Refresh draws the background without the gap, which is
// what separates one card from the next.
float SlotCard::Height() { return GuiImageSize(GuiTexture("Gui\\Fleet\\SlotBkgBlueL")).Y + 4.0f; }

// Lays out the quads from the copies in the card, its hover zone and the panel's selection. Parts
// that don't apply are hidden explicitly, since the batches keep their content from one refresh to
// the next.
void SlotCard::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const int state = State();
    const bool selected = mPanel->mSelectedCard == this;
    const char* variant = state == 1 ? "Grey" : "Blue";
    // The unfit mark wins over the dimming of a device that came with the ship type: a card with
    // both is drawn at 0.5, not at 0.7.
    const float alpha = mUnfit ? 0.5f : mFromShipType ? 0.7f : 1.0f;
    const char* hov = selected ? "Hov" : "";
    DTexture* l = Tex("Gui\\Fleet\\SlotBkg%sL%s", variant, hov);
    DTexture* m = Tex("Gui\\Fleet\\SlotBkg%sM%s", variant, hov);
    DTexture* rr = Tex("Gui\\Fleet\\SlotBkg%sR%s", variant, hov);
    if (l && m && rr)
        DrawFrameTiles(mQuads, 0, {r.Left, r.Top, r.Right, r.Top + GuiImageSize(l).Y}, l, m, rr,
                       ScaleAlpha(0xFFFFFFFF, alpha), 69);
    const bool readOnly = fleet::ReadOnly();
    // The remove plate has no damaged colour. With state 2 it takes row 0, while the repair plate
    // below takes row 2 by using the state itself.
    const int plateRow = state == 1 ? 1 : 0;
    const char* prefix = state == 1 ? "Grey" : "";
    const bool removeHover = mZone == 1 && mDevice && mRemovable;
    if (DTexture* plate = Tex("Gui\\Fleet\\SlotBtn%s%s", prefix, PlateSuffix(removeHover, selected)))
        DrawImage(mQuads.At(3), {r.Left + 64.0f, r.Top}, plate,
                  ScaleAlpha(StateColours[plateRow][PlateColourIndex(removeHover, selected)], alpha), 69);
    if (mDevice && mRemovable && !readOnly) {
        if (DTexture* trash = GuiTexture("Gui\\Fleet\\TrashIcon"))
            DrawImageCentered(mQuads.At(4), {r.Left + 75.0f, r.Top + 11.0f}, trash, ScaleAlpha(0xFFFFFFFF, alpha), 69);
    } else {
        mQuads.At(4)->SetVisible(false);
    }
    const bool repairHover = mZone == 2 && mDamaged;
    if (DTexture* plate = Tex("Gui\\Fleet\\SlotBtn%s%s", prefix, PlateSuffix(repairHover, selected)))
        DrawImage(mQuads.At(5), {r.Right - 48.0f, r.Top}, plate,
                  ScaleAlpha(StateColours[state][PlateColourIndex(repairHover, selected)], alpha), 69);
    if (mDamaged && mRepairAffordable && !readOnly) {
        if (DTexture* icon = GuiTexture("Gui\\Fleet\\IconSlotRepair"))
            DrawImageCentered(mQuads.At(6), {r.Right - 37.0f, r.Top + 11.0f}, icon, ScaleAlpha(0xFFFFFFFF, alpha), 69);
    } else {
        mQuads.At(6)->SetVisible(false);
    }
    // Accepted icons run rightwards from 93 with a gap of 1: if the first is 16 wide, the second
    // starts at 93 + 16 + 1 = 110. A missing icon takes no room, because x moves on only after a
    // drawn one.
    float x = r.Left + 93.0f;
    for (int i = 0; i < 3; ++i) {
        DTexture* icon = i < mAcceptedCount ? mPanel->mWindow->mSmallIcons[mAccepted[i]] : nullptr;
        if (!icon) {
            mQuads.At(7 + i)->SetVisible(false);
            continue;
        }
        const GuiPoint s = GuiImageSize(icon);
        const uint32_t colour = selected ? 0xFFFFFFFF : StateColours[plateRow][2];
        DrawImage(mQuads.At(7 + i), {x, r.Top + 1.0f}, icon, ScaleAlpha(colour, alpha), 69);
        // Stored relative to the card, so the rectangle stays right when the list scrolls;
        // GetTooltip makes its point relative before testing it.
        mAcceptedRects[i] = {x - r.Left, 1.0f, x - r.Left + s.X, 1.0f + s.Y};
        x += s.X + 1.0f;
    }
    const GuiFont* font = GuiDefaultFont();
    char number[16];
    // The card's place in the list counted from 1, with at least two digits: index 0 shows "01".
    // This can differ from mSlot, since FillSlots leaves some slots out.
    std::snprintf(number, sizeof number, "%02u", unsigned(Index() + 1));
    if (font)
        mQuads.At(11)->SetTextCentred({r.Right - 16.0f, r.Top + 12.0f - font->LineHeight() / 2.0f}, number,
                                      ScaleAlpha(0xFFFFFFFF, alpha), font);
    if (mDevice) {
        DTexture* icon = mCategory >= 0 ? mPanel->mWindow->mIcons[mCategory] : nullptr;
        if (icon) {
            const uint32_t colour = selected && !mDamaged ? 0xFFFFFFFF : StateColours[state][2];
            DrawImage(mQuads.At(10), {r.Left + 6.0f, r.Top + 11.0f}, icon, ScaleAlpha(colour, alpha), 69);
            const GuiPoint s = GuiImageSize(icon);
            mIconRect = {6.0f, 11.0f, 6.0f + s.X, 11.0f + s.Y};
        } else {
            mQuads.At(10)->SetVisible(false);
        }
        // A device that is fixed or damaged has its name in the secondary colour. In a read-only
        // game that holds for each installed device, as Update clears mRemovable there.
        const uint32_t colour = !mRemovable || mDamaged ? fleet::Secondary2 : 0xFFFFFFFF;
        if (font) {
            const float boxWidth = r.Right - 10.0f - (r.Left + 55.0f);
            // The name has the card's width less 65 to itself, 55 on the left and 10 on the right,
            // so 135 on a card 200 wide. A name that fits is one line centred on 36; a longer one
            // is wrapped in that box from 26 down, to leave room for more lines.
            if (float(font->TextWidth(mName.c_str())) <= boxWidth)
                mQuads.At(12)->SetText({r.Left + 55.0f, r.Top + 36.0f - font->LineHeight() / 2.0f}, mName.c_str(),
                                       ScaleAlpha(colour, alpha), font);
            else
                mQuads.At(12)->SetFormattedText({r.Left + 55.0f, r.Top + 26.0f}, mName.c_str(),
                                                ScaleAlpha(colour, alpha), font, boxWidth, '@');
        }
    } else {
        mQuads.At(10)->SetVisible(false);
        mQuads.At(12)->SetVisible(false);
        mIconRect = {};
    }
}

void SlotCard::Draw()
{
    BeginClip();
    DrawSlotBatches(mQuads);
    EndClip();
}

// Finds the plate under the pointer, with `p` relative to the card. Each zone is the 22 by 22
// square at its plate's corner: 64 to 86 for removing and, on a card 200 wide, 152 to 174 for
// repairing. A plate whose action isn't available gives zone 0, so it neither lights up nor reacts
// to a press.
void SlotCard::OnMouseMove(GuiPoint p, int)
{
    int zone = 0;
    if (!fleet::ReadOnly() && mDevice) {
        const float w = mRect.Width();
        if (mRemovable && p.X >= 64.0f && p.X < 86.0f && p.Y >= 0.0f && p.Y < 22.0f)
            zone = 1;
        else if (mDamaged && mRepairAffordable && p.X >= w - 48.0f && p.X < w - 26.0f && p.Y >= 0.0f && p.Y < 22.0f)
            zone = 2;
    }
    // The quads are rebuilt on a change of zone, not on each move of the pointer.
    if (zone != mZone) {
        mZone = zone;
        Invalidate(false);
    }
}

void SlotCard::OnMouseLeave()
{
    if (mZone) {
        mZone = 0;
        Invalidate(false);
    }
}

// Selecting comes before the read-only test, so a card can be looked at even when nothing may be
// changed. The action then follows the zone left by the last mouse move, with its conditions
// tested again because the device may have changed since.
void SlotCard::OnPress(uint32_t button, int)
{
    if (button != 1)
        return;
    FleetSlotPanel* panel = mPanel;
    panel->Select(this);
    if (fleet::ReadOnly())
        return;
    if (mZone == 1 && mDevice && mRemovable)
        panel->mWindow->RemoveDevice(mSlot);
    else if (mZone == 2 && mDevice && mDamaged && mRepairAffordable)
        panel->mWindow->RepairDevice(mDevice);
    Update();
}

// A double click anywhere on the card removes the device, not just one on the plate.
void SlotCard::OnDoubleClick(uint32_t button, int)
{
    if (button != 1 || fleet::ReadOnly() || !mDevice || !mRemovable)
        return;
    if (mPanel->mWindow->RemoveDevice(mSlot))
        Update();
}

// The most specific hit wins: first the hovered plate, then the icon of the installed device, then
// the accepted kinds, and last the general text for a slot card.
void SlotCard::GetTooltip(GuiPoint p, String& out)
{
    if (mZone == 1) {
        out.AssignCStr(TextTable.Find("fltt_btnRecycle"));
        return;
    }
    if (mZone == 2) {
        out.AssignCStr(TextTable.Find("fltt_btnSlotRepair"));
        return;
    }
    const GuiPoint local{p.X - mRect.Left, p.Y - mRect.Top};
    if (mDevice && mCategory >= 0 && RectContains(mIconRect, local)) {
        out.AssignCStr(mPanel->mWindow->mCaptions[mCategory].c_str());
        return;
    }
    for (int i = 0; i < mAcceptedCount; ++i)
        if (RectContains(mAcceptedRects[i], local)) {
            out.AssignCStr(mPanel->mWindow->mCaptions[mAccepted[i]].c_str());
            return;
        }
    out.AssignCStr(TextTable.Find("fltt_SlotCard"));
}

bool SlotCard::QueryDrag(GuiPoint, intptr_t& payload, int& mode, GuiCursor*&, intptr_t&, intptr_t&)
{
    if (fleet::ReadOnly() || !mDevice || !mRemovable)
        return false;
    // Cast to GuiListItem first, because the receiving side turns the number back into a
    // GuiListItem pointer; the two casts have to name the same type.
    payload = reinterpret_cast<intptr_t>(static_cast<GuiListItem*>(this));
    mode = 2;
    return true;
}

// Takes a device from the stock's device list alone, and only into an empty slot. The unfit mark
// refuses the drop before the refit is asked, so MarkUnfitSlots affects dropping as well as looks.
bool SlotCard::AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint, GuiCursor*&)
{
    const FleetStockPanel* stock = mPanel->mWindow->mStock;
    if (fleet::ReadOnly() || source != static_cast<GuiWidget*>(stock->mDevices) || mDevice || mUnfit)
        return false;
    auto* item = reinterpret_cast<GuiListItem*>(payload);
    // The payload is a bare number, so it is looked up among the stock's rows before anything is
    // read through it.
    if (!fleet::ListHolds(stock->mDevices, item))
        return false;
    const auto* row = static_cast<StockDeviceRow*>(item);
    return row->mType && RefitOf(mPanel).CanInstall(row->mType, mSlot);
}

// Checks source and payload again before installing. The order then matters: the stock gives up
// the device after the install has succeeded, so a refused one costs nothing, and the stock rows
// are evaluated once the count is right.
void SlotCard::Drop(GuiWidget* source, intptr_t payload, GuiPoint)
{
    FleetStockPanel* stock = mPanel->mWindow->mStock;
    auto* item = reinterpret_cast<GuiListItem*>(payload);
    if (source != static_cast<GuiWidget*>(stock->mDevices) || !fleet::ListHolds(stock->mDevices, item))
        return;
    const UDeviceType* type = static_cast<StockDeviceRow*>(item)->mType;
    FleetSlotPanel* panel = mPanel;
    if (!type || mDevice || !panel->mWindow->InstallDevice(type, mSlot))
        return;
    panel->mWindow->mRefit.TakeFromStock(type, false);
    stock->EvaluateRows();
    panel->Select(this);
    Update();
}

void SlotCard::DrawDrag(int phase, intptr_t, GuiWidget*, bool)
{
    if (phase == 0)
        mPanel->mWindow->DrawDragLabel();
}

void SlotCard::UpdateDrag(GuiPoint p, intptr_t, GuiWidget*, bool accepted)
{
    mPanel->mWindow->PrepareDragLabel(p, mName, accepted);
}

// ---- squadron rows ------------------------------------------------------------------------------------

SquadronRow::SquadronRow(FleetSlotPanel* panel, UDevice* device) : mPanel(panel), mDevice(device)
{
    // 0..2 frame, 3 plate, 4 trash, 5..9 pictures, 10 name.
    for (int i = 0; i < 10; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 69, 4, GuiTriFan)->SetVisible(false);
    // Follows the ten quads above and so becomes batch 10, the name.
    mQuads.Add(NewGlyphBatch(64));
    Take();
}

SquadronRow::~SquadronRow() = default;

// Reads name, picture and strength from the device again. A null device empties the name and turns
// the row grey, which is why RefreshCards leaves fading rows out.
void SquadronRow::Take()
{
    const UDeviceType* type = mDevice ? mDevice->Type : nullptr;
    mName = SlotTypeName(type);
    mRemovable = !fleet::ReadOnly() && mDevice && !mDevice->FromShipType ? 1 : 0;
    mPicture = nullptr;
    // The picture is the icon of the ship class numbered by the weapon's Travel.C; a negative
    // number means no class, and the row then shows no pictures.
    if (type && TheUniverse)
        if (UShipClass* c = type->Weapon.Travel.C >= 0 ? TheUniverse->ShipClass(type->Weapon.Travel.C) : nullptr)
            mPicture = c->GUIIcon;
    int count = mDevice ? mDevice->Count : 0;
    const int dec = type ? type->Weapon.CountDec : 0;
    // Rounds up, so a part of a group still gets a picture: with a count of 7 and a CountDec of 3
    // this is (7 + 2) / 3 = 3. A CountDec of 0 or 1 leaves the count as it is, which also avoids
    // dividing by zero.
    if (dec > 1)
        count = (count + dec - 1) / dec;
    // Five is the number of picture batches set aside in the constructor (5 to 9); larger
    // squadrons show five.
    mPictures = std::clamp(count, 0, 5);
    Invalidate(true);
}

// While fading, the height shrinks with the opacity, so the row closes up gradually instead of
// leaving a gap that vanishes at the end.
float SquadronRow::Height()
{
    const float full = GuiImageSize(GuiTexture("Gui\\Fleet\\SquadronSlotBlueL")).Y + 4.0f;
    return mFading ? full * std::max(mAlpha, 0.0f) : full;
}

// Runs the fade of a removed row. At 2 per second it goes from 1 to 0 in half a second, and then
// the row deletes itself.
void SquadronRow::Update(float dt)
{
    if (!mFading)
        return;
    mAlpha -= 2.0f * dt;
    if (mAlpha <= 0.0f) {
        // The panel's pointer to this row has to go before the row does, or the next SelectRow
        // would call Invalidate on a deleted object.
        if (mPanel->mSelectedRow == this)
            mPanel->mSelectedRow = nullptr;
        // Nothing of the row may be touched after this, hence the return straight after it.
        delete this;
        return;
    }
    Invalidate(true);
}

// A fading row keeps its frame, plate and name, which grow fainter, but loses the trash sign and
// the pictures at once.
void SquadronRow::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const float alpha = mFading ? std::max(mAlpha, 0.0f) : 1.0f;
    const bool selected = mPanel->mSelectedRow == this;
    const char* variant = mRemovable ? "Blue" : "Grey";
    const char* hov = selected ? "Hov" : "";
    DTexture* l = Tex("Gui\\Fleet\\SquadronSlot%sL%s", variant, hov);
    DTexture* m = Tex("Gui\\Fleet\\SquadronSlot%sM%s", variant, hov);
    DTexture* rr = Tex("Gui\\Fleet\\SquadronSlot%sR%s", variant, hov);
    if (l && m && rr)
        DrawFrameTiles(mQuads, 0, {r.Left, r.Top, r.Right, r.Top + GuiImageSize(l).Y}, l, m, rr,
                       ScaleAlpha(0xFFFFFFFF, alpha), 69);
    const int row = mRemovable ? 0 : 1;
    const bool hover = mHover && mRemovable && !mFading;
    if (DTexture* plate = Tex("Gui\\Fleet\\SlotBtn%s%s", mRemovable ? "" : "Grey", PlateSuffix(hover, selected)))
        DrawImage(mQuads.At(3), {r.Left + 16.0f, r.Top}, plate,
                  ScaleAlpha(StateColours[row][PlateColourIndex(hover, selected)], alpha), 69);
    if (mRemovable && !mFading) {
        if (DTexture* trash = GuiTexture("Gui\\Fleet\\TrashIcon"))
            DrawImageCentered(mQuads.At(4), {r.Left + 27.0f, r.Top + 11.0f}, trash, ScaleAlpha(0xFFFFFFFF, alpha), 69);
    } else {
        mQuads.At(4)->SetVisible(false);
    }
    // Pictures are set from the right edge leftwards with a gap of 4: at 24 wide, the first spans
    // 36 to 12 from the right edge and the second 64 to 40. They are centred on 34, rounded down
    // to a whole pixel.
    float x = r.Right - 12.0f;
    for (int i = 0; i < 5; ++i) {
        if (mFading || i >= mPictures || !mPicture) {
            mQuads.At(5 + i)->SetVisible(false);
            continue;
        }
        const GuiPoint s = GuiImageSize(mPicture);
        DrawImage(mQuads.At(5 + i), {x - s.X, std::floor(r.Top + 34.0f - s.Y / 2.0f)}, mPicture,
                  ScaleAlpha(0xFFFFFFFF, alpha), 69);
        x -= s.X + 4.0f;
    }
    if (const GuiFont* font = GuiDefaultFont())
        mQuads.At(10)->SetText({r.Left + 55.0f, std::floor(r.Top + 12.0f - font->LineHeight() / 2.0f)}, mName.c_str(),
                               ScaleAlpha(0xFFFFFFFF, alpha), font);
}

void SquadronRow::Draw()
{
    BeginClip();
    DrawSlotBatches(mQuads);
    EndClip();
}

// The 22 by 22 square of the plate at 16, relative to the row. A row that is fixed or fading never
// counts as hovered.
void SquadronRow::OnMouseMove(GuiPoint p, int)
{
    const uint8_t hover = mRemovable && !mFading && p.X >= 16.0f && p.X < 38.0f && p.Y >= 0.0f && p.Y < 22.0f;
    if (hover != mHover) {
        mHover = hover;
        Invalidate(false);
    }
}

void SquadronRow::OnMouseLeave()
{
    if (mHover) {
        mHover = 0;
        Invalidate(false);
    }
}

// Asks the window to take the squadron off the ship, and starts the fade only if that worked. The
// row outlives its device, so it clears mDevice and from then on lives on its copied name. Calling
// this again during the fade does nothing.
void SquadronRow::Recycle()
{
    if (mFading || !mRemovable || fleet::ReadOnly())
        return;
    if (!mPanel->mWindow->RemoveSquadron(mDevice))
        return;
    mDevice = nullptr;
    mFading = 1;
    mAlpha = 1.0f;
    Invalidate(true);
}

// A press on the plate removes the squadron without selecting the row; a press elsewhere selects
// it. A fading row takes neither, so it can't become the selection just before it is deleted.
void SquadronRow::OnPress(uint32_t button, int)
{
    if (button != 1 || mFading)
        return;
    if (mHover && mRemovable)
        Recycle();
    else
        mPanel->SelectRow(this);
}

// Works anywhere on the row. If a press on the plate has already started the fade, the second
// click has no effect.
void SquadronRow::OnDoubleClick(uint32_t button, int)
{
    if (button == 1 && !fleet::ReadOnly() && !mFading && mRemovable)
        Recycle();
}

void SquadronRow::GetTooltip(GuiPoint, String& out)
{
    out.AssignCStr(TextTable.Find(mHover ? "fltt_btnRecycle" : "fltt_SquadronSlot"));
}

bool SquadronRow::QueryDrag(GuiPoint, intptr_t& payload, int& mode, GuiCursor*&, intptr_t&, intptr_t&)
{
    if (fleet::ReadOnly() || !mRemovable || mFading)
        return false;
    payload = reinterpret_cast<intptr_t>(static_cast<GuiListItem*>(this));
    mode = 2;
    return true;
}

void SquadronRow::DrawDrag(int phase, intptr_t, GuiWidget*, bool)
{
    if (phase == 0)
        mPanel->mWindow->DrawDragLabel();
}

void SquadronRow::UpdateDrag(GuiPoint p, intptr_t, GuiWidget*, bool accepted)
{
    mPanel->mWindow->PrepareDragLabel(p, mName, accepted);
}

// ---- the squadron list --------------------------------------------------------------------------------

SquadronList::SquadronList(FleetSlotPanel* panel, const GuiRect& rect)
    : GuiList("SQList", panel, rect, panel), mPanel(panel)
{
    mMultiSelect = 0;
}

// A wide test that lets any other list's drag hover here; Drop then narrows it to rows the stock's
// squadron list really holds.
bool SquadronList::AcceptDrop(GuiWidget* source, intptr_t, GuiPoint, GuiCursor*&)
{
    return !fleet::ReadOnly() && source && source != this && source->IsA(GuiList::TypeId());
}

void SquadronList::Drop(GuiWidget* source, intptr_t payload, GuiPoint)
{
    FleetStockPanel* stock = mPanel->mWindow->mStock;
    auto* item = reinterpret_cast<GuiListItem*>(payload);
    if (source != static_cast<GuiWidget*>(stock->mSquadrons) || !fleet::ListHolds(stock->mSquadrons, item))
        return;
    const UDeviceType* type = static_cast<StockSquadronRow*>(item)->mType;
    FleetSlotWindow* window = mPanel->mWindow;
    if (!window->InstallSquadron(type))
        return;
    // Taken from the stock only after the install succeeded, as with a device on a slot card; the
    // second argument is true here and false there. The new squadron gets no row from this method
    // itself.
    window->mRefit.TakeFromStock(type, true);
    stock->EvaluateRows();
}

// ---- buttons ------------------------------------------------------------------------------------------

FleetSlotButton::FleetSlotButton(FleetSlotPanel* panel, int number)
    : GuiButton(("SLBtn" + std::to_string(number)).c_str(), panel, GuiRect{0, 0, 10, 10}, panel), mPanel(panel),
      mNumber(number)
{
    // Rows go by the button's number: 0 and 1 are the tabs, 2 is Accept and 3 is Undo. Columns are
    // the normal, hovered and selected faces; Accept and Undo have no selected face and repeat the
    // normal one.
    static const char* const textures[4][3] = {{"TabDevices", "TabDevicesHov", "TabDevicesSel"},
                                               {"TabSquadrons", "TabSquadronsHov", "TabSquadronsSel"},
                                               {"BtnAccept", "BtnAcceptHov", "BtnAccept"},
                                               {"BtnUndo", "BtnUndoHov", "BtnUndo"}};
    static const char* const captions[4] = {"fltcap_TabDevices", "fltcap_TabSquadrons", "fltcap_BtnAccept",
                                            "fltcap_BtnUndo"};
    static const char* const tips[4] = {"flttt_BtnDevices", "flttt_BtnSquadrons", "flttt_BtnAccept", "flttt_BtnUndo"};
    ResetStates();
    char name[96];
    DTexture* t[3];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "Gui\\Fleet\\%s", textures[number][i]);
        t[i] = GuiTexture(name);
    }
    SetTextures(t[0], t[1], t[2], t[2], t[0]);
    SetCaption(fleet::UpperText(captions[number]).c_str());
    for (int s = 0; s < StateCount; ++s)
        mStates[s].mCaptionColour = s == 0 ? 0xa0a0a0a0 : 0xa0ffffff;
    mTooltip.AssignCStr(TextTable.Find(tips[number]));
    const GuiPoint image = GuiImageSize(t[0]);
    // A face whose picture is missing or empty still gets a size, 90 by 22, so the button can be
    // seen by the pointer and clicked.
    const GuiPoint size{image.X > 0 ? image.X : 90.0f, image.Y > 0 ? image.Y : 22.0f};
    // Accept and Undo stand in the strip below the panel's frame with their bottom on the panel's
    // bottom: the screen finds the widget under the pointer only inside its parents' rectangles, so a
    // face that reached below the panel would take no click there.
    const float w = panel->mRect.Width(), h = panel->mRect.Height();
    // Measured from the right edge. In a panel 230 wide the tabs start at 20 and 115, Accept at 36
    // and Undo at 131.
    const GuiPoint at = number == 0   ? GuiPoint{w - 210.0f, 7.0f}
                        : number == 1 ? GuiPoint{w - 115.0f, 7.0f}
                        : number == 2 ? GuiPoint{w - 194.0f, h - size.Y}
                                      : GuiPoint{w - 99.0f, h - size.Y};
    SetRect({at.X, at.Y, at.X + size.X, at.Y + size.Y});
    BuildQuads();
}

// Ties the lit tab to the window's mode rather than to the last click, so it is also right when
// the mode changes from elsewhere. Accept and Undo are never active.
bool FleetSlotButton::IsActive()
{
    const int mode = mPanel->mWindow->mMode;
    return (mNumber == 0 && mode == 0) || (mNumber == 1 && mode == 1);
}

void FleetSlotButton::OnClick()
{
    FleetSlotWindow* window = mPanel->mWindow;
    switch (mNumber) {
    case 0: window->SetMode(0); break;
    case 1: window->SetMode(1); break;
    case 2: window->Accept(); break;
    case 3: window->Undo(); break;
    default: break;
    }
}

// ---- the panel ----------------------------------------------------------------------------------------

FleetSlotPanel::FleetSlotPanel(FleetSlotWindow* window)
    : GuiWidget("Slots", window,
                GuiRect{window->mRect.Width() - 230.0f, 10.0f, window->mRect.Width(), window->mRect.Height()}, window),
      mWindow(window)
{
    mTotalCaption = fleet::UpperText("fltcap_TotalCarrierCap");
    mAvailCaption = fleet::UpperText("fltcap_AvailCarrierCap");
    mBackground = GuiTexture("Gui\\Fleet\\DevPerSqBkg");
    mBottom = GuiTexture("Gui\\Fleet\\SlotsBottom");
    // Refresh fills these batches by number, so the order in which they are added here is fixed:
    // two pictures, the outline, then four texts.
    mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);  // 0 background
    mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);  // 1 bottom
    mQuads.Add(fleet::LineBatch(8));  // 2 outline
    for (int i = 0; i < 4; ++i)
        mQuads.Add(NewGlyphBatch(64));  // 3..6 capacity captions and numbers
    const float w = mRect.Width(), h = mRect.Height();
    mSlots = new GuiList("SlLst", this, {0, 32, w - 14, h - 24}, this);
    mSlots->mMultiSelect = 0;
    mSlotsBar = new GuiScrollBar(2, "SLSB", this, {w - 12, 32, w + 8, h - 24}, mSlots);
    mSlots->SetScrollBar(mSlotsBar);
    // Starts 28 lower than the slot list, leaving room for the two capacity lines that Refresh
    // writes from 32 down.
    mSquadrons = new SquadronList(this, {0, 60, w - 14, h - 24});
    mSquadrons->mTooltip.AssignCStr(TextTable.Find("fltt_SquadronSlots"));
    mSquadronsBar = new GuiScrollBar(2, "SQSB", this, {w - 12, 60, w + 8, h - 24}, mSquadrons);
    mSquadrons->SetScrollBar(mSquadronsBar);
    // Both lists share the same area, so one has to be closed while the other shows; the panel
    // starts with the device slots.
    mSquadrons->Close(false);
    mSquadronsBar->Close(false);
    for (int i = 0; i < 4; ++i)
        mButtons[i] = new FleetSlotButton(this, i);
    // Comes last because it works on buttons 2 and 3, which the loop above has just made. Both
    // stay hidden until there are changes to accept or undo.
    ShowAcceptUndo(false, false);
}

FleetSlotPanel::~FleetSlotPanel() = default;

void FleetSlotPanel::ShowAcceptUndo(bool accept, bool undo)
{
    const auto show = [](GuiButton* b, bool on) {
        if (on)
            b->Open(false);
        else
            b->Close(false);
    };
    show(mButtons[2], accept);
    show(mButtons[3], undo);
}

// Makes the cards anew. The selection is dropped first, so that it can't point at a card of the
// old list.
void FleetSlotPanel::FillSlots()
{
    mSelectedCard = nullptr;
    mSlots->Clear();
    UShip* ship = ShipOf(this);
    const uint32_t n = LogicalSlotCount(ship);
    // Slot numbers start at 1. A slot that holds something gets a card in any case; an empty one
    // gets a card unless its number is in the device id table.
    for (uint32_t i = 1; i <= n; ++i)
        if (ship->Slots[i] || !IsInDeviceIdTable(int32_t(i)))
            mSlots->AddItem(new SlotCard(this, i));
}

void FleetSlotPanel::FillSquadrons()
{
    mSelectedRow = nullptr;
    mSquadrons->Clear();
    UShip* ship = ShipOf(this);
    if (!ship)
        return;
    // Squadrons are found among the ship's child entities rather than in its slots: devices with
    // Index 0 whose type is a squadron type and isn't hidden.
    for (UEntity* child = ship->FirstChild(); child; child = child->NextSibling())
        if (child->Kind == KindDevice) {
            auto* d = static_cast<UDevice*>(child);
            if (d->Index == 0 && IsSquadronDeviceType(d->Type) && !IsHiddenDeviceType(d->Type))
                mSquadrons->AddItem(new SquadronRow(this, d));
        }
    MarkDirty();
}

// Rereads what the existing cards and rows show and adds or drops none; when squadrons or slots
// themselves come or go, the Fill methods are needed. Fading rows are skipped because their device
// is gone and Take would wipe the name they still show.
void FleetSlotPanel::RefreshCards()
{
    for (int i = 0; i < mSlots->Count(); ++i)
        static_cast<SlotCard*>(mSlots->Item(i))->Update();
    for (int i = 0; i < mSquadrons->Count(); ++i) {
        auto* row = static_cast<SquadronRow*>(mSquadrons->Item(i));
        if (!row->mFading)
            row->Take();
    }
    MarkDirty();
}

// Brings the whole panel in line with the window, for instance after the ship has changed. Both
// selections are lost, and Accept and Undo show together exactly when the window's mChanged is
// set.
void FleetSlotPanel::Reset()
{
    mSelectedCard = nullptr;
    mSelectedRow = nullptr;
    ShowAcceptUndo(mWindow->mChanged != 0, mWindow->mChanged != 0);
    FillSquadrons();
    FillSlots();
    MarkDirty();
}

void FleetSlotPanel::ClearUnfitMarks()
{
    for (int i = 0; i < mSlots->Count(); ++i) {
        auto* card = static_cast<SlotCard*>(mSlots->Item(i));
        if (card->mUnfit) {
            card->mUnfit = 0;
            card->Invalidate(false);
        }
    }
}

// Dims the slots that can't take this type and scrolls to those that can. Either of the ship's two
// tests is enough for a fit. With a null type or no ship, each card is marked and the list doesn't
// scroll.
void FleetSlotPanel::MarkUnfitSlots(const UDeviceType* type)
{
    UShip* ship = ShipOf(this);
    SlotCard* first = nullptr;
    SlotCard* last = nullptr;
    for (int i = 0; i < mSlots->Count(); ++i) {
        auto* card = static_cast<SlotCard*>(mSlots->Item(i));
        const bool fits =
            type && ship &&
            (ship->CanInstallDeviceType(type->Id, card->mSlot) || ship->CanInstallInSlot(type->Id, card->mSlot));
        card->mUnfit = fits ? 0 : 1;
        card->Invalidate(false);
        if (fits) {
            if (!first)
                first = card;
            last = card;
        }
    }
    if (first) {
        first->ScrollIntoView();
        // Going to the last fit and back again brings as many fitting cards into view as the list
        // has room for, while the first is certain to end up visible. With fits at cards 2 and 9
        // the list goes to 2, 9 and 2.
        if (last != first) {
            last->ScrollIntoView();
            first->ScrollIntoView();
        }
    }
}

// Searches by slot number, since the place in the list may differ from it; null when the slot has
// no card.
SlotCard* FleetSlotPanel::CardOf(uint32_t slot) const
{
    for (int i = 0; i < mSlots->Count(); ++i)
        if (auto* card = static_cast<SlotCard*>(mSlots->Item(i)); card->mSlot == slot)
            return card;
    return nullptr;
}

// The unfit marks go even when the card is already the selected one, so a click on it also ends
// the marking. Beyond that, selecting it again does nothing.
void FleetSlotPanel::Select(SlotCard* card)
{
    ClearUnfitMarks();
    if (card == mSelectedCard)
        return;
    SlotCard* old = mSelectedCard;
    mSelectedCard = card;
    if (old)
        old->Invalidate(false);
    // A null card merely clears the selection; the device info, the highlight on the ship and the
    // marks in the stock stay as they were.
    if (!card)
        return;
    card->Invalidate(false);
    if (FleetDeviceInfo* info = InfoOf(this))
        info->ShowDevice(card->mDevice ? card->mDevice->Type : nullptr);
    if (FleetShipDisplay* display = mWindow->mScreen->mDisplay)
        display->Highlight(card->mSlot);
    mWindow->mStock->MarkForSlot(card->mSlot);
}

// Unlike Select, this doesn't stop when the row is already selected, so clicking it again brings
// its type back into the device info. Slot marks and the ship's highlight are left alone.
void FleetSlotPanel::SelectRow(SquadronRow* row)
{
    SquadronRow* old = mSelectedRow;
    mSelectedRow = row;
    if (old)
        old->Invalidate(false);
    if (row) {
        row->Invalidate(false);
        if (FleetDeviceInfo* info = InfoOf(this))
            info->ShowDevice(row->mDevice ? row->mDevice->Type : nullptr);
    }
}

void FleetSlotPanel::RepairAll()
{
    if (fleet::ReadOnly())
        return;
    for (int i = 0; i < mSlots->Count(); ++i) {
        auto* card = static_cast<SlotCard*>(mSlots->Item(i));
        // Reread first, so that the damage tested is the current one. Whether the repair can be
        // paid for is asked anew before each one, in list order, rather than once for the lot.
        card->Update();
        if (card->mDevice && card->mDamaged && RefitOf(this).Affordable(card->mDevice->Type))
            mWindow->RepairDevice(card->mDevice);
    }
}

void FleetSlotPanel::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    if (mBackground)
        DrawImageStretched(mQuads.At(0), {r.Left, r.Top, r.Right, r.Top + GuiImageSize(mBackground).Y}, mBackground,
                           0xFFFFFFFF, 65);
    if (mBottom) {
        const GuiPoint s = GuiImageSize(mBottom);
        DrawImageStretched(mQuads.At(1), {r.Left, r.Bottom - s.Y, r.Right, r.Bottom}, mBottom, 0xFFFFFFFF, 65);
    }
    // A line list takes its points in pairs, so four edges need eight points and each corner
    // appears twice. The frame leaves out the top 30, where the tabs are, and the bottom 22, where
    // Accept and Undo stand.
    const GuiPoint edge[8] = {{r.Left, r.Top + 30},     {r.Right, r.Top + 30},    {r.Right, r.Top + 30},
                              {r.Right, r.Bottom - 22}, {r.Right, r.Bottom - 22}, {r.Left, r.Bottom - 22},
                              {r.Left, r.Bottom - 22},  {r.Left, r.Top + 30}};
    mQuads.At(2)->SetPoints(edge, 8, fleet::FrameBlue, 66, GuiLineList);
    const bool squadrons = mWindow->mMode == 1;
    const GuiFont* font = GuiDefaultFont();
    // Hidden before the early return below, so that the capacity lines disappear when the mode
    // goes back to device slots.
    for (int i = 3; i < 7; ++i)
        mQuads.At(i)->SetVisible(false);
    if (!squadrons || !font)
        return;
    UShip* ship = ShipOf(this);
    const float total = ship && ship->Class ? ship->Class->Carrier : 0.0f;
    const float free = RefitOf(this).FreeCarrierCapacity();
    const float line = float(font->LineHeight());
    // Two text lines with a gap of 2: with a line height of 12 they start 32 and 46 below the top
    // and end at 58, just above the squadron list at 60.
    const float y1 = r.Top + 32.0f, y2 = y1 + line + 2.0f;
    char text[32];
    mQuads.At(3)->SetText({r.Left + 6.0f, y1}, mTotalCaption.c_str(), fleet::CaptionBlue, font);
    std::snprintf(text, sizeof text, "%.0f", double(total));
    mQuads.At(4)->SetTextRight({r.Right - 6.0f, y1}, text, 0xFFFFFFFF, font);
    mQuads.At(5)->SetText({r.Left + 6.0f, y2}, mAvailCaption.c_str(), fleet::CaptionBlue, font);
    std::snprintf(text, sizeof text, "%.0f", double(free));
    mQuads.At(6)->SetTextRight({r.Right - 6.0f, y2}, text, 0xFFFFFFFF, font);
    // Kept in absolute coordinates, unlike the rectangles of a slot card, so GetTooltip adds the
    // panel's corner to its point before testing them.
    mTipTotal = {r.Left + 6.0f, y1, r.Right, y1 + line};
    mTipAvail = {r.Left + 6.0f, y2, r.Right, y2 + line};
}

void FleetSlotPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    DrawSlotBatches(mQuads);
}

void FleetSlotPanel::GetTooltip(GuiPoint p, String& out)
{
    const GuiPoint abs{p.X + mAbsRect.Left, p.Y + mAbsRect.Top};
    // The mode has to be tested along with the rectangles, because these keep their last values
    // after a switch to device slots and would still match there.
    const bool squadrons = mWindow->mMode == 1;
    const char* id = squadrons && RectContains(mTipTotal, abs)   ? "fltt_SquadronTotal"
                     : squadrons && RectContains(mTipAvail, abs) ? "fltt_SquadronAvail"
                                                                 : "fltt_SquadronSlot";
    out.AssignCStr(TextTable.Find(id));
}
