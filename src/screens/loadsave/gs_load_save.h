#pragma once
// GSLoadSave ("GSLoadSave"): the screen that loads (game mode 21) and saves (mode 22) games of the
// campaign. A menu screen with OK, Cancel and Delete; on the right the campaign folders (all of them
// and the single battle's saves when loading; when saving only the running game's own: its campaign,
// or the single battle's saves for a battle started on its own or a game loaded from among them) and
// below them the picture of the chosen save; on the left the saves of the chosen campaign, the
// player's own newest first, then the automatic saves by name (automatic saves only when loading),
// and, when saving, the name to save under.
//
// The screen only looks at the folders it lists: browsing a campaign, a load that is refused and Cancel
// leave the running game's profile, the last campaign remembered and every file as they were. Only a
// game that loads, or a save the player confirms, makes the row's profile the running game's. The save
// screen offers the running game's own profile. Every step that writes or deletes tells the player
// when it fails, and leaves the list as the disk has it.
#include <cstdint>
#include <string>

#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"
#include "screens/options/option_controls.h"

class CampaignListItem;
class DTexture;
class GSLoadSave;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class GuiValueEditor;

// One saved game of the list; number 0 is the placeholder of an empty list.
class SaveListItem : public GuiListItem {
public:
    SaveListItem(GSLoadSave* owner, const std::string& file, const std::string& title, const std::string& date,
                 int number, uint64_t stamp);
    ~SaveListItem() override;

    float Height() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Refresh() override;
    void Draw() override;
    bool IsPlaceholder() const { return mNumber == 0; }
    bool IsAutomatic() const;

    GSLoadSave* mOwner = nullptr;
    std::string mFile;  // the save's name, without ".sav"
    std::string mShown;  // cut to 22 characters (and "..."), upper-cased
    std::string mTitle;
    std::string mDate;
    int mNumber = 0;
    uint64_t mStamp = 0;  // the file's last write
    bool mReadable = true;  // its header reads: an empty or damaged file is listed, to be deleted
    uint8_t mHovered = 0;
    GuiQuadList* mCard = nullptr;
    GuiQuads* mTexts[3] = {};  // date, name, title
};

class GSLoadSave : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSLoadSave, GSMenuBase)

    static constexpr int MaxName = 22;

    // load: the load screen, else the save screen.
    GSLoadSave(GuiEventQueue* queue, bool load);
    ~GSLoadSave() override;

    void Activate(bool animate) override;
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Draw(int layer) override;
    void Layout() override;
    void OnEditChanged(GuiWidget* field) override;
    void OnMenuItem(int index) override;
    void BuildFrame() override;
    void BuildMenu() override;

    void FillCampaigns();
    void SelectCampaign(CampaignListItem* item);
    void ListSaves();
    void SelectSave(SaveListItem* item);
    void Confirm();
    void Cancel();
    void DeleteSave();
    // Negative when a goes first: the player's saves before the automatic ones, the player's newest
    // first, the automatic ones by name.
    static int CompareSaves(GuiListItem* a, GuiListItem* b);
    // Whether the typed name may be saved under: 1 to 22 characters, no blank at either end, not
    // only blanks, not beginning with "_".
    bool NameAccepted() const;
    bool Loading() const { return mMode == 1; }
    // The chosen row's profile as the game names it: the campaign, or "" for the single battles' saves.
    std::string Campaign() const;
    // The chosen row's folder (a game path); "" without a row.
    std::string Folder() const;

    uint8_t mMode = 1;
    CampaignListItem* mCampaign = nullptr;
    SaveListItem* mSave = nullptr;
    GuiValueEditor* mName = nullptr;
    GuiList* mCampaigns = nullptr;
    GuiScrollBar* mCampaignsBar = nullptr;
    GuiList* mSaves = nullptr;
    GuiScrollBar* mSavesBar = nullptr;
    BoxTitle mBoxes[3];  // campaigns, saved games, picture
    GuiRect mShotBox;
    DTexture* mShot = nullptr;
    DTexture* mAutoPicture = nullptr;
    // Below the picture of saves without one: why the chosen save has no picture of its own (an
    // automatic save is written as a mission ends, without one; a save from the console or a damaged
    // one has none either). Empty while the save's own picture shows.
    std::string mNoShotText;
    GuiQuads* mNoShotQuads = nullptr;
    GuiQuadPair mBackground;
    GuiQuads* mPicture = nullptr;

private:
    void ForgetShot();
    // The picture of the chosen save, or the picture of saves without one and the line that says so.
    void ShowShotOf(SaveListItem* item);
    void ShowItems(bool shown);
};
