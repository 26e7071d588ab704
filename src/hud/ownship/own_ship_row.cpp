// The rows of the own ship list: a ship row (class icon, number, the target of its command, name,
// hull and shield bars, warning icons) or a squadron row (number, one icon with a health bar per
// craft group, ammunition and target), joined into a tree by connector lines under a plus/minus box.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "game/network/session_block.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/rows/tree_row.h"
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
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/warning_def.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t RowLineColour = 0xFF5C84AE;
constexpr float WarningPitch = 17.0f;
constexpr float WarningSize = 16.0f;

// The icon height rule of the rows: the icon's height, 10 without one.
float IconHeight(DTexture* icon)
{
    const GuiPoint size = GuiImageSize(icon);
    return size.Y > 0 ? size.Y : 10.0f;
}

// The fallback covers a missing icon as well as one without a width. Refresh passes 50, so the
// bars of a ship without an icon still get a usable length.
float IconWidth(DTexture* icon, float fallback)
{
    const GuiPoint size = GuiImageSize(icon);
    return size.X > 0 ? size.X : fallback;
}

bool HasShieldDevice(const TShip* ship) { return ship && ship->ShieldDevice; }

// Gives the shield bar's fill from 0 to 1, or -1 for a ship without a shield device. Refresh and
// Draw test for a value of at least 0, so -1 removes the bar while a lowered shield keeps it,
// empty. An integrity of 30 with a maximum of 120 gives 0.25, and a type without a maximum counts
// as full.
float RowShieldShare(const TShip* ship)
{
    if (!HasShieldDevice(ship))
        return -1.0f;
    if (!ship->ShieldRaised())
        return 0.0f;
    const UDeviceType* type = ship->ShieldDevice->Type();
    const float max = type ? type->Shield.MaxIntegrity : 0.0f;
    return max > 0.0f ? std::clamp(ship->ShieldDevice->Integrity / max, 0.0f, 1.0f) : 1.0f;
}

// The 10 stands in when there is no default font, so that row heights and positions stay usable.
// Refresh sets no text in that case.
int LineHeight()
{
    const GuiFont* font = GuiDefaultFont();
    return font ? font->LineHeight() : 10;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------------------

OwnShipRow::OwnShipRow(TShip* ship, OwnShipList* panel) : mOwnShipList(panel), mIsShip(1)
{
    // Create has to come first, because SetShip fills what it allocates. It reads mIsShip, which
    // the initializer list has already set. The row is added to the list box before SetShip
    // because UpdateShip takes over the selection only for a row that has a list.
    Create();
    if (panel && panel->mListBox)
        panel->mListBox->AddItem(this);
    SetShip(ship);
}

OwnShipRow::OwnShipRow(TShip* ship, TDevice* launcher, OwnShipList* panel) : mOwnShipList(panel), mIsShip(0)
{
    Create();
    if (panel && panel->mListBox)
        panel->mListBox->AddItem(this);
    SetSquadron(ship, launcher);
}

// Allocates only what this kind of row draws, so mIsShip must be set before and must not change
// afterwards. A ship row has no mAmmoQuads, and a squadron row has no mNameQuads or mShieldBar.
// Refresh and Draw branch on mIsShip before they touch any of these.
void OwnShipRow::Create()
{
    // A ship row uses only slot 0 of the icons and health bars, while a squadron row needs one
    // slot for each craft group it may show.
    const int icons = mIsShip ? 1 : RowIcons;
    for (int i = 0; i < icons; ++i) {
        mIconQuads[i] = new GuiQuads(true, 4, GuiTriFan);
        mHealthBars[i] = new GuiHPBar(GuiRect{0, 0, 10, 3}, 0);
        mHealthBars[i]->SetMax(1.0f);
    }
    if (mIsShip) {
        // The text buffers are sized for the character limits given to SetText in Refresh, at 4
        // vertices and 6 indices a character: 128 and 192 for 32 characters of name, 20 and 30 for
        // 5 of ammunition or target, 12 and 18 for 3 of tag. Raising a limit there means raising
        // the sizes here.
        mNameQuads = new GuiQuads(true, 128, 192, GuiTriList);
        mShieldBar = new GuiHPBar(GuiRect{0, 0, 10, 3}, 2);
        mShieldBar->SetMax(1.0f);
    } else {
        mAmmoQuads = new GuiQuads(true, 20, 30, GuiTriList);
    }
    mGridQuads = new GuiQuads(true, 6, 12, GuiTriList);
    mTagQuads = new GuiQuads(true, 12, 18, GuiTriList);
    mTargetQuads = new GuiQuads(true, 20, 30, GuiTriList);
    // Eight points match the linePoints array in Refresh. At most six are used: four for a child's
    // elbow and two for its line down to the next sibling.
    mLineQuads = new GuiQuads(true, 8, GuiLineList);
    mExpanderQuads = new GuiQuads(true, 4, GuiTriFan);
    for (GuiQuads*& q : mWarningQuads)
        q = new GuiQuads(true, 4, GuiTriFan);
}

OwnShipRow::~OwnShipRow()
{
    // Runs over all slots for both kinds of row. Deleting a null pointer does nothing, so the
    // pointers that Create leaves out for a kind must stay null.
    for (int i = 0; i < RowIcons; ++i) {
        delete mIconQuads[i];
        delete mHealthBars[i];
    }
    for (GuiQuads* q : mWarningQuads)
        delete q;
    delete mNameQuads;
    delete mShieldBar;
    delete mAmmoQuads;
    delete mGridQuads;
    delete mTagQuads;
    delete mTargetQuads;
    delete mLineQuads;
    delete mExpanderQuads;
}

GSTactical* OwnShipRow::Screen() const { return mOwnShipList ? mOwnShipList->mScreen : nullptr; }

// Puts a ship into the row, also when the row showed another one before. The fold state comes from
// the ship's GUIPanelMode, where Collapse and Expand store it, so it outlives the row. No fold
// animation is carried over.
void OwnShipRow::SetShip(TShip* ship)
{
    mShip = ship;
    mLauncher = nullptr;
    mCollapseDir = 0;
    mExpanderHovered = 0;
    mCollapsed = ship && ship->GUIPanelMode == 1 ? 1 : 0;
    mCollapseFactor = 1.0f;
    SetVisible(true);
    UpdateShip();
    Invalidate(true);
}

void OwnShipRow::SetSquadron(TShip* ship, TDevice* launcher)
{
    mShip = ship;
    mLauncher = launcher;
    mCollapsed = 0;
    mCollapseDir = 0;
    mCollapseFactor = 1.0f;
    mExpanderHovered = 0;
    SetVisible(true);
    UpdateSquadron();
    Invalidate(true);
}

// Lets go of the ship and launcher while the row itself stays. The mouse handlers test mShip
// before acting on it, and the cleared counts keep loops away from stale entries: mWarnings holds
// plain pointers that are not reset here, so mWarningCount must drop to 0 with the ship.
void OwnShipRow::Release()
{
    mShip = nullptr;
    mLauncher = nullptr;
    mParent = nullptr;
    mWarningCount = 0;
    mCount = mChildCount = 0;
    SetSelected(false);
}

// ---- data -----------------------------------------------------------------------------------------------

void OwnShipRow::UpdateShip()
{
    // Copies what the row shows out of the ship, from SetShip and again on every Update. Refresh
    // then works from these copies, so a changed value reaches the screen once the row is laid out
    // again.
    if (!mShip)
        return;
    if (mList)
        SetSelected(HudState.Selection.Contains(mShip));
    const UShipClass* cls = mShip->Class();
    DTexture* icon = cls ? cls->GUIIcon : nullptr;
    mName = mShip->DisplayName() ? mShip->DisplayName() : "";
    GSTactical* screen = Screen();
    // Three rules in rising priority choose the name's colour: the relation colour, or white
    // without a screen; the fixed colour for the local player's ship in a network game; and the
    // ship's own colour, which replaces either of them below.
    if (screen && screen->NetworkGame() && mShip->LocalPlayerShip)
        mNameColour = 0xFFD19F00;
    else
        mNameColour = screen ? screen->ShipRelationColor(mShip) : 0xFFFFFFFF;
    if (const UShip* u = mShip->UShipPtr; u && u->HasColor)
        mNameColour = tree_row::PackColour(u->Color, 1.0f);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char holds for bytes above 127 where char is signed.
    for (char& c : mName)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // A ship of a class that lives on its energy (lost when its reserve runs out) shows that reserve.
    if (cls && cls->Absorb > 0.0f) {
        // A reserve of 150 with a capacity of 600 fills the bar to 0.25. A capacity of 0 gives an
        // empty bar, unlike the shield, which counts as full without a maximum.
        const float max = mShip->Energy.ReserveCapacity;
        mHealth[0] = max > 0.0f ? std::clamp(mShip->Energy.ReserveTotal / max, 0.0f, 1.0f) : 0.0f;
    } else {
        // Damage runs against health: 0.3 shows as 0.7. The clamp keeps damage beyond 1 from
        // giving a negative bar.
        mHealth[0] = std::clamp(1.0f - mShip->State.Damage, 0.0f, 1.0f);
    }
    mTag = ShipTag(mShip);
    mTargetTag = CommandTargetTag(mShip);
    mSquadronIndex = 0;
    mShield = RowShieldShare(mShip);
    // The list is rebuilt from the start each time, since its entries belong to the ship's warning
    // queue and are only borrowed here. The first RowWarnings entries that qualify are kept and
    // later ones are dropped.
    mWarningCount = 0;
    if (mShip->Warnings)
        for (const auto& entry : mShip->Warnings->Entries) {
            if (mWarningCount == RowWarnings)
                break;
            // An entry whose Time has run out still gets its icon while FadeOut is above 0, so it
            // can fade instead of vanishing at once.
            if (!entry->Shown || !entry->HasIcon() || (entry->Time <= 0.0f && entry->FadeOut <= 0.0f))
                continue;
            mWarnings[mWarningCount++] = entry.get();
        }
    // The icon's height goes into UnfoldedHeight and its width into the bars and tags, so another
    // icon changes the layout and not just the picture.
    if (icon != mIcon) {
        mIcon = icon;
        Invalidate(true);
    }
}

// Copies the launcher's state for Refresh, as UpdateShip does for a ship. A launcher that is no
// weapon gets ammunition 0 and index 0. One health value belongs to each craft group, so mCount
// must be set before CraftHealth is called.
void OwnShipRow::UpdateSquadron()
{
    if (!mLauncher)
        return;
    if (mList)
        SetSelected(HudState.Selection.Contains(mLauncher));
    mIcon = tree_row::CraftIcon(mLauncher);
    mName.clear();
    TWeapon* weapon = mLauncher->AsWeapon();
    const UDeviceType* type = mLauncher->Type();
    mAmmo = weapon ? weapon->GetAmmoCount() : 0;
    // Boarding squadrons (weapon kind 4) show how many craft are left.
    mShowAmmo = type && type->Weapon.End.A == ShotKind::EndBoarding ? 1 : 0;
    // RowIcons is passed as the limit because Create allocates that many icons and bars, and
    // Refresh and Draw index them up to mCount.
    mCount = tree_row::CraftGroups(mLauncher, RowIcons);
    tree_row::CraftHealth(mLauncher, mHealth, mCount);
    mSquadronIndex = weapon ? weapon->LauncherIndex : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%i", mSquadronIndex);
    mTag = text;
    mTargetTag = TargetTag(weapon);
    mDimmed = tree_row::LaunchBlocked(mLauncher) ? 1 : 0;
}

// Reads the data anew and then advances the fold. While a fold runs, the row is invalidated with
// true on each call, because its height changes along with it.
void OwnShipRow::Update(float dt)
{
    if (mIsShip) {
        UpdateShip();
        if (mShip && mShip == HudState.HoverBoxShip && HudState.MouseOnShip)
            HudState.MouseOnShip = 0;
    } else {
        UpdateSquadron();
    }
    bool animating = false;
    // Only child rows step the fold. A parent has no height of its own to animate, so its
    // mCollapseDir merely marks that its children are still moving, and the child whose step
    // reports the end clears it. Refresh and Draw keep the parent's connector line until then.
    if (mCollapseDir != 0 && mParent) {
        animating = true;
        if (tree_row::StepFold(mCollapsed, mCollapseDir, mCollapseFactor, dt))
            mParent->mCollapseDir = 0;
    }
    Invalidate(animating);
}

// ---- geometry ---------------------------------------------------------------------------------------------

float OwnShipRow::UnfoldedHeight()
{
    // Must agree with the positions in Refresh. With an icon 30 high and a text line of 12, a ship
    // row adds 12 + 28 + 2 = 42, then 5 for the gap and the hull bar, then 4 for the shield bar:
    // 51 before GridHeight.
    int h = 0;
    if (mIsShip) {
        const int i = mIcon ? int(IconHeight(mIcon)) - 2 : 10;
        h = LineHeight() + i + 2;
        h += 5;
        if (HasShieldDevice(mShip))
            h += 4;
    } else {
        // The 5 pixels are the gap of 2 and the bar of 3 below the craft icons.
        h = int(IconHeight(mIcon)) + 5;
    }
    return float(tree_row::GridHeight(h));
}

// Only a child changes height with the fold. It gives 0 once mCollapsed is set, whatever the
// direction says, so a child that is to fold gradually must keep mCollapsed at 0 until the
// animation is done.
float OwnShipRow::RowHeight()
{
    const float h = HeldUnfoldedHeight();
    if (mParent) {
        if (mCollapsed)
            return 0.0f;
        if (mCollapseDir != 0)
            return tree_row::FoldedHeight(h, mCollapseFactor);
    }
    return h;
}

// A ship row gives the ship's name, a squadron row adds the launcher index, as in "name/2", so
// that squadrons of one ship can be told apart. It uses Name() and not the display name shown in
// the row.
void OwnShipRow::GetName(String& out) const
{
    const char* name = mShip && mShip->Name() ? mShip->Name() : "";
    if (mIsShip) {
        out.AssignCStr(name);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s/%i", name, mSquadronIndex);
    out.AssignCStr(text);
}

void OwnShipRow::GetAnchorPoint(const char*, GuiPoint& out)
{
    // The list may just have moved the row (scrolled to it): the body is placed again first.
    Refresh();
    out = {mBodyRect.Right + 4.0f, (mBodyRect.Top + mBodyRect.Bottom) * 0.5f};
}

GuiRect OwnShipRow::ContentRect() const
{
    // The tree's button stands a pixel left of the row.
    GuiRect r{mRect.Left - 1.0f, mRect.Top, std::max(mContentRight, mTagsRight), mRect.Bottom};
    // The warning rectangles are only filled for ship rows, hence the test of mIsShip in each loop
    // over them.
    for (int i = 0; mIsShip && i < mWarningCount; ++i)
        r.Right = std::max(r.Right, mWarningRects[i].Right);
    return r;
}

int OwnShipRow::HitTest(GuiPoint p)
{
    // A vacant row takes the pointer over its whole width and does nothing with it: a click aimed at
    // the row that was there reaches neither another row nor the battle's view behind the list.
    if (Vacant())
        return 1;
    if (Waiting())
        return 0;
    // The right edge is mContentRight and not the row's own edge, so the pointer passes through
    // the empty space beside the content. Warning icons stand further right and are tested one by
    // one below.
    if (p.X >= mRect.Left && p.X < mContentRight && p.Y >= mRect.Top && p.Y < mRect.Bottom)
        return 1;
    for (int i = 0; mIsShip && i < mWarningCount; ++i)
        if (RectContains(mWarningRects[i], p))
            return 1;
    return 0;
}

// ---- mouse --------------------------------------------------------------------------------------------------

void OwnShipRow::OnMouseEnter()
{
    GSTactical* screen = Screen();
    if (!screen)
        return;
    screen->HoverFromListRow();
    if (mIsShip)
        screen->HoverShip(mShip);
    else
        screen->HoverSquadron(mLauncher);
}

void OwnShipRow::OnMouseLeave()
{
    if (GSTactical* screen = Screen())
        screen->ClearHover();
    // The box's highlight follows OnMouseMove, which no longer reports a position once the pointer
    // is outside the row, so it is put out here.
    if (mExpanderHovered) {
        mExpanderHovered = 0;
        Invalidate(false);
    }
}

void OwnShipRow::OnMouseMove(GuiPoint p, int)
{
    // Only a ship row without a parent has a plus/minus box.
    if (!mIsShip || mParent)
        return;
    // The point counts from the row's corner while mExpanderRect is in screen coordinates: with
    // the row at 200, a local 5 becomes 205.
    const GuiPoint screenPoint{p.X + mRect.Left, p.Y + mRect.Top};
    const uint8_t over = RectContains(mExpanderRect, screenPoint) ? 1 : 0;
    if (over != mExpanderHovered) {
        mExpanderHovered = over;
        Invalidate(false);
    }
}

void OwnShipRow::OnPress(uint32_t button, int modifiers)
{
    GSTactical* screen = Screen();
    if (!screen || !mShip)
        return;
    // Sets the hover to this row again, so that the selection or command below runs with the row's
    // own ship or squadron hovered.
    OnMouseEnter();
    const bool add = (modifiers & GuiModCtrl) != 0;
    if (button == GuiButtonLeft) {
        // Relies on the hover flag from OnMouseMove instead of testing the point. A press on the
        // box folds or unfolds and does not select the ship. The counts must be tested too, since
        // the box is drawn only for a row with something beneath it.
        if (mIsShip && !mParent && mExpanderHovered && (mCount > 0 || mChildCount > 0)) {
            if (mCollapsed)
                Expand();
            else
                Collapse();
        } else if (mIsShip) {
            screen->PickObject(mShip, add);
        } else if (mLauncher) {
            screen->SelectSquadron(mLauncher, add);
        }
    } else if (button == GuiButtonRight) {
        // The cast gives both branches the common base type; a conditional expression cannot join
        // a TShip pointer and a TDevice pointer by itself.
        screen->ApplyCommand(mIsShip ? static_cast<cScriptObject*>(mShip) : mLauncher);
    }
}

void OwnShipRow::OnDoubleClick(uint32_t button, int)
{
    GSTactical* screen = Screen();
    if (!screen || !mShip)
        return;
    // Only the left button has an action of its own here. Any other goes straight on to OnPress,
    // so a quick second right click still gives its command. The modifiers are passed as 0, so a
    // double click with Ctrl replaces the selection instead of adding to it.
    if (button == GuiButtonLeft) {
        if (mIsShip)
            screen->LookAtShip(mShip);
        else if (mLauncher)
            screen->SelectPlayerSquadron(mLauncher);
    }
    // The double click may have changed the battle: the row acts only while it still shows something.
    if (mShip)
        OnPress(button, 0);
}

void OwnShipRow::GetTooltip(GuiPoint at, String& out)
{
    // The list gives the point from the row's corner; the row's rectangles are the screen's.
    const GuiPoint p{at.X + mRect.Left, at.Y + mRect.Top};
    out.Clear();
    // Warnings are tested first and end the search, so an icon shows its own text and never the
    // ship's.
    for (int i = 0; mIsShip && i < mWarningCount; ++i)
        if (RectContains(mWarningRects[i], p)) {
            const WarningDef* def = mWarnings[i] ? mWarnings[i]->Def : nullptr;
            out.AssignCStr(def ? def->Text.c_str() : "");
            return;
        }
    if (!RectContains(mBodyRect, p) || !mShip)
        return;
    if (mIsShip) {
        // The ship's type is preferred as the more specific text, then its class, and the name
        // shown in the row is the last resort.
        const UShipType* type = mShip->UShipPtr ? mShip->UShipPtr->ShipType : nullptr;
        const UShipClass* cls = mShip->Class();
        if (type)
            out.AssignCStr(TextTable.Find(type->Key));
        else if (cls)
            out.AssignCStr(TextTable.Find(cls->Key));
        else
            out.AssignCStr(mName.c_str());
        return;
    }
    // Texts for carried craft have a "/" before the class key: a key "abc" is looked up as "/abc"
    // here and as "-/abc" in GetTooltip2.
    if (const UShipClass* carried = tree_row::CarriedClass(mLauncher))
        out.AssignCStr(TextTable.Find((std::string("/") + carried->Key).c_str()));
}

void OwnShipRow::GetTooltip2(GuiPoint at, String& out)
{
    const GuiPoint p{at.X + mRect.Left, at.Y + mRect.Top};
    out.Clear();
    // Over a warning icon the second tooltip stays empty, because GetTooltip already gives the
    // whole text.
    for (int i = 0; mIsShip && i < mWarningCount; ++i)
        if (RectContains(mWarningRects[i], p))
            return;
    if (!RectContains(mBodyRect, p) || !mShip)
        return;
    if (mIsShip) {
        const UShipType* type = mShip->UShipPtr ? mShip->UShipPtr->ShipType : nullptr;
        const UShipClass* cls = mShip->Class();
        if (type)
            out = LookupText((std::string("-") + type->Key).c_str());
        else if (cls)
            out = LookupText((std::string("-") + cls->Key).c_str());
        else
            out.AssignCStr(mName.c_str());
        return;
    }
    if (const UShipClass* carried = tree_row::CarriedClass(mLauncher))
        out = LookupText((std::string("-/") + carried->Key).c_str());
}

// ---- collapsing -----------------------------------------------------------------------------------------------

void OwnShipRow::Collapse()
{
    // Folds the children away. The row's own flag changes at once, so its box turns to a plus,
    // while the children only get the direction and shrink in their own Update. Setting mCollapsed
    // on them here would make RowHeight give 0 and Draw skip them, and they would vanish without
    // the animation.
    mCollapsed = 1;
    mCollapseDir = -1;
    if (mShip)
        mShip->GUIPanelMode = 1;
    if (mList) {
        // The search starts behind this row, so children must stand after their parent in the
        // list. It goes on to the end and does not require them to be adjacent. The cast requires
        // every item of the list to be an OwnShipRow.
        for (int i = Index() + 1; i < mList->Count(); ++i) {
            auto* row = static_cast<OwnShipRow*>(mList->Item(i));
            if (row->mParent == this)
                row->mCollapseDir = -1;
        }
    }
    Invalidate(true);
}

// The reverse of Collapse, with one difference: the children's mCollapsed is cleared at the start,
// since RowHeight and Draw would otherwise keep them hidden while they unfold.
void OwnShipRow::Expand()
{
    mCollapsed = 0;
    mCollapseDir = 1;
    if (mShip)
        mShip->GUIPanelMode = 0;
    if (mList) {
        for (int i = Index() + 1; i < mList->Count(); ++i) {
            auto* row = static_cast<OwnShipRow*>(mList->Item(i));
            if (row->mParent == this) {
                row->mCollapsed = 0;
                row->mCollapseDir = 1;
            }
        }
    }
    Invalidate(true);
}

// Takes over the parent's fold state at once, without animation, so mParent must be set before the
// call. The factor is set to match: 0 when folded, 1 when open, which is where the next fold
// starts from.
void OwnShipRow::InheritCollapse()
{
    mCollapseDir = 0;
    if (mParent) {
        mCollapsed = mParent->mCollapsed;
        mCollapseFactor = mCollapsed ? 0.0f : 1.0f;
    } else {
        mCollapsed = 0;
        mCollapseFactor = 1.0f;
    }
}

// ---- drawing ------------------------------------------------------------------------------------------------------

void OwnShipRow::Refresh()
{
    // Lays out everything Draw puts on the screen and sets the rectangles that hit testing,
    // tooltips and the anchor point use. The conditions for optional parts must match those in
    // Draw, or Draw would show quads left from an earlier layout.
    mDirty = 0;
    const GuiFont* font = GuiDefaultFont();
    const float L = mRect.Left, T = mRect.Top, B = mRect.Bottom;
    const float t = float(LineHeight());
    if (mSelected)
        BuildGridQuads(mGridQuads, mRect);
    const GuiPoint iconSize = GuiImageSize(mIcon);
    int lines = 0;
    GuiPoint linePoints[8];
    if (mIsShip) {
        const bool hovered = mShip && mShip == HudState.HoverBoxShip;
        const uint32_t tint = hovered ? HudBlinkColour() : 0xFFFFFFFF;
        if (mIcon) {
            DrawImage(mIconQuads[0], {L + 11.0f, T + 2.0f}, mIcon, tint, mSelected ? 71 : 69);
            mBodyRect = {L + 11.0f, T + 2.0f, L + 11.0f + iconSize.X, T + 2.0f + iconSize.Y};
        } else {
            mIconQuads[0]->SetVisible(false);
            // Without an icon the body has no width but keeps its place, because the tree line and
            // the anchor point are taken from it.
            mBodyRect = {L + 11.0f, T + 2.0f, L + 11.0f, T + 2.0f};
        }
        mContentRight = mBodyRect.Right;
        // With the row at 100, an icon 30 high and a text line of 12, the name starts at 100 + 2 +
        // 28 + 2 = 132 and the bars at 146: the hull from 146 to 149 and the shield from 150 to
        // 153.
        float y = T + 2.0f + (mIcon ? iconSize.Y - 2.0f : 10.0f) + 2.0f;
        float nameWidth = 0.0f;
        if (font) {
            mNameQuads->SetText({L + 11.0f, y}, mName.c_str(), mNameColour, font, 32);
            nameWidth = float(font->TextWidth(mName.c_str(), 32));
            mContentRight = std::max(mContentRight, L + 11.0f + nameWidth);
        }
        y += t + 2.0f;
        const float barWidth = IconWidth(mIcon, 50.0f);
        mHealthBars[0]->SetRect({L + 11.0f, y, L + 11.0f + barWidth, y + 3.0f});
        mHealthBars[0]->SetValueAuto(mHealth[0]);
        mHealthBars[0]->Refresh();
        if (mShield >= 0.0f) {
            mShieldBar->SetRect({L + 11.0f, y + 4.0f, L + 11.0f + barWidth, y + 7.0f});
            mShieldBar->SetValue(mShield, 0);
            mShieldBar->Refresh();
        }
        // The tags stand right of the icon, the target 2 pixels behind the number. They widen
        // mTagsRight and not mContentRight, so ContentRect includes them while HitTest does not.
        mTagsRight = L + 11.0f + iconSize.X;
        if (font) {
            GuiPoint end;
            mTagQuads->SetText({L + 11.0f + iconSize.X, T + 1.0f}, mTag.c_str(), 0xFFFFFFFF, font, 3, &end);
            mTagsRight = std::max(mTagsRight, end.X);
            if (!mTargetTag.empty()) {
                mTargetQuads->SetText({end.X + 2.0f, T + 1.0f}, mTargetTag.c_str(), 0xFFFE9202, font, 5, &end);
                mTagsRight = std::max(mTagsRight, end.X);
            }
        }
        // Tree parts.
        if (mCount > 0 || mChildCount > 0 || mParent) {
            if (!mParent) {
                // Centres the box of 9 pixels on the icon and rounds to a whole pixel: for a
                // height of 30, (30 - 9) / 2 + 0.5 gives 11 pixels below the top.
                const float top = std::floor(T + (IconHeight(mIcon) - 9.0f) / 2.0f + 0.5f);
                mExpanderRect = {L - 1.0f, top, L + 8.0f, top + 9.0f};
                DTexture* box = GuiTexture(mCollapsed ? "GUI\\TreeBtnPlus" : "GUI\\TreeBtnMinus");
                mExpanderQuads->SetQuad(mExpanderRect, mExpanderHovered ? 0xFFADD8FA : RowLineColour, box);
                mExpanderQuads->mMode = 0x45;
                mExpanderQuads->Touch();
                // The line down to the children stays while they are still folding and goes only
                // when the row is collapsed and at rest.
                if (!(mCollapsed && mCollapseDir == 0)) {
                    linePoints[lines++] = {L + 4.0f, mExpanderRect.Bottom + 1.0f};
                    linePoints[lines++] = {L + 4.0f, B};
                }
            } else {
                const float m = std::floor((mBodyRect.Top + mBodyRect.Bottom) / 2.0f + 0.5f);
                // A line list takes its points in pairs, so the corner of the elbow is given
                // twice: down to the icon's middle, then right, ending one pixel before the icon.
                linePoints[lines++] = {L + 4.0f, T};
                linePoints[lines++] = {L + 4.0f, m};
                linePoints[lines++] = {L + 4.0f, m};
                linePoints[lines++] = {L + 10.0f, m};
            }
        }
        // Warning icons, two columns of 17 pixels.
        const float wx = L + 11.0f + std::max(iconSize.X, nameWidth) + 4.0f, wy = T + 1.0f + t + 2.0f;
        for (int i = 0; i < mWarningCount; ++i) {
            const WarningEntry* w = mWarnings[i];
            const float x = wx + WarningPitch * float(i % 2), yy = wy + WarningPitch * float(i / 2);
            mWarningRects[i] = {x, yy, x + WarningSize, yy + WarningSize};
            // A blinking warning pulses only while its Age is below 5 and then stays steady.
            const bool blinking = w->Def && w->Def->Blink && w->Age < 5.0f;
            mWarningQuads[i]->SetQuad(mWarningRects[i],
                                      tree_row::PackColour(w->Color, blinking ? HudPulseFactor() : 1.0f),
                                      w->Def ? w->Def->Icon : nullptr);
            mWarningQuads[i]->mMode = 0x45;
            mWarningQuads[i]->Touch();
        }
    } else {
        // In a squadron row the number, ammunition and target all count towards mContentRight, so
        // they take the pointer and mTagsRight adds nothing.
        mTagsRight = L;
        float x = L + 15.0f;
        const float f = mIcon ? std::max(0.0f, std::floor((iconSize.Y - t) / 2.0f + 0.5f)) : 0.0f;
        const float y = T + 2.0f + f;
        if (font) {
            GuiPoint end;
            mTagQuads->SetText({x, y}, mTag.c_str(), 0xFFFFFFFF, font, 3, &end);
            x = end.X + 2.0f;
        }
        mBodyRect = {x, y, x, y};
        mContentRight = x;
        float barsEnd = x;
        if (mIcon) {
            for (int i = 0; i < mCount; ++i) {
                // Icons are 4 pixels apart: a width of 20 from x = 40 puts them at 40, 64 and 88,
                // and with three groups barsEnd is 108. Ammunition and target follow from there.
                const float ix = x + float(i) * (iconSize.X + 4.0f);
                DrawImage(mIconQuads[i], {ix, y}, mIcon, mDimmed ? 0xA0FFFFFF : 0xFFFFFFFF, mSelected ? 71 : 69);
                mHealthBars[i]->SetRect({ix, y + iconSize.Y + 2.0f, ix + iconSize.X, y + iconSize.Y + 5.0f});
                mHealthBars[i]->SetValueAuto(mHealth[i]);
                mHealthBars[i]->Refresh();
                barsEnd = ix + iconSize.X;
            }
            mBodyRect = {x, y, barsEnd, y + iconSize.Y};
            mContentRight = barsEnd;
        }
        float tx = barsEnd + 2.0f;
        if (font) {
            if (mShowAmmo) {
                char text[16];
                std::snprintf(text, sizeof text, "%i", mAmmo);
                GuiPoint end;
                mAmmoQuads->SetText({tx, y}, text, 0xFF20C0FF, font, 5, &end);
                tx = end.X + 2.0f;
                mContentRight = std::max(mContentRight, end.X);
            }
            if (!mTargetTag.empty()) {
                GuiPoint end;
                mTargetQuads->SetText({tx, y}, mTargetTag.c_str(), 0xFFFE9202, font, 5, &end);
                mContentRight = std::max(mContentRight, end.X);
            }
        }
        const float m = std::floor((mBodyRect.Top + mBodyRect.Bottom) / 2.0f + 0.5f);
        linePoints[lines++] = {L + 4.0f, T};
        linePoints[lines++] = {L + 4.0f, m};
        linePoints[lines++] = {L + 4.0f, m};
        linePoints[lines++] = {L + 14.0f, m};
    }
    // A child's vertical line runs on to the bottom while the next shown row has the same parent.
    if (mParent && tree_row::NextShownIsSibling<OwnShipRow>(mList, Index(), mParent)) {
        // Point 1 is the corner of the elbow. Every row with a parent has put its elbow in first,
        // so the index holds only while those points stay at the front of the array.
        linePoints[lines++] = {L + 4.0f, linePoints[1].Y};
        linePoints[lines++] = {L + 4.0f, B};
    }
    if (lines > 0)
        mLineQuads->SetPoints(linePoints, lines, RowLineColour, 0x42, GuiLineList);
    else
        mLineQuads->SetVisible(false);
}

void OwnShipRow::Draw()
{
    // A folded child is skipped completely, while a parent is still drawn when collapsed because
    // it carries the plus box.
    if ((mParent && mCollapsed) || Blank())
        return;
    // During a fold the content is still laid out at its full size, so it is clipped to the row's
    // current height. BeginClip needs its EndClip, so nothing between them may return early.
    const bool clip = Animating();
    if (clip)
        BeginClip();
    if (mSelected)
        mGridQuads->Draw();
    const bool tree = mCount > 0 || mChildCount > 0 || mParent;
    if (mIsShip) {
        if (mIcon)
            mIconQuads[0]->Draw();
        mNameQuads->Draw();
        mTagQuads->Draw();
        if (!mTargetTag.empty())
            mTargetQuads->Draw();
        for (int i = 0; i < mWarningCount; ++i)
            mWarningQuads[i]->Draw();
        if (mShield >= 0.0f)
            mShieldBar->Draw();
        mHealthBars[0]->Draw();
        if (tree) {
            if (!(mCollapsed && mCollapseDir == 0) || mParent)
                mLineQuads->Draw();
            if (!mParent)
                mExpanderQuads->Draw();
        }
    } else {
        mTagQuads->Draw();
        // Without an icon Refresh places neither icons nor bars, so both are left out whatever
        // mCount says.
        for (int i = 0; mIcon && i < mCount; ++i) {
            mIconQuads[i]->Draw();
            mHealthBars[i]->Draw();
        }
        if (mShowAmmo)
            mAmmoQuads->Draw();
        if (!mTargetTag.empty())
            mTargetQuads->Draw();
        mLineQuads->Draw();
    }
    if (clip)
        EndClip();
}
