/*
 * Presents one foreign ship, squadron or gate as a row of the enemy ship list and turns pointer
 * events on it into hover, target, command and camera calls on the tactical screen. Init binds the
 * row to an object of its fixed kind. Update then copies the object's state into members and asks
 * for a new layout where size or look changed. Refresh places the quads and rectangles from those
 * members, Draw emits them, and tooltips and pointer tests read the rectangles Refresh left.
 * Folding is shared between rows: a parent holds the collapsed flag, while its children hold the
 * direction and factor that shrink them.
 */
#include "hud/enemy/enemy_ship_row.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/enemy/enemy_ship_list.h"
#include "hud/rows/tree_row.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "hud/selection/hud_state.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/warning_def.h"
#include "universe/entities/gate.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t GreyName = 0xFF7F7F7F, WreckName = 0xA0C0C0C0, DistanceColour = 0xFF20C0FF,
                   TargetColour = 0xFFFE9202, TreeColour = 0xFFAB8D6E, HoverColour = 0xFFD9B998;

GSTactical* Screen() { return TacticalScreen; }
TScene* SceneNow() { return TacticalScreen ? TacticalScreen->Scene() : nullptr; }
// Gives -1 without a scene. SightedShip uses the result as an array index, so it checks the range
// first.
int RowPlayerRace()
{
    const TScene* scene = SceneNow();
    return scene ? scene->PlayerRaceIndex : -1;
}

const GuiFont* Font() { return GuiDefaultFont(); }
float FontHeight() { return Font() ? float(Font()->LineHeight()) : 10.0f; }

std::string UpperRowText(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 can be.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A glyph takes four vertices and six indices, that is two triangles, so 32 glyphs need 128
// vertices and 192 indices. The length limits given to SetTextRight (31, 11 and 19) stay one below
// the sizes the constructor asks for (32, 12 and 20); raise both together.
GuiQuads* Text(int glyphs) { return new GuiQuads(false, glyphs * 4, glyphs * 6, GuiTriList); }

using tree_row::CarriedClass;

// The theory of a gate's universe record is fully scanned (or it has none).
bool GateKnown(const TGate* gate)
{
    const UGate* u = gate ? gate->UGateObject : nullptr;
    // A gate without a universe record or without a theory counts as known, so there is nothing to
    // scan before its name and icon show. Otherwise 39 of 40 points is still unknown and 40 of 40
    // is known.
    if (!u || !u->TechCat)
        return true;
    return u->TechPointsScanned >= u->TechPoints;
}

}  // namespace

EnemyShipRow::EnemyShipRow(EnemyShipListBox* box, int kind) : mKind(kind), mListBox(box)
{
    // The kind fixes which parts exist. A squadron has one icon and bar per craft slot but no name
    // quads and no shield bar, so code that runs for squadrons must not touch mNameQuads or
    // mShieldBar.
    const int icons = kind == KindSquadron ? MaxCraftIcons : 1;
    for (int i = 0; i < icons; ++i) {
        mIconQuads[i] = new GuiQuads(false, 4, GuiTriFan);
        mHealthBars[i] = new GuiHPBar(0);
    }
    if (kind != KindSquadron)
        mNameQuads = Text(32);
    if (kind == KindShip)
        mShieldBar = new GuiHPBar(2);
    mGrid = new GuiQuads(false, 6, 12, GuiTriList);
    mTagQuads = Text(12);
    mDistanceQuads = Text(20);
    // Eight points are the most BuildTreeLines produces: two segments to the icon, one on to the
    // next sibling and one below the expander, at two points each. Another segment needs a larger
    // buffer here.
    mTreeLines = new GuiQuads(false, 8, GuiLineList);
    mExpander = new GuiQuads(false, 4, GuiTriFan);
    for (GuiQuads*& q : mWarningQuads)
        q = new GuiQuads(false, 4, GuiTriFan);
}

EnemyShipRow::~EnemyShipRow()
{
    // Runs over all slots whatever the kind. Slots the constructor did not fill have to be null,
    // for which delete does nothing.
    for (int i = 0; i < MaxCraftIcons; ++i) {
        delete mIconQuads[i];
        delete mHealthBars[i];
    }
    delete mNameQuads;
    delete mShieldBar;
    delete mGrid;
    delete mTagQuads;
    delete mDistanceQuads;
    delete mTreeLines;
    delete mExpander;
    for (GuiQuads* q : mWarningQuads)
        delete q;
}

void EnemyShipRow::Init(TShip* ship, TWeapon* launcher, TGate* gate)
{
    // The kind decides which arguments are kept. A squadron row keeps both the launcher and the
    // ship that carries it, a ship row drops the launcher, and a gate row keeps only the gate.
    mShip = mKind == KindGate ? nullptr : ship;
    mLauncher = mKind == KindSquadron ? launcher : nullptr;
    mGate = mKind == KindGate ? gate : nullptr;
    mParent = nullptr;
    mSquadronCount = mSquadronIndex = mChildCount = 0;
    mKnown = mWreck = mBomberKind = mClassed = mHasShieldDevice = 0;
    mDistance = -1;
    mWarningCount = 0;
    mIcon = nullptr;
    mName.clear();
    mTag.clear();
    mTargetTag.clear();
    mExpanderHovered = 0;
    mCollapseDir = 0;
    mCollapseFactor = 1.0f;
    // The fold of a ship's row is kept with the ship (and saved with it).
    mCollapsed = mKind == KindShip && ship && ship->GUIPanelMode == 1 ? 1 : 0;
    mSelected = 0;
    // Must come after the resets: Update reads the pointers set above and compares the object with
    // mKnown, mWreck and mIcon. The fold direction is zero by now, so no fold step is taken.
    Update(0.0f);
    Invalidate(true);
}

void EnemyShipRow::SetParent(EnemyShipRow* parent)
{
    if (parent == mParent)
        return;
    mParent = parent;
    // A row that joins a folded parent starts at factor 0 and is hidden at once; under an open
    // parent it starts at 1 in full height. Neither case plays the fold movement.
    if (parent) {
        mCollapsed = 0;
        mCollapseDir = 0;
        mCollapseFactor = parent->mCollapsed ? 0.0f : 1.0f;
    }
    Invalidate(true);
}

// Only marks the direct children as closing; their heights shrink step by step in their own
// Update. The state is also stored in the ship's GUIPanelMode, from which Init restores it when
// the ship gets a row again.
void EnemyShipRow::Collapse()
{
    mCollapsed = 1;
    if (mShip)
        mShip->GUIPanelMode = 1;
    // The conditional expression yields a temporary, so the loop walks a copy of the pointer list.
    // The cast below relies on every item in this list being an EnemyShipRow.
    for (GuiListItem* i : mListBox ? mListBox->mItems : std::vector<GuiListItem*>{}) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mParent == this)
            r->mCollapseDir = -1;
    }
    Invalidate(true);
}

void EnemyShipRow::Expand()
{
    mCollapsed = 0;
    if (mShip)
        mShip->GUIPanelMode = 0;
    for (GuiListItem* i : mListBox ? mListBox->mItems : std::vector<GuiListItem*>{}) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mParent == this) {
            r->mCollapsed = 0;
            r->mCollapseDir = 1;
        }
    }
    Invalidate(true);
}

bool EnemyShipRow::Detected() const { return mShip && mShip->IsDetectedBy(RowPlayerRace()); }

bool EnemyShipRow::Identified() const { return mShip && mShip->IsIdentifiedBy(RowPlayerRace()); }

bool EnemyShipRow::IsHudTarget() const
{
    // The null test comes first so that a row without an object does not match an empty target. A
    // squadron row compares its carrying ship, though its own highlight follows the selection
    // instead (see UpdateSquadron).
    cScriptObject* target = HudState.Target;
    return target && (mKind == KindGate ? target == mGate : target == mShip);
}

void EnemyShipRow::GetName(String& out) const
{
    switch (mKind) {
    case KindShip: out.AssignCStr(mShip ? mShip->Name() : ""); break;
    case KindSquadron: {
        // Bounded: a long ship name is cut, never written past the buffer.
        char name[160];
        std::snprintf(name, sizeof name, "%s/%i", mShip ? mShip->Name() : "", mSquadronIndex);
        out.AssignCStr(name);
        break;
    }
    default: out.AssignCStr(mGate ? mGate->DisplayName() : ""); break;
    }
}

void EnemyShipRow::GetAnchorPoint(const char*, GuiPoint& out)
{
    out = {mIconRect.Left - 4, (mIconRect.Top + mIconRect.Bottom) / 2};
}

float EnemyShipRow::UnfoldedHeight()
{
    // With a font height of 10 and an icon 30 high, a ship row comes to 10 + 28 + 2 + 2 = 42, plus
    // 5 for the hull bar and 4 for the shield bar, 51 in all. GridHeight then adjusts the sum. The
    // offsets here go with those in BuildShipOrGate and BuildSquadron, so change them together.
    const GuiPoint icon = GuiImageSize(mIcon);
    float h;
    if (mKind == KindSquadron) {
        h = std::floor((mIcon ? icon.Y : 10.0f) + 2) + 5;
    } else {
        h = std::floor(FontHeight() + (mIcon ? icon.Y - 2 : 10.0f) + 2) + 2;
        if (mClassed) {
            h += 5;
            if (mHasShieldDevice)
                h += 4;
        }
    }
    return float(tree_row::GridHeight(int(h)));
}

float EnemyShipRow::RowHeight()
{
    const float h = HeldUnfoldedHeight();
    if (!mParent)
        return h;
    // Zero is returned only once the closing movement has ended. While a fold is moving, the
    // factor scales the height instead, and a row without a parent ignores the factor altogether.
    if (mParent->mCollapsed && mCollapseDir == 0 && mCollapseFactor <= 0.0f)
        return 0.0f;
    return tree_row::FoldedHeight(h, mCollapseFactor);
}

// A vacant row still takes the pointer (and does nothing with it): a click aimed at the row that was
// there reaches neither another row nor the battle's view behind the list.
int EnemyShipRow::HitTest(GuiPoint) { return Waiting() ? 0 : 1; }

GuiRect EnemyShipRow::ContentRect() const
{
    // Starts at the leftmost text or icon the last layout placed and widens to the warning icons,
    // which stand further left. Slots without an icon have an empty rectangle and are skipped.
    GuiRect r{mContentLeft, mRect.Top, mRect.Right, mRect.Bottom};
    for (int i = 0; i < mWarningCount && i < MaxWarnings; ++i)
        if (mWarningRects[i].Right > mWarningRects[i].Left)
            r.Left = std::min(r.Left, mWarningRects[i].Left);
    return r;
}

// ---- update ---------------------------------------------------------------------------------------

int EnemyShipRow::DistanceTo(const Vec3& position) const
{
    // Measures from a reference ship that depends on the selection: the current ship or the
    // group's leader for own ships, with the first selected ship as fallback, or the carrying ship
    // when a launcher is selected. Without a reference the result is -1, which the callers show as
    // no text, whereas 0 is shown as "0".
    const ShipSelection& sel = HudState.Selection;
    if (sel.Empty())
        return -1;
    TShip* reference = nullptr;
    if (sel.mOwn) {
        if (HudState.SelMode == SelShips) {
            reference = HudState.CurrentShip;
        } else if (GSTactical* s = Screen()) {
            TGroup* group = s->SceneGroup(HudState.SelGroupIndex);
            reference = group ? group->Leader : nullptr;
        }
        if (!reference)
            reference = sel.ShipAt(0);
    } else if (TWeapon* launcher = AsLauncher(sel.At(0))) {
        reference = launcher->Ship;
    }
    if (!reference)
        return -1;
    const Vec3 p = reference->Position();
    const float x = p.x - position.x, y = p.y - position.y, z = p.z - position.z;
    // Scales by a thousandth and cuts the fraction: an offset of 3000, 4000 and 500 has a length
    // of about 5025 and gives 5.
    return int(std::sqrt(x * x + y * y + z * z) * 0.001f);
}

void EnemyShipRow::UpdateShip()
{
    TShip* ship = mShip;
    SetSelected(IsHudTarget());
    const uint8_t known = Detected() && Identified() ? 1 : 0;
    const uint8_t wreck = ship->UShipPtr && ship->UShipPtr->Behaviour == BehaviourWreck ? 1 : 0;
    const UShipClass* cls = ship->Class();
    // The hull and shield bars tell of the ship's class: only a known ship shows them.
    const uint8_t classed = known && cls && cls->Defined() ? 1 : 0, shielded = ship->ShieldDevice ? 1 : 0;
    // These two flags decide whether the bars take up room in UnfoldedHeight, so a change needs a
    // new layout. Changes of distance, health or shield value leave the height alone and rely on
    // the Invalidate(false) at the end of Update.
    if (classed != mClassed || shielded != mHasShieldDevice) {
        mClassed = classed;
        mHasShieldDevice = shielded;
        Invalidate(true);
    }
    DTexture* icon = known && cls && cls->GUIIcon ? cls->GUIIcon : GuiTexture("Gui\\UnknownShip");
    const bool whole = known != mKnown || wreck != mWreck || icon != mIcon;
    mKnown = known;
    mWreck = wreck;
    mIcon = icon;
    const char* unnamed = Screen() ? Screen()->mUnnamedShipText.c_str() : "";
    mName = UpperRowText(known ? ship->Name() : unnamed);
    if (known) {
        mNameColour = Screen() ? Screen()->ShipRelationColor(ship) : GreyName;
        // A colour set on the ship's universe record overrides the relation colour, but only for a
        // known ship; an unknown one stays grey and does not give itself away.
        if (ship->UShipPtr && ship->UShipPtr->HasColor) {
            mNameColour = tree_row::PackColour(ship->UShipPtr->Color);
        }
    } else {
        mNameColour = GreyName;
    }
    mTag = ShipTag(ship);
    // Damage counts up from 0, so 0.25 shows a bar three quarters full, and damage above 1 is held
    // at an empty bar.
    mHealth[0] = classed ? std::clamp(1.0f - ship->State.Damage, 0.0f, 1.0f) : 0.0f;
    mDistance = DistanceTo(ship->Position());
    mTargetTag = mDistance >= 0 ? std::to_string(mDistance) : std::string();
    // mShield has three meanings: -1 for no shield device, which leaves the bar out; 0 for a
    // device that is not shielding; otherwise the share of integrity left. 100 of 400 gives 0.25,
    // and a type without a maximum counts as full.
    if (!ship->ShieldDevice) {
        mShield = -1.0f;
    } else if (ship->IsShielded()) {
        const UDeviceType* type = ship->ShieldDevice->Type();
        const float max = type ? type->Shield.MaxIntegrity : 0.0f;
        mShield = max > 0 ? std::clamp(ship->ShieldDevice->Integrity / max, 0.0f, 1.0f) : 1.0f;
    } else {
        mShield = 0.0f;
    }
    // The list is refilled on every Update with borrowed pointers; the entries stay owned by the
    // ship's warnings. Entries that are not shown take no slot, and those beyond MaxWarnings are
    // dropped in list order.
    mWarningCount = 0;
    if (ship->Warnings)
        for (const auto& entry : ship->Warnings->Entries)
            if (entry && entry->Shown && mWarningCount < MaxWarnings)
                mWarnings[mWarningCount++] = entry.get();
    if (whole)
        Invalidate(true);
}

void EnemyShipRow::UpdateSquadron()
{
    TWeapon* launcher = mLauncher;
    UShipClass* carried = CarriedClass(launcher);
    DTexture* icon = carried ? carried->GUIIcon : nullptr;
    const int count = tree_row::CraftGroups(launcher, MaxCraftIcons);
    mBomberKind = launcher->WeaponKind() == 4 ? 1 : 0;
    tree_row::CraftHealth(launcher, mHealth, MaxCraftIcons);
    // Only the icon and the number of craft groups change the arrangement. Health, tags and
    // selection may change without a full rebuild request from here.
    const bool whole = icon != mIcon || count != mCraftGroups;
    mIcon = icon;
    mCraftGroups = count;
    mTag = std::to_string(launcher->LauncherIndex);
    mTargetTag = TargetTag(launcher);
    // A squadron is highlighted while its launcher is in the selection, unlike ships and gates,
    // which are highlighted as the target.
    SetSelected(HudState.Selection.Contains(launcher));
    if (whole)
        Invalidate(true);
}

void EnemyShipRow::UpdateGate()
{
    TGate* gate = mGate;
    SetSelected(IsHudTarget());
    const bool known = GateKnown(gate);
    const UGate* u = gate->UGateObject;
    // The unknown icon goes before the open one, so a gate with unscanned theory does not reveal
    // that it is open. A gate without a universe record counts as known but always gets the closed
    // icon, whatever its Fade.
    DTexture* icon = !known                    ? GuiTexture("Gui\\UnknownShip")
                     : u && gate->Fade <= 0.0f ? GuiTexture("Gui\\UlvaxGate_OPEN")
                                               : GuiTexture("Gui\\UlvaxGate");
    const bool whole = icon != mIcon || (known ? 1 : 0) != mKnown;
    mIcon = icon;
    mKnown = known ? 1 : 0;
    mName = UpperRowText(known ? gate->DisplayName() : (Screen() ? Screen()->mUnnamedEntityText.c_str() : ""));
    mNameColour = 0xFF00FFFF;
    mTag.clear();
    mDistance = DistanceTo(gate->Position());
    mTargetTag = mDistance >= 0 ? std::to_string(mDistance) : std::string();
    if (whole)
        Invalidate(true);
}

void EnemyShipRow::Update(float dt)
{
    // The fold is stepped before the object is read, and each step asks for a new layout because
    // the row's height changes with it.
    if (mCollapseDir != 0) {
        tree_row::StepFold(mCollapsed, mCollapseDir, mCollapseFactor, dt);
        Invalidate(true);
    }
    if (mKind == KindShip && mShip)
        UpdateShip();
    else if (mKind == KindSquadron && mLauncher)
        UpdateSquadron();
    else if (mKind == KindGate && mGate)
        UpdateGate();
    Invalidate(false);
}

// ---- drawing --------------------------------------------------------------------------------------

void EnemyShipRow::BuildTreeLines(float iconMiddle)
{
    // Points are taken in pairs, one pair per segment. That is why corners appear twice: a
    // polyline of three points has to be given as four.
    std::vector<GuiPoint> points;
    const float x = mRect.Right - 6;
    if (mParent) {
        // A connector from the row's top to the icon's middle and across to it, on to the bottom when
        // the next shown row hangs below the same parent.
        points.push_back({x, mRect.Top});
        points.push_back({x, iconMiddle});
        points.push_back({x, iconMiddle});
        points.push_back({mIconRect.Right, iconMiddle});
        if (tree_row::NextShownIsSibling<EnemyShipRow>(mList, Index(), mParent)) {
            points.push_back({x, iconMiddle});
            points.push_back({x, mRect.Bottom});
        }
    }
    const bool parent = mKind == KindShip && (mSquadronCount > 0 || mChildCount > 0);
    if (parent) {
        // A box of 9 by 9 that ends 11 left of the row's edge: with the edge at 300 it spans 280
        // to 289 before snapping. OnMouseMove tests the pointer against this same rectangle.
        mExpanderRect = {mRect.Right - 1 - 10 - 9, iconMiddle - 4.5f, mRect.Right - 1 - 10, iconMiddle + 4.5f};
        GuiSnapRect(mExpanderRect);
        DTexture* t = GuiTexture(mCollapsed ? "GUI\\TreeBtnPlus" : "GUI\\TreeBtnMinus");
        if (t)
            DrawImageStretched(mExpander, mExpanderRect, t, mExpanderHovered ? HoverColour : 0xFFFFFFFF, 0x45);
        else
            mExpander->SetVisible(false);
        if (!mCollapsed) {
            const float cx = (mExpanderRect.Left + mExpanderRect.Right) / 2;
            points.push_back({cx, mExpanderRect.Bottom});
            points.push_back({cx, mRect.Bottom});
        }
    } else {
        // The rectangle is emptied along with hiding the button, so a row that has lost its
        // children keeps no area from the earlier layout for the pointer to hit.
        mExpanderRect = {};
        mExpander->SetVisible(false);
    }
    if (points.empty())
        mTreeLines->SetVisible(false);
    else
        mTreeLines->SetPoints(points.data(), int(points.size()), TreeColour, 0x42, GuiLineList);
}

void EnemyShipRow::BuildShipOrGate()
{
    const float R = mRect.Right, T = mRect.Top;
    const GuiPoint icon = GuiImageSize(mIcon);
    uint32_t iconColour = 0xFFFFFFFF;
    if (mShip && HudState.HoverBoxShip == mShip && HudBlinkRunning())
        iconColour = HudBlinkColour();
    if (mWreck)
        iconColour = ScaleAlpha(iconColour, 0.6f);
    // The row is laid out from its right edge. With R = 300, T = 100 and an icon of 40 by 30, the
    // icon spans 248 to 288 and 104 to 134, and the name starts at 134.
    mIconRect = {R - 12 - icon.X, T + 4, R - 12, T + 4 + icon.Y};
    if (mIcon)
        DrawImageRight(mIconQuads[0], {R - 12, T + 4}, mIcon, iconColour, mSelected && !mWreck ? 0x47 : 0x45);
    else
        mIconQuads[0]->SetVisible(false);
    const GuiFont* font = Font();
    const float nameY = T + 4 + (mIcon ? icon.Y - 2 : 10.0f) + 2;
    // Follows the leftmost edge as icon, name and tag line are placed. The warning icons are put
    // left of it, so they have to be laid out after all of these.
    mContentLeft = mIconRect.Left;
    if (font) {
        mNameQuads->SetTextRight({R - 12, nameY}, mName.c_str(), mWreck ? WreckName : mNameColour, font, 31);
        mContentLeft = std::min(mContentLeft, R - 12 - float(font->TextWidth(mName.c_str(), 31)));
    }
    if (mKind == KindShip && mClassed) {
        // The hull bar is 3 high and the shield bar begins 4 below its top, leaving a gap of 1.
        // Both are as wide as the icon, or 50 without one.
        const float barTop = nameY + FontHeight() + 2;
        const float left = R - 12 - (mIcon ? icon.X : 50.0f);
        mHealthBars[0]->SetRect({left, barTop, R - 12, barTop + 3});
        mHealthBars[0]->SetValueAuto(mHealth[0]);
        mHealthBars[0]->Refresh();
        if (mShield >= 0) {
            mShieldBar->SetRect({left, barTop + 4, R - 12, barTop + 7});
            mShieldBar->SetValueAuto(mShield);
            mShieldBar->Refresh();
        }
    }
    if (font) {
        mTagQuads->SetTextRight({mIconRect.Left, T + 1}, mTag.c_str(), 0xFFFFFFFF, font, 11);
        // The tag ends at the icon and the distance ends 4 left of the tag. With the icon at 248
        // and a tag 20 wide, the distance ends at 224; if it is 30 wide, the line begins at 194.
        float tagLeft = mIconRect.Left - float(font->TextWidth(mTag.c_str(), 11));
        if (!mTargetTag.empty()) {
            mDistanceQuads->SetTextRight({tagLeft - 4, T + 1}, mTargetTag.c_str(), DistanceColour, font, 19);
            tagLeft -= 4 + float(font->TextWidth(mTargetTag.c_str(), 19));
        } else {
            mDistanceQuads->SetVisible(false);
        }
        mContentLeft = std::min(mContentLeft, tagLeft);
    }
    const float iconMiddle = (mIconRect.Top + mIconRect.Bottom) / 2;
    if (mKind == KindShip)
        BuildTreeLines(mIcon ? iconMiddle : T + 4 + 5);
    else
        mTreeLines->SetVisible(false), mExpander->SetVisible(false);
    // Warning icons: a 2 x 2 grid of 17-pixel cells left of the leftmost text, below the tag line.
    for (int i = 0; i < MaxWarnings; ++i) {
        // Runs over all slots, not just the filled ones, so that warnings which have ended are
        // hidden and lose their tooltip area. With mContentLeft at 194, slots 0 and 1 stand at 177
        // and 160, and slot 2 is back at 177 one line lower.
        const WarningEntry* w = i < mWarningCount ? mWarnings[i] : nullptr;
        DTexture* t = w && w->Def ? w->Def->Icon : nullptr;
        if (!t) {
            mWarningQuads[i]->SetVisible(false);
            mWarningRects[i] = {};
            continue;
        }
        const float x = mContentLeft - 17 - float(i % 2) * 17, y = T + 1 + FontHeight() + float(i / 2) * 17;
        mWarningRects[i] = {x, y, x + 16, y + 16};
        uint32_t colour = 0xFFFFFFFF;
        if (w->Def->Blink && w->Age < 5.0f)
            colour = ScaleAlpha(colour, HudPulseFactor());
        DrawImageStretched(mWarningQuads[i], mWarningRects[i], t, colour, 0x45);
    }
    if (mSelected)
        BuildGridQuads(mGrid, mRect);
    else
        mGrid->SetVisible(false);
}

void EnemyShipRow::BuildSquadron()
{
    const float R = mRect.Right, T = mRect.Top;
    const GuiFont* font = Font();
    const GuiPoint icon = GuiImageSize(mIcon);
    float y = T + 2;
    // Centres the text line on the icon: an icon 24 high and a font of 10 move it down by 7. When
    // the font is taller than the icon the shift is negative and is not applied.
    const float shift = std::floor((icon.Y - FontHeight()) / 2 + 0.5f);
    if (shift > 0)
        y += shift;
    float x = R - 16;
    if (font) {
        mTagQuads->SetTextRight({R - 16, y}, mTag.c_str(), 0xFFFFFFFF, font, 11);
        x -= float(font->TextWidth(mTag.c_str(), 11));
    }
    x -= 2;
    float left = x;
    // Places the craft from right to left with gaps of 4. Starting at x = 274 with icons 20 wide,
    // three craft begin at 254, 230 and 206, and the last value becomes the left edge for the
    // target tag and mIconRect.
    for (int i = 0; i < MaxCraftIcons; ++i) {
        if (i >= mCraftGroups || !mIcon) {
            mIconQuads[i]->SetVisible(false);
            continue;
        }
        const GuiRect r{x - icon.X, T + 2, x, T + 2 + icon.Y};
        DrawImageStretched(mIconQuads[i], r, mIcon, 0xFFFFFFFF, mSelected ? 0x47 : 0x45);
        mHealthBars[i]->SetRect({r.Left, r.Bottom + 2, r.Right, r.Bottom + 5});
        mHealthBars[i]->SetValueAuto(mHealth[i]);
        mHealthBars[i]->Refresh();
        left = r.Left;
        x = r.Left - 4;
    }
    // One rectangle spans all the craft icons, so the tooltip answers anywhere between them and
    // the tree connector ends at the tag side of the group.
    mIconRect = {left, T + 2, R - 16, T + 2 + (mIcon ? icon.Y : 10.0f)};
    mContentLeft = left;
    if (font && !mTargetTag.empty()) {
        mDistanceQuads->SetTextRight({left - 6, y}, mTargetTag.c_str(), TargetColour, font, 19);
        mContentLeft = left - 6 - float(font->TextWidth(mTargetTag.c_str(), 19));
    } else {
        mDistanceQuads->SetVisible(false);
    }
    BuildTreeLines((mIconRect.Top + mIconRect.Bottom) / 2);
    if (mSelected)
        BuildGridQuads(mGrid, mRect);
    else
        mGrid->SetVisible(false);
}

void EnemyShipRow::Refresh()
{
    // A row without its object keeps its old quads but is still marked as clean, so it does not
    // stay due for a rebuild.
    if (mKind == KindSquadron ? !mLauncher : (mKind == KindShip ? !mShip : !mGate)) {
        mDirty = 0;
        return;
    }
    if (mKind == KindSquadron)
        BuildSquadron();
    else
        BuildShipOrGate();
    mDirty = 0;
}

void EnemyShipRow::Draw()
{
    // Leaves before BeginClip, so every BeginClip is matched by the EndClip below. A fully folded
    // row has no height and ends here.
    if (mRect.Height() <= 0 || Blank())
        return;
    BeginClip();
    auto draw = [](GuiQuads* q) {
        if (q && q->mVisible && q->mVertexCount > 0)
            q->Draw();
    };
    // The selection grid goes first so that the lines, icons and texts drawn after it lie on top.
    draw(mGrid);
    draw(mTreeLines);
    draw(mExpander);
    if (mKind == KindSquadron) {
        for (int i = 0; i < mCraftGroups && i < MaxCraftIcons; ++i) {
            draw(mIconQuads[i]);
            // BuildSquadron places a bar only together with its icon; without an icon the bars
            // would still have an old position.
            if (mIcon)
                mHealthBars[i]->Draw();
        }
    } else {
        draw(mIconQuads[0]);
        draw(mNameQuads);
        if (mKind == KindShip && mClassed) {
            mHealthBars[0]->Draw();
            if (mShield >= 0)
                mShieldBar->Draw();
        }
        for (int i = 0; i < mWarningCount; ++i)
            draw(mWarningQuads[i]);
    }
    draw(mTagQuads);
    draw(mDistanceQuads);
    EndClip();
}

// ---- input ----------------------------------------------------------------------------------------

void EnemyShipRow::OnMouseEnter()
{
    GSTactical* s = Screen();
    if (!s)
        return;
    s->HoverFromListRow();
    if (mKind == KindShip) {
        if (TShip* ship = SightedShip())
            s->HoverShip(ship);
    } else if (mKind == KindGate && mGate)
        s->HoverGate(mGate);
    else if (mKind == KindSquadron && mLauncher)
        s->HoverSquadron(mLauncher);
}

TShip* EnemyShipRow::SightedShip() const
{
    if (!mShip)
        return nullptr;
    if (Detected())
        return mShip;
    // Out of sight: the marker of the place the player's race saw the ship last. An order given on it
    // goes on to the ship once the ship is seen again, as the side's standing orders do.
    const int race = RowPlayerRace();
    // The race is -1 without a scene, so the range is checked before indexing. The result can be
    // null, and callers have to test it.
    return race >= 0 && race < RaceCount ? mShip->Ghosts[race] : nullptr;
}

cScriptObject* EnemyShipRow::HoverTarget() const
{
    if (mKind == KindShip)
        return SightedShip();
    if (mKind == KindGate)
        return mGate;
    return mLauncher;
}

void EnemyShipRow::OnMouseLeave()
{
    if (GSTactical* s = Screen())
        s->ClearHover();
    if (mExpanderHovered) {
        mExpanderHovered = 0;
        Invalidate(false);
    }
}

void EnemyShipRow::OnMouseMove(GuiPoint p, int)
{
    // The pointer comes relative to the row, while the stored rectangles are in the coordinates of
    // mRect. For a row at 100, 50 the point 10, 5 becomes 110, 55.
    const GuiPoint abs{p.X + mRect.Left, p.Y + mRect.Top};
    const uint8_t over = RectContains(mExpanderRect, abs) ? 1 : 0;
    if (over != mExpanderHovered) {
        mExpanderHovered = over;
        Invalidate(false);
    }
}

void EnemyShipRow::OnPress(uint32_t code, int)
{
    GSTactical* s = Screen();
    if (!s)
        return;
    // The press is at the row's object, with the order the selection of this moment takes on it,
    // whatever changed in the battle since the pointer came onto the row.
    OnMouseEnter();
    if (code == GuiButtonLeft) {
        if (mKind == KindShip) {
            // The hover flag changes only with pointer events, so the child counts are checked
            // again in case the children have gone since. A press on the expander folds the row
            // and leaves the target alone.
            if (mExpanderHovered && (mSquadronCount > 0 || mChildCount > 0)) {
                if (mCollapsed)
                    Expand();
                else
                    Collapse();
            } else if (mShip && Detected()) {
                // A press on the current target clears it, so repeated presses switch between the
                // two. OnDoubleClick depends on this.
                if (HudState.Target == mShip)
                    s->ClearTarget();
                else
                    s->PickObject(mShip, false);
            }
        } else if (mKind == KindGate && mGate) {
            if (HudState.Target == mGate)
                s->ClearTarget();
            else
                s->TargetObject(mGate);
        }
    } else if (code == GuiButtonRight) {
        // An order also accepts the last seen marker of a ship out of sight, whereas targeting
        // with the left button needs the ship itself to be detected.
        if (mKind == KindShip && SightedShip())
            s->ApplyCommand(SightedShip());
        else if (mKind == KindGate && mGate)
            s->ApplyCommand(mGate);
        else if (mKind == KindSquadron && mLauncher)
            s->ApplyCommand(mLauncher);
    }
}

void EnemyShipRow::OnDoubleClick(uint32_t code, int modifiers)
{
    GSTactical* s = Screen();
    if (!s || code != GuiButtonLeft)
        return;
    if (mKind == KindShip) {
        if (mShip && Detected() && Identified() && mShip->Class() && mShip->Class()->Defined()) {
            s->LookAtShip(mShip);
            // Clearing the target first makes the OnPress at the end pick the ship again.
            // Otherwise OnPress would find it still targeted from the first click and clear it.
            s->ClearTarget();
        }
    } else if (mKind == KindGate && mGate) {
        s->LookAtGate(mGate);
        s->ClearTarget();
    } else if (mKind == KindSquadron && mLauncher) {
        s->SelectPlayerSquadron(mLauncher);
    }
    OnPress(code, modifiers);
}

void EnemyShipRow::GetTooltip(GuiPoint p, String& out)
{
    const GuiPoint abs{p.X + mRect.Left, p.Y + mRect.Top};
    // Warning icons are tested first, then the icon; anywhere else, or when no text applies, the
    // shown name is used. For an unknown ship that is the unnamed text, and for a squadron it is
    // empty, since UpdateSquadron sets no name.
    for (int i = 0; i < mWarningCount; ++i)
        if (RectContains(mWarningRects[i], abs) && mWarnings[i] && mWarnings[i]->Def) {
            out.AssignCStr(mWarnings[i]->Def->Text.c_str());
            return;
        }
    if (RectContains(mIconRect, abs)) {
        if (mKind == KindShip && mKnown && mShip) {
            const UShipType* type = mShip->UShipPtr ? mShip->UShipPtr->ShipType : nullptr;
            const UShipClass* cls = mShip->Class();
            // The ship's own type takes precedence over its class. GetTooltip2 chooses in the same
            // order, so both texts describe the same thing.
            const char* id = type ? type->Key : cls ? cls->Key : "";
            out.AssignCStr(TextTable.Find(id));
            return;
        }
        if (mKind == KindGate && mKnown && mGate) {
            const char* id = mGate->UGateObject ? mGate->UGateObject->EntityName.Key.c_str() : mGate->DisplayName();
            out.AssignCStr(TextTable.Find(id));
            return;
        }
        if (mKind == KindSquadron) {
            if (const UShipClass* cls = CarriedClass(mLauncher)) {
                const std::string id = std::string("/") + cls->Key;
                out.AssignCStr(TextTable.Find(id.c_str()));
                return;
            }
        }
    }
    out.AssignCStr(mName.c_str());
}

void EnemyShipRow::GetTooltip2(GuiPoint p, String& out)
{
    const GuiPoint abs{p.X + mRect.Left, p.Y + mRect.Top};
    // Cleared at the start so that each early return means no second text. Warnings and gates have
    // none, and an unknown ship gives none either.
    out.Clear();
    for (int i = 0; i < mWarningCount; ++i)
        if (RectContains(mWarningRects[i], abs))
            return;
    if (!RectContains(mIconRect, abs))
        return;
    if (mKind == KindShip && mKnown && mShip) {
        const UShipType* type = mShip->UShipPtr ? mShip->UShipPtr->ShipType : nullptr;
        const UShipClass* cls = mShip->Class();
        const std::string id = std::string("-") + (type ? type->Key : cls ? cls->Key : "");
        out = LookupText(id.c_str());
    } else if (mKind == KindSquadron) {
        if (const UShipClass* cls = CarriedClass(mLauncher)) {
            const std::string id = std::string("-") + cls->Key;
            out = LookupText(id.c_str());
        }
    }
}
