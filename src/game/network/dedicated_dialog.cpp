#include "game/network/dedicated_dialog.h"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/network/net_base.h"
#include "game/network/server.h"

GDedicatedDialog* DedicatedDialog = nullptr;

namespace {

GServer* Server() { return NetServer; }

}  // namespace

void GDedicatedDialog::Write(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    LogPrint("Server window: %s", line.c_str());
}

bool GDedicatedDialog::Create()
{
    DedicatedDialog = this;
    NetFlow.RefreshServerWindow = [] {
        if (DedicatedDialog) {
            DedicatedDialog->SetState();
            DedicatedDialog->UpdatePlayers();
        }
    };
    StateLine = "State: Starting up server ...";
    Write(StateLine);
    return true;
}

void GDedicatedDialog::Destroy()
{
    if (DedicatedDialog == this) {
        DedicatedDialog = nullptr;
        NetFlow.RefreshServerWindow = nullptr;
    }
}

void GDedicatedDialog::FillGameList()
{
    GameLines.clear();
    if (GServer* s = Server())
        for (const ServerInfo& entry : s->GameList) {
            char line[128];
            std::snprintf(line, sizeof line, "%s / %s", entry.Desc.GameName, entry.Desc.GameType);
            GameLines.push_back(line);
        }
    Write("Games: " + std::to_string(GameLines.size()));
    for (const std::string& line : GameLines)
        Write("  " + line);
    SetState();
    UpdatePlayers();
}

bool GDedicatedDialog::Launch(const char* name)
{
    GServer* s = Server();
    if (!s || !name)
        return false;
    for (ServerInfo& entry : s->GameList) {
        if (strcasecmp(entry.Name.c_str(), name) != 0)
            continue;
        s->LoadGameSettings(entry);
        Write(std::string("State: Launching game \"") + entry.Desc.GameName + "\" ...");
        // The game launched last is the one a finished game is relaunched as.
        LastGame = entry.Name;
        if (s->LaunchGame(entry))
            return true;
        Write("An error occured while starting the game");
        return false;
    }
    Write(std::string("No game \"") + name + "\" in the list");
    return false;
}

void GDedicatedDialog::SetState()
{
    const GServer* s = Server();
    std::string line = "State: Idle";
    if (s && s->Block.Game.GameState == GameRunning)
        line = std::string("State: Running game \"") + s->Block.Game.GameName + "\"";
    else if (s && s->Block.Game.GameState == GameFinished)
        line = std::string("State: Finished game \"") + s->Block.Game.GameName + "\"";
    if (line == StateLine)
        return;
    StateLine = line;
    Write(line);
    // A game that finished is launched again after the relaunch period (none: it stays finished);
    // any other change of state stops that count.
    const bool finished = s && s->Block.Game.GameState == GameFinished;
    RelaunchCountdown = finished && Settings.Multiplay_HostGameRelaunchPeriod > 0.0f && !LastGame.empty()
                            ? Settings.Multiplay_HostGameRelaunchPeriod
                            : 0.0f;
}

void GDedicatedDialog::UpdatePlayers()
{
    const GServer* s = Server();
    std::vector<std::string> lines;
    if (s) {
        auto voice = [](const PlayerSlot& p) { return p.Voice == 2 ? "(V)" : p.Voice == 1 ? "(H)" : ""; };
        for (int team = 1; team < TeamCount; ++team) {
            if (!s->Block.Game.Teams[team].Number)
                continue;
            for (const PlayerSlot& p : s->Block.Slots)
                if (p.State != SlotFree && p.Team == team) {
                    char line[96];
                    std::snprintf(line, sizeof line, "%u %s %s", unsigned(team), p.Name, voice(p));
                    lines.push_back(line);
                }
        }
        for (const PlayerSlot& p : s->Block.Slots)
            if (p.State != SlotFree && (p.Team <= 0 || p.Team >= TeamCount || !s->Block.Game.Teams[p.Team].Number)) {
                char line[96];
                std::snprintf(line, sizeof line, "- %s %s", p.Name, voice(p));
                lines.push_back(line);
            }
    }
    if (lines == PlayerLines)
        return;
    PlayerLines = lines;
    Write("Entered players: " + std::to_string(lines.size()));
    for (const std::string& line : lines)
        Write("  " + line);
}

bool GDedicatedDialog::Abort()
{
    GServer* s = Server();
    if (!s || s->Block.Game.GameState == GameNone) {
        Write("No game is running");
        return false;
    }
    if (s->Block.Game.GameState == GameRunning) {
        // A running game ends as the host's stop button ends it: every player keeps the finished game
        // with its scores and sees its results. Cancelling it outright would zero the scores before any
        // client could show them.
        Write("State: Ending game ...");
        s->EndGame();
    } else {
        Write("State: Aborting game ...");
        s->AbortGame();
    }
    SetState();
    return true;
}

namespace {

// The slot of the entered player with that name (any case), or none.
const PlayerSlot* PlayerNamed(const GServer& s, const std::string& name)
{
    for (const PlayerSlot& p : s.Block.Slots)
        if (p.State != SlotFree && p.PlayerId != 0 && strcasecmp(p.Name, name.c_str()) == 0)
            return &p;
    return nullptr;
}

}  // namespace

bool GDedicatedDialog::Command(const std::string& line)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    const size_t end = line.find_first_of(" \t", start);
    const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest;
    if (end != std::string::npos) {
        const size_t from = line.find_first_not_of(" \t", end);
        const size_t to = line.find_last_not_of(" \t\r");
        if (from != std::string::npos && to >= from)
            rest = line.substr(from, to - from + 1);
    }
    GServer* s = Server();
    auto is = [&](const char* name) { return strcasecmp(word.c_str(), name) == 0; };
    if (is("launch") && !rest.empty()) {
        if (s && s->Block.Game.GameState == GameRunning) {
            Write("A game is running: stop it first");
            return false;
        }
        return Launch(rest.c_str());
    }
    if (is("stop"))
        return Abort();
    if ((is("kick") || is("ban")) && !rest.empty()) {
        const PlayerSlot* p = s ? PlayerNamed(*s, rest) : nullptr;
        if (!p) {
            Write("No player \"" + rest + "\"");
            return false;
        }
        const uint32_t id = p->PlayerId;
        const std::string name = p->Name;
        if (!(is("kick") ? s->KickPlayer(id) : s->BanPlayer(id))) {
            Write("Cannot " + word + " \"" + name + "\"");
            return false;
        }
        Write((is("kick") ? "Kicked \"" : "Banned \"") + name + "\"");
        return true;
    }
    if (is("say") && !rest.empty() && s) {
        // A chat line from the server itself (sender 0) to everybody.
        MessageWriter w(msg::Chat);
        w.U32(0).U8(0x80).Text(rest.c_str(), 200);
        s->SendToAllDirect(w.Data(), w.Size(), true);
        LogPrint("Server says: %s", rest.c_str());
        return true;
    }
    if (is("quit")) {
        if (Quit)
            Quit();
        return true;
    }
    Write("Commands: launch <game>, stop, kick <player>, ban <player>, say <text>, quit");
    return false;
}

void GDedicatedDialog::Update(float step)
{
    if (RelaunchCountdown > 0.0f) {
        RelaunchCountdown -= step;
        if (RelaunchCountdown <= 0.0f) {
            RelaunchCountdown = 0.0f;
            const GServer* s = Server();
            if (s && s->Block.Game.GameState == GameFinished)
                Launch(LastGame.c_str());
        }
    }
    // What standard input holds now, without waiting; its end (a closed terminal, /dev/null under a
    // service manager) stops the reading for good.
    while (InputFd >= 0) {
        pollfd p{InputFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            break;
        char buffer[512];
        const ssize_t n = read(InputFd, buffer, sizeof buffer);
        if (n <= 0) {
            InputFd = -1;
            break;
        }
        Pending.append(buffer, size_t(n));
        // A line longer than any command is dropped rather than kept growing.
        if (Pending.size() > 4096 && Pending.find('\n') == std::string::npos)
            Pending.clear();
    }
    for (size_t nl; (nl = Pending.find('\n')) != std::string::npos;) {
        const std::string line = Pending.substr(0, nl);
        Pending.erase(0, nl + 1);
        Command(line);
    }
}
