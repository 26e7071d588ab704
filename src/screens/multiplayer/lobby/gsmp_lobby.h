#pragma once
// GSMP_Lobby: the lobby of a network game (mode 13), on the server and on every client, between
// battles and whenever a player leaves the battle for it. It shows the game's name and timer, the
// choice of team, the players grouped by team with their state, ping and voice, the ship lists of the
// selected player with the ship-value budget, the server information, and the chat. The server's
// player also gets kick and ban buttons and a start/stop button. Everything shown is read from the
// network game's replicated state every frame; the lobby keeps only its selection, and it changes the
// game only by sending requests (team change 2010, add ship 2011, remove ship 2012, back into the
// battle 2018, mute 2002, chat) to the server.
#include <cstdint>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"

class GameResultsPopup;
class GuiEditBox;
class GuiQuadList;
class GuiQuads;
class GuiRichText;
class GuiScrollBar;
class GClient;
class GNetBase;
class GServer;
class GSMP_Lobby;
class ServerInfoBox;
class TScene;
class TShip;
struct UShipType;
struct PlayerSlot;
struct TeamDesc;

// ---- shared game state tests (the lobby, the results pop-up and the tactical screen) -------------

// A network game exists, its game name is not empty and it is over.
bool IsGameOver();
// The own player may choose a team (see the .cpp for the rules).
bool CanChooseTeam();
// The own player (0) or another may be selected: he has a slot, the own player has a team, and he is
// the own player or, in a game of two teams, in the own team.
bool IsPlayerSelectable(uint32_t player);
// The running session as a server or as a client (none when it is the other, or none runs).
GServer* LobbyServer();
GClient* LobbyClient();
// The battle scene of the network game (none outside a battle).
TScene* LobbyScene();
// The player's ships of the scene: active ones alive, then those waiting outside the battle.
int CountPlayerShips(uint32_t player, int team, int32_t shipType);

// ---- the lists and panels ----------------------------------------------------------------------

// The battle's frame with the game name, the timer and what ends the game ("GameScreen").
class LobbyGameView : public GuiWidget {
public:
    GUI_DECLARE_TYPE(LobbyGameView, GuiWidget)
    LobbyGameView(GSMP_Lobby* lobby, const GuiRect& rect);
    ~LobbyGameView() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSMP_Lobby* mLobby = nullptr;
    std::string mTimer, mName;
    std::string mCondition;  // the game's winning condition with its value, as its options set it
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mTimerQuads = nullptr;
    GuiQuads* mNameQuads = nullptr;
    GuiQuads* mConditionQuads = nullptr;
};

class LobbyTeamButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(LobbyTeamButton, GuiButton)
    LobbyTeamButton(GSMP_Lobby* lobby, GuiWidget* parent, int team, GuiPoint topLeft);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;

    GSMP_Lobby* mLobby = nullptr;
    int mTeam = 1;
};

// The team choice ("TeamCh"): its caption and the buttons of teams A and B.
class LobbyTeamChoice : public GuiWidget {
public:
    GUI_DECLARE_TYPE(LobbyTeamChoice, GuiWidget)
    LobbyTeamChoice(GSMP_Lobby* lobby, GuiPoint topLeft, float width);
    ~LobbyTeamChoice() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSMP_Lobby* mLobby = nullptr;
    LobbyTeamButton* mButtons[2] = {};
    int mShownTeam = -1;
    bool mCanChoose = false;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mCaption = nullptr;
};

// A group header of the player list: team 0 (no team), 1 or 2.
class LobbyTeamHeader : public GuiListItem {
public:
    LobbyTeamHeader(GSMP_Lobby* lobby, int team);
    ~LobbyTeamHeader() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();
    float Height() override;
    void Refresh() override;
    void Draw() override;

    GSMP_Lobby* mLobby = nullptr;
    int mTeam = 0;
    std::string mCaptionText;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mCaption = nullptr;
};

// A player of the player list, in the group of its team.
class LobbyPlayerItem : public GuiListItem {
public:
    LobbyPlayerItem(GSMP_Lobby* lobby, uint32_t player, int team);
    ~LobbyPlayerItem() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();
    float Height() override { return 24; }
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(GuiPoint p, int modifiers) override;
    void OnPress(uint32_t button, int modifiers) override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    void GetTooltip(GuiPoint p, String& out) override;
    GuiRect VoiceBox() const { return {mRect.Right - 38, mRect.Top, mRect.Right - 13, mRect.Bottom - 4}; }

    GSMP_Lobby* mLobby = nullptr;
    uint32_t mPlayer = 0;
    int mTeam = 0;
    std::string mName;
    int32_t mPing = 0, mVoice = 0, mState = 0;
    uint8_t mTalking = 0, mHeard = 1, mShownSelected = 0, mHovered = 0, mVoiceHovered = 0;
    GuiQuadPair mBack;
    GuiQuads* mNameQuads = nullptr;
    GuiQuads* mPingQuads = nullptr;
    GuiQuads* mStateIcon = nullptr;
    GuiQuads* mVoiceIcon = nullptr;
    GuiQuads* mVoiceOff = nullptr;
};

class LobbyShipList;

// An available ship type (its place in the team's list) or a ship of the fleet.
class LobbyShipItem : public GuiListItem {
public:
    LobbyShipItem(LobbyShipList* owner, bool fleet, const UShipType* type, int index, TShip* ship);
    ~LobbyShipItem() override;
    float Height() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;

    LobbyShipList* mOwner = nullptr;
    bool mFleet = false;
    const UShipType* mType = nullptr;
    int mIndex = 0;  // available: the place in the team's ship-type list
    TShip* mShip = nullptr;  // fleet: the ship
    bool mWaiting = false;
    int32_t mValue = 0, mCount = 0;
    std::string mName, mTypeName;
    GuiQuadPair mBack;
    GuiQuads* mTexts[4] = {};
};

// The ship panel ("ShipList"): the selected player's available ship types and fleet with the
// budget, and the reply to the last request.
class LobbyShipList : public GuiWidget {
public:
    GUI_DECLARE_TYPE(LobbyShipList, GuiWidget)
    LobbyShipList(GSMP_Lobby* lobby, const GuiRect& rect);
    ~LobbyShipList() override;

    // Empties both lists and opens them for the lobby's selected player.
    void Rebuild();
    void RefreshFleet();
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    bool AvailableOpen() const { return mAvailOpen; }
    bool FleetOpen() const { return mFleetOpen; }
    // The reply line shown now (empty when none).
    const std::string& ReplyText() const { return mReplyText; }

    GSMP_Lobby* mLobby = nullptr;
    GuiList* mAvail = nullptr;
    GuiScrollBar* mAvailBar = nullptr;
    GuiList* mFleet = nullptr;
    GuiScrollBar* mFleetBar = nullptr;
    GuiButton* mConfig = nullptr;
    bool mAvailOpen = false, mFleetOpen = false;
    int mTeam = 0;
    int32_t mMayAdd = 10, mBudget = 123, mFleetCount = 5, mFleetValue = 98, mReply = -111;
    float mReplyTime = 0;
    bool mReplyShown = false;
    std::string mReplyText;
    LobbyShipItem* mSelectedAvail = nullptr;
    LobbyShipItem* mSelectedFleet = nullptr;
    GuiQuadPair mBack;
    GuiQuads* mTexts[7] = {};  // titles (2), summary captions (2), summary numbers (2), reply
    GuiQuads* mNumbers[2] = {};
};

// ---- the screen --------------------------------------------------------------------------------

class GSMP_Lobby : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_Lobby, GSMenuBase)

    explicit GSMP_Lobby(GuiEventQueue* queue);
    ~GSMP_Lobby() override;

    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void OnButton(int index) override;
    // 0: back into the battle.
    void OnMenuItem(int index) override;
    void OnChatMessage() override { mChatChanged = 1; }
    void BuildFrame() override;
    void BuildMenu() override;
    // The word "IP" shows the server's local addresses (on the server).
    bool OnTextCommand(const char* word) override;

    // Called when the game ended: opens the results and, on the server, turns the start/stop button
    // into Back.
    static void RefreshBackButton();

    void SelectPlayer(uint32_t player);
    void RequestTeam(int team);
    void ReturnToBattle();
    // The battle may be entered again from here (see the .cpp).
    static bool CanReturnToBattle();
    // Sends 2002: hear (1) or mute (0) the player.
    void ToggleMute(uint32_t player);
    void SendAddShip(int index);
    void SendRemoveShip(TShip* ship);
    void KickSelected(bool ban);
    void ToggleChat();
    void ToggleVoice();
    // Rebuilds the chat history text from the chat lines.
    void RefreshChat();
    // Brings the player list in line with the slots: stale items go, headers and new players come.
    void UpdatePlayerList();

    uint32_t mSelected = 0;
    uint8_t mSelectedUsable = 0;
    uint8_t mBlink = 0;
    float mBlinkPhase = 0;
    LobbyGameView* mGameView = nullptr;
    LobbyTeamChoice* mTeamChoice = nullptr;
    GuiList* mPlayers = nullptr;
    GuiScrollBar* mPlayersBar = nullptr;
    LobbyShipList* mShips = nullptr;
    ServerInfoBox* mInfo = nullptr;
    GuiButton* mChatButtons[2] = {};
    GuiEditBox* mChatInput = nullptr;
    GuiRichText* mChatHistory = nullptr;
    GameResultsPopup* mResults = nullptr;
    GuiButton* mSideButtons[2] = {};
    LobbyTeamHeader* mHeaders[3] = {};  // no team, team A, team B
    uint8_t mChatChanged = 0;
    uint8_t mGameOver = 0;
    uint8_t mAutoSelect = 1;
    int mPreviousTeam = 0;
    int32_t mLastGameState = 0;  // the game state of the last frame
    uint8_t mOutcomeLogged = 0;  // what ended the game that is over has been logged
    uint8_t mJoinLogged = 0;
    GuiQuadPair mBackdrop;

    // The player the ship configuration screen showed, selected when the lobby is current again
    // (0: none).
    static uint32_t PlayerFromShipConfig;
};

// The lobby while it exists, else none.
extern GSMP_Lobby* LobbyScreen;
