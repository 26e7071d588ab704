#pragma once
// The main menu's campaign pop-ups and the list rows they share with the load/save screen.
//
// A campaign is a folder directly under the save folder, named by the player; choosing one makes it
// the current profile. StartCampaignPopup ("StartCampaign") names a new campaign and chooses its
// difficulty, then starts its first mission; ContinueCampaignPopup ("ContinueCampaign") lists the
// existing campaigns and resumes the chosen one from its current game (or its first mission). In a
// modification the main menu shows ModMissionPanel ("Mission") instead: the universe's missions, one
// of which starts directly.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/core/string.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "screens/options/option_controls.h"
#include "screens/popups/gui_popup.h"

class GSMenuBase;
class GuiCombo;
class GuiLabel;
class GuiQuads;
class GuiScrollBar;
class GuiValueEditor;

// The notifications of the campaign and mission rows (data: the item).
int CampaignItemClickedEvent();
int CampaignItemDoubleClickedEvent();
int MissionItemClickedEvent();
int MissionItemDoubleClickedEvent();

// Shows a text with a button set (the message box's sets) and waits for the answer; the game's modal
// message box unless a test put another in its place. -1 when nothing can show it.
using CampaignQuestion = int32_t (*)(const char* text, int32_t buttons);
extern CampaignQuestion CampaignAsk;
int32_t AskPlayer(const char* text, int32_t buttons);

// One folder of the save folder, with the difficulty its header holds (1 to 3).
struct CampaignFolder {
    std::string Name;
    int32_t Difficulty = 1;
};
// The campaign folders in name order (letter case ignored); none without a game.
std::vector<CampaignFolder> ListCampaignFolders();
// Whether a file or folder of that name lies in the save folder, letter case ignored.
bool SaveFolderHolds(const std::string& name);
// Whether the two names are equal, letter case ignored.
bool SameName(const std::string& a, const std::string& b);
// The name cut to length characters followed by "..." when it is longer, upper-cased.
std::string ShownName(const std::string& name, size_t length);
// Whether the game has a campaign to start or continue (UStory::HasCampaign): a modification has none.
bool CampaignAvailable();
// Without a campaign, tells the player so (a modification in its own words) and answers true: New
// campaign and Continue campaign then ask nothing and make no folder.
bool RefuseWithoutCampaign();
// Whether a campaign of that name would read like the load screen's row of the single battle's saves:
// the same letters, letter case, blanks and underscores ignored.
bool ReadsLikeSingleBattles(const std::string& name);

// A campaign folder of a list; difficulty 0 is the placeholder of an empty list.
class CampaignListItem : public GuiListItem {
public:
    CampaignListItem(GuiEventTarget* listener, const char* folder, int32_t difficulty);
    // The load and save screen's row of the single battle's saves (the save root's own).
    static CampaignListItem* SingleBattle(GuiEventTarget* listener);
    ~CampaignListItem() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();

    float Height() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Refresh() override;
    void Draw() override;
    bool IsPlaceholder() const { return mDifficulty == 0 && !mSingleBattle; }

    GuiEventTarget* mListener = nullptr;
    std::string mFolder;
    std::string mShown;
    std::string mDifficultyText;
    int32_t mDifficulty = 0;
    uint8_t mSingleBattle = 0;  // the single battle's row: no folder, no difficulty
    uint8_t mHovered = 0;
    GuiQuadPair mBack;
    GuiQuads* mNameQuads = nullptr;
    GuiQuads* mDifficultyQuads = nullptr;
};

// The three difficulty entries, the selector preset from the settings' difficulty.
void FillDifficulties(GuiCombo* combo);
// Selects the entry of the settings' difficulty.
void PresetDifficulty(GuiCombo* combo);

class StartCampaignPopup : public GuiPopup {
public:
    GUI_DECLARE_TYPE(StartCampaignPopup, GuiPopup)
    explicit StartCampaignPopup(GSMenuBase* owner);

    void Open(bool animate) override;
    void Close(bool animate) override;
    // Enter is OK, Escape Cancel.
    bool HandleKey(uint32_t key);
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // The checks before a campaign is made; true when its folder was made and selected.
    bool CreateCampaign();

    GSMenuBase* mMenu = nullptr;
    GuiValueEditor* mName = nullptr;
    GuiCombo* mDifficulty = nullptr;
    OkCancelBar* mBar = nullptr;
};

class ContinueCampaignPopup : public GuiPopup {
public:
    GUI_DECLARE_TYPE(ContinueCampaignPopup, GuiPopup)
    explicit ContinueCampaignPopup(GSMenuBase* owner);

    // Opens and lists the campaign folders, the last one played selected.
    void Open(bool animate) override;
    bool HandleKey(uint32_t key);
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void DrawSelf(int layer) override;
    void SelectItem(CampaignListItem* item);

    GSMenuBase* mMenu = nullptr;
    GuiList* mList = nullptr;
    GuiScrollBar* mScroll = nullptr;
    BoxTitle mBox;
    OkCancelBar* mBar = nullptr;
    CampaignListItem* mSelected = nullptr;
};

// Makes the campaign the current profile and loads its game. False (the player told) when its folder
// cannot be selected or the game cannot be started.
// The campaign goes on from its quick save when it has one, else from its newest save that loads,
// else from its first mission; the player is told of every save that was refused on the way.
bool ResumeCampaign(const std::string& folder, int32_t difficulty);
// The names of the campaign folder's saves other than the game's own files, the newest first.
std::vector<std::string> SavesNewestFirst(const std::string& folder);

// A mission of the modification's list.
class ModMissionItem : public GuiListItem {
public:
    ModMissionItem(GuiEventTarget* listener, const char* name, int32_t slot);
    ~ModMissionItem() override;

    float Height() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Refresh() override;
    void Draw() override;

    GuiEventTarget* mListener = nullptr;
    std::string mName;
    int32_t mSlot = 0;
    uint8_t mHovered = 0;
    GuiQuadPair mBack;
    GuiQuads* mNameQuads = nullptr;
};

class ModMissionPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ModMissionPanel, GuiWidget)
    explicit ModMissionPanel(GSMenuBase* owner);

    void SelectMission(ModMissionItem* item);
    // Starts the selected mission at the chosen difficulty; nothing without a selection.
    void StartSelected();
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSMenuBase* mMenu = nullptr;
    GuiLabel* mTitle = nullptr;
    GuiList* mList = nullptr;
    GuiScrollBar* mScroll = nullptr;
    GuiCombo* mDifficulty = nullptr;
    ModMissionItem* mSelected = nullptr;
    GuiQuadPair mBack;
};
