/*
 * Shows the players and teams of a network game as sorted lists, rebuilt from NetGame's block
 * while the pop-up is open. In its before pass OnUpdate advances the blink, reads the winners and
 * calls Refill, which picks the layout through SetMode, updates changed labels and lets FillTeam
 * match the rows to the occupied slots. Rows copy their slot's values in Update and turn them into
 * quads in Refresh, reading the winner and the pulse back from the pop-up. The sort bar just
 * changes mSort, and the next FillTeam applies it.
 */
#include "screens/multiplayer/results/game_results_popup.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/winning_condition.h"
#include "script/text/text_table.h"

namespace {

constexpr uint32_t ResultsFrameLine = 0xFF5C84AE, ResultsCaption = 0xFF80C0FF, ResultsGold = 0xFFD19F00,
                   ResultsBlue = 0xFF00B6ED;

float SmallHeight() { return FontHeight(MpSmallFont()); }

// States 0 and 1 share the not-joined icon and 3 is dead; 2 and every other value fall through to
// the playing icon.
DTexture* StateIcon(int32_t state)
{
    if (state == 0 || state == 1)
        return GuiTexture("Gui\\MP\\Lobby\\IconNotJoined");
    if (state == 3)
        return GuiTexture("Gui\\MP\\Lobby\\IconDead");
    return GuiTexture("Gui\\MP\\Lobby\\IconPlaying");
}

// Puts higher points first: the answer is 1 when b has more than a, and 0 otherwise, ties
// included. With a at 10 and b at 30 it gives 1, so b belongs before a.
int ByPoints(GuiListItem* a, GuiListItem* b)
{
    return static_cast<GameResultsItem*>(b)->mPoints > static_cast<GameResultsItem*>(a)->mPoints ? 1 : 0;
}
int ByKills(GuiListItem* a, GuiListItem* b)
{
    return static_cast<GameResultsItem*>(b)->mKills > static_cast<GameResultsItem*>(a)->mKills ? 1 : 0;
}

}  // namespace

// ---- rows ------------------------------------------------------------------------------------------

GameResultsItem::GameResultsItem(GameResultsPopup* popup, int slot) : mPopup(popup), mSlot(slot)
{
    mIcon = new GuiQuads(false, 4, GuiTriFan);
    // The batch sizes go with the text limits in Refresh: 31 characters in the batch of 32, 7 in
    // each batch of 8. Raise them together.
    mTexts[0] = NewFixedGlyphBatch(32);
    mTexts[1] = NewFixedGlyphBatch(8);
    mTexts[2] = NewFixedGlyphBatch(8);
    // Fills the fields at once, because FillTeam sorts a new row right after adding it.
    Update(0);
}

GameResultsItem::~GameResultsItem()
{
    delete mIcon;
    for (GuiQuads* q : mTexts)
        delete q;
}

// Without a network game, or with a slot outside the table, the row keeps its last values.
// Otherwise it copies the slot and invalidates itself even if nothing changed, which also keeps a
// winner's name following the pulse.
void GameResultsItem::Update(float)
{
    if (!NetGame || mSlot < 0 || mSlot >= MaxSlots)
        return;
    const PlayerSlot& s = NetGame->Block.Slots[mSlot];
    mState = s.State;
    mKills = s.Kills;
    mPoints = int32_t(s.Gain);
    mPlayer = s.PlayerId;
    mName = MpFieldText(s.Name);
    Invalidate(false);
}

void GameResultsItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    // The box is 20 high while Height() reports 25, which leaves a gap of 5 between rows.
    mBack.Set({r.Left, r.Top, r.Right, r.Top + 20}, ResultsFrameLine, 0x80000000);
    DrawImageCentered(mIcon, {r.Left + 12.5f, r.Top + 10}, StateIcon(mState), 0xFFFFFFFF, 0x41);
    uint32_t nameColour = 0xFFFFFFFF;
    // Player id 0 stands for no winner, so it is ruled out before the ids are compared.
    if (mPopup && mPopup->mWinnerPlayer != 0 && mPopup->mWinnerPlayer == mPlayer)
        nameColour = ScaleAlpha(nameColour, mPopup->mPulse);
    mTexts[0]->SetTextLeftMiddle({r.Left + 29, r.Top + 10}, mName.c_str(), nameColour, MpSmallFont(), 31);
    char number[16];
    std::snprintf(number, sizeof number, "%i", int(mKills));
    // SetTextCentred is given the top of the text here, so half the font height is taken off the
    // row's middle: a font 12 high starts at r.Top + 4.
    mTexts[1]->SetTextCentred({r.Left + 187.5f, r.Top + 10 - SmallHeight() / 2}, number, ResultsGold, MpSmallFont(), 7);
    std::snprintf(number, sizeof number, "%i", int(mPoints));
    mTexts[2]->SetTextCentred({r.Left + 230.5f, r.Top + 10 - SmallHeight() / 2}, number, ResultsBlue, MpSmallFont(), 7);
}

void GameResultsItem::Draw()
{
    if (mDirty)
        Refresh();
    mBack.Draw();
    mIcon->Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
}

// ---- the pop-up ------------------------------------------------------------------------------------

namespace {

// Rounds down so that the pop-up starts on a whole pixel: a 1025 by 768 owner gives (1025 - 604) /
// 2 = 210.5, so left is 210, and top is 132. Without an owner the size falls back to the pop-up's
// own, which puts it at 0, 0.
GuiRect Centred(GSBase* owner)
{
    const float W = owner ? float(owner->mWidth) : GameResultsPopup::Width;
    const float H = owner ? float(owner->mHeight) : GameResultsPopup::Height;
    const float left = std::floor((W - GameResultsPopup::Width) / 2),
                top = std::floor((H - GameResultsPopup::Height) / 2);
    return {left, top, left + GameResultsPopup::Width, top + GameResultsPopup::Height};
}

}  // namespace

GameResultsPopup::GameResultsPopup(GSBase* owner)
    : GuiPopup("GameResults", owner, Centred(owner), TextTable.Find("mpcap_GameResults"))
{
    // Label and list positions are relative to the pop-up, so they start from mContent alone;
    // Refresh adds mAbsRect for the quads it builds itself.
    const float x = mContent.Left, y = mContent.Top, fh = SmallHeight();
    mLabels[0] = new GuiLabel(this, TextTable.Get("mpcap_gr_GameName"), MpSmallFont(), {x + 4, y + 20 - fh - 2},
                              ResultsCaption, false);
    mLabels[1] = new GuiLabel(this, "", MpSmallFont(), {x + 8, y + 24}, 0xFFFFFFFF, false);
    mLabels[2] = new GuiLabel(this, "", MpSmallFont(), {x + 16, y + 36}, ResultsBlue, false);
    mLabels[3] = new GuiLabel(this, TextTable.Get("mpcap_gr_TimeBack"), MpSmallFont(), {x + 381, y + 20 - fh - 2},
                              ResultsCaption, false);
    mLabels[4] = new GuiLabel(this, "", MpHalfFont(), {x + 463, y + 34}, ResultsGold, true);
    // Under the boxes, in the middle between the team headers.
    mOutcomeLabel = new GuiLabel(this, "", MpSmallFont(), {x + 275.5f, y + 67}, ResultsGold, true);
    static const char* const columns[3] = {"mpcap_gr_Status", "mpcap_gr_Kills", "mpcap_gr_Points"};
    const float columnX[3] = {4, 172, 215};
    for (int team = 0; team < 2; ++team) {
        // Team B's columns and list repeat team A's 293 further right: list A spans x + 4 to x +
        // 254 and list B x + 297 to x + 547.
        const float dx = team == 0 ? 0 : 293;
        for (int i = 0; i < 3; ++i)
            mColumns[team][i] = new GuiLabel(this, TextTable.Get(columns[i]), MpSmallFont(),
                                             {x + dx + columnX[i], y + 95 - fh - 4}, ResultsCaption, false);
        mLists[team] =
            new GuiList(team == 0 ? "lstTeamA" : "lstTeamB", this, {x + dx + 4, y + 95, x + dx + 254, y + 395}, this);
        mLists[team]->mMultiSelect = 0;
        mHeaders[team] = new GuiQuadList(false);
        for (GuiQuads*& q : mHeaderTexts[team])
            q = NewFixedGlyphBatch(16);
    }
    // The text table answers in one shared buffer: the first caption is copied before the second is asked.
    const std::string byPoints = TextTable.Get("mpcap_gr_SortByPoints");
    // The OK half stands for points and the Cancel half for kills; OnNotify relies on this order
    // of the captions.
    mSortBar = new OkCancelBar(owner, this, {0, 0}, byPoints.c_str(), TextTable.Get("mpcap_SortByKills"));
    mSortBar->mOwner = this;
    // The position depends on the bar's own size, which is known once it has been built with its
    // captions.
    mSortBar->SetPosition(BarPosition({mSortBar->mRect.Width(), mSortBar->mRect.Height()}));
    new PopupCloseButton(this);
    if (owner)
        owner->SetFocus(nullptr);
    Close(false);
}

// Frees the header batches, which are plain quads drawn by DrawSelf and not child widgets of the
// pop-up.
GameResultsPopup::~GameResultsPopup()
{
    for (int team = 0; team < 2; ++team) {
        delete mHeaders[team];
        for (GuiQuads* q : mHeaderTexts[team])
            delete q;
    }
}

void GameResultsPopup::Show()
{
    mPulse = 0;
    mPhase = 0;
    // Refilled before opening, so the pop-up does not appear with the contents of its last
    // showing.
    Refill();
    Open(false);
    // The results of the game that ended have been shown.
    if (NetGame && NetGame->Block.Game.GameState == GameFinished)
        NetGame->ResultsPending = false;
}

// Takes the sort bar's events and passes the rest to GuiPopup. A click stores the new order
// without sorting; the lists follow when OnUpdate next runs Refill.
bool GameResultsPopup::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == PopupOkEvent()) {
        mSort = 1;
        return true;
    }
    if (id == PopupCancelEvent()) {
        mSort = 2;
        return true;
    }
    if (id == PopupSelectedQueryEvent()) {
        auto* query = reinterpret_cast<PopupSelectedQuery*>(data);
        // Answers which half of the bar is lit. With mSort at 2, the query for OK gets 0 and the
        // one for Cancel gets 1.
        if (query)
            query->Answer = (query->IsOk && mSort == 1) || (!query->IsOk && mSort == 2) ? 1 : 0;
        return true;
    }
    return GuiPopup::OnNotify(sender, id, data);
}

// Switches between no game, one team and two teams. An unchanged mode returns at once, which
// matters because Refill calls this every frame and a real change empties both lists.
void GameResultsPopup::SetMode(int mode)
{
    if (mode == mMode)
        return;
    for (GuiList* list : mLists)
        list->Clear();
    mMode = mode;
    for (int team = 0; team < 2; ++team) {
        // List A is shown with one team or two, list B just with two; the column captions go with
        // their list.
        const bool shown = team == 0 ? mode >= 1 : mode == 2;
        for (GuiWidget* w : {static_cast<GuiWidget*>(mLists[team]), static_cast<GuiWidget*>(mColumns[team][0]),
                             static_cast<GuiWidget*>(mColumns[team][1]), static_cast<GuiWidget*>(mColumns[team][2])}) {
            if (shown)
                w->Open(false);
            else
                w->Close(false);
        }
    }
    // One team: list A stands in the middle of the space of both lists.
    const float built = mContent.Left + 4, centred = mContent.Left + (4 + 547 - 250) / 2.0f;
    const float left = mode == 1 ? std::floor(centred) : built;
    // The shift is measured from where the list stands now, so switching back and forth does not
    // add up. With mContent.Left at 10, one team puts the list at floor(160.5) = 160, a move of
    // 146 from 14; two teams move it back by -146.
    const float shift = left - mLists[0]->mRect.Left;
    if (shift != 0) {
        mLists[0]->MoveBy({shift, 0});
        for (GuiLabel* l : mColumns[0])
            l->MoveBy({shift, 0});
    }
    MarkDirty();
}

// Brings one list in line with the slots while keeping the rows that still fit. The team number
// starts at 1 and the list index at 0. NetGame must exist; Refill checks it before calling.
void GameResultsPopup::FillTeam(int team)
{
    GuiList* list = mLists[team - 1];
    std::vector<int> slots;
    for (int i = 0; i < MaxSlots; ++i)
        if (NetGame->Block.Slots[i].PlayerId != 0 && NetGame->Block.Slots[i].Team == team)
            slots.push_back(i);
    for (int i = 0; i < list->Count();) {
        auto* row = static_cast<GameResultsItem*>(list->Item(i));
        auto it = std::find(slots.begin(), slots.end(), row->mSlot);
        // The player is compared too, because a slot can pass to someone else. Such a row is
        // deleted while its slot stays in the vector, so the loop below makes a new row for the
        // new player.
        if (it != slots.end() && row->mPlayer == NetGame->Block.Slots[row->mSlot].PlayerId) {
            slots.erase(it);
            row->Update(0);
            ++i;
        } else {
            // Deleting a row takes it out of the list, so the index stays put and the next row
            // moves into it.
            delete row;
        }
    }
    for (int slot : slots)
        list->AddItem(new GameResultsItem(this, slot));
    // Sorted on each call, since the updates above may have changed the scores and a click may
    // have changed mSort.
    list->Sort(mSort == 1 ? ByPoints : ByKills);
}

void GameResultsPopup::Refill()
{
    if (!NetGame) {
        for (GuiList* list : mLists)
            list->Clear();
        mGameName.clear();
        mGameType.clear();
        mOutcome.clear();
        // Labels 1, 2 and 4 hold values; 0 and 3 are fixed captions and keep their text.
        for (int i : {1, 2, 4})
            mLabels[i]->SetText("");
        mOutcomeLabel->SetText("");
        SetMode(0);
        MarkDirty();
        return;
    }
    const GameDesc& g = NetGame->Block.Game;
    // A team number of 0 in Teams[2] means there is no second side. The mode is set before the
    // lists are filled because changing it clears them.
    SetMode(g.Teams[2].Number != 0 ? 2 : 1);
    const std::string name = MpFieldText(g.GameName);
    // The stored name is in upper case, so the comparison ignores case; an exact one would see a
    // change every frame for a name such as "Duel".
    if (strcasecmp(name.c_str(), mGameName.c_str()) != 0 || mGameName.empty()) {
        mGameName = MpUpper(name);
        mGameType = MpUpper(MpFieldText(g.GameType));
        mLabels[1]->SetText(mGameName.c_str());
        mLabels[2]->SetText(mGameType.c_str());
    }
    const std::string time = FormatGameOverTime();
    // The label is set again just when the text differs, since this runs every frame; the outcome
    // below works the same way.
    if (time != mTime) {
        mTime = time;
        mLabels[4]->SetText(mTime.c_str());
    }
    const std::string outcome = MpUpper(GameOutcomeLine(NetGame->Block, &NetGame->LastResults));
    if (outcome != mOutcome) {
        mOutcome = outcome;
        mOutcomeLabel->SetText(mOutcome.c_str());
    }
    FillTeam(1);
    if (mMode == 2)
        FillTeam(2);
}

void GameResultsPopup::OnUpdate(float dt, bool before)
{
    GuiPopup::OnUpdate(dt, before);
    // The work is done in the before pass, and a closed pop-up does none of it.
    if (!before || !IsOpen())
        return;
    // The phase runs at 4 radians a second and wraps at two pi to stay small.
    mPhase += dt * 4;
    if (mPhase > 6.2831853f)
        mPhase -= 6.2831853f;
    // Keeps the pulse between 0.3 and 1, so a winner fades but does not vanish: phase 0 gives 0.3
    // and a quarter turn gives 1. The absolute value makes one blink last half a turn, about 0.79
    // seconds.
    mPulse = std::fabs(std::sin(mPhase)) * 0.7f + 0.3f;
    if (IsGameOver() && NetGame) {
        mWinnerTeam = NetGame->Block.Game.WinnerTeam;
        mWinnerPlayer = NetGame->Block.Game.WinnerPlayer;
    } else {
        // Zero matches no team or player, so nothing blinks while the game is still running.
        mWinnerTeam = 0;
        mWinnerPlayer = 0;
    }
    Refill();
    // The team headers get their pulsing colour in Refresh, so it has to run again each frame.
    MarkDirty();
}

void GameResultsPopup::Refresh()
{
    GuiPopup::Refresh();
    const float x = mAbsRect.Left + mContent.Left, y = mAbsRect.Top + mContent.Top;
    mNameBox.Set({x + 4, y + 20, x + 352, y + 48}, ResultsFrameLine, 0);
    mTimeBox.Set({x + 381, y + 20, x + 545, y + 48}, ResultsFrameLine, 0);
    if (mMode != 2 || !NetGame)
        return;
    for (int team = 0; team < 2; ++team) {
        const float left = team == 0 ? x + 10 : x + 378;
        const GuiRect frame{left, y + 60, left + 160, y + 74};
        // The header is built anew on each refresh, so the earlier quads are cleared first.
        mHeaders[team]->Clear();
        DrawFrameBuild(*mHeaders[team], frame, GuiTexture("GUI\\MP\\ServerBrowser\\ColLeft"),
                       GuiTexture("GUI\\MP\\ServerBrowser\\ColTile"), GuiTexture("GUI\\MP\\ServerBrowser\\ColRight"),
                       0xFFFFFFFF, 0x41, 0);
        // Team numbers start at 1 in the network block, so header 0 reads Teams[1] and header 1
        // reads Teams[2]; mWinnerTeam is compared in the same numbering.
        const TeamDesc& t = NetGame->Block.Game.Teams[team + 1];
        uint32_t colour = 0xFFFFFFFF;
        if (mWinnerTeam == team + 1)
            colour = ScaleAlpha(colour, mPulse);
        const float middle = (frame.Top + frame.Bottom) / 2;
        mHeaderTexts[team][0]->SetTextCentred({(frame.Left + frame.Right) / 2, frame.Top},
                                              TextTable.Get(team == 0 ? "mpcap_lob_TeamA" : "mpcap_lob_TeamB"), colour,
                                              MpSmallFont(), 15);
        char number[16];
        std::snprintf(number, sizeof number, "%i", int(t.Kills));
        mHeaderTexts[team][1]->SetTextLeftMiddle({frame.Left + 8, middle}, number, ResultsGold, MpSmallFont(), 7);
        std::snprintf(number, sizeof number, "%i", int(t.Gain));
        mHeaderTexts[team][2]->SetTextRightMiddle({frame.Right - 8, middle}, number, ResultsBlue, MpSmallFont(), 7);
    }
}

void GameResultsPopup::DrawSelf(int layer)
{
    GuiPopup::DrawSelf(layer);
    if (layer != 0)
        return;
    mNameBox.Draw();
    mTimeBox.Draw();
    // Refresh leaves the headers untouched outside the two-team mode, so they may still hold quads
    // from an earlier game and must not be drawn.
    if (mMode != 2)
        return;
    for (int team = 0; team < 2; ++team) {
        mHeaders[team]->Draw();
        for (GuiQuads* q : mHeaderTexts[team])
            q->Draw();
    }
}

void RegisterTacticalResults()
{
    // Gives the tactical screen a maker that returns the pop-up as its TacticalResultsView, so
    // that screen can show, close and query it without knowing this class.
    MakeTacticalResults = [](GSTactical* screen) -> TacticalResultsView* { return new GameResultsPopup(screen); };
}
