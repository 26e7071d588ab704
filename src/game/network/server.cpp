#include "game/network/server.h"

#include <strings.h>

#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/game_definitions.h"
#include "game/network/master_client.h"
#include "game/network/ship_commands.h"
#include "game/network/voice.h"
#include "game/state/gvspace.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

GServer::GServer() = default;

GServer::~GServer()
{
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

bool GServer::Start(bool skirmish)
{
    GNetBase::Init();
    NetServer = this;
    Skirmish = skirmish;
    Dedicated = Dedicated || HostIsDedicated();
    if (ModName.empty())
        ModName = Settings.Misc_GameName;
    if (Identifier.empty())
        Identifier = LocalPlayerIdentifier();
    if (skirmish)
        Own.PlayerId = 0xFFFFFFFFu;
    if (BanListPath.empty())
        BanListPath = std::string(TheApp ? TheApp->AppFolder : "") + BanListFileName;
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
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        Bans.clear();
        std::string error;
        if (!LoadBanList(BanListPath.c_str(), Bans, &error))
            LogPrint("Ban list: %s", error.c_str());
    }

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
    if (Net.Host(config, this) != 0) {
        LogPrint("Network: cannot host on port %u",
                 unsigned(config.Port ? config.Port : platform::net::DefaultGamePort));
        return false;
    }
    LogPrint("Network: hosting on port %u", unsigned(Net.Port()));
    Block.Game.GameState = GameNone;
    SetApplicationDesc();
    Refresh();
    LatencyTimer = 0.3f;
    SetField(Own.Name, Settings.Multiplay_PlayerName);
    Own.Face = Settings.Multiplay_PlayerFace;
    if (Settings.Multiplay_HostInternet) {
        Master = new GMasterClient();
        Master->Identifier = Identifier;
        Master->Init();
    }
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

bool GServer::IndicateConnect(const uint8_t* data, size_t size, const std::string& address, uint32_t& context)
{
    if (size != ConnectDataSize) {
        LogPrint("Network: refused %s: connect data of %zu bytes", address.c_str(), size);
        return false;
    }
    uint8_t d[ConnectDataSize];
    std::memcpy(d, data, size);
    NetScramble(d, size);
    // The identifier (bytes 1-30) and the modification name (33-83) must end inside their ranges.
    const char* identifier = reinterpret_cast<const char*>(d + 1);
    const char* mod = reinterpret_cast<const char*>(d + 33);
    if (!std::memchr(identifier, 0, 30) || !std::memchr(mod, 0, ConnectDataSize - 33)) {
        LogPrint("Network: refused %s: malformed connect data", address.c_str());
        return false;
    }
    const uint16_t version = uint16_t(d[31] | d[32] << 8);
    std::lock_guard<std::mutex> hold(SessionLock);
    if (version != GameVersion || strcasecmp(mod, ModName.c_str()) != 0) {
        LogPrint("Network: refused %s: version %u, modification \"%s\"", address.c_str(), unsigned(version), mod);
        return false;
    }
    // Bans hold on the local network too: a ban that did not keep the player out would report a
    // success that did not happen.
    for (const BanEntry& b : Bans)
        if (strncasecmp(b.Identifier, identifier, sizeof b.Identifier) == 0) {
            LogPrint("Network: refused %s: banned", address.c_str());
            return false;
        }
    const std::string addressText = address.substr(0, sizeof Admission[0].Address - 1);
    if (Settings.Multiplay_HostInternet)
        for (const AdmissionEntry& a : Admission)
            if (a.Used && strncasecmp(a.Identifier, identifier, sizeof a.Identifier) == 0) {
                if (addressText != a.Address) {
                    LogPrint("Network: refused %s: already admitted from %s", address.c_str(), a.Address);
                    return false;
                }
                break;
            }
    for (int i = 0; i < MaxSlots; ++i)
        if (!Admission[i].Used) {
            Admission[i] = AdmissionEntry{};
            Admission[i].Used = 1;
            Admission[i].Since = std::chrono::steady_clock::now();
            SetField(Admission[i].Identifier, identifier);
            SetField(Admission[i].Address, addressText.c_str());
            context = uint32_t(i);
            LogPrint("Network: admitted %s (%s) into slot %d", address.c_str(), identifier, i);
            return true;
        }
    LogPrint("Network: refused %s: no free slot", address.c_str());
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
        LogPrint("Network: %s left before it was a player (slot %u freed)", Admission[context].Address,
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
            LogPrint("Network: %s did not become a player in time (slot %d freed)", a.Address, i);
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
    SetField(h.Identifier, Identifier.c_str());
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
    int players = 0;
    for (const PlayerSlot& s : Block.Slots)
        players += s.State != SlotFree;
    if (!Dedicated && players < 1)
        players = 1;
    HostInfo h = Published;
    h.CurrentPlayers = players;
    MessageWriter w(mastermsg::Register);
    std::vector<uint8_t> wire;
    WriteHostInfo(h, wire, DrawNetKey());
    w.Bytes(wire.data(), wire.size());
    Master->Send(w.Data(), w.Size());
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
        SetField(Admission[free].Identifier, Identifier.c_str());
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
    RemovePlayerShips(player, false);
    if (slot.Team > 0 && Block.Game.Teams[slot.Team].Individual && slot.Race >= 50 && slot.Race < 50 + MaxSlots)
        IndividualRace[slot.Race - 50] = 0;
    MessageWriter w(msg::JoinedLeft);
    w.U8(1).Field(slot.Name, 51);
    SendToAllDirect(w.Data(), w.Size(), true);
    if (NetFlow.ChatLine)
        NetFlow.ChatLine(0, (std::string("<<<<< ") + slot.Name).c_str());
    LogPrint("Network: %s left (slot %d)", slot.Name, index);
    slot = PlayerSlot{};
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        Admission[index] = AdmissionEntry{};
    }
    for (PlayerSlot& s : Block.Slots)
        s.Muted[index] = 0;
    Strikes.erase(player);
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
    std::vector<BanEntry> bans;
    {
        std::lock_guard<std::mutex> hold(SessionLock);
        BanEntry b;
        SetField(b.Name, Block.Slots[index].Name);
        SetField(b.Identifier, Admission[index].Identifier);
        Bans.push_back(b);
        bans = Bans;
    }
    if (ReplyTarget == player)
        FlushReply();
    MessageWriter w(msg::Disconnected);
    w.U8(11);
    SendTo(player, w.Data(), w.Size());
    Net.Disconnect(player);
    if (!SaveBanList(BanListPath.c_str(), bans))
        LogPrint("Ban list: cannot write %s", BanListPath.c_str());
    return true;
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

void GNetBase::EndGame()
{
    if (Block.Game.GameState != GameRunning)
        return;
    RecordState = RecordOff;
    Block.Game.GameState = GameFinished;
    if (NetServer == this) {
        NetServer->SetApplicationDesc();
        if (NetFlow.RefreshServerWindow)
            NetFlow.RefreshServerWindow();
    }
    if (NetFlow.ShowLobby)
        NetFlow.ShowLobby();
    SendSessionState(0);
}

void GNetBase::AbortGame()
{
    const int32_t state = Block.Game.GameState;
    if (state == GameNone)
        return;
    EndGame();
    Block.Game = GameDesc{};
    for (PlayerSlot& s : Block.Slots) {
        s.Team = 0;
        s.Race = 0;
    }
    if (NetServer == this) {
        std::memset(NetServer->IndividualRace, 0, sizeof NetServer->IndividualRace);
        NetServer->SetApplicationDesc();
        if (NetFlow.RefreshServerWindow)
            NetFlow.RefreshServerWindow();
    }
    SendSessionState(0);
    if (state == GameRunning) {
        MessageWriter w(msg::GameCancelled);
        SendToAllDirect(w.Data(), w.Size(), true);
    }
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

bool GServer::OwnedBy(const TShip* ship, uint32_t player)
{
    return ship && ship->NetPlayer && ship->NetPlayer->PlayerId == player && player != 0;
}

void GServer::ReplyAfterRequest(uint32_t player, int code)
{
    BeginReply(player);
    if (code == ResultDone)
        SendSessionState(0);
    SendResult(player, code);
    FlushReply();
}

void GServer::Strike(uint32_t player, const char* why)
{
    if (player == 0 || player == Own.PlayerId)
        return;
    const int n = ++Strikes[player];
    if (n == 1 || n == MaxStrikes)
        LogPrint("Network: malformed message from player %08X (%s)", player, why);
    if (n == MaxStrikes) {
        LogPrint("Network: player %08X dropped after %d malformed messages", player, n);
        Net.Disconnect(player);
    }
}

void GServer::HandlePlayerInfo(uint32_t sender, ByteReader& r)
{
    const int index = FindPlayerIndex(sender);
    std::string name;
    if (!ReadField(r, 51, name)) {
        Strike(sender, "name");
        return;
    }
    const uint8_t face = r.U8(), language = r.U8(), voice = r.U8();
    if (index < 0)
        return;
    PlayerSlot& slot = Block.Slots[index];
    // The name is cut to the slot's field.
    SetField(slot.Name, name.c_str());
    slot.Face = face;
    slot.Language = language;
    slot.Voice = voice <= 2 ? voice : 0;
    if (CountTeams() == 1 && Block.Game.Teams[1].Number == 1)
        HandleTeam(sender, 1, true);
    SendSessionState(0);
    Refresh();
    MessageWriter w(msg::JoinedLeft);
    w.U8(0).Field(slot.Name, 51);
    SendToAllDirect(w.Data(), w.Size(), true);
    if (NetFlow.ChatLine)
        NetFlow.ChatLine(0, (std::string(">>>>> ") + slot.Name).c_str());
    LogPrint("Network: %s joined (slot %d)", slot.Name, index);
}

void GServer::ForwardChat(uint32_t sender, const uint8_t* m, size_t size, uint8_t team)
{
    for (const PlayerSlot& s : Block.Slots) {
        if (s.State == SlotFree || !(team & 0x80 || s.Team == team))
            continue;
        if (s.PlayerId == Own.PlayerId) {
            if (NetFlow.ChatLine)
                NetFlow.ChatLine(sender, reinterpret_cast<const char*>(m + 7));
        } else {
            SendTo(s.PlayerId, m, size);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Voice

void GServer::SendVoice(const uint8_t* message, size_t size, bool)
{
    if (HasOwnPlayer())
        QueueReceived(message, size);
}

std::vector<uint32_t> GServer::VoiceTargets(int slot) const
{
    std::vector<uint32_t> targets;
    if (slot < 0 || slot >= MaxSlots)
        return targets;
    const PlayerSlot& talker = Block.Slots[slot];
    if (talker.State == SlotFree || talker.Voice != VoiceTalk || !talker.PushToTalk)
        return targets;
    for (int i = 0; i < MaxSlots; ++i) {
        const PlayerSlot& s = Block.Slots[i];
        if (i != slot && s.State != SlotFree && s.PlayerId && s.Voice != VoiceNone && s.Team == talker.Team &&
            !s.Muted[slot])
            targets.push_back(s.PlayerId);
    }
    return targets;
}

void GServer::SetVoiceCapability(uint32_t player, int32_t capability)
{
    PlayerSlot* slot = FindPlayer(player);
    if (!slot || slot->Voice == capability)
        return;
    slot->Voice = capability;
    if (capability != VoiceTalk)
        slot->PushToTalk = 0;
    SendSessionState(0);
    if (NetFlow.RefreshServerWindow)
        NetFlow.RefreshServerWindow();
}

void GServer::RelayVoice(uint32_t sender, const uint8_t* m, size_t size)
{
    const std::vector<uint32_t> targets = VoiceTargets(FindPlayerIndex(sender));
    if (targets.empty())
        return;  // not talking (a frame racing the key's release) or nobody hears him
    std::vector<uint8_t> relay(m, m + size);
    relay[0] = uint8_t(msg::VoiceRelay);
    relay[1] = uint8_t(msg::VoiceRelay >> 8);
    for (uint32_t target : targets) {
        if (target == Own.PlayerId)
            QueueReceived(relay.data(), relay.size());
        else
            TransportSend(target, relay.data(), relay.size(), false);
    }
}

void GServer::OnAppMessage(uint32_t sender, bool local, const uint8_t* m, size_t size)
{
    if (!m) {
        Strike(sender, "batch");
        return;
    }
    const uint16_t type = MessageType(m, size);
    ByteReader r(m + 2, size - 2);
    // The fixed size of each request; a request with another size is malformed.
    auto sized = [&](size_t want) {
        if (size == want)
            return true;
        Strike(sender, "size");
        return false;
    };
    // The player a request names must be the one who sent it.
    auto bySender = [&](uint32_t named) {
        if (named == sender && named != 0)
            return true;
        Strike(sender, "player");
        return false;
    };

    switch (type) {
    case msg::PlayerCreated: {
        if (!local || size != 10)
            return;
        const uint32_t index = r.U32();
        const uint32_t player = r.U32();
        if (index >= uint32_t(MaxSlots))
            return;
        {
            // The reservation may have been given back meanwhile (it timed out): the player has no
            // slot then and is let go.
            std::lock_guard<std::mutex> hold(SessionLock);
            if (!Admission[index].Used || Admission[index].Player != player) {
                Net.Disconnect(player);
                return;
            }
        }
        PlayerSlot& slot = Block.Slots[index];
        slot = PlayerSlot{};
        slot.PlayerId = player;
        slot.State = SlotConnected;
        BeginReply(player);
        MessageWriter welcome(msg::Welcome);
        welcome.U32(player);
        SendTo(player, welcome.Data(), welcome.Size());
        SendSessionState(player);
        SendResult(player, ResultDone);
        FlushReply();
        SetApplicationDesc();
        return;
    }
    case msg::PlayerDestroyed: {
        if (!local || size != 6)
            return;
        const uint32_t player = r.U32();
        RemovePlayer(player);
        SendSessionState(0);
        SetApplicationDesc();
        return;
    }
    case msg::PlayerInfo:
        if (sized(60) && bySender(r.U32()))
            HandlePlayerInfo(sender, r);
        return;
    case msg::VoiceMute: {  // mute another player's voice (the voice targets follow the flags)
        if (!sized(11) || !bySender(r.U32()))
            return;
        const int self = FindPlayerIndex(sender), other = FindPlayerIndex(r.U32());
        const uint8_t hear = r.U8();
        if (self >= 0 && other >= 0)
            Block.Slots[self].Muted[other] = hear ? 0 : 1;
        return;
    }
    case msg::PushToTalk: {
        if (!sized(7) || !bySender(r.U32()))
            return;
        PlayerSlot* slot = FindPlayer(sender);
        const uint8_t held = r.U8();
        if (slot && slot->Voice == VoiceTalk)
            slot->PushToTalk = held ? 1 : 0;
        return;
    }
    case msg::VoiceConnect:  // the player's voice came, changed or went
    case msg::VoicePlayer: {  // the same, queued by this machine
        if (type == msg::VoicePlayer ? (!local || size != 7) : !sized(7))
            return;
        const uint32_t player = r.U32();
        const uint8_t capability = r.U8();
        if (type == msg::VoiceConnect && !bySender(player))
            return;
        if (capability > VoiceTalk) {
            Strike(sender, "voice capability");
            return;
        }
        SetVoiceCapability(player, capability);
        return;
    }
    case msg::VoiceData: {
        VoiceMessage v;
        if (!ReadVoiceMessage(m, size, msg::VoiceData, v)) {
            Strike(sender, "voice");
            return;
        }
        if (bySender(v.Player))
            RelayVoice(sender, m, size);
        return;
    }
    case msg::Result:  // the answer to a request of the own player, through the own queue
        if (local)
            TakeResult(m, size);
        return;
    case msg::VoiceRelay:  // a voice for the own player
        if (local && Voice)
            Voice->Play(m, size);
        return;
    case msg::Team: {
        if (!sized(7) || !bySender(r.U32()))
            return;
        const uint8_t team = r.U8();
        BeginReply(sender);
        const int code = HandleTeam(sender, team, true);
        if (code == ResultDone)
            SendSessionState(0);
        SendResult(sender, code);
        FlushReply();
        return;
    }
    case 2011: {  // add a ship: the player it is for, the index into the team's types, the requester
        if (!sized(12))
            return;
        const uint32_t forPlayer = r.U32();
        const uint16_t index = r.U16();
        if (!bySender(r.U32()))
            return;
        // A player adds ships for itself only: another's budget is not the requester's to spend.
        const int code = forPlayer == sender ? HandleAddShip(forPlayer, index) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return;
    }
    case 2012: {  // remove a ship
        if (!sized(12))
            return;
        r.U32();
        TShip* ship = SceneShip(r.U16());
        if (!bySender(r.U32()))
            return;
        int code = ResultDone;
        if (ship)
            code = OwnedBy(ship, sender) ? ShipLeaves(ship, false, false) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return;
    }
    case 2015: {  // buy a device: ship, device type, device slot
        if (!sized(11))
            return;
        TShip* ship = SceneShip(r.U16());
        const uint16_t type = r.U16();
        const uint8_t slot = r.U8();
        if (!bySender(r.U32()))
            return;
        const int code = ship && OwnedBy(ship, sender) ? HandleBuyDevice(ship, type, slot) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return;
    }
    case 2016: {  // sell a device
        if (!sized(8))
            return;
        TDevice* device = SceneDevice(r.U16());
        if (!bySender(r.U32()))
            return;
        const int code = device && OwnedBy(device->Ship, sender) ? HandleSellDevice(device) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return;
    }
    case 2018:  // jump in
        if (sized(6) && bySender(r.U32()) && BattleScene())
            SpawnPlayerShips(sender);
        return;
    case msg::JoinBattle:
        // The player's copy of the running battle, in one reply.
        if (sized(6) && bySender(r.U32()) && FindPlayer(sender)) {
            if (TScene* scene = BattleScene()) {
                BeginReply(sender);
                scene->SendStateToClient(sender);
                FlushReply();
            }
        }
        return;
    case msg::ConsoleLine:
        // Console lines from clients are never run: they would give any player the server's console.
        if (sized(107) && bySender(r.U32()))
            LogPrint("Network: console line from player %08X refused", sender);
        return;
    case msg::Option:
        if (sized(7) && bySender(r.U32())) {
            if (PlayerSlot* slot = FindPlayer(sender))
                slot->Option = r.U8();
        }
        return;
    case msg::Chat: {
        std::string text;
        const uint32_t from = r.U32();
        const uint8_t team = r.U8();
        if (size < 8 || !ReadText(r, 200, text) || r.Remaining() != 0) {
            Strike(sender, "chat");
            return;
        }
        if (bySender(from) && FindPlayer(sender))
            ForwardChat(sender, m, size, team);
        return;
    }
    default: {
        // Orders to ships and devices act on the battle, for the sender's own ships only.
        CommandSender from;
        from.Server = false;
        from.Player = local ? Own.PlayerId : sender;
        const PlayerSlot* slot = FindPlayer(from.Player);
        from.MarkingSlot = slot && slot->Race > 0 ? slot->Race : -1;
        from.Race = slot ? slot->Race : -1;
        switch (ApplyShipCommand(BattleScene(), m, size, from)) {
        case CommandOutcome::Applied:
        case CommandOutcome::Unknown: return;
        case CommandOutcome::NotOwned: Strike(sender, "an order for another's ship"); return;
        case CommandOutcome::Malformed: Strike(sender, "order"); return;
        case CommandOutcome::NotCommand:
            if (!local)
                Strike(sender, "type");
            return;
        }
        return;
    }
    }
}
