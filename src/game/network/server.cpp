#include "game/network/server.h"

#include <strings.h>

#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/app_host.h"
#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/game_definitions.h"
#include "game/network/host_registration.h"
#include "game/network/host_session.h"
#include "game/network/listed_identifier.h"
#include "game/network/master_client.h"
#include "game/network/ship_commands.h"
#include "game/network/voice.h"
#include "game/state/gvspace.h"
#include "platform/crypto/key_file.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

// A file beside the settings file, named after it: "settings.ini" and "_server.key" give
// "settings_server.key" in the settings' folder.
std::string BesideSettings(const char* suffix)
{
    const std::string settings = SettingsPath();
    const size_t slash = settings.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : settings.substr(0, slash + 1);
    std::string stem = settings.substr(folder.size());
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
        stem.erase(dot);
    return folder + (stem.empty() ? std::string("ulvax") : stem) + suffix;
}

ServerStartFailure LastFailure;

}  // namespace

std::string DefaultServerKeyPath() { return BesideSettings("_server.key"); }

std::string DefaultServerBanListPath() { return BesideSettings("_bannedplayers.dat"); }

const ServerStartFailure& LastServerStartFailure() { return LastFailure; }

namespace {

// What the host reads when the key file is refused: what is wrong (error names the file) and what to
// do about it.
std::string KeyRefusal(platform::crypto::KeyFileOutcome outcome, const std::string& path, const std::string& error)
{
    using platform::crypto::KeyFileOutcome;
    constexpr const char* HangsOnIt = ". Players' identifiers and bans on this server hang on its key, so it is not "
                                      "replaced: ";
    constexpr const char* Afresh = "or delete it to start afresh under a new key (players then get new identifiers "
                                   "on this server, and its bans no longer hold).";
    if (outcome == KeyFileOutcome::NotWritable) {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        return error + ". The server makes its key there at its first start: make the folder " + folder +
               " writable for the user the server runs as, or give the server a settings file in a folder it "
               "may write (ULVAX_SETTINGS), and start it again.";
    }
    if (outcome == KeyFileOutcome::Unreadable)
        return error + HangsOnIt + "let the user the server runs as read it, put it back from a copy, " + Afresh;
    return error + HangsOnIt + "put the file back from a copy, " + Afresh;
}

// The server's key from its file (made there when there is none); none when the file cannot be read
// or made, which is told with what to do.
std::shared_ptr<const platform::crypto::SigningKey> LoadServerKey(const std::string& path)
{
    using platform::crypto::KeyFileOutcome;
    std::optional<platform::crypto::SigningKey> key;
    std::string error;
    const KeyFileOutcome outcome = platform::crypto::LoadOrCreateKeyFile(path, key, error);
    if (outcome == KeyFileOutcome::Created)
        NetReport("Network: a new key for this server is kept in %s", path.c_str());
    if (platform::crypto::KeyFileRefused(outcome)) {
        LastFailure.What = ServerStartFailure::Cause::Key;
        LastFailure.Text = KeyRefusal(outcome, path, error);
        NetReport("Network: %s", LastFailure.Text.c_str());
        return nullptr;
    }
    return std::make_shared<const platform::crypto::SigningKey>(*key);
}

}  // namespace

GServer::GServer() = default;

GServer::~GServer()
{
    // The players hear that the server ends its session (a quit, a shut-down, a signal), not that
    // their connection was lost; the transport sends what is queued before it disconnects them.
    if (Net.IsHosting()) {
        MessageWriter w(msg::Disconnected);
        w.U8(uint8_t(ReasonServerClosed));
        Net.SendTo(platform::net::AllPlayers, w.Data(), w.Size(), true);
    }
    Net.Close();
    for (ServerInfo& entry : GameList)
        entry.ReleaseImage();
    Selected.ReleaseImage();
    if (NetServer == this)
        NetServer = nullptr;
}

void GServer::Refresh()
{
    if (NetFlow.RefreshServerWindow)
        NetFlow.RefreshServerWindow();
}

std::string GServer::IdentifierOf(int index)
{
    if (index < 0 || index >= MaxSlots)
        return {};
    std::lock_guard<std::mutex> hold(SessionLock);
    return Admission[index].Used ? std::string(Admission[index].Identifier, strnlen(Admission[index].Identifier, 30))
                                 : std::string();
}

std::string GServer::PeerOf(int index)
{
    if (index < 0 || index >= MaxSlots)
        return {};
    std::lock_guard<std::mutex> hold(SessionLock);
    return AddressHost(Admission[index].Address);
}

bool GServer::Start(bool skirmish)
{
    GNetBase::Init();
    NetServer = this;
    Skirmish = skirmish;
    Dedicated = Dedicated || HostIsDedicated();
    LastFailure = ServerStartFailure{};
    if (ModName.empty())
        ModName = Settings.Misc_GameName;
    if (!Key) {
        if (KeyPath.empty())
            KeyPath = DefaultServerKeyPath();
        Key = LoadServerKey(KeyPath);
        if (!Key)
            return false;
    }
    Identity = ListedIdentifier(Key->Public());
    if (skirmish)
        Own.PlayerId = 0xFFFFFFFFu;
    if (BanListPath.empty())
        BanListPath = DefaultServerBanListPath();
    if (SharedBanListPath.empty() && TheApp)
        SharedBanListPath = std::string(TheApp->AppFolder) + BanListFileName;
    if (SaveFolder.empty() && TheGame)
        SaveFolder = TheGame->SaveRoot;
    for (ServerInfo& entry : GameList)
        entry.ReleaseImage();
    GameList.clear();
    const bool listed = skirmish ? LoadGameList("universe\\skirmish\\", ".skgame")
                                 : LoadGameList("universe\\multiplayer\\", ".mpgame") &&
                                       LoadGameList("universe\\mod_multiplayer\\", ".mpgame");
    if (!listed)
        LogPrint("Network: a game definition file cannot be opened; the game list stops there");
    LoadBans();

    platform::net::HostConfig config;
    config.Application = GameApplication;
    config.BindHost = BindHost;
    config.Port = uint16_t(Settings.Multiplay_Port);
    config.AnyPort = AnyPort;
    config.MaxPlayers = uint32_t(Settings.Multiplay_HostMaxPlayers) + (Dedicated ? 1 : 0);
    config.Password = std::string(Settings.Multiplay_HostPassword,
                                  strnlen(Settings.Multiplay_HostPassword, sizeof Settings.Multiplay_HostPassword))
                          .substr(0, MaxPasswordChars);
    config.SessionName = std::string(Settings.Multiplay_HostName, strnlen(Settings.Multiplay_HostName, 31));
    // The session's GUID names this host, so that the master server lists it only under its key.
    uint32_t drawn = 0;
    const platform::net::Guid random = platform::net::NewGuid();
    std::memcpy(&drawn, random.data(), sizeof drawn);
    config.Instance = HostSessionInstance(Identity, drawn);
    config.Key = Key;
    if (Net.Host(config, this) != 0) {
        LastFailure.What = ServerStartFailure::Cause::Port;
        LastFailure.Port = config.Port ? config.Port : platform::net::DefaultGamePort;
        // Why, as the start-server screen says it: a dedicated server's terminal and log are all its
        // host sees of a start that ends with a failure code.
        if (BindHost.empty())
            NetReport("Network: cannot host on port %u: it is in use by another program (choose another port, or "
                      "end the program that holds it)",
                      LastFailure.Port);
        else
            NetReport("Network: cannot host on port %u of %s: it is in use by another program, or the address is "
                      "not this machine's",
                      LastFailure.Port, BindHost.c_str());
        return false;
    }
    NetReport("Network: hosting on port %u as %s", unsigned(Net.Port()), Identity.c_str());
    Block.Game.GameState = GameNone;
    SetApplicationDesc();
    Refresh();
    LatencyTimer = 0.3f;
    SetField(Own.Name, Settings.Multiplay_PlayerName);
    Own.Face = Settings.Multiplay_PlayerFace;
    if (Settings.Multiplay_HostInternet) {
        Master = new GMasterClient();
        Master->Identifier = Identity;
        Master->ForHost = true;
        Master->Host = this;
        Master->Init();
    }
    // The host's own player talks from the start (the voice waits for his identifier).
    if (!Dedicated && !Skirmish)
        ApplyVoiceSetting();
    return true;
}

void GServer::TransportSend(uint32_t player, const uint8_t* message, size_t size, bool reliable)
{
    Net.SendTo(player, message, size, reliable);
}

PlayerSlot* GServer::FindFreeSlot()
{
    std::lock_guard<std::mutex> hold(SessionLock);
    for (int i = 0; i < MaxSlots; ++i)
        if (!Admission[i].Used)
            return &Block.Slots[i];
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Admission and the network thread

void GServer::ConnectRefused(const std::string& address, platform::net::RefusalReason why)
{
    using platform::net::RefusalReason;
    const char* reason = why == RefusalReason::WrongPassword      ? "wrong password"
                         : why == RefusalReason::SessionFull      ? "the session is full"
                         : why == RefusalReason::OtherApplication ? "another application"
                         : why == RefusalReason::OtherInstance    ? "another session"
                         : why == RefusalReason::OtherConnection  ? "a hello made for another connection"
                                                                  : "malformed hello";
    if (why == RefusalReason::WrongPassword)
        Guard.WrongPassword(AddressHost(address), ReceiveClock());
    NetReportFrom(AddressHost(address), "Network: refused %s: %s", address.c_str(), reason);
}

bool GServer::IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    return Admit(data, size, address, context, false);
}

bool GServer::IndicateReplacement(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    // Every refusal here is told as the session being full (the reason is in the log).
    const bool admitted = Admit(data, size, address, context, true);
    if (!admitted && context != platform::net::ConnectAskAgain && result::Code(context) >= 0)
        context = uint32_t(result::PlaySessionFull);
    return admitted;
}

bool GServer::Admit(const uint8_t* data, size_t size, const std::string& address, uint32_t& context, bool onlyReplacing)
{
    const std::string host = AddressHost(address);
    if (size != ConnectDataSize) {
        NetReportFrom(host, "Network: refused %s: connect data of %zu bytes", address.c_str(), size);
        return false;
    }
    uint8_t d[ConnectDataSize];
    std::memcpy(d, data, size);
    NetScramble(d, size);
    // The identifier (bytes 1-30) and the modification name (33-83) must end inside their ranges.
    const char* identifier = reinterpret_cast<const char*>(d + 1);
    const char* mod = reinterpret_cast<const char*>(d + 33);
    if (!std::memchr(identifier, 0, 30) || !std::memchr(mod, 0, ConnectDataSize - 33)) {
        NetReportFrom(host, "Network: refused %s: malformed connect data", address.c_str());
        return false;
    }
    const uint16_t version = uint16_t(d[31] | d[32] << 8);
    std::lock_guard<std::mutex> hold(SessionLock);
    if (version != GameVersion || strcasecmp(mod, ModName.c_str()) != 0) {
        NetReportFrom(host, "Network: refused %s: version %u, modification \"%s\"", address.c_str(), unsigned(version),
                      mod);
        return false;
    }
    // Bans hold on the local network too: a ban that did not keep the player out would report a
    // success that did not happen.
    if (BanListHolds(Bans, identifier)) {
        NetReportFrom(host, "Network: refused %s: banned", address.c_str());
        context = uint32_t(result::PlayNotAllowed);  // the player is told he is banned
        return false;
    }
    // A host out of password tries, and a player dropped a moment ago, wait.
    switch (Guard.Check(host, identifier, ReceiveClock())) {
    case AdmissionGuard::Refusal::None: break;
    case AdmissionGuard::Refusal::Slowed:
        NetReportFrom(host, "Network: refused %s: too many wrong passwords", address.c_str());
        context = uint32_t(result::PlayInvalidPassword);
        return false;
    case AdmissionGuard::Refusal::CoolingDown:
        NetReportFrom(host, "Network: refused %s: dropped for its messages a moment ago", address.c_str());
        return false;
    }
    const std::string addressText = address.substr(0, sizeof Admission[0].Address - 1);
    // On the internet an identifier holds one slot. A player who comes back after a crash or a lost
    // link comes from the same address but mostly another port: his new connection takes the place
    // of the old one once that has fallen silent (it is dropped), and waits a moment for that while
    // the old one is still heard from; from another address he stays out.
    int replaced = -1;
    if (Settings.Multiplay_HostInternet)
        for (int i = 0; i < MaxSlots; ++i) {
            AdmissionEntry& a = Admission[i];
            if (!a.Used || strncasecmp(a.Identifier, identifier, sizeof a.Identifier) != 0)
                continue;
            if (addressText == a.Address)
                break;
            if (AddressHost(addressText) != AddressHost(a.Address) || !a.Player || a.Player == LocalId) {
                // Never taken over from another address: the newcomer hears that his identifier plays.
                NetReportFrom(host, "Network: refused %s: already admitted from %s", address.c_str(), a.Address);
                context = uint32_t(RefusedIdentifierInUse);
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (Net.SilentMs(a.Player) < ReplaceWhenSilentMs) {
                if (a.ReplaceAsked == std::chrono::steady_clock::time_point{} ||
                    now - a.ReplaceAsked > 2 * ReplaceWait) {
                    a.ReplaceAsked = now;
                    NetReportFrom(host, "Network: %s waits for the earlier connection of %s to fall silent",
                                  address.c_str(), a.Address);
                } else if (now - a.ReplaceAsked > ReplaceWait) {
                    a.ReplaceAsked = {};
                    NetReportFrom(host, "Network: refused %s: already admitted from %s", address.c_str(), a.Address);
                    context = uint32_t(RefusedIdentifierInUse);
                    return false;
                }
                context = platform::net::ConnectAskAgain;
                return false;
            }
            NetReportFrom(host, "Network: %s replaces the silent connection from %s (slot %d)", address.c_str(),
                          a.Address, i);
            const uint32_t old = a.Player;
            // The transport reports the old player gone before the new one exists; the slot's entry
            // passes to the new connection and outlives the old player's leave.
            a = AdmissionEntry{};
            a.Used = 1;
            a.Since = now;
            SetField(a.Identifier, identifier);
            SetField(a.Address, addressText.c_str());
            Net.DropNow(old);
            replaced = i;
            break;
        }
    if (replaced >= 0) {
        context = uint32_t(replaced);
        NetReportFrom(host, "Network: admitted %s (%s) into slot %d", address.c_str(), identifier, replaced);
        return true;
    }
    if (onlyReplacing) {
        NetReportFrom(host, "Network: refused %s: the session is full", address.c_str());
        context = uint32_t(result::PlaySessionFull);
        return false;
    }
    for (int i = 0; i < MaxSlots; ++i)
        if (!Admission[i].Used) {
            Admission[i] = AdmissionEntry{};
            Admission[i].Used = 1;
            Admission[i].Since = std::chrono::steady_clock::now();
            SetField(Admission[i].Identifier, identifier);
            SetField(Admission[i].Address, addressText.c_str());
            context = uint32_t(i);
            NetReportFrom(host, "Network: admitted %s (%s) into slot %d", address.c_str(), identifier, i);
            return true;
        }
    NetReportFrom(host, "Network: refused %s: no free slot", address.c_str());
    return false;
}

void GServer::CreatePlayer(platform::net::PlayerId player, uint32_t context, bool local)
{
    if (local) {
        LocalId = player;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        if (context < uint32_t(MaxSlots))
            Admission[context].Player = player;
    }
    MessageWriter w(msg::PlayerCreated);
    w.U32(context).U32(player);
    QueueReceived(w.Data(), w.Size());
}

void GServer::DestroyPlayer(platform::net::PlayerId player, uint32_t)
{
    MessageWriter w(msg::PlayerDestroyed);
    w.U32(player);
    QueueReceived(w.Data(), w.Size());
}

void GServer::ConnectAbandoned(uint32_t context)
{
    if (context >= uint32_t(MaxSlots))
        return;
    std::lock_guard<std::mutex> hold(SessionLock);
    if (Admission[context].Used && !Admission[context].Player) {
        NetReportFrom(AddressHost(Admission[context].Address),
                      "Network: %s left before it was a player (slot %u freed)", Admission[context].Address,
                      unsigned(context));
        Admission[context] = AdmissionEntry{};
    }
}

void GServer::ExpireAdmissions()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<uint32_t> drop;
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        for (int i = 0; i < MaxSlots; ++i) {
            AdmissionEntry& a = Admission[i];
            const PlayerSlot& slot = Block.Slots[i];
            const bool held = a.Player && slot.State != SlotFree && slot.PlayerId == a.Player;
            if (!a.Used || held || now - a.Since < AdmissionTimeout)
                continue;
            NetReportFrom(AddressHost(a.Address), "Network: %s did not become a player in time (slot %d freed)",
                          a.Address, i);
            if (a.Player)
                drop.push_back(a.Player);
            a = AdmissionEntry{};
        }
    }
    for (uint32_t player : drop)
        Net.Disconnect(player);
}

void GServer::Receive(platform::net::PlayerId from, const uint8_t* data, size_t size)
{
    QueueFromNetwork(from, data, size);
}

// ---------------------------------------------------------------------------------------------------
// Published description and the master server

void GServer::SetApplicationDesc()
{
    if (!Net.IsHosting())
        return;
    const platform::net::AppDesc desc = Net.GetAppDesc();
    HostInfo h;
    h.Instance = desc.Instance;
    // The search answer and the master's list name the server by its identity; a browser takes it from
    // the key the answer proves, the master from the key the registration proves.
    SetField(h.Identifier, Identity.c_str());
    // A server bound to one address is reachable there only.
    const std::vector<std::string> addresses =
        BindHost.empty() ? platform::net::Server::LocalAddresses(1) : std::vector<std::string>{BindHost};
    SetField(h.HostText, addresses.empty() ? "" : addresses[0].c_str());
    h.Port = Net.Port();
    SetField(h.HostName, Settings.Multiplay_HostName);
    SetField(h.HostDescr, Settings.Multiplay_HostDescr);
    h.Version = GameVersion;
    SetField(h.ModName, ModName.c_str());
    h.PasswordRequired = desc.PasswordRequired;
    h.Dedicated = Dedicated;
    h.GameState = Block.Game.GameState;
    SetField(h.GameType, Block.Game.GameType);
    SetField(h.GameName, Block.Game.GameName);
    h.MaxPlayers = int32_t(desc.MaxPlayers) - (Dedicated ? 1 : 0);
    h.CurrentPlayers = int32_t(desc.CurrentPlayers) - (Dedicated ? 1 : 0);
    Published = h;
    std::vector<uint8_t> wire;
    WriteHostInfo(h, wire, DrawNetKey());
    Net.SetReservedData(wire.data(), wire.size());
    MasterRegistrationPending = true;
}

void GServer::RegisterWithMaster()
{
    if (!Master || !Master->IsConnected())
        return;
    // Signed over the connection's challenge: the master lists it under this key, and a copy proves
    // nothing on another connection or master.
    const auto challenge = Master->SessionChallenge();
    if (!challenge || !Key)
        return;
    int players = 0;
    for (const PlayerSlot& s : Block.Slots)
        players += s.State != SlotFree;
    if (!Dedicated && players < 1)
        players = 1;
    HostInfo h = Published;
    h.CurrentPlayers = players;
    std::vector<uint8_t> m = {uint8_t(mastermsg::Register), uint8_t(mastermsg::Register >> 8)};
    std::vector<uint8_t> wire;
    WriteHostInfo(h, wire, DrawNetKey());
    m.insert(m.end(), wire.begin(), wire.end());
    AppendRegistrationProof(m, *Key, *challenge, wire.data(), wire.size());
    Master->Send(m.data(), m.size());
    Master->Registered();
    MasterRegistrationPending = false;
}

void GServer::ShowLocalAddresses()
{
    const std::string text = LocalAddresses(" ,");
    if (TheGame && !Dedicated)
        TheGame->ShowModalText(text.c_str(), 0);
    else
        LogPrint("Network: local addresses: %s", text.c_str());
}

std::string GServer::LocalAddresses(const char* separator)
{
    std::string out;
    for (const std::string& a : platform::net::Server::LocalAddresses(5)) {
        if (!out.empty())
            out += separator ? separator : "";
        out += a;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Players and teams

void GServer::AddOwnPlayer()
{
    if (Own.PlayerId == 0 || FindPlayer(Own.PlayerId))
        return;
    int used = 0;
    int free = -1;
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        for (int i = 0; i < MaxSlots; ++i) {
            used += Admission[i].Used;
            if (!Admission[i].Used && free < 0)
                free = i;
        }
        if (used >= Settings.Multiplay_HostMaxPlayers || free < 0) {
            LastResult = ResultHostFull;
            return;
        }
        Admission[free] = AdmissionEntry{};
        Admission[free].Used = 1;
        Admission[free].Player = Own.PlayerId;
        Admission[free].Since = std::chrono::steady_clock::now();
        // The host's player is known under the identifier he would join his own server with.
        SetField(Admission[free].Identifier, (Key ? PlayerIdentifierFor(Key->Public()) : std::string()).c_str());
    }
    PlayerSlot& slot = Block.Slots[free];
    slot = Own;
    slot.State = SlotConnected;
    if (CountTeams() == 1 && Block.Game.Teams[1].Number == 1)
        HandleTeam(Own.PlayerId, 1, true);
    SendSessionState(0);
}

int GServer::AllocatePlayerRace(const char* name)
{
    int i = 0;
    while (i < MaxSlots && IndividualRace[i])
        ++i;
    if (i == MaxSlots)
        return 0;
    IndividualRace[i] = 1;
    const int race = 50 + i;
    if (NetFlow.SetRaceName)
        NetFlow.SetRaceName(race, name);
    MessageWriter w(msg::RaceName);
    w.U8(uint8_t(race)).Field(name, 51);
    ReliableBatch.Append(w.Data(), w.Size());
    return race;
}

int GServer::HandleTeam(uint32_t player, int team, bool notify)
{
    PlayerSlot* slot = FindPlayer(player);
    if (!slot)
        return ResultInvalid;
    if (slot->State == SlotDead)
        return ResultDead;
    // Only the teams 0 (none) and the enabled teams 1..3 exist.
    if (team < 0 || team >= TeamCount || (team != 0 && Block.Game.Teams[team].Number == 0))
        return ResultInvalid;
    if (slot->Team == team)
        return ResultDone;
    const TeamDesc* current = slot->Team > 0 ? &Block.Game.Teams[slot->Team] : nullptr;
    if (current && current->TeamChangeEnabled == 0.0f)
        return ResultNoTeamChange;
    TeamDesc* next = team > 0 ? &Block.Game.Teams[team] : nullptr;
    if (next && next->MaxPlayers > 0 && CountTeamPlayers(team) >= next->MaxPlayers)
        return ResultTeamFull;
    if (next && next->Individual && !std::memchr(IndividualRace, 0, sizeof IndividualRace) &&
        !(current && current->Individual))
        return ResultInvalid;  // no individual race left: two players would share one
    if (current) {
        // The player's ships leave with the team, their value kept for the next.
        if (RemovePlayerShips(player, true) != ResultDone)
            return ResultInvalid;
        if (player == Own.PlayerId)
            TeamChangeCountdown = current->TeamChangeEnabled;
        if (current->Individual && slot->Race >= 50 && slot->Race < 50 + MaxSlots)
            IndividualRace[slot->Race - 50] = 0;
    }
    slot->Team = team;
    slot->Race = 0;
    if (next) {
        if (next->Individual) {
            slot->Race = AllocatePlayerRace(slot->Name);
            slot->AvailShipValue = next->AvailShipValue;
        } else {
            slot->Race = next->Race;
        }
    }
    // The host's own player plays the new race in the running battle.
    if (player == Own.PlayerId && slot->Race > 0 && NetFlow.SelectBattleRace && BattleScene())
        NetFlow.SelectBattleRace(slot->Race);
    else if (notify && player != Own.PlayerId) {
        for (int i = 0; i < MaxSlots; ++i)
            if (IndividualRace[i]) {
                const PlayerSlot* owner = nullptr;
                for (const PlayerSlot& s : Block.Slots)
                    if (s.PlayerId && s.Race == 50 + i)
                        owner = &s;
                MessageWriter w(msg::RaceName);
                w.U8(uint8_t(50 + i)).Field(owner ? owner->Name : "", 51);
                SendTo(player, w.Data(), w.Size());
            }
    }
    Refresh();
    return ResultDone;
}

void GServer::RemovePlayer(uint32_t player)
{
    const int index = FindPlayerIndex(player);
    if (index < 0) {
        // Admitted but never given its slot: only the admission entry is freed.
        std::lock_guard<std::mutex> hold(SessionLock);
        for (AdmissionEntry& a : Admission)
            if (a.Used && a.Player == player && player != 0)
                a = AdmissionEntry{};
        return;
    }
    PlayerSlot& slot = Block.Slots[index];
    // His ships and the navigation points he placed leave the battle with him.
    RemovePlayerShips(player, false, true);
    for (TShip* point : LiveNavigationPoints(player))
        point->MarkedForDeletion = 1;
    NavigationPoints.erase(player);
    if (slot.Team > 0 && Block.Game.Teams[slot.Team].Individual && slot.Race >= 50 && slot.Race < 50 + MaxSlots) {
        IndividualRace[slot.Race - 50] = 0;
        // The next player of the race starts knowing nothing of what this one detected.
        if (TScene* scene = BattleScene())
            scene->ClearRaceState(slot.Race);
    }
    MessageWriter w(msg::JoinedLeft);
    w.U8(1).Field(slot.Name, 51);
    SendToAllDirect(w.Data(), w.Size(), true);
    if (NetFlow.ChatLine)
        NetFlow.ChatLine(0, (std::string("<<<<< ") + slot.Name).c_str());
    NetReportFrom(PeerOf(index), "Network: %s left (slot %d)", slot.Name, index);
    slot = PlayerSlot{};
    {
        // A reconnect of the same player may hold the entry already (it replaced this connection).
        std::lock_guard<std::mutex> hold(SessionLock);
        if (Admission[index].Player == player)
            Admission[index] = AdmissionEntry{};
    }
    for (PlayerSlot& s : Block.Slots)
        s.Muted[index] = 0;
    Strikes.erase(player);
    OrdersForNoObject.erase(player);
    OrdersNotOwned.erase(player);
    Introduced.erase(player);
    Budgets.Forget(player);
    OverBudget.erase(player);
    ChatRefusalTold.erase(player);
    ConsoleLinesRefused.erase(player);
    JumpInsRefused.erase(player);
    Refresh();
}

bool GServer::KickPlayer(uint32_t player)
{
    if (player == 0 || player == Own.PlayerId || !FindPlayer(player))
        return false;
    if (ReplyTarget == player)
        FlushReply();
    MessageWriter w(msg::Disconnected);
    w.U8(10);
    SendTo(player, w.Data(), w.Size());
    // A client that ignores the notice is dropped all the same.
    Net.Disconnect(player);
    return true;
}

bool GServer::BanPlayer(uint32_t player)
{
    const int index = FindPlayerIndex(player);
    if (player == 0 || player == Own.PlayerId || index < 0)
        return false;
    BanEntry b;
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        SetField(b.Name, Block.Slots[index].Name);
        SetField(b.Identifier, Admission[index].Identifier);
        // A full list takes no more (its file could not be read back whole): the ban is refused, and
        // the player stays, rather than being dropped as if banned.
        if (!BanListHolds(Bans, b.Identifier) && Bans.size() >= MaxFileEntries) {
            LogPrint("Ban list: it holds %u bans, the most it keeps: %s is not banned", unsigned(MaxFileEntries),
                     b.Identifier);
            return false;
        }
        MergeBanLists(Bans, {b});
    }
    if (ReplyTarget == player)
        FlushReply();
    MessageWriter w(msg::Disconnected);
    w.U8(11);
    SendTo(player, w.Data(), w.Size());
    Net.Disconnect(player);
    // The file gets the ban beside what it holds now (what another program of this list wrote
    // meanwhile stays), and what it held holds here too.
    std::vector<BanEntry> kept = {b};
    std::string error;
    if (!AddToBanListFile(BanListPath.c_str(), kept, &error))
        LogPrint("Ban list: %s", error.c_str());
    std::lock_guard<std::mutex> hold(SessionLock);
    MergeBanLists(Bans, kept);
    return true;
}

void GServer::LoadBans()
{
    std::vector<BanEntry> bans;
    std::string error;
    if (!LoadBanList(BanListPath.c_str(), bans, &error))
        LogPrint("Ban list: %s", error.c_str());
    // The list that servers of one program folder used to share beside the program: its bans hold
    // here too and are taken into this server's own list. It is read, never written.
    std::vector<BanEntry> shared;
    if (!SharedBanListPath.empty() && SharedBanListPath != BanListPath &&
        LoadBanList(SharedBanListPath.c_str(), shared)) {
        const size_t own = bans.size();
        MergeBanLists(bans, shared);
        if (bans.size() > own) {
            const size_t taken = bans.size() - own;
            NetReport("Ban list: %zu %s of %s (the list beside the program) %s kept in %s too", taken,
                      taken == 1 ? "ban" : "bans", NativePath(SharedBanListPath.c_str()).c_str(),
                      taken == 1 ? "is" : "are", NativePath(BanListPath.c_str()).c_str());
            std::vector<BanEntry> added(bans.begin() + std::ptrdiff_t(own), bans.end());
            if (!AddToBanListFile(BanListPath.c_str(), added, &error))
                LogPrint("Ban list: %s", error.c_str());
            MergeBanLists(bans, added);
        }
    }
    std::lock_guard<std::mutex> hold(SessionLock);
    Bans = std::move(bans);
}

bool GServer::SetPlayerDead(uint32_t player)
{
    PlayerSlot* slot = player ? FindPlayer(player) : nullptr;
    if (!slot)
        return false;
    // A dead player's ships leave the battle, and those waiting outside it go, without refunds.
    RemovePlayerShips(player, false);
    slot->State = SlotDead;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Games

bool GServer::LoadGameList(const char* folder, const char* extension)
{
    return ::LoadGameList(GameList, folder, extension, SaveFolder.c_str());
}

bool GServer::LoadGameSettings(ServerInfo& entry)
{
    std::string error;
    if (::LoadGameSettings(entry.SettingsPath.c_str(), entry.Desc, &error))
        return true;
    LogPrint("Game settings: %s", error.c_str());
    return false;
}

bool GServer::SaveGameSettings(const ServerInfo& entry)
{
    return ::SaveGameSettings(entry.SettingsPath.c_str(), entry.Desc);
}

bool GServer::LaunchGame(const ServerInfo& entry)
{
    AbortGame();
    LastResult = 0;
    Block.Game = entry.Desc;
    for (int t = 1; t < TeamCount; ++t) {
        TeamDesc& team = Block.Game.Teams[t];
        if (!team.Number)
            continue;
        if (!team.Individual)
            team.Race = AllocatePlayerRace(team.Name);
        team.Gain = 0.0f;
        team.Kills = 0;
    }
    for (PlayerSlot& s : Block.Slots)
        if (s.State != SlotFree) {
            s.State = SlotConnected;
            s.Gain = 0.0f;
            s.Kills = 0;
        }
    if (NetFlow.LaunchBattle && !NetFlow.LaunchBattle(*this, entry)) {
        LogPrint("Network: game \"%s\" cannot be launched", entry.Name.c_str());
        Block.Game = GameDesc{};
        std::memset(IndividualRace, 0, sizeof IndividualRace);
        SendSessionState(0);
        return false;
    }
    Block.Game.GameState = GameRunning;
    SetApplicationDesc();
    Refresh();
    if (CountTeams() == 1 && Block.Game.Teams[1].Number == 1)
        for (PlayerSlot& s : Block.Slots)
            if (s.State != SlotFree)
                HandleTeam(s.PlayerId, 1, false);
    SendSessionState(0);
    ApplyVoiceSetting();
    LogPrint("Network: game \"%s\" launched", entry.Name.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The frame and the requests

void GServer::Update(float step)
{
    if (const uint32_t id = LocalId.exchange(0); id && !Skirmish)
        Own.PlayerId = id;
    GNetBase::Update(step);
    ExpireAdmissions();
    if (MasterRegistrationPending)
        RegisterWithMaster();
    if (!Dedicated)
        AddOwnPlayer();

    GameDesc& g = Block.Game;
    if (g.GameState == GameRunning) {
        if (g.PrepareTime > 0.0f) {
            if (!g.PrepareHold)
                g.PrepareTime -= step;
        } else {
            if (g.Duration > 0.0f) {
                g.Duration -= step;
                if (g.Duration <= 0.0f) {
                    g.Duration = 0.0f;
                    EndGame();
                }
            }
            if (g.JumpInTime > 0.0f)
                g.JumpInTime -= step;
        }
    }

    LatencyTimer -= step;
    if (LatencyTimer <= 0.0f) {
        for (PlayerSlot& s : Block.Slots)
            if (s.State != SlotFree && s.PlayerId != Own.PlayerId)
                s.Latency = int32_t(Net.RoundTripMs(s.PlayerId));
        SendSessionState(0);
    }
}
