/*
 * Keeps the list of foreign ships, their squadrons and open gates at the right edge of the
 * tactical screen, with its sort and toggle buttons. In each update the first pass drops rows
 * whose object left the battle; the second brings the rows in line with the scene, sorts them and
 * fits the panel's height. Rows are reused through Acquire, and mHold lets a row keep its place,
 * even vacant, while the pointer rests on the list. SyncRows hands the sort settings to the
 * compare functions through the shared Sorting, which must be filled before the sort runs.
 */
#include "hud/enemy/enemy_ship_list.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "hud/enemy/enemy_ship_row.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"

namespace {

// The constructor loads these by position and Refresh picks them by named index, so the order must
// match those names.
const char* const ListTextures[6] = {
    "Gui\\Tactics\\EnemyShipList\\MarginTop",    "Gui\\Tactics\\EnemyShipList\\MarginTile",
    "Gui\\Tactics\\EnemyShipList\\MarginBottom", "Gui\\Tactics\\EnemyShipList\\BtnsBkg",
    "Gui\\Tactics\\EnemyShipList\\SortBkg",      "Gui\\Tactics\\EnemyShipList\\ShipListEndLeft"};

TScene* SceneOf(const EnemyShipList* panel) { return panel && panel->mScreen ? panel->mScreen->Scene() : nullptr; }

// Without a scene the race is -1, so callers check the range before they use it as an array index.
int PlayerRace(const TScene* scene) { return scene ? scene->PlayerRaceIndex : -1; }

// The universe state of a ship: its behaviour (2 a wreck, 4 left out of the battle's lists).
int UniverseState(const TShip* ship) { return ship->UShipPtr ? ship->UShipPtr->Behaviour : 0; }

// The ship is in the battle: not jumping out, not exploding (the screen let it go as its explosion
// began) and not being taken out of it.
bool Present(const TShip* ship)
{
    return ship->LongRangeStrength < 2.0f && ship->State.Condition < 2 && !ship->MarkedForDeletion;
}

bool Docked(const TShip* ship) { return ship->IsDocked(); }

// The ship is in the battle: the scene's list is walked and only the addresses are compared, so that
// a ship that is gone is never read.
bool InBattle(const TScene* scene, const TShip* ship)
{
    if (!scene || !ship)
        return false;
    for (const TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s == ship)
            return true;
    return false;
}

// The ship is still in the battle and, when a launcher is named, the launcher is still on it.
bool StillThere(const TScene* scene, const TShip* ship, const TWeapon* launcher)
{
    // The ship is looked up first because its device list can be walked only while it is in the
    // battle. The launcher is just compared by address.
    if (!InBattle(scene, ship))
        return false;
    if (!launcher)
        return true;
    for (const TDevice* d = ship->Devices.First; d; d = d->Next)
        if (d == static_cast<const TDevice*>(launcher))
            return true;
    return false;
}

// The sort of a frame, read once before the list is sorted.
struct SortSettings {
    // The sort key: 0 radius, 1 distance to Reference, 2 health, 3 priority. Any other value sorts
    // by name alone.
    int Key = 3;
    // 1 sorts upwards and -1 downwards; it turns the key and the name, but not the relation rank.
    int Sign = -1;
    const TShip* Reference = nullptr;
    // Set only while SyncRows sorts. At other times it is null and EnemyRelationRank asks the
    // tactical screen for its scene.
    const TScene* Scene = nullptr;
} Sorting;

// The square root is left out, as squared distances sort in the same order.
float DistanceSquared(const Vec3& a, const Vec3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A last resort for rows with nothing else to tell them apart: the order stays the same from sort
// to sort, and 0 comes back only for one and the same row.
int ByAddress(const void* a, const void* b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// ---- order ----------------------------------------------------------------------------------------

int EnemyRelationRank(const TShip* ship)
{
    const TScene* scene = Sorting.Scene ? Sorting.Scene : (TacticalScreen ? TacticalScreen->Scene() : nullptr);
    const int race = PlayerRace(scene);
    // Rank 2 covers neutral ships and also those not detected or not identified, so an
    // unidentified enemy is not sorted among the enemies. Known enemies get 1 and come first,
    // known friends get 3.
    if (!ship || !scene || !ship->UShipPtr || ship->RaceIndex() < 0 || !ship->IsDetectedBy(race) ||
        !ship->IsIdentifiedBy(race))
        return 2;
    if (scene->AreEnemies(race, ship->RaceIndex()))
        return 1;
    if (scene->AreFriends(race, ship->RaceIndex()))
        return 3;
    return 2;
}

// The relation rank decides first, in either sort direction. Then comes the key: with Sign -1 and
// priorities 5 and 2 the result is -1, so the ship with 5 stands above. Equal keys are settled by
// name.
int EnemyCompareShips(const TShip* a, const TShip* b)
{
    const int ra = EnemyRelationRank(a), rb = EnemyRelationRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    const int sign = Sorting.Sign;
    bool keyed = true;
    float ka = 0, kb = 0;
    switch (Sorting.Key) {
    case 0:
        ka = a->Radius();
        kb = b->Radius();
        break;
    case 1:
        // Distance needs a ship to measure from; without one the names decide.
        if (!Sorting.Reference) {
            keyed = false;
            break;
        }
        ka = DistanceSquared(a->Position(), Sorting.Reference->Position());
        kb = DistanceSquared(b->Position(), Sorting.Reference->Position());
        break;
    case 2:
        // Compares health and not damage: Damage 0.3 counts as 0.7, so an upward sort begins with
        // the worst hit ship.
        ka = 1.0f - a->State.Damage;
        kb = 1.0f - b->State.Damage;
        break;
    case 3:
        ka = float(a->Priority);
        kb = float(b->Priority);
        break;
    default: keyed = false; break;
    }
    if (keyed && ka != kb)
        return ka < kb ? -sign : sign;
    return sign * strcasecmp(a->Name(), b->Name());
}

// The tests go from coarse to fine: hidden rows go last, gates stand below ships, and rows without
// a ship come after those with one. Only then do ship, parent and sort key count. Each test relies
// on the ones before it, for instance on both ships being set once the gates are dealt with.
int EnemyShipRowCompare(GuiListItem* ia, GuiListItem* ib)
{
    auto* a = static_cast<EnemyShipRow*>(ia);
    auto* b = static_cast<EnemyShipRow*>(ib);
    if (!a->mShown || !b->mShown)
        return a->mShown == b->mShown ? ByAddress(a, b) : (a->mShown ? -1 : 1);
    const bool ga = a->mKind == EnemyShipRow::KindGate, gb = b->mKind == EnemyShipRow::KindGate;
    if (ga || gb)
        return ga == gb ? ByAddress(a, b) : (ga ? 1 : -1);
    if (!a->mShip || !b->mShip)
        return !a->mShip == !b->mShip ? ByAddress(a, b) : (a->mShip ? -1 : 1);
    // A ship's own row has index 0 and its squadrons count from 1, so the ship leads and its
    // squadrons follow in order.
    if (a->mShip == b->mShip)
        return a->mSquadronIndex - b->mSquadronIndex;
    // A row with a parent is compared as its parent's ship, which keeps a group together: a
    // squadron of ship A stands to ship B as A itself does.
    const TShip* sa = a->mParent ? a->mParent->mShip : a->mShip;
    const TShip* sb = b->mParent ? b->mParent->mShip : b->mShip;
    // Among rows of one parent, ships come before squadrons, and two of the same kind are compared
    // by their own ships.
    if (a->mParent && a->mParent == b->mParent) {
        if (a->mKind != b->mKind)
            return a->mKind == EnemyShipRow::KindShip ? -1 : 1;
        sa = a->mShip;
        sb = b->mShip;
    } else if (a->mParent == b) {
        // A parent stands above its child whatever the sort key says.
        return 1;
    } else if (b->mParent == a) {
        return -1;
    }
    if (!sa || !sb || sa == sb)
        return ByAddress(a, b);
    return EnemyCompareShips(sa, sb);
}

// ---- list box -------------------------------------------------------------------------------------

EnemyShipListBox::EnemyShipListBox(EnemyShipList* panel, const GuiRect& rect)
    : GuiList("List", panel, rect, panel), mPanel(panel)
{
    mPassThrough = 1;
    mMultiSelect = 0;
}

// The test of the ship itself matters: a vacant row is still shown but has no ship, and a search
// for null would otherwise find it.
EnemyShipRow* EnemyShipListBox::FindShipRow(const TShip* ship) const
{
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindShip && r->mShip == ship && ship)
            return r;
    }
    return nullptr;
}

EnemyShipRow* EnemyShipListBox::FindGateRow(const TGate* gate) const
{
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindGate && r->mGate == gate && gate)
            return r;
    }
    return nullptr;
}

EnemyShipRow* EnemyShipListBox::FindSquadronRow(const TWeapon* launcher) const
{
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindSquadron && r->mLauncher == launcher && launcher)
            return r;
    }
    return nullptr;
}

// Finds the row a ship or squadron should come back to while the list is held, or null when it has
// none. Gates have no kept place. A remembered ship's Ghosts are read only after InBattle has
// found that ship in the scene.
EnemyShipRow* EnemyShipListBox::KeptPlace(int kind, const TShip* ship, const TWeapon* launcher) const
{
    const TScene* scene = SceneOf(mPanel);
    const int race = PlayerRace(scene);
    if (!mHold.Held() || !scene || !ship || kind == EnemyShipRow::KindGate)
        return nullptr;
    // The marker the player's race keeps where it last saw the ship.
    const TShip* marker = race >= 0 && race < RaceCount ? ship->Ghosts[race] : nullptr;
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (!r->mShown || r->mKind != kind)
            continue;
        // A squadron returns only to a vacant row that remembers both its ship and its launcher;
        // markers play no part here.
        if (kind == EnemyShipRow::KindSquadron) {
            if (r->Vacant() && r->mPlaceOf == ship && r->mPlaceOfLauncher == launcher)
                return r;
            continue;
        }
        // The ship's own place, or the row of its marker.
        if (r->Vacant() ? r->mPlaceOf == ship : marker && r->mShip == marker)
            return r;
        // A marker stands in the place of the ship it marks.
        if (r->Vacant() && r->mPlaceOf && race >= 0 && race < RaceCount && InBattle(scene, r->mPlaceOf) &&
            r->mPlaceOf->Ghosts[race] == ship)
            return r;
    }
    return nullptr;
}

// Looks in turn for the row that already shows the object, its kept place, a hidden row of the
// same kind, and only then makes a new row. Calling it again for a listed object therefore returns
// the same row and changes nothing.
EnemyShipRow* EnemyShipListBox::Acquire(int kind, TShip* ship, TWeapon* launcher, TGate* gate)
{
    EnemyShipRow* row = kind == EnemyShipRow::KindShip       ? FindShipRow(ship)
                        : kind == EnemyShipRow::KindSquadron ? FindSquadronRow(launcher)
                                                             : FindGateRow(gate);
    if (row)
        return row;
    if ((row = KeptPlace(kind, ship, launcher))) {
        // The row shows its ship again where it was (or the ship's marker in its place): the ship takes
        // it also from its marker, which it may be seen again before (a ship that fires shows itself).
        if (row->mPlaceOf == ship || !row->Vacant()) {
            // The memory is cleared once the ship itself has the row. When its marker fills the
            // vacant place instead, mPlaceOf stays, so the place still counts as the ship's if the
            // marker goes.
            row->mPlaceOf = nullptr;
            row->mPlaceOfLauncher = nullptr;
        }
        // A kept place is already shown, so the row only needs its content back and no SetVisible.
        row->mVacant = 0;
        row->Init(ship, launcher, gate);
        return row;
    }
    // A row's kind is given when it is built, so a hidden row is reused only for the same kind.
    // Rows are hidden and not deleted here, which keeps their number near the most that were
    // needed at once.
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (!r->mShown && r->mKind == kind) {
            row = r;
            break;
        }
    }
    if (!row) {
        row = new EnemyShipRow(this, kind);
        AddItem(row);
    }
    // A reused row may still remember the place of an earlier ship, which KeptPlace would match
    // later.
    row->mPlaceOf = nullptr;
    row->mPlaceOfLauncher = nullptr;
    row->Init(ship, launcher, gate);
    row->SetVisible(true);
    return row;
}

EnemyShipRow* EnemyShipListBox::AcquireShipRow(TShip* ship)
{
    return Acquire(EnemyShipRow::KindShip, ship, nullptr, nullptr);
}

EnemyShipRow* EnemyShipListBox::AcquireSquadronRow(TShip* ship, TWeapon* launcher)
{
    return Acquire(EnemyShipRow::KindSquadron, ship, launcher, nullptr);
}

EnemyShipRow* EnemyShipListBox::AcquireGateRow(TGate* gate)
{
    return Acquire(EnemyShipRow::KindGate, nullptr, nullptr, gate);
}

// The hold settles whether the row goes or stays behind as a vacant place. A vacant row remembers
// whose place it is and loses everything else, since it is still in the list and must not point to
// an object that may be gone. After this call mParent is null in either case.
void EnemyShipListBox::TakeOut(EnemyShipRow* row)
{
    mHold.Remove(*this, row);
    row->mParent = nullptr;
    if (row->Vacant()) {
        // A row that stood in for a ship keeps that ship's place.
        if (!row->mPlaceOf) {
            row->mPlaceOf = row->mShip;
            row->mPlaceOfLauncher = row->mLauncher;
        }
        row->mShip = nullptr;
        row->mLauncher = nullptr;
        row->mGate = nullptr;
        row->mSquadronCount = row->mChildCount = 0;
        row->mWarningCount = 0;
        row->mName.clear();
        row->mTag.clear();
        row->mTargetTag.clear();
    }
}

void EnemyShipListBox::ShowRow(EnemyShipRow* row)
{
    // Scrolling would move the rows under the pointer, so it is left out while the pointer is on
    // the list.
    if (row && !RowHold::PointerOn(*this))
        row->ScrollIntoView();
}

void EnemyShipListBox::ForgetShip(const TShip* ship)
{
    if (!ship)
        return;
    // Squadron rows carry their carrier in mShip, so this pass takes them out together with the
    // ship's own row.
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind != EnemyShipRow::KindGate && r->mShip == ship)
            TakeOut(r);
    }
    // Rows of other ships that hung below it lose their parent.
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mParent && r->mParent->mShip == ship)
            r->mParent = nullptr;
    }
}

void EnemyShipListBox::ForgetSquadron(const TWeapon* launcher)
{
    EnemyShipRow* r = FindSquadronRow(launcher);
    if (!r)
        return;
    // The parent's count is lowered first because TakeOut clears mParent. The test against 0 keeps
    // the count from going negative.
    if (r->mParent && r->mParent->mSquadronCount > 0)
        --r->mParent->mSquadronCount;
    TakeOut(r);
}

// The ship's own row stays; AddDetectedShip uses this for a wreck.
void EnemyShipListBox::ForgetSquadrons(const TShip* ship)
{
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindSquadron && r->mShip == ship)
            TakeOut(r);
    }
}

// The object may be a ship or a launcher and is only compared by address, so it may already be
// gone. Both fields are cleared together, as a squadron's place is matched by the two of them.
void EnemyShipListBox::ForgetPlaceOf(const void* object)
{
    if (!object)
        return;
    for (GuiListItem* i : mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mPlaceOf == object || r->mPlaceOfLauncher == object) {
            r->mPlaceOf = nullptr;
            r->mPlaceOfLauncher = nullptr;
        }
    }
}

void EnemyShipListBox::ForgetGate(const TGate* gate)
{
    if (EnemyShipRow* r = FindGateRow(gate)) {
        TakeOut(r);
        // TakeOut clears the gate only in a vacant row; this covers a row that was hidden.
        r->mGate = nullptr;
    }
}

// ---- buttons --------------------------------------------------------------------------------------

namespace {

// The side picks the texture set: "Left" gives LeftBtn, LeftBtnHover and LeftBtnSel. The first
// state gets an empty caption, so the colours start at state 1.
void ToggleLooks(GuiButton* b, const char* side, const char* captionId)
{
    char normal[96], hover[96], sel[96];
    std::snprintf(normal, sizeof normal, "Gui\\Tactics\\EnemyShipList\\%sBtn", side);
    std::snprintf(hover, sizeof hover, "Gui\\Tactics\\EnemyShipList\\%sBtnHover", side);
    std::snprintf(sel, sizeof sel, "Gui\\Tactics\\EnemyShipList\\%sBtnSel", side);
    DTexture* n = GuiTexture(normal);
    b->SetTextures(n, GuiTexture(hover), GuiTexture(sel), GuiTexture(sel), n);
    b->SetCaption(TextTable.Get(captionId));
    b->mStates[0].mCaption.AssignCStr("");
    for (int s = 1; s < GuiButton::StateCount; ++s)
        b->mStates[s].mCaptionColour = s == 1 || s == 3 ? 0xCCFFFFFF : 0xFFFFFFFF;
}

// One id gives two texts: "tactt_esl_sort" is the caption and "-tactt_esl_sort" the longer
// tooltip.
void Tooltips(GuiWidget* w, const char* id)
{
    w->mCaption.AssignCStr(TextTable.Find(id));
    const std::string longId = std::string("-") + id;
    w->mTooltip = LookupText(longId.c_str());
}

// A texture without a size would leave a button with no area to click, so the fallback size is
// used when either side is not positive.
GuiPoint SizeOr(DTexture* t, GuiPoint fallback)
{
    const GuiPoint s = GuiImageSize(t);
    return s.X > 0 && s.Y > 0 ? s : fallback;
}

}  // namespace

EnemyListToggleButton::EnemyListToggleButton(EnemyShipList* panel, int kind)
    : GuiButton(kind == 1 ? "InfoBtn" : "DevicesBtn", panel, GuiRect{0, 0, 10, 10}, nullptr), mPanel(panel), mKind(kind)
{
    ToggleLooks(this, kind == 1 ? "Right" : "Left", kind == 1 ? "taccap_InfoBtn" : "taccap_DevicesBtn");
    Tooltips(this, kind == 1 ? "tactt_ESL_Info" : "tactt_ESL_Devices");
    const GuiPoint size = SizeOr(mStates[1].mFrame, {80, 16});
    SetSize(size.X, size.Y);
    BuildQuads();
}

// The state is read from HudState at each call, so the button also follows changes made elsewhere.
// The devices button needs the scene's GUIEnable[7] as well as the player's choice.
bool EnemyListToggleButton::IsActive()
{
    if (mKind == 1)
        return HudState.ShowEnemyShipPanel != 0;
    TScene* scene = SceneOf(mPanel);
    return HudState.ShowEnemyDevicePanel != 0 && scene && scene->GUIEnable[7];
}

void EnemyListToggleButton::OnClick()
{
    if (!mPanel || !mPanel->mScreen)
        return;
    if (mKind == 1)
        mPanel->mScreen->ToggleEnemyShipPanel();
    else
        mPanel->mScreen->ToggleEnemyDevicePanel();
}

void EnemyListToggleButton::GetAnchor(const char*, GuiPoint& out)
{
    out = {mAbsRect.Left, (mAbsRect.Top + mAbsRect.Bottom) / 2};
}

EnemySortButton::EnemySortButton(EnemyShipList* panel) : GuiButton("SortBtn", panel, GuiRect{0, 0, 10, 10}, nullptr)
{
    DTexture* n = GuiTexture("Gui\\Tactics\\EnemyShipList\\SortBtn");
    DTexture* h = GuiTexture("Gui\\Tactics\\EnemyShipList\\SortBtnHover");
    SetTextures(n, h, n, h, n);
    Tooltips(this, "tactt_esl_sort");
    const GuiPoint size = SizeOr(n, {60, 16});
    SetSize(size.X, size.Y);
    // The name of the sort key has its own quads because it changes with HudState.ESLSort; the
    // destructor frees them.
    mKeyCaption = new GuiQuads(false, 64, 96, GuiTriList);
    BuildQuads();
}

EnemySortButton::~EnemySortButton() { delete mKeyCaption; }

void EnemySortButton::OnClick()
{
    // Steps through 0 to 3 and back to 0. Adding 4 after the first remainder keeps a negative
    // value in range: -1 becomes (-1 + 4 + 1) % 4 = 0.
    HudState.ESLSort = ((HudState.ESLSort % 4) + 4 + 1) % 4;
    MarkDirty();
}

void EnemySortButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    // The key can change without a click on this button, so the last one seen is compared and a
    // difference asks for a redraw.
    if (before && mShownKey != HudState.ESLSort) {
        mShownKey = HudState.ESLSort;
        MarkDirty();
    }
}

void EnemySortButton::Refresh()
{
    GuiButton::Refresh();
    const GuiFont* font = GuiDefaultFont();
    const char* caption = SortCaption(HudState.ESLSort);
    // Without a font nothing can be measured, so the text is hidden and DrawSelf passes over it.
    if (!font) {
        mKeyCaption->SetVisible(false);
        return;
    }
    const float w = float(font->TextWidth(caption));
    // Adding 0.5 before the floor rounds to whole pixels. With the button at 100 and 60 wide, a
    // text 33 wide starts at 114.
    const float x = std::floor((mAbsRect.Width() - w) / 2 + mAbsRect.Left + 0.5f);
    const float y = std::floor((mAbsRect.Height() - float(font->LineHeight())) / 2 + mAbsRect.Top + 0.5f);
    mKeyCaption->SetText({x, y}, caption, 0xCCFFFFFF, font, 15);
}

void EnemySortButton::DrawSelf(int layer)
{
    GuiButton::DrawSelf(layer);
    // The text is drawn in layer 1, after the base button has drawn its own part of that layer.
    if (layer == 1 && mKeyCaption->mVisible)
        mKeyCaption->Draw();
}

EnemySortDirButton::EnemySortDirButton(EnemyShipList* panel)
    : GuiButton("SortDirBtn", panel, GuiRect{0, 0, 10, 10}, nullptr)
{
    DTexture* n = GuiTexture("Gui\\Tactics\\EnemyShipList\\SortDirBtn");
    DTexture* h = GuiTexture("Gui\\Tactics\\EnemyShipList\\SortDirBtnHover");
    SetTextures(n, h, n, h, n);
    DTexture* up = GuiTexture("Gui\\Tactics\\arrowup");
    DTexture* down = GuiTexture("Gui\\Tactics\\arrowdown");
    for (int s = 0; s < StateCount; ++s) {
        mStates[s].mIcon = s == 1 || s == 3 ? up : down;
        mStates[s].mIconColour = 0xFFFFFFFF;
    }
    Tooltips(this, "tactt_esl_dir");
    const GuiPoint size = SizeOr(n, {16, 16});
    SetSize(size.X, size.Y);
    BuildQuads();
}

// Descending order counts as active. The constructor gives the button's states different arrows,
// so the direction shows through the state.
bool EnemySortDirButton::IsActive() { return HudState.ESLSortAsc == 0; }

void EnemySortDirButton::OnClick()
{
    // Any value other than 0 counts as ascending and is turned to 0.
    HudState.ESLSortAsc = HudState.ESLSortAsc ? 0 : 1;
    MarkDirty();
}

void EnemySortDirButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    // A script may turn the order round: the arrow follows.
    if (before)
        MarkDirty();
}

// ---- the panel ------------------------------------------------------------------------------------

EnemyShipList::EnemyShipList(GSTactical* screen)
    : GuiWidget("ESL", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    // The base constructor gets no parent, so the panel is attached to the screen's children here.
    if (screen)
        screen->mChildren->Attach(this);
    for (int i = 0; i < TextureCount; ++i)
        mTextures[i] = GuiTexture(ListTextures[i]);
    for (GuiQuads*& q : mMarginQuads)
        q = new GuiQuads(false, 4, GuiTriFan);
    mButtonsBkgQuad = new GuiQuads(false, 4, GuiTriFan);
    mSortBkgQuad = new GuiQuads(false, 4, GuiTriFan);
    mEndQuad = new GuiQuads(false, 4, GuiTriFan);
    mEndLine = new GuiQuads(false, 2, GuiLineList);
    mInfoButton = new EnemyListToggleButton(this, 1);
    mDevicesButton = new EnemyListToggleButton(this, 0);
    mDevicesButton->Close(false);  // until the mission lets the devices panel show
    mSortButton = new EnemySortButton(this);
    mSortDirButton = new EnemySortDirButton(this);
    // The scroll bar is made before the list, which is given it just below.
    mScrollBar = new GuiScrollBar(1, "ShipListSB", this, GuiRect{0, ListTop, 10, MinHeight}, nullptr);
    mScrollBar->SetMax(0);
    mList = new EnemyShipListBox(this, GuiRect{0, ListTop, 10, MinHeight});
    mList->SetScrollBar(mScrollBar);
    // Place moves the buttons, the scroll bar and the list, so it can run only when all of them
    // exist.
    Place(MinHeight);
}

// Only the quads are deleted here; the buttons, the scroll bar and the list were built with the
// panel as their parent.
EnemyShipList::~EnemyShipList()
{
    for (GuiQuads* q : mMarginQuads)
        delete q;
    delete mButtonsBkgQuad;
    delete mSortBkgQuad;
    delete mEndQuad;
    delete mEndLine;
}

// Lays out the panel for the given height at the right edge: on a screen 1024 wide it spans 844 to
// 1024. OnUpdate calls this in each second pass, so the rectangles of the panel, the bar and the
// list are set only when they differ.
void EnemyShipList::Place(float height)
{
    const float w = 180.0f;
    const float sw = float(mScreen ? mScreen->mWidth : 800);
    if (mRect.Left != sw - w || mRect.Top != 0 || mRect.Height() != height)
        SetRect({sw - w, 0, sw, height});
    mInfoButton->SetPosition({w - 95, 2});
    mDevicesButton->SetPosition({w - 178, 2});
    mSortButton->SetPosition({w - 147, 18});
    mSortDirButton->SetPosition({w - 173, 18});
    const float endHeight = GuiImageSize(mTextures[ShipListEndLeft]).Y;
    const float barWidth = GuiImageSize(GuiTexture("Gui\\SBRSlider")).X;
    const GuiRect bar{w - 3 - barWidth, ListTop, w, height - endHeight};
    if (mScrollBar->mRect.Left != bar.Left || mScrollBar->mRect.Bottom != bar.Bottom)
        mScrollBar->SetRect(bar);
    // The list ends 2 units left of the scroll bar, whose rectangle must therefore be set first.
    const GuiRect list{0, ListTop, mScrollBar->mRect.Left - 2, height - endHeight};
    if (mList->mRect.Right != list.Right || mList->mRect.Bottom != list.Bottom)
        mList->SetRect(list);
    // Taken after the list has its new rectangle; Refresh draws the end image and the closing line
    // at mFooterBottom.
    mListBottom = mList->mAbsRect.Bottom;
    mFooterBottom = mListBottom + endHeight;
}

// Gives the ship's launchers their squadron rows. With flying set, for a ship out of sight, only
// squadrons that are out count; otherwise each launcher the player's race has scanned does. The
// ship must be set in the row.
void EnemyShipList::AddSquadronRows(EnemyShipRow* row, bool flying)
{
    TShip* ship = row->mShip;
    TScene* scene = SceneOf(this);
    const int race = PlayerRace(scene);
    int count = 0;
    for (TDevice* d = ship->Devices.First; d; d = d->Next) {
        TWeapon* launcher = d->Category == DeviceWeapon ? AsLauncher(d) : nullptr;
        if (!launcher)
            continue;
        const bool wanted =
            flying ? IsSquadronOut(launcher) : race >= 0 && race < RaceCount && launcher->Scanned[race] != 0;
        // For a ship out of sight, a squadron that is no longer out loses its row. In the other
        // case an unwanted row is left alone.
        if (!wanted) {
            if (flying)
                mList->ForgetSquadron(launcher);
            continue;
        }
        // Counting starts at 1 because index 0 is the ship's own row in the sort.
        ++count;
        EnemyShipRow* squadron = mList->AcquireSquadronRow(ship, launcher);
        row->mSquadronCount = count;
        squadron->mSquadronIndex = count;
        squadron->SetParent(row);
    }
}

void EnemyShipList::AddDetectedShip(TShip* ship)
{
    EnemyShipRow* row = mList->AcquireShipRow(ship);
    // The count starts again from 0 on each run, so a ship that is a wreck or not identified ends
    // up with none.
    row->mSquadronCount = 0;
    row->mSquadronIndex = 0;
    if (UniverseState(ship) == BehaviourWreck)
        mList->ForgetSquadrons(ship);
    else if (ship->IsIdentifiedBy(PlayerRace(SceneOf(this))))
        AddSquadronRows(row, false);
}

// Brings the rows in line with the scene. The order matters: vanished objects go first so that no
// row refers to them, then rows are added, ships that no longer belong are reported, and parents
// are worked out. The sort comes last because it reads the parents and squadron indexes set before
// it.
void EnemyShipList::SyncRows()
{
    TScene* scene = SceneOf(this);
    if (!scene)
        return;
    mList->mHold.Follow(*mList);
    ForgetVanished();
    const int race = PlayerRace(scene);
    // Ships for this list: not on the player's side, no squadron craft, no asteroids, and not
    // marked -1 in Identified for the player's race.
    auto foreign = [&](const TShip* s) {
        return !mScreen->IsPlayerSide(s) && !IsSquadronCraft(s) && UniverseState(s) != BehaviourAsteroid &&
               !(race >= 0 && race < RaceCount && s->Identified[race] == -1);
    };
    // While the list is held, the marker of where the race last saw a ship stands in for the ship only
    // where the ship has no row of its own (one row per ship under the pointer): the ship may be seen
    // again before its marker goes (a ship that fires shows itself), and takes the marker's row.
    std::vector<std::pair<const TShip*, const TShip*>> markers;  // marker, ship
    if (mList->mHold.Held() && race >= 0 && race < RaceCount)
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            if (s->Ghosts[race])
                markers.emplace_back(s->Ghosts[race], s);
    auto standsInForAListedShip = [&](const TShip* s) {
        // A marker is passed over only if the ship it marks has a row at this moment; otherwise it
        // gets a row like any other ship.
        for (const auto& [marker, ship] : markers)
            if (marker == s && mList->FindShipRow(ship))
                return true;
        return false;
    };
    // This loop only adds or renews rows. A listed ship that fails one of the tests keeps its row
    // here and is dealt with further down or when the screen lets it go.
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (foreign(s) && s->IsDetectedBy(race) && Present(s) && !Docked(s) && !standsInForAListedShip(s))
            AddDetectedShip(s);
    for (void* item : PtrItems{scene->Gates}) {
        auto* gate = static_cast<TGate*>(item);
        // Only gates of these two kinds without a partner are listed.
        if ((gate->GateKind == GateKind::Universe || gate->GateKind == GateKind::Pipe) && !gate->Partner) {
            EnemyShipRow* row = mList->AcquireGateRow(gate);
            row->mSquadronCount = 0;
            row->mSquadronIndex = 0;
        }
    }
    // Ships reported below leave the scene's notice through the screen, which may change the list:
    // they are collected first.
    std::vector<TShip*> gone;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        // A ship out of sight stays listed, or is listed anew, as long as it has a squadron out,
        // and then with just its flying squadrons. Without one it is reported if it still has a
        // row.
        if (foreign(s) && !s->IsDetectedBy(race)) {
            if (HasSquadronOut(s)) {
                EnemyShipRow* row = mList->AcquireShipRow(s);
                AddSquadronRows(row, true);
            } else if (mList->FindShipRow(s)) {
                gone.push_back(s);
            }
        } else if (!mScreen->IsPlayerSide(s) && !IsSquadronCraft(s) && Docked(s) && mList->FindShipRow(s)) {
            gone.push_back(s);
        } else if (!mScreen->IsPlayerSide(s) && !IsSquadronCraft(s) && UniverseState(s) == BehaviourAsteroid &&
                   mList->FindShipRow(s)) {
            gone.push_back(s);
        } else if (mScreen->IsPlayerSide(s) && !IsSquadronCraft(s) && UniverseState(s) != BehaviourAsteroid &&
                   mList->FindShipRow(s)) {
            // A listed ship that is now on the player's side leaves the list.
            gone.push_back(s);
        }
    }
    // std::unique drops only neighbouring duplicates, so the pointers are sorted first; each ship
    // is then reported once.
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (TShip* s : gone)
        mScreen->OnShipRemoved(s);
    // Owner stations: a ship row hangs below the first row of its station's main ship.
    for (GuiListItem* i : mList->mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindShip) {
            // All counts are cleared in a pass of their own, because an owner may stand anywhere
            // in the list relative to its children. Squadron rows keep the parent AddSquadronRows
            // gave them.
            r->mChildCount = 0;
            r->mParent = nullptr;
        }
    }
    for (GuiListItem* i : mList->mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (!r->mShown || r->mKind != EnemyShipRow::KindShip || !r->mShip || !r->mShip->MainShip ||
            r->mShip->MainShip == r->mShip)
            continue;
        // If the main ship has no row, the ship stays at the top level.
        if (EnemyShipRow* owner = mList->FindShipRow(r->mShip->MainShip)) {
            r->SetParent(owner);
            ++owner->mChildCount;
        }
    }
    // The compare function takes just two rows, so the settings reach it through Sorting. Copying
    // them once keeps them the same for the whole sort.
    Sorting.Key = HudState.ESLSort;
    Sorting.Sign = HudState.ESLSortAsc ? 1 : -1;
    Sorting.Reference = HudState.CurrentShip;
    Sorting.Scene = scene;
    mList->mHold.Sort(*mList, EnemyShipRowCompare);
    // Cleared so that later calls of EnemyRelationRank do not use a scene that may have been
    // replaced.
    Sorting.Scene = nullptr;
    FollowRowUnderPointer();
}

void EnemyShipList::FollowRowUnderPointer()
{
    // The row under a resting pointer is what the pointer is on (and what its right click orders
    // against), also when the row's ship is seen again or lost from sight, or the row shows another
    // object (the ship in its marker's place): the pointer does not move, so nothing else tells.
    if (!mList->mHold.Held() || !mList->mHovered || !mScreen)
        return;
    auto* row = static_cast<EnemyShipRow*>(mList->mHovered);
    // A hidden row has no target, which leads to ClearHover below.
    cScriptObject* target = row->mShown ? row->HoverTarget() : nullptr;
    // OnMouseEnter is called by hand only when the target has changed, not on each update.
    if (target == HudState.Hovered)
        return;
    if (target)
        row->OnMouseEnter();
    else
        mScreen->ClearHover();
}

void EnemyShipList::CollapseAll()
{
    for (GuiListItem* i : mList->mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        // Rows without squadrons or child ships have nothing to fold and are passed over, as in
        // ExpandAll.
        if (r->mShown && r->mKind == EnemyShipRow::KindShip && (r->mSquadronCount > 0 || r->mChildCount > 0))
            r->Collapse();
    }
}

void EnemyShipList::ExpandAll()
{
    for (GuiListItem* i : mList->mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        if (r->mShown && r->mKind == EnemyShipRow::KindShip && (r->mSquadronCount > 0 || r->mChildCount > 0))
            r->Expand();
    }
}

// Takes out the rows whose object left the battle, using addresses alone until the object is found
// in the scene. Without a scene every filled row counts as gone.
void EnemyShipList::ForgetVanished()
{
    TScene* scene = SceneOf(this);
    for (GuiListItem* i : mList->mItems) {
        auto* r = static_cast<EnemyShipRow*>(i);
        // A vacant row's memory goes with its ship or launcher; otherwise a new object at the same
        // address could be given the old place.
        if (r->Vacant() && r->mPlaceOf && !StillThere(scene, r->mPlaceOf, r->mPlaceOfLauncher)) {
            r->mPlaceOf = nullptr;
            r->mPlaceOfLauncher = nullptr;
        }
        if (!r->mShown || r->Vacant())
            continue;
        bool gone = false;
        if (r->mKind == EnemyShipRow::KindGate) {
            gone = !scene || !scene->Gates.Contains(r->mGate);
        } else {
            const bool squadron = r->mKind == EnemyShipRow::KindSquadron;
            // A squadron row without a launcher is tested on its own, because StillThere takes a
            // null launcher to mean that only the ship matters.
            gone = (squadron && !r->mLauncher) || !StillThere(scene, r->mShip, squadron ? r->mLauncher : nullptr);
        }
        if (!gone)
            continue;
        // Each kind goes through its own Forget method: a squadron also lowers its parent's count,
        // and a ship takes its squadron rows along.
        if (r->mKind == EnemyShipRow::KindGate)
            mList->ForgetGate(r->mGate);
        else if (r->mKind == EnemyShipRow::KindSquadron)
            mList->ForgetSquadron(r->mLauncher);
        else
            mList->ForgetShip(r->mShip);
    }
}

void EnemyShipList::OnUpdate(float, bool before)
{
    // Rows whose ship, launcher or gate left the battle are taken out before any row looks at them
    // (the hold follows the pointer first: a row taken out under a resting pointer leaves its room).
    if (before) {
        mList->mHold.Follow(*mList);
        ForgetVanished();
        return;
    }
    TScene* scene = SceneOf(this);
    // The devices button is there only while the mission allows the devices panel, so this is
    // checked on each update.
    mDevicesButton->SetVisible(scene && scene->GUIEnable[7]);
    if (mDevicesButton->IsVisible())
        mDevicesButton->Open(false);
    else
        mDevicesButton->Close(false);
    SyncRows();
    // ContentHeight is asked only while the layout is full; otherwise the stored height is used.
    const float content = mList->mLayoutState == GuiList::LayoutFull ? mList->ContentHeight() : mList->mContentHeight;
    const float endHeight = GuiImageSize(mTextures[ShipListEndLeft]).Y;
    const float screenHeight = float(mScreen ? mScreen->mHeight : 600);
    float height = ListTop + endHeight + content;
    // The list leaves the lower 300 units of the screen free: at a height of 768 it ends at 468 at
    // most. The lower limit is applied last, so MinHeight wins on a very low screen.
    height = std::min(height, screenHeight - 300.0f);
    height = std::max(height, MinHeight);
    Place(height);
    mScrollBar->mButtonRate = 20.0f;
    MarkDirty();
}

// The quads are built from absolute coordinates, so they have to be rebuilt when the layout
// changes.
void EnemyShipList::Layout()
{
    GuiWidget::Layout();
    MarkDirty();
}

void EnemyShipList::Refresh()
{
    const GuiRect& r = mAbsRect;
    const float sh = float(mScreen ? mScreen->mHeight : 600);
    const GuiPoint top = GuiImageSize(mTextures[MarginTop]), tile = GuiImageSize(mTextures[MarginTile]),
                   bottom = GuiImageSize(mTextures[MarginBottom]);
    constexpr int mode = 0x41;
    if (mTextures[MarginTop])
        DrawImage(mMarginQuads[0], {r.Right - 13, r.Top + 20}, mTextures[MarginTop], 0xFFFFFFFF, mode);
    // The margin runs down the screen independently of the list's height. With a screen 768 high,
    // the panel at 0 and a bottom image 40 high, the tiles end at 548 and the bottom image starts
    // there.
    const float tileEnd = sh + r.Top - 180 - bottom.Y;
    // Tiles are drawn only if there is room below the top image; otherwise the quad is hidden so
    // that an earlier one does not stay on screen.
    if (mTextures[MarginTile] && tileEnd > r.Top + 20 + top.Y)
        DrawImageTileY(mMarginQuads[1], {r.Right - 3 - tile.X, r.Top + 20 + top.Y, r.Right - 3, tileEnd},
                       mTextures[MarginTile], 0xFFFFFFFF, mode);
    else
        mMarginQuads[1]->SetVisible(false);
    if (mTextures[MarginBottom])
        DrawImage(mMarginQuads[2], {r.Right - 3 - tile.X, tileEnd}, mTextures[MarginBottom], 0xFFFFFFFF, mode);
    const GuiPoint btns = GuiImageSize(mTextures[BtnsBkg]);
    if (mTextures[BtnsBkg])
        DrawImage(mButtonsBkgQuad, {r.Right - btns.X - 13, r.Top}, mTextures[BtnsBkg], 0xFFFFFFFF, mode);
    if (mTextures[SortBkg])
        DrawImage(mSortBkgQuad, {r.Right - btns.X - 13, r.Top + btns.Y}, mTextures[SortBkg], 0xFFFFFFFF, mode);
    const GuiPoint end = GuiImageSize(mTextures[ShipListEndLeft]);
    if (mTextures[ShipListEndLeft])
        DrawImage(mEndQuad, {r.Left, mFooterBottom - end.Y}, mTextures[ShipListEndLeft], 0xFFFFFFFF, mode);
    // The closing line starts where the end image stops and follows the footer that Place worked
    // out.
    const GuiPoint line[2] = {{r.Left + end.X, mFooterBottom}, {r.Right - 10, mFooterBottom}};
    mEndLine->SetPoints(line, 2, 0xFFAB8D6E, 0x42, GuiLineList);
    mDirty = 0;
}

void EnemyShipList::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // Drawn in this order, the end image and its line come last and lie over the backgrounds.
    for (GuiQuads* q :
         {mMarginQuads[0], mMarginQuads[1], mMarginQuads[2], mButtonsBkgQuad, mSortBkgQuad, mEndQuad, mEndLine})
        if (q->mVisible && q->mVertexCount > 0)
            q->Draw();
}

// The name is ignored: the anchor is the middle of the list's left edge, whichever row is meant.
void EnemyShipList::GetAnchor(const char*, GuiPoint& out)
{
    out = {mList->mAbsRect.Left, (mList->mAbsRect.Top + mList->mAbsRect.Bottom) / 2};
}
