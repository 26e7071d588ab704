#pragma once
// A hosting server of this process for the session tests: the host's settings of a game on this
// machine only, and a server started on 127.0.0.1 at a free port with its ban list where the test
// keeps its files. Only suites that link the game's network code include this.
#include <string>

#include "basic/core/settings.h"
#include "game/network/server.h"

namespace ulvax::test {

// The host's settings: not announced on the internet, room for twelve players, no password.
inline void UseLoopbackHostSettings()
{
    Settings.Multiplay_HostInternet = 0;
    Settings.Multiplay_HostMaxPlayers = 12;
    Settings.Multiplay_HostPassword[0] = 0;
}

// Starts the server on 127.0.0.1 at any free port as the host of the identifier, its bans kept in
// the file banList; false when it could not start.
inline bool StartLoopbackServer(GServer& server, const std::string& banList, bool dedicated = false,
                                const char* identifier = "HOST-ID")
{
    server.BindHost = "127.0.0.1";
    server.AnyPort = true;
    server.Identifier = identifier;
    server.Dedicated = dedicated;
    server.BanListPath = banList;
    return server.Start(false);
}

}  // namespace ulvax::test
