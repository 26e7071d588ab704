#include "game/network/dedicated_dialog.h"

#include <strings.h>

#include <cstdio>

#include "basic/core/log.h"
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
