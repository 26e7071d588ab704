/*
 * Edits the teams of one game on copies: Start takes them from the screen's mWork, Confirm writes
 * them back and Cancel leaves mWork as it was. mTeam points at the copy on show, and the list rows
 * read and write through it, so SelectTeam sets it before the two lists are filled. Changing a
 * civilisation, a filter or a team throws the rows away and builds new ones from the copy, which
 * is why the copy and not the row holds the truth. Combo changes arrive through OnSelectorChanged,
 * while button and edit box events come through HandleNotify. mGuard is up while code sets a combo
 * itself, so that such a change isn't taken for the host's choice.
 */
#include "screens/multiplayer/games/ship_dev_type_popup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/network/game_definitions.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/input/gui_event.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/popups/gui_popup.h"
#include "script/text/text_table.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t PopupFrameLine = 0xFF5C84AE, PopupHighlight = 0xFF00B6ED;
constexpr uint32_t PopupKeyEnter = 13, PopupKeyEscape = 27;

// A ship type carries no civilisation of its own here; it is looked up through its class. Without
// a type, a universe or a class the answer is -1, which CivMatches accepts for every team.
int32_t ShipCivilization(const UShipType* type)
{
    UShipClass* c = type && TheUniverse ? TheUniverse->ShipClass(type->Class) : nullptr;
    return c ? c->Civilization : -1;
}

// -1 on either side is a wildcard, but 0 is an ordinary value: (-1, 3) and (2, 2) match, (0, 3)
// does not.
bool CivMatches(int32_t a, int32_t b) { return a == -1 || b == -1 || a == b; }

// A team tab ("TeamTabA", "TeamTabB"): down while its team is shown.
class PopupTeamTab : public GuiButton {
public:
    // The rectangle starts with no size, as only the top left corner is known here; InitStates
    // gives it the size of the normal picture.
    PopupTeamTab(ShipDevTypePopup* owner, int team, GuiPoint topLeft)
        : GuiButton(team == 1 ? "TeamTabA" : "TeamTabB", owner, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y}, owner),
          mOwner(owner), mTeam(team)
    { }
    void InitStates() override
    {
        ResetStates();
        const std::string base = mTeam == 1 ? "GUI\\MP\\GameOptions\\TabTeamA" : "GUI\\MP\\GameOptions\\TabTeamB";
        DTexture* normal = GuiTexture(base.c_str());
        DTexture* down = GuiTexture((base + "Sel").c_str());
        SetTextures(normal, GuiTexture((base + "Hov").c_str()), down, down, normal);
        SetCaption(TextTable.Get(mTeam == 1 ? "mpcap_lob_TeamA" : "mpcap_lob_TeamB"));
        const GuiPoint size = GuiImageSize(normal);
        // An image without a size leaves the rectangle as it is instead of collapsing it.
        if (size.X > 0 && size.Y > 0)
            SetSize(size.X, size.Y);
        mFont = MpSmallFont();
    }
    void CentreCaption(const String& caption, GuiPoint& out) override
    {
        // The base call fills in the position first; shifting before it would be overwritten.
        GuiButton::CentreCaption(caption, out);
        out.Y += 2;
    }
    // The tab keeps no state of its own but compares itself with the pop-up's team index, so both
    // tabs change together when SelectTeam sets it and marks them dirty.
    bool IsActive() override { return mOwner->mTeamIndex == mTeam; }
    void OnClick() override
    {
        // Pressing the tab of the team already on show does nothing; SelectTeam would needlessly
        // rebuild both lists and drop the selected row.
        if (mOwner->mTeamIndex != mTeam)
            mOwner->SelectTeam(mTeam);
    }
    ShipDevTypePopup* mOwner;
    int mTeam;
};

}  // namespace

// ---- ship type rows --------------------------------------------------------------------------------

ShipTypeItem::ShipTypeItem(ShipDevTypePopup* owner, int32_t type) : mOwner(owner), mType(type)
{
    // The owner's mTeam must already point at a team, since it is read below. An unknown type
    // still gives a usable row, with an empty name.
    const UShipType* t = TheUniverse ? TheUniverse->ShipType(type) : nullptr;
    mName = t ? t->Text : "";
    mText = NewFixedGlyphBatch(mName.size());
    mTick = new GuiQuads(false, 4, GuiTriFan);
    const TeamDesc* team = owner->mTeam;
    // The clamp keeps the search inside the array even when the stored count is negative or too
    // large. The result is a snapshot: later presses flip mInTeam here and change the team's array
    // through ToggleShipType, and the two must go together.
    mInTeam = std::find(team->ShipTypes, team->ShipTypes + std::clamp(team->ShipTypeCount, 0, MaxShipTypesPerTeam),
                        type) != team->ShipTypes + std::clamp(team->ShipTypeCount, 0, MaxShipTypesPerTeam);
    mTooltip.AssignCStr(TextTable.Get("mpgctt_shiptypes"));
}

ShipTypeItem::~ShipTypeItem()
{
    // The pop-up holds a bare pointer to the selected row, which would dangle once the list
    // deletes the row.
    if (mOwner && mOwner->mCurrentShip == this)
        mOwner->mCurrentShip = nullptr;
    delete mText;
    delete mTick;
}

// The last 6 are the gap below the row, which Refresh leaves out of the frame. A font height of 14
// gives max(20, 24) + 6 = 30, and one of 20 gives 26 + 6 = 32.
float ShipTypeItem::Height() { return std::max(FontHeight(MpSmallFont()) + 6, 24.0f) + 6; }

void ShipTypeItem::OnPress(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mOwner->ShipTypesEditable())
        return;
    // The first press on a row also selects it. Dropping the device selection means that Enter no
    // longer opens a count editor, and every ship row is redrawn so that the former one loses its
    // highlight.
    if (mOwner->mCurrentShip != this) {
        mOwner->mCurrentShip = this;
        mOwner->mSelectedDevice = nullptr;
        if (mList)
            for (int i = 0; i < mList->Count(); ++i)
                mList->Item(i)->Invalidate(false);
    }
    // Relies on OnMouseMove having found the pointer over the check box. Taking a type out is
    // possible even when the team is full; putting one in needs a free place, which is asked again
    // here because the hover state may be older than the last change.
    if (mCheckHovered && (mInTeam || mOwner->CanAddShipType())) {
        mInTeam = !mInTeam;
        mOwner->ToggleShipType(mType);
    }
}

void ShipTypeItem::OnDoubleClick(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mOwner->ShipTypesEditable())
        return;
    // Unlike a single press, a double click toggles from anywhere on the row, under the same limit
    // on adding.
    if (mInTeam || mOwner->CanAddShipType()) {
        mInTeam = !mInTeam;
        mOwner->ToggleShipType(mType);
    }
}

void ShipTypeItem::OnMouseMove(GuiPoint p, int)
{
    // The box lights up only when a press on it would change something: in a full team the rows
    // not yet chosen stay dark, while the chosen ones can still be taken out.
    const bool over =
        mOwner->ShipTypesEditable() && RectContains(CheckArea(), p) && (mInTeam || mOwner->CanAddShipType());
    if (over != mCheckHovered) {
        mCheckHovered = over;
        Invalidate(false);
    }
}

void ShipTypeItem::OnMouseLeave()
{
    // OnPress trusts this flag, so it must not outlive the pointer's stay on the row.
    mCheckHovered = false;
    Invalidate(false);
}

void ShipTypeItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const bool current = mOwner->mCurrentShip == this;
    // The bottom is pulled up by the same 6 that Height adds as a gap.
    mBack.Set({r.Left, r.Top, r.Right, r.Bottom - 6}, current ? PopupHighlight : PopupFrameLine, 0x40000000);
    mText->SetTextLeftMiddle({r.Left + 8, r.Top + (r.Height() - 6) / 2}, mName.c_str(),
                             current ? 0xFFFFFFFF : 0xCCFFFFFF, MpSmallFont());
    const GuiRect check = CheckArea();
    mCheck.Set(check, mCheckHovered ? PopupHighlight : PopupFrameLine, mCheckHovered ? 0x805C84AE : 0);
    DrawImageCentered(mTick, {(check.Left + check.Right) / 2, (check.Top + check.Bottom) / 2},
                      GuiTexture(mInTeam ? "Gui\\IconSucc" : "Gui\\IconFail"), mInTeam ? 0xFF2A9518 : 0xFFF60000, 0x45);
}

void ShipTypeItem::Draw()
{
    if (mDirty)
        Refresh();
    mBack.Draw();
    mText->Draw();
    mCheck.Draw();
    mTick->Draw();
}

// ---- device type rows ------------------------------------------------------------------------------

DeviceTypeItem::DeviceTypeItem(ShipDevTypePopup* owner, int32_t type) : mOwner(owner), mType(type)
{
    UDeviceType* t = TheUniverse ? TheUniverse->DeviceType(type) : nullptr;
    mName = t ? t->Text : "";
    // A type outside the stock array shows 0, and SetCount keeps the same bounds when it writes.
    mCount = type >= 0 && type < DeviceTypeSlots ? owner->mTeam->DevTypeStock[type] : 0;
    mTexts[0] = NewFixedGlyphBatch(mName.size());
    // Twelve glyphs hold any int in decimal, the longest being 11 characters with its sign.
    mTexts[1] = NewFixedGlyphBatch(12);
    for (GuiQuads*& q : mArrows)
        q = new GuiQuads(false, 4, GuiTriFan);
    mTooltip.AssignCStr(TextTable.Get("mpgctt_devtypes"));
}

DeviceTypeItem::~DeviceTypeItem()
{
    if (mOwner && mOwner->mSelectedDevice == this)
        mOwner->mSelectedDevice = nullptr;
    for (GuiQuads* q : mTexts)
        delete q;
    for (GuiQuads* q : mArrows)
        delete q;
}

// Writes the count straight into the team's copy, so a rebuilt row finds it again. No limit is
// applied here; that is left to the callers. The list isn't filtered again, so a row whose count
// drops to 0 stays in view under the "selected" filter until the next FillDeviceList.
void DeviceTypeItem::SetCount(int count)
{
    mCount = count;
    if (mType >= 0 && mType < DeviceTypeSlots)
        mOwner->mTeam->DevTypeStock[mType] = count;
    Invalidate(false);
}

void DeviceTypeItem::OnPress(uint32_t button, int modifiers)
{
    // Both mouse buttons work alike on the arrows: the arrow hit decides the direction, not the
    // button.
    if ((button != GuiButtonLeft && button != GuiButtonRight) || !mOwner->DevicesEditable())
        return;
    const int step = (modifiers & 8) ? 5 : 1;
    mOwner->mSelectedDevice = this;
    const GuiPoint p = mLastPoint;
    // With a step of 5, 997 becomes 999 and not 1002, and on the down arrow 3 becomes 0. The test
    // for less than 999 also protects a larger typed count: pressing up on 5000 leaves it alone,
    // where the min would cut it to 999.
    if (RectContains(UpArrow(), p) && mCount < 999)
        SetCount(std::min(999, mCount + step));
    else if (RectContains(DownArrow(), p))
        SetCount(std::max(0, mCount - step));
    if (mList)
        for (int i = 0; i < mList->Count(); ++i)
            mList->Item(i)->Invalidate(false);
}

void DeviceTypeItem::OnDoubleClick(uint32_t button, int modifiers)
{
    if (!mOwner->DevicesEditable())
        return;
    const int step = (modifiers & 8) ? 5 : 1;
    const GuiPoint p = mLastPoint;
    // On an arrow the second click of a quick pair counts as one more press, so fast clicking
    // keeps stepping.
    if (RectContains(UpArrow(), p) || RectContains(DownArrow(), p)) {
        OnPress(button, modifiers);
        return;
    }
    const bool overCount = RectContains(CountBox(), p);
    // Away from the arrows, the right button subtracts and the left one adds, except on the count
    // box, where the left button opens the editor and the right one does nothing.
    if (button == GuiButtonRight) {
        if (!overCount)
            SetCount(std::max(0, mCount - step));
    } else if (button == GuiButtonLeft) {
        // HandleKey sets mEditRequested to ask for the editor without the pointer being on the
        // count box. It is cleared before use so that the next real double click is judged by its
        // position again.
        if (overCount || mEditRequested) {
            mEditRequested = false;
            mOwner->OpenCountEditor(this);
        } else {
            SetCount(std::min(999, mCount + step));
        }
    }
}

void DeviceTypeItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const bool selected = mOwner->mSelectedDevice == this;
    mTexts[0]->SetTextLeftMiddle({r.Left + 4, r.Top + 10}, mName.c_str(), 0xCCFFFFFF, MpSmallFont());
    const GuiRect box = CountBox();
    mBox.Set(box, selected ? PopupHighlight : PopupFrameLine, selected ? 0x590086B4 : 0x40000000);
    char count[16];
    std::snprintf(count, sizeof count, "%i", mCount);
    mTexts[1]->SetTextCentred({(box.Left + box.Right) / 2, box.Top + 1}, count, 0xFFFFFFFF, MpSmallFont());
    // An arrow is drawn at half opacity when pressing it would change nothing: up from 999, down
    // at 0.
    DrawImageCentered(mArrows[0], {(UpArrow().Left + UpArrow().Right) / 2, r.Top + 10},
                      GuiTexture("GUI\\MP\\GameOptions\\ArrowUp"), mCount < 999 ? 0xFFFFFFFF : 0x80FFFFFF, 0x45);
    DrawImageCentered(mArrows[1], {(DownArrow().Left + DownArrow().Right) / 2, r.Top + 10},
                      GuiTexture("GUI\\MP\\GameOptions\\ArrowDown"), mCount > 0 ? 0xFFFFFFFF : 0x80FFFFFF, 0x45);
}

void DeviceTypeItem::Draw()
{
    if (mDirty)
        Refresh();
    mTexts[0]->Draw();
    mBox.Draw();
    mTexts[1]->Draw();
    for (GuiQuads* q : mArrows)
        q->Draw();
}

// ---- the pop-up ------------------------------------------------------------------------------------

ShipDevTypePopup::ShipDevTypePopup(GSMP_Games* owner, const GuiRect& rect)
    : GuiWidget("ShipDevPopup", nullptr, rect, owner), mOwner(owner)
{
    if (owner)
        owner->mChildren->Attach(this);
    const float w = rect.Width(), h = rect.Height();
    // Ships take the left half and devices the right, each with 16 of margin and a scroll bar 16
    // wide. A width of 800 gives half = 400: the ship list spans 16 to 364 with its bar at 368 to
    // 384, the device list 416 to 764 with its bar at 768 to 784.
    const float half = std::floor(w / 2);
    mTabs[0] = new PopupTeamTab(this, 1, {16, 8});
    mTabs[1] = new PopupTeamTab(this, 2, {16 + 110, 8});
    SetCaptionAndTooltip(mTabs[0], "mplobby_cfgteama");
    SetCaptionAndTooltip(mTabs[1], "mplobby_cfgteamb");
    for (GuiButton* t : mTabs)
        t->BuildQuads();
    const float rowTop = 44;
    mCivilization = new GuiCombo(owner, {16, rowTop, half - 16, rowTop + 18}, 160,
                                 TextTable.Get("mpcap_go_Civilization"), false, this);
    mFilter = new GuiCombo(owner, {half + 16, rowTop, w - 16, rowTop + 18}, 160, TextTable.Get("mpcap_go_CivFilter"),
                           false, this);
    SetCaptionAndTooltip(mCivilization, "mpgctt_civil");
    SetCaptionAndTooltip(mFilter, "mpgctt_filter");
    // Both combos get one entry for each civilisation, in the vector's order, because
    // SetCivilization and SetCivFilter use the chosen index directly on that vector. A nameless
    // civilisation is therefore added with an empty caption instead of being skipped, which would
    // shift the ones after it.
    for (int32_t civ : GSMP_Games::Civilizations) {
        const char* name = civ < 0 ? TextTable.Get("mpcap_go_CivAny")
                           : TheUniverse && TheUniverse->Civilizations[civ].Text[0]
                               ? TheUniverse->Civilizations[civ].Text
                               : "";
        mCivilization->AddItem(name);
        mFilter->AddItem(name);
    }
    const float listTop = rowTop + 60, listBottom = h - 90;
    mShips = new GuiList("lstShips", this, {16, listTop, half - 36, listBottom}, this);
    mShipsBar = new GuiScrollBar(2, "sbShips", this, {half - 32, listTop, half - 16, listBottom}, mShips);
    mShips->SetScrollBar(mShipsBar);
    mDevices = new GuiList("lstDevices", this, {half + 16, listTop, w - 36, listBottom}, this);
    mDevicesBar = new GuiScrollBar(2, "sbDevices", this, {w - 32, listTop, w - 16, listBottom}, mDevices);
    mDevices->SetScrollBar(mDevicesBar);
    for (GuiList* l : {mShips, mDevices})
        l->mMultiSelect = 0;
    auto show = [&](float left, float right, const char* tooltip) {
        auto* c = new GuiCombo(owner, {left, listBottom + 6, right, listBottom + 24}, 120,
                               TextTable.Get("mpcap_go_ShowFilterCap"), false, this);
        // The order is fixed by the fill methods, which compare the index: 0 shows everything, 1
        // only what the team has, 2 only what it lacks.
        for (const char* e : {"mpcap_go_ShowFilter_All", "mpcap_go_ShowFilter_Sel", "mpcap_go_ShowFilter_Unsel"})
            c->AddItem(TextTable.Get(e));
        SetCaptionAndTooltip(c, tooltip);
        return c;
    };
    mShipShowCombo = show(16, half - 16, "mpgctt_showst");
    mDeviceShowCombo = show(half + 16, w - 16, "mpgctt_showdt");
    // The numbers are a placeholder; FillShipList puts in the real count.
    mSelection = new GuiLabel(this, "SELECTED: {1}5{0}/{1}8", MpSmallFont(), {16, listBottom + 30}, 0xFFFFFFFF, false);
    const uint32_t colours[2] = {0xFFFFFFFF, 0xFF80C0FF};
    mSelection->SetColours(colours, 2);
    SetCaptionAndTooltip(mSelection, "mpgctt_selected");
    GuiEditParams params = GuiDefaultEditParams;
    params.mFont = MpSmallFont();
    // Nine digits give at most 999999999, which fits a 32-bit int.
    params.mMaxLength = 9;
    mCountEditor = new GuiEditBox(params, "edDevCnt", this, {0, 0, 10, 10}, this);
    mCountEditor->mCharSet.SetType(6);
    const uint8_t keys[2] = {uint8_t(PopupKeyEnter), uint8_t(PopupKeyEscape)};
    // Enter and Escape typed in the box come back as GuiEv_EditKey, from which HandleNotify
    // applies or drops the number.
    mCountEditor->SetNotifyKeys(keys, 2);
    ShowWidget(mCountEditor, false);
    mBar = new OkCancelBar(owner, this, {0, 0});
    mBar->mOwner = this;
    // Placed only now, since the bar's own size is needed to set it against the bottom right
    // corner.
    mBar->SetPosition({w - mBar->mRect.Width() - 16, h - mBar->mRect.Height() - 8});
    for (GuiQuads*& q : mTitles)
        q = NewFixedGlyphBatch(64);
    Close(false);
}

ShipDevTypePopup::~ShipDevTypePopup()
{
    // The rows forget the selection as they go: they go while the pop-up is whole.
    mShips->Clear();
    mDevices->Clear();
    for (GuiQuads* q : mTitles)
        delete q;
}

// The host may open the pop-up for a game that locks these options; the rows then show the values
// but ignore presses.
bool ShipDevTypePopup::ShipTypesEditable() const { return mOwner && mOwner->Editable(starred::ShipTypes); }
bool ShipDevTypePopup::DevicesEditable() const { return mOwner && mOwner->Editable(starred::DevTypeStock); }

void ShipDevTypePopup::Start()
{
    if (!mOwner)
        return;
    mOwner->ShowButton(0, false);
    const GameDesc& work = mOwner->mWork;
    // A second team whose Number is 0 isn't in the game. The tabs are then hidden, and with
    // mTeamCount at 1 Confirm leaves that entry untouched.
    if (work.Teams[2].Number != 0) {
        mTeamCount = 2;
        mTeamB = work.Teams[2];
        for (GuiButton* t : mTabs)
            ShowWidget(t, true);
    } else {
        mTeamCount = 1;
        for (GuiButton* t : mTabs)
            ShowWidget(t, false);
    }
    mGuard = true;
    mTeamA = work.Teams[1];
    mTeamIndex = 1;
    const auto& civs = GSMP_Games::Civilizations;
    // A civilisation that isn't among the choices becomes 0, so that the combo has an entry to
    // show. The second team gets the same treatment in SelectTeam, and so only once its tab is
    // opened.
    if (std::find(civs.begin(), civs.end(), mTeamA.Civilization) == civs.end())
        mTeamA.Civilization = 0;
    mCivFilter = -1;
    mFilter->SetSelected(0);
    mCivilization->SetVisible(mOwner->Editable(starred::Civilization));
    // Locked options start on 1, showing just what the game contains; editable ones start on 0,
    // with everything there is to choose from.
    mShipShow = ShipTypesEditable() ? 0 : 1;
    mDeviceShow = DevicesEditable() ? 0 : 1;
    mShipShowCombo->SetSelected(mShipShow);
    mDeviceShowCombo->SetSelected(mDeviceShow);
    // Lowered before SelectTeam, which raises and lowers the guard itself. The guard is a plain
    // flag and doesn't nest: after SelectTeam it is down, whatever it was before.
    mGuard = false;
    SelectTeam(1);
    MarkDirty();
}

void ShipDevTypePopup::SelectTeam(int team)
{
    mGuard = true;
    // Asking for team 2 in a game with one team falls back to team 1, so mTeam can't point at a
    // copy that Start didn't fill.
    mTeamIndex = team == 2 && mTeamCount == 2 ? 2 : 1;
    mTeam = mTeamIndex == 2 ? &mTeamB : &mTeamA;
    mCurrentShip = nullptr;
    mSelectedDevice = nullptr;
    const auto& civs = GSMP_Games::Civilizations;
    auto it = std::find(civs.begin(), civs.end(), mTeam->Civilization);
    if (it == civs.end()) {
        mTeam->Civilization = 0;
        it = std::find(civs.begin(), civs.end(), 0);
    }
    // Without the guard, a change reported from here could reach SetCivilization, which empties
    // the team's ship types and stock.
    mCivilization->SetSelected(int(it - civs.begin()));
    // Narrowing by civilisation makes sense only for a team open to all of them.
    mFilter->SetVisible(mTeam->Civilization == -1);
    FillShipList();
    FillDeviceList();
    for (GuiButton* t : mTabs)
        t->MarkDirty();
    mGuard = false;
}

void ShipDevTypePopup::SetCivilization(int choice)
{
    const auto& civs = GSMP_Games::Civilizations;
    if (mGuard || choice < 0 || size_t(choice) >= civs.size())
        return;
    // Choosing a civilisation starts the team afresh: the ship types and stock picked for the
    // former one may not belong to the new one, so both are emptied.
    mTeam->Civilization = civs[size_t(choice)];
    mTeam->ShipTypeCount = 0;
    std::fill(std::begin(mTeam->ShipTypes), std::end(mTeam->ShipTypes), 0);
    std::fill(std::begin(mTeam->DevTypeStock), std::end(mTeam->DevTypeStock), 0);
    mShipShow = mDeviceShow = 0;
    // A filter left over from "any" would hide everything. With the team on 2 and the filter on 3,
    // types of 2 fail the filter and types of 3 fail the team, so the lists would be empty.
    if (mTeam->Civilization != -1 && mCivFilter != -1) {
        mGuard = true;
        mFilter->SetSelected(0);
        mGuard = false;
        mCivFilter = -1;
    }
    mFilter->SetVisible(mTeam->Civilization == -1);
    FillShipList();
    FillDeviceList();
}

void ShipDevTypePopup::SetCivFilter(int choice)
{
    const auto& civs = GSMP_Games::Civilizations;
    if (mGuard || choice < 0 || size_t(choice) >= civs.size())
        return;
    // Changes only what is listed; the team's choices stay as they are.
    mCivFilter = civs[size_t(choice)];
    FillShipList();
    FillDeviceList();
}

void ShipDevTypePopup::FillShipList()
{
    // Deletes the old rows, so pointers to ship rows taken earlier are invalid after this call.
    mShips->Clear();
    mCurrentShip = nullptr;
    const int count = std::clamp(mTeam->ShipTypeCount, 0, MaxShipTypesPerTeam);
    for (int32_t id = 0; id < ShipTypeCount && TheUniverse; ++id) {
        const UShipType* type = TheUniverse->ShipType(id);
        if (!type || !type->Defined())
            continue;
        // Every type the game offers is listed, whatever its own flags say: the selection counts it,
        // so the host must see it to take it out.
        const bool inTeam = std::find(mTeam->ShipTypes, mTeam->ShipTypes + count, id) != mTeam->ShipTypes + count;
        const int32_t civ = ShipCivilization(type);
        // The filter is stricter than the team's civilisation: a type with -1 suits every team,
        // but it passes only while the filter is -1 too.
        if (!inTeam &&
            (!type->Available || !CivMatches(civ, mTeam->Civilization) || !(mCivFilter == -1 || mCivFilter == civ)))
            continue;
        if ((mShipShow == 1 && !inTeam) || (mShipShow == 2 && inTeam))
            continue;
        mShips->AddItem(new ShipTypeItem(this, id));
    }
    // Shows MaxShipTypes, the limit CanAddShipType applies to the host, whereas
    // MaxShipTypesPerTeam bounds the searches in the array.
    char text[96];
    std::snprintf(text, sizeof text, "%s: {1}%i {0}/ {1}%i", TextTable.Get("mpcap_go_ShipSelCountCap"), count,
                  MaxShipTypes);
    mSelection->SetText(text);
    MarkDirty();
}

void ShipDevTypePopup::FillDeviceList()
{
    mDevices->Clear();
    mSelectedDevice = nullptr;
    for (int32_t id = 0; id < DeviceTypeSlots && TheUniverse; ++id) {
        UDeviceType* type = TheUniverse->DeviceType(id);
        if (!type || !type->Defined() || !type->Available)
            continue;
        // Stocked devices get no exception from these tests, unlike the chosen ship types: one
        // that fails them isn't listed, but its stock stays in the copy and goes back with
        // Confirm.
        if (!CivMatches(type->Civilization, mTeam->Civilization) ||
            !(mCivFilter == -1 || mCivFilter == type->Civilization))
            continue;
        const bool stocked = mTeam->DevTypeStock[id] > 0;
        if ((mDeviceShow == 1 && !stocked) || (mDeviceShow == 2 && stocked))
            continue;
        mDevices->AddItem(new DeviceTypeItem(this, id));
    }
}

bool ShipDevTypePopup::CanAddShipType() const { return ShipTypesEditable() && mTeam->ShipTypeCount < MaxShipTypes; }

// Adds the type if the team lacks it and removes it otherwise. A full array ignores an addition
// without telling the caller, so the rows ask CanAddShipType before they flip their own mark.
void ShipDevTypePopup::ToggleShipType(int32_t type)
{
    int32_t& count = mTeam->ShipTypeCount;
    // count is a reference, so this also repairs the stored value before it is used as an index.
    count = std::clamp(count, 0, MaxShipTypesPerTeam);
    int32_t* end = mTeam->ShipTypes + count;
    int32_t* at = std::find(mTeam->ShipTypes, end, type);
    if (at != end) {
        // Closes the gap, because only the first count entries are ever searched. Removing 7 from
        // {4, 7, 9} gives {4, 9, 9}, then the last place is zeroed and the count falls to 2: {4,
        // 9, 0}.
        std::copy(at + 1, end, at);
        mTeam->ShipTypes[--count] = 0;
    } else if (count < MaxShipTypesPerTeam) {
        mTeam->ShipTypes[count++] = type;
    }
    // The rows are kept, not filled again, so a type just taken out stays in view under the
    // "selected" filter and can be put back.
    mShips->RequestLayout(1);
    char text[96];
    std::snprintf(text, sizeof text, "%s: {1}%i {0}/ {1}%i", TextTable.Get("mpcap_go_ShipSelCountCap"), int(count),
                  MaxShipTypes);
    mSelection->SetText(text);
}

void ShipDevTypePopup::OpenCountEditor(DeviceTypeItem* item)
{
    if (!item)
        return;
    // One edit box serves all rows; this selection tells EndCountEditor which row gets the number.
    mSelectedDevice = item;
    const GuiRect box = item->CountBox();
    // The row's box is in screen coordinates and the editor's rectangle is relative to the pop-up:
    // with the pop-up at 100, a box starting at 460 puts the editor at 360.
    mCountEditor->SetRect(
        {box.Left - mAbsRect.Left, box.Top - mAbsRect.Top, box.Right - mAbsRect.Left, box.Bottom - mAbsRect.Top});
    char count[16];
    std::snprintf(count, sizeof count, "%i", item->mCount);
    mCountEditor->SetText(count);
    ShowWidget(mCountEditor, true);
    mCountEditor->BringToFront();
    mCountEditor->SetFocus();
}

void ShipDevTypePopup::EndCountEditor(bool apply)
{
    // Does nothing once the editor is hidden, so a focus-lost event that follows Enter can't
    // disturb the number just applied. An empty text keeps the old count.
    if (!WidgetShown(mCountEditor))
        return;
    const std::string text = mCountEditor->Text().Text();
    ShowWidget(mCountEditor, false);
    // The typed number is stored as typed (digits only), without the arrows' limit of 999.
    if (apply && mSelectedDevice && !text.empty())
        mSelectedDevice->SetCount(int(std::min(std::strtol(text.c_str(), nullptr, 10), 999999999L)));
}

void ShipDevTypePopup::Confirm()
{
    if (mOwner) {
        // Assigns only the TeamDesc part, so whatever else the team's entry holds keeps its value.
        static_cast<TeamDesc&>(mOwner->mWork.Teams[1]) = mTeamA;
        if (mTeamCount == 2)
            static_cast<TeamDesc&>(mOwner->mWork.Teams[2]) = mTeamB;
    }
    Close(false);
}

// Nothing needs undoing: the edits live in the copies, which the next Start overwrites.
void ShipDevTypePopup::Cancel() { Close(false); }

// Names the same four combos that OnSelectorChanged handles; a new combo has to be added to both.
// Null gives false.
bool ShipDevTypePopup::OwnsSelector(GuiWidget* widget) const
{
    return widget &&
           (widget == mCivilization || widget == mFilter || widget == mShipShowCombo || widget == mDeviceShowCombo);
}

void ShipDevTypePopup::OnSelectorChanged(GuiWidget* widget)
{
    if (mGuard)
        return;
    if (widget == mCivilization) {
        SetCivilization(mCivilization->mSelected);
    } else if (widget == mFilter) {
        SetCivFilter(mFilter->mSelected);
    } else if (widget == mShipShowCombo) {
        mShipShow = mShipShowCombo->mSelected;
        FillShipList();
    } else if (widget == mDeviceShowCombo) {
        mDeviceShow = mDeviceShowCombo->mSelected;
        FillDeviceList();
    }
}

bool ShipDevTypePopup::HandleNotify(GuiObject* sender, int id, intptr_t data)
{
    // The events are accepted from the bar itself or from either of its buttons. True tells the
    // caller that the event has been dealt with.
    if (sender == static_cast<GuiObject*>(mBar) ||
        (mBar && (sender == static_cast<GuiObject*>(mBar->mOk) || sender == static_cast<GuiObject*>(mBar->mCancel)))) {
        if (id == PopupOkEvent()) {
            Confirm();
            return true;
        }
        if (id == PopupCancelEvent()) {
            Cancel();
            return true;
        }
    }
    if (sender == static_cast<GuiObject*>(mCountEditor)) {
        if (id == GuiEv_EditKey) {
            // data is read as a key record for this event only. Enter applies the number; Escape,
            // or a missing record, drops it.
            const auto* key = reinterpret_cast<const GuiEditKeyRecord*>(data);
            EndCountEditor(key && key->Key == PopupKeyEnter);
            return true;
        }
        if (id == GuiEv_FocusLost) {
            // Clicking elsewhere abandons the typed number.
            EndCountEditor(false);
            return true;
        }
    }
    return false;
}

bool ShipDevTypePopup::HandleKey(uint32_t code, int)
{
    // While the edit box has the focus both keys are left to it, so Escape first ends the editing
    // and only a further press closes the pop-up.
    const bool editing = WidgetShown(mCountEditor) && (mCountEditor->mFlags & GuiFlagFocus);
    if (code == PopupKeyEnter && mSelectedDevice && !editing) {
        // Takes the double-click path, so that the check for locked devices there applies to the
        // keyboard as well.
        mSelectedDevice->mEditRequested = true;
        mSelectedDevice->OnDoubleClick(GuiButtonLeft, 0);
        return true;
    }
    if (code == PopupKeyEscape && !editing) {
        Cancel();
        return true;
    }
    return false;
}

void ShipDevTypePopup::Refresh()
{
    mDirty = 0;
    const GuiRect r = mAbsRect;
    mBack.Set(r, PopupFrameLine, 0xE0000000);
    // Halved in the same way as in the constructor, so each title stands over its list. At 84 it
    // falls between the combos, which end at 62, and the lists, which start at 104.
    const float half = std::floor(r.Width() / 2);
    mTitles[0]->SetText({r.Left + 16, r.Top + 84},
                        TextTable.Get(ShipTypesEditable() ? "mpcap_go_ShipTypes" : "mpcap_go_ShipTypesLocked"),
                        0xFF80C0FF, MpSmallFont());
    mTitles[1]->SetText({r.Left + half + 16, r.Top + 84},
                        TextTable.Get(DevicesEditable() ? "mpcap_go_DevTypes" : "mpcap_go_DevTypesLocked"), 0xFF80C0FF,
                        MpSmallFont());
}

void ShipDevTypePopup::DrawSelf(int layer)
{
    // Drawn in one layer only; otherwise the translucent background would be laid over itself and
    // come out darker.
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mBack.Draw();
    for (GuiQuads* q : mTitles)
        q->Draw();
}
