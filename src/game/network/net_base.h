#pragma once
// GNetBase: the network session, base of the client (GClient) and the server (GServer). It owns what
// both share: the receive queue that the network thread fills and the main thread drains once per
// frame, the send batches, the replicated session block with its twelve player slots, the record file
// and the master-server client. At most one session exists; NetGame names it, NetClient or NetServer
// the running client or server (the other is null).
//
// Every queued message keeps the ID of the player it came from (0 for the server, as seen by a
// client), and messages queued by this machine itself (internal notices, messages to the own player)
// are marked local: types that only the session's own handlers may queue are dropped when they come
// from the wire, and each side takes from the wire only the types that travel in its direction.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/network/net_message.h"
#include "game/network/session_block.h"

class GMasterClient;
class GVoice;
class TDevice;
class TShip;
class TScene;
class GTacticalLink;
class GClient;
class GServer;
struct ServerInfo;

// What the session asks of the game flow above it. The game state fills these in; each is optional,
// and without it the session does only its own part.
struct NetFlowHooks {
    std::function<void(const char* textId)> PostText;  // a text from the text table for the user
    std::function<void()> OpenServerBrowser;  // the client left its session
    std::function<void()> ShowLobby;  // a game ended: reset the battle, show the lobby
    std::function<void()> RefreshServerWindow;  // the dedicated window's players and state
    std::function<void(int race, const char* name)> SetRaceName;  // universe race 50..61
    std::function<void(uint32_t player, const char* line)> ChatLine;  // the chat history
    std::function<void(const char* line)> ConsolePrint;  // the debug console
    std::function<bool()> InBattle;  // a battle runs on this machine
    std::function<bool(GClient&)> JoinBattle;  // the client enters the running game's battle
    // The server launches a game: load its mission from the entry's file and start the battle; false
    // when that fails (the game then stays unlaunched).
    std::function<bool(GServer&, const ServerInfo&)> LaunchBattle;
    std::function<void(GClient&)> LeaveBattle;
    // The player's race changed during the battle (a team change): the battle shows that race's side.
    std::function<void(int race)> SelectBattleRace;
    // The running battle's scene (none outside a battle): the server's ship requests act on it, and
    // the client hands it the battle's messages.
    std::function<TScene*()> BattleScene;
    // A game ended (its results are the session's LastResults): the screens show them.
    std::function<void()> GameEnded;
};
extern NetFlowHooks NetFlow;

// A line of the session's own events (hosting, a game's results) for the log, its control characters
// made visible. With NetReportToOutput (the dedicated server) it also goes to standard output, where a
// service manager's journal keeps it. Its lines pass no budget: the server makes them, not its peers.
void NetReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern bool NetReportToOutput;
// A line of the events a peer caused (its admission or refusal, its player's join, leave or drop),
// written as NetReport writes, within that peer's own budget of lines (the peer is the host part of
// "host:port": NetPeerLineBurst lines at once, then NetPeerLinesPerSecond), so that what one peer
// repeats never crowds out another's lines; the count of a peer's lines left out goes with his next.
void NetReportFrom(const std::string& peer, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline constexpr double NetPeerLineBurst = 60.0;
inline constexpr double NetPeerLinesPerSecond = 2.0;
// The host part of "host:port" (the whole text when it has no port).
std::string AddressHost(const std::string& address);

// A game's outcome as it stood when the game ended: its names, the winner the mission declared (a
// team number and a player identifier, 0 for none) and every team's and player's score.
struct GameResults {
    struct Player {
        uint32_t PlayerId = 0;
        std::string Name;
        int32_t Team = 0;
        int32_t State = 0;  // SlotConnected .. SlotDead
        int32_t Kills = 0;
        float Gain = 0.0f;
    };
    std::string GameName, GameType;
    int32_t WinnerTeam = 0;
    uint32_t WinnerPlayer = 0;
    int32_t TeamKills[TeamCount] = {};
    float TeamGain[TeamCount] = {};
    std::vector<Player> Players;  // the slots in use, in slot order
};
// The results of the session block as it stands.
GameResults ResultsOf(const SessionBlock& block);

struct QueuedMessage {
    std::vector<uint8_t> Bytes;
    uint32_t Sender = 0;
    bool Local = false;
    double Received = 0.0;  // the receive clock when it was queued
};

// The clock the session stamps what it receives with (seconds, steady): budgets and cool-downs count
// on it, so that a long frame of the game does not bunch up what arrived meanwhile.
double SteadySeconds();

enum : int32_t { RecordOff = 0, Recording = 1, Replaying = 2, ReplayFinished = 3 };

class GNetBase {
public:
    GNetBase();
    virtual ~GNetBase();
    GNetBase(const GNetBase&) = delete;
    GNetBase& operator=(const GNetBase&) = delete;

    // Makes this the running session and stores the program's language in the own player record.
    bool Init();

    // Opens a record file for replay (record clock 0, state Replaying).
    virtual bool OpenRecord(const char* name);
    virtual bool IsActive() const { return false; }
    virtual bool IsServerSession() const { return false; }
    virtual void SendToServer(const uint8_t* message, size_t size);
    // Master client, record replay, the drain, the team-change countdown and the one-second tick.
    virtual void Update(float step);
    // One message, handed over by the drain; sender as queued.
    virtual void OnAppMessage(uint32_t sender, bool local, const uint8_t* message, size_t size);
    // The answer to the own player's last request (a result code, 1000), kept in LastResult for the
    // lobby to show: a client takes it from its server, a hosting server from its own queue.
    void TakeResult(const uint8_t* message, size_t size);

    // A copy of the message for this machine's own queue (internal notices, the own player's
    // messages); handled by the drain in order with the received ones. Any thread.
    void QueueReceived(const uint8_t* message, size_t size);
    // A message received from a player (network thread).
    void QueueFromNetwork(uint32_t sender, const uint8_t* message, size_t size);
    // Handles every queued message in arrival order, outside the lock; handlers may queue more.
    void DrainQueue();
    size_t QueuedCount();

    // Server sends. Send: to all players, small messages batched (reliable or plain batch).
    void Send(const uint8_t* message, size_t size, bool reliable);
    void SendToAllDirect(const uint8_t* message, size_t size, bool reliable);
    // To one player (the own player through the own queue) or, with 0, to all.
    void SendTo(uint32_t player, const uint8_t* message, size_t size);
    void BeginReply(uint32_t player);
    void FlushReply();
    void FlushBatches();
    // Replicates the session block: to one player (reset and every non-zero byte) and then to all
    // (the runs that changed since the last send).
    void SendSessionState(uint32_t player);
    void SendResult(uint32_t player, int code);
    void SendTextToPlayers(const char* text, uint32_t player);
    // Chat through the server; team 0 is the own player's team, a value with the top bit for all.
    void SendChat(int team, const char* text);
    void EndGame();
    void AbortGame();

    // Slot lookups.
    PlayerSlot* FindPlayer(uint32_t id);
    int FindPlayerIndex(uint32_t id) const;
    virtual PlayerSlot* FindFreeSlot();
    int CountTeams() const;
    int CountTeamPlayers(int team) const;
    // The ship-value budget of a player: own value of a per-player team, else the team's.
    int32_t GetAvailShipValue(uint32_t player);
    int32_t AdjustAvailShipValue(uint32_t player, int32_t delta);
    bool IsPlayerEnabledFor(uint32_t player);
    // True when the ship's player has a team, is alive, the team has the device type in stock and the
    // budget above the team's floor covers the device type's value.
    bool CanAffordDeviceType(const TShip* ship, int32_t deviceType);
    // What a player's ship is worth in his budget: its class's value and that of every device it
    // carries now (those of its type and those bought or sold since). It is what the ship gives back
    // when it leaves unharmed, and what the lobby counts for it.
    static int32_t ShipValue(const TShip* ship);
    // A player's ship leaves the battle (destroyed, jumped or given back): its refund by the team's
    // return factors, its devices back into the stock when it never fought or keeps the budget, the
    // gain lost by a jump; then it no longer belongs to the player.
    void ReleaseShip(TShip* ship, bool jumped, bool keepBudget);

    // Voice chat (game/network/voice.h). With Multiplay_VoiceEnabled on, the voice is made at the next
    // frame (UpdateVoice) unless it exists; off releases it at once. A machine without its own player
    // in the session (a dedicated server) has no voice.
    void ApplyVoiceSetting();
    void UpdateVoice();
    void ReleaseVoice();
    // The own player's push-to-talk key, pressed or released (a repeated press changes nothing).
    void SetPushToTalk(bool held);

    GMasterClient* Master = nullptr;  // owned
    SessionBlock Block{};
    PlayerSlot Own{};
    float TeamChangeCountdown = 0.0f;
    int32_t LastResult = 0;
    bool SecondTick = false;
    std::mutex SessionLock;  // the receive queue (and the server's admission table and bans)
    // The receive clock (SteadySeconds unless a test steps one of its own with its frames); read on
    // the network thread, so it is set before the session starts. MessageReceived is the stamp of
    // the message being handled.
    std::function<double()> ReceiveClock = SteadySeconds;
    double MessageReceived = 0.0;
    int32_t RecordState = RecordOff;
    std::string RecordName;  // appended to while recording
    double RecordClock = 0.0;
    float SecondTimer = 1.0f;
    bool VoiceFailed = false;
    bool VoiceCreatePending = false;
    std::unique_ptr<GVoice> Voice;
    bool PushToTalkHeld = false;
    // The last game that ended while this session ran: taken once the frame's messages are in, so
    // that the final scores that came with the game's end are part of it. ResultsPending stays set
    // until the screens that show the results clear it.
    GameResults LastResults;
    bool ResultsPending = false;
    int32_t SeenGameState = GameNone;

    // Server-side send state (unused by a client).
    MessageBatch ReliableBatch, PlainBatch, ReplyBatch;
    uint32_t ReplyTarget = 0;
    SessionBlock LastSent{};

protected:
    // Hands a message to the transport: to one player or all (0); client sessions send nothing here.
    virtual void TransportSend(uint32_t player, const uint8_t* message, size_t size, bool reliable);
    // The own player's voice messages (capability, push-to-talk, frames) to the server: a client sends
    // them (frames unreliably), a hosting server takes them as its own player's.
    virtual void SendVoice(const uint8_t* message, size_t size, bool reliable)
    {
        (void)message;
        (void)size;
        (void)reliable;
    }
    // Whether this machine has a player of its own that may talk.
    virtual bool HasOwnPlayer() const { return Own.PlayerId != 0; }
    // Called after the session state went to everybody (the server restarts its latency timer).
    virtual void OnSessionStateSent() { }
    // A message from the wire that no handler may take (no type, a local notice, the wrong
    // direction): the server counts it against the sender.
    virtual void OnMalformed(uint32_t sender, const char* why)
    {
        (void)sender;
        (void)why;
    }
    // Writes one record (direction 0 sent, 1 received) while recording.
    void WriteRecord(uint8_t direction, const uint8_t* message, size_t size);
    // Reads the next record: false at the end or on a damaged record.
    bool ReadRecord(double& time, uint8_t& direction, std::vector<uint8_t>& message);
    void Dispatch(uint32_t sender, bool local, const uint8_t* message, size_t size);

    std::deque<QueuedMessage> Queue;
    std::FILE* ReplayFile = nullptr;
    std::unique_ptr<GTacticalLink> Tactical;  // registered as the battle's session while this one runs
};

extern GClient* NetClient;
extern GServer* NetServer;

// The program's language number (the own player record carries it).
int32_t ProgramLanguage();

// A device sold, or released with its ship, goes back into its side's stock when it came from there:
// whole, bought (the devices of the ship's type came with the ship, whose price paid for them, and
// never left the stock) and of a type whose count is not negative (a count read as negative is left
// as it is, as a purchase leaves it).
void ReturnToStock(TeamDesc& team, const TDevice* device);
