/*
 * Shows the servers known to the network client as rows in three views, and joins the selected one
 * or a typed address. The client keeps HostList under HostLock and raises HostListChanged;
 * OnUpdate sees the flag and RefreshList merges the entries into the rows, which hold their own
 * copies. The selection is kept as a server identifier, not as a row pointer, because rows come
 * and go with the list. Selecting a row drives the info box, the password field and the buttons,
 * and Connect checks that same row before it calls the client. Direct mode hides the list and uses
 * the address and port fields instead.
 */
#include "screens/multiplayer/browser/gsmp_server_browser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "game/network/addresses.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/menu_title.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/server_info_box.h"
#include "screens/multiplayer/mp_common.h"
#include "script/text/text_table.h"

GSMP_ServerBrowser* ServerBrowserScreen = nullptr;
// Static, so it outlives the screen: reopening the browser on the same view does not restart the
// search. The initial -1 equals none of the views, which makes the first search a fresh one.
int GSMP_ServerBrowser::LastBrowsedView = -1;

namespace {

constexpr uint32_t FrameLine = 0xFF5C84AE;
constexpr uint32_t WarningColour = 0xFFFF6A3C;
constexpr int ImageMode = 0x41;
// Numbers the header widgets so that their names differ: the first screen makes ColHdr1 to
// ColHdr6, the next one goes on from ColHdr7.
int HeaderCounter = 1;

DTexture* Tex(const char* name) { return GuiTexture((std::string("GUI\\MP\\ServerBrowser\\") + name).c_str()); }

// Compares without regard to case and reads no further than the size of the identifier field, so a
// key that fills the field without a terminator is still handled.
bool SameKey(const char* a, const char* b) { return strncasecmp(a, b, sizeof(HostInfo::Identifier)) == 0; }

// A peer's text inside the info box's mark-up: its backslashes shown, not taken as mark-up.
std::string AsText(std::string text)
{
    // Stepping by two passes over both the inserted backslash and the original. With a\b the find
    // stops at 1, the text becomes a\\b and the search resumes at 3; a step of one would find the
    // same backslash for ever.
    for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2))
        text.insert(at, 1, '\\');
    return text;
}

// Four decimal numbers of 0 to 255 joined by dots: the only addresses the direct connection takes
// (the field allows no names, and an empty text would make the client take a listed host instead).
bool IsDottedAddress(const std::string& text)
{
    int parts = 0, digits = 0, value = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 3 || value > 255)
                return false;
        } else if (c == '.') {
            if (digits == 0)
                return false;
            ++parts;
            digits = value = 0;
        } else {
            return false;
        }
    }
    return parts == 4;
}

}  // namespace

// ---- rows ------------------------------------------------------------------------------------------

GuiTypeId ServerListItem::Type()
{
    // The address of this one static tag serves as the identity of the type, so its contents do
    // not matter.
    static const GuiTypeTag tag;
    return &tag;
}

ServerListItem::ServerListItem(GSMP_ServerBrowser* owner, const HostEntry& host, const Recognition& recognition)
    : mOwner(owner)
{
    mBack = new GuiQuadList(false);
    // These sizes go with the limits Refresh passes when it sets the texts: 255 for a batch of
    // 256, 63 for 64 and 31 for 32. Change both together.
    mTexts[0] = NewFixedGlyphBatch(256);
    mTexts[1] = NewFixedGlyphBatch(256);
    mTexts[2] = NewFixedGlyphBatch(256);
    mTexts[3] = NewFixedGlyphBatch(64);
    mTexts[4] = NewFixedGlyphBatch(32);
    mKey = new GuiQuads(false, 4, GuiTriFan);
    mSeparator = new GuiQuads(false, 2, GuiLineList);
    Assign(host, recognition);
}

ServerListItem::~ServerListItem()
{
    delete mBack;
    for (GuiQuads* q : mTexts)
        delete q;
    delete mKey;
    delete mSeparator;
}

void ServerListItem::Assign(const HostEntry& host, const Recognition& recognition)
{
    // The row keeps a copy, because the entry belongs to the client's list and may change or
    // vanish once HostLock is released.
    mHost = host;
    mRecognition = recognition;
    mWarning.clear();
    if (IsOtherServer())
        mWarning = TextTable.Get(recognition.Favourite ? "mpcap_sb_OtherFavourite" : "mpcap_sb_OtherServer");
    mServerName = MpLineText(host.Info.HostName);
    if (InfoPresent()) {
        mGameName = MpLineText(host.Info.GameName);
        mGameType = MpLineText(host.Info.GameType);
        mCurrentPlayers = host.Info.CurrentPlayers;
        mMaxPlayers = host.Info.MaxPlayers;
        mPing = int32_t(host.Latency);
        mPassword = host.Info.PasswordRequired;
    } else {
        // A server without information shows one placeholder text. Refresh takes it from mGameName
        // for the players and ping cells as well, so those numbers are zeroed merely to leave
        // nothing from an earlier answer.
        mGameName = TextTable.Find("mpcap_sb_NA");
        mGameType = mGameName;
        mCurrentPlayers = mMaxPlayers = mPing = 0;
        mPassword = 0;
    }
    Invalidate(true);
}

// The row is 12 taller than its picture, which leaves a gap below it: a picture 20 high gives a
// row of 32.
float ServerListItem::Height() { return GuiImageSize(Tex("ItemLeft")).Y + 12; }

void ServerListItem::OnPress(uint32_t button, int)
{
    if (button == GuiButtonLeft && mOwner)
        mOwner->SelectHost(Key());
}

void ServerListItem::OnDoubleClick(uint32_t button, int)
{
    // Connect takes no row but joins the selected one, so this counts on an earlier press having
    // selected the row.
    if (button == GuiButtonLeft && mOwner)
        mOwner->Connect();
}

void ServerListItem::Refresh()
{
    mDirty = 0;
    // The empty test matters: with nothing selected, a row whose identifier is empty would
    // otherwise compare equal and be drawn as selected.
    const bool selected = mOwner && SameKey(mOwner->mSelectedKey.c_str(), Key()) && !mOwner->mSelectedKey.empty();
    const char* sel = selected ? "Sel" : "";
    DTexture* left = Tex((std::string("ItemLeft") + sel).c_str());
    DTexture* tile = Tex((std::string("ItemTile") + sel).c_str());
    DTexture* right = Tex((std::string("ItemRight") + sel).c_str());
    DTexture* narrow = Tex((std::string("ItemSmallTile") + sel).c_str());
    const uint32_t text = selected ? 0xFFFFFFFF : 0xE0FFFFFF;
    const bool warned = !mWarning.empty();
    const float h = GuiImageSize(Tex("ItemLeft")).Y;
    const GuiRect r = mRect;
    const float top = r.Top, middle = r.Top + h / 2;
    const float nameWidth = mOwner ? mOwner->mGameNameWidth : 100, typeWidth = mOwner ? mOwner->mGameTypeWidth : 100;
    // x walks through the cells from left to right: 216 for the server name, the two game cells,
    // 77 for players, 70 for ping and 30 for the key. These widths repeat those of the column
    // headers in BuildMenu, so a change in one place must be made in the other.
    float x = r.Left;
    mBack->Clear();
    DrawFrameBuild(*mBack, {x, top, x + 216, top + h}, left, tile, right, 0xFFFFFFFF, ImageMode, 0);
    mTexts[0]->SetTextLeftMiddle({x + 4, middle}, mServerName.c_str(), warned ? WarningColour : text, MpSmallFont(),
                                 255);
    x += 216;
    const GuiRect games{x, top, x + nameWidth + typeWidth, top + h};
    GuiQuads* games_back = mBack->AddQuads(narrow, 0xFFFFFFFF, ImageMode, 4, GuiTriFan);
    DrawImageTileX(games_back, games, narrow, 0xFFFFFFFF, ImageMode);
    // Another server's row says so across both game cells, in place of the game its host names.
    mTexts[1]->SetTextLeftMiddle({x + 4, middle}, warned ? mWarning.c_str() : mGameName.c_str(),
                                 warned ? WarningColour : text, MpSmallFont(), 255);
    mTexts[2]->SetTextLeftMiddle({x + nameWidth + 4, middle}, warned ? "" : mGameType.c_str(), text, MpSmallFont(),
                                 255);
    const GuiPoint sep[2] = {{x + nameWidth, top + 3}, {x + nameWidth, top + h - 3}};
    mSeparator->SetPoints(sep, 2, FrameLine, 0x40, GuiLineList);
    mSeparator->SetVisible(!warned);
    x = games.Right;
    // The list already holds pieces here, so its current count is passed, where the first cell
    // passed 0 after Clear.
    DrawFrameBuild(*mBack, {x, top, x + 77, top + h}, left, tile, right, 0xFFFFFFFF, ImageMode, mBack->Count());
    char players[64];
    if (InfoPresent())
        std::snprintf(players, sizeof players, "%i / %i", int(mCurrentPlayers), int(mMaxPlayers));
    else
        std::snprintf(players, sizeof players, "%s", mGameName.c_str());
    mTexts[3]->SetTextCentred({x + 38.5f, middle}, players, text, MpHalfFont(), 63);
    x += 77;
    GuiQuads* pingBack = mBack->AddQuads(narrow, 0xFFFFFFFF, ImageMode, 4, GuiTriFan);
    DrawImageTileX(pingBack, {x, top, x + 70, top + h}, narrow, 0xFFFFFFFF, ImageMode);
    char ping[32] = "";
    // A server that has answered but has a ping of 0 leaves the cell empty instead of showing a
    // zero.
    if (!InfoPresent())
        std::snprintf(ping, sizeof ping, "%s", mGameName.c_str());
    else if (mPing != 0)
        std::snprintf(ping, sizeof ping, "%i", int(mPing));
    mTexts[4]->SetTextCentred({x + 35, middle}, ping, text, MpHalfFont(), 31);
    x += 70;
    DrawFrameBuild(*mBack, {x, top, x + 30, top + h}, left, tile, right, 0xFFFFFFFF, ImageMode, mBack->Count());
    mKey->SetVisible(mPassword != 0 && InfoPresent());
    if (mPassword && InfoPresent())
        DrawImageCentered(mKey, {x + 15, middle}, Tex("Key"), 0xFFFFFFFF, ImageMode);
}

void ServerListItem::Draw()
{
    // Assign and a change of selection just mark the row; the quads are rebuilt here, at the next
    // drawing, so several changes between two frames cost one rebuild.
    if (mDirty)
        Refresh();
    mBack->Draw();
    if (mWarning.empty())
        mSeparator->Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
    if (mPassword && InfoPresent())
        mKey->Draw();
}

// ---- column headers --------------------------------------------------------------------------------

ServerColumnHeader::ServerColumnHeader(GuiWidget* parent, const GuiRect& rect, float leftInset, float rightInset,
                                       const char* caption)
    : GuiWidget(("ColHdr" + std::to_string(HeaderCounter++)).c_str(), parent, rect, nullptr),
      mCaption(caption ? caption : "")
{
    mInsets[0] = leftInset;
    mInsets[1] = rightInset;
    mFrame = new GuiQuadList(false);
    mCaptionQuads = NewFixedGlyphBatch(mCaption.size());
    mLines = new GuiQuads(false, 4, GuiLineList);
}

ServerColumnHeader::~ServerColumnHeader()
{
    delete mFrame;
    delete mCaptionQuads;
    delete mLines;
}

void ServerColumnHeader::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    DTexture* left = Tex("ColLeft");
    const float h = GuiImageSize(left).Y;
    // The frame is narrower than the column by its insets: a column of 216 with 8 on both sides
    // gets a frame of 200.
    const float x0 = r.Left + mInsets[0], x1 = r.Right - mInsets[1];
    mFrame->Clear();
    // Insets wider than the column would turn the frame inside out, so then none is built.
    if (x1 > x0)
        DrawFrameBuild(*mFrame, {x0, r.Top, x1, r.Top + h}, left, Tex("ColTile"), Tex("ColRight"), 0xFFFFFFFF,
                       ImageMode, 0);
    // Rounded to whole units, since the middle of an odd width would otherwise put the caption on
    // a half.
    mCaptionQuads->SetTextCentred({std::round((x0 + x1) / 2), std::round(r.Top + 7)}, mCaption.c_str(), 0xFFFFFFFF,
                                  MpSmallFont());
    const float y = r.Top + 7;
    // Two short lines fill the insets left and right of the frame, each running one unit over, so
    // that neighbouring headers appear joined by one continuous line.
    const GuiPoint lines[4] = {{r.Left, y}, {x0 + 1, y}, {x1, y}, {r.Right + 1, y}};
    mLines->SetPoints(lines, 4, FrameLine, 0x40, GuiLineList);
}

void ServerColumnHeader::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mFrame->Draw();
    mCaptionQuads->Draw();
    mLines->Draw();
}

// ---- view tabs -------------------------------------------------------------------------------------

BrowserViewTab::BrowserViewTab(GSMP_ServerBrowser* owner, int index, GuiPoint topLeft)
    : GuiButton(("ViewTab" + std::to_string(index)).c_str(), nullptr, {topLeft.X, topLeft.Y, topLeft.X, topLeft.Y},
                owner),
      mOwner(owner), mIndex(index)
{ }

void BrowserViewTab::InitStates()
{
    ResetStates();
    static const char* const names[3] = {"BtnLan", "BtnInternet", "BtnFav"};
    static const char* const captions[3] = {"mpcap_sb_btnlan", "mpcap_sb_btninternet", "mpcap_sb_btnfav"};
    const std::string base = names[mIndex >= 0 && mIndex < 3 ? mIndex : 0];
    DTexture* normal = Tex(base.c_str());
    DTexture* hover = Tex((base + "Hov").c_str());
    DTexture* down = Tex((base + "Sel").c_str());
    // The pressed and the active look share one texture, so a tab stays drawn as pressed while its
    // view is open.
    SetTextures(normal, hover, down, down, normal);
    SetCaption(TextTable.Get(captions[mIndex >= 0 && mIndex < 3 ? mIndex : 0]));
    mStates[0].mCaptionColour = 0x80C0C0C0;
    const GuiPoint size = GuiImageSize(normal);
    // The tab is constructed with no width or height and takes its size from the texture; one that
    // reports no size leaves the rectangle as it was.
    if (size.X > 0 && size.Y > 0)
        SetSize(size.X, size.Y);
    mFont = MpSmallFont();
}

void BrowserViewTab::CentreCaption(const String& caption, GuiPoint& out)
{
    GuiButton::CentreCaption(caption, out);
    out.X += 3;
    out.Y += 3;
}

// The tab keeps no state of its own: the owner's mView decides, so changing the view switches one
// tab off and another on.
bool BrowserViewTab::IsActive() { return mOwner && mOwner->mView == mIndex; }

void BrowserViewTab::OnClick()
{
    if (mOwner)
        mOwner->SetView(mIndex);
}

// ---- the screen ------------------------------------------------------------------------------------

GSMP_ServerBrowser::GSMP_ServerBrowser(GuiEventQueue* queue) : GSMenuBase(queue, "GSMP_ServerBrowser")
{
    ServerBrowserScreen = this;
    ChatHistory.Clear();
    mItemCount = 3;
    static const char* const captions[3] = {"mpcap_sb_JoinGame", "mpcap_sb_RefreshList", "mpcap_sb_AddToFavourites"};
    static const char* const tooltips[3] = {"mpsbsc_join_buttons", "mpsbsc_refresh_buttons", "mpsbsc_addfavor_buttons"};
    for (int i = 0; i < 3; ++i) {
        mItemCaptions[i].AssignCStr(TextTable.Get(captions[i]));
        mItemTooltipIds[i].AssignCStr(tooltips[i]);
    }
    mTitleText.AssignCStr(TextTable.Get("mpcap_sb_Title"));
    mLeftMode = 1;
    mLeftCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnOptions"));
    mLeftTooltipIds[0].AssignCStr("mpmsc_Options_buttons");
    mRightMode = 1;
    mRightCaptions[0].AssignCStr(TextTable.Get("mpcap_BtnBack"));
    mRightTooltipIds[0].AssignCStr("mpsbsc_back_buttons");
    Refresh();
    // A stored view outside the three is taken as the local network.
    const int stored = Settings.Multiplay_HostEnumMode;
    // SetView goes last, because it changes the title and the item captions set above and works on
    // the widgets BuildMenu makes.
    SetView(stored >= 0 && stored <= 2 ? stored : 0);
}

GSMP_ServerBrowser::~GSMP_ServerBrowser()
{
    if (ServerBrowserScreen == this)
        ServerBrowserScreen = nullptr;
    // These two line sets are plain members, not attached to mChildren as the widgets are, so the
    // screen has to delete them itself.
    delete mHeaderLines;
    delete mTabLine;
}

void GSMP_ServerBrowser::BuildFrame()
{
    GSMenuBase::BuildFrame();
    // The tests let this run again without leaking. BuildMenu writes points into both objects, so
    // they have to exist before it runs.
    if (!mHeaderLines)
        mHeaderLines = new GuiQuads(false, 8, GuiLineList);
    if (!mTabLine)
        mTabLine = new GuiQuads(false, 4, GuiLineList);
}

void GSMP_ServerBrowser::BuildMenu()
{
    GSMenuBase::BuildMenu();
    const GuiRect c = mContent;
    // The list area, its column headers below the title bar.
    const GuiRect R{c.Left + 4, c.Top + 16, c.Right - 4, c.Bottom - 24};
    mListArea = R;
    mListBack.Set(R, FrameLine, 0xBF000000);
    // 36 is the 6 left free before the columns plus the 30 after them; the rest are the fixed
    // columns. A list area 930 wide leaves 930 - 429 = 501: the game name gets floor(300.6 + 0.5)
    // = 301 and the game type the remaining 200. Taking the remainder, not a second rounding,
    // keeps the sum exact.
    const float L = R.Width() - 36 - 216 - 70 - 77 - 30;
    mGameNameWidth = std::floor(0.6f * L + 0.5f);
    mGameTypeWidth = L - mGameNameWidth;
    // The points are read in pairs, giving four lines. The height R.Top + 11 is that of the line
    // through the column headers, which start at R.Top + 4 and draw theirs 7 lower.
    const GuiPoint lines[8] = {{R.Right - 3, R.Top},     {R.Right - 3, R.Bottom},    {R.Left + 6, R.Top},
                               {R.Left + 6, R.Top + 11}, {R.Right - 30, R.Top + 11}, {R.Right - 26, R.Top + 11},
                               {R.Right - 26, R.Top},    {R.Right - 26, R.Top + 11}};
    mHeaderLines->SetPoints(lines, 8, FrameLine, 0x40, GuiLineList);
    if (mList)
        return;  // built once
    struct Column {
        const char* caption;
        const char* tooltip;
        float width, left, right;
    };
    const Column columns[6] = {{"mpcap_sb_ColSrvName", "mpsbsc_sname_box", 216, 8, 8},
                               {"mpcap_sb_ColGameName", "mpsbsc_gname_box", mGameNameWidth, 8, 8},
                               {"mpcap_sb_ColGameType", "mpsbsc_gtype_box", mGameTypeWidth, 8, 8},
                               {"mpcap_sb_ColPlayers", "mpsbsc_players_box", 77, 4, 4},
                               {"mpcap_sb_ColPing", "mpsbs_ping_box", 70, 8, 8},
                               {"mpcap_sb_ColPwd", "mpsbs_pw_box", 30, 0, 0}};
    float x = R.Left + 6;
    const float headerTop = R.Top + 4;
    // At least 1, so that a header texture without a size still gives the widgets some height.
    const float headerHeight = std::max(1.0f, GuiImageSize(Tex("ColLeft")).Y);
    for (int i = 0; i < 6; ++i) {
        mHeaders[i] = new ServerColumnHeader(nullptr, {x, headerTop, x + columns[i].width, headerTop + headerHeight},
                                             columns[i].left, columns[i].right, TextTable.Get(columns[i].caption));
        mChildren->Attach(mHeaders[i]);
        SetCaptionAndTooltip(mHeaders[i], columns[i].tooltip);
        x += columns[i].width;
    }

    // The list spans from R.Left + 6 to R.Right - 30, exactly the sum of the six column widths, so
    // the cells of a row fall under their headers.
    mList = new GuiList("lstSrv", nullptr, {R.Left + 6, R.Top + 26, R.Right - 30, R.Bottom - 4}, this);
    mList->mMultiSelect = 0;
    mChildren->Attach(mList);
    mScroll = new GuiScrollBar(2, "sbSrv", nullptr, {R.Right - 22, R.Top + 26, R.Right - 2, R.Bottom - 4}, mList);
    mChildren->Attach(mScroll);
    mList->SetScrollBar(mScroll);
    // Gives the tabs built below a valid view to compare with in IsActive; the constructor picks
    // the real one afterwards through SetView.
    mView = 0;

    static const char* const tabTips[3] = {"mpsbs_lan_buttons", "mpsbs_www_buttons", "mpsbsc_favor_buttons"};
    // Indexed by view, not by place: on the screen the favourites tab stands at the left, then the
    // local network, then the internet at the right.
    const float lefts[3] = {R.Right - 270, R.Right - 87, R.Left + 10};
    for (int i = 0; i < 3; ++i) {
        mTabs[i] = new BrowserViewTab(this, i, {lefts[i], R.Bottom});
        mChildren->Attach(mTabs[i]);
        mTabs[i]->BuildQuads();
        SetCaptionAndTooltip(mTabs[i], tabTips[i]);
    }
    const float y = R.Bottom + 12;
    // Two lines fill the spaces between the tabs, from favourites to local network and from there
    // to internet. They need the right edges of the tabs, so they come after the tabs are built.
    const GuiPoint tabLine[4] = {{mTabs[2]->mRect.Right, y},
                                 {mTabs[0]->mRect.Left + 1, y},
                                 {mTabs[0]->mRect.Right, y},
                                 {mTabs[1]->mRect.Left + 1, y}};
    mTabLine->SetPoints(tabLine, 4, FrameLine, 0x40, GuiLineList);

    const float itemLeft = mMenuBox.Left, itemRight = mMenuBox.Right;
    const GuiRect pwRow{itemRight + 30, mMenuBox.Top, R.Right, mMenuBox.Top + 18};
    mPassword = GuiValueEditor::TextField(this, pwRow, TextTable.Get("mpcap_ss_Pwd"), false, nullptr,
                                          pwRow.Width() - 120, 0, 30);
    mPassword->mCharSet.Clear();
    mPassword->mCharSet.Allow(" abcdefghijklmnopqrstuvwxyz1234567890_");
    mPassword->mParams.mUpperCase = 0;
    mPassword->mMaskChar = '#';

    // Under the password field, for a row of another server.
    mPasswordWarning =
        GuiLabel::Init(this, "", MpSmallFont(), {pwRow.Left + 6, pwRow.Bottom + 10}, WarningColour, false);
    ShowWidget(mPasswordWarning, false);

    mInfo = new ServerInfoBox(this, {c.Left + 4, c.Bottom + 2, itemLeft - 10, mMenuBox.Bottom - 44});
    mChildren->Attach(mInfo);

    const GuiRect inner{c.Left + 14, c.Top + 14, c.Right - 14, c.Bottom - 14};
    // Half of the block's width of 200 is taken from the middle, so the address and port rows
    // stand centred.
    const float blockLeft = std::floor((inner.Left + inner.Right) / 2 - 100);
    const float top = c.Top + 64;
    mDirectLabel = GuiLabel::Init(this, "DIRECT IP CONNECT", MpHalfFont(), {blockLeft, top}, 0xFFFFFFFF, false);
    const float labelHeight = FontHeight(MpHalfFont());
    const GuiRect addressRow{blockLeft, top + labelHeight + 8, blockLeft + 200, top + labelHeight + 26};
    mAddress = GuiValueEditor::TextField(this, addressRow, "IP ADDRESS", false, nullptr, 100, 0, 15);
    mAddress->mCharSet.SetType(7);
    const GuiRect portRow{addressRow.Left, addressRow.Top + 24, addressRow.Right, addressRow.Bottom + 24};
    // The field admits numbers up to 99999; the limit of 65535 for a port is tested in Connect.
    mPort = GuiValueEditor::Numeric(this, portRow, "PORT", false, nullptr, 100, 1, 99999, false);
    mPort->SetValue(platform::net::DefaultGamePort);
    // The direct connection's widgets are made once with the rest and stay hidden until
    // SetDirectMode shows them.
    ShowWidget(mDirectLabel, false);
    ShowWidget(mAddress, false);
    ShowWidget(mPort, false);
}

void GSMP_ServerBrowser::Draw(int layer)
{
    GSMenuBase::Draw(layer);
    if (layer != 0)
        return;
    mListBack.Draw();
    // In direct mode the list is hidden, and the lines that frame its headers go with it.
    if (!mDirect)
        mHeaderLines->Draw();
    mTabLine->Draw();
}

void GSMP_ServerBrowser::OnButton(int index) { MultiplayerMainButton(index); }

bool GSMP_ServerBrowser::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    return MultiplayerEscape(this, key) || GSMenuBase::OnPress(p, key, modifiers);
}

void GSMP_ServerBrowser::OnMenuItem(int index)
{
    if (index == 0)
        Connect();
    else if (index == 1)
        Browse(true);
    else if (index == 2)
        ToggleFavourite();
}

void GSMP_ServerBrowser::SetView(int view)
{
    // The old selection belongs to the view being left, and its server may not be listed in the
    // new one.
    mSelectedKey.clear();
    mView = view;
    static const char* const titles[3] = {"mpcap_sb_btnlan", "mpcap_sb_btninternet", "mpcap_sb_btnfav"};
    if (view >= 0 && view <= 2) {
        if (mTitle) {
            mTitle->mCaption1.AssignCStr(TextTable.Get(titles[view]));
            mTitle->MarkDirty();
        }
        if (view == 2)
            SetMenuItem(2, TextTable.Get("mpcap_sb_RemoveFromFavourites"), "mpsbsc_removefavor_buttons");
        else
            SetMenuItem(2, TextTable.Get("mpcap_sb_AddToFavourites"), "mpsbsc_addfavor_buttons");
        // Cleared before Browse, because the selection code that runs from there reads mDirect to
        // decide on the password field and the favourites button.
        mDirect = false;
        ShowWidget(mList, true);
        ShowWidget(mScroll, true);
        ShowWidget(mAddress, false);
        ShowWidget(mPort, false);
        ShowWidget(mDirectLabel, false);
        for (int i = 0; i < 5; ++i)
            ShowWidget(mHeaders[i], true);
    }
    // The search restarts when the view differs from the last one browsed, so the comparison must
    // come before LastBrowsedView is updated. Going from view 0 to 1 restarts; opening 1 again
    // does not.
    Browse(view != LastBrowsedView);
    LastBrowsedView = view;
    ShowButton(2, false);
    ShowWidget(mPassword, mDirect);
}

void GSMP_ServerBrowser::Browse(bool restart)
{
    static const uint32_t sources[3] = {BrowseLocal, BrowseInternet, BrowseFavourites};
    if (NetClient && mView >= 0 && mView <= 2)
        NetClient->BrowseHosts(sources[mView], restart);
    // The settings are written when the view has changed, not with each press of the refresh item.
    if (mView != Settings.Multiplay_HostEnumMode) {
        Settings.Multiplay_HostEnumMode = mView;
        Settings.Save(false, false, false, true);
    }
    SelectHost(nullptr);
    RefreshList();
}

void GSMP_ServerBrowser::RefreshList()
{
    if (!NetClient || !mList)
        return;
    GClient& client = *NetClient;
    ServerListItem* selected = FindSelected();
    // Remembered now, because Assign overwrites the row's recognition in the merge below.
    const RowStanding selectedWas = selected ? selected->mRecognition.Standing : RowStanding::Unknown;
    {
        std::lock_guard<std::mutex> hold(client.HostLock);
        // These pointers lead into HostList and hold good just while the lock is held, hence the
        // block around the whole merge.
        std::vector<const HostEntry*> entries;
        entries.reserve(client.HostList.size());
        for (const HostEntry& e : client.HostList)
            entries.push_back(&e);
        // Rows that are still listed are updated and their entries struck off; whatever entries
        // remain become new rows at the end. With rows A, B, C and entries B, C, D, row A is
        // deleted, B and C are updated in place and D is added. The index does not advance after a
        // deletion, since the next row has moved into that position.
        for (int i = 0; i < mList->Count();) {
            auto* item = static_cast<ServerListItem*>(mList->Item(i));
            auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const HostEntry* e) { return SameKey(e->Info.Identifier, item->Key()); });
            if (found != entries.end()) {
                item->Assign(**found, client.Recognise(**found));
                entries.erase(found);
                ++i;
                continue;
            }
            // The selection is dropped before its row is deleted, so the info box and password
            // field let go of it first. With no key, SelectHost finds no row and asks the client
            // nothing while the lock is held.
            if (!mSelectedKey.empty() && SameKey(mSelectedKey.c_str(), item->Key()))
                SelectHost(nullptr);
            delete item;
        }
        for (const HostEntry* e : entries)
            mList->AddItem(new ServerListItem(this, *e, client.Recognise(*e)));
    }
    // The selected row turned out to be another server (or no longer is): the box and the password
    // field say so at once.
    selected = FindSelected();
    // An ordinary refresh, where the standing is the same, does not touch a password being typed;
    // a change from Known to OtherServer empties it.
    if (selected && selected->mRecognition.Standing != selectedWas) {
        if (selected->IsOtherServer() && mPassword)
            mPassword->SetText("");
        ShowSelected(selected);
    }
}

ServerListItem* GSMP_ServerBrowser::FindSelected()
{
    if (mSelectedKey.empty() || !mList)
        return nullptr;
    for (int i = 0; i < mList->Count(); ++i) {
        auto* item = static_cast<ServerListItem*>(mList->Item(i));
        if (SameKey(item->Key(), mSelectedKey.c_str()))
            return item;
    }
    return nullptr;
}

void GSMP_ServerBrowser::SelectHost(const char* key)
{
    // The key is copied up to the size of the identifier field, so a field without a terminator is
    // not overrun. A null key means no selection.
    mSelectedKey = key ? std::string(key, strnlen(key, sizeof(HostInfo::Identifier))) : std::string();
    if (mList) {
        mList->RequestLayout(1);
        // All rows are marked, because the one that lost the selection has to be redrawn as well
        // as the one that gained it.
        for (int i = 0; i < mList->Count(); ++i)
            mList->Item(i)->Invalidate(false);
    }
    // Joining is withdrawn until the next OnUpdate asks CanJoin about the new row.
    ShowButton(0, false);
    ServerListItem* item = FindSelected();
    // A password typed for another row is not offered to a server that took a known server's name.
    if (item && item->IsOtherServer() && mPassword)
        mPassword->SetText("");
    ShowSelected(item);
    // On the local network the button stays hidden. On the internet it appears for a server not
    // yet a favourite, and among the favourites for whichever row is selected, as there it
    // removes.
    bool favourites = false;
    if (mView == 1)
        favourites = item && NetClient && !NetClient->IsFavourite(item->mHost);
    else if (mView == 2)
        favourites = item != nullptr;
    ShowButton(2, favourites && !mDirect);
}

void GSMP_ServerBrowser::ShowSelected(ServerListItem* item)
{
    if (mInfo) {
        if (item) {
            // The address and the server's identity (the digest of the key its answers prove), so
            // that servers of one name are told apart; then what the player knows of it.
            std::string prefix;
            // Address and identity pass through AsText, since the box reads backslashes as mark-up
            // and the codes added here must be the ones that count. An entry without an address
            // text gets no such line.
            if (!item->mHost.HostText.empty())
                prefix = "\\c2" + AsText(item->mHost.HostText) + ":" + std::to_string(item->mHost.Port) + "  " +
                         AsText(MpLineText(item->mHost.Info.Identifier)) + "\n\n\\c0";
            const Recognition& known = item->mRecognition;
            if (known.Standing == RowStanding::OtherServer)
                prefix += "\\c1" + item->mWarning + "\n" + TextTable.Find("mpcap_sb_KnownAs") + " \"" +
                          AsText(known.Name) + "\" " + AsText(known.Identity) + ". " +
                          TextTable.Find("mpcap_sb_NameProvesNothing") + "\n\n\\c0";
            else if (known.Standing == RowStanding::Known)
                prefix += std::string("\\c2") +
                          TextTable.Find(known.Favourite ? "mpcap_sb_KeptFavourite" : "mpcap_sb_JoinedBefore") +
                          "\n\n\\c0";
            mInfo->mPrefix.AssignCStr(prefix.c_str());
            mInfo->mBody.AssignCStr(MpLineText(item->mHost.Info.HostDescr).c_str());
        } else {
            mInfo->mBody.AssignCStr("");
        }
    }
    if (mPassword)
        ShowWidget(mPassword, mDirect || (item && item->mHost.Info.PasswordRequired));
    if (mPasswordWarning) {
        // The warning belongs to the moment of typing a password, so a row of another server that
        // asks for none does not show it under the field.
        const bool warn = !mDirect && item && item->IsOtherServer() && item->mHost.Info.PasswordRequired;
        if (warn)
            mPasswordWarning->SetText(item->mWarning.c_str());
        ShowWidget(mPasswordWarning, warn);
    }
}

void GSMP_ServerBrowser::ToggleFavourite()
{
    ServerListItem* item = FindSelected();
    if (!item || !NetClient)
        return;
    if (mView == 2) {
        // The client is given the row's host while the row still exists; then the selection is
        // dropped and the row deleted. After that item must not be used.
        NetClient->RemoveFavourite(item->mHost);
        SelectHost(nullptr);
        delete item;
    } else {
        NetClient->AddFavourite(item->mHost);
    }
    // In both cases the button has done its work: the row is gone, or its server is now a
    // favourite.
    ShowButton(2, false);
}

void GSMP_ServerBrowser::SetDirectMode(bool on)
{
    mDirect = on;
    ShowWidget(mList, !on);
    ShowWidget(mScroll, !on);
    ShowWidget(mAddress, on);
    ShowWidget(mPort, on);
    ShowWidget(mDirectLabel, on);
    for (int i = 0; i < 5; ++i)
        ShowWidget(mHeaders[i], !on);
    if (on) {
        ShowWidget(mPasswordWarning, false);
        mAddress->SetText(Settings.Multiplay_DirectIP);
        // No port typed before: the game port a server has when its host set none.
        mPort->SetValue(Settings.Multiplay_DirectPort > 0 ? Settings.Multiplay_DirectPort
                                                          : int(platform::net::DefaultGamePort));
        ShowWidget(mPassword, true);
        ShowButton(2, false);
        ShowButton(0, true);
    }
}

bool GSMP_ServerBrowser::OnTextCommand(const char* word)
{
    if (!word || strcasecmp(word, "IP") != 0)
        return false;
    // SetView must come first: it clears mDirect and hides the direct widgets, so the other order
    // would undo the direct mode at once.
    SetView(1);
    SetDirectMode(true);
    return true;
}

bool GSMP_ServerBrowser::CanJoin()
{
    // Whatever is typed, the button is offered; address and port are tested when it is pressed.
    if (mDirect)
        return true;
    const ServerListItem* item = FindSelected();
    if (!item || !item->InfoPresent())
        return false;
    return !item->mHost.Info.PasswordRequired || (mPassword && mPassword->Text().Length > 0);
}

void GSMP_ServerBrowser::OnUpdate(float dt, bool beforeChildren)
{
    GSMenuBase::OnUpdate(dt, beforeChildren);
    if (!beforeChildren)
        return;
    // Reading and clearing in one step keeps a change that arrives during RefreshList: the flag is
    // then raised again and the next update handles it.
    if (NetClient && NetClient->HostListChanged.exchange(false))
        RefreshList();
    // Asked anew with each update, so the button follows the password as it is typed and the
    // server's answer when it arrives.
    ShowButton(0, CanJoin());
    // A damaged file of the player's was set aside when the client read it.
    if (NetClient && !NetClient->FileReports.empty()) {
        // The reports are taken over before they are shown, and clear() gives the moved-from
        // vector a definite empty state, so no report is told twice.
        const std::vector<std::string> reports = std::move(NetClient->FileReports);
        NetClient->FileReports.clear();
        for (const std::string& report : reports)
            MultiplayerTell(report.c_str());
    }
}

void GSMP_ServerBrowser::Connect()
{
    ChatHistory.Clear();
    if (WidgetShown(mPassword)) {
        StrCopy(Settings.Multiplay_Password, sizeof Settings.Multiplay_Password, mPassword->Text().Text());
        Settings.Save(false, false, false, true);
    }
    if (!NetClient)
        return;
    if (mDirect) {
        const std::string address = mAddress->Text().Text();
        // A port field that cannot be closed yields -1, which the range test below refuses.
        const int port = mPort->CanClose() ? mPort->Value() : -1;
        if (!IsDottedAddress(address) || port < 1 || port > 65535 ||
            !NetClient->Connect(0, Settings.Multiplay_Password, address.c_str(), uint32_t(port))) {
            MultiplayerTell("Invalid IP address or port");
            return;
        }
        // Stored after the client has accepted the connection, so a mistyped address does not
        // replace the last one that worked.
        StrCopy(Settings.Multiplay_DirectIP, sizeof Settings.Multiplay_DirectIP, address.c_str());
        Settings.Multiplay_DirectPort = port;
        Settings.Save(false, false, false, true);
        if (TheGameState)
            TheGameState->SetMode(ModeLobby, false);
        return;
    }
    ServerListItem* item = FindSelected();
    if (!item)
        return;
    // A row whose server has not answered (a favourite whose server is not running, or runs under
    // another key) holds no game version to compare: a double click on it says why nothing joins.
    if (!item->InfoPresent()) {
        MultiplayerTell("The server has not answered: it is not running now, or not under the identity this row "
                        "keeps.");
        return;
    }
    const HostInfo& info = item->mHost.Info;
    // The version and the modification are compared before the client is asked to join, so a
    // mismatch gets its own message and leaves the player in the browser.
    if (info.Version != GameVersion) {
        MultiplayerTell("The server is run by a different game version, please use the latest update both for the "
                        "client and the server.");
        return;
    }
    if (strncasecmp(info.ModName, Settings.Misc_GameName, sizeof info.ModName) != 0) {
        char text[204];
        // snprintf cuts the message to the buffer, so a long modification name is shortened
        // instead of running over.
        std::snprintf(text, sizeof text, "The selected server needs the modification \"%s\"",
                      MpLineText(info.ModName).c_str());
        MultiplayerTell(text);
        return;
    }
    // The client wants a position in HostList, which need not be the row's position on the screen
    // and shifts as servers come and go, so it is looked up by identifier just before joining. A
    // server that has left the list since the last refresh leaves -1, and nothing happens.
    int index = -1;
    {
        std::lock_guard<std::mutex> hold(NetClient->HostLock);
        for (size_t i = 0; i < NetClient->HostList.size(); ++i)
            if (SameKey(NetClient->HostList[i].Info.Identifier, mSelectedKey.c_str())) {
                index = int(i);
                break;
            }
    }
    if (index < 0)
        return;
    LogPrint("Network: joining \"%s\" at %s:%u", MpLineText(info.HostName).c_str(), item->mHost.HostText.c_str(),
             unsigned(item->mHost.Port));
    NetClient->Connect(index, Settings.Multiplay_Password, nullptr, 0);
    if (TheGameState)
        TheGameState->SetMode(ModeLobby, false);
}
