/*
 * Decides which players hear a talker and hands his voice frames on to them. RelayVoice asks
 * VoiceTargets anew for each frame, so a change of team, mute or talk key takes effect with the
 * next one. Frames for the server's own player go into its receive queue, the others through the
 * transport.
 */
#include "game/network/server.h"

#include <vector>

#include "game/network/voice.h"

// The server's voice relay: who hears a talker, and his frames passed on to them.

void GServer::SendVoice(const uint8_t* message, size_t size, bool)
{
    if (HasOwnPlayer())
        QueueReceived(message, size);
}

std::vector<uint32_t> GServer::VoiceTargets(int slot) const
{
    std::vector<uint32_t> targets;
    // RelayVoice passes on the result of FindPlayerIndex unchecked and relies on this test.
    if (slot < 0 || slot >= MaxSlots)
        return targets;
    const PlayerSlot& talker = Block.Slots[slot];
    if (talker.State == SlotFree || talker.Voice != VoiceTalk || !talker.PushToTalk)
        return targets;
    for (int i = 0; i < MaxSlots; ++i) {
        const PlayerSlot& s = Block.Slots[i];
        // The mute flag is the listener's, indexed by the talker's slot. Players without a team
        // share team 0 and hear each other.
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
    // A key left pressed would make him a talker again as soon as the capability came back.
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
    // Copied because the message is const and its id must change. The id is its first two bytes,
    // low byte first, so size must be at least 2.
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
