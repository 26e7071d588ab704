#pragma once
// GClient: the session of a machine that browses for servers and joins one. It keeps the list of
// known hosts (local network answers, the master server's list, the favourites), connects with the
// game version and modification check and the password, runs the connection state machine with its
// timers, turns failures and disconnections into texts for the user, and applies what the server
// sends. The network thread only edits the host list under its lock, queues received messages and
// stores the connection state and the disconnect reason.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "game/network/addresses.h"
#include "game/network/host_info.h"
#include "game/network/known_servers.h"
#include "game/network/mp_files.h"
#include "game/network/net_base.h"
#include "platform/net/net_session.h"

// A known host. Info.Identifier is its identity (listed_identifier.h): the master's row names it so,
// and an answer of the host's own counts for the row only when it proves the key of that identity.
struct HostEntry {
    HostInfo Info;
    uint8_t Source = 0;  // 1 from the master server
    uint8_t Reachable = 0;
    uint8_t Refreshed = 0;
    std::optional<NetAddress> Address;
    std::string HostText;
    uint32_t Port = 0;
    uint32_t Latency = 0;  // milliseconds, 0 = not measured
    float TimeToLive = 0.0f;
    std::optional<platform::crypto::PublicKey> Key;  // the key an answer of the host proved, once one came
};

enum : uint32_t { BrowseLocal = 1, BrowseInternet = 2, BrowseFavourites = 4 };
enum : int32_t { ConnIdle = 0, ConnPending = 1, ConnConnecting = 2, ConnConnected = 3 };
enum : int32_t {
    ReasonNone = 0,
    ReasonSessionFull = 1,
    ReasonInvalidPassword = 2,
    ReasonCannotConnect = 3,
    ReasonKicked = 10,
    ReasonBanned = 11,
    ReasonServerClosed = 12,  // the server ended its session (a quit, a shut-down)
    ReasonIdentifierInUse = 13,  // a connection of the player's identifier from another address holds it
    ReasonOtherServer = 14,  // the server at the row's address proved another key than the row's (or none)
    ReasonTerminated = 100,
};

// The connect data a client offers the server: a key byte, the player identifier (bytes 1-30), the
// game version (31-32) and the modification's name (33-83), scrambled with the key.
inline constexpr size_t ConnectDataSize = 84;
std::array<uint8_t, ConnectDataSize> EncodeConnectData(const std::string& identifier, const char* modName);
inline constexpr size_t MaxPasswordChars = 31;  // the host's limit, used on both sides
inline constexpr size_t MaxHostEntries = 256;
inline constexpr float LocalHostTimeToLive = 1.5f;

class GClient : public GNetBase, public platform::net::ClientHandler {
public:
    GClient();
    ~GClient() override;

    // Makes this the running client, starts the network client, loads the favourites and the servers
    // joined before (LoadPlayerFiles).
    bool Init();
    // Reads the favourites and the servers joined before from their files (FavouritesPath,
    // KnownServersPath; "<save folder>" and their names by default). A file that is there but
    // cannot be read is set aside (SetAsideDamagedFile) and the player is told (FileReports); when it
    // cannot be set aside, nothing is written over it.
    void LoadPlayerFiles();
    bool BrowseHosts(uint32_t sources, bool restart);
    void StopBrowsing();
    // Connects to the host list's entry (addressText null or empty) or to a typed address; false
    // only when the address text cannot be made into an address.
    bool Connect(int entry, const char* password, const char* addressText, uint32_t port);
    void Leave();
    // A favourite keeps the key its server proved: the row's, or that of the server joined under its
    // identity; without either it learns it at the next join.
    void AddFavourite(const HostEntry& host);
    void RemoveFavourite(const HostEntry& host);
    bool IsFavourite(const HostEntry& host);
    // What the row is to the player: a server he joined (or keeps as a favourite under its key), one
    // that bears the name of such a server under another identity, or neither (known_servers.h).
    Recognition Recognise(const HostEntry& host) const;
    // A join of the server of that key, whose row showed the name: it is remembered (and written to
    // its file), and a favourite of its identity without a key learns it.
    void RecordJoin(const platform::crypto::PublicKey& key, const std::string& name);
    void SendText(const char* text);
    void SendOption(int32_t value);
    void Send(const uint8_t* message, size_t size);
    bool Replay(const char* name);

    // From the master server (main thread). Rows are kept under the identity (see
    // listed_identifier.h), from the master and from local answers alike; a row's texts are kept
    // without control characters or line breaks.
    void AddHost(int source, const HostInfo& info, float timeToLive);
    void DropStaleHosts();
    // The master's "host gone": the row of that listed identifier and session, or (identifier null,
    // from an earlier master) the row of that session; a favourite's row stays, unreachable.
    void MarkHostGone(const std::array<uint8_t, 16>& instance, const char* identifier);
    void RequestServerList();

    bool JoinBattle();
    void LeaveBattle();

    // GNetBase.
    bool IsActive() const override { return ConnState == ConnConnected; }
    void SendToServer(const uint8_t* message, size_t size) override { Send(message, size); }
    void Update(float step) override;
    void OnAppMessage(uint32_t sender, bool local, const uint8_t* message, size_t size) override;
    void SendVoice(const uint8_t* message, size_t size, bool reliable) override;

    // Network thread.
    void ConnectComplete(result::Code code) override;
    void EnumResponse(const platform::net::AppDesc& desc, const NetAddress& host, uint32_t roundTripMs) override;
    void Receive(const uint8_t* data, size_t size) override;
    void TerminateSession() override;

    // A copy of the host list (under its lock).
    std::vector<HostEntry> Hosts();
    size_t HostCount();

    std::atomic<uint32_t> Sources{0};  // read on the network thread too (local answers)
    std::atomic<bool> HostListChanged{false};
    std::mutex HostLock;
    std::vector<HostEntry> HostList;  // under HostLock
    int SelectedHost = -1;  // index into HostList, or -1
    std::optional<NetAddress> DirectAddress;
    std::atomic<int32_t> ConnState{ConnIdle};
    int32_t ConnectAttempts = 0;
    std::string ConnectedHost;  // "host:port"
    std::vector<FavouriteEntry> Favourites;
    uint32_t LastSources = 0;
    bool MasterQueryPending = false;
    std::string Password;
    float ConnectTimer = 2.0f;
    std::atomic<int32_t> DisconnectReason{ReasonNone};
    bool InBattle = false;  // between JoinBattle and LeaveBattle
    bool SessionFaultLogged = false;  // a refused session block run was logged in this session
    bool BattleRefused = false;  // the running game's battle could not be built here: not tried again
    bool VoiceConfirmed = false;  // the own slot has shown the voice

    // Sent as is to every server when set (tests); else each server is sent the player's identifier
    // for the key it proved (PlayerIdentifierFor, master_client.h).
    std::string Identifier;
    std::string FavouritesPath;  // "<save folder>__mpfavourites__.dat" by default
    std::string KnownServersPath;  // "<save folder>__mpknownservers__.dat" by default
    // The servers joined (main thread): each join the server welcomed is remembered under the key it
    // proved and the name of the row joined (for a typed address, of a listed row of that key).
    KnownServers Known;
    // What the player is to be told of his files (a damaged one set aside); the browser shows and
    // empties it.
    std::vector<std::string> FileReports;
    uint16_t EnumPort = 0;  // the game port queried by the local-network enumeration (0: Multiplay_Port)
    std::vector<std::string> BroadcastTargets;  // when not empty: where the local enumeration goes

private:
    void CreateTransport();
    void RemoveHostAt(size_t index);
    void ApplyMessage(const uint8_t* m, size_t size);
    // The server of the connection welcomed the player: RecordJoin with the key it proved and the
    // joined row's name (for a typed address, the name of a listed row of that key).
    void RememberJoin();
    void SaveFavouritesFile();

    platform::net::Client Net;
    std::array<uint8_t, 16> ConnectInstance{};
    // The identity the server being joined must prove (its row's); empty for a typed address, where
    // whatever key the server proves names it.
    std::string ConnectIdentity;
    std::string ConnectName;  // the joined row's name
    bool ConnectFavourite = false;  // the joined row is a favourite
    std::optional<platform::crypto::PublicKey> ConnectKey;  // the key that favourite keeps
    bool JoinRemembered = false;  // the connection's server is remembered (once per connection)
    bool FavouritesWritable = true;  // false while a damaged file could not be set aside
    bool KnownServersWritable = true;
};
