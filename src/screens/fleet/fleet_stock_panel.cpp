/*
 * Shows the stock as two lists in the same place, one of devices under category headers and one of
 * squadrons, and lets the player select, drag or install from them. Rows read counts, costs and
 * affordability from the window's FleetRefit in Evaluate, lay out their batches in Refresh and
 * draw them in Draw. A double click installs through the window; only after success does the row's
 * type leave the stock, followed by EvaluateRows. Items dropped from the slot panel go the other
 * way, through the window's removal and back into the stock. A change may rebuild the lists, so
 * handlers must not rely on their row afterwards.
 */
#include "screens/fleet/fleet_stock_panel.h"

#include <algorithm>
#include <cstdio>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_rules.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const GuiFont* Font() { return GuiDefaultFont(); }
// The framework's default font stands for the caption font of the headers and the resource line.
const GuiFont* StockCaptionFont() { return GuiDefaultFont(); }

// The display text is preferred, with the key as fallback when the text is empty; a null type
// gives an empty name.
std::string StockTypeName(const UDeviceType* type)
{
    if (!type)
        return {};
    return fleet::Upper(type->Text[0] ? type->Text : type->Key);
}

UShip* ShipOf(const FleetStockPanel* panel) { return panel->mWindow->mScreen->mShip; }
FleetRefit& RefitOf(const FleetStockPanel* panel) { return panel->mWindow->mRefit; }
// Null while the screen has no ship display, so each caller tests it.
FleetDeviceInfo* InfoOf(const FleetStockPanel* panel)
{
    FleetShipDisplay* display = panel->mWindow->mScreen->mDisplay;
    return display ? display->mInfo : nullptr;
}
void ClearHighlight(const FleetStockPanel* panel)
{
    if (FleetShipDisplay* display = panel->mWindow->mScreen->mDisplay)
        display->Highlight(0);
}

// The outline of a rectangle as a line list.
void StockOutline(GuiQuads* batch, const GuiRect& r, uint32_t colour)
{
    // Two points per side make eight, the size of the line batch made in MakeRowBatches.
    const GuiPoint p[8] = {{r.Left, r.Top},     {r.Right, r.Top},   {r.Right, r.Top},   {r.Right, r.Bottom},
                           {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    batch->SetPoints(p, 8, colour, 66, GuiLineList);
}

// Batches of a row: 0 box, 1..3 frame pieces, 4 icon or picture, 5 arrow, 6..9 texts, 10 outline.
void MakeRowBatches(GuiQuadList& q)
{
    // The order of adding fixes the indices listed above, which both kinds of row use by number.
    // The quads start hidden so that drawing passes over those a row leaves unfilled, such as the
    // arrow of a device row.
    for (int i = 0; i < 6; ++i)
        q.AddQuads(nullptr, 0xFFFFFFFF, 69, 4, GuiTriFan)->SetVisible(false);
    for (int i = 0; i < 4; ++i)
        q.Add(NewGlyphBatch(64));
    q.Add(fleet::LineBatch(8));
}

void DrawStockBatches(GuiQuadList& q)
{
    for (int i = 0; i < q.Count(); ++i)
        if (q.At(i)->mVisible)
            q.At(i)->Draw();
}

}  // namespace

// ---- the lists ----------------------------------------------------------------------------------------

StockList::StockList(const char* name, FleetStockPanel* panel, const GuiRect& rect)
    : GuiList(name, panel, rect, panel), mPanel(panel)
{
    // The panel remembers one selected type for each list, so multiple selection is turned off.
    mMultiSelect = 0;
}

// The list and its rows both forward to the panel, so a drop on empty list space is judged like a
// drop on a row.
bool StockList::AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept)
{
    return mPanel->AcceptDrop(source, payload, p, accept);
}

void StockList::Drop(GuiWidget* source, intptr_t payload, GuiPoint p) { mPanel->Drop(source, payload, p); }

void StockList::DrawDrag(int phase, intptr_t payload, GuiWidget* target, bool accepted)
{
    GuiList::DrawDrag(phase, payload, target, accepted);
}

void StockList::UpdateDrag(GuiPoint p, intptr_t payload, GuiWidget* target, bool accepted)
{
    GuiList::UpdateDrag(p, payload, target, accepted);
}

// ---- device rows and headers --------------------------------------------------------------------------

StockDeviceRow::StockDeviceRow(FleetStockPanel* panel, int category, const UDeviceType* type)
    : mPanel(panel), mCategory(category), mType(type)
{
    MakeRowBatches(mQuads);
    // A null type makes the row a category header, which takes its caption from the window.
    if (type) {
        mName = StockTypeName(type);
        // The cost is read once here; Evaluate renews the count and the fit but not this number.
        mCost = RefitOf(panel).Cost(type);
        Evaluate();
    } else {
        mName = category >= 0 && category < 20 ? panel->mWindow->mCaptions[category] : std::string();
    }
    mHeight = FullHeight();
}

StockDeviceRow::~StockDeviceRow() = default;

float StockDeviceRow::FullHeight() const
{
    // The frame texture's height plus 4 pixels of spacing to the next row.
    return GuiImageSize(GuiTexture(IsHeader() ? "Gui\\Fleet\\DevCatLeft" : "Gui\\Fleet\\DevLeft")).Y + 4.0f;
}

// Only device rows grow and shrink; a header keeps its full height.
float StockDeviceRow::Height() { return IsHeader() ? FullHeight() : mHeight; }

bool StockDeviceRow::Affordable() const { return RefitOf(mPanel).Affordable(mType); }

// Renews the count and whether the type can go into the ship at present. Affordability is not
// stored but asked for anew wherever it matters.
void StockDeviceRow::Evaluate()
{
    if (!mType)
        return;
    UShip* ship = ShipOf(mPanel);
    int32_t quantity = RefitOf(mPanel).Stock(mType);
    // Such a type counts as one even with an empty stock, so its row can still be dragged and
    // installed. FillDevices lists it by the same test outside a network game.
    if (quantity == 0 && IsReprDevType(ship, mType))
        quantity = 1;
    // The ship must allow the type and also have a free slot for it, so filling the last suitable
    // slot turns the row grey.
    const uint8_t installable = ShipTypeAllows(ship, mType) && HasFreeSlotFor(ship, mType) ? 1 : 0;
    if (quantity != mQuantity || installable != mInstallable) {
        mQuantity = quantity;
        mInstallable = installable;
    }
    // Done even when both values are unchanged, because Refresh also depends on affordability,
    // which moves with the points.
    Invalidate(false);
}

bool StockDeviceRow::Draggable() const
{
    return !fleet::ReadOnly() && mType && mInstallable && mQuantity > 0 && Affordable();
}

void StockDeviceRow::Update(float dt)
{
    if (IsHeader())
        return;
    // Height changes by four full heights a second, so a whole fold takes a quarter of a second.
    // With a full height of 28 and a step of 0.05 seconds, the row moves 5.6 pixels.
    const float full = FullHeight();
    // Growing is handled first, so a row told to shrink while it still grows reaches its full
    // height before it folds.
    if (mGrowing) {
        mHeight = std::min(mHeight + 4.0f * full * dt, full);
        if (mHeight >= full)
            mGrowing = 0;
        Invalidate(true);
    } else if (mShrinking) {
        mHeight -= 4.0f * full * dt;
        // Folding ends at 1 pixel and hides the row, the same height from which ExpandCategory
        // starts a hidden row.
        if (mHeight < 1.0f) {
            mHeight = 1.0f;
            mShrinking = 0;
            SetVisible(false);
        }
        Invalidate(true);
    }
}

void StockDeviceRow::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const GuiFont* font = Font();
    DTexture* box = GuiTexture("Gui\\Fleet\\DevCatBox");
    const GuiPoint boxSize = GuiImageSize(box);
    if (box)
        DrawImage(mQuads.At(0), {r.Left, r.Top}, box, 0xFFFFFFFF, 69);
    // These column positions are offsets from the row's left edge, and HitTest and GetTooltip use
    // them too, so they are right only after a Refresh. With a box 40 wide and a row 300 wide they
    // are 40, 68 and 280.
    mQuantityX = boxSize.X;
    mNameX = mQuantityX + 28.0f;
    mCostX = r.Width() - 20.0f;
    const float line = font ? float(font->LineHeight()) : 10.0f;
    if (IsHeader()) {
        DTexture* pieces[3] = {GuiTexture("Gui\\Fleet\\DevCatLeft"), GuiTexture("Gui\\Fleet\\DevCatTile"),
                               GuiTexture("Gui\\Fleet\\DevCatRight")};
        // The frame is drawn only when all three pieces were found.
        if (pieces[0] && pieces[1] && pieces[2])
            DrawFrameTiles(mQuads, 1, {r.Left + boxSize.X, r.Top, r.Right, r.Top + GuiImageSize(pieces[0]).Y},
                           pieces[0], pieces[1], pieces[2], 0xFFFFFFFF, 69);
        if (DTexture* icon = mCategory >= 0 && mCategory < 20 ? mPanel->mWindow->mIcons[mCategory] : nullptr)
            DrawImageCentered(mQuads.At(4), {r.Left + boxSize.X / 2.0f, r.Top + boxSize.Y / 2.0f}, icon,
                              fleet::HighlightBlue, 69);
        if (const GuiFont* caption = StockCaptionFont())
            // On a line 26 pixels below the top, or the header's middle when it is lower than that.
            mQuads.At(6)->SetText({r.Left + boxSize.X + 6.0f, std::floor(r.Top + std::min(26.0f, r.Height() / 2.0f) -
                                                                         caption->LineHeight() / 2.0f)},
                                  mName.c_str(), fleet::HighlightBlue, caption);
        if (DTexture* arrow = GuiTexture(mExpanded ? "Gui\\Fleet\\ArrowUp" : "Gui\\Fleet\\ArrowDown")) {
            const GuiPoint s = GuiImageSize(arrow);
            DrawImage(mQuads.At(5), {r.Right - 10.0f - s.X, std::floor(r.Top + (r.Height() - s.Y) / 2.0f)}, arrow,
                      fleet::HighlightBlue, 69);
        }
        // A header has no quantity, cost or outline, so the rest is for device rows.
        return;
    }
    const bool affordable = Affordable();
    // A type that could be installed but is unfit for the marked slot, out of stock or too dear is
    // dimmed to 0.7. One that cannot be installed stays at 1, since the grey pieces and colours
    // already set it apart.
    float fade = mInstallable && (mUnfit || mQuantity == 0 || !affordable) ? 0.7f : 1.0f;
    const float full = FullHeight();
    // Folding fades the row as well: a dimmed row at half height has 0.7 times 0.5, or 0.35. The
    // test of the full height avoids a division by zero.
    fade *= full > 0.0f ? std::clamp(mHeight / full, 0.0f, 1.0f) : 1.0f;
    const bool selected = mInstallable && mPanel->mSelectedDevice == mType;
    const char* const plain[3] = {"Gui\\Fleet\\DevLeft", "Gui\\Fleet\\DevTile", "Gui\\Fleet\\DevRight"};
    const char* const sel[3] = {"Gui\\Fleet\\DevLeftSel", "Gui\\Fleet\\DevTileSel", "Gui\\Fleet\\DevRightSel"};
    const char* const grey[3] = {"Gui\\Fleet\\DevLeft_Grey", "Gui\\Fleet\\DevTile_Grey", "Gui\\Fleet\\DevRight_Grey"};
    // Selection goes before grey, but a row that cannot be installed never counts as selected
    // here.
    const char* const* names = selected ? sel : !mInstallable ? grey : plain;
    DTexture* pieces[3] = {GuiTexture(names[0]), GuiTexture(names[1]), GuiTexture(names[2])};
    const float frameH = GuiImageSize(pieces[0]).Y;
    if (box)
        DrawImage(mQuads.At(0), {r.Left, r.Top}, box, ScaleAlpha(0xFFFFFFFF, fade), 69);
    if (pieces[0] && pieces[1] && pieces[2])
        DrawFrameTiles(mQuads, 1, {r.Left + boxSize.X, r.Top, r.Right, r.Top + frameH}, pieces[0], pieces[1], pieces[2],
                       ScaleAlpha(0xFFFFFFFF, fade), 69);
    const uint32_t quantityColour = !mInstallable ? fleet::DisabledGrey : selected ? 0xFFFFFFFF : fleet::Secondary;
    const uint32_t nameColour = mInstallable ? 0xFFFFFFFF : fleet::Secondary2;
    const uint32_t costColour = !mInstallable ? fleet::DisabledGrey : selected ? 0xFFFFFFFF : fleet::HighlightBlue;
    // While the row folds, its text is centred in the height that is left, so it moves along with
    // the row.
    const float textY = std::floor(r.Top + (std::min(r.Height(), full) - line) / 2.0f);
    char text[32];
    if (font) {
        std::snprintf(text, sizeof text, "%i", int(mQuantity));
        mQuads.At(6)->SetText({r.Left + mQuantityX + 6.0f, textY}, text, ScaleAlpha(quantityColour, fade), font);
        mQuads.At(7)->SetText({r.Left + mNameX, textY}, mName.c_str(), ScaleAlpha(nameColour, fade), font);
        std::snprintf(text, sizeof text, "%i", int(mCost));
        mQuads.At(8)->SetTextRight({r.Left + mCostX, textY}, text, ScaleAlpha(costColour, fade), font);
    }
    const uint32_t outline = !mInstallable ? fleet::DisabledGrey : selected ? fleet::HighlightBlue : fleet::FrameBlue;
    // The outline runs from 4 pixels before the name to 28 before the cost's right edge, which
    // leaves room for the right-aligned cost. With the name at 68 and the cost at 280 it spans 64
    // to 252. Its height is held to at least 1 pixel in case the frame texture has no size.
    StockOutline(mQuads.At(10),
                 {r.Left + mNameX - 4.0f, r.Top + 1.0f, r.Left + mCostX - 4.0f - 24.0f,
                  r.Top + 1.0f + std::max(frameH - 2.0f, 1.0f)},
                 ScaleAlpha(outline, fade));
}

void StockDeviceRow::Draw()
{
    // Refresh lays out the frame at its full height even while the row folds, so the drawing is
    // clipped.
    BeginClip();
    DrawStockBatches(mQuads);
    EndClip();
}

void StockDeviceRow::OnPress(uint32_t button, int)
{
    if (button != 1)
        return;
    ClearHighlight(mPanel);
    if (IsHeader()) {
        // Slot 0 clears the marks of rows and cards as well as the selected device.
        mPanel->MarkForSlot(0);
        const bool wasExpanded = mExpanded != 0;
        mExpanded = wasExpanded ? 0 : 1;
        if (wasExpanded)
            mPanel->CollapseCategory(mCategory);
        else
            mPanel->ExpandCategory(mCategory);
        Invalidate(false);
        return;
    }
    // A row that is out of stock or too dear only shows its information and does not become the
    // selection.
    if (mQuantity > 0 && Affordable()) {
        // This has to precede the selection: it clears the selected type and the card marks that
        // SelectDeviceType then sets.
        mPanel->MarkForSlot(0);
        mPanel->SelectDeviceType(mType);
    } else {
        mPanel->MarkForSlot(0);
        if (FleetDeviceInfo* info = InfoOf(mPanel))
            info->ShowDevice(mType);
    }
    Invalidate(false);
}

void StockDeviceRow::OnDoubleClick(uint32_t button, int)
{
    if (button != 1 || fleet::ReadOnly() || IsHeader() || !mInstallable || mQuantity < 1 || !Affordable())
        return;
    mPanel->MarkForSlot(0);
    mPanel->SelectDeviceType(mType);
    UShip* ship = ShipOf(mPanel);
    const uint32_t n = LogicalSlotCount(ship);
    uint32_t found = 0;
    // Takes the lowest empty slot that accepts the type and never replaces a device. If 1 and 2
    // are filled and 3 refuses the type, slot 4 is next to be tried.
    for (uint32_t i = 1; i <= n && !found; ++i)
        if (!ship->Slots[i] && ship->CanInstallDeviceType(mType->Id, i))
            found = i;
    if (!found) {
        ShowStatusMessage(TextTable.Find("fltcap_warn_nosuitablemptyslot"));
        Invalidate(false);
        return;
    }
    FleetSlotPanel* slots = mPanel->mWindow->mSlotPanel;
    // Copied before the install because this row may be gone once it returns.
    const UDeviceType* type = mType;
    FleetStockPanel* panel = mPanel;
    // Also false in a network game, where only a request was sent; the stock must then stay as it
    // is.
    if (!panel->mWindow->InstallDevice(type, found))
        return;
    if (SlotCard* card = slots->CardOf(found)) {
        // The card is selected and takes its slot's device again, so it shows what was just
        // installed.
        slots->Select(card);
        card->Update();
    }
    // The rows may have been rebuilt: only the panel is used from here on.
    panel->mWindow->mRefit.TakeFromStock(type, false);
    // MarkChanged evaluated the rows before the type left the stock, so their counts are renewed
    // once more.
    panel->EvaluateRows();
}

int StockDeviceRow::HitTest(GuiPoint p)
{
    if (IsHeader())
        return 1;
    // The box at the left of a device row does not count as a hit; the row begins at its quantity
    // column.
    return p.X >= mRect.Left + mQuantityX ? 1 : 0;
}

void StockDeviceRow::GetTooltip(GuiPoint p, String& out)
{
    out.Clear();
    if (IsHeader())
        return;
    const float x = p.X;
    // The columns are tested from right to left. The cost is right-aligned, so its zone starts 24
    // pixels before its edge. With offsets 40, 68 and 280, an x of 270 is the cost, 100 the
    // device, 50 the quantity, and 20 has no tooltip.
    const char* id = x >= mCostX - 24.0f ? "fltt_StockCost"
                     : x >= mNameX       ? "fltt_StockDevices"
                     : x >= mQuantityX   ? "fltt_StockQuantity"
                                         : nullptr;
    if (id)
        out.AssignCStr(TextTable.Find(id));
}

bool StockDeviceRow::QueryDrag(GuiPoint, intptr_t& payload, int& mode, GuiCursor*&, intptr_t&, intptr_t&)
{
    if (IsHeader() || !Draggable())
        return false;
    // Converted to the list item base first, because that is the type to which a receiver such as
    // FleetStockPanel::Drop casts a payload back.
    payload = reinterpret_cast<intptr_t>(static_cast<GuiListItem*>(this));
    mode = 2;
    // The slot cards show which of them cannot take the dragged type.
    mPanel->mWindow->mSlotPanel->MarkUnfitSlots(mType);
    return true;
}

bool StockDeviceRow::AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept)
{
    return mPanel->AcceptDrop(source, payload, p, accept);
}

void StockDeviceRow::Drop(GuiWidget* source, intptr_t payload, GuiPoint p) { mPanel->Drop(source, payload, p); }

void StockDeviceRow::OnDropped(GuiWidget*) { Invalidate(false); }

void StockDeviceRow::DrawDrag(int phase, intptr_t, GuiWidget*, bool)
{
    // Restricted to one phase so that the label is not drawn again in the others.
    if (phase == 0)
        mPanel->mWindow->DrawDragLabel();
}

void StockDeviceRow::UpdateDrag(GuiPoint p, intptr_t, GuiWidget*, bool accepted)
{
    mPanel->mWindow->PrepareDragLabel(p, mName, accepted);
}

// ---- squadron rows ------------------------------------------------------------------------------------

StockSquadronRow::StockSquadronRow(FleetStockPanel* panel, const UDeviceType* type) : mPanel(panel), mType(type)
{
    MakeRowBatches(mQuads);
    mName = StockTypeName(type);
    mCost = RefitOf(panel).Cost(type);
    // This whole number is only for display; the capacity tests use Weapon.Carried itself.
    mCarried = type ? int32_t(type->Weapon.Carried) : 0;
    if (type && TheUniverse) {
        // Used as the index of the ship class whose icon becomes the row's picture. A negative
        // index or an unknown class gives none.
        const int32_t shipClass = type->Weapon.Travel.C;
        if (UShipClass* c = shipClass >= 0 ? TheUniverse->ShipClass(shipClass) : nullptr)
            mPicture = c->GUIIcon;
    }
    Evaluate();
}

StockSquadronRow::~StockSquadronRow() = default;

float StockSquadronRow::Height() { return GuiImageSize(GuiTexture("Gui\\Fleet\\DevBox")).Y + 4.0f; }

// Keeps two reasons for refusal apart: mAllowed says whether this ship may use the type at all,
// while mBlocked covers what can change during the refit.
void StockSquadronRow::Evaluate()
{
    FleetRefit& refit = RefitOf(mPanel);
    UShip* ship = ShipOf(mPanel);
    mQuantity = refit.Stock(mType);
    mAllowed = ShipTypeAllows(ship, mType) ? 1 : 0;
    // Blocked when the stock is empty, the free carrier capacity is too small or the points do not
    // suffice. A type that needs 4 is blocked with 3 free.
    const uint8_t blocked = mQuantity == 0 || refit.FreeCarrierCapacity() < (mType ? mType->Weapon.Carried : 0.0f) ||
                                    !refit.Affordable(mType)
                                ? 1
                                : 0;
    mBlocked = blocked;
    Invalidate(false);
}

// Squadron rows have a fixed height, so there is nothing to animate.
void StockSquadronRow::Update(float) { }

void StockSquadronRow::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const GuiFont* font = Font();
    // Only an allowed but blocked row is dimmed; a disallowed one is shown by its grey textures at
    // full strength.
    const float fade = mAllowed && mBlocked ? 0.5f : 1.0f;
    const bool selected = mAllowed && !mBlocked && mPanel->mSelectedSquadron == mType;
    DTexture* box = GuiTexture(selected    ? "Gui\\Fleet\\DevBoxSel"
                               : !mAllowed ? "Gui\\Fleet\\DevBox_Grey"
                                           : "Gui\\Fleet\\DevBox");
    const GuiPoint boxSize = GuiImageSize(box);
    if (box)
        DrawImage(mQuads.At(0), {r.Left, r.Top}, box, ScaleAlpha(0xFFFFFFFF, fade), 69);
    if (mPicture)
        DrawImageCentered(mQuads.At(4), {r.Left + boxSize.X / 2.0f, r.Top + boxSize.Y / 2.0f}, mPicture,
                          ScaleAlpha(0xFFFFFFFF, fade), selected ? 71 : 69);
    const char* const plain[3] = {"Gui\\Fleet\\DevLeft", "Gui\\Fleet\\DevTile", "Gui\\Fleet\\DevRight"};
    const char* const sel[3] = {"Gui\\Fleet\\DevLeftSel", "Gui\\Fleet\\DevTileSel", "Gui\\Fleet\\DevRightSel"};
    const char* const grey[3] = {"Gui\\Fleet\\DevLeft_Grey", "Gui\\Fleet\\DevTile_Grey", "Gui\\Fleet\\DevRight_Grey"};
    const char* const* names = selected ? sel : !mAllowed ? grey : plain;
    DTexture* pieces[3] = {GuiTexture(names[0]), GuiTexture(names[1]), GuiTexture(names[2])};
    const float frameH = GuiImageSize(pieces[0]).Y;
    // The frame starts 12 pixels below the row's top, and the texts and outline below use the same
    // offset.
    if (pieces[0] && pieces[1] && pieces[2])
        DrawFrameTiles(mQuads, 1, {r.Left + boxSize.X, r.Top + 12.0f, r.Right, r.Top + 12.0f + frameH}, pieces[0],
                       pieces[1], pieces[2], ScaleAlpha(0xFFFFFFFF, fade), 69);
    // Offsets from the row's left edge that GetTooltip uses as well. The carried number ends 20
    // pixels before the right edge and the cost 20 further in: 280 and 260 in a row 300 wide.
    mQuantityX = boxSize.X;
    mNameX = boxSize.X + 28.0f;
    mCostX = r.Width() - 40.0f;
    mCarriedX = r.Width() - 20.0f;
    const uint32_t number = !mAllowed ? fleet::DisabledGrey : selected ? 0xFFFFFFFF : fleet::HighlightBlue;
    const uint32_t quantityColour = !mAllowed ? fleet::DisabledGrey : selected ? 0xFFFFFFFF : fleet::Secondary;
    if (font) {
        // Centres the line within the lowered frame: a frame of 24 and a line height of 12 put the
        // text 18 pixels below the row's top.
        const float y = std::floor(r.Top + 12.0f + (frameH - float(font->LineHeight())) / 2.0f);
        char text[32];
        std::snprintf(text, sizeof text, "%i", int(mQuantity));
        mQuads.At(6)->SetText({r.Left + mQuantityX + 6.0f, y}, text, ScaleAlpha(quantityColour, fade), font);
        mQuads.At(7)->SetText({r.Left + mNameX, y}, mName.c_str(),
                              ScaleAlpha(mAllowed ? 0xFFFFFFFF : fleet::Secondary2, fade), font);
        std::snprintf(text, sizeof text, "%i", int(mCost));
        mQuads.At(8)->SetTextRight({r.Left + mCostX, y}, text, ScaleAlpha(number, fade), font);
        std::snprintf(text, sizeof text, "%i", int(mCarried));
        mQuads.At(9)->SetTextRight({r.Left + mCarriedX, y}, text, ScaleAlpha(number, fade), font);
    }
    const uint32_t outline = !mAllowed ? fleet::DisabledGrey : selected ? fleet::HighlightBlue : fleet::FrameBlue;
    // The frame covers 12 to 12 plus its height, so the outline lies 1 pixel inside it at the top
    // and bottom.
    StockOutline(mQuads.At(10),
                 {r.Left + mNameX - 4.0f, r.Top + 13.0f, r.Left + mCostX - 28.0f, r.Top + 11.0f + frameH},
                 ScaleAlpha(outline, fade));
}

void StockSquadronRow::Draw()
{
    BeginClip();
    DrawStockBatches(mQuads);
    EndClip();
}

void StockSquadronRow::OnPress(uint32_t button, int)
{
    if (button != 1)
        return;
    ClearHighlight(mPanel);
    // A row that cannot be used now shows its information but leaves the current selection alone.
    if (mBlocked || !mAllowed) {
        if (FleetDeviceInfo* info = InfoOf(mPanel))
            info->ShowDevice(mType);
        return;
    }
    mPanel->SelectSquadronType(mType);
    Invalidate(false);
}

void StockSquadronRow::OnDoubleClick(uint32_t button, int)
{
    if (button != 1 || fleet::ReadOnly() || mBlocked || mQuantity == 0 || !mAllowed)
        return;
    FleetStockPanel* panel = mPanel;
    // Both values are copied because the install may rebuild the list and delete this row.
    const UDeviceType* type = mType;
    panel->SelectSquadronType(type);
    if (!panel->mWindow->InstallSquadron(type))
        return;
    // Taken from the stock only after a successful install, with true marking a squadron; the
    // evaluation that follows shows the lower count.
    panel->mWindow->mRefit.TakeFromStock(type, true);
    panel->EvaluateRows();
}

void StockSquadronRow::GetTooltip(GuiPoint p, String& out)
{
    const float x = p.X;
    // Tested from right to left, with 16 pixels of room for each right-aligned number. With a box
    // 40 wide in a row 300 wide, the carried zone starts at 264, the cost at 244 and the name at
    // 68; 40 to 68 is the quantity. The picture at the far left shares the name's text.
    const char* id = x >= mCarriedX - 16.0f          ? "fltt_StockCarrierNeeded"
                     : x >= mCostX - 16.0f           ? "fltt_StockCost"
                     : x >= mNameX || x < mQuantityX ? "fltt_StockDevices"
                                                     : "fltt_StockQuantity";
    out.AssignCStr(TextTable.Find(id));
}

bool StockSquadronRow::QueryDrag(GuiPoint, intptr_t& payload, int& mode, GuiCursor*&, intptr_t&, intptr_t&)
{
    // The same conditions as for a double click. No slot cards are marked, because a squadron is
    // installed without a slot.
    if (fleet::ReadOnly() || !mAllowed || mBlocked || mQuantity == 0)
        return false;
    payload = reinterpret_cast<intptr_t>(static_cast<GuiListItem*>(this));
    mode = 2;
    return true;
}

bool StockSquadronRow::AcceptDrop(GuiWidget* source, intptr_t payload, GuiPoint p, GuiCursor*& accept)
{
    return mPanel->AcceptDrop(source, payload, p, accept);
}

void StockSquadronRow::Drop(GuiWidget* source, intptr_t payload, GuiPoint p) { mPanel->Drop(source, payload, p); }

void StockSquadronRow::OnDropped(GuiWidget*) { Evaluate(); }

void StockSquadronRow::DrawDrag(int phase, intptr_t, GuiWidget*, bool)
{
    if (phase == 0)
        mPanel->mWindow->DrawDragLabel();
}

void StockSquadronRow::UpdateDrag(GuiPoint p, intptr_t, GuiWidget*, bool accepted)
{
    mPanel->mWindow->PrepareDragLabel(p, mName, accepted);
}

// ---- the repair buttons -------------------------------------------------------------------------------

FleetRepairButton::FleetRepairButton(FleetStockPanel* panel, int index)
    : GuiButton(index == 0 ? "DevBtn0" : "DevBtn1", panel, GuiRect{0, 0, 10, 10}, panel), mPanel(panel), mIndex(index)
{
    ResetStates();
    DTexture* normal = GuiTexture("Gui\\Fleet\\DevBtnLeft");
    DTexture* hovered = GuiTexture("Gui\\Fleet\\DevBtnLeftHov");
    DTexture* pressed = GuiTexture("Gui\\Fleet\\DevBtnLeftSel");
    SetTextures(normal, hovered, pressed, pressed, normal);
    DTexture* icon = GuiTexture(index == 0 ? "Gui\\Fleet\\HullRepairIcon" : "Gui\\Fleet\\DevRepairIcon");
    // State 0 gets a half-transparent icon and frame, and GetTooltip gives it a text of its own.
    for (int s = 0; s < StateCount; ++s) {
        mStates[s].mIcon = icon;
        mStates[s].mIconColour = s == 0 ? ScaleAlpha(fleet::HighlightBlue, 0.5f) : fleet::HighlightBlue;
    }
    mStates[0].mFrameColour = 0x80FFFFFF;
    const GuiPoint size = GuiImageSize(normal);
    // Fallback sizes keep the button usable when its texture has no size.
    const float w = size.X > 0 ? size.X : 40.0f, h = size.Y > 0 ? size.Y : 24.0f;
    // Placed from the left end of the panel's right frame piece, so the buttons follow that
    // artwork. In a panel 700 wide with a piece of 220, the hull button is at 586 and the device
    // button at 630.
    const float x =
        panel->mRect.Width() - GuiImageSize(GuiTexture("Gui\\Fleet\\DevicesTRight")).X + (index == 0 ? 106.0f : 150.0f);
    SetRect({x, 18.0f, x + w, 18.0f + h});
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "flttt_HullRepair" : "flttt_DevRepair"));
    BuildQuads();
}

void FleetRepairButton::GetTooltip(GuiPoint, String& out)
{
    if (mVisualState == 0) {
        out.Assign(LookupText(mIndex == 0 ? "-flttt_HullRepair" : "-flttt_DevRepair"));
        return;
    }
    out.AssignCStr(TextTable.Find(mIndex == 0 ? "flttt_HullRepair" : "flttt_DevRepair"));
}

// Repairs of the whole ship go through the screen and not through the window's RepairDevice, which
// handles a single device.
void FleetRepairButton::OnClick()
{
    GSFleet* screen = mPanel->mWindow->mScreen;
    if (mIndex == 0)
        screen->RepairHull();
    else
        screen->RepairDevices();
}

// ---- the panel ----------------------------------------------------------------------------------------

FleetStockPanel::FleetStockPanel(FleetSlotWindow* window)
    : GuiWidget("Devices", window, GuiRect{0, 0, window->mRect.Width() - 230.0f, window->mRect.Height() - 6.0f},
                window),
      mWindow(window)
{
    const char* const frame[4] = {"Gui\\Fleet\\DevicesTL", "Gui\\Fleet\\DevicesTTile", "Gui\\Fleet\\DevicesTRight",
                                  "Gui\\Fleet\\DevicesRight"};
    // Batches 0 to 3 match the texture indices, and Refresh addresses all of these batches by
    // number, so the order of adding must stay.
    for (int i = 0; i < 4; ++i) {
        mFrameTextures[i] = GuiTexture(frame[i]);
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mQuads.Add(fleet::LineBatch(6));  // 4 outline
    mQuads.Add(NewGlyphBatch(256));  // 5 resource line
    mQuads.Add(NewGlyphBatch(16));  // 6 hull cost
    mQuads.Add(NewGlyphBatch(16));  // 7 device cost
    const float w = mRect.Width(), h = mRect.Height();
    mRepair[0] = new FleetRepairButton(this, 0);
    mRepair[1] = new FleetRepairButton(this, 1);
    // Both lists use this rectangle, since just one of them is open at a time. In a panel 700 wide
    // the list spans 4 to 666 and its scroll bar 670 to 686.
    const GuiRect list{4, 60, w - 34, h - 10};
    mDevices = new StockList("DL", this, list);
    mDevicesBar = new GuiScrollBar(2, "DLSB", this, {w - 30, 60, w - 14, h - 10}, mDevices);
    mDevices->SetScrollBar(mDevicesBar);
    mSquadrons = new StockList("SL", this, list);
    mSquadronsBar = new GuiScrollBar(2, "SLSB", this, {w - 30, 60, w - 14, h - 10}, mSquadrons);
    mSquadrons->SetScrollBar(mSquadronsBar);
    // Everything starts closed; ShowDeviceMode or ShowSquadronMode fills and opens one pair.
    mDevices->Close(false);
    mDevicesBar->Close(false);
    mSquadrons->Close(false);
    mSquadronsBar->Close(false);
    mSquadrons->mTooltip.AssignCStr(TextTable.Find("fltt_Stock"));
    mDevices->mTooltip = mSquadrons->mTooltip;
    mTooltip = mSquadrons->mTooltip;
    mCaption = new GuiLabel(this, TextTable.Find("fltcap_sc_Stock"), GuiDefaultFont(), GuiPoint{10, 25},
                            fleet::CaptionBlue, false);
}

FleetStockPanel::~FleetStockPanel() = default;

// The mode is read from the open state of the device list, so there is no separate flag to keep in
// step.
bool FleetStockPanel::DeviceMode() const { return mDevices->mOpenState != GuiClosed; }

// Builds one header per category with its device rows beneath it. A type that belongs to the sets
// of several categories gets a row in each, so code that looks for a type must not stop at the
// first match.
void FleetStockPanel::FillDevices()
{
    mDevices->Clear();
    UShip* ship = ShipOf(this);
    const FleetRefit& refit = RefitOf(this);
    for (int row = 0; row < FleetCategoryCount; ++row) {
        auto* header = new StockDeviceRow(this, row, nullptr);
        mDevices->AddItem(header);
        int added = 0;
        for (int32_t set : DeviceCategoryTable[row].Sets) {
            // Entries of zero or less name no set and are passed over.
            if (set <= 0)
                continue;
            for (int32_t id = 1; id < DeviceTypeCount; ++id) {
                const UDeviceType* type = DefinedDeviceType(id);
                if (!type || !type->Sets[set])
                    continue;
                if (refit.Market) {
                    // A network game offers what the side has left and what the ship carries.
                    if (refit.Stock(type) <= 0 && !ShipCarriesDeviceType(ship, type))
                        continue;
                } else {
                    // Outside a network game a hidden or unavailable type is left out even if the
                    // ship carries it.
                    if (IsHiddenDeviceType(type) || !type->Available)
                        continue;
                    // A type with no stock keeps its row while the ship carries it, so there is a
                    // row to show the count when it comes back.
                    if (refit.Stock(type) <= 0 && !ShipCarriesDeviceType(ship, type) && !IsReprDevType(ship, type))
                        continue;
                }
                mDevices->AddItem(new StockDeviceRow(this, row, type));
                ++added;
            }
        }
        // The header had to be added before its rows to stand above them, so one that got no rows
        // is removed afterwards.
        if (added == 0)
            delete header;
    }
}

void FleetStockPanel::FillSquadrons()
{
    mSquadrons->Clear();
    UShip* ship = ShipOf(this);
    const FleetRefit& refit = RefitOf(this);
    // Without a ship or class the limit is 0, which leaves out every type that needs capacity.
    const float maxCarried = ship && ship->Class ? ship->Class->MaxCarried : 0.0f;
    for (int32_t id = 1; id < DeviceTypeCount; ++id) {
        const UDeviceType* type = DefinedDeviceType(id);
        // Compares with the whole capacity of the ship class, not with what is free. With a
        // maximum of 6, a type that needs 8 is not listed, while one that needs 4 with only 3 free
        // is listed but blocked by its Evaluate.
        if (!type || !IsSquadronDeviceType(type) || type->Weapon.Carried > maxCarried)
            continue;
        const bool carried = ShipCarriesDeviceType(ship, type);
        // Unlike in the device list, a type that is no longer available still gets a row when the
        // ship carries it, unless it is hidden.
        if (refit.Market
                ? refit.Stock(type) != 0 || carried
                : !IsHiddenDeviceType(type) && (type->Available ? (refit.Stock(type) > 0 || carried) : carried))
            mSquadrons->AddItem(new StockSquadronRow(this, type));
    }
}

void FleetStockPanel::ShowDeviceMode()
{
    mSelectedDevice = nullptr;
    // Filled again on each switch, so the rows belong to the ship now shown; row pointers from
    // before must not be used.
    FillDevices();
    mDevices->Open(false);
    mDevicesBar->Open(false);
    mSquadrons->Close(false);
    mSquadronsBar->Close(false);
    mSelectedDevice = nullptr;
    if (FleetDeviceInfo* info = InfoOf(this))
        info->ShowShip(ShipOf(this));
}

// Squadron mode also drops the device selection, so no device type stays selected behind the
// closed list.
void FleetStockPanel::ShowSquadronMode()
{
    mSelectedSquadron = nullptr;
    FillSquadrons();
    mSquadrons->Open(false);
    mSquadronsBar->Open(false);
    mDevices->Close(false);
    mDevicesBar->Close(false);
    mSelectedDevice = nullptr;
    if (FleetDeviceInfo* info = InfoOf(this))
        info->ShowShip(ShipOf(this));
}

void FleetStockPanel::SelectDeviceType(const UDeviceType* type)
{
    mSelectedDevice = type;
    if (FleetDeviceInfo* info = InfoOf(this))
        info->ShowDevice(type);
    mWindow->mSlotPanel->MarkUnfitSlots(type);
    // All rows are redrawn, because the one selected before must lose its look and several rows
    // can show the same type.
    for (int i = 0; i < mDevices->Count(); ++i)
        mDevices->Item(i)->Invalidate(false);
}

void FleetStockPanel::SelectSquadronType(const UDeviceType* type)
{
    mSelectedSquadron = type;
    if (FleetDeviceInfo* info = InfoOf(this))
        info->ShowDevice(type);
    // The former selection has to be redrawn too. No slot cards are marked here, unlike for
    // devices.
    for (int i = 0; i < mSquadrons->Count(); ++i)
        mSquadrons->Item(i)->Invalidate(false);
}

// With a slot, dims the rows whose type it cannot take and scrolls to those that fit; with 0,
// removes the marks from rows and cards. The device selection is dropped in both cases.
void FleetStockPanel::MarkForSlot(uint32_t slot)
{
    mSelectedDevice = nullptr;
    if (slot == 0)
        mWindow->mSlotPanel->ClearUnfitMarks();
    UShip* ship = ShipOf(this);
    StockDeviceRow* first = nullptr;
    StockDeviceRow* last = nullptr;
    for (int i = 0; i < mDevices->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(mDevices->Item(i));
        if (row->IsHeader())
            continue;
        // Without a ship nothing fits, so a slot other than 0 then marks every device row as
        // unfit.
        const bool fits = slot != 0 && ship && ship->CanInstallDeviceType(row->mType->Id, slot);
        row->mUnfit = slot != 0 && !fits ? 1 : 0;
        row->Invalidate(false);
        if (fits) {
            if (!first)
                first = row;
            last = row;
        }
    }
    if (first) {
        first->ScrollIntoView();
        // Going to the last fitting row and then back to the first shows as much of the range as
        // the list can hold, with the first one in view at the end.
        if (last != first) {
            last->ScrollIntoView();
            first->ScrollIntoView();
        }
    }
}

void FleetStockPanel::CollapseCategory(int category)
{
    for (int i = 0; i < mDevices->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(mDevices->Item(i));
        // Rows that are already hidden are skipped. The folding itself happens in
        // StockDeviceRow::Update, which also hides the row at the end.
        if (!row->IsHeader() && row->mCategory == category && row->mShown)
            row->mShrinking = 1;
    }
}

void FleetStockPanel::ExpandCategory(int category)
{
    for (int i = 0; i < mDevices->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(mDevices->Item(i));
        if (row->IsHeader() || row->mCategory != category)
            continue;
        // Only a hidden row starts from 1 pixel. One caught while shrinking grows on from its
        // present height, without a jump.
        if (!row->mShown) {
            row->mHeight = 1.0f;
            row->SetVisible(true);
        }
        // Expanding cancels a pending shrink, so the header and its rows agree.
        row->mShrinking = 0;
        row->mGrowing = 1;
    }
}

// Renews both lists, including the closed one. The casts rely on FillDevices and FillSquadrons
// adding only their own kind of row to their list.
void FleetStockPanel::EvaluateRows()
{
    for (int i = 0; i < mDevices->Count(); ++i) {
        auto* row = static_cast<StockDeviceRow*>(mDevices->Item(i));
        if (!row->IsHeader())
            row->Evaluate();
    }
    for (int i = 0; i < mSquadrons->Count(); ++i)
        static_cast<StockSquadronRow*>(mSquadrons->Item(i))->Evaluate();
    MarkDirty();
}

void FleetStockPanel::ReturnToStock(const UDeviceType* type, bool)
{
    // The fleet's stock took the device back once (FleetRefit::ReturnToStock); every row of the
    // type shows that count.
    EvaluateRows();
    // The returned type becomes the selection and its rows are scrolled into view. The members are
    // set directly, so the device information and the slot marks stay as they are, unlike with
    // SelectDeviceType.
    if (DeviceMode()) {
        mSelectedDevice = type;
        for (int i = 0; i < mDevices->Count(); ++i) {
            auto* row = static_cast<StockDeviceRow*>(mDevices->Item(i));
            if (row->mType == type)
                row->ScrollIntoView();
        }
    } else {
        mSelectedSquadron = type;
        for (int i = 0; i < mSquadrons->Count(); ++i) {
            auto* row = static_cast<StockSquadronRow*>(mSquadrons->Item(i));
            if (row->mType == type)
                row->ScrollIntoView();
        }
    }
    MarkDirty();
}

void FleetStockPanel::OnAccepted() { EvaluateRows(); }

void FleetStockPanel::Refresh()
{
    mDirty = 0;
    // The panel's own batches use absolute coordinates, and so do the tooltip rectangles set
    // below.
    const GuiRect& r = mAbsRect;
    const GuiPoint tl = GuiImageSize(mFrameTextures[0]), tr = GuiImageSize(mFrameTextures[2]);
    if (mFrameTextures[0])
        DrawImage(mQuads.At(0), {r.Left, r.Top}, mFrameTextures[0], 0xFFFFFFFF, 65);
    // The tiled middle is laid only if the end pieces leave room. In a panel from 0 to 700 with
    // ends of 100 and 220 it covers 100 to 480.
    if (mFrameTextures[1] && r.Right - tr.X > r.Left + tl.X)
        DrawImageTileX(mQuads.At(1), {r.Left + tl.X, r.Top, r.Right - tr.X, r.Top + GuiImageSize(mFrameTextures[1]).Y},
                       mFrameTextures[1], 0xFFFFFFFF, 65);
    if (mFrameTextures[2])
        DrawImage(mQuads.At(2), {r.Right - tr.X, r.Top}, mFrameTextures[2], 0xFFFFFFFF, 65);
    if (mFrameTextures[3]) {
        const GuiPoint s = GuiImageSize(mFrameTextures[3]);
        if (r.Bottom > r.Top + tr.Y)
            DrawImageTileY(mQuads.At(3), {r.Right - s.X, r.Top + tr.Y, r.Right, r.Bottom}, mFrameTextures[3],
                           0xFFFFFFFF, 65);
    }
    // Three segments: down the left side, across a 4 pixel bevel at the corner, and along the
    // bottom.
    const GuiPoint line[6] = {{r.Left + 1, r.Top + tl.Y}, {r.Left + 1, r.Bottom - 5}, {r.Left + 1, r.Bottom - 5},
                              {r.Left + 5, r.Bottom - 1}, {r.Left + 5, r.Bottom - 1}, {r.Right, r.Bottom - 1}};
    mQuads.At(4)->SetPoints(line, 6, fleet::FrameBlue, 66, GuiLineList);
    const FleetRefit& refit = RefitOf(this);
    char text[256];
    // The marks {0} and {1} pick an entry of the colours array below, so the numbers are white and
    // the slash has the caption's colour.
    if (refit.Market)  // the player's ship-value budget, with nothing at opening
        std::snprintf(text, sizeof text, "%s: {1}%i", TextTable.Find("fltcap_ResourcePoints"),
                      int(refit.Market->Budget()));
    else
        std::snprintf(text, sizeof text, "%s: {1}%u{0}/{1}%u", TextTable.Find("fltcap_ResourcePoints"), refit.Points(),
                      refit.PointsAtOpening());
    const std::string upper = fleet::Upper(text);
    const uint32_t colours[2] = {fleet::CaptionBlue, 0xFFFFFFFF};
    const GuiFont* caption = StockCaptionFont();
    if (caption) {
        const GuiPoint at{r.Right - 220.0f, std::floor(r.Top + 23.0f - caption->LineHeight() / 2.0f)};
        mQuads.At(5)->SetMarkupText(at, upper.c_str(), colours, 2, caption);
        // The tooltip zone is a fixed 208 by 28 pixels around the line's start and does not follow
        // the text's length.
        mTipPoints = {at.X - 4.0f, at.Y - 4.0f, at.X + 204.0f, at.Y + 24.0f};
    }
    // A network game has no repair costs.
    mQuads.At(6)->SetVisible(!refit.Market);
    mQuads.At(7)->SetVisible(!refit.Market);
    if (refit.Market) {
        // Emptied so that no tooltip answers for costs that are not drawn.
        mTipHull = mTipDevices = GuiRect{};
    } else if (const GuiFont* font = Font()) {
        // Each cost stands just below its repair button (the buttons are drawn over the panel, so a
        // cost behind one could not be read), wherever the panel's right edge piece puts the buttons.
        const float height = float(font->LineHeight());
        // The point 1 pixel below the middle of the button's lower edge: a button from 586 to 626
        // with its bottom at 42 gives (606, 43).
        auto under = [&](const FleetRepairButton* b) {
            return GuiPoint{(b->mAbsRect.Left + b->mAbsRect.Right) * 0.5f, b->mAbsRect.Bottom + 1.0f};
        };
        const GuiPoint hull = under(mRepair[0]), devices = under(mRepair[1]);
        std::snprintf(text, sizeof text, "%i", int(mHullCost));
        mQuads.At(6)->SetTextCentred({hull.X, hull.Y + height / 2.0f}, text, fleet::CaptionBlue, font);
        std::snprintf(text, sizeof text, "%i", int(mDeviceCost));
        mQuads.At(7)->SetTextCentred({devices.X, devices.Y + height / 2.0f}, text, fleet::CaptionBlue, font);
        mTipHull = {hull.X - 20.0f, hull.Y, hull.X + 20.0f, hull.Y + height};
        mTipDevices = {devices.X - 20.0f, devices.Y, devices.X + 20.0f, devices.Y + height};
    }
}

void FleetStockPanel::DrawSelf(int layer)
{
    // The batches belong to layer 0 alone, so other layers must not draw them again.
    if (layer != 0)
        return;
    DrawStockBatches(mQuads);
}

void FleetStockPanel::GetTooltip(GuiPoint p, String& out)
{
    // The point comes relative to the panel, while the zones were stored in absolute coordinates
    // by Refresh.
    const GuiPoint abs{p.X + mAbsRect.Left, p.Y + mAbsRect.Top};
    const char* id = RectContains(mTipDevices, abs)  ? "fltt_DevRepairRes"
                     : RectContains(mTipHull, abs)   ? "fltt_HullRepairRes"
                     : RectContains(mTipPoints, abs) ? "fltt_ResourcePoints"
                                                     : nullptr;
    if (id)
        out.AssignCStr(TextTable.Find(id));
    else
        out.Assign(mTooltip);
}

// Takes items only from the slot panel's two lists, so dropping a stock row back on the stock does
// nothing.
bool FleetStockPanel::AcceptDrop(GuiWidget* source, intptr_t, GuiPoint, GuiCursor*&)
{
    const FleetSlotPanel* slots = mWindow->mSlotPanel;
    return !fleet::ReadOnly() && source &&
           (source == static_cast<GuiWidget*>(slots->mSlots) || source == static_cast<GuiWidget*>(slots->mSquadrons));
}

void FleetStockPanel::Drop(GuiWidget* source, intptr_t payload, GuiPoint)
{
    FleetSlotPanel* slots = mWindow->mSlotPanel;
    auto* item = reinterpret_cast<GuiListItem*>(payload);
    // The payload is a bare pointer, so it is used only if the source list still holds that item.
    // The cast of the source relies on AcceptDrop having admitted nothing but the two lists.
    if (fleet::ReadOnly() || !fleet::ListHolds(static_cast<GuiList*>(source), item))
        return;
    if (source == static_cast<GuiWidget*>(slots->mSlots)) {
        auto* card = static_cast<SlotCard*>(item);
        // The card takes its slot's device again only after a real removal. In a network game
        // RemoveDevice returns false and the card stays as it is.
        if (mWindow->RemoveDevice(card->mSlot))
            card->Update();
    } else if (source == static_cast<GuiWidget*>(slots->mSquadrons)) {
        // The row carries out its own removal, because it also has to start its fade.
        static_cast<SquadronRow*>(item)->Recycle();
    }
}
