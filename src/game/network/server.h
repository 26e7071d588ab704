#pragma once
// GServer: the session of the hosting machine (a listen server whose player plays too, or the
// dedicated server). It hosts the session, admits or refuses connecting players (version, modification,
// bans, free slots), keeps the twelve player slots and the teams, answers the clients' requests,
// launches, ends and aborts games and registers with the master server.
//
// The network thread only runs the admission (under the session lock: the admission table and the
// ban list) and queues what arrives; every change of slots and teams happens on the main thread while
// the queue drains. Requests are made by the player the transport says sent them: a request naming
// another player is refused, and a client that keeps sending malformed messages is dropped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/network/admission_guard.h"
#include "game/network/host_info.h"
#include "game/network/mp_files.h"
#include "game/network/net_base.h"
#include "game/network/player_budgets.h"
#include "platform/crypto/signing_key.h"
#include "platform/net/net_session.h"
#include "platform/system/result_codes.h"

// A reservation of a player slot, made when a connection is accepted. It is held by the transport's
// player once that exists (Player), and given back when the player leaves, when the connection goes
// before it became a player, or when no player took the slot within AdmissionTimeout.
struct AdmissionEntry {
    uint8_t Used = 0;
    char Identifier[30] = {};
    char Address[22] = {};
    uint32_t Player = 0;
    std::chrono::steady_clock::time_point Since{};
    // When a new connection of the same identifier began to wait for this one to fall silent.
    std::chrono::steady_clock::time_point ReplaceAsked{};
};

// How long an accepted connection may take to become the player of its slot.
inline constexpr std::chrono::seconds AdmissionTimeout{10};
// A connection of an identifier already admitted (on the internet, from the same address) replaces
// the earlier one once no datagram came on that for this long (a live one is heard from at least
// twice a second); it waits at most ReplaceWait for that, then is refused.
inline constexpr uint32_t ReplaceWhenSilentMs = 1500;
inline constexpr std::chrono::seconds ReplaceWait{4};
// What a connect is told when its identifier is held by a live connection of the session (from
// another address, or one of the same address that does not fall silent): the player is already
// in this game, and his connection is not taken over.
inline constexpr result::Code RefusedIdentifierInUse = result::PlayAlreadyConnected;

class DTexture;
class TDevice;
class TScene;
class TShip;

// One playable game of the server's list.
struct ServerInfo {
    // Copies the whole entry and takes a reference to its preview picture.
    void Assign(const ServerInfo& source);
    // Gives back the preview picture's reference.
    void ReleaseImage();

    GameDesc Desc{};
    std::string Name;  // the file name without folder and extension
    std::string Path;  // the game definition file
    std::string SettingsPath;  // "<save folder><name>.mpgcfg"
    uint32_t MissionPosition = 0;  // in the definition file, right after the MULTIPLAYER block
    DTexture* Preview = nullptr;  // "multiplayer\\<name>" from the texture cache (one reference), or none
};

// Result codes of requests (message 1000).
enum : int {
    ResultDone = 0,
    ResultTeamFull = 1,
    ResultNoTeamChange = 2,
    ResultHostFull = 3,
    ResultTooManyShips = 4,
    ResultPlayerShips = 5,
    ResultNoValue = 6,
    ResultNoJumpOut = 7,
    ResultJumpInOver = 8,
    ResultShipsRefused = 10,
    ResultDead = 11,
    ResultInBattle = 13,
    ResultOutOfStock = 14,
    ResultInvalid = 99,
};

inline constexpr int MaxStrikes = 8;  // malformed messages after which a client is dropped
// What a player whose chat line the chat budget refused reads in his own chat.
inline constexpr const char* ChatRefusedText = "Too many chat lines at once: your line was not sent.";

// Where a server keeps its key and its ban list: beside the settings file, named after it
// ("settings.ini" keeps "settings_server.key" and "settings_bannedplayers.dat"), so that servers of
// their own settings files in one folder (or run from one program folder) keep their own.
std::string DefaultServerKeyPath();
std::string DefaultServerBanListPath();

// Why the last server start of this program failed, for the start-server screen: its key file was
// refused (Text: what the log says, naming the file, what is wrong and what to do) or its port could
// not be opened. Cause None after a start that hosted.
struct ServerStartFailure {
    enum class Cause { None, Key, Port };
    Cause What = Cause::None;
    std::string Text;
    unsigned Port = 0;
};
const ServerStartFailure& LastServerStartFailure();

class GServer : public GNetBase, public platform::net::ServerHandler {
public:
    GServer();
    ~GServer() override;

    // Hosts the session (port Multiplay_Port, or the options below) under the server's signing key
    // (KeyPath's, made there on the first start), loads the ban list, publishes the description and,
    // with Multiplay_HostInternet, starts the master-server client. False when the key file cannot
    // be read or made (it is never replaced: players' identifiers and bans hang on the key) or the
    // port cannot be opened (LastServerStartFailure says which).
    bool Start(bool skirmish);
    // Launches a game of the list: the session part (description, team races, slots) and, through the
    // game flow, its battle; false leaves the game state at 0.
    bool LaunchGame(const ServerInfo& entry);
    bool KickPlayer(uint32_t player);
    // Drops the player and keeps his identifier in the ban list (in memory and in its file).
    bool BanPlayer(uint32_t player);
    bool SetPlayerDead(uint32_t player);
    // The identifier the slot's player was admitted under ("" for a free slot).
    std::string IdentifierOf(int index);
    // The machine's addresses (at most five, this machine's loopback last) joined by the separator.
    std::string LocalAddresses(const char* separator);
    // The addresses joined by " ," in a text box (the log on the dedicated server).
    void ShowLocalAddresses();

    // The games of a folder with the extension appended to the list (Start builds it).
    bool LoadGameList(const char* folder, const char* extension);
    // The entry's settings file: loading overwrites the stored options when the file exists and is
    // sound; saving writes them.
    bool LoadGameSettings(ServerInfo& entry);
    bool SaveGameSettings(const ServerInfo& entry);

    int HandleTeam(uint32_t player, int team, bool notify);
    int AllocatePlayerRace(const char* name);  // 50..61, or 0 when all are in use
    void RemovePlayer(uint32_t player);
    void AddOwnPlayer();

    // The ship requests (server_ships.cpp); each answers a result code and changes nothing unless it
    // answers ResultDone. A new ship waits outside the battle under a name made from the player's.
    int HandleAddShip(uint32_t player, int index);
    // A ship in the battle jumps out on its own; at once, it leaves the battle in this frame (its
    // player left the session).
    int ShipLeaves(TShip* ship, bool forced, bool keepBudget, bool atOnce = false);
    int HandleBuyDevice(TShip* ship, int32_t deviceType, uint32_t deviceSlot);
    int HandleSellDevice(TDevice* device);
    // Every ship of the player leaves (forced), at once when asked.
    int RemovePlayerShips(uint32_t player, bool keepBudget, bool atOnce = false);
    // The player's waiting ships jump in as one formation around the team's spawn point.
    bool SpawnPlayerShips(uint32_t player);
    // A player's jump-in request (2018): refused for a player the mission declared dead, while the
    // game prepares, and once the jump-in time is over for a player whose ships still wait outside.
    int HandleJumpIn(uint32_t player);
    // The battle the requests act on (the game flow's), none outside a battle.
    TScene* BattleScene() const;
    // A ship (in the battle or waiting) and a device of the battle by network number, or none.
    TShip* SceneShip(uint16_t number) const;
    TDevice* SceneDevice(uint16_t number) const;
    std::string NewShipName(uint32_t player) const;
    void SetApplicationDesc();
    void RegisterWithMaster();

    // GNetBase.
    bool IsActive() const override { return Block.Game.GameState != GameNone; }
    bool IsServerSession() const override { return true; }
    void SendToServer(const uint8_t* message, size_t size) override { QueueReceived(message, size); }
    // The base's update, master registration, the own player, the game's timers and the latency;
    // the game state flushes the batches after the frame (FlushBatches).
    void Update(float step) override;
    void OnAppMessage(uint32_t sender, bool local, const uint8_t* message, size_t size) override;
    PlayerSlot* FindFreeSlot() override;
    void SendVoice(const uint8_t* message, size_t size, bool reliable) override;
    bool HasOwnPlayer() const override { return !Dedicated && !Skirmish && Own.PlayerId != 0; }

    // The players that hear the slot's player now: while he holds push-to-talk with a microphone,
    // the other players of his team with voice who have not muted him; none otherwise.
    std::vector<uint32_t> VoiceTargets(int slot) const;
    // A player's voice capability as his voice reports it: stored in the slot (push-to-talk lapses
    // without a microphone), then the session state and the dedicated window's players.
    void SetVoiceCapability(uint32_t player, int32_t capability);

    // Network thread.
    bool IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    bool IndicateReplacement(const uint8_t* data, size_t size, const std::string& address, uint32_t& context) override;
    void CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local) override;
    void DestroyPlayer(platform::net::PlayerId player, uint32_t context) override;
    void ConnectAbandoned(uint32_t context) override;
    void ConnectRefused(const std::string& address, platform::net::RefusalReason why) override;
    void Receive(platform::net::PlayerId from, const uint8_t* data, size_t size) override;

    bool Skirmish = false;
    bool Dedicated = false;  // the dedicated server (also set at Start when the program is one)
    HostInfo Published;
    bool MasterRegistrationPending = false;
    std::vector<ServerInfo> GameList;  // their previews are given back with the server
    ServerInfo Selected;  // the game the start screens chose (Assign it; given back with the server)
    std::vector<BanEntry> Bans;  // under SessionLock
    AdmissionEntry Admission[MaxSlots];  // under SessionLock
    uint8_t IndividualRace[MaxSlots] = {};
    float LatencyTimer = 0.3f;
    // Ships (by script ID) bought while the budget sat on its floor: they pay nothing back.
    std::set<uint32_t> NotRefundable;

    // Where and how to host (defaults from the settings and the program's folder).
    std::string BindHost;  // "" = every interface
    bool AnyPort = false;  // a free port (tests)
    // The server's own ban list (by default DefaultServerBanListPath), and the list beside the program
    // that servers of one program folder used to share (by default there: its bans are taken into the
    // own list at every start; it is never written).
    std::string BanListPath;
    std::string SharedBanListPath;
    std::string ModName;  // compared with the clients' (the settings' game name by default); under SessionLock
    // The server's signing key: when none is set, Start reads it from KeyPath (by default
    // DefaultServerKeyPath), or makes it there on the first start. Identity is its listed identifier.
    std::shared_ptr<const platform::crypto::SigningKey> Key;
    std::string KeyPath;
    std::string Identity;
    std::string SaveFolder;  // where the games' settings files live (the game's save folder)

    platform::net::Server Net;

protected:
    void TransportSend(uint32_t player, const uint8_t* message, size_t size, bool reliable) override;
    void OnSessionStateSent() override { LatencyTimer = 1.0f; }
    void OnMalformed(uint32_t sender, const char* why) override { Strike(sender, why); }

private:
    // The admission of a connect (network thread): its data, bans, cool-downs, then a slot, or the
    // place of the same player's silent earlier connection (on a full session only that).
    bool Admit(const uint8_t* data, size_t size, const std::string& address, uint32_t& context, bool onlyReplacing);
    void Strike(uint32_t player, const char* why);
    // An order the server does not take for a reason an honest client meets (its object left the
    // battle, its ship is not his or no longer his): dropped without a strike, since such an order
    // crossed the change on the wire; logged for the player's first such order and again at every
    // tenfold count of its reason, so that a flood of them stays a few lines.
    void RefuseOrder(uint32_t player, uint16_t type, std::map<uint32_t, int>& counts, const char* why);
    // A message past the player's budget of its kind (or a navigation point past his cap): refused,
    // logged at the player's first such message and at every tenfold count; a strike when the
    // budgets say that the excess is sustained.
    void RefuseOverBudget(uint32_t player, uint16_t type, bool strike);
    // A chat line refused by the player's chat budget: he is told so in his own chat, at most once a
    // second (on the receive clock), so that a line does not vanish without a word.
    void TellChatRefused(uint32_t player);
    // A navigation point the player asks for: made, unless he holds MaxNavigationPoints already.
    void PlaceNavigationPoint(uint32_t player, int32_t race, const uint8_t* m, size_t size);
    // The navigation points the player placed that are still in the battle.
    std::vector<TShip*> LiveNavigationPoints(uint32_t player);
    // The player a request names must be the one who sent it (else a strike).
    bool BySender(uint32_t sender, uint32_t named);
    // The message families (server_messages.cpp): each answers whether the message was of its family.
    bool OnLocalNotice(bool local, const uint8_t* m, size_t size);
    bool OnSessionRequest(uint32_t sender, const uint8_t* m, size_t size);
    bool OnVoiceMessage(uint32_t sender, const uint8_t* m, size_t size);
    bool OnShipRequest(uint32_t sender, const uint8_t* m, size_t size);
    void OnBattleOrder(uint32_t sender, bool local, const uint8_t* m, size_t size);
    static bool OwnedBy(const TShip* ship, uint32_t player);
    // The answer to a request: the session state when it was done, then the result, in one batch.
    void ReplyAfterRequest(uint32_t player, int code);
    void HandlePlayerInfo(uint32_t sender, ByteReader& r);
    void ForwardChat(uint32_t sender, const uint8_t* m, size_t size, uint8_t team);
    // A talker's voice frame to those who hear him (the own player through the own queue).
    void RelayVoice(uint32_t sender, const uint8_t* m, size_t size);
    void Refresh();
    // The ban list at the start: the server's own file and the bans of the list beside the program
    // that it does not hold yet (written into its own file then).
    void LoadBans();
    // The host of the slot's admitted connection ("" for none): the peer its lines are counted to.
    std::string PeerOf(int index);
    // Gives back the reservations whose connection never became the player of their slot.
    void ExpireAdmissions();

    std::atomic<uint32_t> LocalId{0};
    std::map<uint32_t, int> Strikes;
    std::map<uint32_t, int> OrdersForNoObject;  // by player: his orders that named no object of the battle
    std::map<uint32_t, int> OrdersNotOwned;  // by player: his orders for ships not his
    std::set<uint32_t> Introduced;  // the players whose introduction (2000) was taken
    PlayerBudgets Budgets;
    AdmissionGuard Guard;  // password tries and cool-downs after a drop, by address and identifier
    std::map<uint32_t, int> OverBudget;  // by player: his messages refused past a budget
    std::map<uint32_t, double> ChatRefusalTold;  // by player: when he was last told of a refused line
    std::map<uint32_t, int> ConsoleLinesRefused;  // by player
    std::map<uint32_t, int> JumpInsRefused;  // by player
    // By player: the navigation points he placed, by network number and ship (a number is checked
    // to still name that ship before it counts).
    std::map<uint32_t, std::vector<std::pair<uint16_t, TShip*>>> NavigationPoints;
};
