// The lobby's panels and lists: the game view, the team choice, the player list's headers and
// players, and the ship panel with its available ship types and fleet.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/winning_condition.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t ListFrameLine = 0xFF5C84AE, ListHighlight = 0xFF00B6ED, ItemBlue = 0xFF4285B1, Grey = 0xFF797979,
                   ListGold = 0xFFD19F00, PaleBlue = 0xCCBAE0F9;

DTexture* LobbyTex(const char* name) { return GuiTexture((std::string("Gui\\MP\\Lobby\\") + name).c_str()); }

// Player 0 stands for the own player, so a caller for whom 0 means "nobody selected" has to test
// for it first, as LobbyShipList::Rebuild does. The result is null without a network game.
const PlayerSlot* SlotOf(uint32_t player)
{
    if (!NetGame)
        return nullptr;
    return NetGame->FindPlayer(player ? player : NetGame->Own.PlayerId);
}

}  // namespace

// ---- the game view ---------------------------------------------------------------------------------

LobbyGameView::LobbyGameView(GSMP_Lobby* lobby, const GuiRect& rect)
    : GuiWidget("GameScreen", nullptr, rect, lobby), mLobby(lobby)
{
    mFrame = new GuiQuadList(false);
    // Each piece of the frame gets its own quads, because Refresh gives each of them a different
    // texture.
    for (int i = 0; i < 9; ++i)
        mFrame->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    // The sizes are glyph capacities. The SetText calls in Refresh pass a limit one below them
    // (63, 63 and 47), so a longer text has to be matched in both places.
    mTimerQuads = NewFixedGlyphBatch(64);
    mNameQuads = NewFixedGlyphBatch(64);
    mConditionQuads = NewFixedGlyphBatch(48);
    mTooltip.AssignCStr("");
}

LobbyGameView::~LobbyGameView()
{
    delete mFrame;
    delete mTimerQuads;
    delete mNameQuads;
    delete mConditionQuads;
}

void LobbyGameView::OnUpdate(float, bool before)
{
    if (!before)
        return;
    const std::string timer = FormatGameOverTime();
    const std::string name = NetGame ? MpUpper(MpFieldText(NetGame->Block.Game.GameName)) : std::string();
    const std::string condition = NetGame ? MpUpper(WinningConditionLine(NetGame->Block.Game)) : std::string();
    // This must come before mCondition is assigned below, so that a condition is logged once when
    // it changes and not on every update. A non-empty condition also implies that NetGame is set,
    // which the log line relies on.
    if (condition != mCondition && !condition.empty())
        LogPrint("Lobby: \"%s\" ends by %s", MpLineText(NetGame->Block.Game.GameName).c_str(),
                 WinningConditionLine(NetGame->Block.Game).c_str());
    // The quads are rebuilt only when one of the three texts differs from the shown one; MarkDirty
    // leaves the work to Refresh at the next draw.
    if (timer != mTimer || name != mName || condition != mCondition) {
        mTimer = timer;
        mName = name;
        mCondition = condition;
        MarkDirty();
    }
}

void LobbyGameView::Refresh()
{
    mDirty = 0;
    const GuiRect r = mAbsRect;
    GuiFrameTextures set;
    // The pieces run row by row from the top left to the bottom right. Index 4, the centre, has no
    // picture.
    static const char* const names[9] = {"GSTL", "GST", "GSTR", "GSL", nullptr, "GSR", "GSBL", "GSB", "GSBR"};
    for (int i = 0; i < 9; ++i)
        set.Piece[i] = names[i] ? LobbyTex(names[i]) : nullptr;
    DrawFrameInto(*mFrame, set, r, 0xFFFFFFFF, 0x41);
    mTimerQuads->SetText({r.Left + 34, r.Bottom - 18}, mTimer.c_str(), ListGold, MpHalfFont(), 63);
    mNameQuads->SetText({r.Left + 8, r.Top + 8}, mName.c_str(), 0xFFFFFFFF, MpSmallFont(), 63);
    // What ends the game stands on the timer's row, at the frame's right end.
    mConditionQuads->SetTextRightMiddle({r.Right - 12, r.Bottom - 18 + FontHeight(MpHalfFont()) / 2},
                                        mCondition.c_str(), ListHighlight, MpSmallFont(), 47);
}

void LobbyGameView::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mFrame->Draw();
    mTimerQuads->Draw();
    mNameQuads->Draw();
    mConditionQuads->Draw();
}

// ---- the team choice -------------------------------------------------------------------------------

LobbyTeamButton::LobbyTeamButton(GSMP_Lobby* lobby, GuiWidget* parent, int team, GuiPoint topLeft)
    : GuiButton(("TeamBtn" + std::to_string(team)).c_str(), parent, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y},
                parent),
      mLobby(lobby), mTeam(team)
{ }

// The constructor gives the button an empty rectangle at its corner, so its size comes from the
// normal picture here. If that picture has no size, the rectangle stays as it was.
void LobbyTeamButton::InitStates()
{
    ResetStates();
    DTexture* normal = LobbyTex("TeamBtn");
    DTexture* sel = LobbyTex("TeamBtnSel");
    SetTextures(normal, LobbyTex("TeamBtnHov"), sel, sel, normal);
    SetCaption(mTeam == 1 ? "A" : "B");
    const GuiPoint size = GuiImageSize(normal);
    if (size.X > 0 && size.Y > 0)
        SetSize(size.X, size.Y);
    mFont = MpSmallFont();
}

// The state is read from the own player's slot and not from the click, so a button turns active
// only once the slot carries its team.
bool LobbyTeamButton::IsActive()
{
    const PlayerSlot* own = SlotOf(0);
    return own && own->Team == mTeam;
}

// Only passes the wish on to the lobby; nothing in the button changes here.
void LobbyTeamButton::OnClick()
{
    if (mLobby)
        mLobby->RequestTeam(mTeam);
}

LobbyTeamChoice::LobbyTeamChoice(GSMP_Lobby* lobby, GuiPoint topLeft, float width)
    : GuiWidget("TeamCh", nullptr, {topLeft.X, topLeft.Y, topLeft.X + width, topLeft.Y + 1}, lobby), mLobby(lobby)
{
    // The rectangle passed to the base class is one unit high as a placeholder. The real height is
    // that of the frame's left picture, and at least 1 if that has no size.
    const float h = std::max(1.0f, GuiImageSize(LobbyTex("TCLeft")).Y);
    SetSize(width, h);
    mFrame = new GuiQuadList(false);
    mCaption = NewFixedGlyphBatch(32);
    // The buttons are placed from the right edge and stand 30 apart: in a choice 200 wide they
    // start at 136 and 166.
    mButtons[0] = new LobbyTeamButton(lobby, this, 1, {width - 64, 2});
    mButtons[1] = new LobbyTeamButton(lobby, this, 2, {width - 34, 2});
    for (LobbyTeamButton* b : mButtons)
        b->BuildQuads();
    if (lobby)
        lobby->mChildren->Attach(this);
}

LobbyTeamChoice::~LobbyTeamChoice()
{
    delete mFrame;
    delete mCaption;
}

void LobbyTeamChoice::OnUpdate(float, bool before)
{
    if (!before)
        return;
    const bool can = CanChooseTeam();
    const PlayerSlot* own = SlotOf(0);
    const int team = own ? own->Team : 0;
    // While the player may choose, both buttons show. Afterwards only the one of his own team
    // stays, and with team 0 neither does.
    for (int i = 0; i < 2; ++i)
        ShowWidget(mButtons[i], can || team == i + 1);
    // The buttons are marked too, since their active state depends on the same slot and they would
    // otherwise keep the look of the former team.
    if (team != mShownTeam || can != mCanChoose) {
        mShownTeam = team;
        mCanChoose = can;
        for (LobbyTeamButton* b : mButtons)
            b->MarkDirty();
        MarkDirty();
    }
}

void LobbyTeamChoice::Refresh()
{
    mDirty = 0;
    const GuiRect r = mAbsRect;
    mFrame->Clear();
    DrawFrameBuild(*mFrame, r, LobbyTex("TCLeft"), LobbyTex("TCTile"), LobbyTex("TCRight"), 0xFFFFFFFF, 0x41, 0);
    mCaption->SetText({r.Left + 10, r.Top + 4},
                      TextTable.Get(CanChooseTeam() ? "mpcap_lob_ChooseTeam" : "mpcap_lob_ChooseTeamOK"), 0xFFFFFFFF,
                      MpSmallFont(), 31);
}

void LobbyTeamChoice::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mFrame->Draw();
    // The frame is always drawn, but the caption is left out for a player who has no team and
    // can't choose one.
    const PlayerSlot* own = SlotOf(0);
    if (CanChooseTeam() || (own && own->Team != 0))
        mCaption->Draw();
}

// ---- the player list -------------------------------------------------------------------------------

GuiTypeId LobbyTeamHeader::Type()
{
    // The address of this local static is the type's id. It is the same on every call and differs
    // from that of any other class with its own tag, so ids can be compared as pointers.
    static const GuiTypeTag tag;
    return &tag;
}

LobbyTeamHeader::LobbyTeamHeader(GSMP_Lobby* lobby, int team) : mLobby(lobby), mTeam(team)
{
    mFrame = new GuiQuadList(false);
    mCaption = NewFixedGlyphBatch(32);
    // Team 1 is called team A only if a second team exists; otherwise its players are simply the
    // joined ones. The caption is chosen once, here, so a change in the number of teams needs a
    // new header.
    const bool twoTeams = NetGame && NetGame->Block.Game.Teams[2].Number != 0;
    const char* id = team == 0   ? "mpcap_lob_NoTeam"
                     : team == 1 ? (twoTeams ? "mpcap_lob_TeamA" : "mpcap_lob_JoinedPlayers")
                                 : "mpcap_lob_TeamB";
    mCaptionText = TextTable.Get(id);
}

LobbyTeamHeader::~LobbyTeamHeader()
{
    delete mFrame;
    delete mCaption;
}

// Headers other than that of team 1 are 8 higher, and Refresh leaves these 8 free above the frame.
// With a picture 20 high, team 1 gets 24 and the others 32.
float LobbyTeamHeader::Height()
{
    const float h = GuiImageSize(LobbyTex(mTeam == 0 ? "NoTeamLeft" : "TeamLeft")).Y + 4;
    return mTeam == 1 ? h : h + 8;
}

void LobbyTeamHeader::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    // The 8 skipped at the top are those added in Height(); change both together.
    const GuiRect frame{r.Left, r.Top + (mTeam == 1 ? 0 : 8), r.Right - 20, r.Bottom};
    const char* base = mTeam == 0 ? "NoTeam" : "Team";
    mFrame->Clear();
    DrawFrameBuild(*mFrame, frame, LobbyTex((std::string(base) + "Left").c_str()),
                   LobbyTex((std::string(base) + "Tile").c_str()), LobbyTex((std::string(base) + "Right").c_str()),
                   0xFFFFFFFF, 0x41, 0);
    mCaption->SetText({frame.Left + 10, frame.Top + 2}, mCaptionText.c_str(), 0xFFFFFFFF, MpSmallFont(), 31);
}

void LobbyTeamHeader::Draw()
{
    if (mDirty)
        Refresh();
    mFrame->Draw();
    mCaption->Draw();
}

GuiTypeId LobbyPlayerItem::Type()
{
    static const GuiTypeTag tag;
    return &tag;
}

LobbyPlayerItem::LobbyPlayerItem(GSMP_Lobby* lobby, uint32_t player, int team)
    : mLobby(lobby), mPlayer(player), mTeam(team)
{
    mNameQuads = NewFixedGlyphBatch(64);
    mPingQuads = NewFixedGlyphBatch(5);
    mStateIcon = new GuiQuads(false, 4, GuiTriFan);
    mVoiceIcon = new GuiQuads(false, 4, GuiTriFan);
    mVoiceOff = new GuiQuads(false, 4, GuiTriFan);
    // Fills in the name, ping and icon states at once, so that the first draw already has them.
    Update(0);
}

LobbyPlayerItem::~LobbyPlayerItem()
{
    delete mNameQuads;
    delete mPingQuads;
    delete mStateIcon;
    delete mVoiceIcon;
    delete mVoiceOff;
}

void LobbyPlayerItem::OnMouseEnter()
{
    // A player who can't be selected gets no highlight under the mouse.
    mHovered = IsPlayerSelectable(mPlayer) ? 1 : 0;
    Invalidate(false);
}

void LobbyPlayerItem::OnMouseLeave()
{
    mHovered = 0;
    // The voice icon's highlight has to go as well, because OnMouseMove, which normally clears it,
    // can't be counted on once the mouse is outside the item.
    mVoiceHovered = 0;
    Invalidate(false);
}

// The voice icon reacts only for another player whose voice state is 2, the state that Refresh
// shows with the speaking icon. OnPress relies on this flag and makes no test of its own.
void LobbyPlayerItem::OnMouseMove(GuiPoint p, int)
{
    uint8_t over = 0;
    if (NetGame && mPlayer != NetGame->Own.PlayerId && mVoice == 2)
        over = RectContains(VoiceBox(), p) ? 1 : 0;
    if (over != mVoiceHovered) {
        mVoiceHovered = over;
        Invalidate(false);
    }
}

void LobbyPlayerItem::OnPress(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mLobby)
        return;
    // The server may select any player, others only those that IsPlayerSelectable allows. A click
    // on the voice icon does both things: it selects the player, if allowed, and toggles his
    // muting.
    if (LobbyServer() || IsPlayerSelectable(mPlayer))
        mLobby->SelectPlayer(mPlayer);
    if (mVoiceHovered)
        mLobby->ToggleMute(mPlayer);
}

void LobbyPlayerItem::Update(float)
{
    const PlayerSlot* s = NetGame ? NetGame->FindPlayer(mPlayer) : nullptr;
    // An item stands for a player in one team. When he has left or changed teams, it keeps its
    // last values and does not take over those of the other team.
    if (!s || s->Team != mTeam)
        return;
    const std::string name = MpUpper(MpFieldText(s->Name));
    const uint8_t heard = NetGame->IsPlayerEnabledFor(mPlayer) ? 1 : 0;
    const uint8_t selected = mLobby && mLobby->mSelected == mPlayer ? 1 : 0;
    // Compares everything that Refresh turns into quads, except for the hover flags, which
    // invalidate the item themselves. A new value shown in the item must be added here, or its
    // changes won't appear.
    if (name != mName || s->Latency != mPing || s->Voice != mVoice || s->PushToTalk != mTalking || heard != mHeard ||
        s->State != mState || selected != mShownSelected) {
        mName = name;
        mPing = s->Latency;
        mVoice = s->Voice;
        mTalking = s->PushToTalk;
        mHeard = heard;
        mState = s->State;
        mShownSelected = selected;
        Invalidate(false);
    }
}

void LobbyPlayerItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const bool own = NetGame && mPlayer == NetGame->Own.PlayerId;
    // The first match decides: no team is grey even when selected or hovered, then comes the
    // selection, then the mouse. The own player's gold text is set afterwards and so wins in all
    // these cases.
    uint32_t back = ItemBlue, text = 0xC0FFFFFF;
    if (mTeam == 0) {
        back = Grey;
        text = 0xC0C0C0C0;
    } else if (mShownSelected) {
        back = ListHighlight;
        text = 0xFFFFFFFF;
    } else if (mHovered) {
        back = ListHighlight;
    }
    if (own)
        text = ListGold;
    mBack.Set({r.Left + 20, r.Top, r.Right - 8, r.Bottom - 4}, mShownSelected ? 0xFFFFFFFF : back,
              ScaleAlpha(back, 0.5f));
    // The lowest 4 of the item are the gap to the next one, so texts and icons are centred on the
    // rest. An item from 100 to 124 has its background end at 120 and its middle at 110.
    const float middle = r.Top + (r.Height() - 4) / 2;
    mNameQuads->SetTextLeftMiddle({r.Left + 26, middle}, mName.c_str(), text, MpSmallFont(), 63);
    char ping[8];
    // The clamp keeps the ping to four digits, the limit passed to SetTextCentred below: -1 shows
    // as 0 and 12345 as 9999.
    std::snprintf(ping, sizeof ping, "%i", int(std::clamp<int32_t>(mPing, 0, 9999)));
    mPingQuads->SetTextCentred({r.Right - 84, middle - FontHeight(MpSmallFont()) / 2}, ping, text, MpSmallFont(), 4);
    // States 0 and 1 both count as not joined and 3 as dead; any other value shows as playing.
    DTexture* state = mState == 0 || mState == 1 ? LobbyTex("IconNotJoined")
                      : mState == 3              ? LobbyTex("IconDead")
                                                 : LobbyTex("IconPlaying");
    DrawImageCentered(mStateIcon, {r.Right - 55.5f, middle}, state, 0xFFFFFFFF, 0x41);
    DTexture* voice = mVoice <= 0   ? LobbyTex("IconNoVoice")
                      : mVoice == 1 ? LobbyTex("IconVoice")
                                    : LobbyTex("IconVoiceSpeak");
    DrawImageCentered(mVoiceIcon, {r.Right - 25.5f, middle}, voice, 0xFFFFFFFF, mVoiceHovered ? 0x47 : 0x45);
    DrawImageCentered(mVoiceOff, {r.Right - 25.5f, middle}, LobbyTex("IconVoiceDis"), 0xFFFFFFFF, 0x45);
}

void LobbyPlayerItem::Draw()
{
    if (mDirty)
        Refresh();
    mBack.Draw();
    mNameQuads->Draw();
    mPingQuads->Draw();
    mStateIcon->Draw();
    // A talking player's icon blinks (unless he is muted).
    if (!(mHeard && mTalking && mLobby && !mLobby->mBlink))
        mVoiceIcon->Draw();
    // A muted player's voice icon doesn't blink, as the test above needs mHeard, so this picture
    // always lies on top of it.
    if (!mHeard)
        mVoiceOff->Draw();
}

// The boxes are measured from the right edge and centred on what Refresh draws there: the state
// icon at 55.5 lies midway between 43 and 68, the ping at 84 midway between 68 and 100. Moving one
// of them means moving its box too.
void LobbyPlayerItem::GetTooltip(GuiPoint p, String& out)
{
    const GuiRect r = mRect;
    const char* id = mTeam ? "mplobby_joinply" : "mplobby_notjoinply";
    if (RectContains(VoiceBox(), p))
        id = "mplobby_voicestat_box";
    else if (RectContains({r.Right - 68, r.Top, r.Right - 43, r.Bottom}, p))
        id = "mplobby_status_box";
    else if (RectContains({r.Right - 100, r.Top, r.Right - 68, r.Bottom}, p))
        id = "mplobby_playerping";
    out.AssignCStr(TextTable.Get(id));
}

// ---- the ship panel --------------------------------------------------------------------------------

namespace {

const char* TypeName(const UShipType* type) { return type ? type->Text : ""; }

// The icon belongs to the ship class, not the type. A missing type, universe or class gives null,
// and Height() then falls back to a fixed height.
DTexture* TypeIcon(const UShipType* type)
{
    UShipClass* c = type && TheUniverse ? TheUniverse->ShipClass(type->Class) : nullptr;
    return c ? c->GUIIcon : nullptr;
}

bool IsWaiting(const TScene* scene, const TShip* ship) { return scene && scene->ParkedShips.Contains(ship); }

// The ships the player owns in the scene: the active ones alive, then those waiting outside.
std::vector<TShip*> PlayerFleet(uint32_t player)
{
    std::vector<TShip*> ships;
    TScene* scene = LobbyScene();
    if (!scene)
        return ships;
    // Only the active ships are tested for destruction; one without a UShipPtr counts as alive.
    // Ships marked for deletion are left out of both loops, so their rows disappear from the fleet
    // at the next RefreshFleet.
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->NetPlayer && s->NetPlayer->PlayerId == player && !s->MarkedForDeletion &&
            !(s->UShipPtr && s->UShipPtr->Destroyed))
            ships.push_back(s);
    for (TShip* s = scene->ParkedShips.First; s; s = s->ListNext)
        if (s->NetPlayer && s->NetPlayer->PlayerId == player && !s->MarkedForDeletion)
            ships.push_back(s);
    return ships;
}

}  // namespace

// One class serves both lists. An available type is known by its index in the team's ship types,
// which SendAddShip takes; a fleet item is known by its ship, and its index is unused.
LobbyShipItem::LobbyShipItem(LobbyShipList* owner, bool fleet, const UShipType* type, int index, TShip* ship)
    : mOwner(owner), mFleet(fleet), mType(type), mIndex(index), mShip(ship)
{
    for (GuiQuads*& q : mTexts)
        q = NewFixedGlyphBatch(64);
    // An available type costs its price; a ship of the fleet is worth what it carries now, the
    // devices bought in the ship configuration included.
    mValue = fleet && ship ? GNetBase::ShipValue(ship) : type ? type->Value : 0;
    if (fleet && ship) {
        mName = MpUpper(ship->Name() ? ship->Name() : "");
        mTypeName = MpUpper(TypeName(type));
        mWaiting = IsWaiting(LobbyScene(), ship);
    } else {
        mName = MpUpper(TypeName(type));
    }
    mTexts[0]->SetCounts(0, 0, 0);
    // For an available type this counts the ships already owned before the first draw.
    Update(0);
}

LobbyShipItem::~LobbyShipItem()
{
    // The panel holds plain pointers to the selected items, so an item that goes must clear them.
    // This needs a living panel, which is why the panel's destructor empties both lists first.
    if (mOwner) {
        if (mOwner->mSelectedAvail == this)
            mOwner->mSelectedAvail = nullptr;
        if (mOwner->mSelectedFleet == this)
            mOwner->mSelectedFleet = nullptr;
    }
    for (GuiQuads* q : mTexts)
        delete q;
}

// Takes the higher of text and icon. With a line height of 12 and no icon, a type gets 28 + 8 = 36
// and a fleet ship, with its second line, 42 + 8 = 50. An icon 40 high raises both to 48 + 8 = 56.
float LobbyShipItem::Height()
{
    const float fh = FontHeight(MpSmallFont());
    float text = 2 * 4 + fh + 6 + 2;
    if (mFleet)
        text += fh + 2;
    const GuiPoint icon = GuiImageSize(TypeIcon(mType));
    const float iconHeight = icon.Y > 0 ? icon.Y + 8 : 10;
    return std::max(20.0f, 8 + std::max(text, iconHeight));
}

void LobbyShipItem::OnPress(uint32_t button, int)
{
    // The available types are open only for the own player, so this also keeps the ships of other
    // players from being selected or, in OnDoubleClick, removed.
    if (button != GuiButtonLeft || !mOwner || !mOwner->AvailableOpen())
        return;
    (mFleet ? mOwner->mSelectedFleet : mOwner->mSelectedAvail) = this;
    // The item selected before must lose its highlight, and it isn't known here, so the whole list
    // is redrawn.
    if (mList)
        for (int i = 0; i < mList->Count(); ++i)
            mList->Item(i)->Invalidate(false);
    mOwner->MarkDirty();
}

// Only a request is sent. The fleet's rows come from the ships in the scene, so the list follows
// when RefreshFleet finds the ship there or misses it.
void LobbyShipItem::OnDoubleClick(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mOwner || !mOwner->AvailableOpen() || !mOwner->mLobby)
        return;
    if (mFleet)
        mOwner->mLobby->SendRemoveShip(mShip);
    else
        mOwner->mLobby->SendAddShip(mIndex);
}

void LobbyShipItem::Update(float)
{
    // A waiting ship can be refitted, so its value is worked out again on each update and not kept
    // from the construction.
    if (mFleet) {
        const bool waiting = IsWaiting(LobbyScene(), mShip);
        const int32_t value = mShip ? GNetBase::ShipValue(mShip) : mValue;
        if (waiting != mWaiting || value != mValue) {
            mWaiting = waiting;
            mValue = value;
            Invalidate(false);
        }
    } else if (mOwner && mOwner->mLobby) {
        // The count is that of the player selected in the lobby, for this item's type.
        const int count = CountPlayerShips(mOwner->mLobby->mSelected, 0, mType ? mType->Id : 0);
        if (count != mCount) {
            mCount = count;
            Invalidate(false);
        }
    }
}

void LobbyShipItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const bool selected = mOwner && (mFleet ? mOwner->mSelectedFleet : mOwner->mSelectedAvail) == this;
    mBack.Set({r.Left, r.Top, r.Right, r.Bottom - 4}, selected ? ListHighlight : ListFrameLine,
              selected ? 0x590086B4 : 0x40000000);
    const float fh = FontHeight(MpSmallFont());
    const uint32_t number = selected ? 0xFFFFFFFF : ListHighlight;
    char text[16];
    if (mFleet) {
        // A waiting ship's name is white, that of a ship in the battle gold.
        mTexts[0]->SetText({r.Left + 8, r.Top + 4}, mName.c_str(), mWaiting ? 0xFFFFFFFF : ListGold, MpSmallFont(), 63);
        mTexts[1]->SetText({r.Left + 8, r.Top + 6 + fh}, mTypeName.c_str(), ListHighlight, MpSmallFont(), 63);
        // Emptying the batch this kind of item doesn't use lets Draw go through all of them
        // without asking which kind it is.
        mTexts[2]->SetCounts(0, 0, 0);
    } else {
        mTexts[0]->SetTextLeftMiddle({r.Left + 8, r.Top + (r.Height() - 4) / 2}, mName.c_str(), 0xFFFFFFFF,
                                     MpSmallFont(), 63);
        mTexts[1]->SetCounts(0, 0, 0);
        // 16 characters hold any 32-bit number, which takes at most 11 and the closing zero.
        std::snprintf(text, sizeof text, "%i", int(mCount));
        mTexts[2]->SetTextRightMiddle({r.Right - 60, r.Top + (r.Height() - 4) / 2}, text, number, MpSmallFont(), 15);
    }
    std::snprintf(text, sizeof text, "%i", int(mValue));
    mTexts[3]->SetTextRightMiddle({r.Right - 8, r.Top + (r.Height() - 4) / 2}, text, number, MpSmallFont(), 15);
}

void LobbyShipItem::Draw()
{
    if (mDirty)
        Refresh();
    mBack.Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
}

LobbyShipList::LobbyShipList(GSMP_Lobby* lobby, const GuiRect& rect)
    : GuiWidget("ShipList", nullptr, rect, lobby), mLobby(lobby)
{
    if (lobby)
        lobby->mChildren->Attach(this);
    const float w = rect.Width(), h = rect.Height();
    // The panel is split by a centre column as wide as the SLTC picture; d is its left edge,
    // rounded to a whole number, and dr its right. With a panel 600 wide and a picture of 100, d
    // is 250 and dr 350, so the lists span 24 to 246 and 354 to 576.
    const float d = std::floor((w - GuiImageSize(LobbyTex("SLTC")).X) / 2 + 0.5f);
    const float dr = d + GuiImageSize(LobbyTex("SLTC")).X;
    mAvail = new GuiList("lstAvail", this, {24, 30, d - 4, h - 38}, this);
    mAvailBar = new GuiScrollBar(0, "sbAvail", this, {4, 30, 20, h - 38}, mAvail);
    mAvail->SetScrollBar(mAvailBar);
    mFleet = new GuiList("lstFleet", this, {dr + 4, 30, w - 24, h - 38}, this);
    mFleetBar = new GuiScrollBar(2, "sbFleet", this, {w - 20, 30, w - 4, h - 38}, mFleet);
    mFleet->SetScrollBar(mFleetBar);
    for (GuiList* l : {mAvail, mFleet})
        l->mMultiSelect = 0;
    // Both lists start closed, matching a panel with no player selected; Rebuild opens what
    // applies.
    for (GuiWidget* wgt : {static_cast<GuiWidget*>(mAvail), static_cast<GuiWidget*>(mAvailBar),
                           static_cast<GuiWidget*>(mFleet), static_cast<GuiWidget*>(mFleetBar)})
        wgt->Close(false);
    for (GuiQuads*& q : mTexts)
        q = NewFixedGlyphBatch(64);
    for (GuiQuads*& q : mNumbers)
        q = NewFixedGlyphBatch(32);
}

LobbyShipList::~LobbyShipList()
{
    // The items forget the selection as they go: they go while the panel is whole.
    mAvail->Clear();
    mFleet->Clear();
    for (GuiQuads* q : mTexts)
        delete q;
    for (GuiQuads* q : mNumbers)
        delete q;
}

// Sets the panel up anew for the selected player. The fleet opens for any usable player with a
// valid team, the available types only if he is the own player. Both selections are lost.
void LobbyShipList::Rebuild()
{
    mAvail->Clear();
    mFleet->Clear();
    mSelectedAvail = mSelectedFleet = nullptr;
    // mSelected is tested first because SlotOf would take 0 for the own player.
    const PlayerSlot* slot = mLobby && mLobby->mSelected ? SlotOf(mLobby->mSelected) : nullptr;
    const bool open = slot && mLobby->mSelectedUsable && !IsGameOver() && slot->Team > 0 && slot->Team < TeamCount;
    mAvailOpen = mFleetOpen = false;
    mTeam = 0;
    if (open) {
        mTeam = slot->Team;
        if (slot->PlayerId == NetGame->Own.PlayerId) {
            const TeamDesc& team = NetGame->Block.Game.Teams[mTeam];
            // The count comes from the game's data block and bounds an array access, so it is held
            // within the array's size.
            const int count = std::clamp<int32_t>(team.ShipTypeCount, 0, MaxShipTypesPerTeam);
            // The item's index must stay the position in ShipTypes, since that is what a request
            // to add a ship sends.
            for (int i = 0; i < count && TheUniverse; ++i)
                mAvail->AddItem(new LobbyShipItem(this, false, TheUniverse->ShipType(team.ShipTypes[i]), i, nullptr));
            mAvailOpen = true;
        }
        mFleetOpen = true;
    }
    ShowWidget(mAvail, mAvailOpen);
    ShowWidget(mAvailBar, mAvailOpen);
    ShowWidget(mFleet, mFleetOpen);
    ShowWidget(mFleetBar, mFleetOpen);
    if (mFleetOpen)
        RefreshFleet();
    MarkDirty();
}

// Matches the rows to the player's ships without emptying the list, so that rows which stay keep
// their selection. With rows A, B, C and ships B, D it deletes A and C, leaves B and adds D.
void LobbyShipList::RefreshFleet()
{
    const PlayerSlot* slot = mLobby ? SlotOf(mLobby->mSelected) : nullptr;
    std::vector<TShip*> ships = slot ? PlayerFleet(slot->PlayerId) : std::vector<TShip*>{};
    // There is no step in the loop's head: deleting an item takes it out of the list, so the next
    // one moves to the same index. Only a row that stays advances i.
    for (int i = 0; i < mFleet->Count();) {
        auto* item = static_cast<LobbyShipItem*>(mFleet->Item(i));
        auto it = std::find(ships.begin(), ships.end(), item->mShip);
        if (it != ships.end()) {
            // Ships that have a row are struck off; what is left after the loop is new.
            ships.erase(it);
            ++i;
        } else {
            delete item;
        }
    }
    for (TShip* s : ships)
        mFleet->AddItem(new LobbyShipItem(this, true, s->UShipPtr ? s->UShipPtr->ShipType : nullptr, 0, s));
}

void LobbyShipList::OnUpdate(float dt, bool before)
{
    if (!before || !mLobby)
        return;
    if (IsGameOver()) {
        // With the game over Rebuild closes both lists, so the test fails on the next update and
        // this runs only once.
        if (mAvailOpen || mFleetOpen)
            Rebuild();
        if (mConfig)
            ShowWidget(mConfig, false);
        return;
    }
    // The ship configuration refits the own ships that wait outside the battle: its button shows while
    // the own player is selected and has one.
    if (mConfig) {
        bool waiting = false;
        TScene* scene = LobbyScene();
        if (scene && NetGame && mLobby->mSelected != 0 && mLobby->mSelected == NetGame->Own.PlayerId)
            for (TShip* s = scene->ParkedShips.First; s && !waiting; s = s->ListNext)
                waiting = s->NetPlayer && s->NetPlayer->PlayerId == mLobby->mSelected && !s->MarkedForDeletion;
        // The button is touched only when its state really changes, so it isn't opened again on
        // each update.
        if (waiting != WidgetShown(mConfig))
            ShowWidget(mConfig, waiting);
    }
    if (mFleetOpen)
        RefreshFleet();
    // Starting from the shown values makes a closed list count as unchanged in the comparison
    // below.
    int32_t mayAdd = mMayAdd, budget = mBudget, fleetCount = mFleetCount, fleetValue = mFleetValue;
    if (mAvailOpen && NetGame) {
        const uint32_t player = mLobby->mSelected;
        // The tightest limit wins, and a team limit of 0 or less means none. With 10 ships in all
        // 6 are left; a team limit of 8 with 5 used makes it 3, and a player limit of 2 with 1
        // used makes it 1.
        mayAdd = 16 - CountPlayerShips(0, 0, 0);
        const TeamDesc& team = NetGame->Block.Game.Teams[mTeam];
        if (team.MaxShips > 0)
            mayAdd = std::min(mayAdd, team.MaxShips - CountPlayerShips(0, mTeam, 0));
        if (team.MaxShipsPerPlayer > 0)
            mayAdd = std::min(mayAdd, team.MaxShipsPerPlayer - CountPlayerShips(player, 0, 0));
        budget = NetGame->GetAvailShipValue(player);
    }
    if (mFleetOpen) {
        fleetCount = mFleet->Count();
        fleetValue = 0;
        // The cast holds because only LobbyShipItems are ever added to this list.
        for (int i = 0; i < mFleet->Count(); ++i)
            fleetValue += static_cast<LobbyShipItem*>(mFleet->Item(i))->mValue;
    }
    if (mayAdd != mMayAdd || budget != mBudget || fleetCount != mFleetCount || fleetValue != mFleetValue) {
        mMayAdd = mayAdd;
        mBudget = budget;
        mFleetCount = fleetCount;
        mFleetValue = fleetValue;
        MarkDirty();
    }
    // The reply to the last request shows for ten seconds; a new one starts its time again.
    const int32_t reply = NetGame ? NetGame->LastResult : 0;
    if (reply != mReply) {
        mReply = reply;
        mReplyTime = 0;
        mReplyShown = reply != 0;
        MarkDirty();
    } else if (reply == 0) {
        mReplyShown = false;
    } else {
        mReplyTime += dt;
        if (mReplyTime > 10) {
            mReplyShown = false;
            // Both the shown reply and the game's last result are reset. If only one were, the
            // next update would see a difference and show or restart the reply; this way the same
            // reply can also show again later.
            mReply = 0;
            if (NetGame)
                NetGame->LastResult = 0;
            MarkDirty();
        }
    }
    if (mReplyShown) {
        char id[32];
        // The text's id is the reply number with at least two digits: reply 3 reads mps_reply_03.
        // Refresh uses the text at the next draw, after this update has finished.
        std::snprintf(id, sizeof id, "mps_reply_%02u", unsigned(mReply));
        mReplyText = MpUpper(TextTable.Get(id));
    } else {
        mReplyText.clear();
    }
}

void LobbyShipList::Refresh()
{
    mDirty = 0;
    const GuiRect r = mAbsRect;
    mBack.Set(r, ListFrameLine, 0x80000000);
    // Repeats the constructor's split of the panel, now in absolute coordinates. Both must stay
    // the same, or the titles and sums no longer line up with the lists.
    const float d = r.Left + std::floor((r.Width() - GuiImageSize(LobbyTex("SLTC")).X) / 2 + 0.5f);
    const float dr = d + GuiImageSize(LobbyTex("SLTC")).X;
    mTexts[0]->SetText({r.Left + 6, r.Top + 4}, TextTable.Get("mpcap_lob_AvailTitle"), 0xFFFFFFFF, MpSmallFont(), 63);
    mTexts[1]->SetText({dr + 6, r.Top + 4}, TextTable.Get("mpcap_lob_FleetTitle"), 0xFFFFFFFF, MpSmallFont(), 63);
    const float sumTop = r.Bottom - 35;
    // Each sum's label is centred under its list, with the count at the list's left edge and the
    // value ending at its right edge.
    mTexts[2]->SetTextCentred({(r.Left + 24 + d - 4) / 2, sumTop}, TextTable.Get("mpcap_lob_AVAILSUM"), 0xFFFFFFFF,
                              MpHalfFont(), 63);
    mTexts[3]->SetTextCentred({(dr + 4 + r.Right - 24) / 2, sumTop}, TextTable.Get("mpcap_lob_FLEETSUM"), 0xFFFFFFFF,
                              MpHalfFont(), 63);
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%i", int(mMayAdd));
    mTexts[4]->SetText({r.Left + 24, sumTop}, numbers, PaleBlue, MpHalfFont(), 15);
    std::snprintf(numbers, sizeof numbers, "%i", int(mBudget));
    mNumbers[0]->SetTextRight({d - 4, sumTop}, numbers, PaleBlue, MpHalfFont(), 15);
    std::snprintf(numbers, sizeof numbers, "%i", int(mFleetCount));
    mTexts[5]->SetText({dr + 4, sumTop}, numbers, PaleBlue, MpHalfFont(), 15);
    std::snprintf(numbers, sizeof numbers, "%i", int(mFleetValue));
    mNumbers[1]->SetTextRight({r.Right - 24, sumTop}, numbers, PaleBlue, MpHalfFont(), 15);
    mTexts[6]->SetText({r.Left + 4, r.Bottom - 15}, mReplyText.c_str(), ListGold, MpHalfFont(), 63);
}

void LobbyShipList::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mBack.Draw();
    mTexts[0]->Draw();
    mTexts[1]->Draw();
    // A closed list hides its sums too, since its numbers are no longer updated then and may
    // belong to another player.
    if (mAvailOpen) {
        mTexts[2]->Draw();
        mTexts[4]->Draw();
        mNumbers[0]->Draw();
    }
    if (mFleetOpen) {
        mTexts[3]->Draw();
        mTexts[5]->Draw();
        mNumbers[1]->Draw();
    }
    if (mReplyShown && mReply != 0)
        mTexts[6]->Draw();
}
