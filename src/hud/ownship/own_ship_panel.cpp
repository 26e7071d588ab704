/*
 * Shows one ship, or several at once, in a panel on the bottom edge of the tactical screen, with a
 * header, launch permissions, behaviour orders and an energy section. SetShips fills mShips, lays
 * the panel out and opens it; the header, fire and behaviour sections and their buttons read the
 * ships through mPanel, so a ship that goes away has to leave through ForgetShip. LayoutPanel has
 * to follow any change of the ships or of mCompact, because the heights and the header's crew
 * slots come from there. In each frame the header and fire section compare live values with the
 * last ones seen and mark themselves dirty on a change; Refresh then rebuilds the quads and
 * DrawSelf draws them.
 */
#include "hud/ownship/own_ship_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/devices/device_button.h"
#include "hud/ownship/own_ship_panel_parts.h"
#include "hud/screen/gs_tactical.h"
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
#include "universe/campaign/npc.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace own_ship_parts {

DTexture* Tex(const char* name) { return GuiTexture((std::string("Gui\\Tactics\\OwnShipPanel\\") + name).c_str()); }
GuiPoint Size(const char* name) { return GuiImageSize(Tex(name)); }

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, so each char goes through unsigned char first. The
    // conversion works byte by byte.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

DTexture* RankIcon(int rank)
{
    char name[32];
    // The clamp keeps the name within the range of rank icons and well inside the buffer: rank 3
    // gives "Icons\rank_03", a negative rank gives "Icons\rank_00".
    std::snprintf(name, sizeof name, "Icons\\rank_%02i", std::clamp(rank, 0, MaxRank));
    return GuiTexture(name);
}

// Null when there is no ship, no universe ship behind it or no captain. The kind is checked before
// the cast because Captain is held as a plain UEntity.
UNpc* Captain(const TShip* ship)
{
    UEntity* c = ship && ship->UShipPtr ? ship->UShipPtr->Captain : nullptr;
    return c && c->IsKind(KindNpc) ? static_cast<UNpc*>(c) : nullptr;
}

// One key serves two texts: the caption is found under the key itself, the tooltip under the key
// with a leading "-", so "tactt_osp_switch" also looks up "-tactt_osp_switch".
void Button(GuiButton* b, const char* tooltip)
{
    b->mCaption.AssignCStr(TextTable.Find(tooltip));
    b->mTooltip = LookupText((std::string("-") + tooltip).c_str());
}

}  // namespace own_ship_parts

namespace {

// A text of the table used as a format with one number: only its first "%i" or "%d" takes the
// number ("%%" is a percent sign); any other conversion is shown as it stands, so that a translation
// cannot make the formatting read what is not there.
std::string FormatNumber(const char* format, int number)
{
    std::string out;
    bool used = false;
    // Example with the number 3: "Group %i" becomes "Group 3", and "%i of %i" becomes "3 of %i". A
    // lone "%" at the end is copied, since p[1] is then the terminating zero and matches nothing.
    // A null format gives an empty string.
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (!used && p[0] == '%' && (p[1] == 'i' || p[1] == 'd')) {
            out += std::to_string(number);
            used = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The shield's share of its full strength, 0 to 1, for the header's bar: an integrity of 150 out
// of 600 gives 0.25. A shield that is missing or not raised counts as 0, and one whose type gives
// no maximum counts as full, which also avoids dividing by zero.
float ShieldShare(const TShip* ship)
{
    if (!ship || !ship->ShieldDevice || !ship->ShieldRaised())
        return 0.0f;
    const UDeviceType* type = ship->ShieldDevice->Type();
    const float max = type ? type->Shield.MaxIntegrity : 0.0f;
    return max > 0.0f ? std::clamp(ship->ShieldDevice->Integrity / max, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

// ---- switch button -------------------------------------------------------------------------------------

SwitchButton::SwitchButton(OwnShipPanelHeader* header, OwnShipPanel* panel)
    : GuiButton("SwitchBtn", header, GuiRect{0, 0, 10, 10}, header), mPanel(panel)
{
    BuildQuads();
    const GuiPoint size = own_ship_parts::Size("switchbtnup");
    SetRect({0, 0, size.X, size.Y});
    own_ship_parts::Button(this, "tactt_osp_switch");
}

void SwitchButton::InitStates()
{
    ResetStates();
    mStates[1].mFrame = mStates[3].mFrame = own_ship_parts::Tex("switchbtnup");
    mStates[2].mFrame = mStates[4].mFrame = own_ship_parts::Tex("switchbtndown");
}

// Active stands for the full panel, not the compact one.
bool SwitchButton::IsActive() { return mPanel && !mPanel->mCompact; }

void SwitchButton::OnClick()
{
    // LayoutPanel has to follow at once: it opens or closes the energy and fire sections and moves
    // the behaviour section to fit the new mode. It also closes any open crew panels, through the
    // header's LayoutHeight.
    mPanel->mCompact = mPanel->mCompact ? 0 : 1;
    mPanel->LayoutPanel();
}

// ---- header ------------------------------------------------------------------------------------------------

OwnShipPanelHeader::OwnShipPanelHeader(OwnShipPanel* panel)
    : GuiWidget("Head", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mSwitchButton = new SwitchButton(this, panel);
    mNpcButton = new CrewFaceButton(this, panel);
    for (int i = 0; i < 6; ++i)
        mNpcPanels[i] = new NpcPanel(panel, panel->mScreen, i);
    mHullBar = new GuiHPBar(GuiRect{0, 0, 100, 10}, 1);
    // With a maximum of 1 both bars take plain shares from 0 to 1, as OnUpdate computes them.
    mHullBar->SetMax(1.0f);
    mShieldBar = new GuiHPBar(GuiRect{0, 0, 100, 10}, 3);
    mShieldBar->SetMax(1.0f);
    mLine = new GuiQuads(true, 2, GuiLineList);
    mClassIconQuads = new GuiQuads(true, 4, GuiTriFan);
    // Room for 32 characters at four vertices and six indices each (128 / 4 = 192 / 6 = 32), the
    // same 32 that Refresh passes to SetText. Change them together.
    mTitle = new GuiQuads(true, 128, 192, GuiTriList);
    mRankIconQuads = new GuiQuads(true, 4, GuiTriFan);
    mCrewStrip = new GuiQuads(true, 4, GuiTriFan);
}

OwnShipPanelHeader::~OwnShipPanelHeader()
{
    delete mHullBar;
    delete mShieldBar;
    delete mLine;
    delete mClassIconQuads;
    delete mTitle;
    delete mRankIconQuads;
    delete mCrewStrip;
    // The crew panels belong to the screen's widgets; the screen deletes them.
}

// Besides measuring, this reassigns the crew slots and reloads the icons for the ships now shown,
// so it has to run whenever mShips changes. The returned height starts with the switch button's
// height, because the frame begins below that button.
float OwnShipPanelHeader::LayoutHeight()
{
    mNeedsRefresh = 1;
    mNpcCount = 0;
    const float s = mSwitchButton->mRect.Height();
    float height = 0.0f;
    // All the panels are closed, not just the first mNpcCount, since the count has already been
    // reset and the previous crew may have used more of them.
    for (NpcPanel* p : mNpcPanels)
        p->Close(false);
    if (TShip* ship = mPanel->SingleShip()) {
        const UShipClass* cls = ship->Class();
        mClassIcon = cls ? cls->GUIIcon : nullptr;
        UNpc* captain = own_ship_parts::Captain(ship);
        mRankIcon = own_ship_parts::RankIcon(captain ? captain->Rank : 0);
        const float shield = ship->ShieldDevice ? mShieldBar->mRect.Height() + 2.0f : 0.0f;
        // The 22 is the fixed spacing that Refresh lays out: 17 from the frame's top to the icons,
        // 2 between the icons and the hull bar, and 3 left below the last bar. A shield adds its
        // bar and a gap of 2.
        mBarsBottom =
            mHullBar->mRect.Height() + std::max(GuiImageSize(mClassIcon).Y, GuiImageSize(mRankIcon).Y) + shield + 22.0f;
        height = s + mBarsBottom;
        // The crew: every member but the captain in the ship's order, the captain last (on top). There
        // are six panels: the first five members and the captain.
        EntityList crew;
        if (ship->UShipPtr)
            ship->UShipPtr->CollectChildrenOfKind(KindNpc, crew);
        // One slot is kept free for the captain, so the writes below stay within the six panels.
        // With a captain and seven others, five others and the captain are shown; without a
        // captain, the first six members.
        const int others = captain ? 5 : 6;
        for (UEntity* e : crew) {
            if (e == captain || mNpcCount >= others)
                continue;
            mNpcPanels[mNpcCount++]->SetNpc(static_cast<UNpc*>(e));
        }
        if (captain)
            mNpcPanels[mNpcCount++]->SetNpc(captain);
        mNpcButton->Open(false);
        mNpcButton->SetVisible(!(mPanel->mScreen && mPanel->mScreen->NetworkGame()));
        mNpcButton->UpdateFace();
    } else {
        // Without a single ship only the title strip remains, 14 high, and there is no crew face
        // to show.
        mBarsBottom = 14.0f;
        height = s + 14.0f;
        mNpcButton->Close(false);
    }
    mHeight = height;
    SetSize(162.0f, height);
    MarkDirty();
    return height;
}

// Opens the panels that LayoutHeight filled, after placing them for the current state of the
// device panel. That state is remembered so that OnUpdate can tell when the placing is out of
// date.
void OwnShipPanelHeader::ShowCrewPanels()
{
    if (mNpcCount == 0)
        return;
    for (int i = 0; i < mNpcCount; ++i) {
        mNpcPanels[i]->UpdatePosition();
        mNpcPanels[i]->Open(false);
    }
    mPanelOpenSeen = mPanel->DevicePanelOpen() ? 1 : 0;
}

void OwnShipPanelHeader::CloseCrewPanels()
{
    for (int i = 0; i < mNpcCount; ++i)
        mNpcPanels[i]->Close(false);
}

void OwnShipPanelHeader::OnUpdate(float, bool before)
{
    TShip* ship = mPanel->SingleShip();
    if (!before || !ship)
        return;
    // The crew panels open and close together, so the first one answers for all. When the device
    // panel has opened or closed since they were placed, they are closed and shown again, which
    // recomputes their positions and stores the new state.
    if (mNpcCount > 0 && mNpcPanels[0]->mOpenState != GuiClosed &&
        uint8_t(mPanel->DevicePanelOpen() ? 1 : 0) != mPanelOpenSeen) {
        CloseCrewPanels();
        ShowCrewPanels();
    }
    // Damage counts up from 0, so a Damage of 0.25 gives a hull share of 0.75. The comparison
    // below keeps the header from being rebuilt in frames where nothing has changed.
    const float hull = std::clamp(1.0f - ship->State.Damage, 0.0f, 1.0f);
    if (hull != mHull) {
        mHull = hull;
        mHullBar->SetValueAuto(hull);
        mNeedsRefresh = 1;
        MarkDirty();
    }
    if (ship->ShieldDevice) {
        const float shield = ShieldShare(ship);
        if (shield != mShield) {
            mShield = shield;
            mShieldBar->SetValue(shield, 0);
            mNeedsRefresh = 1;
            MarkDirty();
        }
    }
}

void OwnShipPanelHeader::Refresh()
{
    mDirty = 0;
    // Being marked dirty is not enough for a rebuild here: code that changes what the header shows
    // has to set mNeedsRefresh as well, as OnUpdate and LayoutHeight do.
    if (!mNeedsRefresh)
        return;
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right, B = mAbsRect.Bottom;
    // S is the height of the switch button, which sits above the frame; everything else in the
    // header is placed from T + S downwards.
    const float S = mSwitchButton->mRect.Height();
    DTexture* corner = own_ship_parts::Tex("panelbkgc");
    const GuiPoint c = GuiImageSize(corner), h = own_ship_parts::Size("panelbkgh"),
                   v = own_ship_parts::Size("panelbkgv"), in = own_ship_parts::Size("panelbkgi");
    DrawFrame(mFrame, {L, T + S, R, B}, {c.Y / 2, c.X / 2, c.Y / 2, c.X / 2}, corner, own_ship_parts::Tex("panelbkgh"),
              own_ship_parts::Tex("panelbkgv"), own_ship_parts::Tex("panelbkgi"), h.X, v.Y, in.X, in.Y, 0xFFFFFFFF, 65,
              0);
    std::string title;
    TShip* ship = mPanel->SingleShip();
    if (ship)
        title = ship->DisplayName() ? ship->DisplayName() : "";
    else if (mPanel->mGroupNumber != 0)
        title = FormatNumber(TextTable.Find("taccap_OSP_HdrGrp"), mPanel->mGroupNumber);
    else
        title = FormatNumber(TextTable.Find("taccap_OSP_HdrMulti"), int(mPanel->mShips.size()));
    if (const GuiFont* font = GuiDefaultFont())
        mTitle->SetText({std::floor(L + 4.0f), std::floor(T + S + (14.0f - float(font->LineHeight())) / 2.0f)},
                        own_ship_parts::Upper(title).c_str(), 0xCCFFFFFF, font, 32);
    const GuiPoint line[2] = {{L + 1.0f, T + S + 14.0f}, {R, T + S + 14.0f}};
    mLine->SetPoints(line, 2, 0xFF5C84AE, 66, GuiLineList);
    if (ship) {
        const GuiPoint ci = GuiImageSize(mClassIcon), ri = GuiImageSize(mRankIcon);
        if (mClassIcon)
            DrawImage(mClassIconQuads, {L + 4.0f, T + S + 17.0f}, mClassIcon, 0xFFFFFFFF, 71);
        if (mRankIcon)
            DrawImage(mRankIconQuads, {L + 4.0f + ci.X + 4.0f, T + S + 17.0f}, mRankIcon, 0xFFFFFFFF, 65);
        DTexture* npc = own_ship_parts::Tex("NPCIcon");
        const GuiPoint ni = GuiImageSize(npc);
        if (mNpcCount > 0 && npc)
            mCrewStrip->SetTiledQuad(
                {L + 128.0f, T + S + 2.0f, L + 128.0f + ni.X * float(mNpcCount), T + S + 2.0f + ni.Y}, 0xFFFFFFFF, npc,
                ni.X, ni.Y);
        else
            mCrewStrip->SetVisible(false);
        // The taller icon sets where the bars start, so neither icon overlaps them. LayoutHeight
        // reserves the height by the same sum, and the two have to stay in step.
        const float y = T + S + 17.0f + std::max(ci.Y, ri.Y) + 2.0f;
        mHullBar->SetRect({L + 4.0f, y, L + 124.0f, y + mHullBar->mRect.Height()});
        mHullBar->Refresh();
        if (ship->ShieldDevice) {
            const float ys = y + mHullBar->mRect.Height() + 2.0f;
            mShieldBar->SetRect({L + 4.0f, ys, L + 124.0f, ys + mShieldBar->mRect.Height()});
            mShieldBar->Refresh();
        }
    }
    mNeedsRefresh = 0;
}

void OwnShipPanelHeader::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame.Draw();
    mLine->Draw();
    mTitle->Draw();
    TShip* ship = mPanel->SingleShip();
    if (!ship)
        return;
    // The conditions from here on mirror those in Refresh. Quads skipped there still hold what an
    // earlier ship left in them, so drawing them regardless would show that ship's icon.
    if (mClassIcon)
        mClassIconQuads->Draw();
    if (mRankIcon)
        mRankIconQuads->Draw();
    if (mNpcCount > 0)
        mCrewStrip->Draw();
    mHullBar->Draw();
    if (ship->ShieldDevice)
        mShieldBar->Draw();
}

// ---- fire section ---------------------------------------------------------------------------------------------

namespace {
// Torpedoes: direct weapons that use up ammunition; missiles: area weapons that do.
bool CountsAs(const TDevice* d, bool torpedo)
{
    const UDeviceType* type = d ? d->Type() : nullptr;
    if (!type || d->Category != DeviceWeapon)
        return false;
    return type->RoundsFired() == (torpedo ? UDeviceType::Rounds::Torpedoes : UDeviceType::Rounds::Missiles);
}

// Looks at the kind of weapon, not at the rounds left, so a carrier that has run out still counts
// in the launch permission.
bool Carries(const TShip* ship, bool torpedo)
{
    for (const TDevice* d = ship ? ship->Devices.First : nullptr; d; d = d->Next)
        if (CountsAs(d, torpedo))
            return true;
    return false;
}
}  // namespace

LaunchButton::LaunchButton(FireSection* section, bool torpedo)
    : GuiButton(torpedo ? "TorpedoBtn" : "MissileBtn", section, GuiRect{0, 0, 10, 10}, section), mSection(section),
      mTorpedo(torpedo ? 1 : 0)
{
    // The GuiButton constructor cannot reach this class's InitStates, which also needs mTorpedo,
    // so the quads are built here. This has to come before the size is taken from the frame of
    // state 1.
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const float y = torpedo ? 5.0f : 21.0f;
    SetRect({107.0f, y, 107.0f + size.X, y + size.Y});
    own_ship_parts::Button(this, torpedo ? "tactt_osp_torp" : "tactt_osp_mis");
}

void LaunchButton::InitStates()
{
    ResetStates();
    const std::string x = mTorpedo ? "Torpedo" : "Missile";
    mStates[0].mFrame = own_ship_parts::Tex((x + "BtnDis").c_str());
    mStates[1].mFrame = own_ship_parts::Tex((x + "Btn").c_str());
    mStates[2].mFrame = mStates[4].mFrame = own_ship_parts::Tex((x + "BtnSel").c_str());
    mStates[3].mFrame = own_ship_parts::Tex((x + "BtnHover").c_str());
    const char* no = TextTable.Find("taccap_OSP_No");
    const char* yes = TextTable.Find("taccap_OSP_Yes");
    mStates[1].mCaption.AssignCStr(no);
    mStates[3].mCaption.AssignCStr(no);
    mStates[2].mCaption.AssignCStr(yes);
    mStates[4].mCaption.AssignCStr(yes);
}

// True, shown as "Yes", when the Forbid entry is set on each ship that has an AI unit and carries
// the weapon. One carrier without it gives "No", and so does a selection with no such ship.
bool LaunchButton::IsActive()
{
    // The permission of the shown ships that carry such weapons: a ship without them (an escort beside
    // the missile carrier) would otherwise show "No" for a carrier that may launch.
    const int index = mTorpedo ? 0 : 1;
    bool any = false;
    for (TShip* ship : mSection->mPanel->mShips) {
        if (!ship || !ship->AIUnit || !Carries(ship, mTorpedo != 0))
            continue;
        any = true;
        if (!ship->Forbid[index])
            return false;
    }
    return any;
}

void LaunchButton::OnClick()
{
    // The state is read once, before the loop, because each SetForbidFlag can change what IsActive
    // returns. Every ship gets the same new value, so a mixed selection, which shows "No", first
    // turns to "Yes" for all.
    const bool active = IsActive();
    const int index = mTorpedo ? 0 : 1;
    for (TShip* ship : mSection->mPanel->mShips)
        if (ship)
            ship->SetForbidFlag(index, !active, true);
}

FireSection::FireSection(OwnShipPanel* panel) : GuiWidget("Fire", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mTorpedoCaption = TextTable.Find("taccap_OSP_Torpedo");
    mMissileCaption = TextTable.Find("taccap_OSP_Missile");
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    for (GuiQuads*& q : mTexts)
        q = new GuiQuads(true, 64, 96, GuiTriList);
    const GuiPoint size = own_ship_parts::Size("torpedopanel");
    SetSize(size.X, size.Y);
    // The buttons place themselves at heights 5 and 21 in this section, level with the text rows
    // that Refresh sets at the same offsets.
    mTorpedoButton = new LaunchButton(this, true);
    mMissileButton = new LaunchButton(this, false);
}

FireSection::~FireSection()
{
    delete mBackground;
    for (GuiQuads* q : mTexts)
        delete q;
}

// Adds up the rounds over all the ships shown in every frame, but marks the section dirty only
// when a total changes. A button is hidden while its total is 0.
void FireSection::OnUpdate(float, bool before)
{
    if (!before)
        return;
    int torpedoes = 0, missiles = 0;
    for (TShip* ship : mPanel->mShips)
        for (TDevice* d = ship ? ship->Devices.First : nullptr; d; d = d->Next) {
            // A negative count is taken as 0 so that it cannot reduce the total of the other
            // launchers.
            const int count = d->UDev ? std::max(0, d->UDev->Count) : 0;
            if (CountsAs(d, true))
                torpedoes += count;
            else if (CountsAs(d, false))
                missiles += count;
        }
    if (torpedoes != mTorpedoCount || missiles != mMissileCount) {
        mTorpedoCount = torpedoes;
        mMissileCount = missiles;
        MarkDirty();
    }
    mTorpedoButton->SetVisible(mTorpedoCount > 0);
    mMissileButton->SetVisible(mMissileCount > 0);
}

void FireSection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, own_ship_parts::Tex("torpedopanel"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont()) {
        mTexts[0]->SetText({L + 4.0f, T + 5.0f}, mTorpedoCaption.c_str(), 0xCCFFFFFF, font, 16);
        mTexts[1]->SetTextCentred({L + 85.0f, T + 5.0f}, std::to_string(std::max(0, mTorpedoCount)).c_str(), 0xCCBAE0F9,
                                  font, 3);
        mTexts[2]->SetText({L + 4.0f, T + 21.0f}, mMissileCaption.c_str(), 0xCCFFFFFF, font, 16);
        mTexts[3]->SetTextCentred({L + 85.0f, T + 21.0f}, std::to_string(std::max(0, mMissileCount)).c_str(),
                                  0xCCBAE0F9, font, 3);
    }
    mDirty = 0;
}

void FireSection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
}

// ---- behaviour section ---------------------------------------------------------------------------------------

namespace {
// One behaviour button: the suffix of its widget name, its text key, the value compared with and
// written to PlayerCommandBehaviour, and the base name of its icon, whose selected form adds
// "Sel".
struct BehaviourSpec {
    const char* Name;
    const char* Tooltip;
    int Value;
    const char* Icon;
};
// The position in this table is the button's index, which also sets its place from left to right.
// Value is a separate field and starts at 1, so an index must not be used in its place.
const BehaviourSpec Behaviours[4] = {{"Aggressive", "tactt_osp_behaggr", 1, "BhvIcon_Aggressive"},
                                     {"Defensive", "tactt_osp_behdef", 2, "BhvIcon_Defensive"},
                                     {"Cautious", "tactt_osp_behcaut", 3, "BhvIcon_Cautious"},
                                     {"NoFire", "tactt_osp_behnof", 4, "BhvIcon_NoFire"}};
}  // namespace

BehaviourButton::BehaviourButton(BehaviourSection* section, int index)
    : GuiButton((std::string("Btn") + Behaviours[index].Name).c_str(), section, GuiRect{0, 0, 10, 10}, section),
      mSection(section), mIndex(index)
{
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    // The buttons stand 34 apart from 13 on: 13, 47, 81 and 115.
    const float x = 13.0f + 34.0f * float(index);
    SetRect({x, 20.0f, x + size.X, 20.0f + size.Y});
    own_ship_parts::Button(this, Behaviours[index].Tooltip);
}

void BehaviourButton::InitStates()
{
    ResetStates();
    DTexture* icon = own_ship_parts::Tex(Behaviours[mIndex].Icon);
    DTexture* active = own_ship_parts::Tex((std::string(Behaviours[mIndex].Icon) + "Sel").c_str());
    mStates[1].mFrame = own_ship_parts::Tex("BehavBtn");
    mStates[1].mIcon = icon;
    mStates[3].mFrame = own_ship_parts::Tex("BehavBtnHover");
    mStates[3].mIcon = active;
    mStates[2].mFrame = mStates[4].mFrame = own_ship_parts::Tex("BehavBtnSel");
    mStates[2].mIcon = mStates[4].mIcon = active;
}

bool BehaviourButton::IsActive()
{
    const std::vector<TShip*>& ships = mSection->mPanel->mShips;
    // Without this test the loop would pass over an empty selection and light all four buttons.
    if (ships.empty())
        return false;
    for (TShip* ship : ships)
        if (!ship || ship->PlayerCommandBehaviour != Behaviours[mIndex].Value)
            return false;
    return true;
}

void BehaviourButton::OnClick()
{
    // Only ships whose behaviour differs are set: a client sends each of them a request.
    const int32_t value = Behaviours[mIndex].Value;
    for (TShip* ship : mSection->mPanel->mShips)
        if (ship && ship->PlayerCommandBehaviour != value)
            ship->SetCommandBehaviour(value, true);
}

BehaviourSection::BehaviourSection(OwnShipPanel* panel)
    : GuiWidget("Behaviour", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mCaption = TextTable.Find("taccap_OSP_Behaviour");
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mCaptionQuads = new GuiQuads(true, 64, 96, GuiTriList);
    const GuiPoint size = own_ship_parts::Size("behaviourpanelbkg");
    SetSize(size.X, size.Y);
    for (int i = 0; i < 4; ++i)
        mButtons[i] = new BehaviourButton(this, i);
}

BehaviourSection::~BehaviourSection()
{
    delete mBackground;
    delete mCaptionQuads;
}

void BehaviourSection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, own_ship_parts::Tex("behaviourpanelbkg"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont())
        mCaptionQuads->SetText({L + 5.0f, T + 6.0f}, mCaption.c_str(), 0xCCFFFFFF, font, 16);
    mDirty = 0;
}

void BehaviourSection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mCaptionQuads->Draw();
}

// ---- the panel -------------------------------------------------------------------------------------------------

OwnShipPanel::OwnShipPanel(GSTactical* screen)
    : GuiWidget("OSP", nullptr,
                GuiRect{12, float(screen ? screen->mHeight : 600) - 100.0f, 174, float(screen ? screen->mHeight : 600)},
                screen),
      mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    mHeader = new OwnShipPanelHeader(this);
    mEnergy = new EnergySection(this);
    mFire = new FireSection(this);
    mBehaviour = new BehaviourSection(this);
}

bool OwnShipPanel::DevicePanelOpen() const { return HudState.OwnPanelState == 1 || HudState.OwnPanelState == 2; }

// Null entries are dropped; if nothing is left, the group number is cleared and the panel closes.
// The list passed in must not be mShips itself, because that is emptied before the list is read.
// The layout comes before Open so that the panel appears with its final size.
void OwnShipPanel::SetShips(const std::vector<TShip*>& ships, int groupNumber)
{
    mShips.clear();
    for (TShip* s : ships)
        if (s)
            mShips.push_back(s);
    if (mShips.empty()) {
        mGroupNumber = 0;
        Close(false);
        return;
    }
    mGroupNumber = groupNumber;
    LayoutPanel();
    Open(false);
}

void OwnShipPanel::SetShip(TShip* ship)
{
    std::vector<TShip*> list;
    if (ship)
        list.push_back(ship);
    SetShips(list, 0);
}

// Does nothing for a ship that is not shown. Otherwise the remaining ships are set again under the
// same group number, which redoes the layout and the crew slots; taking out the last ship closes
// the panel.
void OwnShipPanel::ForgetShip(const TShip* ship)
{
    const auto at = std::find(mShips.begin(), mShips.end(), ship);
    if (at == mShips.end())
        return;
    // SetShips clears mShips before reading its argument, so the remaining ships are handed over
    // in a separate list.
    std::vector<TShip*> rest = mShips;
    rest.erase(rest.begin() + (at - mShips.begin()));
    SetShips(rest, mGroupNumber);
}

// Stacks the sections from the top: header, energy, fire, behaviour. The compact form closes the
// middle two and moves the behaviour section up under the header. The header is measured first,
// since its LayoutHeight also sets the size read further down as head.
void OwnShipPanel::LayoutPanel()
{
    float h = mHeader->LayoutHeight();
    const float fire = mFire->mRect.Height();
    float energy = 0.0f;
    if (!mCompact) {
        energy = mEnergy->LayoutHeight();
        h += energy + fire;
    }
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const float behaviour = mBehaviour->mRect.Height();
    // The bottom edge stays on the screen's edge and the panel grows upwards: with a screen height
    // of 768, h at 200 and behaviour at 60, the top lies at 768 - 260 - 1 = 507.
    SetRect({mRect.Left, H - (h + behaviour) - 1.0f, mRect.Right, H});
    const float head = mHeader->mRect.Height();
    if (mCompact) {
        mEnergy->Close(false);
        mFire->Close(false);
        mBehaviour->SetPosition({0.0f, head});
    } else {
        mEnergy->Open(false);
        mEnergy->SetPosition({0.0f, head});
        mFire->Open(false);
        mFire->SetPosition({0.0f, head + energy});
        mBehaviour->SetPosition({0.0f, head + energy + fire});
    }
}

void OwnShipPanel::Close(bool animate)
{
    // The crew panels are widgets of the screen, so they have to be closed along with this panel
    // here.
    mHeader->CloseCrewPanels();
    GuiWidget::Close(animate);
}

void OwnShipPanel::OnUpdate(float, bool before)
{
    if (!before)
        return;
    // "guiEnable" code 14: the full panel may be shown.
    const TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    // Without a scene the full panel is allowed.
    const bool full = !scene || scene->GUIEnable[8] != 0;
    if (!full) {
        mHeader->mSwitchButton->Close(false);
        // The test limits the new layout to the frame in which the permission goes away. When it
        // comes back only the switch button reappears; the panel stays compact until the player
        // switches it.
        if (!mCompact) {
            mCompact = 1;
            LayoutPanel();
        }
    } else {
        mHeader->mSwitchButton->Open(false);
    }
}
