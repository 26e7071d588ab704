/*
 * Lets the player name a new campaign, resume an existing one or start one of a modification's
 * missions. List rows report clicks to the listener they were built with, SelectItem and
 * SelectMission record the chosen row, and OK or StartSelected acts on it. Every start follows one
 * order: set the difficulty, select the profile if there is one, call NewGame, then load a save or
 * start a mission. TheGame, TheUniverse and Settings are shared globals, and the first two are
 * tested before use because either may be null. Questions and refusals go through AskPlayer, so
 * one function pointer decides how they are shown.
 */
#include "screens/popups/campaign_popups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/game.h"
#include "game/save/save_names.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_menu_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "script/text/debug_console.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

// The static local takes its id on the first call and keeps it for the rest of the run, so sender
// and receiver compare equal by calling the same function. The number depends on the order of
// first calls, so it must not be stored or written into a table. The three functions below work
// the same way.
int CampaignItemClickedEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int CampaignItemDoubleClickedEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int MissionItemClickedEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int MissionItemDoubleClickedEvent()
{
    static const int id = GuiNewNotifyId();
    return id;
}

namespace {

// Without a game there is no window to ask in, so the text goes to the log and -1 stands for no
// answer. Null text is logged as an empty string.
int32_t GameQuestion(const char* text, int32_t buttons)
{
    if (!TheGame) {
        LogPrint("Message: %s", text ? text : "");
        return -1;
    }
    return TheGame->ShowModalText(text, buttons);
}

// Each font falls back to the default one when its resource is null. LineHeight accepts a null
// font as well and then counts 12, so row heights can be computed without any font.
const GuiFont* PopupHalfFont() { return FontHalf ? FontHalf : GuiDefaultFont(); }
const GuiFont* PopupSmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* PopupLargeFont() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }
float LineHeight(const GuiFont* font) { return font ? float(font->LineHeight()) : 12.0f; }

// The row looks of the campaign and mission rows: outline, fill and name colour by state.
struct RowLook {
    uint32_t Outline, Fill, Text;
};
// Selection is tested first, so a row that is both selected and hovered looks selected. A row in
// neither state has zero outline and fill, which leaves only its name visible.
RowLook RowLookOf(bool selected, bool hovered)
{
    if (selected)
        return {0xFF00B6ED, 0x800086B4, 0xFFFFFFFF};
    if (hovered)
        return {0xFF00B6ED, 0, 0xD0FFFFFF};
    return {0, 0, 0xD0FFFFFF};
}

// Tells a row's listener about a click: the list is the sender, the item the data.
void NotifyRow(GuiEventTarget* listener, GuiList* list, int id, GuiListItem* item)
{
    if (!listener)
        return;
    // The item travels as an integer in the event's data, so the receiver must cast it back to the
    // row type that belongs to the notification id.
    GuiEvent e;
    e.InitNotify(list, id, reinterpret_cast<intptr_t>(item));
    listener->HandleEvent(e);
}

// The message of a text id in the message box with only OK.
void ShowCampaignMessage(const char* id) { AskPlayer(TextTable.Find(id), MessageBoxWnd::SetOK); }

// Continue campaign names this many of the saves it passed over; the rest are counted.
constexpr size_t MaxRefusalsNamed = 3;

}  // namespace

// This pointer may be replaced at run time. AskPlayer reads it on every call and falls back to
// GameQuestion when it is null, so clearing it restores the normal message box.
CampaignQuestion CampaignAsk = GameQuestion;

int32_t AskPlayer(const char* text, int32_t buttons)
{
    return (CampaignAsk ? CampaignAsk : GameQuestion)(text, buttons);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The dots come on top of the length: with length 20 a name of 25 characters becomes 23, while one
// of exactly 20 is left whole. Lengths are bytes, not letters, and the case is changed byte by
// byte.
std::string ShownName(const std::string& name, size_t length)
{
    std::string shown = name.size() > length ? name.substr(0, length) + "..." : name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : shown)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return shown;
}

bool ReadsLikeSingleBattles(const std::string& name)
{
    // Reduces a text to what the comparison looks at: "My_Camp 1" and "mycamp1" both become
    // "mycamp1".
    auto letters = [](const std::string& text) {
        std::string kept;
        for (const char c : text)
            if (c != ' ' && c != '_')
                kept += char(std::tolower(static_cast<unsigned char>(c)));
        return kept;
    };
    const std::string row = letters(TextTable.Find("lscap_SingleBattle"));
    // Without the test for an empty row, a missing or blank table text would match a name made
    // only of blanks and underscores.
    return !row.empty() && letters(name) == row;
}

std::vector<CampaignFolder> ListCampaignFolders()
{
    std::vector<CampaignFolder> folders;
    if (!TheGame || TheGame->SaveRoot.empty())
        return folders;
    std::error_code ec;
    const std::filesystem::path root(NativePath(TheGame->SaveRoot.c_str()));
    // Passing an error code to the constructor and to increment keeps the walk from throwing. A
    // missing or unreadable save folder just ends the loop, and what was found so far is returned.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Each entry has its own error code, so an entry whose type cannot be read is skipped
        // without ending the loop, which watches ec.
        std::error_code kind;
        if (!it->is_directory(kind))
            continue;
        CampaignFolder folder;
        folder.Name = it->path().filename().string();
        if (folder.Name == "." || folder.Name == "..")
            continue;
        TheGame->ReadProfileHeader(folder.Name.c_str(), folder.Difficulty);
        // The clamp also protects the list: a difficulty of 0 would turn the folder's row into a
        // placeholder that cannot be chosen. A header value of 0 becomes 1, and 7 becomes 3.
        folder.Difficulty = std::clamp<int32_t>(folder.Difficulty, 1, 3);
        folders.push_back(std::move(folder));
    }
    std::stable_sort(folders.begin(), folders.end(), [](const CampaignFolder& a, const CampaignFolder& b) {
        return strcasecmp(a.Name.c_str(), b.Name.c_str()) < 0;
    });
    return folders;
}

// Looks at files as well as folders, since either would stand in the way of a new folder of that
// name. Comparing entry by entry keeps letter case out of it even on a file system that tells
// "Alpha" from "alpha".
bool SaveFolderHolds(const std::string& name)
{
    if (!TheGame || name.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path root(NativePath(TheGame->SaveRoot.c_str()));
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (SameName(it->path().filename().string(), name))
            return true;
    return false;
}

bool CampaignAvailable() { return TheUniverse && TheUniverse->Story && TheUniverse->Story->HasCampaign(); }

// True means refused, so a caller stops on true. A set Misc_GameName is what marks a modification
// here, and it chooses both the message and the log text.
bool RefuseWithoutCampaign()
{
    if (CampaignAvailable())
        return false;
    const char* id = Settings.Misc_GameName[0] ? "scacap_ErrModNoCampaign" : "scacap_ErrNoCampaign";
    LogPrint("Main menu: no campaign to start or continue (%s)",
             Settings.Misc_GameName[0] ? "a modification has none" : "no mission is the story's episode 1, mission 1");
    ShowCampaignMessage(id);
    return true;
}

// ---- campaign rows ---------------------------------------------------------------------------------

GuiTypeId CampaignListItem::Type()
{
    static const GuiTypeTag tag;
    return &tag;
}

// A negative difficulty is raised to 0, so it too makes a placeholder. mSingleBattle already holds
// its default 0 when the body runs, which is why IsPlaceholder can be asked this early.
CampaignListItem::CampaignListItem(GuiEventTarget* listener, const char* folder, int32_t difficulty)
    : mListener(listener), mFolder(folder ? folder : ""), mDifficulty(std::max<int32_t>(difficulty, 0))
{
    if (IsPlaceholder()) {
        mShown = Settings.Misc_GameName[0] ? "" : TextTable.Get("lscap_NoCampaignsCreatedYet");
    } else {
        mShown = ShownName(mFolder, 20);
        // The difficulty is part of the text id: 2 looks up "difflevel_2".
        char id[32];
        std::snprintf(id, sizeof id, "difflevel_%i", int(mDifficulty));
        mDifficultyText = TextTable.Get(id);
        mDifficultyQuads = NewFixedGlyphBatch(mDifficultyText.size());
    }
    // The batch is sized for the text as it is now, so mShown must have its final value before
    // this line, and a later change of the text needs a new batch.
    mNameQuads = NewFixedGlyphBatch(mShown.size());
}

// The constructor first builds an ordinary placeholder, because folder and difficulty are empty.
// Setting mSingleBattle then makes IsPlaceholder false, so the row can be hovered and clicked, and
// the name batch is replaced by one sized for the new text. mDifficultyQuads stays null.
CampaignListItem* CampaignListItem::SingleBattle(GuiEventTarget* listener)
{
    auto* row = new CampaignListItem(listener, "", 0);
    row->mSingleBattle = 1;
    row->mShown = ShownName(TextTable.Find("lscap_SingleBattle"), 20);
    delete row->mNameQuads;
    row->mNameQuads = NewFixedGlyphBatch(row->mShown.size());
    return row;
}

CampaignListItem::~CampaignListItem()
{
    delete mNameQuads;
    delete mDifficultyQuads;
}

// Of the 12 added units, 6 are the gap below the box that Refresh leaves free and 6 are room
// around the text. A line of 18 gives a row of 30 with a box of 24. A placeholder has no box and
// takes just its line.
float CampaignListItem::Height()
{
    const float line = std::round(LineHeight(PopupHalfFont()));
    return IsPlaceholder() ? line : line + 12;
}

// A selected row ignores the pointer entering it, since RowLookOf would show it as selected
// anyway. Leaving still clears the flag, because the row may have been selected while it was
// hovered.
void CampaignListItem::OnMouseEnter()
{
    if (IsPlaceholder() || mSelected)
        return;
    mHovered = 1;
    Invalidate(false);
}

void CampaignListItem::OnMouseLeave()
{
    if (IsPlaceholder())
        return;
    mHovered = 0;
    Invalidate(false);
}

// Only the left button counts. The row does not select itself: it tells its listener, and the
// selection changes when SelectItem is called.
void CampaignListItem::OnPress(uint32_t button, int)
{
    if (!IsPlaceholder() && button == GuiButtonLeft)
        NotifyRow(mListener, mList, CampaignItemClickedEvent(), this);
}

void CampaignListItem::OnDoubleClick(uint32_t button, int)
{
    if (!IsPlaceholder() && button == GuiButtonLeft)
        NotifyRow(mListener, mList, CampaignItemDoubleClickedEvent(), this);
}

void CampaignListItem::Refresh()
{
    const GuiRect r = mRect;
    if (IsPlaceholder()) {
        mNameQuads->SetText({r.Left, r.Top}, mShown.c_str(), 0xFFD19F00, PopupHalfFont());
        mDirty = 0;
        return;
    }
    const RowLook look = RowLookOf(mSelected != 0, mHovered != 0);
    mBack.Set({r.Left, r.Top, r.Right, r.Bottom - 6}, look.Outline, look.Fill);
    // The middle is that of the box, not of the row: with a row 30 high the text is centred 12
    // below the top.
    const float middle = r.Top + (r.Height() - 6) * 0.5f;
    mNameQuads->SetTextLeftMiddle({r.Left + 6, middle}, mShown.c_str(), look.Text, PopupHalfFont());
    if (mDifficultyQuads)
        mDifficultyQuads->SetTextRightMiddle({r.Right - 6, middle}, mDifficultyText.c_str(), 0xFFD19F00,
                                             PopupSmallFont());
    mDirty = 0;
}

void CampaignListItem::Draw()
{
    if (mDirty)
        Refresh();
    // Refresh returns before setting mBack for a placeholder, so there is no background to draw
    // for one.
    if (!IsPlaceholder())
        mBack.Draw();
    mNameQuads->Draw();
    if (mDifficultyQuads)
        mDifficultyQuads->Draw();
}

// Entries count from 0 and difficulties from 1: settings of 1 or less choose entry 0, 2 chooses
// entry 1 and anything higher entry 2. The code that reads the choice back adds 1.
void PresetDifficulty(GuiCombo* combo)
{
    const int32_t d = Settings.Misc_DifficultyLevel;
    if (combo)
        combo->SetSelected(d <= 1 ? 0 : d == 2 ? 1 : 2);
}

void FillDifficulties(GuiCombo* combo)
{
    if (!combo)
        return;
    // The entries must be added in rising order, because difficulty is taken as the entry's index
    // plus 1. The preset comes after the loop, once there are entries to select.
    for (int i = 1; i <= 3; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "difflevel_%i", i);
        combo->AddItem(TextTable.Get(id));
    }
    PresetDifficulty(combo);
}

// ---- start a campaign ------------------------------------------------------------------------------

namespace {

GuiRect CentredRect(const GSMenuBase* owner, float w, float h)
{
    // Without an owner the screen counts as big as the pop-up, which puts it at 0, 0. On an owner
    // of 1024 by 768, a pop-up of 600 by 200 gets left 212 and top 284; floor keeps the edges on
    // whole units.
    const float W = owner ? float(owner->mWidth) : w, H = owner ? float(owner->mHeight) : h;
    const float left = std::floor(W / 2 - w / 2), top = std::floor(H / 2 - h / 2);
    return {left, top, left + w, top + h};
}

constexpr uint32_t CampaignKeyEnter = 13, CampaignKeyEscape = 27;

}  // namespace

StartCampaignPopup::StartCampaignPopup(GSMenuBase* owner)
    : GuiPopup("StartCampaign", owner, CentredRect(owner, 600, 200), TextTable.Find("scacap_Title")), mMenu(owner)
{
    if (owner)
        owner->ShowButtons(false);
    const GuiRect c = mContent;
    const float rowHeight = 18;
    const GuiRect nameRow{c.Left + 8, c.Top + 18, c.Right - 8, c.Top + 18 + rowHeight};
    mName = GuiValueEditor::TextField(owner, nameRow, TextTable.Get("scacap_CampName"), false, this,
                                      nameRow.Width() - 200, 1, MaxProfileName);
    mName->mCharSet.SetType(2);
    mName->mParams.mUpperCase = 0;
    mName->mNoLeadingSpace = 1;
    mName->mNoTrailingSpace = 1;
    mName->mRequireText = 1;
    mName->SetListener(this);
    // One row's height plus a gap of 10, so the difficulty row lies 28 below the name row.
    const float next = nameRow.Height() + 10;
    const GuiRect diffRow{nameRow.Left, nameRow.Top + next, nameRow.Right, nameRow.Bottom + next};
    mDifficulty =
        new GuiCombo(owner, diffRow, int(diffRow.Width() - 200), TextTable.Get("scacap_CampDiff"), false, this);
    mDifficulty->SetListener(this);
    FillDifficulties(mDifficulty);
    // The bar is made at 0, 0 and moved afterwards, because BarPosition needs the size it has only
    // once it exists.
    mBar = new OkCancelBar(owner, this, {0, 0});
    mBar->SetPosition(BarPosition({mBar->mRect.Width(), mBar->mRect.Height()}));
    new PopupCloseButton(this);
}

// The pop-up object is reused, so each opening clears the name typed before and takes the
// difficulty from the settings again. The menu's buttons are hidden here and brought back by
// Close.
void StartCampaignPopup::Open(bool animate)
{
    GuiPopup::Open(animate);
    mName->SetText("");
    PresetDifficulty(mDifficulty);
    mName->SetFocus();
    if (mMenu) {
        mMenu->ShowMainButtons(false);
        mMenu->ShowButtons(false);
    }
}

void StartCampaignPopup::Close(bool animate)
{
    if (mMenu) {
        mMenu->ShowMainButtons(true);
        mMenu->ShowButtons(true);
    }
    GuiPopup::Close(animate);
}

// Only the low byte of the key is compared, so bits above it do not matter: 0x10D counts as Enter
// like 0x0D. Both keys go through OnNotify with the bar as sender, which gives them the same path
// as the bar's own notifications.
bool StartCampaignPopup::HandleKey(uint32_t key)
{
    if ((key & 0xFF) == CampaignKeyEnter)
        return OnNotify(mBar, PopupOkEvent(), reinterpret_cast<intptr_t>(mBar));
    if ((key & 0xFF) == CampaignKeyEscape)
        return OnNotify(mBar, PopupCancelEvent(), reinterpret_cast<intptr_t>(mBar));
    return false;
}

// The checks that need only the text come first and the search of the save folder last. Each
// failure shows its own message and returns false, which leaves the pop-up open with the typed
// name.
bool StartCampaignPopup::CreateCampaign()
{
    const std::string name = mName->Text().Text();
    if (name.empty()) {
        ShowCampaignMessage("scacap_ErrCampaignNameEmpty");
        mName->SetFocus();
        return false;
    }
    // The rules the field marks its text by (no blank first or last, not blanks only) and the
    // folder name's: a name they refuse makes no campaign.
    if (!mName->IsValid() || !ValidProfileName(name.c_str())) {
        ShowCampaignMessage("scacap_ErrCampaignNameInvalid");
        mName->SetFocus();
        return false;
    }
    // The load screen could not tell such a campaign's row from the single battle's saves.
    if (ReadsLikeSingleBattles(name)) {
        ShowCampaignMessage("scacap_ErrCampaignNameSingle");
        mName->SetFocus();
        return false;
    }
    if (SaveFolderHolds(name)) {
        ShowCampaignMessage("scacap_ErrCampaignAlreadyExists");
        return false;
    }
    // SetDifficulty runs before the profile is made, so the old level is kept here and put back
    // when SelectProfile fails. A refused name thus leaves the level as it was.
    const int32_t previous = Settings.Misc_DifficultyLevel;
    if (TheGame) {
        TheGame->SetDifficulty(mDifficulty->mSelected + 1);
        if (TheGame->SelectProfile(name.c_str(), true))
            return true;
        TheGame->SetDifficulty(previous);
    }
    ShowCampaignMessage("scacap_ErrCantCreateCampaign");
    return false;
}

bool StartCampaignPopup::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == PopupCancelEvent()) {
        Close(false);
        Notify(PopupClosedEvent(), 0, mOwner);
        return true;
    }
    if (id == PopupOkEvent()) {
        // The notification is still handled when no campaign was made, so true is returned and the
        // pop-up stays open for another try.
        if (!CreateCampaign())
            return true;
        Close(false);
        GSBase* owner = mOwner;
        Notify(PopupClosedEvent(), 0, owner);
        // The new campaign starts from the universe as loaded, with its first mission and its movie.
        if (TheGame && TheGame->NewGame() && TheUniverse && TheUniverse->Story)
            TheUniverse->Story->StartMission(1, 1, true, true);
        return true;
    }
    return GuiPopup::OnNotify(sender, id, data);
}

// ---- continue a campaign ---------------------------------------------------------------------------

ContinueCampaignPopup::ContinueCampaignPopup(GSMenuBase* owner)
    : GuiPopup("ContinueCampaign", owner, CentredRect(owner, 600, 400), TextTable.Find("ccacap_Title")), mMenu(owner)
{
    if (owner)
        owner->ShowButtons(false);
    const GuiRect c = ContentAbs();
    const GuiRect box{c.Left + 8, c.Top + 18, c.Right - 8, c.Bottom - 48};
    mBox.Set(box, TextTable.Get("lscap_Campaigns"));
    // The list is a child of the pop-up, so its rectangle is made relative by subtracting
    // mAbsRect, while the box keeps absolute coordinates for drawing. The 28 on the right holds
    // the scroll bar: a gap of 4, a width of 15 and 9 up to the box's edge.
    const GuiRect inner{box.Left + 8 - mAbsRect.Left, box.Top + 30 - mAbsRect.Top, box.Right - 28 - mAbsRect.Left,
                        box.Bottom - 4 - mAbsRect.Top};
    mList = new GuiList("lstCamps", this, inner, this);
    mList->mMultiSelect = 0;
    mScroll = new GuiScrollBar(2, "sbCamps", this, {inner.Right + 4, inner.Top, inner.Right + 19, inner.Bottom}, mList);
    mList->SetScrollBar(mScroll);
    mBar = new OkCancelBar(owner, this, {0, 0});
    mBar->SetPosition(BarPosition({mBar->mRect.Width(), mBar->mRect.Height()}));
    new PopupCloseButton(this);
}

void ContinueCampaignPopup::Open(bool animate)
{
    GuiPopup::Open(animate);
    if (mMenu)
        mMenu->ShowButtons(false);
    // The pointer is dropped before the list is cleared, so that SelectItem cannot later touch a
    // row that is no longer in the list.
    mSelected = nullptr;
    mList->Clear();
    CampaignListItem* chosen = nullptr;
    for (const CampaignFolder& folder : ListCampaignFolders()) {
        // The rows report to the owning menu, not to this pop-up, although the pop-up holds the
        // selection.
        auto* item = new CampaignListItem(mOwner, folder.Name.c_str(), folder.Difficulty);
        mList->AddItem(item);
        if (!chosen && SameName(folder.Name, Settings.Misc_LastCampaignName))
            chosen = item;
    }
    // When the last campaign played is gone or was never set, the first row in name order is
    // chosen, so a list with campaigns opens with a selection.
    if (!chosen && mList->Count() > 0)
        chosen = static_cast<CampaignListItem*>(mList->Item(0));
    // With no campaign folder the list shows the placeholder row. mSelected stays null, so OK does
    // nothing, even when it comes from the Enter key.
    if (!chosen) {
        mList->AddItem(new CampaignListItem(mOwner, "", 0));
        mBar->SetButtonVisible(true, false);
        return;
    }
    SelectItem(chosen);
    mBar->SetButtonVisible(true, true);
}

// The old row is deselected before the new one is marked, which keeps one row selected at a time.
// Null and the placeholder are ignored and leave the selection unchanged.
void ContinueCampaignPopup::SelectItem(CampaignListItem* item)
{
    if (!item || item->IsPlaceholder())
        return;
    if (mSelected && mSelected != item)
        mSelected->SetSelected(false);
    item->SetSelected(true);
    item->Invalidate(false);
    mSelected = item;
    item->ScrollIntoView();
}

bool ContinueCampaignPopup::HandleKey(uint32_t key)
{
    if ((key & 0xFF) == CampaignKeyEnter)
        return OnNotify(mBar, PopupOkEvent(), reinterpret_cast<intptr_t>(mBar));
    if ((key & 0xFF) == CampaignKeyEscape)
        return OnNotify(mBar, PopupCancelEvent(), reinterpret_cast<intptr_t>(mBar));
    return false;
}

bool ContinueCampaignPopup::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == PopupCancelEvent()) {
        Close(false);
        Notify(PopupClosedEvent(), 0, mOwner);
        return true;
    }
    if (id == PopupOkEvent()) {
        if (!mSelected)
            return false;
        // Both values are copied out of the row first, because closing and notifying the owner
        // come before the resume, which then no longer depends on the row or the list.
        const std::string folder = mSelected->mFolder;
        const int32_t difficulty = mSelected->mDifficulty;
        Close(false);
        Notify(PopupClosedEvent(), 0, mOwner);
        ResumeCampaign(folder, difficulty);
        return true;
    }
    return GuiPopup::OnNotify(sender, id, data);
}

void ContinueCampaignPopup::DrawSelf(int layer)
{
    GuiPopup::DrawSelf(layer);
    // The box title is drawn with the bottom layer and after the base class, so it lies over the
    // pop-up's own background.
    if (layer == 0 && IsOpen())
        mBox.Draw();
}

bool ResumeCampaign(const std::string& folder, int32_t difficulty)
{
    if (!TheGame)
        return false;
    uint64_t written = 0;
    // The folder name is joined straight onto SaveRoot, so SaveRoot has to end with its own
    // separator.
    const std::string campaignFolder = TheGame->SaveRoot + folder + "\\";
    const std::string current = campaignFolder + CurrentSaveName + ".sav";
    const bool hasCurrent = GetFileWriteTime(current.c_str(), written);
    TheGame->SetDifficulty(difficulty);
    // A campaign whose folder went meanwhile is not played in the profile chosen before.
    if (!TheGame->SelectProfile(folder.c_str(), false)) {
        ShowCampaignMessage("ccacap_ErrCantOpenCampaign");
        return false;
    }
    if (!TheGame->NewGame())
        return false;
    // The quick save first; the game writes none of its own, so a campaign played before goes on from
    // its newest save (the player's or an automatic one) rather than from its first mission. A save
    // that cannot be loaded leaves the new game as it was, and the next one is tried.
    std::vector<std::string> saves = SavesNewestFirst(folder);
    // The quick save goes to the front whatever its time, so a newer save is tried only when the
    // quick save is refused.
    if (hasCurrent)
        saves.insert(saves.begin(), CurrentSaveName);
    // A save of a battle started on its own (one written into the campaign's folder by an older
    // version) is no game of the campaign: it is passed over like a save that cannot be loaded, and
    // the new game is made again for the next one.
    struct Passed {
        std::string Text;  // why, as a sentence
        bool Battle;  // a single battle's save, else one that cannot be loaded
    };
    std::vector<Passed> passed;
    std::string from;
    for (const std::string& name : saves) {
        // LastReport is emptied before each try, so a text found there after a failure belongs to
        // this save and not to the one before. If the load left none, a general sentence naming
        // the save is used.
        TheGame->LastReport.clear();
        if (!TheGame->LoadGame(name.c_str(), false)) {
            passed.push_back(
                {TheGame->LastReport.empty()
                     ? "The saved game \"" + TheGame->SaveNameShown(campaignFolder, name) + "\" cannot be opened."
                     : TheGame->LastReport,
                 false});
            continue;
        }
        // Loading is not enough: the story must also say that it is in the campaign. The first
        // save to pass both tests ends the search, and older ones are not opened.
        if (TheUniverse && TheUniverse->Story && TheUniverse->Story->InCampaign()) {
            from = name;
            break;
        }
        passed.push_back({"The saved game \"" + TheGame->SaveNameShown(campaignFolder, name) +
                              "\" is a single battle's, not a game of the campaign.",
                          true});
        TheGame->SetDifficulty(difficulty);  // the battle's save set its own
        if (!TheGame->NewGame())
            return false;
    }
    // Reached with no saves at all or with every one refused; in both cases the new game made
    // above is the one the first mission starts in. With no saves, passed is empty too and no
    // report is shown.
    if (from.empty())
        DebugConsole::Execute("uStartMission(1,1)");
    if (!passed.empty()) {
        // One message for them all, on the screen the campaign goes on in: where the campaign goes on
        // from, then the first few passed over by name, the rest counted by kind.
        std::string text = from.empty() ? std::string("The campaign begins again at its first mission.")
                                        : "The campaign goes on from the saved game \"" +
                                              TheGame->SaveNameShown(campaignFolder, from) + "\".";
        text += passed.size() == 1 ? " One saved game is passed over:\n"
                                   : " " + std::to_string(passed.size()) + " saved games are passed over:\n";
        size_t unloadable = 0, battles = 0;  // those not named
        // With five refused saves the first three are named in the order they were tried. If the
        // fourth is a single battle's and the fifth cannot be loaded, each kind then gets its own
        // line with "1 more saved game".
        for (size_t i = 0; i < passed.size(); ++i)
            if (i < MaxRefusalsNamed)
                text += passed[i].Text + "\n";
            else
                ++(passed[i].Battle ? battles : unloadable);
        if (unloadable > 0)
            text += "And " + std::to_string(unloadable) + " more saved " + (unloadable == 1 ? "game" : "games") +
                    " that cannot be loaded.\n";
        if (battles > 0)
            text += "And " + std::to_string(battles) + " more saved " + (battles == 1 ? "game" : "games") +
                    " of single battles.\n";
        TheGame->Report(text);
    }
    return true;
}

std::vector<std::string> SavesNewestFirst(const std::string& folder)
{
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::vector<std::string> names;
    if (!TheGame)
        return names;
    std::error_code ec;
    const std::filesystem::path path(NativePath((TheGame->SaveRoot + folder + "\\").c_str()));
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        const std::string file = it->path().filename().string();
        // A file named just ".sav" has no name left and is skipped by the size test. The ending is
        // compared exactly, so "Alpha.SAV" is not listed.
        if (!it->is_regular_file(kind) || file.size() <= 4 || file.compare(file.size() - 4, 4, ".sav") != 0)
            continue;
        const std::string name = file.substr(0, file.size() - 4);
        // Names beginning with four underscores are left out, as are those ValidSaveName refuses.
        if (name.compare(0, 4, "____") == 0 || !ValidSaveName(name.c_str()))
            continue;
        const auto written = it->last_write_time(kind);
        // A save whose time cannot be read has no place in the order and is dropped.
        if (!kind)
            found.emplace_back(written, name);
    }
    // Greater times come first. Saves with equal times keep the order in which the directory gave
    // them.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& entry : found)
        names.push_back(std::move(entry.second));
    return names;
}

// ---- a modification's missions ---------------------------------------------------------------------

ModMissionItem::ModMissionItem(GuiEventTarget* listener, const char* name, int32_t slot)
    : mListener(listener), mName(name ? name : ""), mSlot(slot)
{
    // The batch is sized for the name given here, so a longer mName set later would need a new
    // one.
    mNameQuads = NewFixedGlyphBatch(mName.size());
}

ModMissionItem::~ModMissionItem() { delete mNameQuads; }

float ModMissionItem::Height() { return std::round(LineHeight(PopupHalfFont())) + 12; }

void ModMissionItem::OnMouseEnter()
{
    if (mSelected)
        return;
    mHovered = 1;
    Invalidate(false);
}

void ModMissionItem::OnMouseLeave()
{
    mHovered = 0;
    Invalidate(false);
}

void ModMissionItem::OnPress(uint32_t button, int)
{
    if (button == GuiButtonLeft)
        NotifyRow(mListener, mList, MissionItemClickedEvent(), this);
}

void ModMissionItem::OnDoubleClick(uint32_t button, int)
{
    if (button == GuiButtonLeft)
        NotifyRow(mListener, mList, MissionItemDoubleClickedEvent(), this);
}

void ModMissionItem::Refresh()
{
    const GuiRect r = mRect;
    const RowLook look = RowLookOf(mSelected != 0, mHovered != 0);
    mBack.Set({r.Left, r.Top, r.Right, r.Bottom - 6}, look.Outline, look.Fill);
    // Unlike a campaign row, the name is centred over the whole width, since there is no
    // difficulty text to share it with.
    mNameQuads->SetTextCentred({(r.Left + r.Right) * 0.5f, r.Top + (r.Height() - 6) * 0.5f}, mName.c_str(), look.Text,
                               PopupHalfFont());
    mDirty = 0;
}

void ModMissionItem::Draw()
{
    if (mDirty)
        Refresh();
    mBack.Draw();
    mNameQuads->Draw();
}

namespace {

// The panel is always 500 wide, centred in the menu's content and inset by 4 above and below.
// Content from 0 to 1024 has its middle at 512 and gives 262 to 762; without an owner the result
// is 0 to 500.
GuiRect PanelRect(const GSMenuBase* owner)
{
    const GuiRect c = owner ? owner->mContent : GuiRect{0, 0, 500, 300};
    const GuiRect inset{c.Left + 4, c.Top + 4, c.Right - 4, c.Bottom - 4};
    const float middle = (inset.Left + inset.Right) * 0.5f;
    return {std::floor(middle - 250), inset.Top, std::floor(middle - 250) + 500, inset.Bottom};
}

}  // namespace

ModMissionPanel::ModMissionPanel(GSMenuBase* owner)
    : GuiWidget("Mission", nullptr, PanelRect(owner), owner), mMenu(owner)
{
    if (owner)
        owner->mChildren->Attach(this);
    const GuiRect r = mAbsRect;
    const float line = LineHeight(PopupLargeFont());
    mTitle = new GuiLabel(this, TextTable.Find("lscap_SelectModMission"), PopupLargeFont(),
                          {r.Width() * 0.5f, 8 + line * 0.5f}, 0xFFFFFFFF, true);
    const float top = 8 + line + 16;
    // The rectangle is in the panel's own coordinates and starts 16 below the title line. The 34
    // left at the bottom takes the difficulty selector, 26 high, and a gap of 8.
    const GuiRect list{8, top, r.Width() - 28, r.Height() - 34};
    mList = new GuiList("lstMissions", this, list, this);
    mList->mMultiSelect = 0;
    mScroll = new GuiScrollBar(2, "sbMissions", this, {list.Right + 4, list.Top, list.Right + 19, list.Bottom}, mList);
    mList->SetScrollBar(mScroll);
    if (TheUniverse)
        for (int32_t slot = 0; slot < MissionSlotCount; ++slot)
            if (UMission* mission = TheUniverse->Missions[slot])
                mList->AddItem(new ModMissionItem(
                    owner, mission->Title.Text.empty() ? mission->Name.c_str() : mission->Title.Text.c_str(), slot));
    mDifficulty = new GuiCombo(owner, {8, r.Height() - 26, r.Width() - 8, r.Height()}, int(r.Width() - 216),
                               TextTable.Get("scacap_CampDiff"), false, this);
    FillDifficulties(mDifficulty);
}

// Besides moving the selection this shows the menu's button 0, which has something to act on only
// once a mission is selected.
void ModMissionPanel::SelectMission(ModMissionItem* item)
{
    if (!item)
        return;
    if (mSelected && mSelected != item)
        mSelected->SetSelected(false);
    item->SetSelected(true);
    item->Invalidate(false);
    mSelected = item;
    if (mMenu)
        mMenu->ShowButton(0, true);
}

void ModMissionPanel::StartSelected()
{
    if (!mSelected || !TheGame)
        return;
    // The slot is read before NewGame, so the start does not depend on the row afterwards. The
    // story takes it as decimal text: slot 7 is passed as "7".
    const int32_t slot = mSelected->mSlot;
    TheGame->SetDifficulty(mDifficulty->mSelected + 1);
    if (!TheGame->NewGame())
        return;
    if (TheUniverse && TheUniverse->Story)
        TheUniverse->Story->StartStandaloneScene(std::to_string(slot).c_str(), 0);
}

void ModMissionPanel::Refresh()
{
    mBack.Set(mAbsRect, 0xFF5C84AE, 0xBF000000);
    mDirty = 0;
}

// The background belongs to layer 0 and is skipped for the others. It is rebuilt from the panel's
// absolute rectangle only while mDirty is set.
void ModMissionPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mBack.Draw();
}
