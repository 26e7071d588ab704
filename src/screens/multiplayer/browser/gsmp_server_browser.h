#pragma once
// GSMP_ServerBrowser: the screen (mode 12) on which a player finds a network game and joins it. It
// lists the hosts the network client knows in one of three views (the local network, the master
// server's list, the favourites), keeps the rows in the order the client found them, joins the
// selected host (with its password when it asks for one) or a typed address and port, refreshes the
// list and adds hosts to the favourites or removes them. Joining leads to the lobby (mode 13).
//
// The client fills its host list on the network thread; the screen reads it only when the client says
// it changed, under the client's host-list lock, and keeps copies of the entries it shows.
//
// A row's name is whatever its host says. A row that bears the name of a server the player joined
// (or keeps as a favourite) under another identity is marked as another server in the list, in the
// info box and under the password field, and selecting it empties that field, so that a password
// typed for one server is not sent to another that took its name.
#include <cstdint>
#include <string>

#include "basic/core/string.h"
#include "game/network/client.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"

class GSMP_ServerBrowser;
class GuiLabel;
class GuiQuads;
class GuiScrollBar;
class GuiValueEditor;
class ServerInfoBox;

// One host of the list: a copy of the client's entry and the texts of its cells.
class ServerListItem : public GuiListItem {
public:
    ServerListItem(GSMP_ServerBrowser* owner, const HostEntry& host, const Recognition& recognition = {});
    ~ServerListItem() override;
    bool IsA(GuiTypeId id) const override { return id == Type() || GuiListItem::IsA(id); }
    static GuiTypeId Type();

    // Copies the entry and its cell texts; without the server's information the game cells read
    // "mpcap_sb_NA". A row of another server shows so in the game cells, in the warning colour.
    void Assign(const HostEntry& host, const Recognition& recognition = {});
    bool IsOtherServer() const { return mRecognition.Standing == RowStanding::OtherServer; }
    const char* Key() const { return mHost.Info.Identifier; }
    bool InfoPresent() const { return mHost.Reachable != 0; }

    float Height() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Refresh() override;
    void Draw() override;

    GSMP_ServerBrowser* mOwner = nullptr;
    HostEntry mHost;
    Recognition mRecognition;
    std::string mServerName, mGameName, mGameType;
    std::string mWarning;  // for a row of another server: what it is not, drawn over its game cells
    int32_t mCurrentPlayers = 0, mMaxPlayers = 0, mPing = 0;
    uint8_t mPassword = 0;
    GuiQuadList* mBack = nullptr;
    GuiQuads* mTexts[5] = {};  // server name, game name, game type, players, ping
    GuiQuads* mKey = nullptr;
    GuiQuads* mSeparator = nullptr;
};

// A column header of the list ("ColHdr<n>"): a framed caption between two line stubs.
class ServerColumnHeader : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ServerColumnHeader, GuiWidget)
    ServerColumnHeader(GuiWidget* parent, const GuiRect& rect, float leftInset, float rightInset, const char* caption);
    ~ServerColumnHeader() override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    float mInsets[2] = {};
    std::string mCaption;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuads* mLines = nullptr;
};

// A view tab ("ViewTab<i>"): 0 local network, 1 internet, 2 favourites; down while its view shows.
class BrowserViewTab : public GuiButton {
public:
    GUI_DECLARE_TYPE(BrowserViewTab, GuiButton)
    BrowserViewTab(GSMP_ServerBrowser* owner, int index, GuiPoint topLeft);
    void InitStates() override;
    void CentreCaption(const String& caption, GuiPoint& out) override;
    bool IsActive() override;
    void OnClick() override;

    GSMP_ServerBrowser* mOwner = nullptr;
    int mIndex = 0;
};

class GSMP_ServerBrowser : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_ServerBrowser, GSMenuBase)

    explicit GSMP_ServerBrowser(GuiEventQueue* queue);
    ~GSMP_ServerBrowser() override;

    // Escape is Back.
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void OnButton(int index) override;
    // 0 join, 1 refresh (the enumeration restarts), 2 add to or remove from the favourites.
    void OnMenuItem(int index) override;
    void BuildFrame() override;
    void BuildMenu() override;

    void SetView(int view);
    void Browse(bool restart);
    // Brings the rows in line with the client's host list: kept rows take the new entry, rows whose
    // host left go (with the selection), new hosts are appended.
    void RefreshList();
    void SelectHost(const char* key);
    ServerListItem* FindSelected();
    void ToggleFavourite();
    void SetDirectMode(bool on);
    // Joins the selected host or, in direct mode, the typed address; a host of another version or
    // modification and an address that does not parse are refused with a message.
    void Connect();
    // Whether the join item may show: direct mode, or a selected host with its information whose
    // password (if it asks for one) is typed.
    bool CanJoin();
    // The word "IP" (any case) opens the internet view in direct mode.
    bool OnTextCommand(const char* word) override;
    // The selected row's address, identity and what the player knows of it in the info box, and the
    // warning under the password field for a row of another server.
    void ShowSelected(ServerListItem* item);

    GuiList* mList = nullptr;
    GuiScrollBar* mScroll = nullptr;
    BrowserViewTab* mTabs[3] = {};
    GuiValueEditor* mPassword = nullptr;
    ServerInfoBox* mInfo = nullptr;
    GuiValueEditor* mAddress = nullptr;
    GuiValueEditor* mPort = nullptr;
    GuiLabel* mDirectLabel = nullptr;
    GuiLabel* mPasswordWarning = nullptr;  // under the password field: the row is another server
    ServerColumnHeader* mHeaders[6] = {};
    GuiRect mListArea;
    bool mDirect = false;
    GuiQuadPair mListBack;
    GuiQuads* mHeaderLines = nullptr;
    GuiQuads* mTabLine = nullptr;
    std::string mSelectedKey;
    int mView = 0;
    float mGameNameWidth = 0, mGameTypeWidth = 0;

    // The view browsed last in this run (-1 before the first), which decides whether the next
    // screen's first browse restarts the client's enumeration.
    static int LastBrowsedView;
};

// The browser while it exists, else none.
extern GSMP_ServerBrowser* ServerBrowserScreen;
