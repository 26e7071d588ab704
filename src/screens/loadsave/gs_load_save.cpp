/*
 * Lists the saved games of a campaign or of the single battles, and loads, writes or deletes the
 * one the player picks. Building the screen fills the campaign list; choosing a campaign row reads
 * its folder into the save list, and choosing a save row fetches its picture and, when saving,
 * copies its name into the edit field. The chosen rows, mCampaign and mSave, are the state the
 * rest works from: Folder() and Campaign() derive from the first, loading and deleting from the
 * second. Rows pass clicks back to the screen, so both pointers must be cleared or replaced
 * whenever their list is emptied.
 */
#include "screens/loadsave/gs_load_save.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>

#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/texture/texture.h"
#include "game/game.h"
#include "game/save/save_names.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t SaveKeyEnter = 13, SaveKeyEscape = 27;

// Falls back to the default font while the small one is not loaded; the result can still be null
// if there is no default either, which Height() checks for.
const GuiFont* SaveSmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* SaveHalfFont() { return FontHalf ? FontHalf : GuiDefaultFont(); }

bool StartsWith(const std::string& s, const char* prefix)
{
    return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

void ShowSaveMessage(const char* id) { AskPlayer(TextTable.Find(id), MessageBoxWnd::SetOK); }

// The running game is a battle started on its own (the main menu's single battle, also one loaded from
// a save that does not name its scene): its saves are the single battle's, not the campaign's. The
// game as loaded at the start, with no mission played, is neither.
bool SingleBattleRunning()
{
    const UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    return story && !story->InCampaign() && (!story->StandaloneScene.empty() || !story->Log.empty());
}

// The save's file in the folder on disk.
std::filesystem::path SaveFile(const std::string& folder, const std::string& name)
{
    // The name is joined straight to the folder, so the folder must already end in its separator.
    return std::filesystem::path(NativePath((folder + name + ".sav").c_str()));
}

}  // namespace

// ---- save rows -------------------------------------------------------------------------------------

SaveListItem::SaveListItem(GSLoadSave* owner, const std::string& file, const std::string& title,
                           const std::string& date, int number, uint64_t stamp)
    : mOwner(owner), mFile(file), mTitle(title), mDate(date), mNumber(number), mStamp(stamp)
{
    if (IsPlaceholder()) {
        // The owner's mCampaign must be set before its rows are made, since it decides which "no
        // saves" text a placeholder shows; without one the campaign text is used.
        const bool single = owner && owner->mCampaign && owner->mCampaign->mSingleBattle;
        mShown = TextTable.Find(single ? "lscap_NoSingleBattleSaves" : "lscap_NoFilesInCampaign");
    } else {
        // An automatic save is named by what it is; its mission stands in the title column.
        mShown = ShownName(SaveNameForPlayer(mFile, ""), GSLoadSave::MaxName);
        // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
        // result is undefined.
        for (char& c : mDate)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    mCard = new GuiQuadList(false);
    // The batches are sized once from the text lengths, so the three texts must not grow after
    // construction. A placeholder has no date and no title, so two of its batches hold nothing.
    mTexts[0] = NewFixedGlyphBatch(mDate.size());
    mTexts[1] = NewFixedGlyphBatch(mShown.size());
    mTexts[2] = NewFixedGlyphBatch(mTitle.size());
}

SaveListItem::~SaveListItem()
{
    delete mCard;
    for (GuiQuads* q : mTexts)
        delete q;
}

bool SaveListItem::IsAutomatic() const { return IsAutomaticSave(mFile); }

float SaveListItem::Height()
{
    // A placeholder is one line of text, 12 high if no font is loaded. A save row is 42: the 34 of
    // the card that Refresh draws and a gap of 8 below it.
    if (IsPlaceholder())
        return std::round(SaveHalfFont() ? float(SaveHalfFont()->LineHeight()) : 12.0f);
    return 42;
}

void SaveListItem::OnMouseEnter()
{
    if (IsPlaceholder())
        return;
    mHovered = 1;
    Invalidate(false);
}

void SaveListItem::OnMouseLeave()
{
    if (IsPlaceholder())
        return;
    mHovered = 0;
    Invalidate(false);
}

void SaveListItem::OnPress(uint32_t button, int)
{
    // A press on the row already chosen is ignored, so it does not put the save's name back over
    // one the player has since typed.
    if (IsPlaceholder() || button != GuiButtonLeft || !mOwner || mOwner->mSave == this)
        return;
    // Names beginning with "_" cannot be saved under (NameAccepted refuses them), so such a row
    // cannot be chosen on the save screen.
    if (!mOwner->Loading() && mFile[0] == '_')
        return;
    mOwner->SelectSave(this);
}

// Chooses the row and confirms at once, so on the save screen a double click leads to the
// overwrite question for that save.
void SaveListItem::OnDoubleClick(uint32_t button, int)
{
    if (IsPlaceholder() || button != GuiButtonLeft || !mOwner)
        return;
    if (!mOwner->Loading() && mFile[0] == '_')
        return;
    // The owner is copied first because Confirm can empty the list or leave the screen; nothing of
    // this row may be used after that call.
    GSLoadSave* owner = mOwner;
    owner->SelectSave(this);
    owner->Confirm();
}

void SaveListItem::Refresh()
{
    // Cleared first, as Draw calls here whenever the flag is set.
    mDirty = 0;
    const GuiRect r = mRect;
    if (IsPlaceholder()) {
        // The placeholder uses the name's batch alone; the date and title batches stay empty, so
        // Draw can go through all three.
        mTexts[1]->SetText({r.Left, r.Top}, mShown.c_str(), 0xFFD19F00, SaveHalfFont());
        return;
    }
    const bool selected = mOwner && mOwner->mSave == this;
    // Chosen wins over hovered: a row that is both takes the "Sel" pieces, for example CardTLSel
    // rather than CardTLHov.
    const char* suffix = selected ? "Sel" : mHovered ? "Hov" : "";
    static const char* const pieces[9] = {"TL", "TM", "TR", "ML", "MM", "MR", "BL", "BM", "BR"};
    GuiFrameTextures set;
    for (int i = 0; i < 9; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Gui\\Starmap\\Diary\\Card%s%s", pieces[i], suffix);
        set.Piece[i] = GuiTexture(name);
    }
    const GuiRect card{r.Left, r.Top, r.Right, r.Top + 34};
    DrawFrameInto(*mCard, set, card, 0xFFFFFFFF, 65);
    const uint32_t date = selected ? 0xFFFFFFFF : 0xFFD19F00;
    const uint32_t name = selected || mHovered ? 0xFFFFFFFF : 0xFFC0C0C0;
    const uint32_t title = selected ? 0xFFFFFFFF : 0xFF00B6ED;
    mTexts[0]->SetTextCentred({(card.Left + card.Right) * 0.5f, card.Top + 5}, mDate.c_str(), date, SaveSmallFont());
    mTexts[1]->SetText({card.Left + 8, card.Top + 16}, mShown.c_str(), name, SaveHalfFont());
    mTexts[2]->SetTextRight({card.Right - 8, card.Top + 16}, mTitle.c_str(), title, SaveHalfFont());
}

void SaveListItem::Draw()
{
    if (mDirty)
        Refresh();
    if (!IsPlaceholder())
        mCard->Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
}

// ---- the screen ------------------------------------------------------------------------------------

GSLoadSave::GSLoadSave(GuiEventQueue* queue, bool load) : GSMenuBase(queue, "GSLoadSave"), mMode(load ? 1 : 0)
{
    // Refresh has to come before FillCampaigns, because the lists that FillCampaigns clears and
    // fills are created in BuildMenu.
    mItemCount = 3;
    mItemCaptions[0].AssignCStr(TextTable.Get("mocap_OK"));
    mItemCaptions[1].AssignCStr(TextTable.Get("mocap_CANCEL"));
    mItemCaptions[2].AssignCStr(TextTable.Get("lscap_Delete"));
    mTitleText.AssignCStr(TextTable.Get(load ? "lscap_Load" : "lscap_Save"));
    mLeftMode = 0;
    mRightMode = 0;
    Refresh();
    FillCampaigns();
    // Delete is hidden here as well as in ListSaves, since SelectCampaign returns before listing
    // anything when the campaign's folder is gone.
    ShowButton(2, false);
}

GSLoadSave::~GSLoadSave()
{
    ForgetShot();
    delete mPicture;
    delete mNoShotQuads;
}

void GSLoadSave::ForgetShot()
{
    // mShot is either a picture read for one save, which the screen must release, or the shared
    // mAutoPicture, which it must not. The comparison tells them apart.
    if (mShot && mShot != mAutoPicture)
        mShot->Release();
    mShot = nullptr;
    mNoShotText.clear();
}

void GSLoadSave::ShowShotOf(SaveListItem* item)
{
    // The old picture goes first, so the previous save's picture is released before the pointer is
    // overwritten. The folder comes from mCampaign, which must be the row whose saves are listed.
    ForgetShot();
    mShot = TheGame ? TheGame->ReadSaveShot(Folder(), item->mFile.c_str()) : nullptr;
    if (mShot)
        return;
    // The picture of saves without one is only a plate: the line below it says why there is none (an
    // empty or damaged file, whose header does not read, is no save at all).
    mShot = mAutoPicture;
    // Damage is tested first, so an automatic save whose header does not read is reported as
    // damaged and not as an automatic one.
    mNoShotText = TextTable.Find(!item->mReadable      ? "lscap_NoShotDamaged"
                                 : item->IsAutomatic() ? "lscap_NoShotAutoSave"
                                                       : "lscap_NoShot");
    for (char& c : mNoShotText)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The batch is made to the length of one text, so a new text needs a new batch.
    delete mNoShotQuads;
    mNoShotQuads = NewFixedGlyphBatch(mNoShotText.size());
}

void GSLoadSave::ShowItems(bool shown)
{
    // Changes OK and Delete together; Cancel, item 1, is left alone so the player can always
    // leave.
    ShowButton(0, shown);
    ShowButton(2, shown);
}

void GSLoadSave::BuildFrame()
{
    GSMenuBase::BuildFrame();
    mAutoPicture = GuiTexture("GUI\\AutoSavePic");
    // Kept if the frame is built again, which would otherwise leak the earlier quads.
    if (!mPicture)
        mPicture = new GuiQuads(false, 4, GuiTriFan);
}

void GSLoadSave::BuildMenu()
{
    GSMenuBase::BuildMenu();
    if (mCampaigns)
        return;  // built once; a later rebuild keeps the lists
    const GuiRect inner{mContent.Left + 12, mContent.Top + 12, mContent.Right - 12, mContent.Bottom - 12};
    // The right column is 400 wide. Its list ends 288 above the inner bottom and the picture box
    // starts 280 above it, which leaves a gap of 8 between them.
    const GuiRect campaigns{inner.Right - 400, inner.Top, inner.Right, inner.Bottom - 288};
    mBoxes[0].Set(campaigns, TextTable.Get(Loading() ? "lscap_Campaigns" : "lscap_ActCampaign"));
    const GuiRect campList{campaigns.Left + 8, campaigns.Top + 30, campaigns.Right - 28, campaigns.Bottom - 4};
    mCampaigns = new GuiList("lstCamp", nullptr, campList, this);
    mCampaigns->mMultiSelect = 0;
    mChildren->Attach(mCampaigns);
    mCampaignsBar = new GuiScrollBar(
        2, "sbCamp", nullptr, {campList.Right + 4, campList.Top, campList.Right + 19, campList.Bottom}, mCampaigns);
    mChildren->Attach(mCampaignsBar);
    mCampaigns->SetScrollBar(mCampaignsBar);

    // When saving, the list gives up 42 at the bottom for the name row, which starts 24 below the
    // list and is 18 high, so it ends exactly at the inner bottom.
    const GuiRect saves{inner.Left, inner.Top, campaigns.Left - 8, inner.Bottom - (Loading() ? 0 : 42)};
    mBoxes[1].Set(saves, TextTable.Get("lscap_SavedGames"));
    const GuiRect saveList{saves.Left + 8, saves.Top + 30, saves.Right - 28, saves.Bottom - 4};
    mSaves = new GuiList("lstFiles", nullptr, saveList, this);
    mSaves->mMultiSelect = 0;
    mChildren->Attach(mSaves);
    mSavesBar = new GuiScrollBar(2, "sbFiles", nullptr,
                                 {saveList.Right + 4, saveList.Top, saveList.Right + 19, saveList.Bottom}, mSaves);
    mChildren->Attach(mSavesBar);
    mSaves->SetScrollBar(mSavesBar);

    if (!Loading()) {
        // The load screen has no name field: mName stays null there, and the other methods test it
        // before use.
        const GuiRect row{saves.Left, saves.Bottom + 24, saves.Right, saves.Bottom + 42};
        mName = GuiValueEditor::TextField(this, row, TextTable.Get("lscap_FileName"), false, nullptr, row.Width() - 150,
                                          1, MaxName);
        mName->mCharSet.SetType(4);
        mName->mParams.mUpperCase = 0;
        mName->mNoLeadingSpace = 1;
        mName->mNoTrailingSpace = 1;
        mName->mRequireText = 1;
    }
    mShotBox = {campaigns.Left, inner.Bottom - 280, campaigns.Right, inner.Bottom};
    mBoxes[2].Set(mShotBox, TextTable.Get("lscap_Shot"));
}

void GSLoadSave::Layout()
{
    GSMenuBase::Layout();
    mBackground.Set({mContent.Left + 4, mContent.Top + 4, mContent.Right - 4, mContent.Bottom - 4}, 0xFF5C84AE,
                    0xBF000000);
    // Nothing is placed until a save is chosen. Choosing or dropping a save sets mNeedsLayout so
    // that the picture and its line are placed anew.
    if (mShot && mPicture) {
        const GuiRect area{mShotBox.Left + 8, mShotBox.Top + 30, mShotBox.Right - 28, mShotBox.Bottom - 4};
        const GuiPoint centre{(area.Left + area.Right) * 0.5f, (area.Top + area.Bottom) * 0.5f};
        DrawImageCentered(mPicture, centre, mShot, 0xFFFFFFFF, 65);
        if (!mNoShotText.empty() && mNoShotQuads) {
            // The line's anchor lies 18 below the picture's lower edge: for a picture 200 high
            // that is 100 + 10 + 8 = 118 below the centre.
            const float below = centre.Y + float(mShot->Height) * 0.5f + 10.0f;
            mNoShotQuads->SetTextCentred({centre.X, below + 8.0f}, mNoShotText.c_str(), 0xFFD19F00, SaveSmallFont());
        }
    }
}

void GSLoadSave::Draw(int layer)
{
    GSMenuBase::Draw(layer);
    // The screen's own quads go into layer 0 alone; the base class gets each layer.
    if (layer != 0)
        return;
    mBackground.Draw();
    for (BoxTitle& box : mBoxes)
        box.Draw();
    if (mShot && mPicture)
        mPicture->Draw();
    if (mShot && !mNoShotText.empty() && mNoShotQuads)
        mNoShotQuads->Draw();
}

void GSLoadSave::Activate(bool animate)
{
    GSMenuBase::Activate(animate);
    if (mName)
        mName->SetFocus();
}

// Gives "" both for the single battles' row and when no row is chosen, so a caller that must tell
// the two apart has to test mCampaign itself.
std::string GSLoadSave::Campaign() const { return mCampaign && !mCampaign->mSingleBattle ? mCampaign->mFolder : ""; }

std::string GSLoadSave::Folder() const
{
    // The row is tested here because Campaign() alone would turn "no row" into the single battles'
    // folder.
    return mCampaign && !mCampaign->IsPlaceholder() && TheGame ? TheGame->ProfilePath(Campaign()) : "";
}

void GSLoadSave::FillCampaigns()
{
    // The rows go away with Clear, so the pointer to the chosen one is dropped with them.
    mCampaigns->Clear();
    mCampaign = nullptr;
    // The save screen offers the running game's own profile only: the single battle's saves for a
    // battle started on its own and for a game loaded from among them, else the running game's
    // campaign (before any is chosen, the one played last). The load screen lists every campaign, then
    // the single battle's saves, and opens on the running game's.
    const bool single = TheGame && TheGame->SingleBattleProfile;
    if (!Loading() && (single || SingleBattleRunning())) {
        auto* row = CampaignListItem::SingleBattle(this);
        mCampaigns->AddItem(row);
        SelectCampaign(row);
        return;
    }
    const bool running = TheGame && !TheGame->ProfileName.empty();
    CampaignListItem* own = nullptr;
    for (const CampaignFolder& folder : ListCampaignFolders()) {
        // With a profile running, the folder must match its name exactly; otherwise the remembered
        // last campaign is compared through SameName.
        const bool current =
            running ? folder.Name == TheGame->ProfileName : SameName(folder.Name, Settings.Misc_LastCampaignName);
        if (!Loading() && !current)
            continue;
        auto* item = new CampaignListItem(this, folder.Name.c_str(), folder.Difficulty);
        mCampaigns->AddItem(item);
        // The first match is kept, should several folders count as the same name.
        if (current && !own)
            own = item;
    }
    if (!Loading()) {
        if (mCampaigns->Count() == 0) {
            // With mCampaign null, Folder() is "" and the save list gets its placeholder. The
            // campaign placeholder cannot be chosen, so mCampaign stays null and Confirm answers
            // an accepted name with the "no campaign" message.
            ListSaves();
            mCampaigns->AddItem(new CampaignListItem(this, "", 0));
            return;
        }
        SelectCampaign(own ? own : static_cast<CampaignListItem*>(mCampaigns->Item(0)));
        return;
    }
    // Counted before the placeholder is added, which would make the list look filled.
    const bool campaigns = mCampaigns->Count() > 0;
    if (!campaigns)
        mCampaigns->AddItem(new CampaignListItem(this, "", 0));
    auto* singleRow = CampaignListItem::SingleBattle(this);
    mCampaigns->AddItem(singleRow);
    // Without campaigns, item 0 is the placeholder, which SelectCampaign refuses, so the single
    // battles' row is chosen instead.
    if (!campaigns || single)
        own = singleRow;
    SelectCampaign(own ? own : static_cast<CampaignListItem*>(mCampaigns->Item(0)));
}

void GSLoadSave::SelectCampaign(CampaignListItem* item)
{
    // Choosing the same row again does nothing, which keeps the chosen save and its picture.
    if (!item || item == mCampaign || item->IsPlaceholder())
        return;
    if (!item->mSingleBattle && TheGame && !TheGame->ProfileExists(item->mFolder)) {
        // The folder went meanwhile, or its name is none a campaign may have.
        ShowSaveMessage("ccacap_ErrCantOpenCampaign");
        return;
    }
    if (mCampaign)
        mCampaign->SetSelected(false);
    item->SetSelected(true);
    item->Invalidate(false);
    item->ScrollIntoView();
    // Has to be set before ListSaves, which finds the folder to read through mCampaign.
    mCampaign = item;
    mSave = nullptr;
    ForgetShot();
    ListSaves();
    mNeedsLayout = 1;
}

void GSLoadSave::ListSaves()
{
    if (TheGame)
        TheGame->ShowLoading(true);
    mSaves->Clear();
    // The rows were just cleared, so a pointer to the chosen one must not outlive them.
    mSave = nullptr;
    const std::string shown = Folder();
    if (TheGame && !shown.empty()) {
        // With an error code the directory calls do not throw: a folder that is missing or stops
        // being readable ends the loop, and the saves found so far are listed.
        std::error_code ec;
        const std::filesystem::path folder(NativePath(shown.c_str()));
        // Raised before use, so real saves count from 1 and none is taken for the placeholder,
        // whose number is 0.
        int number = 0;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (!it->is_regular_file(kind))
                continue;
            const std::string file = it->path().filename().string();
            // Only names that end in ".sav" exactly, and that the game would open.
            if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".sav") != 0)
                continue;
            const std::string name = file.substr(0, file.size() - 4);
            // Names beginning with four underscores are hidden on both screens, automatic saves
            // only on the save screen.
            if (StartsWith(name, "____") || (!Loading() && IsAutomaticSave(name)) || !ValidSaveName(name.c_str()))
                continue;
            const auto written = it->last_write_time(kind);
            // File times run on a clock of their own, so the age of the file is carried over to
            // the system clock: a file written 60 seconds before the file clock's now becomes the
            // system clock's now less 60 seconds.
            const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
            const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
            std::tm local{};
            localtime_r(&seconds, &local);
            char date[48];
            std::snprintf(date, sizeof date, "%04d.%02d.%02d %02u:%02u", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday, unsigned(local.tm_hour), unsigned(local.tm_min));
            // A damaged save is listed without a title, so that it can be deleted; loading it is refused.
            int32_t header = 0;
            double when = 0;
            std::string title;
            const bool readable = TheGame->ReadSaveInfo(shown, name.c_str(), header, when, title);
            // Keeps the file clock's own ticks, which are finer than the minutes in the date, so
            // saves made within the same minute still sort by age.
            const uint64_t stamp = uint64_t(written.time_since_epoch().count());
            auto* item = new SaveListItem(this, name, title, date, ++number, stamp);
            item->mReadable = readable;
            mSaves->AddItem(item);
        }
    }
    // Sorted before a placeholder can be added, so CompareSaves sees real saves only.
    mSaves->Sort(CompareSaves);
    const int count = mSaves->Count();
    LogPrint("%s screen: \"%s\" holds %d saves%s%s%s", Loading() ? "Load" : "Save",
             mCampaign ? mCampaign->mFolder.c_str() : "", count, count ? ", the first \"" : "",
             count ? static_cast<SaveListItem*>(mSaves->Item(0))->mFile.c_str() : "", count ? "\"" : "");
    if (count == 0)
        mSaves->AddItem(new SaveListItem(this, "", "", "", 0, 0));
    // Nothing is chosen in a fresh list, so OK and Delete are hidden until a save is chosen; on
    // the save screen, typing an accepted name also brings OK back.
    ShowItems(false);
}

int GSLoadSave::CompareSaves(GuiListItem* a, GuiListItem* b)
{
    const auto* x = static_cast<SaveListItem*>(a);
    const auto* y = static_cast<SaveListItem*>(b);
    const bool ax = x->IsAutomatic(), ay = y->IsAutomatic();
    // The kind decides before anything else: an automatic save written today still goes below the
    // player's oldest one.
    if (ax != ay)
        return ax ? 1 : -1;
    if (!ax) {
        if (x->mStamp == y->mStamp)
            return 0;
        return x->mStamp > y->mStamp ? -1 : 1;
    }
    return strcasecmp(x->mFile.c_str(), y->mFile.c_str());
}

void GSLoadSave::SelectSave(SaveListItem* item)
{
    if (!item || item->IsPlaceholder())
        return;
    // Done first, while the row's folder is still the one listed; it also releases the picture of
    // the save chosen before.
    ShowShotOf(item);
    SaveListItem* previous = mSave;
    // Set before both rows are invalidated, since Refresh picks a card's look by comparing the row
    // with mSave.
    mSave = item;
    if (previous)
        previous->Invalidate(false);
    item->Invalidate(false);
    item->ScrollIntoView();
    if (mName)
        mName->SetText(item->mFile.c_str());
    ShowItems(true);
    mNeedsLayout = 1;
}

bool GSLoadSave::NameAccepted() const
{
    if (!mName || !mName->IsValid())
        return false;
    const std::string name = mName->Text().Text();
    // The test for an empty name must stay first, as the first and last characters are read after
    // it. "Alpha 1" passes; "_Alpha", "Alpha " and a name of 23 characters do not.
    return !name.empty() && name.size() <= size_t(MaxName) && name[0] != '_' && name.front() != ' ' &&
           name.back() != ' ' && name.find_first_not_of(' ') != std::string::npos;
}

void GSLoadSave::OnEditChanged(GuiWidget* field)
{
    // Typing affects OK alone. Delete acts on the chosen row, whatever the field says.
    if (field && field == mName)
        ShowButton(0, NameAccepted());
}

void GSLoadSave::OnMenuItem(int index)
{
    if (index == 0)
        Confirm();
    else if (index == 1)
        Cancel();
    else if (index == 2)
        DeleteSave();
}

bool GSLoadSave::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    // Only the low byte is compared, so higher bits in the key value do not matter.
    const uint32_t code = key & 0xFF;
    if (code == SaveKeyEscape) {
        Cancel();
        return true;
    }
    if (code == SaveKeyEnter) {
        // Enter works just when the OK button shows, but is taken in either case and does not
        // reach the base class.
        if (mItems[0] && mItems[0]->IsVisible())
            Confirm();
        return true;
    }
    return GSMenuBase::OnPress(p, key, modifiers);
}

bool GSLoadSave::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == CampaignItemClickedEvent()) {
        auto* item = reinterpret_cast<GuiListItem*>(data);
        // The cast to a campaign row holds only for items of that list, so the list is checked
        // first. An item of another list is ignored, though the event still counts as handled.
        if (item && item->mList == mCampaigns)
            SelectCampaign(static_cast<CampaignListItem*>(item));
        return true;
    }
    // Taken without effect, so a double click on a campaign does no more than choose it.
    if (id == CampaignItemDoubleClickedEvent())
        return true;
    return GSMenuBase::OnNotify(sender, id, data);
}

void GSLoadSave::Confirm()
{
    if (!TheGame)
        return;
    if (Loading()) {
        if (!mSave)
            return;
        // Copied before the dialog closes and the load starts, as the rows they come from may not
        // last that long.
        const std::string name = mSave->mFile;
        const std::string campaign = Campaign();
        CloseDialog();
        // Loading can replace the running game and this screen with it, so the watch tells whether
        // the screen still exists before it reports a failure.
        const GuiWatch self = Watch();
        // A save that cannot be read is refused, and the game stays as it was with its own profile;
        // the game tells the player why, and where the file could not even be opened, the screen does.
        TheGame->LastReport.clear();
        if (!TheGame->LoadGameOf(campaign, name.c_str()) && self.Alive() && TheGame->LastReport.empty())
            ShowSaveMessage("lscap_ErrLoadFailed");
        return;
    }
    if (!NameAccepted())
        return;
    // Saves outside a campaign could not be found again by the load screen once campaigns exist.
    if (!mCampaign) {
        ShowSaveMessage("lscap_ErrNoCampaign");
        return;
    }
    const std::string name = mName->Text().Text();
    // The names are compared with SameName, as for campaigns, and one match is enough to ask. Any
    // answer but Yes leaves the file and the screen as they are.
    for (GuiListItem* entry : mSaves->mItems) {
        auto* save = static_cast<SaveListItem*>(entry);
        if (!save->IsPlaceholder() && SameName(save->mFile, name)) {
            if (AskPlayer(TextTable.Find("lscap_ConfirmOverwrite"), MessageBoxWnd::SetYesNo) != MsgBoxYes)
                return;
            break;
        }
    }
    // A failed save keeps the previous file and is told by the game; the screen stays open. A save
    // written makes the row's profile the running game's (it is the running game's own but before
    // any campaign was chosen, or for a single battle loaded from a campaign's folder).
    if (!TheGame->SaveGameOf(Campaign(), name.c_str())) {
        // Reads the folder again so the list shows what is on disk after the failed attempt; this
        // also drops the chosen save.
        ListSaves();
        return;
    }
    // The message comes before PopMode, which takes the player off this screen and so stays the
    // last step.
    ShowSaveMessage("lscap_GameSaved");
    if (TheGameState)
        TheGameState->PopMode();
}

void GSLoadSave::Cancel()
{
    if (TheGameState)
        TheGameState->PopMode();
}

void GSLoadSave::DeleteSave()
{
    if (!mSave || !TheGame)
        return;
    const std::string name = mSave->mFile;
    // The automatic save of the mission being played is what restarting it loads.
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    const std::string folder = Folder();
    // Applies only while a mission is being played and the listed folder is the running profile's
    // own; a save of the same name in another campaign may be deleted.
    if (story && story->ActMission[1] != 0 && !folder.empty() && folder == TheGame->ProfileFolder) {
        char running[32];
        // The two mission numbers are joined without a separator: 2 and 5 give "__auto_25".
        std::snprintf(running, sizeof running, "__auto_%d%d", int(story->ActMission[0]), int(story->ActMission[1]));
        if (SameName(name, running)) {
            ShowSaveMessage("lscap_ErrDeleteRunning");
            return;
        }
    }
    if (AskPlayer(TextTable.Find("lscap_ConfirmDelete"), MessageBoxWnd::SetYesNo) != MsgBoxYes)
        return;
    TheGame->DeleteSave(folder, name.c_str());
    std::error_code ec;
    // The disk decides whether the deletion worked: if the file is still there the player is told,
    // and the row, the picture and the choice stay.
    if (std::filesystem::exists(SaveFile(folder, name), ec)) {
        ShowSaveMessage("lscap_ErrDeleteFailed");
        return;
    }
    SaveListItem* gone = mSave;
    // Cleared before the row is deleted, so that nothing reached from its destructor finds a dying
    // row as the chosen one.
    mSave = nullptr;
    delete gone;
    ForgetShot();
    if (mName)
        mName->SetText("");
    // Relies on the deleted row having left its list; when it was the last one, the "no saves"
    // placeholder takes its place.
    if (mSaves->Count() == 0)
        mSaves->AddItem(new SaveListItem(this, "", "", "", 0, 0));
    ShowItems(false);
    mNeedsLayout = 1;
}
