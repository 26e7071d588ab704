// Fuzzes what the game takes from the master server (or whoever answers at its address): a run of
// messages, each a 16-bit length and that many bytes, handed to the master client's dispatch as they
// arrive (a listed host, the end of the list, a host that is gone, a hosting server's row taken by
// another of its key, anything else). The client's host list must stay within its bound and hold only
// texts that end inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_net.h"
#include "game/network/client.h"
#include "game/network/master_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GClient* client = new GClient();
    static GMasterClient* master = [] {
        // A hosting server's connection, which also reads the takeover notice.
        auto* m = new GMasterClient();
        m->ForHost = true;
        m->Identifier = "#0123456789ABCDEF0123456789AB";
        return m;
    }();
    NetClient = client;
    client->LastSources = BrowseInternet;
    {
        std::lock_guard<std::mutex> hold(client->HostLock);
        client->HostList.clear();
    }
    fuzz_net::ForEachMessage(data, size, [&](const uint8_t* message, size_t n) { master->OnAppMessage(message, n); });
    const std::vector<HostEntry> hosts = client->Hosts();
    if (hosts.size() > MaxHostEntries)
        std::abort();
    for (const HostEntry& e : hosts) {
        fuzz_net::CheckField(e.Info.Identifier);
        fuzz_net::CheckField(e.Info.HostName);
        fuzz_net::CheckField(e.Info.GameName);
        if (e.Source != 1)
            std::abort();
    }
    NetClient = nullptr;
    return 0;
}
