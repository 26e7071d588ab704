#pragma once
// GSMP_Games: the game options screen (mode 11) on which the host chooses one of the server's games,
// adjusts the options that the game file marks as editable ("*" before the keyword) and starts it.
// The games are grouped by their game type; each item keeps its own copy of the server's record with
// the options last used for it (the game's settings file). The settings button and the S key open the
// ship and device type pop-up for every team's civilisation, ship types and device stock. Starting
// writes the game's settings file, launches the game on the server and shows the lobby. The screen is
// made on its first showing and kept; the game list is read again after every server start.
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/server.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"
#include "screens/options/option_controls.h"

class GSMP_Games;
class GuiCombo;
class GuiEditBox;
class GuiQuads;
class GuiRichText;
class GuiScrollBar;
class GuiValueEditor;
class ServerInfoBox;
class ShipDevTypePopup;

// A game type's heading; a press folds its games in or out.
class GameCategoryItem : public GuiListItem {
public:
    GameCategoryItem(GSMP_Games* owner, int category, const std::string& caption);
    ~GameCategoryItem() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();
    float Height() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override { OnPress(button, modifiers); }
    void Refresh() override;
    void Draw() override;

    GSMP_Games* mOwner = nullptr;
    int mCategory = 0;
    std::string mCaption;
    bool mExpanded = true;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mText = nullptr;
};

// One game: its own copy of the server's record with its stored options.
class GameListItem : public GuiListItem {
public:
    GameListItem(GSMP_Games* owner, int category, const ServerInfo* record);
    ~GameListItem() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();
    float Height() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;
    // The copy differs from the server's record.
    bool Modified() const;

    GSMP_Games* mOwner = nullptr;
    int mCategory = 0;
    std::string mCaption;
    const ServerInfo* mRecord = nullptr;
    ServerInfo mCopy;
    bool mModified = false;
    float mAppear = 1;
    int mDirection = 0;
    GuiQuadPair mBack;
    GuiQuads* mText = nullptr;
};

class GSMP_Games : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_Games, GSMenuBase)

    explicit GSMP_Games(GuiEventQueue* queue);
    ~GSMP_Games() override;

    // The kept screen, made and registered when missing; the chat is refreshed and the game list read
    // again when the start-server screen asked for it; then it is activated.
    static GSMP_Games* ShowScreen();

    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void OnCheckBoxChanged(GuiWidget* widget) override;
    void OnButton(int index) override;
    // 0 starts the game.
    void OnMenuItem(int index) override;
    void OnChatMessage() override { mChatChanged = 1; }
    void BuildFrame() override;
    void BuildMenu() override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // The word "IP" shows the server's local addresses.
    bool OnTextCommand(const char* word) override;

    void BuildGameList();
    void SelectGame(GameListItem* item);
    // Drops the edits and the stored options of the current game: the game file's own values.
    void RevertGame();
    void UpdateWidgets();
    void ApplyWidgets();
    void SetMultiType(bool individual);
    void UpdateTeamChange();
    // Stores the options, writes the settings file and launches the game; false when a value is out
    // of its limits or the server could not launch it (the player is told).
    bool StartGame();
    bool AllValuesValid();
    void RefreshChat();
    void OpenPopup();
    bool Editable(uint32_t bit) const { return (mWork.StarredKeys & bit) != 0; }

    GuiList* mList = nullptr;
    GuiScrollBar* mScroll = nullptr;
    GuiRichText* mDescription = nullptr;
    BoxTitle mBoxes[2];
    GuiCombo* mMultiType = nullptr;
    GuiValueEditor* mPrepare = nullptr;
    GuiValueEditor* mDuration = nullptr;
    GuiValueEditor* mJumpIn = nullptr;
    GuiCombo* mWinning = nullptr;
    GuiValueEditor* mWinParam = nullptr;
    GuiCombo* mTeamChange = nullptr;
    GuiValueEditor* mTeamChangeTime = nullptr;
    GuiValueEditor* mMaxPlayers = nullptr;
    GuiValueEditor* mMaxShips = nullptr;
    GuiValueEditor* mShipsPerPlayer = nullptr;
    GuiValueEditor* mShipValue = nullptr;
    GuiValueEditor* mMinShipValue = nullptr;
    GuiValueEditor* mDestroyedReturn = nullptr;
    GuiValueEditor* mJumpedReturn = nullptr;
    GuiCombo* mJumpOut = nullptr;
    GuiCombo* mControl = nullptr;
    GuiButton* mSettingsButton = nullptr;
    ShipDevTypePopup* mPopup = nullptr;
    GuiEditBox* mChatInput = nullptr;
    GuiRichText* mChatHistory = nullptr;
    ServerInfoBox* mInfo = nullptr;
    GameListItem* mCurrent = nullptr;
    GameDesc mWork{};
    float mRememberedTeamChange = 0;
    uint8_t mChatChanged = 0;
    GuiQuadPair mBack;
    GuiRect mListArea, mOptionsArea, mPictureArea, mDescArea;
    GuiQuads* mLines = nullptr;
    GuiQuads* mPicture = nullptr;

    // The civilisation choices: -1 (any), 0, then every civilisation 1 to 7 the universe defines.
    static std::vector<int32_t> Civilizations;
};

// The kept game options screen once made, else none.
extern GSMP_Games* GamesScreen;
