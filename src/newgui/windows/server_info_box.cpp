/*
 * Builds one marked-up string from the global network objects and displays it under a caption
 * inside a frame. OnUpdate calls Compose, compares the result with the text on show and passes it
 * to the rich text control only if it differs. The frame, lines and caption take a separate path:
 * DrawSelf calls Refresh when the widget is dirty, then draws the stored quads. BuildFrame has to
 * run first, because Refresh and DrawSelf use the quads without testing them.
 */
#include "newgui/windows/server_info_box.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "basic/app/dapplication.h"
#include "basic/core/text.h"
#include "game/network/client.h"
#include "game/network/master_client.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/chat_history.h"
#include "script/text/text_table.h"

namespace {

const GuiFont* Small() { return FontSmall ? FontSmall : GuiDefaultFont(); }
std::string T(const char* id) { return TextTable.Find(id); }
std::string Esc(const char* text) { return EscapeBackslashes(text ? text : ""); }

// All three strings are passed whatever the format uses; snprintf ignores the surplus ones. The
// result is cut at 1023 characters.
std::string Format(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {})
{
    char out[1024];
    std::snprintf(out, sizeof out, format, a.c_str(), b.c_str(), c.c_str());
    return out;
}

// "\c2label: \c0name (second name)" for a running or ended game, "\c2idle" for none.
std::string GameLine(int32_t state, const GameDesc& game, bool newline)
{
    const char* lead = newline ? "\n\n" : "";
    if (state == 0)
        return lead + Format("\\c2%s", T("mpcap_si_Idle"));
    if (state == 1 || state == 2)
        return lead + Format("\\c2%s: \\c0%s (%s)", T(state == 1 ? "mpcap_si_RunningGame" : "mpcap_si_GameOver"),
                             Esc(game.GameName), Esc(game.LocationName));
    // Any other state adds nothing, not even the blank line.
    return {};
}

}  // namespace

ServerInfoBox::ServerInfoBox(GSBase* screen, const GuiRect& rect)
    : GuiWidget("SrvInfo", nullptr, rect, nullptr), mOwner(screen)
{
    BuildFrame();
    if (screen)
        screen->mChildren->Attach(this);
}

ServerInfoBox::~ServerInfoBox()
{
    delete mLineQuads;
    delete mCaptionQuads;
}

void ServerInfoBox::BuildFrame()
{
    mBoxQuads.Set(mAbsRect, 0xFF5C84AE, 0xBF000000);
    // The null tests let BuildFrame run again without creating the quads or the text control
    // twice.
    if (!mLineQuads)
        mLineQuads = new GuiQuads(true, 4, GuiLineList);
    if (!mCaptionQuads)
        mCaptionQuads = new GuiQuads(true, 128, 192, GuiTriList);
    if (!mText) {
        const float w = mRect.Right - mRect.Left, h = mRect.Bottom - mRect.Top;
        // The text starts 18 below the top edge, which leaves room for the caption drawn by
        // Refresh.
        mText = new GuiRichText("tsInfo", this, GuiRect{4, 18, w, h - 4}, 2, Small(), 0xFFFFFFFF);
    }
}

std::string ServerInfoBox::Compose() const
{
    std::string t;
    // Hosting comes first: with a server running, the client's state is not shown even if a client
    // exists.
    if (NetServer) {
        t = GameLine(NetServer->Block.Game.GameState, NetServer->Block.Game, false);
    } else if (NetClient && NetClient->ConnState != ConnIdle) {
        GClient& c = *NetClient;
        std::string server = c.ConnectedHost;
        {
            // The lock covers both the index test and the copy of the name, so the list cannot
            // change between them under another holder of the lock. Without a valid selection the
            // connected host's name stays.
            std::lock_guard<std::mutex> lock(c.HostLock);
            if (c.SelectedHost >= 0 && size_t(c.SelectedHost) < c.HostList.size())
                server = c.HostList[size_t(c.SelectedHost)].Info.HostName;
        }
        t = Format("\\c2%s: \\c0%s", T("mpcap_si_Server"),
                   c.RecordState == Replaying ? T("mpcap_si_Replaying") : Esc(server.c_str()));
        t += GameLine(c.Block.Game.GameState, c.Block.Game, true);
        const int32_t conn = c.ConnState;
        if (conn == ConnPending) {
            t += Format("\n\n\\c2%s: \\c0%s ...", T("mpcap_si_ConnState"), T("mpcap_si_Waiting"));
        } else if (conn == ConnConnecting) {
            if (c.ConnectAttempts != 0) {
                char tail[64];
                // The tail closes the parenthesis opened by the format below, so three attempts
                // read "(<retrying text> 3)".
                std::snprintf(tail, sizeof tail, " %u)", unsigned(c.ConnectAttempts));
                t += Format("\n\n\\c2%s: \\c0%s (%s", T("mpcap_si_ConnState"), T("mpcap_si_Connecting"),
                            T("mpcap_si_Retrying")) +
                     tail;
            } else {
                t += Format("\n\n\\c2%s: \\c0%s", T("mpcap_si_ConnState"), T("mpcap_si_Connecting"));
            }
            t += " ... (" + Esc(c.ConnectedHost.c_str()) + ")";
        } else if (conn == ConnConnected) {
            t += Format("\n\n\\c2%s: \\c0%s (%s)", T("mpcap_si_ConnState"), T("mpcap_si_Connected"),
                        Esc(c.ConnectedHost.c_str()));
            const PlayerSlot* own = c.FindPlayer(c.Own.PlayerId);
            char ping[64];
            // Shows 0 ms while the client's own player is not in the list.
            std::snprintf(ping, sizeof ping, "%u ms", own ? unsigned(own->Latency) : 0u);
            t += Format("\n\n\\c2%s: \\c0%s", T("mpcap_si_Ping"), ping);
        }
    } else {
        // The prefix goes in as it is, so its colour codes work, while backslashes in the body are
        // escaped and show as text.
        t = std::string(mPrefix.Text()) + Esc(mBody.Text());
    }
    if (NetGame && NetGame->Master) {
        static const char* const States[4] = {"mpcap_si_disconnected", "mpcap_si_waiting", "mpcap_si_connecting",
                                              "mpcap_si_connected"};
        const int32_t s = NetGame->Master->State;
        // A state outside 0 to 3 is shown as disconnected.
        t += Format("\n\n\\c2%s: \\c0%s", T("mpcap_si_MasterServerState"), T(States[s >= 0 && s < 4 ? s : 0]));
        if (s == 1 || s == 2)
            t += " ...";
    }
    // Upper-casing covers the codes as well: "\c2" reaches the rich text as "\C2". The cast is
    // needed because toupper is undefined for negative char values.
    for (char& ch : t)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return t;
}

void ServerInfoBox::OnUpdate(float, bool before)
{
    // Updates come with a flag for the pass; composing in one pass only avoids doing the work
    // twice.
    if (!before)
        return;
    const std::string t = Compose();
    // The comparison ignores case, which loses nothing as Compose returns upper case only.
    if (StrICmp(t.c_str(), mShownText.Text()) == 0)
        return;
    mShownText.AssignCStr(t.c_str());
    SetTextLayoutMode(0);
    if (mText)
        mText->SetText(mShownText.Text(), "");
    ++mRebuilds;
}

void ServerInfoBox::Refresh()
{
    const GuiRect r = mAbsRect;
    const float f = Small() ? float(Small()->LineHeight()) : 0.0f;
    // Taken in pairs as a line list: the first two points rule off the caption, one line height
    // plus 6 below the top, and the last two run down the right side, 3 inside the edge.
    const GuiPoint lines[4] = {
        {r.Left, r.Top + f + 6}, {r.Right - 3, r.Top + f + 6}, {r.Right - 3, r.Top}, {r.Right - 3, r.Bottom}};
    mLineQuads->SetPoints(lines, 4, 0xFF5C84AE, 0x42, GuiLineList);
    mCaptionQuads->SetText({r.Left + 3, r.Top + 3}, TextTable.Get("mpcap_lob_ServerInfo"), 0xFFFFFFFF, Small(), 32);
    mBoxQuads.Set(r, 0xFF5C84AE, 0xBF000000);
    mDirty = 0;
}

void ServerInfoBox::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // Positions are absolute, so the quads are rebuilt here before drawing whenever the widget was
    // marked dirty.
    if (mDirty)
        Refresh();
    mBoxQuads.Draw();
    mLineQuads->Draw();
    mCaptionQuads->Draw();
}
