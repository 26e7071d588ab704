#pragma once
// A hosting server of this process for the session tests: the host's settings of a game on this
// machine only, and a server started on 127.0.0.1 at a free port with its ban list where the test
// keeps its files. Only suites that link the game's network code include this.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "basic/core/settings.h"
#include "game/network/server.h"
#include "support/raw_challenge.h"

namespace ulvax::test {

// The host's settings: not announced on the internet, room for twelve players, no password.
inline void UseLoopbackHostSettings()
{
    Settings.Multiplay_HostInternet = 0;
    Settings.Multiplay_HostMaxPlayers = 12;
    Settings.Multiplay_HostPassword[0] = 0;
}

// Starts the server on 127.0.0.1 at any free port under the test key of the name (the same server
// for the same name), its bans kept in the file banList (empty: beside the settings file, as a server
// keeps them); false when it could not start.
inline bool StartLoopbackServer(GServer& server, const std::string& banList, bool dedicated = false,
                                const char* keyName = "HOST-ID")
{
    server.BindHost = "127.0.0.1";
    server.AnyPort = true;
    server.Key = std::make_shared<const platform::crypto::SigningKey>(TestKey(keyName));
    server.Dedicated = dedicated;
    server.BanListPath = banList;
    return server.Start(false);
}

// A UDP port that nothing holds now (the system hands one out and it is given back at once), for a
// server started the way a player starts it, on the port he types; 0 when none could be had.
inline int FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

}  // namespace ulvax::test
