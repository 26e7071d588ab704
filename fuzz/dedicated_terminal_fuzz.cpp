// Fuzz target: the dedicated server's terminal. The input is what arrives on its standard input (a
// pipe here, read by the terminal's own frame, GDedicatedDialog::Update, in the pieces the pipe gives):
// command lines that launch and stop games, kick and ban players, say texts and quit, or anything else,
// with or without line ends. The server is not on the network; it has two games in its list and
// players of every kind of name in its session (blank, empty, leading spaces, control characters).
// Nothing may crash or read or write outside a line, a name or the session block.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_files.h"
#include "fuzz_net.h"
#include "game/network/dedicated_dialog.h"
#include "game/network/net_base.h"
#include "game/network/server.h"

namespace {

struct Setup {
    FuzzTempFolder Temp{"dedicated_terminal"};
    GServer Server;
    bool QuitAsked = false;
    Setup()
    {
        // The terminal writes every line to standard output: the fuzzer's own report goes to stderr.
        std::freopen("/dev/null", "w", stdout);
        NetServer = &Server;
        Server.Dedicated = true;
        Server.BanListPath = Temp.Path("bans.dat");
        for (const char* name : {"alpha", "Beta"}) {
            ServerInfo entry;
            entry.Name = name;
            entry.SettingsPath = Temp.Path((std::string(name) + ".mpgcfg").c_str());
            std::snprintf(entry.Desc.GameName, sizeof entry.Desc.GameName, "%s game", name);
            std::snprintf(entry.Desc.GameType, sizeof entry.Desc.GameType, "melee");
            entry.Desc.Teams[1].Number = 1;
            entry.Desc.Teams[2].Number = 2;
            Server.GameList.push_back(entry);
        }
    }
};

void ResetSession(GServer& s)
{
    s.AbortGame();
    s.Block = SessionBlock{};
    const char* names[] = {"Bob", " Bob", "", "Eve\x1b[31m", "A\nB", "kick"};
    for (int i = 0; i < 6; ++i) {
        PlayerSlot& p = s.Block.Slots[i];
        p.PlayerId = 0x4B000010u + uint32_t(i);
        p.State = SlotConnected;
        p.Team = i % 3;
        std::snprintf(p.Name, sizeof p.Name, "%s", names[i]);
    }
    s.Bans.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > 60000)
        return 0;  // within what a pipe holds without a reader
    ResetSession(setup.Server);
    int ends[2];
    if (pipe(ends) != 0)
        return 0;
    if (size && write(ends[1], data, size) != ssize_t(size))
        std::abort();
    close(ends[1]);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    {
        GDedicatedDialog dialog;
        dialog.Create();
        dialog.Quit = [] { setup.QuitAsked = true; };
        dialog.FillGameList();
        dialog.InputFd = ends[0];
        // The terminal reads what has arrived each frame until the input ends; a finished game
        // relaunches within these frames.
        for (int frame = 0; frame < 400 && dialog.InputFd >= 0; ++frame)
            dialog.Update(0.5f);
        dialog.Update(0.5f);
        dialog.Destroy();
    }
    close(ends[0]);
    fuzz_net::CheckSessionTexts(setup.Server.Block);
    return 0;
}
