/*
 * Keeps one connection to the master server, for a browser that receives the list of hosts or for
 * a hosting server that registers itself. The network callbacks only queue messages and set flags;
 * Update, called with the time passed, handles the messages, then the flags, then the state. The
 * state goes from Waiting to Connecting to Connected, and a refusal, a timeout or a dropped
 * session leads back to Waiting with a delay before the next attempt. The identifiers the player
 * shows to servers and masters are derived here as well, from one secret. Init must run before
 * Update, and a host's Identifier must be set before Init.
 */
#include "game/network/master_client.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic/core/settings.h"
#include "basic/core/sha256.h"
#include "game/network/client.h"
#include "game/network/host_info.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "game/network/server.h"
#include "platform/net/net_challenge.h"

// {42DF1E40-5420-4501-8B59-D7640282AAEF} and {B20BD8CD-8B31-4CE2-A06E-CA47FC3B2B17}, in their
// little-endian byte order.
const platform::net::Guid GameApplication = {0x40, 0x1E, 0xDF, 0x42, 0x20, 0x54, 0x01, 0x45,
                                             0x8B, 0x59, 0xD7, 0x64, 0x02, 0x82, 0xAA, 0xEF};
// The first three groups are stored with their bytes reversed, the last two as written: B20BD8CD
// becomes CD D8 0B B2, while A06E stays A0 6E.
const platform::net::Guid MasterApplication = {0xCD, 0xD8, 0x0B, 0xB2, 0x31, 0x8B, 0xE2, 0x4C,
                                               0xA0, 0x6E, 0xCA, 0x47, 0xFC, 0x3B, 0x2B, 0x17};

namespace {

// An identifier of the player for one use: "ULVX-" and 16 hexadecimal digits of a keyed hash of the
// use's bytes under the player's secret key. Whoever receives it can neither find the key from it nor
// make the identifier of another use.
std::string KeyedIdentifier(const PlayerSecret& secret, std::string_view use)
{
    // The text is 5 + 16 = 21 characters, which fits the buffer with its NUL and the 29 characters
    // that the connect data carries.
    const uint64_t hash = platform::net::SipHash24(secret, reinterpret_cast<const uint8_t*>(use.data()), use.size());
    char id[24];
    std::snprintf(id, sizeof id, "ULVX-%016llX", static_cast<unsigned long long>(hash));
    return id;
}

}  // namespace

PlayerSecret CurrentPlayerSecret()
{
    PlayerSecret secret{};
    // A non-empty environment variable replaces the stored key, and the same text gives the same
    // secret each time; an empty one counts as unset.
    if (const char* env = std::getenv("ULVAX_PLAYER_ID"); env && *env) {
        const auto digest = Sha256(std::string("ulvax player key:") + env);
        std::memcpy(secret.data(), digest.data(), sizeof secret);
    } else {
        std::memcpy(secret.data(), Settings.PlayerKey(), sizeof secret);
    }
    return secret;
}

std::string PlayerIdentifierFor(const PlayerSecret& secret, const platform::crypto::PublicKey& serverKey)
{
    // The label differs from the one used for masters, so the two kinds of use never hash the same
    // bytes. A change to either label changes the player's identifiers.
    std::string use = "ulvax player identifier for the server key:";
    use.append(reinterpret_cast<const char*>(serverKey.data()), serverKey.size());
    return KeyedIdentifier(secret, use);
}

std::string PlayerIdentifierFor(const platform::crypto::PublicKey& serverKey)
{
    return PlayerIdentifierFor(CurrentPlayerSecret(), serverKey);
}

std::string MasterBrowserIdentifier(const NetAddress& master)
{
    // The address is used when the host resolves, so a master given by name or by that address
    // yields the same identifier. When it does not resolve, the name as written is hashed instead.
    uint32_t ipv4 = 0;
    const std::string host =
        platform::net::ResolveHost(master.Host, ipv4) ? platform::net::Ipv4Text(ipv4) : master.Host;
    return KeyedIdentifier(CurrentPlayerSecret(), "ulvax master browser:" + host + ":" + std::to_string(master.Port));
}

GMasterClient::GMasterClient() = default;

// Net holds a pointer to this object from Init and calls back into it, so it is closed before the
// members are destroyed.
GMasterClient::~GMasterClient() { Net.Close(); }

bool GMasterClient::Init()
{
    // When the setting gives no address, MasterAddress keeps the value it had.
    if (auto a = AddressFromHost(Settings.Multiplay_MasterServerIP, uint32_t(Settings.Multiplay_MasterServerPort)))
        MasterAddress = *a;
    // A browser's connection says it is this player's browser of this master (a hosting server's
    // gives its identity, set before; what it lists under is the key its registration proves).
    if (Identifier.empty())
        Identifier = MasterBrowserIdentifier(MasterAddress);
    Net.Initialize(this, uint16_t(Settings.Multiplay_MasterClientPort));
    State = Waiting;
    Timer = 0.5f;
    return true;
}

void GMasterClient::ConnectComplete(result::Code code)
{
    // Only a flag is set; Update changes the state and the timers.
    if (code == 0)
        ConnectCompleted = true;
    else
        ConnectRefused = true;
}

void GMasterClient::Receive(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> hold(QueueLock);
    // The bytes are copied because they are handled later, in Update.
    Queue.emplace_back(data, data + size);
}

// The master let the connection go (a browser that stopped listening, a master that restarted): a
// new one is made a moment later.
void GMasterClient::TerminateSession()
{
    // Leaving Connected at once stops the renewal of the registration; Update then sees the flag
    // and waits two seconds before it connects again.
    State = Connecting;
    Dropped = true;
}

bool GMasterClient::Send(const uint8_t* message, size_t size) { return Net.Send(message, size, true); }

void GMasterClient::ListingTakenOver(const uint8_t* m, size_t size)
{
    if (size != mastermsg::ListingTakenSize || !ForHost || TakeoverTold)
        return;
    const char* named = reinterpret_cast<const char*>(m + 2);
    // The 30-byte field must name this server's identity, in either case, and hold its own NUL; a
    // notice for another identity is ignored.
    if (strncasecmp(named, Identifier.c_str(), 30) != 0 || strnlen(named, 30) == 30)
        return;
    TakeoverTold = true;
    ++TakeoversTold;
    NetReport("Network: another server with this server's key (%s) registered with the master server %s and "
              "took this server's row there: players see that server now. Servers that share a key file take "
              "the row from each other; give each server its own settings file (and so its own key). This "
              "server registers again within a minute.",
              Identifier.c_str(), HostPortText(MasterAddress).c_str());
}

void GMasterClient::OnAppMessage(const uint8_t* m, size_t size)
{
    // This comes before the NetClient check because the notice concerns a host, which may run
    // without a client.
    if (MessageType(m, size) == mastermsg::ListingTaken)
        return ListingTakenOver(m, size);
    if (!NetClient)
        return;
    switch (MessageType(m, size)) {
    case mastermsg::Host: {
        HostInfo info;
        // Two bytes of type, one acknowledgement flag and at least one byte of the wire form make
        // the minimum of 4.
        if (size < 4 || !ReadHostInfo(m + 3, size - 3, info))
            return;
        NetClient->AddHost(1, info, NeverTime);
        // A host entry that could not be read has returned above, so only one that was taken in is
        // acknowledged.
        if (m[2]) {
            const uint8_t ack[2] = {uint8_t(mastermsg::Ack), uint8_t(mastermsg::Ack >> 8)};
            Send(ack, 2);
        }
        break;
    }
    case mastermsg::ListEnd: NetClient->DropStaleHosts(); break;
    case mastermsg::HostGone: {
        // The GUID follows the type at offset 2, and the longer form adds the host's identifier at
        // 18. An empty identifier, or one without a NUL in its 30 bytes, marks nothing.
        if (size != mastermsg::HostGoneSize && size != mastermsg::HostGoneSessionOnlySize)
            return;
        std::array<uint8_t, 16> guid;
        std::memcpy(guid.data(), m + 2, 16);
        if (size == mastermsg::HostGoneSessionOnlySize)
            return NetClient->MarkHostGone(guid, nullptr);
        const char* identifier = reinterpret_cast<const char*>(m + 18);
        if (const size_t n = strnlen(identifier, 30); n > 0 && n < 30)
            NetClient->MarkHostGone(guid, identifier);
        break;
    }
    default: break;
    }
}

void GMasterClient::Update(float step)
{
    for (;;) {
        std::vector<uint8_t> m;
        {
            // The lock covers only the taking of one message, so Receive can queue more while that
            // message is handled.
            std::lock_guard<std::mutex> hold(QueueLock);
            if (Queue.empty())
                break;
            m = std::move(Queue.front());
            Queue.pop_front();
        }
        OnAppMessage(m.data(), m.size());
    }
    // Each exchange reads and clears its flag in one step, so a callback that sets it again
    // meanwhile is not lost.
    if (Dropped.exchange(false)) {
        State = Waiting;
        Timer = 2.0f;
    }
    if (ConnectRefused.exchange(false)) {
        Net.CancelConnect();
        State = Waiting;
        Timer = RetrySeconds;
    }
    if (ConnectCompleted.exchange(false)) {
        State = Connected;
        RefreshTimer = RefreshSeconds;
        // This only marks the registration as due. A new connection needs one at once, and the
        // timer restarted above counts from here.
        if (Host)
            Host->MasterRegistrationPending = true;
    }
    // The hosting server's registration is renewed while it runs.
    if (State == Connected && Host) {
        RefreshTimer -= step;
        if (RefreshTimer <= 0.0f) {
            RefreshTimer = RefreshSeconds;
            Host->MasterRegistrationPending = true;
        }
    }
    switch (State.load()) {
    case Waiting:
        Timer -= step;
        if (Timer <= 0.0f) {
            uint8_t data[mastermsg::ConnectDataSize] = {};
            data[0] = DrawNetKey();
            // strncpy writes no NUL after 29 characters, the length of a listed identity; the
            // zeroed buffer supplies it. The key byte is set first because the scrambling below
            // covers the whole buffer.
            std::strncpy(reinterpret_cast<char*>(data + 1), Identifier.c_str(), 29);
            NetScramble(data, sizeof data);
            if (Net.Connect(MasterApplication, {}, MasterAddress, "", data, sizeof data)) {
                State = Connecting;
                // The attempt has 20 seconds to be answered. If none comes, it is cancelled below
                // and the next one starts 10 seconds later.
                Timer = 20.0f;
            } else {
                Net.CancelConnect();
                Timer = 2.0f;
            }
        }
        break;
    case Connecting:
        Timer -= step;
        if (Timer <= 0.0f) {
            Net.CancelConnect();
            State = Waiting;
            Timer = 10.0f;
        }
        break;
    default: break;
    }
}
