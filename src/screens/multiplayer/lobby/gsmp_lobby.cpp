/*
 * Runs the multiplayer lobby: it lays out the game view, team choice, player list, ship list, chat
 * and results, and turns clicks and keys into messages or direct calls on the session. Requests
 * about teams, muting and ships go out through SendToServer, and their effect shows when the
 * session block is read again. OnUpdate drives the rest: it compares the game state with the one
 * last seen to open or close the results, brings the player list up to date and picks a selection.
 * That selection, mSelected, feeds the ship list, the ship messages and the kick and ban buttons.
 * LobbyScreen points to the current lobby and is null without one.
 */
#include "screens/multiplayer/lobby/gsmp_lobby.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/network/client.h"
#include "game/network/net_message.h"
#include "game/network/server.h"
#include "game/state/gvspace.h"
#include "hud/chat/hud_chat.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/server_info_box.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/multiplayer/winning_condition.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/ship.h"

GSMP_Lobby* LobbyScreen = nullptr;
// Carries the selection over a visit to the ship configuration. The button there stores the
// player, and the lobby's OnUpdate selects that player again and resets this to 0, which means
// nothing to restore.
uint32_t GSMP_Lobby::PlayerFromShipConfig = 0;

namespace {

constexpr uint32_t LobbyKeyTab = 9, LobbyKeyEnter = 13, LobbyKeyEscape = 27, LobbyKeyC = 67;

// Null without a session and also while the session has no slot for the own player id, so callers
// test the result.
const PlayerSlot* OwnSlot() { return NetGame ? NetGame->FindPlayer(NetGame->Own.PlayerId) : nullptr; }

void SendToServer(const MessageWriter& m)
{
    // Without a session the message is dropped silently.
    if (NetGame)
        NetGame->SendToServer(m.Data(), m.Size());
}

// A switch of the chat box: 0 text chat, 1 voice.
class LobbyChatButton : public GuiButton {
public:
    // The rectangle starts empty at its top left corner; InitStates gives it the size of the
    // picture.
    LobbyChatButton(GSMP_Lobby* lobby, int index, GuiPoint topLeft)
        : GuiButton(("BtnChat" + std::to_string(index)).c_str(), nullptr, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y},
                    lobby),
          mLobby(lobby), mIndex(index)
    { }
    void InitStates() override
    {
        ResetStates();
        const std::string base = mIndex == 0 ? "Gui\\MP\\Lobby\\BtnChat" : "Gui\\MP\\Lobby\\BtnVoice";
        DTexture* normal = GuiTexture(base.c_str());
        DTexture* sel = GuiTexture((base + "Sel").c_str());
        SetTextures(normal, GuiTexture((base + "Hov").c_str()), sel, sel, normal);
        SetCaption(TextTable.Get(mIndex == 0 ? "mpcap_lob_BtnChat" : "mpcap_lob_BtnVoice"));
        const GuiPoint size = GuiImageSize(normal);
        // A picture without a size leaves the rectangle as it is.
        if (size.X > 0 && size.Y > 0)
            SetSize(size.X, size.Y);
        mFont = MpSmallFont();
    }
    bool IsActive() override
    {
        // Read from the settings each time, so the button keeps no state of its own that could
        // drift from them.
        return mIndex == 0 ? Settings.Multiplay_ChatEnabled != 0 : Settings.Multiplay_VoiceEnabled != 0;
    }
    void OnClick() override
    {
        if (mIndex == 0)
            mLobby->ToggleChat();
        else
            mLobby->ToggleVoice();
        // The toggle changed what IsActive answers, so the button has to be drawn anew.
        MarkDirty();
    }
    GSMP_Lobby* mLobby;
    int mIndex;
};

// The server's kick (0) and ban (1) buttons.
class LobbySideButton : public GuiButton {
public:
    LobbySideButton(GSMP_Lobby* lobby, int index, GuiPoint topLeft)
        : GuiButton(("SideBtn" + std::to_string(index)).c_str(), nullptr, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y},
                    lobby),
          mLobby(lobby), mIndex(index)
    { }
    void InitStates() override
    {
        ResetStates();
        DTexture* frame = GuiTexture("Gui\\MP\\Lobby\\FrameBtn");
        DTexture* hover = GuiTexture("Gui\\MP\\Lobby\\FrameBtnHov");
        SetTextures(frame, hover, frame, hover, frame);
        DTexture* icon = GuiTexture(mIndex == 0 ? "Gui\\MP\\Lobby\\IconKick" : "Gui\\MP\\Lobby\\IconBan");
        // The icon is the same in every state; hovering shows through the frame texture alone.
        for (GuiButtonState& s : mStates) {
            s.mIcon = icon;
            s.mIconColour = 0xFFFFFFFF;
        }
        const GuiPoint size = GuiImageSize(frame);
        if (size.X > 0 && size.Y > 0)
            SetSize(size.X, size.Y);
    }
    void OnClick() override { mLobby->KickSelected(mIndex == 1); }
    GSMP_Lobby* mLobby;
    int mIndex;
};

// The lobby's ship configuration button: the selected player's ships in the refit screen.
class LobbyShipConfigButton : public GuiButton {
public:
    // Unlike the lobby's other buttons this one is a child of the ship list, and its position is
    // measured from that list's corner.
    LobbyShipConfigButton(GSMP_Lobby* lobby, GuiWidget* parent, GuiPoint topLeft)
        : GuiButton("BtnSC", parent, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y}, parent), mLobby(lobby)
    { }
    void InitStates() override
    {
        ResetStates();
        DTexture* normal = GuiTexture("Gui\\MP\\Lobby\\BtnSC");
        DTexture* hover = GuiTexture("Gui\\MP\\Lobby\\BtnSCHov");
        SetTextures(normal, hover, normal, hover, normal);
        SetCaption(TextTable.Get("mpcap_lob_BtnSC"));
        const GuiPoint size = GuiImageSize(normal);
        if (size.X > 0 && size.Y > 0)
            SetSize(size.X, size.Y);
        mFont = MpSmallFont();
    }
    void OnClick() override
    {
        // Remembered before the mode changes, so that the lobby can select the same player
        // afterwards.
        GSMP_Lobby::PlayerFromShipConfig = mLobby->mSelected;
        if (TheGameState)
            TheGameState->SetMode(ModeShipConfig, true);
    }
    GSMP_Lobby* mLobby;
};

}  // namespace

// ---- shared tests ----------------------------------------------------------------------------------

bool IsGameOver()
{
    // The finished state counts only with a named game; an empty name means there is no game to be
    // over.
    return NetGame && NetGame->Block.Game.GameName[0] != 0 && NetGame->Block.Game.GameState == GameFinished;
}

bool CanChooseTeam()
{
    // A second team must exist, otherwise there is nothing to choose between.
    if (!NetGame || IsGameOver() || NetGame->Block.Game.Teams[2].Number == 0)
        return false;
    const PlayerSlot* own = OwnSlot();
    if (!own)
        return false;
    // A player without a team may always pick one. With TeamChangeEnabled at 0, a player in team 1
    // gets false here while a player in team 0 gets true.
    return !(own->Team != 0 && NetGame->Block.Game.Teams[2].TeamChangeEnabled <= 0);
}

// Tells whether the own player may work with this player's ships; 0 stands for the own player.
// Nobody is selectable while the own player has no team.
bool IsPlayerSelectable(uint32_t player)
{
    if (!NetGame)
        return false;
    const PlayerSlot* own = OwnSlot();
    const PlayerSlot* slot = NetGame->FindPlayer(player ? player : NetGame->Own.PlayerId);
    if (!slot || !own || own->Team == 0)
        return false;
    if (slot == own)
        return true;
    // Others qualify only as team mates in a game with two teams. In a game with one team each
    // player has just himself.
    return NetGame->Block.Game.Teams[2].Number != 0 && slot->Team == own->Team;
}

// IsServerSession decides which class the session really is, and the static cast relies on it. At
// most one of LobbyServer and LobbyClient is non-null.
GServer* LobbyServer() { return NetGame && NetGame->IsServerSession() ? static_cast<GServer*>(NetGame) : nullptr; }

GClient* LobbyClient() { return NetGame && !NetGame->IsServerSession() ? static_cast<GClient*>(NetGame) : nullptr; }

TScene* LobbyScene() { return NetFlow.BattleScene ? NetFlow.BattleScene() : nullptr; }

// Counts ships that belong to a network player, both active and parked. A zero argument switches
// its filter off: (0, 2, 0) counts all ships of team 2, and (player, 0, type) counts one player's
// ships of one type.
int CountPlayerShips(uint32_t player, int team, int32_t shipType)
{
    TScene* scene = LobbyScene();
    if (!scene)
        return 0;
    int count = 0;
    auto counts = [&](TShip* s, bool activeList) {
        if (!s->NetPlayer || s->MarkedForDeletion)
            return false;
        // The destroyed mark is tested for active ships only; a parked ship counts whatever its
        // mark.
        if (activeList && s->UShipPtr && s->UShipPtr->Destroyed)
            return false;
        if (player && s->NetPlayer->PlayerId != player)
            return false;
        if (team && s->NetPlayer->Team != team)
            return false;
        // When a type is asked for, a ship without unit data or without a type does not match.
        return !shipType || (s->UShipPtr && s->UShipPtr->ShipType && s->UShipPtr->ShipType->Id == shipType);
    };
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        count += counts(s, true) ? 1 : 0;
    for (TShip* s = scene->ParkedShips.First; s; s = s->ListNext)
        count += counts(s, false) ? 1 : 0;
    return count;
}

// ---- the screen ------------------------------------------------------------------------------------

GSMP_Lobby::GSMP_Lobby(GuiEventQueue* queue) : GSMenuBase(queue, "GSMP_Lobby")
{
    mItemCount = 1;
    mItemCaptions[0].AssignCStr(TextTable.Get("mpcap_LobbyMMI"));
    mItemTooltipIds[0].AssignCStr("mplobby_jump_buttons");
    mTitleText.AssignCStr(TextTable.Get("mpcap_LobbyTitle"));
    // A lobby exists for both sides, but only the server gets a second button on the left, to
    // start or stop the game.
    const bool server = LobbyServer() != nullptr;
    mLeftMode = server ? 2 : 1;
    mLeftCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnOptions"));
    mLeftTooltipIds[0].AssignCStr("mpmsc_options_buttons");
    if (server) {
        const bool running = NetGame && NetGame->Block.Game.GameState == GameRunning;
        mLeftCaptions[1].AssignCStr(TextTable.Get(running ? "mpcap_lob_StopGame" : "mpcap_lob_StartGame"));
        mLeftTooltipIds[1].AssignCStr("mplobby_back_buttons");
    }
    mRightMode = 1;
    mRightCaptions[0].AssignCStr(TextTable.Get(server ? "mpcap_BtnShutDown" : "mpcap_BtnQuit"));
    mRightTooltipIds[0].AssignCStr(server ? "mplobby_shutdown_buttons" : "mplobby_quit");
    Refresh();
    // Must be set before RefreshBackButton is called below, since that works through this pointer
    // and does nothing while it is null.
    LobbyScreen = this;
    // The return to battle stays hidden until an update finds that CanReturnToBattle holds.
    ShowButton(0, false);
    RefreshChat();
    mGameOver = IsGameOver() ? 1 : 0;
    // Starting from the present state keeps the first update from taking an earlier change for a
    // new one.
    mLastGameState = NetGame ? NetGame->Block.Game.GameState : GameNone;
    // A lobby made after the game ended (a client left the battle then) shows the results at once.
    if (mGameOver)
        RefreshBackButton();
}

GSMP_Lobby::~GSMP_Lobby()
{
    // The pointer is cleared only while it still means this lobby, so a newer one that has already
    // registered itself keeps its entry.
    if (LobbyScreen == this)
        LobbyScreen = nullptr;
}

void GSMP_Lobby::BuildFrame() { GSMenuBase::BuildFrame(); }

void GSMP_Lobby::BuildMenu()
{
    GSMenuBase::BuildMenu();
    // The base part runs on each call, but the lobby's own controls are made once; mPlayers tells
    // whether they exist.
    if (mPlayers)
        return;
    const float W = float(mWidth), H = float(mHeight);
    // The frame's inner area, below the title bar.
    const GuiRect I{32, 50, W - 32, H - 32};
    const GuiRect& M = mMenuArea;
    const GuiRect& N = mMenuBox;
    mBackdrop.Set({M.Right + 10, I.Top + 4, I.Right - 4, M.Bottom - 44}, 0xFF5C84AE, 0xBF000000);
    mGameView = new LobbyGameView(this, {M.Right + 10, I.Top + 4, I.Right - 4, I.Top + 184});
    mChildren->Attach(mGameView);
    // Made before the player list, which takes its top edge from the bottom of this control.
    mTeamChoice = new LobbyTeamChoice(this, {M.Right + 10, I.Top + 184}, I.Right - 4 - (M.Right + 10));
    SetCaptionAndTooltip(mTeamChoice, "mplobby_selteam_box");
    const GuiRect players{M.Right + 10, mTeamChoice->mRect.Bottom + 4, I.Right - 4, M.Bottom - 44};
    // The list gives up 20 on the right for its scroll bar, which is 16 wide with a gap of 2 on
    // either side.
    mPlayers = new GuiList("Players", nullptr, {players.Left, players.Top, players.Right - 20, players.Bottom}, this);
    mPlayers->mMultiSelect = 0;
    mChildren->Attach(mPlayers);
    mPlayersBar = new GuiScrollBar(2, "sbPlayers", nullptr,
                                   {players.Right - 18, players.Top, players.Right - 2, players.Bottom}, mPlayers);
    mChildren->Attach(mPlayersBar);
    mPlayers->SetScrollBar(mPlayersBar);
    mShips = new LobbyShipList(this, {I.Left + 4, I.Top + 4, M.Right, M.Top - 10});
    auto* config = new LobbyShipConfigButton(this, mShips, {mShips->mRect.Width() - 169, 7});
    config->BuildQuads();
    ShowWidget(config, false);
    // The ship list gets the hidden button to work with; its place, 169 from the list's right
    // edge, follows from the list's width.
    mShips->mConfig = config;
    mInfo = new ServerInfoBox(this, {I.Left + 4, M.Top, M.Left - 10, M.Bottom - 44});
    SetCaptionAndTooltip(mInfo, "mplobby_serverinf_box");

    mChatButtons[0] = new LobbyChatButton(this, 0, {N.Left, N.Top});
    // The width of the picture is needed beforehand to set the voice button flush with the right
    // edge.
    const float voiceWidth = GuiImageSize(GuiTexture("Gui\\MP\\Lobby\\BtnVoice")).X;
    mChatButtons[1] = new LobbyChatButton(this, 1, {N.Right - voiceWidth, N.Top});
    static const char* const chatTips[2] = {"mplobby_chat_buttons", "mplobby_voice_buttons"};
    for (int i = 0; i < 2; ++i) {
        mChildren->Attach(mChatButtons[i]);
        mChatButtons[i]->BuildQuads();
        SetCaptionAndTooltip(mChatButtons[i], chatTips[i]);
    }
    const float fh = FontHeight(MpSmallFont());
    GuiEditParams params = GuiDefaultEditParams;
    params.mFont = MpSmallFont();
    params.mMaxLength = 128;
    // The input is as high as the font plus 10: with a font height of 14 it takes the lowest 24 of
    // the box, and the history above ends 4 higher.
    mChatInput = new GuiEditBox(params, "ChatInput", nullptr, {N.Left, N.Bottom - fh - 10, N.Right, N.Bottom}, nullptr);
    mChatInput->mCharSet.SetType(8);
    mChatInput->SetCaption(">>");
    mChildren->Attach(mChatInput);
    SetCaptionAndTooltip(mChatInput, "mplobby_chatinput");
    ShowWidget(mChatInput, Settings.Multiplay_ChatEnabled != 0);
    const float voiceHeight = GuiImageSize(GuiTexture("Gui\\MP\\Lobby\\BtnVoice")).Y;
    mChatHistory =
        GuiRichText::Init("ChatHist", this, {N.Left + 2, N.Top + voiceHeight + 6, N.Right + 4, N.Bottom - fh - 10 - 4},
                          2, MpSmallFont(), 0xFF00FF00);
    SetCaptionAndTooltip(mChatHistory, "mplobby_chwindow_box");

    // Only the server gets kick and ban buttons. They start hidden and OnUpdate shows them while
    // another player is selected.
    if (LobbyServer()) {
        static const char* const sideTips[2] = {"mplobby_btnKick", "mplobby_btnBan"};
        for (int i = 0; i < 2; ++i) {
            mSideButtons[i] = new LobbySideButton(this, i, {W - 39, H - (i == 0 ? 150 : 110)});
            mChildren->Attach(mSideButtons[i]);
            mSideButtons[i]->BuildQuads();
            SetCaptionAndTooltip(mSideButtons[i], sideTips[i]);
            ShowWidget(mSideButtons[i], false);
        }
    }
    mResults = new GameResultsPopup(this);
}

void GSMP_Lobby::Draw(int layer)
{
    // The base draws first, so that the backdrop lies over what it put on layer 0.
    GSMenuBase::Draw(layer);
    if (layer == 0)
        mBackdrop.Draw();
}

bool GSMP_Lobby::OnTextCommand(const char* word)
{
    // The word is compared without regard to case. False leaves it unhandled, as it does on a
    // client.
    if (!word || strcasecmp(word, "IP") != 0 || !LobbyServer())
        return false;
    LobbyServer()->ShowLocalAddresses();
    return true;
}

void GSMP_Lobby::RefreshBackButton()
{
    // Works on the current lobby through LobbyScreen, not on the object it is called for.
    GSMP_Lobby* lobby = LobbyScreen;
    if (!lobby)
        return;
    if (lobby->mResults && !lobby->mResults->IsOpen())
        lobby->mResults->Show();
    // The results open after a cancelled game too, but the button turns into Back only when the
    // game is really over.
    if (IsGameOver() && LobbyServer() && lobby->mButtons[1]) {
        // The label is set along with the caption because OnUpdate compares it with the Back text
        // to see whether this has been done.
        lobby->mButtons[1]->mLabel.AssignCStr(TextTable.Get("mpcap_BtnBack"));
        lobby->mButtons[1]->SetCaption(lobby->mButtons[1]->mLabel.Text());
        SetCaptionAndTooltip(lobby->mButtons[1], "mpsssc_back_buttons");
        lobby->mButtons[1]->BuildQuads();
    }
}

// True when the own player, being in a team, may go back into a running battle. The menu entry
// follows this on every update.
bool GSMP_Lobby::CanReturnToBattle()
{
    if (!NetGame || !LobbyScene() || NetGame->Block.Game.GameState != GameRunning)
        return false;
    const PlayerSlot* own = OwnSlot();
    if (!own || own->Team == 0)
        return false;
    const GameDesc& g = NetGame->Block.Game;
    bool waiting = false;
    if (TScene* scene = LobbyScene())
        for (TShip* s = scene->ParkedShips.First; s && !waiting; s = s->ListNext)
            waiting = s->NetPlayer && s->NetPlayer->PlayerId == own->PlayerId && !s->MarkedForDeletion;
    // With a JumpInTime of 0, one parked ship of the player is enough to keep him here. With a
    // positive JumpInTime parked ships do not matter.
    if (!(g.JumpInTime > 0 || !waiting))
        return false;
    // Neither the preparation time nor a team change countdown may still be running.
    return g.PrepareTime <= 0 && NetGame->TeamChangeCountdown <= 0;
}

// Sets the selection; 0 clears it. The ship list is rebuilt for the new player at once.
void GSMP_Lobby::SelectPlayer(uint32_t player)
{
    // While a team change is pending, the own player cannot be selected until his slot shows the
    // new team. Going from team 1 to 2, mPreviousTeam is 1 and the call is refused as long as the
    // slot still says 1.
    if (mPreviousTeam != 0 && NetGame && player == NetGame->Own.PlayerId) {
        const PlayerSlot* own = OwnSlot();
        if (own && own->Team == mPreviousTeam)
            return;
    }
    mSelected = player;
    // The test for 0 is needed because IsPlayerSelectable takes 0 for the own player, which would
    // make an empty selection usable.
    mSelectedUsable = player && IsPlayerSelectable(player) ? 1 : 0;
    if (mShips)
        mShips->Rebuild();
    // Every entry is redrawn, since one loses the highlight and another gains it.
    if (mPlayers)
        for (int i = 0; i < mPlayers->Count(); ++i)
            mPlayers->Item(i)->Invalidate(false);
}

// Asks for a team change without touching the own slot. The old team is kept in mPreviousTeam and
// the selection cleared; OnUpdate selects the player again once his slot shows a different team.
void GSMP_Lobby::RequestTeam(int team)
{
    const PlayerSlot* own = OwnSlot();
    if (!NetGame || !own || own->Team == team)
        return;
    mPreviousTeam = own->Team;
    SelectPlayer(0);
    mAutoSelect = 1;
    MessageWriter m(msg::Team);
    m.U32(NetGame->Own.PlayerId).U8(uint8_t(team));
    SendToServer(m);
}

void GSMP_Lobby::ToggleMute(uint32_t player)
{
    if (!NetGame)
        return;
    MessageWriter m(2002);
    // The last byte is the wanted state, the opposite of the present one: 0 for a player who is
    // enabled now, 1 for one who is not.
    m.U32(NetGame->Own.PlayerId).U32(player).U8(NetGame->IsPlayerEnabledFor(player) ? 0 : 1);
    SendToServer(m);
}

void GSMP_Lobby::SendAddShip(int index)
{
    if (!NetGame)
        return;
    MessageWriter m(2011);
    // Two players go along: first the one whose ships are meant, last the one who asks. They
    // differ when a team mate is selected.
    m.U32(mSelected).U16(uint16_t(index)).U32(NetGame->Own.PlayerId);
    SendToServer(m);
}

void GSMP_Lobby::SendRemoveShip(TShip* ship)
{
    if (!NetGame)
        return;
    MessageWriter m(2012);
    // A null ship is sent as number 0.
    m.U32(mSelected).U16(ship ? NetNumber(ship) : 0).U32(NetGame->Own.PlayerId);
    SendToServer(m);
}

void GSMP_Lobby::ReturnToBattle()
{
    if (!NetGame)
        return;
    NetGame->LastResult = 0;
    MessageWriter m(2018);
    m.U32(NetGame->Own.PlayerId);
    SendToServer(m);
    if (TheGameState)
        TheGameState->ShowLobby(true);
}

void GSMP_Lobby::OnMenuItem(int index)
{
    // Tested again at the click, because the state may have changed since the update that showed
    // the entry.
    if (index == 0 && CanReturnToBattle())
        ReturnToBattle();
}

void GSMP_Lobby::KickSelected(bool ban)
{
    // Does nothing on a client, without a selection or for the server's own player.
    if (!LobbyServer() || !mSelected || (NetGame && mSelected == NetGame->Own.PlayerId))
        return;
    if (ban)
        LobbyServer()->BanPlayer(mSelected);
    else
        LobbyServer()->KickPlayer(mSelected);
}

void GSMP_Lobby::ToggleChat()
{
    Settings.Multiplay_ChatEnabled = Settings.Multiplay_ChatEnabled ? 0 : 1;
    // Switching off empties the shown text only; the lines stay in ChatHistory, from which
    // RefreshChat builds the display.
    if (!Settings.Multiplay_ChatEnabled && mChatHistory)
        mChatHistory->SetPlainText("");
    Settings.Save(false, false, false, true);
    if (mChatInput) {
        ShowWidget(mChatInput, Settings.Multiplay_ChatEnabled != 0);
        // A line half typed is dropped whichever way the switch goes.
        mChatInput->SetText("");
    }
}

void GSMP_Lobby::ToggleVoice()
{
    Settings.Multiplay_VoiceEnabled = Settings.Multiplay_VoiceEnabled ? 0 : 1;
    Settings.Save(false, false, false, true);
    // The session takes the setting at once: the voice is made or released, and the server told.
    if (NetGame)
        NetGame->ApplyVoiceSetting();
}

void GSMP_Lobby::RefreshChat()
{
    if (!mChatHistory)
        return;
    // The whole text is built anew from the history, and the scroll position is applied after that
    // because the length may have changed.
    mChatHistory->SetText(ChatHistoryMarkup().c_str(), nullptr);
    mChatHistory->ApplyScroll();
}

// Index 0 opens the options, 1 is the server's start, stop or back button, and 2 shuts the session
// down or leaves it.
void GSMP_Lobby::OnButton(int index)
{
    if (index == 0) {
        if (TheGameState)
            TheGameState->SetMode(ModeOptions, true);
        return;
    }
    if (index == 1) {
        if (!LobbyServer() || !NetGame)
            return;
        const int32_t state = NetGame->Block.Game.GameState;
        if (state == GameRunning) {
            // Any answer other than 3 leaves the game running.
            if (AskPlayer(TextTable.Get("mpcap_lob_ConfirmStop"), MessageBoxWnd::SetYesNo) == 3)
                NetGame->EndGame();
        } else {
            // Start and Back share this path: whatever game is set is aborted and the choice of
            // games opens.
            NetGame->AbortGame();
            if (TheGameState)
                TheGameState->SetMode(ModeGames, false);
        }
        return;
    }
    if (index == 2) {
        const bool server = LobbyServer() != nullptr;
        if (AskPlayer(TextTable.Get(server ? "mpcap_lob_ConfirmShutdown" : "mpcap_lob_ConfirmQuitGame"),
                      MessageBoxWnd::SetYesNo) != 3)
            return;
        if (server) {
            EndNetworkGame();
        } else if (LobbyClient()) {
            // The client is looked up again after the question, so Leave is not called on a
            // session that is gone by then.
            LobbyClient()->Leave();
            if (TheGameState)
                TheGameState->OpenServerBrowser();
        }
    }
}

// Handles the lobby's own keys before the base sees them. The key code sits in the low 16 bits.
bool GSMP_Lobby::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    const bool focused = mChatInput && (mChatInput->mFlags & GuiFlagFocus) != 0;
    const uint32_t code = key & 0xFFFF;
    if (code == LobbyKeyTab) {
        if (mResults) {
            if (mResults->IsOpen())
                mResults->Close(false);
            else
                mResults->Show();
        }
        // Tab is taken even without a results pop-up, so it does not reach the base.
        return true;
    }
    if (code == LobbyKeyEnter) {
        // Enter in the input sends a line, or gives up the focus when the line is empty. Outside
        // the input it moves the focus there, provided the chat is shown.
        if (focused) {
            if (!mChatInput->Text().Empty()) {
                SendChatMessage(mChatInput->Text().Text(), (modifiers & 8) != 0);
                mChatInput->SetText("");
            } else {
                SetFocus(nullptr);
            }
        } else if (mChatInput && WidgetShown(mChatInput)) {
            mChatInput->SetFocus();
        }
        return true;
    }
    if (code == LobbyKeyEscape) {
        // One press does both: it closes the results and drops the line being typed.
        if (mResults && mResults->IsOpen())
            mResults->Close(false);
        if (focused) {
            mChatInput->SetText("");
            SetFocus(nullptr);
        }
        return true;
    }
    // Not while typing, where the key belongs to the text.
    if (code == LobbyKeyC && (modifiers & 8) && !focused) {
        if (mChatInput && WidgetShown(mChatInput))
            mChatInput->SetFocus();
        return true;
    }
    // The base still gets the key, but while the input has the focus it counts as taken whatever
    // the base answers. Codes 1 and 2 keep the base's own answer.
    if (focused && code != 1 && code != 2)
        return GSMenuBase::OnPress(p, key, modifiers) || true;
    return GSMenuBase::OnPress(p, key, modifiers);
}

// Brings the list in line with the session block without rebuilding it, so entries that still fit
// stay the same objects. The order is team 1, team 2, then players without a team, each under its
// header; mHeaders is indexed by team number.
void GSMP_Lobby::UpdatePlayerList()
{
    if (!mPlayers || !NetGame)
        return;
    const GameDesc& g = NetGame->Block.Game;
    // Items of players who left or changed team go (with the selection).
    for (int i = 0; i < mPlayers->Count();) {
        GuiListItem* item = mPlayers->Item(i);
        if (!item->IsA(LobbyPlayerItem::Type())) {
            ++i;
            continue;
        }
        auto* p = static_cast<LobbyPlayerItem*>(item);
        const PlayerSlot* slot = NetGame->FindPlayer(p->mPlayer);
        if (slot && slot->Team == p->mTeam) {
            ++i;
            continue;
        }
        if (p->mPlayer == mSelected)
            SelectPlayer(0);
        // The index stays put here: the loop relies on the deleted item leaving the list, so that
        // the next one moves into its place.
        delete p;
    }
    // Looked up afresh for each insertion, because every item added above a header moves it down.
    auto headerIndex = [&](LobbyTeamHeader* h) {
        for (int i = 0; i < mPlayers->Count(); ++i)
            if (mPlayers->Item(i) == h)
                return i;
        return -1;
    };
    if (g.Teams[1].Number != 0) {
        if (!mHeaders[1]) {
            mHeaders[1] = new LobbyTeamHeader(this, 1);
            mPlayers->InsertItem(mHeaders[1], 0);
        }
        if (g.Teams[2].Number != 0 && !mHeaders[2]) {
            mHeaders[2] = new LobbyTeamHeader(this, 2);
            const int at = mHeaders[0] ? headerIndex(mHeaders[0]) : -1;
            if (at >= 0)
                mPlayers->InsertItem(mHeaders[2], at);
            else
                mPlayers->AddItem(mHeaders[2]);
        }
    } else {
        delete mHeaders[1];
        delete mHeaders[2];
        mHeaders[1] = mHeaders[2] = nullptr;
    }
    // Covers a change from a game with two teams to one with a single team, where the first header
    // stays.
    if (g.Teams[2].Number == 0 && mHeaders[2]) {
        delete mHeaders[2];
        mHeaders[2] = nullptr;
    }
    // The header for players without a team exists whatever the game, even when there is none.
    if (!mHeaders[0]) {
        mHeaders[0] = new LobbyTeamHeader(this, 0);
        mPlayers->AddItem(mHeaders[0]);
    }
    auto listed = [&](uint32_t player) {
        for (int i = 0; i < mPlayers->Count(); ++i) {
            GuiListItem* item = mPlayers->Item(i);
            if (item->IsA(LobbyPlayerItem::Type()) && static_cast<LobbyPlayerItem*>(item)->mPlayer == player)
                return true;
        }
        return false;
    };
    // Each player goes directly before the header that follows his section, and so to its end.
    // With headers at 0, 1 and 2, a new player of team 1 gets index 1 and the later headers move
    // to 2 and 3.
    for (int team : {1, 2, 0}) {
        for (const PlayerSlot& s : NetGame->Block.Slots) {
            if (s.PlayerId == 0 || s.Team != team || listed(s.PlayerId))
                continue;
            // Team 1 before team B's header (or the no-team header), team 2 before the no-team header,
            // players without a team at the end.
            LobbyTeamHeader* before = team == 1   ? (mHeaders[2] ? mHeaders[2] : mHeaders[0])
                                      : team == 2 ? mHeaders[0]
                                                  : nullptr;
            // Without a header of their own team, players are placed above the no-team header.
            if ((team == 1 && !mHeaders[1]) || (team == 2 && !mHeaders[2]))
                before = mHeaders[0];
            auto* item = new LobbyPlayerItem(this, s.PlayerId, team);
            const int at = before ? headerIndex(before) : -1;
            if (at >= 0)
                mPlayers->InsertItem(item, at);
            else
                mPlayers->AddItem(item);
        }
    }
}

void GSMP_Lobby::OnUpdate(float dt, bool beforeChildren)
{
    GSMenuBase::OnUpdate(dt, beforeChildren);
    if (!beforeChildren) {
        // Left to the pass after the children, so that it overrides the own player whom the
        // earlier pass may have selected.
        if (PlayerFromShipConfig) {
            SelectPlayer(PlayerFromShipConfig);
            PlayerFromShipConfig = 0;
        }
        return;
    }
    const bool over = IsGameOver();
    // The game ended (over, or cancelled by the server): the results open and the server's start/stop
    // button becomes Back.
    const int32_t state = NetGame ? NetGame->Block.Game.GameState : GameNone;
    if (mLastGameState == GameRunning && state != GameRunning)
        RefreshBackButton();
    // The finished game gave way to the next one (or to none): the results it opened belonged to it.
    // Left open they would turn into the new game's empty table; they close, and Tab shows the new
    // game's table when the player asks for it.
    if (mLastGameState == GameFinished && state != GameFinished && mResults && mResults->IsOpen()) {
        // A line being typed keeps the keyboard, which the pop-up's close would take from it.
        const bool typing = mChatInput && (mChatInput->mFlags & GuiFlagFocus) != 0;
        mResults->Close(false);
        if (typing)
            mChatInput->SetFocus();
    }
    // Lines typed after a game's end belong to no game: once the next one runs, the lines of the time
    // between games leave the chat, and a line half typed at its launch leaves the input (what is
    // typed from then on stays).
    if (state == GameRunning) {
        if (const int dropped = ChatHistory.DropLinesBetweenGames()) {
            mChatChanged = 1;
            LogPrint("Lobby: %d chat line%s of the time between games left the chat", dropped, dropped == 1 ? "" : "s");
        }
    }
    if (mLastGameState != GameRunning && state == GameRunning && mChatInput && !mChatInput->Text().Empty()) {
        mChatInput->SetText("");
        LogPrint("Lobby: the line typed before the game's launch left the chat input");
    }
    // Has to come after all comparisons above, which need the state of the previous update.
    mLastGameState = state;
    // What ended the game, once each time a game is over (the results it opened say it).
    if (over && !mOutcomeLogged && NetGame)
        LogPrint("Lobby: \"%s\" is over: %s", MpLineText(NetGame->Block.Game.GameName).c_str(),
                 GameOutcomeLine(NetGame->Block, &NetGame->LastResults).c_str());
    // Falls back to 0 once the game is no longer over, so the end of the next game is logged
    // again.
    mOutcomeLogged = over ? 1 : 0;
    if (over) {
        // Comparing the label keeps this from reopening the results on every update after the
        // player has closed them.
        if (LobbyServer() && mButtons[1] &&
            std::strcmp(mButtons[1]->mLabel.Text(), TextTable.Get("mpcap_BtnBack")) != 0)
            RefreshBackButton();
        mPreviousTeam = 0;
        if (mSelected) {
            // Over a finished game nobody stays selected, and automatic selection rests until the
            // next game.
            mAutoSelect = 0;
            SelectPlayer(0);
        }
    }
    mGameOver = over ? 1 : 0;
    // The phase grows by four times dt and the blink flips when it reaches 1. A dt of 0.1 adds
    // 0.4, so the third update flips it; the surplus 0.2 is dropped.
    mBlinkPhase += dt * 4;
    if (mBlinkPhase >= 1) {
        mBlinkPhase = 0;
        mBlink = mBlink ? 0 : 1;
    }
    // Waits until the session knows the own slot, then logs once for this lobby.
    if (!mJoinLogged && LobbyClient() && OwnSlot()) {
        mJoinLogged = 1;
        LogPrint("Network: joined \"%s\" as player %08X", LobbyClient()->ConnectedHost.c_str(),
                 unsigned(NetGame->Own.PlayerId));
    }
    UpdatePlayerList();
    // An empty selection arms the automatic one, so after the selected player has left, the choice
    // falls back to the own player.
    if (!over && !mSelected)
        mAutoSelect = 1;
    if (mAutoSelect && !over) {
        const PlayerSlot* own = OwnSlot();
        // Waits for a team other than the one being left. After asking to go from 1 to 2 nothing
        // happens while the slot says 1; when it says 2 the pending change ends and the player is
        // selected.
        if (own && own->Team != 0 && own->Team != mPreviousTeam) {
            mAutoSelect = 0;
            mPreviousTeam = 0;
            SelectPlayer(NetGame->Own.PlayerId);
        }
    }
    if (LobbyServer()) {
        // The selected player must still be in the session and must not be the server's own
        // player.
        const bool other = mSelected && NetGame && mSelected != NetGame->Own.PlayerId && NetGame->FindPlayer(mSelected);
        for (GuiButton* b : mSideButtons)
            ShowWidget(b, other);
    }
    // The flag gathers any number of new lines into one rebuild per update.
    if (mChatChanged) {
        RefreshChat();
        mChatChanged = 0;
    }
    ShowButton(0, CanReturnToBattle());
}
