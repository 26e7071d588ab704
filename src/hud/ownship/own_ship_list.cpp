// The own ship list: its head and sort rows, the list box that keeps one reusable row per own ship
// and squadron, the synchronisation with the battle once a frame and the sort order of the rows.
#include "hud/ownship/own_ship_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "game/network/session_block.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

DTexture* Tex(const char* name) { return GuiTexture((std::string("Gui\\Tactics\\OwnShipList\\") + name).c_str()); }
GuiPoint Size(const char* name) { return GuiImageSize(Tex(name)); }

// Whether the ship is listed: present (not jumping out, not exploding: the screen let it go as its
// explosion began), not docked, no squadron craft and no wreck.
bool Listed(const TShip* ship)
{
    if (!ship->IsOperational() || ship->MarkedForDeletion || ship->State.Condition >= 2)
        return false;
    if (ship->IsDocked() || ship->CarrierShot)
        return false;
    // A ship without a UShipPtr cannot be recognised as a wreck and passes this test.
    return !(ship->UShipPtr && ship->UShipPtr->Behaviour == BehaviourWreck);
}

bool Wreck(const TShip* ship) { return ship->UShipPtr && ship->UShipPtr->Behaviour == BehaviourWreck; }

// The squadron launchers that a ship row lists: weapons of a launcher kind with ammunition.
bool ListsSquadron(TDevice* d)
{
    // AsWeapon is checked for null before the weapon is asked anything, so other devices simply
    // fail the test.
    TWeapon* w = d->AsWeapon();
    return d->Category == DeviceWeapon && w && w->IsLauncher() && w->GetAmmoCount() != 0;
}

float Distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

// ---- sort order ---------------------------------------------------------------------------------------------

int OwnShipCompareShips(TShip* a, TShip* b)
{
    // The result is meant for ascending order; OwnShipRowCompare negates it for descending order.
    const bool ascending = HudState.OSLSortAsc != 0;
    GSTactical* screen = TacticalScreen;
    if (screen && screen->NetworkGame() && a->NetPlayer != b->NetPlayer) {
        // This sign cancels the caller's negation, so the grouping by player is the same in both
        // directions: the local player's ships first, then ships without a player record, then the
        // other players by name. In descending order s is -1, the local player's ship returns 1
        // here, and the caller turns that back into -1.
        const int s = ascending ? 1 : -1;
        if (a->LocalPlayerShip)
            return -s;
        if (b->LocalPlayerShip)
            return s;
        if (!a->NetPlayer)
            return -s;
        if (!b->NetPlayer)
            return s;
        const int c = strcasecmp(static_cast<const PlayerSlot*>(a->NetPlayer)->Name,
                                 static_cast<const PlayerSlot*>(b->NetPlayer)->Name);
        return ((c > 0) - (c < 0)) * s;
    }
    const bool pa = a->IsPlayerRace(), pb = b->IsPlayerRace();
    // Unlike the network grouping this carries no sign, so descending order puts ships of the
    // player's race last.
    if (pa != pb)
        return pa ? -1 : 1;
    float va = 0.0f, vb = 0.0f;
    bool byKey = true;
    // A stored value outside 0 to 3 is pulled to the nearest end: 9 sorts by priority, like 3.
    switch (std::clamp(HudState.OSLSort, 0, 3)) {
    case 0:
        va = a->Radius();
        vb = b->Radius();
        break;
    case 1: {
        cScriptObject* target = HudState.Target;
        Vec3 reference{};
        if (TShip* ship = target ? target->AsShip() : nullptr)
            reference = ship->Position();
        else if (TGate* gate = target ? target->AsGate() : nullptr)
            reference = gate->Position();
        else
            byKey = false;
        if (byKey) {
            va = Distance(a->Position(), reference);
            vb = Distance(b->Position(), reference);
        }
        break;
    }
    case 2:
        // The key is what is left of the ship, so ascending order begins with the worst damaged:
        // damage 0.7 gives 0.3 and comes before damage 0.2 with 0.8.
        va = 1.0f - a->State.Damage;
        vb = 1.0f - b->State.Damage;
        break;
    default:
        va = float(a->Priority);
        vb = float(b->Priority);
        break;
    }
    if (byKey && va != vb)
        return va < vb ? -1 : 1;
    // Equal keys fall back to the name without regard to case; a missing name counts as empty.
    // Strcasecmp may return any size of number, so it is reduced to -1, 0 or 1.
    const int c = strcasecmp(a->DisplayName() ? a->DisplayName() : "", b->DisplayName() ? b->DisplayName() : "");
    return (c > 0) - (c < 0);
}

namespace {

// A row tree is at most three deep: a station, a ship of it, that ship's squadron.
constexpr int MaxRowDepth = 4;

// The rows from the row's top-level ancestor down to the row; their number.
int RowPath(OwnShipRow* row, OwnShipRow* path[MaxRowDepth])
{
    // Parents can only be followed upwards, so the path is collected from the row to its top and
    // then reversed. The depth limit also protects path and up from being overrun. For a squadron
    // of a ship at a station the result is station, ship, squadron.
    OwnShipRow* up[MaxRowDepth];
    int n = 0;
    for (OwnShipRow* r = row; r && n < MaxRowDepth; r = r->mParent)
        up[n++] = r;
    for (int i = 0; i < n; ++i)
        path[i] = up[n - 1 - i];
    return n;
}

}  // namespace

int OwnShipRowCompare(GuiListItem* ia, GuiListItem* ib)
{
    auto* a = static_cast<OwnShipRow*>(ia);
    auto* b = static_cast<OwnShipRow*>(ib);
    auto byAddress = [](const void* x, const void* y) { return x < y ? -1 : x > y ? 1 : 0; };
    // Rows waiting for reuse go behind the shown ones whatever the sort direction. The address
    // settles ties, so two different rows here never compare as equal.
    if (!a->mShown || !b->mShown) {
        if (a->mShown != b->mShown)
            return a->mShown ? -1 : 1;
        return byAddress(a, b);
    }
    if (!a->mShip || !b->mShip) {
        if ((a->mShip != nullptr) != (b->mShip != nullptr))
            return a->mShip ? -1 : 1;
        return byAddress(a, b);
    }
    // Rows are compared as a walk of the tree: through their top-level rows first, so that every row
    // lies below its ancestors and a tree keeps its place among the others (the order stays one order
    // whatever rows are compared).
    OwnShipRow *pa[MaxRowDepth], *pb[MaxRowDepth];
    const int na = RowPath(a, pa), nb = RowPath(b, pb);
    int i = 0;
    // Skips the ancestors both rows share; i then marks the first level at which the two branches
    // part.
    while (i < na && i < nb && pa[i] == pb[i])
        ++i;
    // One path is the beginning of the other, so one row is the ancestor and goes first. Comparing
    // a station with its ship gives na = 1, nb = 2, i = 1 and the result -1. Both ending together
    // means the same row.
    if (i == na || i == nb)
        return i == na ? (na == nb ? 0 : -1) : 1;
    OwnShipRow* x = pa[i];
    OwnShipRow* y = pb[i];
    // Below one parent: its ships (a station's) before its squadrons, squadrons by their number.
    if (x->mIsShip != y->mIsShip)
        return x->mIsShip ? -1 : 1;
    // Squadrons keep their number order in both directions, as the negation below applies to ships
    // only. Rows with the same ship or with none also end here, which keeps null out of
    // OwnShipCompareShips.
    if (!x->mIsShip || !x->mShip || !y->mShip || x->mShip == y->mShip)
        return x->mSquadronIndex != y->mSquadronIndex ? x->mSquadronIndex - y->mSquadronIndex : byAddress(x, y);
    const int c = OwnShipCompareShips(x->mShip, y->mShip);
    return HudState.OSLSortAsc ? c : -c;
}

// ---- list box ----------------------------------------------------------------------------------------------------

OwnShipListBox::OwnShipListBox(OwnShipList* owner, const GuiRect& rect)
    : GuiList("List", owner, rect, owner), mOwner(owner)
{
    mPassThrough = 1;
}

// Finds only shown rows, so a released row waiting for reuse is not returned. A null ship finds
// nothing.
OwnShipRow* OwnShipListBox::FindShipRow(const TShip* ship) const
{
    for (int i = 0; ship && i < Count(); ++i)
        if (OwnShipRow* r = Row(i); r->mShown && r->mIsShip && r->mShip == ship)
            return r;
    return nullptr;
}

// The test for null in the loop matters: without it a null launcher could match a squadron row
// that has lost its own.
OwnShipRow* OwnShipListBox::FindSquadronRow(const TDevice* launcher) const
{
    for (int i = 0; launcher && i < Count(); ++i)
        if (OwnShipRow* r = Row(i); r->mShown && !r->mIsShip && r->mLauncher == launcher)
            return r;
    return nullptr;
}

// Returns the ship's present row if there is one, else refills a released ship row, and creates a
// new row only when neither exists. Calling it each frame for the same ship therefore returns the
// same row.
OwnShipRow* OwnShipListBox::AcquireShipRow(TShip* ship)
{
    if (OwnShipRow* r = FindShipRow(ship))
        return r;
    for (int i = 0; i < Count(); ++i)
        if (OwnShipRow* r = Row(i); !r->mShown && r->mIsShip) {
            r->SetShip(ship);
            return r;
        }
    return new OwnShipRow(ship, mOwner);
}

// Works like AcquireShipRow for squadrons. Rows keep their kind: a released ship row is never
// refilled as a squadron or the other way round.
OwnShipRow* OwnShipListBox::AcquireSquadronRow(TShip* ship, TDevice* launcher)
{
    if (OwnShipRow* r = FindSquadronRow(launcher)) {
        // The launcher identifies the row, so the ship is written again in case it has changed.
        r->mShip = ship;
        return r;
    }
    for (int i = 0; i < Count(); ++i)
        if (OwnShipRow* r = Row(i); !r->mShown && !r->mIsShip) {
            r->SetSquadron(ship, launcher);
            return r;
        }
    return new OwnShipRow(ship, launcher, mOwner);
}

// Takes the row out of the hold before releasing it. The object is not deleted, so the two Acquire
// methods can fill it again.
void OwnShipListBox::TakeOut(OwnShipRow* row)
{
    mHold.Remove(*this, row);
    row->Release();
}

void OwnShipListBox::ShowRow(OwnShipRow* row)
{
    // While the pointer is on the list it is not scrolled, so the rows do not move away beneath
    // it.
    if (row && !RowHold::PointerOn(*this))
        ScrollIntoView(row);
}

void OwnShipListBox::ForgetShip(const TShip* ship)
{
    for (int i = 0; ship && i < Count(); ++i) {
        OwnShipRow* r = Row(i);
        // The kind of row is not tested, so the ship's squadron rows that carry the same mShip go
        // along with its own row.
        if (r->mShown && r->mShip == ship)
            TakeOut(r);
        // Rows hanging under the ship's row lose their parent.
        if (r->mParent && r->mParent->mShip == nullptr)
            r->mParent = nullptr;
    }
}

void OwnShipListBox::ForgetSquadron(const TDevice* launcher)
{
    if (OwnShipRow* r = FindSquadronRow(launcher)) {
        // The parent's count is lowered while the row is still in use, and never below 0.
        if (r->mParent && r->mParent->mCount > 0)
            --r->mParent->mCount;
        TakeOut(r);
    }
}

TShip* OwnShipListBox::FirstShip() const
{
    for (int i = 0; i < Count(); ++i)
        if (OwnShipRow* r = Row(i); r->mShown && r->mIsShip && r->mShip)
            return r->mShip;
    return nullptr;
}

void OwnShipListBox::CollapseAll()
{
    // Here mCount is the number of squadrons; the ships of a station are counted in mChildCount
    // and play no part in this test.
    for (int i = 0; i < Count(); ++i)
        if (OwnShipRow* r = Row(i); r->mShown && r->mIsShip && r->mCount > 0)
            r->Collapse();
}

void OwnShipListBox::ExpandAll()
{
    for (int i = 0; i < Count(); ++i)
        if (OwnShipRow* r = Row(i); r->mShown && r->mIsShip && r->mCount > 0)
            r->Expand();
}

// ---- buttons ------------------------------------------------------------------------------------------------------

OwnShipSortButton::OwnShipSortButton(OwnShipList* panel, const GuiRect& rect)
    : GuiClickable(0, "SortBtn", panel, rect, panel)
{
    mTextures[0] = Tex("sortbtnleft");
    mTextures[1] = Tex("sortbtntile");
    mTextures[2] = Tex("sortbtnright");
    mCaption = new GuiQuads(true, 256, 384, GuiTriList);
    mCaption->mMode = 0x45;
    SetCaptionAndTooltip(this, "tactt_own_shiplist_sort");
}

OwnShipSortButton::~OwnShipSortButton() { delete mCaption; }

void OwnShipSortButton::OnClick()
{
    // Steps through the four sort keys and returns to the first: 2 becomes 3 and 3 becomes 0. A
    // value out of range is clamped first, so 9 also leads to 0.
    HudState.OSLSort = (std::clamp(HudState.OSLSort, 0, 3) + 1) % 4;
    MarkDirty();
}

void OwnShipSortButton::OnUpdate(float dt, bool before)
{
    GuiClickable::OnUpdate(dt, before);
    // The caption is taken from HudState and not from the button, so it is rebuilt each frame to
    // catch a change made elsewhere.
    if (before)
        MarkDirty();
}

void OwnShipSortButton::Refresh()
{
    DrawFrameBuild(mQuads, mAbsRect, mTextures[0], mTextures[1], mTextures[2], 0xFFFFFFFF, 0x41, 0);
    if (const GuiFont* font = GuiDefaultFont()) {
        const char* caption = SortCaption(HudState.OSLSort);
        const float w = float(font->TextWidth(caption));
        // Centred and rounded down to a whole pixel: in a button 80 wide a caption 45 wide starts
        // 17 from a whole left edge, not 17.5.
        const float x = std::floor(mAbsRect.Left + (mAbsRect.Width() - w) / 2.0f);
        const float y = std::floor(mAbsRect.Top + (mAbsRect.Height() - float(font->LineHeight())) / 2.0f);
        mCaption->SetText({x, y}, caption, mVisualState == 3 ? 0xFFFFFFFF : 0xCCFFFFFF, font, 64);
        // Set again after SetText, so the caption has mode 0x45 whatever SetText leaves there.
        mCaption->mMode = 0x45;
    }
    mDirty = 0;
}

void OwnShipSortButton::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mQuads.Draw();
    mCaption->Draw();
}

OwnShipSortDirButton::OwnShipSortDirButton(OwnShipList* panel, const GuiRect& rect)
    : GuiButton("SortDirBtn", panel, rect, panel)
{
    BuildQuads();
    SetCaptionAndTooltip(this, "tactt_own_shiplist_dir");
}

void OwnShipSortDirButton::InitStates()
{
    ResetStates();
    mStates[1].mFrame = mStates[2].mFrame = Tex("sortdirbtn");
    mStates[3].mFrame = mStates[4].mFrame = Tex("sortdirbtnhov");
    // States 1 and 3 belong to the inactive button and 2 and 4 to the active one. Active means
    // descending, so the arrow points down then.
    mStates[1].mIcon = mStates[3].mIcon = GuiTexture("Gui\\Tactics\\arrowup");
    mStates[2].mIcon = mStates[4].mIcon = GuiTexture("Gui\\Tactics\\arrowdown");
}

void OwnShipSortDirButton::OnClick() { HudState.OSLSortAsc = HudState.OSLSortAsc ? 0 : 1; }

bool OwnShipSortDirButton::IsActive() { return HudState.OSLSortAsc == 0; }

void OwnShipSortDirButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    if (before)
        MarkDirty();
}

GroupButton::GroupButton(OwnShipList* panel, int index, const GuiRect& rect)
    : GuiButton(("GroupBtn" + std::to_string(index)).c_str(), panel, rect, panel), mPanel(panel), mIndex(index)
{
    BuildQuads();
    SetCaptionAndTooltip(this, "tactt_group_buttons");
}

void GroupButton::InitStates()
{
    ResetStates();
    mStates[1].mFrame = mStates[3].mFrame = Tex("groupbtn");
    mStates[2].mFrame = mStates[4].mFrame = Tex("groupbtnsel");
    // Groups count from 0 inside and from 1 on the button: index 0 shows "1".
    const std::string number = std::to_string(mIndex + 1);
    for (int s = 1; s < StateCount; ++s) {
        mStates[s].mCaption.AssignCStr(number.c_str());
        mStates[s].mCaptionColour = s == 1 ? 0xCCFFFFFF : 0xFFFFFFFF;
    }
}

void GroupButton::OnClick()
{
    // A group the scene does not have cannot be selected, so the click does nothing.
    if (mPanel && mPanel->mScreen && mPanel->mScreen->SceneGroup(mIndex))
        mPanel->mScreen->SelectGroup(mIndex);
}

// The group index alone is not enough, as it says nothing while another selection mode is in use.
bool GroupButton::IsActive() { return HudState.SelMode == SelGroup && HudState.SelGroupIndex == mIndex; }

void GroupButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    if (before)
        MarkDirty();
}

void GroupButton::CentreCaption(const String& caption, GuiPoint& out)
{
    // Without such a group the number is placed at a negative position, away from the button,
    // instead of being centred.
    if (!mPanel || !mPanel->mScreen || !mPanel->mScreen->SceneGroup(mIndex)) {
        out = {-100.0f, -100.0f};
        return;
    }
    GuiButton::CentreCaption(caption, out);
    out.X -= 3.0f;
    out.Y -= 1.0f;
}

// ---- the panel ------------------------------------------------------------------------------------------------------

OwnShipList::OwnShipList(GSTactical* screen)
    : GuiWidget("OSL", nullptr, GuiRect{0, 0, 180, float(screen ? screen->mHeight : 600) - 300.0f}, screen),
      mScreen(screen)
{
    mGroupCaption = TextTable.Find("taccap_GroupLbl");
    mGroupCaptionQuads = new GuiQuads(true, 256, 384, GuiTriList);
    const float W = mRect.Width();
    const GuiPoint groupLeft = Size("groupbkgleft"), groupRight = Size("groupbkgright"), groupBtn = Size("groupbtn");
    const GuiPoint sortTile = Size("sortbtntile"), sortLeft = Size("sortbkgleft"), sortRight = Size("sortbkgright");
    const GuiPoint dir = Size("sortdirbtn"), margin = Size("margintop"), end = Size("shiplistendright");
    for (int i = 0; i < 4; ++i) {
        // The four buttons are packed against the right end piece. If a button is 20 wide and the
        // end piece 6, they start at 94, 114, 134 and 154 in the width of 180.
        const float x = W - groupRight.X - 4.0f * groupBtn.X + float(i) * groupBtn.X;
        mGroupButtons[i] = new GroupButton(this, i, {x, 0.0f, x + groupBtn.X, groupBtn.Y});
    }
    // The sort button fills what is left between the margin and the direction button, which ends
    // at the right end piece.
    mSortButton = new OwnShipSortButton(
        this, {margin.X + sortLeft.X + 2.0f, groupLeft.Y, W - sortRight.X - dir.X, groupLeft.Y + sortTile.Y});
    mSortDirButton =
        new OwnShipSortDirButton(this, {W - sortRight.X - dir.X, groupLeft.Y, W - sortRight.X, groupLeft.Y + dir.Y});
    const float e = sortTile.Y + groupLeft.Y;
    // The scroll bar covers 2 to 12 and the list box starts at 14. Both begin 4 below the sort
    // row, the same 4 that FixedHeight adds.
    mScrollBar = new GuiScrollBar(0, "ShipListSB", this, {2.0f, e + 4.0f, 2.0f + 10.0f, mRect.Height()}, this);
    mScrollBar->SetMax(0.0f);
    // On a very low screen the lower edge could rise above the upper one; the maximum keeps the
    // height at 0 or more.
    mListBox = new OwnShipListBox(
        this, {mScrollBar->mRect.Right + 2.0f, e + 4.0f, W, std::max(e + 4.0f, mRect.Height() - end.Y)});
    mListBox->SetScrollBar(mScrollBar);
    mEndRect = {mListBox->mAbsRect.Left, mListBox->mAbsRect.Bottom, mAbsRect.Right, mListBox->mAbsRect.Bottom + end.Y};
    if (screen)
        screen->mChildren->Attach(this);
}

OwnShipList::~OwnShipList() { delete mGroupCaptionQuads; }

// The height of everything that does not scroll. OnUpdate adds it to the content to get the
// panel's height and subtracts it again for the list box, so a new fixed part must be counted
// here.
float OwnShipList::FixedHeight() const
{
    return Size("sortbtntile").Y + Size("groupbkgleft").Y + Size("shiplistendright").Y + 4.0f;
}

void OwnShipList::GetAnchor(const char*, GuiPoint& out)
{
    out = {mListBox->mAbsRect.Right, (mListBox->mAbsRect.Top + mListBox->mAbsRect.Bottom) * 0.5f};
}

TShip* OwnShipList::FindShipByNumber(int number) const
{
    for (int i = 0; i < mListBox->Count(); ++i)
        if (OwnShipRow* r = mListBox->Row(i); r->mShown && r->mIsShip && r->mShip && r->mShip->Index == number)
            return r->mShip;
    return nullptr;
}

// Walks the ship's devices and gives the launchers that qualify a row below the ship's row,
// numbered from 1 in device order. SyncRows sets mCount to 0 beforehand, so a ship without such
// launchers keeps 0.
void OwnShipList::AddSquadronRows(OwnShipRow* shipRow)
{
    TShip* ship = shipRow->mShip;
    int count = 0;
    for (TDevice* d = ship ? ship->Devices.First : nullptr; d; d = d->Next) {
        if (!ListsSquadron(d))
            continue;
        OwnShipRow* row = mListBox->AcquireSquadronRow(ship, d);
        ++count;
        // Written inside the loop, so the count already includes this row when InheritCollapse is
        // called.
        shipRow->mCount = count;
        // The collapsed state is taken over only when the row comes under a new parent. Doing it
        // each frame would overwrite the row's own state again and again.
        const bool newParent = row->mParent != shipRow;
        row->mParent = shipRow;
        row->mSquadronIndex = count;
        if (newParent)
            row->InheritCollapse();
    }
}

// Brings the rows in line with the scene in a fixed order: add or refresh rows, take out stale
// squadrons, remove ships that have left, rebuild the parents, sort. Sorting has to be last
// because the comparison follows mParent and reads mSquadronIndex.
void OwnShipList::SyncRows()
{
    TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    if (!scene)
        return;
    mListBox->mHold.Follow(*mListBox);
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        // Listed decides only who comes in. A ship that no longer passes is merely skipped here;
        // the loops further down and the Forget methods take rows out.
        if (!mScreen->IsPlayerSide(s) || !Listed(s))
            continue;
        OwnShipRow* row = mListBox->AcquireShipRow(s);
        row->mCount = 0;
        row->mSquadronIndex = 0;
        AddSquadronRows(row);
    }
    for (int i = 0; i < mListBox->Count(); ++i) {
        OwnShipRow* r = mListBox->Row(i);
        // A squadron row is stale when its launcher is gone or belongs to another ship than the
        // row says. Null is tested first, before the launcher's ship is read.
        if (r->mShown && !r->Vacant() && !r->mIsShip && (!r->mLauncher || r->mLauncher->Ship != r->mShip)) {
            if (r->mParent && r->mParent->mCount > 0)
                --r->mParent->mCount;
            mListBox->TakeOut(r);
        }
    }
    // Ships that docked, became wrecks or changed sides leave the list (and the HUD) at once. The
    // screen's removal may change the scene's list: the walk starts over after each removal.
    for (bool removed = true; removed;) {
        removed = false;
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
            // Ships without a row need no removal. This also ends the outer loop: a removed ship
            // loses its row and is passed over on the next walk.
            if (s->CarrierShot || !mListBox->FindShipRow(s))
                continue;
            const bool player = mScreen->IsPlayerSide(s);
            // A player's ship leaves only as a wreck or when docked, any other ship at once
            // because of its side.
            if ((player && (Wreck(s) || s->IsDocked())) || !player) {
                // The screen is told while the ship still has its row; the row goes afterwards.
                mScreen->OnShipRemoved(s);
                mListBox->ForgetShip(s);
                removed = true;
                break;
            }
        }
    }
    // Ship parents and child counts are rebuilt from nothing each frame. This clearing needs a
    // loop of its own: done together with the counting, it would wipe counts already made for a
    // station further down the list. Squadron rows keep the parent set by AddSquadronRows.
    for (int i = 0; i < mListBox->Count(); ++i) {
        OwnShipRow* r = mListBox->Row(i);
        if (r->mShown && r->mIsShip) {
            r->mChildCount = 0;
            r->mParent = nullptr;
        }
    }
    for (int i = 0; i < mListBox->Count(); ++i) {
        OwnShipRow* r = mListBox->Row(i);
        // A ship that names itself as MainShip is skipped, otherwise its row would become its own
        // parent.
        if (!r->mShown || !r->mIsShip || !r->mShip || !r->mShip->MainShip || r->mShip->MainShip == r->mShip)
            continue;
        // If the main ship has no shown row, the ship stays at the top level.
        if (OwnShipRow* parent = mListBox->FindShipRow(r->mShip->MainShip)) {
            r->mParent = parent;
            ++parent->mChildCount;
        }
    }
    mListBox->mHold.Sort(*mListBox, OwnShipRowCompare);
}

void OwnShipList::OnUpdate(float dt, bool before)
{
    if (before) {
        for (int i = 0; i < 4; ++i) {
            // A button is open only for a group that exists in the scene and has members, so empty
            // groups leave their place free.
            const bool shown = mScreen && mScreen->SceneGroup(i) && !HudState.Groups[i].Empty();
            if (shown)
                mGroupButtons[i]->Open(false);
            else
                mGroupButtons[i]->Close(false);
        }
        return;
    }
    // The rows are synchronised in the second call of the frame, and the sizes below are then
    // worked out from the new rows.
    SyncRows();
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const float content =
        mListBox->mLayoutState == GuiList::LayoutFull ? mListBox->ContentHeight() : mListBox->mContentHeight;
    const float fixed = FixedHeight();
    // The panel grows with its content up to 300 less than the screen, but never below 100. With a
    // screen of 768 the limit is 468: content 200 plus fixed parts 70 gives 270 and a list of 200,
    // while content 600 stops at 468 and has to scroll.
    const float height = std::max(100.0f, std::min(content + fixed, H - 300.0f));
    if (mRect.Height() != height)
        SetSize(mRect.Width(), height);
    const float listHeight = height - fixed;
    if (mListBox->mRect.Height() != listHeight) {
        // The box is resized first, because the end strip is placed from its new lower edge.
        mListBox->SetSize(mListBox->mRect.Width(), listHeight);
        const float endH = Size("shiplistendright").Y;
        mEndRect = {mListBox->mAbsRect.Left, mListBox->mAbsRect.Bottom, mAbsRect.Right,
                    mListBox->mAbsRect.Bottom + endH};
    }
    if (mScrollBar->mRect.Height() != listHeight)
        mScrollBar->SetSize(mScrollBar->mRect.Width(), listHeight);
    mListBox->mStep = 20.0f;
    MarkDirty();
}

void OwnShipList::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right;
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const GuiPoint margin = Size("margintop"), groupLeft = Size("groupbkgleft"), groupRight = Size("groupbkgright");
    const GuiPoint groupBtn = Size("groupbtn"), end = Size("shiplistendright");
    // The margin strip ends 37 above the bottom of the screen while something is selected and runs
    // 23 past it otherwise: 563 or 623 on a height of 600.
    BuildVerticalBar(mMarginQuads,
                     {L + 2.0f, T + 2.0f, L + 2.0f + margin.X, HudState.Selection.Empty() ? H + 23.0f : H - 37.0f},
                     Tex("margintop"), Tex("margintile"), Tex("marginbottom"), 0xFFFFFFFF, 0x41, 0);
    const float gx = L + margin.X + 2.0f;
    DrawFrameBuild(mGroupBarQuads, {gx, T, R - 4.0f * groupBtn.X, T + groupLeft.Y}, Tex("groupbkgleft"),
                   Tex("groupbkgtile"), Tex("groupbkgright"), 0xFFFFFFFF, 0x41, 0);
    (void)groupRight;
    if (const GuiFont* font = GuiDefaultFont())
        mGroupCaptionQuads->SetText(
            {L + margin.X + 6.0f, std::floor(T + (groupLeft.Y - float(font->LineHeight())) / 2.0f)},
            mGroupCaption.c_str(), 0xCCFFFFFF, font, 64);
    mGroupCaptionQuads->mMode = 0x45;
    // The quads are added on the first refresh only; later ones refill them by index, so the list
    // does not grow.
    if (mSortBarQuads.Count() < 2) {
        mSortBarQuads.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
        mSortBarQuads.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    }
    DrawImage(mSortBarQuads.At(0), {L + margin.X + 2.0f, T + groupLeft.Y}, Tex("sortbkgleft"), 0xFFFFFFFF, 0x41);
    DrawImage(mSortBarQuads.At(1), {R - Size("sortbkgright").X, T + groupLeft.Y}, Tex("sortbkgright"), 0xFFFFFFFF,
              0x41);
    if (mEndQuads.Count() < 2) {
        mEndQuads.AddQuads(nullptr, 0xFF5C84AE, 0x42, 2, GuiLineList);
        mEndQuads.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    }
    // The line reaches one pixel into the end picture, so no gap shows between them.
    const GuiPoint line[2] = {{L + margin.X + 4.0f, mEndRect.Top}, {R - end.X + 1.0f, mEndRect.Top}};
    mEndQuads.At(0)->SetPoints(line, 2, 0xFF5C84AE, 0x42, GuiLineList);
    DrawImage(mEndQuads.At(1), {R - end.X, mEndRect.Top}, Tex("shiplistendright"), 0xFFFFFFFF, 0x41);
    mDirty = 0;
}

// Draws the panel's own background and caption; the buttons, scroll bar and list box are widgets
// of their own.
void OwnShipList::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mMarginQuads.Draw();
    mGroupBarQuads.Draw();
    mGroupCaptionQuads->Draw();
    mSortBarQuads.Draw();
    mEndQuads.Draw();
}
