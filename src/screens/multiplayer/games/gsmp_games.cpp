/*
 * Lets the host pick a multiplayer game, edit its options and launch it. Each record in the
 * server's game list gets a list item with its own editable copy, and mWork holds the description
 * of the selected one while it is edited. UpdateWidgets carries mWork into the widgets and
 * ApplyWidgets carries them back; SelectGame does both when the selection changes, so edits to one
 * game survive a visit to another. StartGame commits mWork to the item, saves it, launches the
 * game and switches to the lobby. The widgets must exist before the list is built, because
 * building it selects the first game.
 */
#include "screens/multiplayer/games/gsmp_games.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/network/game_definitions.h"
#include "game/state/gvspace.h"
#include "hud/chat/hud_chat.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/server_info_box.h"
#include "screens/multiplayer/games/ship_dev_type_popup.h"
#include "screens/multiplayer/mp_common.h"
#include "screens/multiplayer/winning_condition.h"
#include "script/text/text_table.h"
#include "universe/universe.h"

// Set by ShowScreen, which makes the screen once and reuses it, and cleared by the destructor.
GSMP_Games* GamesScreen = nullptr;
std::vector<int32_t> GSMP_Games::Civilizations;

namespace {

constexpr uint32_t GamesFrameLine = 0xFF5C84AE;
constexpr uint32_t GamesKeyEnter = 13, GamesKeyEscape = 27, GamesKeyC = 67, GamesKeyR = 82, GamesKeyS = 83;

// Takes the bare file name and adds the folder of this screen's textures.
DTexture* OptTex(const char* name) { return GuiTexture((std::string("GUI\\MP\\GameOptions\\") + name).c_str()); }

// Whole minutes of a number of seconds (the duration and jump-in fields show minutes).
int Minutes(float seconds) { return seconds > 0 && seconds < 1.0e9f ? int(seconds / 60) : 0; }

// The settings button of the options box.
class ShipDevTypeButton : public GuiButton {
public:
    // The rectangle starts with no size, just the corner; InitStates gives it the size of its
    // texture.
    ShipDevTypeButton(GSMP_Games* owner, GuiPoint topLeft)
        : GuiButton("ShipDevBtn", nullptr, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y}, owner), mOwner(owner)
    { }
    void InitStates() override
    {
        ResetStates();
        DTexture* normal = OptTex("BtnSettings");
        DTexture* hover = OptTex("BtnSettingsHov");
        SetTextures(normal, hover, normal, hover, normal);
        SetCaption(TextTable.Get("mpcap_go_Settings"));
        for (GuiButtonState& s : mStates)
            s.mCaptionColour = 0x80FFFFFF;
        // A texture without a size leaves the button's rectangle as it was.
        const GuiPoint size = GuiImageSize(normal);
        if (size.X > 0 && size.Y > 0)
            SetSize(size.X, size.Y);
        mFont = MpSmallFont();
    }
    void CentreCaption(const String& caption, GuiPoint& out) override
    {
        // The base centres the caption, then it is lifted by 3 to suit the artwork.
        GuiButton::CentreCaption(caption, out);
        out.Y -= 3;
    }
    void OnClick() override { mOwner->OpenPopup(); }
    GSMP_Games* mOwner;
};

}  // namespace

// ---- list items ------------------------------------------------------------------------------------

GuiTypeId GameCategoryItem::Type()
{
    // The address of this static serves as the type's identity in IsA; its content does not
    // matter.
    static const GuiTypeTag tag;
    return &tag;
}

GameCategoryItem::GameCategoryItem(GSMP_Games* owner, int category, const std::string& caption)
    : mOwner(owner), mCategory(category), mCaption(caption)
{
    mFrame = new GuiQuadList(false);
    // The glyph batch is sized for this caption, so a longer text would need a new batch.
    mText = NewFixedGlyphBatch(caption.size());
    mTooltip.AssignCStr(TextTable.Get("mpgcsc_mission_box"));
}

GameCategoryItem::~GameCategoryItem()
{
    delete mFrame;
    delete mText;
}

// Categories after the first are 10 taller to leave a gap above them. With a 16-high texture the
// first takes 16 and the others 26. Refresh has to skip the same 10 when it draws.
float GameCategoryItem::Height()
{
    const float h = std::max(16.0f, GuiImageSize(OptTex("GameCatLeft")).Y);
    return mCategory == 0 ? h : h + 10;
}

// Folds or unfolds the games of this category. They are the unbroken run of game items right after
// this one, an order BuildGameList guarantees, so the walk stops at the next item of another type.
// Only a direction is set here; GameListItem::Update performs the movement over the following
// frames.
void GameCategoryItem::OnPress(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mList)
        return;
    mExpanded = !mExpanded;
    bool after = false;
    for (int i = 0; i < mList->Count(); ++i) {
        GuiListItem* item = mList->Item(i);
        if (item == this) {
            after = true;
            continue;
        }
        if (!after)
            continue;
        if (!item->IsA(GameListItem::Type()))
            break;
        auto* game = static_cast<GameListItem*>(item);
        // A row already shrunk to nothing needs no folding. One caught halfway reverses from its
        // present height, because mAppear is kept.
        if (!mExpanded && game->mAppear > 0) {
            game->mDirection = -1;
        } else if (mExpanded) {
            // Update hides a row once it has fully folded, so it is shown again before it starts
            // to grow.
            game->SetVisible(true);
            if (game->mAppear < 1)
                game->mDirection = 1;
        }
    }
    Invalidate(false);
}

void GameCategoryItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    // The gap counted by Height stays empty above the frame.
    const float top = mCategory == 0 ? r.Top : r.Top + 10;
    mFrame->Clear();
    DrawFrameBuild(*mFrame, {r.Left, top, r.Right, r.Bottom}, OptTex("GameCatLeft"), OptTex("GameCatTile"),
                   OptTex("GameCatRight"), 0xFFFFFFFF, 0x41, 0);
    GuiQuads* arrow = mFrame->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    DrawImageRight(arrow, {r.Right - 4, top + 2}, OptTex(mExpanded ? "ArrowUp" : "ArrowDown"), 0xFFFFFFFF, 0x41);
    mText->SetText({r.Left + 4, top + 2}, mCaption.c_str(), 0xFFFFFFFF, MpSmallFont());
}

void GameCategoryItem::Draw()
{
    if (mDirty)
        Refresh();
    mFrame->Draw();
    mText->Draw();
}

GuiTypeId GameListItem::Type()
{
    static const GuiTypeTag tag;
    return &tag;
}

// Keeps a pointer to the server's record, which it does not own, as the unedited reference, and an
// editable copy of it. The record has to stay in place for as long as the item lives; when the
// server's list changes, the items are rebuilt.
GameListItem::GameListItem(GSMP_Games* owner, int category, const ServerInfo* record)
    : mOwner(owner), mCategory(category), mRecord(record)
{
    mCopy.Assign(*record);
    // Stored settings are laid over the fresh copy, so this has to follow Assign. The comparison
    // below comes after it, and a game with stored changes is marked from the start.
    if (NetServer)
        NetServer->LoadGameSettings(mCopy);
    mCaption = MpFieldText(record->Desc.GameName);
    mText = NewFixedGlyphBatch(mCaption.size());
    mModified = Modified();
    mTooltip.AssignCStr(TextTable.Get("mpgcsc_games_box"));
}

GameListItem::~GameListItem()
{
    // The screen must not keep a pointer to a dead item. This reaches into the owner, so items
    // have to go before the screen does.
    if (mOwner && mOwner->mCurrent == this)
        mOwner->mCurrent = nullptr;
    mCopy.ReleaseImage();
    delete mText;
}

// Compares the descriptions byte for byte. Edits still in the widgets or in mWork do not count
// until SelectGame or StartGame copies them into mCopy.
bool GameListItem::Modified() const { return std::memcmp(&mCopy.Desc, &mRecord->Desc, sizeof(GameDesc)) != 0; }

// Scales the row's height by its state of unfolding: with a font height of 12 it is 24 when fully
// open and 12 halfway.
float GameListItem::Height() { return (4 + FontHeight(MpSmallFont()) + 8) * mAppear; }

void GameListItem::OnPress(uint32_t button, int)
{
    if (button == GuiButtonLeft && mOwner)
        mOwner->SelectGame(this);
}

void GameListItem::OnDoubleClick(uint32_t button, int modifiers)
{
    if (button != GuiButtonLeft || !mOwner)
        return;
    // Selects the row first, since StartGame launches whatever game is current.
    OnPress(button, modifiers);
    mOwner->StartGame();
}

// Moves mAppear towards 0 or 1 at a rate of 4 per unit of dt; with dt = 0.125 a row opens in two
// updates. Height depends on mAppear, so each step asks the list for a new layout.
void GameListItem::Update(float dt)
{
    if (mDirection < 0) {
        mAppear = std::max(0.0f, mAppear - 4 * dt);
        if (mAppear <= 0) {
            mDirection = 0;
            // Hidden only at the end of the movement, so that the row stays visible while it
            // shrinks.
            SetVisible(false);
        }
        if (mList)
            mList->RequestLayout(1);
    } else if (mDirection > 0) {
        mAppear = std::min(1.0f, mAppear + 4 * dt);
        if (mAppear >= 1)
            mDirection = 0;
        if (mList)
            mList->RequestLayout(1);
    }
    // Polled, because the copy is changed by the screen and not through this item. The row is
    // redrawn only when the answer flips.
    const bool modified = Modified();
    if (modified != mModified) {
        mModified = modified;
        Invalidate(false);
    }
}

// The row is indented by 20 under its category. A changed game keeps its own text colour even
// while selected, and the selection then shows only in the background. All colours fade with
// mAppear, so a row dims as it folds.
void GameListItem::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    const bool current = mOwner && mOwner->mCurrent == this;
    mBack.Set({r.Left + 20, r.Top + 4, r.Right, r.Bottom}, ScaleAlpha(current ? 0xFF00B6ED : GamesFrameLine, mAppear),
              ScaleAlpha(current ? 0x590086B4 : 0x80000000, mAppear));
    const uint32_t colour = mModified ? 0xFFD19F00 : current ? 0xFFFFFFFF : 0xD0FFFFFF;
    mText->SetText({r.Left + 24, r.Top + 8}, mCaption.c_str(), ScaleAlpha(colour, mAppear), MpSmallFont());
}

void GameListItem::Draw()
{
    if (mAppear <= 0)
        return;
    if (mDirty)
        Refresh();
    mBack.Draw();
    mText->Draw();
}

// ---- the screen ------------------------------------------------------------------------------------

GSMP_Games::GSMP_Games(GuiEventQueue* queue) : GSMenuBase(queue, "GSMP_Games")
{
    // The list is static and shared, so it is emptied before filling. It begins with -1 and 0,
    // then takes those of 1 to 7 whose entry in the universe has an Id: with 1 and 3 in use it
    // holds -1, 0, 1, 3. Without a universe it stays at -1, 0.
    Civilizations.clear();
    Civilizations.push_back(-1);
    for (int32_t i = 0; i <= 7; ++i)
        if (i == 0 || (TheUniverse && TheUniverse->Civilizations[i].Id != 0))
            Civilizations.push_back(i);
    // The single menu item is the start button, index 0 in OnMenuItem and in OnUpdate's
    // ShowButton.
    mItemCount = 1;
    mItemCaptions[0].AssignCStr(TextTable.Get("mpcap_GameOptionsMMI"));
    mItemTooltipIds[0].AssignCStr("mpgcsc_start_buttons");
    mTitleText.AssignCStr(TextTable.Get("mpcap_GameOptionsTitle"));
    mLeftMode = 1;
    mLeftCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnOptions"));
    mLeftTooltipIds[0].AssignCStr("mpmsc_Options_buttons");
    mRightMode = 1;
    mRightCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnBack"));
    mRightTooltipIds[0].AssignCStr("mpgcsc_back_buttons");
    Refresh();
}

GSMP_Games::~GSMP_Games()
{
    // The game items forget the current game as they go: they go while this screen is whole.
    if (mList)
        mList->Clear();
    // Cleared only if it still points here, so that destroying one screen does not drop another.
    if (GamesScreen == this)
        GamesScreen = nullptr;
    delete mLines;
    delete mPicture;
}

// Brings the one screen to the front, making it if needed. The chat is refreshed and the input
// emptied on each showing, because the screen outlives its visits.
GSMP_Games* GSMP_Games::ShowScreen()
{
    if (!GamesScreen) {
        GamesScreen = new GSMP_Games(GuiGameQueue());
        RegisterScreen(GamesScreen);
    }
    GamesScreen->RefreshChat();
    if (GamesScreen->mChatInput)
        GamesScreen->mChatInput->SetText("");
    // Rebuilding destroys every item, and with them the current game, so an open settings pop-up
    // is closed before that.
    if (GameOptionsListStale) {
        if (GamesScreen->mPopup && GamesScreen->mPopup->mOpenState != GuiClosed)
            GamesScreen->mPopup->Close(false);
        GamesScreen->BuildGameList();
        GameOptionsListStale = false;
    }
    GamesScreen->Activate(false);
    return GamesScreen;
}

void GSMP_Games::BuildFrame()
{
    GSMenuBase::BuildFrame();
    // Created once and kept if the frame is built again. Six points make three lines, and four
    // points one picture.
    if (!mLines)
        mLines = new GuiQuads(false, 6, GuiLineList);
    if (!mPicture)
        mPicture = new GuiQuads(false, 4, GuiTriFan);
}

void GSMP_Games::BuildMenu()
{
    GSMenuBase::BuildMenu();
    // The list's existence marks the widgets as built; a second call would otherwise create them
    // all again.
    if (mList)
        return;
    const GuiRect c = mContent;
    const GuiRect back{c.Left + 4, c.Top + 4, c.Right - 4, c.Bottom - 4};
    mBack.Set(back, GamesFrameLine, 0xBF000000);
    const GuiRect inner{back.Left + 6, back.Top + 6, back.Right - 6, back.Bottom - 6};
    // The list box takes 68 percent of the width, rounded down to a whole position: from 10 with a
    // width of 1000 it ends at 690, and the options box begins at 698.
    const float split = std::floor(inner.Left + 0.68f * inner.Width());
    const GuiRect listBox{inner.Left, inner.Top, split, inner.Bottom};
    const GuiRect optionsBox{split + 8, inner.Top, inner.Right, inner.Bottom};
    mBoxes[0].Set(listBox, TextTable.Get("mpcap_go_GameListTitle"));
    mBoxes[1].Set(optionsBox, TextTable.Get("mpcap_go_GameOptionsTitle"));
    const GuiRect listContent{listBox.Left + 8, listBox.Top + 32, listBox.Right - 8, listBox.Bottom - 8};
    // The right 270 of the list box are kept for the picture and the description below it. Less
    // the gap of 8, the picture area is 262 wide and 176 high.
    mListArea = {listContent.Left, listContent.Top, listContent.Right - 270, listContent.Bottom};
    mPictureArea = {mListArea.Right + 8, listContent.Top - 16, listContent.Right, listContent.Top + 160};
    mDescArea = {mPictureArea.Left, mPictureArea.Bottom + 24, listContent.Right, listContent.Bottom};
    mOptionsArea = {optionsBox.Left + 8, optionsBox.Top + 32, optionsBox.Right - 8, optionsBox.Bottom - 8};
    // Two upright lines close together divide the list from the picture, and a level one runs
    // below the picture.
    const GuiPoint lines[6] = {{mListArea.Right, listBox.Top + 12},        {mListArea.Right, listBox.Bottom},
                               {mListArea.Right + 3, listBox.Top + 12},    {mListArea.Right + 3, listBox.Bottom},
                               {mListArea.Right + 3, mPictureArea.Bottom}, {listBox.Right, mPictureArea.Bottom}};
    mLines->SetPoints(lines, 6, GamesFrameLine, 0x40, GuiLineList);

    // Stops 26 short of the area: 20 for the scroll bar and a gap of 6.
    mList = new GuiList("list", nullptr, {mListArea.Left, mListArea.Top, mListArea.Right - 26, mListArea.Bottom}, this);
    mList->mMultiSelect = 0;
    mChildren->Attach(mList);
    mScroll = new GuiScrollBar(2, "sbGames", nullptr,
                               {mListArea.Right - 20, mListArea.Top, mListArea.Right, mListArea.Bottom}, mList);
    mChildren->Attach(mScroll);
    mList->SetScrollBar(mScroll);
    mDescription = GuiRichText::Init("GameDesc", this, mDescArea, 2, MpSmallFont(), 0xFFFFFFFF);

    // The options, one row each.
    const GuiRect& o = mOptionsArea;
    float top = o.Top;
    const float caption = 110, box = o.Width() - caption;
    // Hands out the next option row, 18 high in steps of 22, and moves top on. The order of the
    // calls below is therefore the order on the screen, and the 17 rows take 370 in height.
    auto row = [&]() {
        const GuiRect r{o.Left, top, o.Right, top + 18};
        top += 22;
        return r;
    };
    // The position of an entry is the value that UpdateWidgets and ApplyWidgets exchange with the
    // description, so entries may not be reordered on their own.
    auto combo = [&](const char* captionId, const char* tooltip, std::initializer_list<const char*> entries) {
        auto* w = new GuiCombo(this, row(), int(box), TextTable.Get(captionId), false, nullptr);
        for (const char* e : entries)
            w->AddItem(TextTable.Get(e));
        SetCaptionAndTooltip(w, tooltip);
        return w;
    };
    // With check set the field gets a tick box, and an unticked box means the option has no limit.
    auto number = [&](const char* captionId, const char* tooltip, int lo, int hi, bool check, bool percent) {
        auto* w = GuiValueEditor::Numeric(this, row(), TextTable.Get(captionId), check, nullptr, box, lo, hi, percent);
        SetCaptionAndTooltip(w, tooltip);
        return w;
    };
    mMultiType = combo("mpcap_go_MultiType", "mpgcsc_multype_box", {"mpcap_go_MTTeam", "mpcap_go_MTIndividuals"});
    mPrepare = number("mpcap_go_PrepareTime", "mpgcsc_prept_box", 0, 10000, false, false);
    mDuration = number("mpcap_go_Duration", "mpgcsc_dur_box", 0, 500, false, false);
    mJumpIn = number("mpcap_go_JumpInTime", "mpgcsc_jint_box", 0, 10000, true, false);
    mJumpIn->SetHintText(TextTable.Get("mpcap_go_Unlimited"));
    mWinning = combo("mpcap_go_WinningCondition", "mpgcsc_wincon_box",
                     {"mpcap_go_WinCnd_1", "mpcap_go_WinCnd_2", "mpcap_go_WinCnd_3"});
    mWinParam = number("mpcap_go_WinParam", "mpgcsc_winconp_box", 0, 10000, false, false);
    mTeamChange = combo("mpcap_go_TeamChangeEnabled", "mpgcsc_teamch_box", {"mpcap_Disabled", "mpcap_Enabled"});
    mTeamChangeTime = number("mpcap_go_TeamChangeTime", "mpgcsc_teamcht_box", 1, 10000, false, false);
    mMaxPlayers = number("mpcap_go_MaxPlayers", "mpgcsc_maxply_box", 2, 12, true, false);
    // The ship limits start at 16, but UpdateWidgets lowers the maximum to 8 for team games.
    mMaxShips = number("mpcap_go_MaxShips", "mpgcsc_maxshp_box", 1, 16, true, false);
    mShipsPerPlayer = number("mpcap_go_MaxShipsPerPlayer", "mpgcsc_maxshply_box", 1, 16, true, false);
    mShipValue = number("mpcap_go_AvailShipValue", "mpgcsc_shpval_box", 1, 50000, false, false);
    mMinShipValue = number("mpcap_go_MinShipValue", "mpgcsc_minshpval_box", 0, 50000, false, false);
    mDestroyedReturn = number("mpcap_go_DestroyedShipValueRet", "mpgcsc_dsvr_box", 0, 100, false, true);
    mJumpedReturn = number("mpcap_go_JumpedShipValueRet", "mpgcsc_jsvr_box", 0, 100, false, true);
    mJumpOut = combo("mpcap_go_JumpOutEnabled", "mpgcsc_jout_box", {"mpcap_Disabled", "mpcap_Enabled"});
    mControl = combo("mpcap_go_Control", "mpgcsc_control_box",
                     {"mpcap_go_CtrlCommand", "mpcap_go_CtrlSimulator", "mpcap_go_CtrlBoth"});

    const GuiPoint buttonSize = GuiImageSize(OptTex("BtnSettings"));
    // The corner is worked out from the texture's size because the button has none until
    // InitStates runs.
    mSettingsButton = new ShipDevTypeButton(this, {o.Right - buttonSize.X, o.Bottom - buttonSize.Y});
    mChildren->Attach(mSettingsButton);
    mSettingsButton->BuildQuads();
    SetCaptionAndTooltip(mSettingsButton, "mpgcsc_set_buttons");

    mPopup = new ShipDevTypePopup(this, {c.Left + 4, c.Top + 4, c.Right - 4, c.Bottom - 4});

    const GuiRect& N = mMenuBox;
    const float fh = FontHeight(MpSmallFont());
    GuiEditParams params = GuiDefaultEditParams;
    params.mFont = MpSmallFont();
    params.mMaxLength = 128;
    // The chat takes over the menu box: the input is one text line high at the bottom, and the
    // history fills the rest above it.
    mChatInput = new GuiEditBox(params, "ChatInput", nullptr, {N.Left, N.Bottom - fh - 10, N.Right, N.Bottom}, nullptr);
    mChatInput->mCharSet.SetType(8);
    mChatInput->SetCaption(">>");
    mChildren->Attach(mChatInput);
    SetCaptionAndTooltip(mChatInput, "mplobby_chatinput");
    ShowWidget(mChatInput, Settings.Multiplay_ChatEnabled != 0);
    mChatHistory = GuiRichText::Init("ChatHist", this, {N.Left, N.Top + 4, N.Right, N.Bottom - fh - 14}, 2,
                                     MpSmallFont(), 0xFF00FF00);
    SetCaptionAndTooltip(mChatHistory, "mplobby_chwindow_box");
    mInfo = new ServerInfoBox(this, {c.Left + 4, c.Bottom + 2, mMenuBox.Left - 10, mMenuBox.Bottom - 44});
    // Has to follow every widget above: it selects the first game, and UpdateWidgets uses the
    // option widgets without checking for null.
    BuildGameList();
    GameOptionsListStale = false;
}

// The backgrounds come first, then the dividing lines, then the picture, which is drawn only when
// the current game has a preview.
void GSMP_Games::Draw(int layer)
{
    GSMenuBase::Draw(layer);
    if (layer != 0)
        return;
    mBack.Draw();
    mBoxes[0].Draw();
    mBoxes[1].Draw();
    if (mLines)
        mLines->Draw();
    if (mCurrent && mCurrent->mCopy.Preview && mPicture)
        mPicture->Draw();
}

// The word "IP", in any case, shows the local addresses. Any other word, or the lack of a server,
// returns false to say it was not handled.
bool GSMP_Games::OnTextCommand(const char* word)
{
    if (!word || strcasecmp(word, "IP") != 0 || !NetServer)
        return false;
    NetServer->ShowLocalAddresses();
    return true;
}

// Rebuilds the list grouped by game type. Types keep the order in which they first appear and are
// compared without regard to case: "Duel", "duel", "Race" give two categories, the first captioned
// "Duel". Edits that were not saved go with the old items.
void GSMP_Games::BuildGameList()
{
    if (!mList)
        return;
    mList->Clear();
    // Must be null before the first SelectGame, which would otherwise write the widgets into an
    // item that no longer exists.
    mCurrent = nullptr;
    if (!NetServer)
        return;
    std::vector<std::string> types;
    for (const ServerInfo& record : NetServer->GameList) {
        const std::string type = MpFieldText(record.Desc.GameType);
        if (std::none_of(types.begin(), types.end(),
                         [&](const std::string& t) { return strcasecmp(t.c_str(), type.c_str()) == 0; }))
            types.push_back(type);
    }
    for (size_t c = 0; c < types.size(); ++c) {
        mList->AddItem(new GameCategoryItem(this, int(c), types[c]));
        for (const ServerInfo& record : NetServer->GameList) {
            if (strcasecmp(MpFieldText(record.Desc.GameType).c_str(), types[c].c_str()) != 0)
                continue;
            // The item keeps this address, so the loop variable has to be a reference to the
            // server's own entry and not a copy.
            auto* item = new GameListItem(this, int(c), &record);
            mList->AddItem(item);
            if (!mCurrent)
                SelectGame(item);
        }
    }
}

// Switches the edited game. The widgets are first gathered into the old item's copy, then mWork is
// loaded from the new one; the other order would put the old game's values into the new game.
// Selecting the current game again stores its edits and reloads them. A null item stores the edits
// and leaves nothing selected.
void GSMP_Games::SelectGame(GameListItem* item)
{
    if (mCurrent) {
        ApplyWidgets();
        mCurrent->mCopy.Desc = mWork;
        mCurrent->Invalidate(false);
    }
    mCurrent = item;
    if (!item)
        return;
    mWork = item->mCopy.Desc;
    mList->RequestLayout(1);
    // The old and the new row change their highlight, and redrawing all of them saves finding out
    // which.
    for (int i = 0; i < mList->Count(); ++i)
        mList->Item(i)->Invalidate(false);
    if (mPicture) {
        if (item->mCopy.Preview)
            DrawImageCentered(
                mPicture, {(mPictureArea.Left + mPictureArea.Right) / 2, (mPictureArea.Top + mPictureArea.Bottom) / 2},
                item->mCopy.Preview, 0xFFFFFFFF, 0x41);
        else
            mPicture->SetCounts(0, 0, 0);
    }
    // A game without a description gets a short text made of its name and type, cut to the buffer
    // if they are long.
    std::string text = MpFieldText(mWork.GameDescr);
    if (text.empty()) {
        char fallback[200];
        std::snprintf(fallback, sizeof fallback, "NAME: %s\nTYPE: %s\n\nNO DESCRIPTION AVAILABLE!",
                      MpFieldText(mWork.GameName).c_str(), MpFieldText(mWork.GameType).c_str());
        text = fallback;
    }
    if (mDescription)
        mDescription->SetText(text.c_str(), nullptr);
    UpdateWidgets();
}

// Takes the current game back to the server's record. The settings already saved are not touched
// until the next StartGame.
void GSMP_Games::RevertGame()
{
    if (!mCurrent)
        return;
    GameListItem* item = mCurrent;
    // With no current game SelectGame skips gathering the widgets, which would put the edits
    // straight back over the restored copy.
    mCurrent = nullptr;
    item->mCopy.Assign(*item->mRecord);
    SelectGame(item);
    mList->RequestLayout(1);
}

namespace {

// The value is set even while the field is hidden, so that a field shown later does not hold
// another game's number.
void SetNumber(GuiValueEditor* w, int value, bool enabled)
{
    w->SetValue(value);
    w->SetVisible(enabled);
}

// Fills a field that has a tick box. A value of 0 or less means unlimited and is replaced by the
// field's minimum, so ticking the box later reveals a valid number. The box shows whenever the
// option may be edited, the number only when it is ticked as well.
void SetChecked(GuiValueEditor* w, int value, bool ticked, bool enabled)
{
    w->SetValue(value > 0 ? value : w->mMinimum);
    if (w->mCheckBox) {
        w->mCheckBox->SetTicked(ticked);
        w->mCheckBox->SetVisible(enabled);
    }
    w->SetVisible(enabled && ticked);
}

bool Ticked(const GuiValueEditor* w) { return w->mCheckBox && w->mCheckBox->mTicked; }

}  // namespace

// Shows mWork in the widgets, reading the team values from team 1 alone. An option that may not be
// edited is hidden, and ApplyWidgets relies on that to leave its value as it is.
void GSMP_Games::UpdateWidgets()
{
    const TeamDesc& t = mWork.Teams[1];
    const bool individual = t.Individual != 0;
    mMultiType->SetSelected(individual ? 1 : 0);
    mMultiType->SetVisible(Editable(starred::Teamed));
    SetNumber(mPrepare, int(mWork.PrepareTime), Editable(starred::PrepareTime));
    SetNumber(mDuration, Minutes(mWork.Duration), Editable(starred::Duration));
    // NeverTime stands for no limit. 600 seconds show as 10 with the box ticked; NeverTime shows
    // an unticked box and a field reset to 0.
    const bool limited = mWork.JumpInTime < NeverTime;
    SetChecked(mJumpIn, Minutes(mWork.JumpInTime), limited, Editable(starred::JumpInTime));
    if (!limited)
        mJumpIn->SetValue(0);
    mWinning->SetSelected(std::clamp<int32_t>(mWork.WinningCondition, 0, 2));
    mWinning->SetVisible(Editable(starred::WinningCondition));
    // The parameter is offered only for a winning condition that uses one, and OnCheckBoxChanged
    // applies the same rule when the condition changes.
    SetNumber(mWinParam, mWork.WinningConditionParam,
              Editable(starred::WinningConditionParam) && WinningConditionHasValue(mWork.WinningCondition));
    SetChecked(mMaxPlayers, t.MaxPlayers, t.MaxPlayers >= 1, Editable(starred::MaxPlayers));
    // The maximum is set before the values, which are cut to it: a stored 12 appears as 8 in a
    // team game.
    const int limit = individual ? 16 : 8;
    for (GuiValueEditor* w : {mMaxShips, mShipsPerPlayer})
        w->mMaximum = limit;
    SetChecked(mMaxShips, std::min(t.MaxShips, limit), t.MaxShips >= 1, Editable(starred::MaxShips));
    SetChecked(mShipsPerPlayer, std::min(t.MaxShipsPerPlayer, limit), t.MaxShipsPerPlayer >= 1,
               Editable(starred::MaxShipsPerPlayer));
    SetNumber(mShipValue, t.AvailShipValue, Editable(starred::AvailShipValue));
    SetNumber(mMinShipValue, t.MinShipValue, Editable(starred::MinShipValue));
    // Rounded rather than cut, so a product just under 29 shows as 29 and not 28. ApplyWidgets
    // divides by 100 again.
    SetNumber(mDestroyedReturn, int(std::lround(t.DestroyedShipValueRet * 100)),
              Editable(starred::DestroyedShipValueRet));
    SetNumber(mJumpedReturn, int(std::lround(t.JumpedShipValueRet * 100)), Editable(starred::JumpedShipValueRet));
    mJumpOut->SetSelected(t.JumpOutEnabled ? 1 : 0);
    mJumpOut->SetVisible(Editable(starred::JumpOutEnabled));
    // Two flags become one choice: command alone is 0, no command is 1, and both are 2.
    // ApplyWidgets reverses this.
    mControl->SetSelected(!t.CommandPanel ? 1 : t.SimulatorPanel ? 2 : 0);
    mControl->SetVisible(Editable(starred::CommandPanel));
    UpdateTeamChange();
}

// Shows the team-change option and re-applies the ship limit's visibility. It is separate from
// UpdateWidgets so that SetMultiType can call it without reloading the other fields, which would
// lose what was typed.
void GSMP_Games::UpdateTeamChange()
{
    const TeamDesc& t = mWork.Teams[1];
    // Players without teams cannot change team, so both widgets are reset and hidden; ApplyWidgets
    // then skips them.
    if (t.Individual) {
        mTeamChange->SetSelected(0);
        mTeamChange->SetVisible(false);
        mTeamChangeTime->SetValue(mTeamChangeTime->mMinimum);
        mTeamChangeTime->SetVisible(false);
        return;
    }
    // One number holds both the switch and the time: 0 is off, and 5 is on with a time of 5.
    const bool on = t.TeamChangeEnabled > 0;
    mTeamChange->SetSelected(on ? 1 : 0);
    mTeamChange->SetVisible(Editable(starred::TeamChangeEnabled));
    mTeamChangeTime->SetValue(on ? int(t.TeamChangeEnabled) : mTeamChangeTime->mMinimum);
    mTeamChangeTime->SetVisible(Editable(starred::TeamChangeEnabled) && on);
    if (mMaxShips->mCheckBox) {
        mMaxShips->mCheckBox->SetVisible(Editable(starred::MaxShips));
        mMaxShips->mCheckBox->SetTicked(t.MaxShips >= 1);
    }
    mMaxShips->SetVisible(Editable(starred::MaxShips) && t.MaxShips >= 1);
}

// Gathers the widgets into mWork. A plain option is written only while its widget is visible. One
// with a tick box asks Editable instead, because its number is also hidden when the box is
// unticked, and that state has to be stored as "no limit". The team values are collected in a copy
// of team 1 and then handed to the teams.
void GSMP_Games::ApplyWidgets()
{
    TeamDesc team = mWork.Teams[1];
    if (mPrepare->IsVisible())
        mWork.PrepareTime = float(mPrepare->Value());
    if (mDuration->IsVisible())
        mWork.Duration = float(mDuration->Value() * 60);
    // A limited jump-in time keeps at least one minute: the field shows whole minutes, and a game
    // file's half minute would otherwise become none, closing the jump-in before the game began.
    if (Editable(starred::JumpInTime))
        mWork.JumpInTime = Ticked(mJumpIn) ? float(std::max(1, mJumpIn->Value()) * 60) : NeverTime;
    if (mWinning->IsVisible())
        mWork.WinningCondition = mWinning->mSelected;
    if (mWinParam->IsVisible())
        mWork.WinningConditionParam = mWinParam->Value();
    if (mTeamChange->IsVisible())
        team.TeamChangeEnabled = mTeamChange->mSelected == 1 ? float(mTeamChangeTime->Value()) : 0.0f;
    if (Editable(starred::MaxPlayers))
        team.MaxPlayers = Ticked(mMaxPlayers) ? mMaxPlayers->Value() : 0;
    if (Editable(starred::MaxShips))
        team.MaxShips = Ticked(mMaxShips) ? mMaxShips->Value() : 0;
    if (Editable(starred::MaxShipsPerPlayer))
        team.MaxShipsPerPlayer = Ticked(mShipsPerPlayer) ? mShipsPerPlayer->Value() : 0;
    if (mShipValue->IsVisible())
        team.AvailShipValue = mShipValue->Value();
    if (mMinShipValue->IsVisible())
        team.MinShipValue = mMinShipValue->Value();
    if (mDestroyedReturn->IsVisible())
        team.DestroyedShipValueRet = float(mDestroyedReturn->Value()) * 0.01f;
    if (mJumpedReturn->IsVisible())
        team.JumpedShipValueRet = float(mJumpedReturn->Value()) * 0.01f;
    if (mJumpOut->IsVisible())
        team.JumpOutEnabled = mJumpOut->mSelected == 1 ? 1 : 0;
    if (mControl->IsVisible()) {
        // Choice 0 gives command only, 1 simulator only, and 2 both.
        team.CommandPanel = mControl->mSelected == 1 ? 0 : 1;
        team.SimulatorPanel = mControl->mSelected == 0 ? 0 : 1;
    }
    // The team fields go to team 1 and, when it is defined, to team 2 (whose number and own block
    // stay its own).
    auto copyFields = [&](TeamDesc& to) {
        to.TeamChangeEnabled = team.TeamChangeEnabled;
        to.MaxPlayers = team.MaxPlayers;
        to.MaxShips = team.MaxShips;
        to.MaxShipsPerPlayer = team.MaxShipsPerPlayer;
        to.AvailShipValue = team.AvailShipValue;
        to.MinShipValue = team.MinShipValue;
        to.DestroyedShipValueRet = team.DestroyedShipValueRet;
        to.JumpedShipValueRet = team.JumpedShipValueRet;
        to.JumpOutEnabled = team.JumpOutEnabled;
        to.CommandPanel = team.CommandPanel;
        to.SimulatorPanel = team.SimulatorPanel;
    };
    copyFields(mWork.Teams[1]);
    // A Number of 0 marks team 2 as not taking part, as SetMultiType sets it for individual play.
    if (mWork.Teams[2].Number != 0)
        copyFields(mWork.Teams[2]);
}

// Changes between teams and individual play directly in mWork. Going individual drops team 2 by
// clearing its number. Going back makes team 2 a full copy of team 1 with the number 2, and
// restores the team-change time remembered on the way out.
void GSMP_Games::SetMultiType(bool individual)
{
    mWork.Teams[1].Individual = individual ? 1 : 0;
    if (individual) {
        // Read before UpdateTeamChange below, which resets both widgets for individual play.
        mRememberedTeamChange = mTeamChange->mSelected == 1 ? float(mTeamChangeTime->Value()) : 0.0f;
        mWork.Teams[2].Number = 0;
    } else {
        mWork.Teams[2] = mWork.Teams[1];
        mWork.Teams[2].Number = 2;
        mWork.Teams[1].TeamChangeEnabled = mRememberedTeamChange;
        mWork.Teams[2].TeamChangeEnabled = mRememberedTeamChange;
    }
    const int limit = individual ? 16 : 8;
    for (GuiValueEditor* w : {mMaxShips, mShipsPerPlayer}) {
        w->mMaximum = limit;
        // A lower maximum does not by itself change the number shown: 16 ships per player become 8
        // when teams are switched on.
        if (w->Value() > limit)
            w->SetValue(limit);
    }
    UpdateTeamChange();
}

// Reacts to a changed selection. The settings pop-up's selectors are passed on first. Combos not
// named here need no action, since ApplyWidgets reads them later.
void GSMP_Games::OnCheckBoxChanged(GuiWidget* widget)
{
    if (mPopup && mPopup->OwnsSelector(widget)) {
        mPopup->OnSelectorChanged(widget);
        return;
    }
    if (widget == mMultiType) {
        SetMultiType(mMultiType->mSelected == 1);
    } else if (widget == mWinning) {
        mWork.WinningCondition = mWinning->mSelected;
        mWinParam->SetVisible(Editable(starred::WinningConditionParam) &&
                              WinningConditionHasValue(mWinning->mSelected));
    } else if (widget == mTeamChange) {
        mTeamChangeTime->SetVisible(Editable(starred::TeamChangeEnabled) && mTeamChange->mSelected == 1);
    }
}

// Asks every number field, hidden ones included, which is why hidden fields are also given values
// within their range.
bool GSMP_Games::AllValuesValid()
{
    for (GuiValueEditor* w : {mPrepare, mDuration, mJumpIn, mWinParam, mTeamChangeTime, mMaxPlayers, mMaxShips,
                              mShipsPerPlayer, mShipValue, mMinShipValue, mDestroyedReturn, mJumpedReturn})
        if (!w->CanClose())
            return false;
    return true;
}

// Commits and launches the current game, and returns false if it stays on this screen. The
// settings are saved before the launch, so they are kept even when it fails.
bool GSMP_Games::StartGame()
{
    if (!mCurrent || !AllValuesValid())
        return false;
    ApplyWidgets();
    mCurrent->mCopy.Desc = mWork;
    if (NetServer)
        NetServer->SaveGameSettings(mCurrent->mCopy);
    mList->RequestLayout(1);
    // A fresh record receives the description and the file details but not the preview, which
    // stays with the list item that releases it.
    ServerInfo launch;
    launch.Desc = mWork;
    launch.Name = mCurrent->mCopy.Name;
    launch.Path = mCurrent->mCopy.Path;
    launch.SettingsPath = mCurrent->mCopy.SettingsPath;
    launch.MissionPosition = mCurrent->mCopy.MissionPosition;
    if (!NetServer || !NetServer->LaunchGame(launch)) {
        MultiplayerTell(TextTable.Get("mps_cantstart"));
        return false;
    }
    // The mode changes only after a successful launch; a failure shows a message and leaves the
    // player here.
    if (TheGameState)
        TheGameState->SetMode(ModeLobby, false);
    return true;
}

void GSMP_Games::OnButton(int index) { MultiplayerMainButton(index); }

void GSMP_Games::OnMenuItem(int index)
{
    if (index == 0)
        StartGame();
}

// Reached from the settings button and the S key. The pop-up is opened and raised before Start is
// called on it.
void GSMP_Games::OpenPopup()
{
    if (!mPopup)
        return;
    mPopup->Open(false);
    mPopup->BringToFront();
    mPopup->Start();
}

bool GSMP_Games::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    // The pop-up sees each notification first, and the base only gets those it declines.
    if (mPopup && mPopup->HandleNotify(sender, id, data))
        return true;
    return GSMenuBase::OnNotify(sender, id, data);
}

void GSMP_Games::RefreshChat()
{
    if (!mChatHistory)
        return;
    // Replaces the whole text rather than appending, then applies the scrolling to the new
    // content.
    mChatHistory->SetText(ChatHistoryMarkup().c_str(), nullptr);
    mChatHistory->ApplyScroll();
}

// Handles keys in a fixed order of precedence: the open pop-up, Enter and Escape for the chat, the
// common Escape handling, then the letter shortcuts. Moving a step would let a key meant for a
// field or the pop-up act on the screen.
bool GSMP_Games::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    const uint32_t code = key & 0xFFFF;
    if (mPopup && mPopup->mOpenState != GuiClosed && mPopup->HandleKey(code, modifiers))
        return true;
    const bool focused = mChatInput && (mChatInput->mFlags & GuiFlagFocus) != 0;
    // Enter has three uses: it sends a text in the focused chat field, moves to that field when
    // nothing has the focus, and otherwise gives up the focus. In a skirmish the text is cleared
    // without being sent.
    if (code == GamesKeyEnter) {
        if (focused && !mChatInput->Text().Empty()) {
            if (!(NetServer && NetServer->Skirmish))
                SendChatMessage(mChatInput->Text().Text(), (modifiers & 8) != 0);
            mChatInput->SetText("");
        } else if (!mFocus && WidgetShown(mChatInput)) {
            mChatInput->SetFocus();
        } else {
            SetFocus(nullptr);
        }
        return true;
    }
    // Leaves the chat field only, so this must precede MultiplayerEscape, which would take the key
    // for the screen.
    if (code == GamesKeyEscape && focused) {
        mChatInput->SetText("");
        SetFocus(nullptr);
        return true;
    }
    if (MultiplayerEscape(this, key))
        return true;
    // Letters typed into a field are the field's.
    const bool typing = focused || (mFocus && GuiCast<GuiEditBox>(mFocus));
    if (!typing) {
        // This letter needs a modifier and is consumed even while the chat field is hidden.
        if (code == GamesKeyC && (modifiers & 8)) {
            if (WidgetShown(mChatInput))
                mChatInput->SetFocus();
            return true;
        }
        // Reverting is barred while the settings pop-up is open, because it would replace the game
        // being edited there.
        if (code == GamesKeyR && !(mPopup && mPopup->mOpenState != GuiClosed)) {
            RevertGame();
            return true;
        }
        if (code == GamesKeyS) {
            OpenPopup();
            return true;
        }
    }
    // While the chat field has the focus the base still handles the key, but the result is true
    // regardless, so typed letters go no further. Codes 1 and 2 keep the base's own answer.
    if (focused && code != 1 && code != 2)
        return GSMenuBase::OnPress(p, key, modifiers) || true;
    return GSMenuBase::OnPress(p, key, modifiers);
}

void GSMP_Games::OnUpdate(float dt, bool beforeChildren)
{
    GSMenuBase::OnUpdate(dt, beforeChildren);
    // This is called before and after the children; the work below is done once, in the first
    // pass.
    if (!beforeChildren)
        return;
    // The start item shows only with a game selected, every number valid and the pop-up closed,
    // checked anew on each update so that it follows typing at once.
    ShowButton(0, mCurrent && AllValuesValid() && !(mPopup && mPopup->mOpenState != GuiClosed));
    // The flag gathers any number of new chat lines into one rebuild of the history per update.
    if (mChatChanged) {
        RefreshChat();
        mChatChanged = 0;
    }
}
