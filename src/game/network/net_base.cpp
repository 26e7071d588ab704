/*
 * Holds what both ends of a multiplayer session share: the queue of received messages, the
 * outgoing batches, the sending of the session block, recordings, voice, and lookups of slots and
 * budgets. Received messages are queued under SessionLock; Update drains the queue through
 * Dispatch, which checks the type and direction and calls OnAppMessage. Outgoing messages gather
 * in a reliable and a plain batch until FlushBatches, while BeginReply and FlushReply bracket what
 * goes to one player. Init makes the object the current NetGame and the destructor withdraws it.
 */
#include "game/network/net_base.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/settings.h"
#include "game/network/master_client.h"
#include "game/network/tactical_link.h"
#include "game/network/voice.h"
#include "script/core/script_object.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/universe.h"

// The hooks called in Update are tested first, so a program may leave them unset.
NetFlowHooks NetFlow;

// Runs on the steady clock, which does not jump when the system time is changed. Its starting
// point is arbitrary, so only differences between two values mean anything.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

GClient* NetClient = nullptr;
GServer* NetServer = nullptr;

int32_t ProgramLanguage() { return Settings.Misc_Language; }

// Copies the results out of the block, so they stay as they are when the block changes for the
// next game.
GameResults ResultsOf(const SessionBlock& block)
{
    GameResults r;
    const GameDesc& g = block.Game;
    // strnlen bounds the copy by the field, so a name that fills it without a terminator is still
    // read correctly.
    r.GameName.assign(g.GameName, strnlen(g.GameName, sizeof g.GameName));
    r.GameType.assign(g.GameType, strnlen(g.GameType, sizeof g.GameType));
    // A winner outside 0 to TeamCount - 1 becomes 0, so users of the results can index the team
    // arrays with it.
    r.WinnerTeam = g.WinnerTeam >= 0 && g.WinnerTeam < TeamCount ? g.WinnerTeam : 0;
    r.WinnerPlayer = g.WinnerPlayer;
    for (int t = 0; t < TeamCount; ++t) {
        r.TeamKills[t] = g.Teams[t].Kills;
        r.TeamGain[t] = g.Teams[t].Gain;
    }
    for (const PlayerSlot& s : block.Slots) {
        if (s.State == SlotFree || s.PlayerId == 0)
            continue;
        GameResults::Player p;
        p.PlayerId = s.PlayerId;
        p.Name.assign(s.Name, strnlen(s.Name, sizeof s.Name));
        p.Team = s.Team;
        p.State = s.State;
        p.Kills = s.Kills;
        p.Gain = s.Gain;
        r.Players.push_back(std::move(p));
    }
    return r;
}

namespace {

// One log line of the results: "Network: the results of "NAME": PLAYER (team T) K kills P points; ...".
void LogResults(const GameResults& r)
{
    std::string line = "Network: the results of \"" + r.GameName + "\":";
    for (const GameResults::Player& p : r.Players) {
        // A longer entry is cut by snprintf at 127 characters; the line itself can grow with the
        // number of players.
        char entry[128];
        std::snprintf(entry, sizeof entry, " %s (team %d) %d kills %d points;", p.Name.c_str(), int(p.Team),
                      int(p.Kills), int(p.Gain));
        line += entry;
    }
    // The line goes through "%s" because game and player names may contain percent signs.
    NetReport("%s", line.c_str());
}

}  // namespace

GNetBase::GNetBase() = default;

GNetBase::~GNetBase()
{
    delete Master;
    Master = nullptr;
    // The global is cleared only while it points here; a session that has replaced this one keeps
    // its pointer and its object number limit.
    if (NetGame == this) {
        NetGame = nullptr;
        cScriptObject::SetObjectNumberLimit(0);
    }
    // TacticalNet must be cleared before the Tactical member is destroyed, or it would point at a
    // dead object.
    if (Tactical && TacticalNet == Tactical.get())
        TacticalNet = nullptr;
    if (ReplayFile)
        std::fclose(ReplayFile);
    std::lock_guard<std::mutex> hold(SessionLock);
    Queue.clear();
}

bool GNetBase::Init()
{
    HostShowLoading(false);
    NetGame = this;
    // Objects travel by the low 16 bits of their numbers: while a session runs the numbers stay
    // below 65,536 and are given out again once free, so no two live objects share one.
    cScriptObject::SetObjectNumberLimit(0xFFFF);
    Tactical = std::make_unique<GTacticalLink>(*this);
    TacticalNet = Tactical.get();
    Own.Language = ProgramLanguage();
    return true;
}

// Replaces any recording that is open. A null name just closes it and returns false. The clock
// restarts at zero because Update compares the records' times with it.
bool GNetBase::OpenRecord(const char* name)
{
    if (ReplayFile)
        std::fclose(ReplayFile);
    ReplayFile = name ? std::fopen(name, "rb") : nullptr;
    if (!ReplayFile)
        return false;
    RecordClock = 0.0;
    RecordState = Replaying;
    return true;
}

void GNetBase::SendToServer(const uint8_t*, size_t) { }

void GNetBase::OnAppMessage(uint32_t, bool, const uint8_t*, size_t) { }

// Reads the message SendResult builds: a 16-bit type and a 16-bit code, 4 bytes in all. With any
// other size LastResult keeps its value.
void GNetBase::TakeResult(const uint8_t* message, size_t size)
{
    if (size != 4)
        return;
    ByteReader r(message + 2, size - 2);
    LastResult = r.U16();
}

// The base has no transport, so with this version whatever the send methods pass on is dropped.
void GNetBase::TransportSend(uint32_t, const uint8_t*, size_t, bool) { }

// Queues a message from this machine to itself, with its own player as the sender. The Local mark
// exempts it from the checks Dispatch applies to messages from the wire.
void GNetBase::QueueReceived(const uint8_t* message, size_t size)
{
    if (!message || size == 0)
        return;
    QueuedMessage q;
    q.Bytes.assign(message, message + size);
    q.Sender = Own.PlayerId;
    q.Local = true;
    q.Received = ReceiveClock();
    // The message is copied before the lock is taken, so the lock is held only for the push.
    std::lock_guard<std::mutex> hold(SessionLock);
    Queue.push_back(std::move(q));
}

// Like QueueReceived, but Local is not set, so Dispatch checks the type and direction of the
// message.
void GNetBase::QueueFromNetwork(uint32_t sender, const uint8_t* message, size_t size)
{
    if (!message || size == 0)
        return;
    QueuedMessage q;
    q.Bytes.assign(message, message + size);
    q.Sender = sender;
    q.Received = ReceiveClock();
    std::lock_guard<std::mutex> hold(SessionLock);
    Queue.push_back(std::move(q));
}

size_t GNetBase::QueuedCount()
{
    std::lock_guard<std::mutex> hold(SessionLock);
    return Queue.size();
}

// Appends one record: the clock as 8 bytes, the direction, the length in 16 bits with the low byte
// first, then the message. A length of 300 is stored as 44 and 1. A message longer than 65,535
// bytes does not fit the length field and is left out.
void GNetBase::WriteRecord(uint8_t direction, const uint8_t* message, size_t size)
{
    if (RecordState != Recording || RecordName.empty() || size > 0xFFFF)
        return;
    // Opened and closed for each record, so that no record waits in this program's buffer for a
    // later one.
    std::FILE* f = std::fopen(RecordName.c_str(), "ab");
    if (!f)
        return;
    uint8_t head[11];
    std::memcpy(head, &RecordClock, 8);
    head[8] = direction;
    head[9] = uint8_t(size);
    head[10] = uint8_t(size >> 8);
    std::fwrite(head, 1, sizeof head, f);
    std::fwrite(message, 1, size, f);
    std::fclose(f);
}

// Reads what WriteRecord wrote; the length bytes 44 and 1 give 44 + 256 = 300. False means the end
// of the file or a record cut short, and Update ends the replay on either.
bool GNetBase::ReadRecord(double& time, uint8_t& direction, std::vector<uint8_t>& message)
{
    uint8_t head[11];
    if (!ReplayFile || std::fread(head, 1, sizeof head, ReplayFile) != sizeof head)
        return false;
    std::memcpy(&time, head, 8);
    direction = head[8];
    message.resize(size_t(head[9] | head[10] << 8));
    return std::fread(message.data(), 1, message.size(), ReplayFile) == message.size();
}

void GNetBase::Dispatch(uint32_t sender, bool local, const uint8_t* message, size_t size)
{
    const uint16_t type = MessageType(message, size);
    // A message without a type is dropped. Only a remote sender is charged with it.
    if (type == 0) {
        if (!local)
            OnMalformed(sender, "no type");
        return;
    }
    if (!local) {
        // Notices that only this machine's handlers queue, and types that do not travel in this
        // direction, are not taken from the wire; the sender is counted as sending malformed ones.
        if (type == msg::PlayerCreated || type == msg::PlayerDestroyed || type == msg::VoicePlayer)
            return OnMalformed(sender, "local notice");
        // A server accepts only the types clients send, and a client only those a server sends.
        if (IsServerSession() ? !msg::IsClientToServer(type) : !msg::IsServerToClient(type))
            return OnMalformed(sender, "direction");
    }
    OnAppMessage(sender, local, message, size);
}

void GNetBase::DrainQueue()
{
    for (;;) {
        QueuedMessage q;
        {
            // The lock covers just the removal from the queue. Handlers run without it, so they
            // can queue messages themselves, as SendTo does for the own player; those are handled
            // in this same drain, since the loop runs until the queue is empty.
            std::lock_guard<std::mutex> hold(SessionLock);
            if (Queue.empty())
                return;
            q = std::move(Queue.front());
            Queue.pop_front();
        }
        // Recorded before a batch is split, so a replay queues the same bytes and takes the same
        // path through this method.
        WriteRecord(1, q.Bytes.data(), q.Bytes.size());
        MessageReceived = q.Received;
        // What the queue holds came from a peer or from what a peer did (a connection or a departure
        // the network thread noticed): the lines it makes this machine log pass the budget of
        // peers' lines.
        LogPeerScope peer;
        if (MessageType(q.Bytes.data(), q.Bytes.size()) == msg::Batch) {
            // Every message in a batch is dispatched with the batch's sender and Local mark.
            const bool ok = WalkBatch(q.Bytes.data(), q.Bytes.size(),
                                      [&](const uint8_t* m, size_t n) { Dispatch(q.Sender, q.Local, m, n); });
            if (!ok)
                OnAppMessage(q.Sender, q.Local, nullptr, 0);  // a refused batch counts as malformed
        } else {
            Dispatch(q.Sender, q.Local, q.Bytes.data(), q.Bytes.size());
        }
    }
}

void GNetBase::Update(float step)
{
    if (Master)
        Master->Update(step);
    RecordClock += step;
    if (RecordState == Replaying) {
        for (;;) {
            // Remembers where the record starts, for stepping back when it is not due yet.
            const long at = ReplayFile ? std::ftell(ReplayFile) : 0;
            double time = 0.0;
            uint8_t direction = 0;
            std::vector<uint8_t> m;
            // The end of the recording, a damaged tail and a missing file all finish the replay
            // here.
            if (!ReadRecord(time, direction, m)) {
                RecordState = ReplayFinished;
                break;
            }
            // Not due yet: the file goes back to the start of the record, which is read again in
            // the next frame. With the clock at 2.50 a record of 2.53 waits; after a step of 0.05
            // it is played.
            if (time > RecordClock) {
                std::fseek(ReplayFile, at, SEEK_SET);
                break;
            }
            // Direction 1 is what DrainQueue writes for received messages; records of another
            // direction are read past.
            if (direction == 1) {
                QueuedMessage q;
                q.Bytes = std::move(m);
                q.Received = ReceiveClock();
                std::lock_guard<std::mutex> hold(SessionLock);
                Queue.push_back(std::move(q));
            }
        }
    }
    // Comes after the replay, so that records which fell due in this frame are handled in this
    // frame.
    DrainQueue();
    // A game that ran and is over now: its results, once every message of the frame is in.
    if (SeenGameState == GameRunning && Block.Game.GameState == GameFinished) {
        LastResults = ResultsOf(Block);
        ResultsPending = true;
        LogResults(LastResults);
        if (NetFlow.GameEnded)
            NetFlow.GameEnded();
    }
    // Updated after the test above, so the step from running to finished is acted on once. A game
    // that was not seen running at the end of an earlier frame gives no results.
    SeenGameState = Block.Game.GameState;
    // UpdateVoice, called further down, sets this flag, so a failed creation is reported in the
    // following frame.
    if (VoiceFailed) {
        ReleaseVoice();
        VoiceFailed = false;
        if (NetFlow.PostText)
            NetFlow.PostText("mpg_voicefailed");
    }
    if (VoiceCreatePending)
        UpdateVoice();
    // Voice data goes out unreliably, unlike the voice connect and push-to-talk messages.
    if (Voice)
        Voice->Pump(Own.PlayerId, [this](const uint8_t* m, size_t size) { SendVoice(m, size, false); });
    if (TeamChangeCountdown > 0.0f)
        TeamChangeCountdown -= step;
    // SecondTick is true for a single frame. The timer restarts at a full second and does not
    // carry the overshoot: with steps of 0.3 the next tick comes after four frames, at 1.2
    // seconds.
    SecondTimer -= step;
    if (SecondTimer <= 0.0f) {
        SecondTick = true;
        SecondTimer = 1.0f;
    } else {
        SecondTick = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Voice

void GNetBase::ApplyVoiceSetting()
{
    // Only asks for the voice to be created; Update does it through UpdateVoice. Clearing
    // VoiceFailed drops a failure not yet reported, so the new attempt starts afresh.
    if (Settings.Multiplay_VoiceEnabled) {
        VoiceFailed = false;
        if (!Voice)
            VoiceCreatePending = true;
    } else {
        ReleaseVoice();
    }
}

void GNetBase::UpdateVoice()
{
    // A client's voice waits for the player identifier the server gives it.
    if (!HasOwnPlayer())
        return;
    // Cleared before the attempt, so a failed creation is not repeated in every frame;
    // ApplyVoiceSetting can ask for another.
    VoiceCreatePending = false;
    if (Voice)
        return;
    Voice = GVoice::Create();
    if (!Voice) {
        VoiceFailed = true;
        return;
    }
    Voice->SetVolume(Settings.Sound_Levels[4]);
    // Tells the session what this player's voice can do; ReleaseVoice takes it back with VoiceNone
    // in the same message.
    MessageWriter w(msg::VoiceConnect);
    w.U32(Own.PlayerId).U8(uint8_t(Voice->Capability()));
    SendVoice(w.Data(), w.Size(), true);
}

void GNetBase::ReleaseVoice()
{
    // Cancels a creation still waiting for the player identifier, even when there is no voice to
    // release.
    VoiceCreatePending = false;
    if (!Voice)
        return;
    Voice.reset();
    PushToTalkHeld = false;
    if (HasOwnPlayer()) {
        MessageWriter w(msg::VoiceConnect);
        w.U32(Own.PlayerId).U8(VoiceNone);
        SendVoice(w.Data(), w.Size(), true);
    }
}

void GNetBase::SetPushToTalk(bool held)
{
    // A repeated call with the same state sends nothing, so it can be called in every frame while
    // the key is held.
    if (held == PushToTalkHeld || !HasOwnPlayer())
        return;
    PushToTalkHeld = held;
    if (Voice)
        Voice->SetTalking(held);
    MessageWriter w(msg::PushToTalk);
    w.U32(Own.PlayerId).U8(held ? 1 : 0);
    SendVoice(w.Data(), w.Size(), true);
}

// ---------------------------------------------------------------------------------------------------
// Sends

void GNetBase::Send(const uint8_t* message, size_t size, bool reliable)
{
    if (!message || size == 0)
        return;
    // Short messages wait in their batch until FlushBatches; one too long for a batch entry goes
    // to the transport at once.
    if (size > msg::MaxBatched)
        SendToAllDirect(message, size, reliable);
    else
        (reliable ? ReliableBatch : PlainBatch).Append(message, size);
}

void GNetBase::SendToAllDirect(const uint8_t* message, size_t size, bool reliable)
{
    TransportSend(0, message, size, reliable);
}

// Picks one of four routes, each of them reliable: the own player's messages go to the local
// queue, player 0 means everyone and uses the shared batch, the current reply target uses the
// reply batch, and any other player is sent to directly.
void GNetBase::SendTo(uint32_t player, const uint8_t* message, size_t size)
{
    if (!message || size == 0)
        return;
    // The test for 0 matters while this machine has no player identifier: Own.PlayerId may then be
    // 0 too, and a message for everyone would end up in the local queue.
    if (player != 0 && player == Own.PlayerId) {
        QueueReceived(message, size);
        return;
    }
    if (player == 0) {
        if (size <= msg::MaxBatched)
            ReliableBatch.Append(message, size);
        else
            TransportSend(0, message, size, true);
        return;
    }
    if (player == ReplyTarget) {
        if (size <= msg::MaxBatched) {
            ReplyBatch.Append(message, size);
            return;
        }
        // A message too long for a batch entry: what is batched goes first, so the order holds.
        const uint32_t target = ReplyTarget;
        FlushReply();
        TransportSend(player, message, size, true);
        // FlushReply has set the target to 0; restoring it lets later messages to this player be
        // batched again.
        ReplyTarget = target;
        return;
    }
    TransportSend(player, message, size, true);
}

// Sends what is still batched for the previous target first, since ReplyBatch holds messages for
// one player at a time.
void GNetBase::BeginReply(uint32_t player)
{
    FlushReply();
    ReplyTarget = player;
}

void GNetBase::FlushReply()
{
    const uint32_t target = ReplyTarget;
    // Must be cleared before SendTo is called: with the target still set, SendTo could append the
    // finished batch to itself instead of sending it.
    ReplyTarget = 0;
    if (target && !ReplyBatch.Empty()) {
        ReplyBatch.Finish();
        SendTo(target, ReplyBatch.Data(), ReplyBatch.Length());
    }
    ReplyBatch.Reset();
}

// Sends the two shared batches to everyone. They are separate because reliability is chosen for a
// whole transport call, not for each message in it.
void GNetBase::FlushBatches()
{
    if (!ReliableBatch.Empty()) {
        ReliableBatch.Finish();
        TransportSend(0, ReliableBatch.Data(), ReliableBatch.Length(), true);
    }
    if (!PlainBatch.Empty()) {
        PlainBatch.Finish();
        TransportSend(0, PlainBatch.Data(), PlainBatch.Length(), false);
    }
    ReliableBatch.Reset();
    PlainBatch.Reset();
}

namespace {
// Sends the runs of bytes of now that differ from before, to one player (or 0: all).
void SendRuns(GNetBase& net, uint32_t player, const uint8_t* now, const uint8_t* before, size_t size)
{
    // If bytes 10 to 12 and byte 20 differ, two messages go out: offset 10 with 3 bytes and offset
    // 20 with 1 byte. Equal blocks send nothing.
    size_t i = 0;
    while (i < size) {
        if (now[i] == before[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        // A run ends at the first equal byte or at MaxDeltaRun; the rest of a longer run starts
        // the next message.
        while (end < size && now[end] != before[end] && end - i < msg::MaxDeltaRun)
            ++end;
        MessageWriter w(msg::SessionDelta);
        // The offset travels in 16 bits and the length in 8, which bounds the size of the block
        // and MaxDeltaRun.
        w.U16(uint16_t(i)).U8(uint8_t(end - i)).Bytes(now + i, end - i);
        net.SendTo(player, w.Data(), w.Size());
        i = end;
    }
}
}  // namespace

// Brings everyone up to date with the changes since the last call. A named player first gets a
// reset and every byte that is not zero, which is the full state for someone who has none yet.
void GNetBase::SendSessionState(uint32_t player)
{
    const auto* now = reinterpret_cast<const uint8_t*>(&Block);
    if (player) {
        MessageWriter reset(msg::SessionReset);
        SendTo(player, reset.Data(), reset.Size());
        static const SessionBlock zero{};
        SendRuns(*this, player, now, reinterpret_cast<const uint8_t*>(&zero), sizeof Block);
    }
    // The named player receives these changes as well. The runs carry the new bytes themselves and
    // not differences, so applying them twice gives the same block.
    SendRuns(*this, 0, now, reinterpret_cast<const uint8_t*>(&LastSent), sizeof Block);
    // The next call compares with this copy, so it must be taken after the runs are sent.
    LastSent = Block;
    OnSessionStateSent();
}

void GNetBase::SendResult(uint32_t player, int code)
{
    MessageWriter w(msg::Result);
    w.U16(uint16_t(code));
    SendTo(player, w.Data(), w.Size());
}

// Sends the text to the players whose Option is set and to the named player, who gets it once even
// when both apply.
void GNetBase::SendTextToPlayers(const char* text, uint32_t player)
{
    MessageWriter w(msg::ConsoleText);
    w.Field(text, 101);
    bool sentToPlayer = false;
    for (const PlayerSlot& s : Block.Slots)
        if (s.State != SlotFree && s.PlayerId && (s.Option != 0 || s.PlayerId == player)) {
            SendTo(s.PlayerId, w.Data(), w.Size());
            sentToPlayer |= s.PlayerId == player;
        }
    // The named player may not have a slot; the text is then sent by the identifier alone.
    if (player && !sentToPlayer)
        SendTo(player, w.Data(), w.Size());
}

void GNetBase::SendChat(int team, const char* text)
{
    const PlayerSlot* own = FindPlayer(Own.PlayerId);
    if (!own)
        return;
    MessageWriter w(msg::Chat);
    // Team 0 stands for the sender's own team and is replaced here, which is why the own slot is
    // needed.
    w.U32(Own.PlayerId).U8(uint8_t(team == 0 ? own->Team : team)).Text(text, 200);
    SendToServer(w.Data(), w.Size());
}

// ---------------------------------------------------------------------------------------------------
// Slots, teams and budgets

PlayerSlot* GNetBase::FindPlayer(uint32_t id)
{
    const int i = FindPlayerIndex(id);
    return i < 0 ? nullptr : &Block.Slots[i];
}

int GNetBase::FindPlayerIndex(uint32_t id) const
{
    // Empty slots carry the identifier 0, so a search for it would find a free slot and take it
    // for a player.
    if (id == 0)
        return -1;
    for (int i = 0; i < MaxSlots; ++i)
        if (Block.Slots[i].PlayerId == id)
            return i;
    return -1;
}

PlayerSlot* GNetBase::FindFreeSlot()
{
    // A slot counts as free by its identifier, not by its State.
    for (PlayerSlot& s : Block.Slots)
        if (s.PlayerId == 0)
            return &s;
    return nullptr;
}

int GNetBase::CountTeams() const
{
    int n = 0;
    // Team 0 is not counted, and a team whose Number is 0 is not in use.
    for (int t = 1; t < TeamCount; ++t)
        n += Block.Game.Teams[t].Number != 0;
    return n;
}

int GNetBase::CountTeamPlayers(int team) const
{
    int n = 0;
    // Team 0 counts the players of all teams, including those who have not joined one.
    for (const PlayerSlot& s : Block.Slots)
        n += s.State != SlotFree && (team == 0 || s.Team == team);
    return n;
}

namespace {
// Finds where a player's budget is kept: in the slot when the team's budgets are individual,
// otherwise in the team record that its members share. Null when there is no slot or the slot has
// no valid team. The pointer leads into the block, so writing through it changes the session
// state.
int32_t* BudgetOf(SessionBlock& block, PlayerSlot* slot)
{
    if (!slot || slot->Team <= 0 || slot->Team >= TeamCount)
        return nullptr;
    TeamDesc& team = block.Game.Teams[slot->Team];
    return team.Individual ? &slot->AvailShipValue : &team.AvailShipValue;
}
}  // namespace

int32_t GNetBase::GetAvailShipValue(uint32_t player)
{
    const int32_t* budget = BudgetOf(Block, FindPlayer(player));
    return budget ? *budget : 0;
}

int32_t GNetBase::AdjustAvailShipValue(uint32_t player, int32_t delta)
{
    PlayerSlot* slot = FindPlayer(player);
    int32_t* budget = BudgetOf(Block, slot);
    if (!budget)
        return 0;
    *budget += delta;
    // The budget does not sink below the team's minimum, also when it is the player's own. With a
    // minimum of 500, a budget of 800 and a change of -400, the result 400 is raised to 500.
    const int32_t floor = Block.Game.Teams[slot->Team].MinShipValue;
    if (*budget < floor)
        *budget = floor;
    return *budget;
}

bool GNetBase::IsPlayerEnabledFor(uint32_t player)
{
    const int other = FindPlayerIndex(player);
    const PlayerSlot* own = FindPlayer(Own.PlayerId);
    if (other < 0 || !own)
        return false;
    // Muted is indexed by the other player's slot number, not by the player identifier.
    return own->Muted[other] == 0;
}

// Answers only for a ship that belongs to a living player in a valid team; a device type must also
// be defined and in the team's stock.
bool GNetBase::CanAffordDeviceType(const TShip* ship, int32_t deviceType)
{
    if (!ship || !ship->NetPlayer || deviceType < 1 || deviceType >= DeviceTypeSlots)
        return false;
    const PlayerSlot& slot = *ship->NetPlayer;
    if (slot.Team <= 0 || slot.Team >= TeamCount || slot.State == SlotDead)
        return false;
    const TeamDesc& team = Block.Game.Teams[slot.Team];
    const UDeviceType* type = TheUniverse ? TheUniverse->DeviceType(deviceType) : nullptr;
    if (team.DevTypeStock[deviceType] == 0 || !type)
        return false;
    // Only what lies above the minimum can be spent, since AdjustAvailShipValue would raise the
    // budget back to it. With 800 available and a minimum of 500, a device of value 300 can be
    // bought and one of 301 cannot.
    return GetAvailShipValue(slot.PlayerId) - team.MinShipValue >= type->MPValue;
}
