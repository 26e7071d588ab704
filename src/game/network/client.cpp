/*
 * Runs the player's side of a network session: it gathers hosts for the browser, connects to a row
 * or a typed address, and applies the server's messages to the local session block and the battle.
 * Update carries the connection through idle, pending, connecting and connected. The connection
 * callbacks only note a state, a reason or a queued message, and Update acts on them in the frame.
 * HostLock guards the host rows and SessionLock the message queue. Init comes first, since it
 * opens the transport and loads the player's files.
 */
#include "game/network/client.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "basic/core/app_host.h"
#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/visible_text.h"
#include "game/game.h"
#include "game/network/battle_messages.h"
#include "game/network/listed_identifier.h"
#include "game/network/master_client.h"
#include "game/network/replication.h"
#include "game/network/server.h"
#include "game/network/ship_commands.h"
#include "game/network/voice.h"
#include "universe/universe.h"

// The block starts as zeros, so an identifier cut to 29 characters still ends with a zero at byte
// 30. The version lies at bytes 31 and 32, low byte first, and the mod name starts at 33.
// Scrambling comes last because it works over the finished block, the drawn key byte included.
std::array<uint8_t, ConnectDataSize> EncodeConnectData(const std::string& identifier, const char* modName)
{
    std::array<uint8_t, ConnectDataSize> data{};
    data[0] = DrawNetKey();
    std::strncpy(reinterpret_cast<char*>(data.data() + 1), identifier.c_str(), 29);
    data[31] = uint8_t(GameVersion);
    data[32] = uint8_t(GameVersion >> 8);
    std::strncpy(reinterpret_cast<char*>(data.data() + 33), modName, 50);
    NetScramble(data.data(), data.size());
    return data;
}

GClient::GClient() = default;

GClient::~GClient()
{
    Net.Close();
    // A client created later may have taken the global pointer over; it is cleared only while it
    // still names this one.
    if (NetClient == this)
        NetClient = nullptr;
}

void GClient::CreateTransport()
{
    HostShowLoading(false);
    if (ConnState == ConnConnected || Net.IsConnected())
        Net.CancelConnect();
    Net.Close();
    Net.Initialize(this, 0);
    // Set after Initialize, on the transport in its new state. An empty list leaves the
    // transport's own targets as they are.
    if (!BroadcastTargets.empty())
        Net.BroadcastTargets = BroadcastTargets;
}

bool GClient::Init()
{
    GNetBase::Init();
    NetClient = this;
    CreateTransport();
    if (TheGame) {
        // A path set before Init is kept. Without a game both paths can stay empty, and then the
        // lists live in memory only: nothing is read or saved.
        if (FavouritesPath.empty())
            FavouritesPath = std::string(TheGame->SaveRoot) + FavouritesFileName;
        if (KnownServersPath.empty())
            KnownServersPath = std::string(TheGame->SaveRoot) + KnownServersFileName;
    }
    LoadPlayerFiles();
    ConnectTimer = 2.0f;
    return true;
}

namespace {

// Reads one of the player's files; one that is there but cannot be read is set aside and reported.
// False when it could not be set aside: it must not be written over.
bool ReadPlayerFile(const std::string& path, const char* what, const std::function<bool(std::string*)>& load,
                    std::vector<std::string>& reports)
{
    std::error_code ec;
    // A missing file is no failure: the list stays empty and may be saved later.
    if (path.empty() || !std::filesystem::exists(NativePath(path.c_str()), ec))
        return true;
    std::string error;
    if (load(&error))
        return true;
    const std::string aside = SetAsideDamagedFile(path.c_str());
    const std::string report =
        aside.empty() ? std::string("Your ") + what + " could not be read (" + error +
                            "), nor the file be renamed: it is left as it is, and nothing is written over it."
                      : std::string("Your ") + what + " could not be read (" + error + "). The file was kept as " +
                            aside + ", and a new list begun.";
    LogPrint("Network: %s", report.c_str());
    reports.push_back(report);
    // Once the damaged file has another name its path is free for a new list. If the renaming
    // failed, the caller keeps false in its writable flag, and the later saves are left out.
    return !aside.empty();
}

}  // namespace

void GClient::LoadPlayerFiles()
{
    // Both lists are emptied first, so loading again replaces the entries instead of adding to
    // them.
    Favourites.clear();
    Known.Clear();
    FavouritesWritable = ReadPlayerFile(
        FavouritesPath, "favourites",
        [&](std::string* error) { return LoadFavourites(FavouritesPath.c_str(), Favourites, error); }, FileReports);
    // Favourites of earlier versions (kept under identifiers that no server proves now) stay in the list
    // and the file: the master lists no host under them, so they show as unreachable until the player
    // removes them.
    for (FavouriteEntry& f : Favourites)
        MakePlainLine(f.HostName, sizeof f.HostName);
    KnownServersWritable = ReadPlayerFile(
        KnownServersPath, "list of the servers you joined",
        [&](std::string* error) { return Known.Load(KnownServersPath.c_str(), error); }, FileReports);
    HostListChanged = true;
}

// ---------------------------------------------------------------------------------------------------
// Host list

namespace {

// A host's texts as the browser shows them: one line each, without control characters.
void MakeTextsPlain(HostInfo& info)
{
    MakePlainLine(info.HostText, sizeof info.HostText);
    MakePlainLine(info.HostName, sizeof info.HostName);
    MakePlainLine(info.HostDescr, sizeof info.HostDescr);
    MakePlainLine(info.ModName, sizeof info.ModName);
    MakePlainLine(info.GameType, sizeof info.GameType);
    MakePlainLine(info.GameName, sizeof info.GameName);
}

bool SameAddress(const std::optional<NetAddress>& a, const NetAddress& b)
{
    // A row without an address matches no address.
    return a && a->Host == b.Host && a->Port == b.Port;
}

}  // namespace

std::vector<HostEntry> GClient::Hosts()
{
    // The caller gets a copy and can read it without the lock while network answers change the
    // list. An index into the copy may therefore name another row, or none, by the time it is
    // used.
    std::lock_guard<std::mutex> hold(HostLock);
    return HostList;
}

size_t GClient::HostCount()
{
    std::lock_guard<std::mutex> hold(HostLock);
    return HostList.size();
}

// The caller holds HostLock, which cannot be taken a second time here, and passes an index inside
// the list. The selection follows its row: with row 5 selected, removing row 2 makes it 4, and
// removing row 5 itself makes it -1.
void GClient::RemoveHostAt(size_t index)
{
    HostList.erase(HostList.begin() + long(index));
    if (SelectedHost == int(index))
        SelectedHost = -1;
    else if (SelectedHost > int(index))
        --SelectedHost;
}

// Ends the local search, a query still waiting to be sent and the list the master may be sending.
// The rows and LastSources stay, so that BrowseHosts can later go on with the same list.
void GClient::StopBrowsing()
{
    Sources = 0;
    Net.CancelEnum();
    MasterQueryPending = false;
    if (Master && Master->IsConnected()) {
        const uint8_t stop[2] = {uint8_t(mastermsg::Stop), uint8_t(mastermsg::Stop >> 8)};
        Master->Send(stop, 2);
    }
}

bool GClient::BrowseHosts(uint32_t sources, bool restart)
{
    // Asking again for the same sources without restart keeps the rows and the selection and only
    // starts the searches anew. Other sources, or a restart, begin with an empty list.
    if (restart || sources != LastSources) {
        StopBrowsing();
        std::lock_guard<std::mutex> hold(HostLock);
        SelectedHost = -1;
        HostList.clear();
        HostListChanged = true;
        Sources = sources;
        // Favourites get their rows at once, with a name and an identifier but no address, so that
        // they show before anything answers. AddHost or EnumResponse later fills the row that has
        // the same identifier.
        if (sources & BrowseFavourites) {
            for (const FavouriteEntry& f : Favourites) {
                HostEntry e;
                SetField(e.Info.Identifier, f.Identifier);
                SetField(e.Info.HostName, f.HostName);
                e.TimeToLive = NeverTime;
                HostList.push_back(e);
            }
        }
    } else {
        StopBrowsing();
        Sources = sources;
    }
    if (sources & BrowseLocal) {
        // A port set on this client goes before the one in the settings. The address has no host,
        // which makes the search a broadcast.
        const uint32_t port = EnumPort ? EnumPort : uint32_t(Settings.Multiplay_Port);
        Net.EnumHosts(GameApplication, NetAddress{"", port}, 0, 1000, 0);
    }
    if (sources & (BrowseInternet | BrowseFavourites)) {
        // The master client is made at the first need and used again for later lists.
        if (!Master) {
            Master = new GMasterClient();
            Master->Identifier = Identifier;
            Master->Init();
        }
        // The query is only marked here, because the master may not be connected yet. Update calls
        // RequestServerList every frame while the mark is set, and the mark goes once the query
        // was sent.
        MasterQueryPending = true;
    }
    LastSources = sources;
    return true;
}

void GClient::EnumResponse(const platform::net::AppDesc& desc, const NetAddress& host, uint32_t roundTripMs)
{
    // Only an answer that proves a key counts, and it counts for the identity of that key alone: what
    // the answer's description says its identifier is does not matter, so no answer renames a row.
    if (!desc.ServerKey)
        return;
    HostInfo info;
    if (!ReadHostInfo(desc.Reserved.data(), desc.Reserved.size(), info))
        return;  // an answer that does not hold a sound description is not listed
    MakeTextsPlain(info);
    SetField(info.Identifier, ListedIdentifier(*desc.ServerKey).c_str());
    std::lock_guard<std::mutex> hold(HostLock);
    // The answer refreshes the row of its identity at its own address. A server of the local network
    // answers the search at each of its addresses (loopback, its interfaces): its local row follows
    // the latest answer, as the master's rows never do (the master says where a host is).
    auto it = std::find_if(HostList.begin(), HostList.end(), [&](const HostEntry& e) {
        return strncasecmp(e.Info.Identifier, info.Identifier, sizeof info.Identifier) == 0 &&
               (SameAddress(e.Address, host) || e.Source == 0);
    });
    if (it == HostList.end()) {
        // New rows come from the local network's answers only; elsewhere an answer measures a row.
        if (!(Sources & BrowseLocal) || HostList.size() >= MaxHostEntries)
            return;
        HostList.emplace_back();
        it = HostList.end() - 1;
    } else {
        // The row is filled anew but keeps its source. A row from the master thus stays one and
        // does not time out after a local answer, while a local row (source 0) keeps its limited
        // life.
        const uint8_t source = it->Source;
        *it = HostEntry{};
        it->Source = source;
    }
    HostEntry& e = *it;
    e.Reachable = 1;
    e.Refreshed = 1;
    e.Info = info;
    e.Info.Instance = desc.Instance;
    // A dedicated server counts as one of its own players: a count of 5 is shown as 4.
    e.Info.CurrentPlayers = int32_t(desc.CurrentPlayers) - (info.Dedicated ? 1 : 0);
    e.Address = host;
    e.Key = desc.ServerKey;
    HostTextFromAddress(host, e.HostText, e.Port);
    e.Latency = std::max<uint32_t>(roundTripMs, 1);  // 0 would mean "not measured"
    // Each answer gives a local row its full time again. Update counts that time down, so a server
    // that falls silent disappears from the list.
    e.TimeToLive = e.Source ? NeverTime : LocalHostTimeToLive;
    HostListChanged = true;
}

void GClient::AddHost(int source, const HostInfo& listed, float timeToLive)
{
    HostInfo info = listed;
    MakeTextsPlain(info);
    // When the host text or port is unusable there is no address. The row is still listed, but its
    // latency is not measured.
    const std::optional<NetAddress> address = AddressFromHost(info.HostText, info.Port);
    std::lock_guard<std::mutex> hold(HostLock);
    // A row is replaced as a whole (name and address together); its measured latency stays only
    // while the address does.
    auto it = std::find_if(HostList.begin(), HostList.end(), [&](const HostEntry& e) {
        return strncasecmp(e.Info.Identifier, info.Identifier, sizeof info.Identifier) == 0;
    });
    uint32_t latency = 0;
    std::optional<platform::crypto::PublicKey> key;
    if (it == HostList.end()) {
        // A list of favourites alone takes no other hosts: what arrives here may only fill the
        // rows that BrowseHosts made.
        if (LastSources == BrowseFavourites)
            return;
        // A full list gives a new row the place of one the running list has not refreshed (its end
        // drops those): the list keeps the first rows of each answer, in the master's order.
        if (HostList.size() >= MaxHostEntries) {
            // The search runs from the end, so the last row not refreshed gives way first. The
            // reverse position is then turned into an index: in a list of 10 rows, a find at the
            // very last one gives 10 - 1 = 9.
            const auto stale =
                std::find_if(HostList.rbegin(), HostList.rend(), [](const HostEntry& e) { return !e.Refreshed; });
            if (stale == HostList.rend())
                return;
            RemoveHostAt(size_t(HostList.rend() - stale) - 1);
        }
        HostList.emplace_back();
        it = HostList.end() - 1;
    } else {
        if (address && SameAddress(it->Address, *address))
            latency = it->Latency;
        key = it->Key;  // the key its identity stands for
        *it = HostEntry{};
    }
    HostEntry& e = *it;
    e.Info = info;
    e.Source = uint8_t(source);
    e.Reachable = 1;
    e.Refreshed = 1;
    e.Latency = latency;
    e.Key = key;
    e.Address = address;
    e.HostText = info.HostText;
    e.Port = info.Port;
    e.TimeToLive = timeToLive;
    // Asks this address alone. The answer comes back through EnumResponse, which stores a latency
    // of at least 1, so a later listing of the same address keeps that value and does not ask
    // again.
    if (e.Latency == 0 && e.Address)
        Net.EnumHosts(GameApplication, *e.Address, 1, 0, 10000);
    HostListChanged = true;
}

// To be called when a list from the master has ended. RequestServerList cleared the Refreshed mark
// of every row, and AddHost and EnumResponse set it again, so the rows still without it were in no
// answer. Favourites stay whether they answer or not.
void GClient::DropStaleHosts()
{
    if (LastSources == BrowseFavourites)
        return;
    std::lock_guard<std::mutex> hold(HostLock);
    // Goes backwards, so that removing a row does not move the ones still to be looked at.
    for (size_t i = HostList.size(); i-- > 0;)
        if (!HostList[i].Refreshed)
            RemoveHostAt(i);
    HostListChanged = true;
}

void GClient::MarkHostGone(const std::array<uint8_t, 16>& instance, const char* identifier)
{
    // Without an identifier the instance alone decides. Only the first matching row is handled,
    // and the loop ends there, since a removal moves the rows behind it. A list of favourites
    // keeps the row and shows it as unreachable.
    std::lock_guard<std::mutex> hold(HostLock);
    for (size_t i = 0; i < HostList.size(); ++i)
        if (HostList[i].Info.Instance == instance &&
            (!identifier ||
             strncasecmp(HostList[i].Info.Identifier, identifier, sizeof HostList[i].Info.Identifier) == 0)) {
            if (LastSources == BrowseFavourites)
                HostList[i].Reachable = 0;
            else
                RemoveHostAt(i);
            HostListChanged = true;
            return;
        }
}

void GClient::RequestServerList()
{
    if (!Master || !Master->IsConnected())
        return;
    auto query = [&](const char* identifier) {
        // The message starts as zeros, so an identifier of 29 characters still ends with one.
        // Scrambling begins at byte 2, which leaves the two type bytes readable and covers the key
        // byte and the 30 bytes after it.
        uint8_t m[mastermsg::QuerySize] = {uint8_t(mastermsg::Query), uint8_t(mastermsg::Query >> 8)};
        m[2] = DrawNetKey();
        std::strncpy(reinterpret_cast<char*>(m + 3), identifier, 29);
        NetScramble(m + 2, 31);
        Master->Send(m, sizeof m);
    };
    // Favourites are asked for one by one, and their rows keep their marks. Otherwise one query
    // goes out for the list, and the marks are cleared before it is sent, so that no row of the
    // new answer can lose its mark again.
    if (LastSources == BrowseFavourites) {
        for (const FavouriteEntry& f : Favourites)
            query(f.Identifier);
    } else {
        {
            std::lock_guard<std::mutex> hold(HostLock);
            for (HostEntry& e : HostList)
                e.Refreshed = 0;
        }
        query("");
    }
    MasterQueryPending = false;
}

// ---------------------------------------------------------------------------------------------------
// Favourites

namespace {
bool SameIdentifier(const char* a, const char* b) { return strncasecmp(a, b, 32) == 0; }
}  // namespace

bool GClient::IsFavourite(const HostEntry& host)
{
    return std::any_of(Favourites.begin(), Favourites.end(),
                       [&](const FavouriteEntry& f) { return SameIdentifier(f.Identifier, host.Info.Identifier); });
}

void GClient::AddFavourite(const HostEntry& host)
{
    auto it = std::find_if(Favourites.begin(), Favourites.end(),
                           [&](const FavouriteEntry& f) { return SameIdentifier(f.Identifier, host.Info.Identifier); });
    // A host that is a favourite already gets its entry refreshed, not a second one.
    if (it == Favourites.end()) {
        Favourites.emplace_back();
        it = Favourites.end() - 1;
    }
    SetField(it->HostName, host.Info.HostName);
    SetField(it->Identifier, host.Info.Identifier);
    const std::string_view identity(host.Info.Identifier, strnlen(host.Info.Identifier, sizeof host.Info.Identifier));
    // The row's key is taken only when it gives the very identifier the row is listed under.
    // Failing that, the key of an earlier join under this identity serves. With neither, the entry
    // keeps what it had, and RecordJoin can fill in a missing key later.
    if (host.Key && SameIdentity(ListedIdentifier(*host.Key), identity))
        it->Key = host.Key;
    else if (const KnownServer* joined = Known.ByIdentity(identity))
        it->Key = joined->Key;
    SaveFavouritesFile();
    HostListChanged = true;
}

void GClient::RemoveFavourite(const HostEntry& host)
{
    std::erase_if(Favourites,
                  [&](const FavouriteEntry& f) { return SameIdentifier(f.Identifier, host.Info.Identifier); });
    SaveFavouritesFile();
    HostListChanged = true;
}

void GClient::SaveFavouritesFile()
{
    // A file that could neither be read nor renamed is left alone here. When writing fails the
    // list in memory still holds, and the failure is only logged.
    if (!FavouritesPath.empty() && FavouritesWritable && !SaveFavourites(FavouritesPath.c_str(), Favourites))
        LogPrint("Network: the favourites could not be written to %s", NativePath(FavouritesPath.c_str()).c_str());
}

Recognition GClient::Recognise(const HostEntry& host) const
{
    // The leading colons call the free function and not this method again. The lengths are bounded
    // by the fields, which need not end with a zero.
    return ::Recognise(
        Known, Favourites, std::string_view(host.Info.HostName, strnlen(host.Info.HostName, sizeof host.Info.HostName)),
        std::string_view(host.Info.Identifier, strnlen(host.Info.Identifier, sizeof host.Info.Identifier)));
}

void GClient::RememberJoin()
{
    const std::optional<platform::crypto::PublicKey> key = Net.ServerKey();
    if (!key || JoinRemembered)
        return;  // a replayed session, a server that proved nothing, or a welcome said again
    // Connect clears this mark, so each connection is recorded once at most.
    JoinRemembered = true;
    std::string name = ConnectName;
    // After connecting to a typed address there is no name yet. A row whose identity fits the
    // proven key lends its own; if there is none, the join is recorded without a name.
    if (name.empty()) {
        const std::string identity = ListedIdentifier(*key);
        std::lock_guard<std::mutex> hold(HostLock);
        for (const HostEntry& e : HostList)
            if (SameIdentity(std::string_view(e.Info.Identifier, strnlen(e.Info.Identifier, sizeof e.Info.Identifier)),
                             identity)) {
                name.assign(e.Info.HostName, strnlen(e.Info.HostName, sizeof e.Info.HostName));
                break;
            }
    }
    RecordJoin(*key, name);
}

void GClient::RecordJoin(const platform::crypto::PublicKey& key, const std::string& name)
{
    Known.Remember(key, name);
    if (!KnownServersPath.empty() && KnownServersWritable && !Known.Save(KnownServersPath.c_str()))
        LogPrint("Network: the servers joined could not be written to %s",
                 NativePath(KnownServersPath.c_str()).c_str());
    const std::string identity = ListedIdentifier(key);
    bool learned = false;
    // A favourite kept without a key learns it from this join, and from then on Connect demands
    // exactly that key. A key that is already kept is not replaced.
    for (FavouriteEntry& f : Favourites)
        if (!f.Key &&
            SameIdentity(std::string_view(f.Identifier, strnlen(f.Identifier, sizeof f.Identifier)), identity)) {
            f.Key = key;
            learned = true;
        }
    if (learned)
        SaveFavouritesFile();
    HostListChanged = true;
}

// ---------------------------------------------------------------------------------------------------
// Connecting and leaving

bool GClient::Connect(int entry, const char* password, const char* addressText, uint32_t port)
{
    // Leaves first, because that resets the player's own slot, the selection and the typed
    // address, which are filled again below. Nothing is sent to the new server here: with the
    // state pending and the timer at 0, the next Update makes the attempt.
    Leave();
    LastResult = 0;
    // Whether a typed address wants a password is not known, so the given one is kept for it. A
    // row that asks for none gets an empty password, even if the player typed one.
    bool needsPassword = true;
    ConnectIdentity.clear();
    ConnectName.clear();
    ConnectFavourite = false;
    ConnectKey.reset();
    JoinRemembered = false;
    if (addressText && *addressText) {
        DirectAddress = AddressFromHost(addressText, port);
        if (!DirectAddress)
            return false;
        ConnectInstance = {};
    } else {
        std::lock_guard<std::mutex> hold(HostLock);
        SelectedHost = entry >= 0 && size_t(entry) < HostList.size() ? entry : -1;
        if (SelectedHost >= 0) {
            const HostEntry& row = HostList[size_t(SelectedHost)];
            needsPassword = row.Info.PasswordRequired != 0;
            ConnectInstance = row.Info.Instance;
            // The identity and name are copied, so that the proof and the later record of the join
            // do not depend on the row staying in the list.
            ConnectIdentity.assign(row.Info.Identifier, strnlen(row.Info.Identifier, sizeof row.Info.Identifier));
            ConnectName.assign(row.Info.HostName, strnlen(row.Info.HostName, sizeof row.Info.HostName));
            // A favourite's server must prove the very key the favourite keeps.
            for (const FavouriteEntry& f : Favourites)
                if (SameIdentifier(f.Identifier, row.Info.Identifier)) {
                    // The favourite may have no key yet; then only the row's identity is checked.
                    // The flag also picks the message shown when another server answers.
                    ConnectFavourite = true;
                    ConnectKey = f.Key;
                }
        }
    }
    SetField(Own.Name, Settings.Multiplay_PlayerName);
    Own.Face = Settings.Multiplay_PlayerFace;
    Password = needsPassword && password ? std::string(password).substr(0, MaxPasswordChars) : std::string();
    ConnState = ConnPending;
    ConnectAttempts = 0;
    ConnectTimer = 0.0f;
    ApplyVoiceSetting();
    return true;
}

// Brings the client back to idle from any state. Connect uses it before a new attempt, and Update
// after an ended session or replay. The battle goes first, while the session block and the
// player's slot still hold their values.
void GClient::Leave()
{
    LeaveBattle();
    ReleaseVoice();
    VoiceConfirmed = false;
    Net.CancelConnect();
    MasterQueryPending = false;
    if (Master && Master->IsConnected()) {
        const uint8_t stop[2] = {uint8_t(mastermsg::Stop), uint8_t(mastermsg::Stop >> 8)};
        Master->Send(stop, 2);
    }
    Block = SessionBlock{};
    // The language belongs to the player and not to the session, so it outlives the reset. Name
    // and face are read from the settings again by Connect.
    const int32_t language = Own.Language;
    Own = PlayerSlot{};
    Own.Language = language;
    SelectedHost = -1;
    DirectAddress.reset();
    ConnState = ConnIdle;
    {
        // What the left session sent means nothing to the next one.
        std::lock_guard<std::mutex> hold(SessionLock);
        Queue.clear();
    }
    Sources = 0;
    RecordState = RecordOff;
    SessionFaultLogged = false;
    BattleRefused = false;
}

void GClient::ConnectComplete(result::Code code)
{
    // The state is connected even after a refusal, and it is set before the reason. In the other
    // order Update could act on the reason and go idle, and this line would then make the client
    // connected again. With a reason set, Update leaves before it looks at the state.
    ConnState = ConnConnected;
    if (code == result::PlayInvalidPassword)
        DisconnectReason = ReasonInvalidPassword;
    else if (code == result::PlaySessionFull)
        DisconnectReason = ReasonSessionFull;
    else if (code == result::PlayNotAllowed)
        DisconnectReason = ReasonBanned;
    else if (code == RefusedIdentifierInUse)
        DisconnectReason = ReasonIdentifierInUse;
    else if (code == platform::net::OtherServerKey)
        DisconnectReason = ReasonOtherServer;
    else if (code != 0)
        DisconnectReason = ReasonCannotConnect;
}

// Nothing is applied here: the bytes wait in the queue until the frame drains it.
void GClient::Receive(const uint8_t* data, size_t size) { QueueFromNetwork(0, data, size); }

void GClient::TerminateSession()
{
    // A reason the server gave before it dropped us (kicked, banned) stays.
    int32_t none = ReasonNone;
    DisconnectReason.compare_exchange_strong(none, ReasonTerminated);
}

void GClient::Send(const uint8_t* message, size_t size)
{
    if (!message || size == 0)
        return;
    // Sent messages are recorded with direction 0 and received ones are replayed from direction 1.
    // Replay needs the sent ones too, as the recorded JoinBattle tells it where the battle began.
    WriteRecord(0, message, size);
    Net.Send(message, size, true);
}

void GClient::SendVoice(const uint8_t* message, size_t size, bool reliable)
{
    // Voice goes out only while connected and is not written to the record.
    if (message && size && ConnState == ConnConnected)
        Net.Send(message, size, reliable);
}

void GClient::SendText(const char* text)
{
    MessageWriter w(msg::ConsoleLine);
    w.U32(Own.PlayerId).Field(text, 101);
    Send(w.Data(), w.Size());
}

void GClient::SendOption(int32_t value)
{
    MessageWriter w(msg::Option);
    w.U32(Own.PlayerId).U8(uint8_t(value));
    Send(w.Data(), w.Size());
}

// Rebuilds the state at which the recorded player entered the battle. Received messages are queued
// up to his own JoinBattle, whose time becomes the clock, and are then applied together. Update
// with a step of 0 enters the battle if they show a running game, and only then does the timed
// replay take over.
bool GClient::Replay(const char* name)
{
    if (!OpenRecord(name))
        return false;
    RecordClock = 0.0;
    RecordState = RecordOff;
    ConnState = ConnConnected;
    double time = 0.0;
    uint8_t direction = 0;
    std::vector<uint8_t> m;
    while (ReadRecord(time, direction, m)) {
        if (direction == 1) {
            QueuedMessage q;
            q.Bytes = m;
            std::lock_guard<std::mutex> hold(SessionLock);
            Queue.push_back(std::move(q));
        } else if (MessageType(m.data(), m.size()) == msg::JoinBattle) {
            RecordClock = time;
            break;
        }
    }
    DrainQueue();
    Update(0.0f);
    RecordState = Replaying;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The battle

bool GClient::JoinBattle()
{
    if (InBattle)
        return true;
    // The refusal holds until Leave or until a session block shows that the game no longer runs.
    // Until then the calls made each frame end here.
    if (BattleRefused || !NetFlow.JoinBattle)
        return false;
    if (!NetFlow.JoinBattle(*this)) {
        // The battle cannot be built on this machine: the player is told once and stays in the lobby
        // until the game ends; building it again every frame would fail the same way.
        BattleRefused = true;
        LogPrint("Network: the running game's battle cannot be entered here");
        if (NetFlow.ShowLobby)
            NetFlow.ShowLobby();
        if (NetFlow.PostText)
            NetFlow.PostText("mpc_battlefailed");
        return false;
    }
    InBattle = true;
    // The battle shows the side of the own player's race: the HUD's lists and orders go by it.
    if (const PlayerSlot* own = FindPlayer(Own.PlayerId); own && own->Race > 0 && NetFlow.SelectBattleRace)
        NetFlow.SelectBattleRace(own->Race);
    // Sent only once the battle stands here. In a record this message also marks the point up to
    // which Replay reads ahead.
    MessageWriter w(msg::JoinBattle);
    w.U32(Own.PlayerId);
    Send(w.Data(), w.Size());
    return true;
}

void GClient::LeaveBattle()
{
    if (!InBattle)
        return;
    // Cleared before the hook runs, so that a call coming back here from it does nothing.
    InBattle = false;
    if (NetFlow.LeaveBattle)
        NetFlow.LeaveBattle(*this);
}

// ---------------------------------------------------------------------------------------------------
// The frame

void GClient::Update(float step)
{
    // When the connection ended, what the server sent before it (a kick or ban notice) still counts.
    if (DisconnectReason == ReasonTerminated)
        DrainQueue();
    // Reading and clearing is one step, so each reason is handled once, even when a callback sets
    // another at the same moment.
    if (const int32_t reason = DisconnectReason.exchange(ReasonNone); reason != ReasonNone) {
        Leave();
        // ConnectFavourite is still valid here, since Leave does not touch it.
        const char* text = reason == ReasonSessionFull       ? "mpc_sessionfull"
                           : reason == ReasonInvalidPassword ? "mpc_invalidpw"
                           : reason == ReasonCannotConnect   ? "mpc_cantconnect"
                           : reason == ReasonKicked          ? "mpc_kicked"
                           : reason == ReasonBanned          ? "mpc_banned"
                           : reason == ReasonServerClosed    ? "mpc_serverclosed"
                           : reason == ReasonIdentifierInUse ? "mpc_identinuse"
                           : reason == ReasonOtherServer ? (ConnectFavourite ? "mpc_otherfavourite" : "mpc_otherserver")
                                                         : "mpc_broken";
        LogPrint("Network: left the session (%s)", text);
        if (NetFlow.PostText)
            NetFlow.PostText(text);
        if (NetFlow.OpenServerBrowser)
            NetFlow.OpenServerBrowser();
    }
    GNetBase::Update(step);
    if (RecordState == ReplayFinished)
        Leave();
    if (MasterQueryPending)
        RequestServerList();

    // An attempt has 20 seconds. After that it is cancelled and the next one starts 10 seconds
    // later, so attempts that get no answer begin at 0, 30 and 60 seconds. One that cannot even be
    // started is tried again after 2 seconds.
    switch (ConnState.load()) {
    case ConnIdle:
        // Runs once a second and only while browsing, which makes TimeToLive a number of seconds:
        // a row with 3 left goes at the third tick.
        if (SecondTick && Sources) {
            std::lock_guard<std::mutex> hold(HostLock);
            for (size_t i = HostList.size(); i-- > 0;) {
                HostList[i].TimeToLive -= 1.0f;
                if (HostList[i].TimeToLive <= 0.0f) {
                    RemoveHostAt(i);
                    HostListChanged = true;
                }
            }
        }
        break;
    case ConnPending:
        ConnectTimer -= step;
        if (ConnectTimer <= 0.0f) {
            // The address is copied under the lock, and the lock is released before connecting.
            std::optional<NetAddress> host = DirectAddress;
            if (!host) {
                std::lock_guard<std::mutex> hold(HostLock);
                if (SelectedHost >= 0 && size_t(SelectedHost) < HostList.size())
                    host = HostList[size_t(SelectedHost)].Address;
            }
            // The server proves its key before the player says anything: a row's server must prove the
            // row's identity, a typed address any key. The player's identifier for that key is made
            // then (on the network thread, from what is worked out here) and sealed to it.
            platform::net::Client::ServerProof proof;
            // The expected identity and key are copied into the function, which runs later and on
            // another thread. A server without a key is refused in any case. A typed address has
            // no expected identity and accepts any key, while a favourite with a kept key accepts
            // that one alone.
            proof.AcceptKey = [expected = ConnectIdentity,
                               kept = ConnectKey](const std::optional<platform::crypto::PublicKey>& key) {
                return key && (expected.empty() || strcasecmp(ListedIdentifier(*key).c_str(), expected.c_str()) == 0) &&
                       (!kept || *key == *kept);
            };
            // An identifier set on this client is sent as it is, and the player's secret is then
            // not fetched. Otherwise the identifier is derived from the secret and the server's
            // key.
            proof.MakeData = [secret = Identifier.empty() ? CurrentPlayerSecret() : PlayerSecret{}, fixed = Identifier,
                              mod = std::string(Settings.Misc_GameName)](
                                 const std::optional<platform::crypto::PublicKey>& key) {
                const std::string id = !fixed.empty() ? fixed : key ? PlayerIdentifierFor(secret, *key) : std::string();
                const auto data = EncodeConnectData(id, mod.c_str());
                return std::vector<uint8_t>(data.begin(), data.end());
            };
            if (host && Net.Connect(GameApplication, ConnectInstance, *host, Password, nullptr, 0, proof)) {
                ConnectedHost = HostPortText(*host);
                ConnState = ConnConnecting;
                ConnectTimer = 20.0f;
            } else {
                Net.CancelConnect();
                ConnectTimer = 2.0f;
            }
        }
        break;
    case ConnConnecting:
        ConnectTimer -= step;
        if (ConnectTimer <= 0.0f) {
            Net.CancelConnect();
            ++ConnectAttempts;
            ConnState = ConnPending;
            ConnectTimer = 10.0f;
        }
        break;
    case ConnConnected: {
        const PlayerSlot* own = FindPlayer(Own.PlayerId);
        // The server shows the voice once it took it; should it lose it again, the voice is made anew.
        if (Voice && own && own->Voice != VoiceNone) {
            // Only a voice the server has shown before can count as lost. Without this mark the
            // wait for the first confirmation would look like a loss, and the voice would be made
            // again every frame.
            VoiceConfirmed = true;
        } else if (Voice && VoiceConfirmed) {
            VoiceConfirmed = false;
            ReleaseVoice();
            VoiceCreatePending = true;
        }
        // Team 0 keeps the player out of the battle, and the upper bound matters because the team
        // indexes the table of teams below.
        if (Block.Game.GameState == GameRunning && own && own->Team > 0 && own->Team < TeamCount) {
            if (InBattle) {
                // The player's race changed during the battle: the view moves to the new side, and
                // the countdown starts again from the value of his team.
                if (TheUniverse && own->Race != TheUniverse->PlayersRace) {
                    TheUniverse->PlayersRace = own->Race;
                    if (NetFlow.SelectBattleRace)
                        NetFlow.SelectBattleRace(own->Race);
                    TeamChangeCountdown = Block.Game.Teams[own->Team].TeamChangeEnabled;
                }
            } else {
                // Set before joining, so that the next frame does not take the player's first race
                // for a change of sides.
                if (TheUniverse)
                    TheUniverse->PlayersRace = own->Race;
                JoinBattle();
            }
        }
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Messages from the server

void GClient::OnAppMessage(uint32_t, bool, const uint8_t* m, size_t size)
{
    if (!m)
        return;  // a refused batch
    ApplyMessage(m, size);
}

void GClient::ApplyMessage(const uint8_t* m, size_t size)
{
    // Needs at least the two type bytes, or the remaining size would wrap round. The reader starts
    // behind them, so the sizes compared below are 2 larger than the fields read.
    ByteReader r(m + 2, size - 2);
    switch (MessageType(m, size)) {
    case msg::Result: TakeResult(m, size); break;
    case msg::Welcome: {
        if (size != 6)
            break;
        const uint32_t id = r.U32();
        // The player left before the welcome was applied. Leaving again cancels the connection,
        // and no player number is taken.
        if (ConnState == ConnIdle) {
            Leave();
            break;
        }
        Own.PlayerId = id;
        // The join is remembered only now that the server has let the player in, not when its key
        // was proven.
        RememberJoin();
        MessageWriter w(msg::PlayerInfo);
        w.U32(id).Field(Own.Name, 51).U8(uint8_t(Own.Face)).U8(uint8_t(Own.Language)).U8(uint8_t(Own.Voice));
        Send(w.Data(), w.Size());
        break;
    }
    case msg::Disconnected:
        if (size == 3) {
            const uint8_t reason = r.U8();
            // Only the reasons a server may give are taken; the others are found by the client
            // itself. This one replaces ReasonTerminated, so a kick drained after the connection
            // ended is shown as a kick and not as a broken connection.
            if (reason == ReasonKicked || reason == ReasonBanned || reason == ReasonServerClosed)
                DisconnectReason = reason;
        }
        break;
    case msg::JoinedLeft: {
        std::string name;
        const uint8_t left = r.U8();
        // 54 bytes are the type (2), the flag (1) and the name field (51).
        if (size == 54 && ReadField(r, 51, name) && NetFlow.ChatLine) {
            const std::string line = std::string(left ? "<<<<<" : ">>>>>") + " " + name;
            NetFlow.ChatLine(0, line.c_str());
        }
        break;
    }
    case msg::GameCancelled:
        if (NetFlow.ShowLobby)
            NetFlow.ShowLobby();
        if (NetFlow.PostText)
            NetFlow.PostText("mpc_gamecancelled");
        break;
    case msg::ConsoleText: {
        std::string text;
        if (size == 103 && ReadField(r, 101, text) && NetFlow.ConsolePrint)
            NetFlow.ConsolePrint(("<<mpserver<< " + text).c_str());
        break;
    }
    case msg::SessionReset:
        if (size == 2)
            Block = SessionBlock{};
        break;
    case msg::SessionDelta: {
        const uint16_t offset = r.U16();
        const uint8_t n = r.U8();
        // Type, offset and length take 5 bytes and the run follows. With offset 10 and length 4
        // the message has 9 bytes and changes bytes 10 to 13 of the block. A run reaching past the
        // end of the block is dropped whole.
        if (size < 5 || n == 0 || n > msg::MaxDeltaRun || size != 5u + n || size_t(offset) + n > sizeof Block)
            break;
        // The run is taken only when the block it makes holds every index and count in its range:
        // the screens, the HUD and the battle index their tables with them.
        SessionBlock changed = Block;
        std::memcpy(reinterpret_cast<uint8_t*>(&changed) + offset, m + 5, n);
        // A run can overwrite the zero that ends a text, so the texts are closed before the block
        // is checked and used.
        TerminateTexts(changed);
        if (const char* why = SessionBlockFault(changed)) {
            // Logged once a session, since every later run could fail for the same reason; Leave
            // allows the next report.
            if (!SessionFaultLogged)
                LogPrint("Network: a session block run from the server is refused (%s)", why);
            SessionFaultLogged = true;
            break;
        }
        // A player whose slot empties (or passes to another) has left: his ships go with him.
        if (TScene* scene = NetFlow.BattleScene ? NetFlow.BattleScene() : nullptr)
            for (int i = 0; i < MaxSlots; ++i)
                if (Block.Slots[i].PlayerId && Block.Slots[i].PlayerId != changed.Slots[i].PlayerId &&
                    Block.Slots[i].PlayerId != Own.PlayerId)
                    ForgetDepartedPlayerShips(scene, static_cast<const GPlayerRecord*>(&Block.Slots[i]));
        // The block is replaced only after the loop above, which compares both and hands over the
        // departed player's record from the old one. A refused run never gets here and leaves the
        // block as it was.
        Block = changed;
        if (Voice)
            Voice->ForgetTalkers([this](uint32_t talker) { return FindPlayer(talker) == nullptr; });
        // The game has ended or not begun, so the battle closes. A battle refused before may be
        // tried again with the next game.
        if (Block.Game.GameState != GameRunning) {
            LeaveBattle();
            BattleRefused = false;
        }
        break;
    }
    case msg::RaceName: {
        const uint8_t race = r.U8();
        std::string name;
        if (size == 54 && race >= 50 && race <= 61 && ReadField(r, 51, name) && NetFlow.SetRaceName)
            NetFlow.SetRaceName(race, name.c_str());
        break;
    }
    case msg::VoiceRelay: {
        // Only the voice of a player of the session is played.
        VoiceMessage v;
        if (Voice && ReadVoiceMessage(m, size, msg::VoiceRelay, v) && FindPlayer(v.Player))
            Voice->Play(m, size);
        break;
    }
    case msg::Chat: {
        const uint32_t from = r.U32();
        r.U8();
        std::string text;
        // The type, the sender's number and a skipped byte make 7 bytes, so 8 is the least with
        // any text. The text must reach exactly to the end of the message.
        if (size >= 8 && ReadText(r, 255, text) && r.Remaining() == 0 && NetFlow.ChatLine)
            NetFlow.ChatLine(from, text.c_str());
        break;
    }
    default:
        // The server's orders and the battle's replicated changes go to the running battle.
        if (NetFlow.BattleScene) {
            TScene* scene = NetFlow.BattleScene();
            // The readers are asked in turn, and the next one gets the message only when the one
            // before says it is not of its kind. Spawns go straight to their own reader, as a
            // message from the server without a sender's slot.
            if (MessageType(m, size) == 3002)
                ApplySpawnMessage(scene, m, size, false, -1);
            else if (ApplyShipCommand(scene, m, size, CommandSender{}) == CommandOutcome::NotCommand &&
                     ApplyReplication(scene, *this, m, size) == ReplicaOutcome::NotReplication)
                ApplyBattleMessage(scene, m, size);
        }
        break;
    }
}
