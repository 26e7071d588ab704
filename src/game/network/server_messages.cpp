#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "game/network/battle_messages.h"
#include "game/network/server.h"
#include "game/network/ship_commands.h"
#include "game/network/voice.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/message_kinds.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

// The server's reading of what its players send, by family: the notices its own handlers queue, the
// player's session requests, his voice, his ship requests and his orders in the battle. A message
// of a fixed-size kind with another size never reaches a handler (the table of message kinds gives
// the size), nor does one past its budget (player_budgets.h). A malformed message (wrong size, a
// value out of range, another player's name) counts against the client; a refusal an honest client
// meets (an order crossing its ship's departure, a navigation point past the cap) does not.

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
        // He may not come back at once with fresh budgets.
        const int index = FindPlayerIndex(player);
        const std::string peer = PeerOf(index);
        if (index >= 0) {
            std::string identifier;
            {
                std::lock_guard<std::mutex> hold(SessionLock);
                const AdmissionEntry& a = Admission[index];
                identifier.assign(a.Identifier, strnlen(a.Identifier, sizeof a.Identifier));
            }
            Guard.Dropped(peer, identifier, MessageReceived);
        }
        NetReportFrom(peer, "Network: player %08X dropped after %d malformed messages", player, n);
        Net.Disconnect(player);
    }
}

void GServer::RefuseOrder(uint32_t player, uint16_t type, std::map<uint32_t, int>& counts, const char* why)
{
    const int n = ++counts[player];
    if (TenfoldCount(n))
        LogPrint("Network: order %u of player %08X refused: %s (%d such orders)", unsigned(type), player, why, n);
}

void GServer::RefuseOverBudget(uint32_t player, uint16_t type, bool strike)
{
    const int n = ++OverBudget[player];
    if (TenfoldCount(n))
        LogPrint("Network: message %u of player %08X refused: past its budget (%d such messages)", unsigned(type),
                 player, n);
    if (strike)
        Strike(player, "past a budget for long");
}

void GServer::TellChatRefused(uint32_t player)
{
    const auto told = ChatRefusalTold.find(player);
    if (told != ChatRefusalTold.end() && MessageReceived - told->second < 1.0)
        return;
    ChatRefusalTold[player] = MessageReceived;
    // A line of the system (sender 0) to him alone.
    MessageWriter w(msg::Chat);
    w.U32(0).U8(0x80).Text(ChatRefusedText, 200);
    SendTo(player, w.Data(), w.Size());
}

std::vector<TShip*> GServer::LiveNavigationPoints(uint32_t player)
{
    std::vector<TShip*> live;
    auto it = NavigationPoints.find(player);
    if (it == NavigationPoints.end())
        return live;
    auto& points = it->second;
    points.erase(std::remove_if(points.begin(), points.end(),
                                [&](const std::pair<uint16_t, TShip*>& p) { return SceneShip(p.first) != p.second; }),
                 points.end());
    for (const auto& p : points)
        live.push_back(p.second);
    return live;
}

void GServer::PlaceNavigationPoint(uint32_t player, int32_t race, const uint8_t* m, size_t size)
{
    // The battle screen counts the points it has seen come back: a quick burst of its key may go past
    // the cap before they do, so a point past it is refused without a strike.
    if (player != Own.PlayerId && LiveNavigationPoints(player).size() >= size_t(MaxNavigationPoints)) {
        RefuseOverBudget(player, 3002, false);
        return;
    }
    TShip* made = nullptr;
    if (!ApplySpawnMessage(BattleScene(), m, size, true, race, &made)) {
        if (BattleScene())
            Strike(player, "navigation point");
        return;
    }
    if (made)
        NavigationPoints[player].emplace_back(NetNumber(made), made);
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
    // A player introduces himself once: a repeated introduction would rename him in the middle of a
    // game and announce him to everybody again.
    if (index < 0 || !Introduced.insert(sender).second)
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
    NetReportFrom(PeerOf(index), "Network: %s joined (slot %d)", slot.Name, index);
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

void GServer::OnAppMessage(uint32_t sender, bool local, const uint8_t* m, size_t size)
{
    if (!m) {
        Strike(sender, "batch");
        return;
    }
    const uint16_t type = MessageType(m, size);
    const MessageKind* kind = FindMessageKind(type);
    if (kind && kind->Size != 0 && size != kind->Size) {
        if (!local)
            Strike(sender, "size");
        return;
    }
    if (!local) {
        const PlayerBudgets::Verdict verdict = Budgets.Take(sender, type, MessageReceived);
        if (verdict != PlayerBudgets::Verdict::Taken) {
            RefuseOverBudget(sender, type, verdict == PlayerBudgets::Verdict::Strike);
            if (type == msg::Chat)
                TellChatRefused(sender);
            return;
        }
    }
    if (OnLocalNotice(local, m, size) || OnSessionRequest(sender, m, size) || OnVoiceMessage(sender, m, size) ||
        OnShipRequest(sender, m, size))
        return;
    OnBattleOrder(sender, local, m, size);
}

bool GServer::OnLocalNotice(bool local, const uint8_t* m, size_t size)
{
    ByteReader r(m + 2, size - 2);
    switch (MessageType(m, size)) {
    case msg::PlayerCreated: {
        if (!local)
            return true;
        const uint32_t index = r.U32();
        const uint32_t player = r.U32();
        if (index >= uint32_t(MaxSlots))
            return true;
        {
            // The reservation may have been given back meanwhile (it timed out): the player has no
            // slot then and is let go.
            std::lock_guard<std::mutex> hold(SessionLock);
            if (!Admission[index].Used || Admission[index].Player != player) {
                Net.Disconnect(player);
                return true;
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
        return true;
    }
    case msg::PlayerDestroyed:
        if (local) {
            RemovePlayer(r.U32());
            SendSessionState(0);
            SetApplicationDesc();
        }
        return true;
    case msg::VoicePlayer:  // the own player's voice came, changed or went
        if (local) {
            const uint32_t player = r.U32();
            const uint8_t capability = r.U8();
            if (capability <= VoiceTalk)
                SetVoiceCapability(player, capability);
        }
        return true;
    case msg::Result:  // the answer to a request of the own player, through the own queue
        if (local)
            TakeResult(m, size);
        return true;
    case msg::VoiceRelay:  // a voice for the own player
        if (local && Voice)
            Voice->Play(m, size);
        return true;
    default: return false;
    }
}

bool GServer::OnSessionRequest(uint32_t sender, const uint8_t* m, size_t size)
{
    ByteReader r(m + 2, size - 2);
    const uint16_t type = MessageType(m, size);
    switch (type) {
    case msg::PlayerInfo:
        if (BySender(sender, r.U32()))
            HandlePlayerInfo(sender, r);
        return true;
    case msg::Team: {
        if (!BySender(sender, r.U32()))
            return true;
        const uint8_t team = r.U8();
        BeginReply(sender);
        const int code = HandleTeam(sender, team, true);
        if (code == ResultDone)
            SendSessionState(0);
        SendResult(sender, code);
        FlushReply();
        return true;
    }
    case msg::JoinBattle:
        // The player's copy of the running battle, in one reply.
        if (BySender(sender, r.U32()) && FindPlayer(sender)) {
            if (TScene* scene = BattleScene()) {
                BeginReply(sender);
                scene->SendStateToClient(sender);
                FlushReply();
            }
        }
        return true;
    case msg::ConsoleLine:
        // Console lines from clients are never run: they would give any player the server's console.
        if (BySender(sender, r.U32()) && TenfoldCount(++ConsoleLinesRefused[sender]))
            LogPrint("Network: console line from player %08X refused (%d such lines)", sender,
                     ConsoleLinesRefused[sender]);
        return true;
    case msg::Option:
        if (BySender(sender, r.U32())) {
            if (PlayerSlot* slot = FindPlayer(sender))
                slot->Option = r.U8();
        }
        return true;
    case msg::Chat: {
        std::string text;
        const uint32_t from = r.U32();
        const uint8_t team = r.U8();
        if (size < 8 || !ReadText(r, 200, text) || r.Remaining() != 0) {
            Strike(sender, "chat");
            return true;
        }
        if (BySender(sender, from) && FindPlayer(sender))
            ForwardChat(sender, m, size, team);
        return true;
    }
    default: return false;
    }
}

bool GServer::OnVoiceMessage(uint32_t sender, const uint8_t* m, size_t size)
{
    ByteReader r(m + 2, size - 2);
    switch (MessageType(m, size)) {
    case msg::VoiceMute: {  // mute another player's voice (the voice targets follow the flags)
        if (!BySender(sender, r.U32()))
            return true;
        const int self = FindPlayerIndex(sender), other = FindPlayerIndex(r.U32());
        const uint8_t hear = r.U8();
        if (self >= 0 && other >= 0)
            Block.Slots[self].Muted[other] = hear ? 0 : 1;
        return true;
    }
    case msg::PushToTalk: {
        if (!BySender(sender, r.U32()))
            return true;
        PlayerSlot* slot = FindPlayer(sender);
        const uint8_t held = r.U8();
        if (slot && slot->Voice == VoiceTalk)
            slot->PushToTalk = held ? 1 : 0;
        return true;
    }
    case msg::VoiceConnect: {  // the player's voice came, changed or went
        const uint32_t player = r.U32();
        const uint8_t capability = r.U8();
        if (!BySender(sender, player))
            return true;
        if (capability > VoiceTalk)
            Strike(sender, "voice capability");
        else
            SetVoiceCapability(player, capability);
        return true;
    }
    case msg::VoiceData: {
        VoiceMessage v;
        if (!ReadVoiceMessage(m, size, msg::VoiceData, v))
            Strike(sender, "voice");
        else if (BySender(sender, v.Player))
            RelayVoice(sender, m, size);
        return true;
    }
    default: return false;
    }
}

bool GServer::OnShipRequest(uint32_t sender, const uint8_t* m, size_t size)
{
    ByteReader r(m + 2, size - 2);
    switch (MessageType(m, size)) {
    case 2011: {  // add a ship: the player it is for, the index into the team's types, the requester
        const uint32_t forPlayer = r.U32();
        const uint16_t index = r.U16();
        if (!BySender(sender, r.U32()))
            return true;
        // A player adds ships for itself only: another's budget is not the requester's to spend.
        const int code = forPlayer == sender ? HandleAddShip(forPlayer, index) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return true;
    }
    case 2012: {  // remove a ship
        r.U32();
        TShip* ship = SceneShip(r.U16());
        if (!BySender(sender, r.U32()))
            return true;
        int code = ResultDone;
        if (ship)
            code = OwnedBy(ship, sender) ? ShipLeaves(ship, false, false) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return true;
    }
    case 2015: {  // buy a device: ship, device type, device slot
        TShip* ship = SceneShip(r.U16());
        const uint16_t type = r.U16();
        const uint8_t slot = r.U8();
        if (!BySender(sender, r.U32()))
            return true;
        const int code = ship && OwnedBy(ship, sender) ? HandleBuyDevice(ship, type, slot) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return true;
    }
    case 2016: {  // sell a device
        TDevice* device = SceneDevice(r.U16());
        if (!BySender(sender, r.U32()))
            return true;
        const int code = device && OwnedBy(device->Ship, sender) ? HandleSellDevice(device) : int(ResultInvalid);
        ReplyAfterRequest(sender, code);
        return true;
    }
    case 2018:  // jump in
        if (BySender(sender, r.U32())) {
            if (const int code = HandleJumpIn(sender); code != ResultDone && TenfoldCount(++JumpInsRefused[sender]))
                LogPrint("Network: jump-in of player %08X refused (%d; %d such requests)", sender, code,
                         JumpInsRefused[sender]);
        }
        return true;
    default: return false;
    }
}

void GServer::OnBattleOrder(uint32_t sender, bool local, const uint8_t* m, size_t size)
{
    const uint32_t player = local ? Own.PlayerId : sender;
    const PlayerSlot* slot = FindPlayer(player);
    // A navigation point the player placed: made here and replicated to everybody.
    if (MessageType(m, size) == 3002) {
        PlaceNavigationPoint(player, slot && slot->Race > 0 ? slot->Race : -1, m, size);
        return;
    }
    // Orders to ships and devices act on the battle, for the sender's own ships only.
    CommandSender from;
    from.Server = false;
    from.Player = player;
    from.MarkingSlot = slot && slot->Race > 0 ? slot->Race : -1;
    from.Race = slot ? slot->Race : -1;
    from.Placed = [&](const TShip* ship) {
        const std::vector<TShip*> points = LiveNavigationPoints(player);
        return std::find(points.begin(), points.end(), ship) != points.end();
    };
    // An order for an object that left the battle, or for a ship that is not (or no longer) the
    // player's, crosses a change on the wire that an honest client had not seen yet: refused without
    // a strike.
    switch (ApplyShipCommand(BattleScene(), m, size, from)) {
    case CommandOutcome::Applied: return;
    case CommandOutcome::Unknown:
        RefuseOrder(player, MessageType(m, size), OrdersForNoObject, "it names no object of the battle");
        return;
    case CommandOutcome::NotOwned:
        RefuseOrder(player, MessageType(m, size), OrdersNotOwned, "it names a ship that is not his");
        return;
    case CommandOutcome::Malformed: Strike(sender, "order"); return;
    case CommandOutcome::NotCommand:
        if (!local)
            Strike(sender, "type");
        return;
    }
}

bool GServer::BySender(uint32_t sender, uint32_t named)
{
    if (named == sender && named != 0)
        return true;
    Strike(sender, "player");
    return false;
}
