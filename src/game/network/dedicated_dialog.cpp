#include "game/network/dedicated_dialog.h"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/settings.h"
#include "game/network/net_base.h"
#include "game/network/server.h"

GDedicatedDialog* DedicatedDialog = nullptr;

namespace {

GServer* Server() { return NetServer; }

}  // namespace

void GDedicatedDialog::Write(const std::string& line)
{
    // Names and texts come from peers: none may move the cursor, colour the terminal or start a line.
    const std::string visible = VisibleText(line);
    std::fprintf(stdout, "%s\n", visible.c_str());
    std::fflush(stdout);
    LogPrintPassed("Server window: %s", visible.c_str());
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
    // Admissions, refusals, players and results go to the terminal too.
    NetReportToOutput = true;
    StateLine = "State: Starting up server ...";
    Write(StateLine);
    return true;
}

void GDedicatedDialog::Destroy()
{
    if (DedicatedDialog == this) {
        DedicatedDialog = nullptr;
        NetFlow.RefreshServerWindow = nullptr;
        NetReportToOutput = false;
    }
}

void GDedicatedDialog::FillGameList()
{
    GameLines.clear();
    if (GServer* s = Server())
        for (const ServerInfo& entry : s->GameList) {
            // The name in brackets is the one "launch" takes (the game's own name works too).
            char line[192];
            std::snprintf(line, sizeof line, "%s / %s [%s]", entry.Desc.GameName, entry.Desc.GameType,
                          entry.Name.c_str());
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
        if (strcasecmp(entry.Name.c_str(), name) != 0 && strcasecmp(entry.Desc.GameName, name) != 0)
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
        // Each line ends with the player's slot ("#3"), which kick and ban take as well as his name.
        for (int team = 1; team < TeamCount; ++team) {
            if (!s->Block.Game.Teams[team].Number)
                continue;
            for (int i = 0; i < MaxSlots; ++i) {
                const PlayerSlot& p = s->Block.Slots[i];
                if (p.State != SlotFree && p.Team == team) {
                    char line[112];
                    std::snprintf(line, sizeof line, "%u %s %s #%d", unsigned(team), p.Name, voice(p), i);
                    lines.push_back(line);
                }
            }
        }
        for (int i = 0; i < MaxSlots; ++i) {
            const PlayerSlot& p = s->Block.Slots[i];
            if (p.State != SlotFree && (p.Team <= 0 || p.Team >= TeamCount || !s->Block.Game.Teams[p.Team].Number)) {
                char line[112];
                std::snprintf(line, sizeof line, "- %s %s #%d", p.Name, voice(p), i);
                lines.push_back(line);
            }
        }
    }
    if (lines != PlayerLines) {
        PlayerLines = lines;
        ListPending = true;
    }
    if (ListPending && SinceList >= PlayerListInterval)
        WritePlayers();
}

void GDedicatedDialog::WritePlayers()
{
    ListPending = false;
    SinceList = 0.0f;
    Write("Entered players: " + std::to_string(PlayerLines.size()));
    for (const std::string& line : PlayerLines)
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

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A name without its leading and trailing blanks.
std::string Trimmed(const char* name)
{
    std::string n = name;
    const size_t from = n.find_first_not_of(" \t");
    if (from == std::string::npos)
        return {};
    return n.substr(from, n.find_last_not_of(" \t") - from + 1);
}

// The entered players a command's name matches: "#N" names slot N (a player of any name, an empty one
// too); anything else every player of that name, blanks around it ignored and in any case. A command
// acts only when exactly one matches: a name that several players hold (players may take any name,
// also a regular's in another case) is refused, so that no one is kicked or banned for another.
std::vector<int> PlayersNamed(const GServer& s, const std::string& name)
{
    std::vector<int> slots;
    if (name.size() > 1 && name[0] == '#' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int slot = name.size() <= 3 ? std::atoi(name.c_str() + 1) : -1;
        if (slot >= 0 && slot < MaxSlots) {
            const PlayerSlot& p = s.Block.Slots[slot];
            if (p.State != SlotFree && p.PlayerId != 0)
                slots.push_back(slot);
        }
        return slots;
    }
    for (int i = 0; i < MaxSlots; ++i) {
        const PlayerSlot& p = s.Block.Slots[i];
        if (p.State != SlotFree && p.PlayerId != 0 && strcasecmp(Trimmed(p.Name).c_str(), name.c_str()) == 0)
            slots.push_back(i);
    }
    return slots;
}

constexpr const char* CommandList =
    "Commands: launch <game>, stop, kick <player or #slot>, ban <player or #slot>, say <text>, players, help, quit";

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
        const std::vector<int> named = s ? PlayersNamed(*s, rest) : std::vector<int>();
        if (named.empty()) {
            Write("No player \"" + rest + "\"");
            return false;
        }
        if (named.size() > 1) {
            Write(std::to_string(named.size()) + " players are named \"" + rest + "\": nobody is " +
                  (is("kick") ? "kicked" : "banned") + "; give the slot of the one you mean, as in \"" + Lower(word) +
                  " #" + std::to_string(named[0]) + "\"");
            for (const int slot : named)
                Write("  #" + std::to_string(slot) + " \"" + s->Block.Slots[slot].Name + "\" " + s->IdentifierOf(slot));
            return false;
        }
        const PlayerSlot* p = &s->Block.Slots[named[0]];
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
        Write("Server says: " + rest);
        return true;
    }
    if (is("quit")) {
        if (Quit)
            Quit();
        return true;
    }
    if (is("players")) {
        WritePlayers();
        return true;
    }
    Write(CommandList);
    return is("help");
}

void GDedicatedDialog::Update(float step)
{
    SinceList += step;
    if (ListPending && SinceList >= PlayerListInterval)
        WritePlayers();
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
