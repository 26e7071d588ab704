// Voice chat over the session: who hears a talker, a talker's frames reaching his team mates over
// loopback and decoded at the level he spoke, frames of a player who does not talk or whom the listener
// muted going nowhere, and malformed voice messages refused.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "game/network/voice.h"
#include "net_fixture.h"
#include "platform/audio/voice.h"

namespace {

using Voice = NetFixture;

// One 20 ms frame of a 400 Hz tone of the amplitude.
std::vector<int16_t> Tone(int amplitude)
{
    std::vector<int16_t> frame(audio::VoiceFrame);
    for (int i = 0; i < audio::VoiceFrame; ++i)
        frame[size_t(i)] = int16_t(amplitude * std::sin(2.0 * 3.14159265358979 * 400.0 * i / audio::VoiceRate));
    return frame;
}

TEST_F(Voice, ATalkerIsHeardByTeamMatesWithVoiceWhoHaveNotMutedHim)
{
    GServer server;
    auto slot = [&](int i, int32_t team, int32_t voice) {
        PlayerSlot& s = server.Block.Slots[i];
        s.PlayerId = 0x100u + uint32_t(i);
        s.State = SlotConnected;
        s.Team = team;
        s.Voice = voice;
    };
    slot(0, 1, VoiceTalk);  // the talker
    slot(1, 1, VoiceListen);  // a team mate without microphone: hears him
    slot(2, 1, VoiceTalk);  // a team mate who muted him
    slot(3, 2, VoiceTalk);  // another team
    slot(4, 1, VoiceNone);  // a team mate without voice
    server.Block.Slots[2].Muted[0] = 1;
    server.Block.Slots[0].PushToTalk = 1;
    EXPECT_EQ(server.VoiceTargets(0), std::vector<uint32_t>{0x101u});

    struct Case {
        const char* Name;
        std::function<void()> Change;
        std::vector<uint32_t> Heard;
    };
    const Case cases[] = {
        {"the mate unmutes him", [&] { server.Block.Slots[2].Muted[0] = 0; }, {0x101u, 0x102u}},
        {"the other team's player joins the team", [&] { server.Block.Slots[3].Team = 1; }, {0x101u, 0x102u, 0x103u}},
        {"he releases the key", [&] { server.Block.Slots[0].PushToTalk = 0; }, {}},
        {"he holds it without a microphone",
         [&] {
             server.Block.Slots[0].PushToTalk = 1;
             server.Block.Slots[0].Voice = VoiceListen;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_EQ(server.VoiceTargets(0), c.Heard);
    }
    EXPECT_TRUE(server.VoiceTargets(-1).empty());
    EXPECT_TRUE(server.VoiceTargets(MaxSlots).empty());
    EXPECT_TRUE(server.VoiceTargets(5).empty()) << "a free slot";
}

TEST_F(Voice, MalformedVoiceMessagesAreRefused)
{
    const std::vector<int16_t> tone = Tone(6000);
    auto encoder = audio::VoiceEncoder::Create();
    ASSERT_NE(encoder, nullptr);
    uint8_t packet[audio::MaxVoicePacket];
    const size_t n = encoder->Encode(tone.data(), packet, sizeof packet);
    ASSERT_GT(n, 0u);
    const std::vector<uint8_t> good = WriteVoiceMessage(msg::VoiceData, 7, 3, packet, n);
    ASSERT_EQ(good.size(), VoiceHeaderSize + n);
    VoiceMessage v;
    ASSERT_TRUE(ReadVoiceMessage(good.data(), good.size(), msg::VoiceData, v));
    EXPECT_EQ(v.Player, 7u);
    EXPECT_EQ(v.Sequence, 3);
    EXPECT_EQ(v.Size, n);
    EXPECT_EQ(std::memcmp(v.Packet, packet, n), 0);

    auto with = [&](size_t size, int count) {
        std::vector<uint8_t> m = good;
        m.resize(size, 0x55);
        if (count >= 0)
            m[7] = uint8_t(count);
        return m;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
    };
    const Case cases[] = {
        {"truncated", with(good.size() - 1, -1)},
        {"longer than its count", with(good.size() + 1, -1)},
        {"no header", with(5, -1)},
        {"an empty frame", with(VoiceHeaderSize, 0)},
        {"oversized", with(VoiceHeaderSize + audio::MaxVoicePacket + 1, int(audio::MaxVoicePacket + 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(ReadVoiceMessage(c.Message.data(), c.Message.size(), msg::VoiceData, v));
    }
    EXPECT_FALSE(ReadVoiceMessage(good.data(), good.size(), msg::VoiceRelay, v)) << "another type";
    EXPECT_TRUE(WriteVoiceMessage(msg::VoiceData, 7, 0, packet, 0).empty());
    EXPECT_TRUE(WriteVoiceMessage(msg::VoiceData, 7, 0, packet, audio::MaxVoicePacket + 1).empty());

    // A listener's voice takes none of them, nor a relay whose frame the codec refuses.
    auto listener = GVoice::Create();
    ASSERT_NE(listener, nullptr);
    for (const Case& c : cases) {
        std::vector<uint8_t> m = c.Message;
        m[0] = uint8_t(msg::VoiceRelay);
        m[1] = uint8_t(msg::VoiceRelay >> 8);
        EXPECT_FALSE(listener->Play(m.data(), m.size())) << c.Name;
    }
    EXPECT_EQ(listener->FramesDecoded(7), 0u);
}

TEST_F(Voice, ATalkersFramesReachHisTeamMatesOverTheSessionAtHisLevel)
{
    Settings.Multiplay_VoiceEnabled = 1;
    auto server = StartServer(true);
    auto a = NewClient("ID-TALK");
    auto b = NewClient("ID-HEAR");
    auto c = NewClient("ID-AWAY");
    ASSERT_TRUE(Join(*a, *server, "Talker"));
    ASSERT_TRUE(Join(*b, *server, "Hearer"));
    ASSERT_TRUE(Join(*c, *server, "Away"));
    // Every client has its voice and the server shows it in their slots.
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get(), c.get()}, [&] {
        for (GClient* x : {a.get(), b.get(), c.get()}) {
            const PlayerSlot* s = server->FindPlayer(x->Own.PlayerId);
            if (!x->Voice || !s || s->Voice == VoiceNone || !x->VoiceConfirmed)
                return false;
        }
        return true;
    }));
    // The away player is in another team.
    server->Block.Slots[server->FindPlayerIndex(c->Own.PlayerId)].Team = 2;
    // The talker speaks through a microphone (the test machine may have none): he says so himself.
    const uint32_t talker = a->Own.PlayerId;
    MessageWriter talk(msg::VoiceConnect);
    talk.U32(talker).U8(VoiceTalk);
    a->Send(talk.Data(), talk.Size());
    // The key as the talker's game sends it (his own voice records nothing here: the frames are the
    // test's own).
    auto key = [&](bool held) {
        MessageWriter w(msg::PushToTalk);
        w.U32(talker).U8(held ? 1 : 0);
        a->Send(w.Data(), w.Size());
    };
    key(true);
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] {
        const PlayerSlot* s = server->FindPlayer(talker);
        return s && s->Voice == VoiceTalk && s->PushToTalk;
    }));

    auto encoder = audio::VoiceEncoder::Create();
    ASSERT_NE(encoder, nullptr);
    const std::vector<int16_t> tone = Tone(8000);
    uint8_t sequence = 0;
    auto speak = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            uint8_t packet[audio::MaxVoicePacket];
            const size_t n = encoder->Encode(tone.data(), packet, sizeof packet);
            ASSERT_GT(n, 0u);
            const std::vector<uint8_t> m = WriteVoiceMessage(msg::VoiceData, talker, sequence++, packet, n);
            a->Send(m.data(), m.size());
        }
    };
    speak(10);
    // Every frame he said reaches the hearer before the count is taken: a count read while the last
    // frames are still on their way would grow under the checks below.
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get(), c.get()}, [&] { return b->Voice->FramesDecoded(talker) >= 10; }));
    EXPECT_EQ(b->Voice->FramesDecoded(talker), 10u);
    // Past the codec's start the tone comes out at about its level.
    EXPECT_GT(b->Voice->LastPeak(talker), 8000 * 6 / 10);
    EXPECT_LT(b->Voice->LastPeak(talker), 8000 * 14 / 10);
    EXPECT_EQ(c->Voice->FramesDecoded(talker), 0u) << "another team hears nothing";
    EXPECT_EQ(a->Voice->FramesDecoded(talker), 0u) << "the talker does not hear himself";

    // Malformed frames are refused and relayed to nobody; a muted talker and a released key neither.
    const uint32_t before = b->Voice->FramesDecoded(talker);
    const std::vector<uint8_t> junk(40, 1);
    std::vector<uint8_t> bad = WriteVoiceMessage(msg::VoiceData, talker, sequence, junk.data(), junk.size());
    bad.pop_back();
    a->Send(bad.data(), bad.size());
    MessageWriter mute(msg::VoiceMute);
    mute.U32(b->Own.PlayerId).U32(talker).U8(0);
    b->Send(mute.Data(), mute.Size());
    ASSERT_TRUE(Pump({server.get(), b.get()}, [&] {
        return server->Block.Slots[server->FindPlayerIndex(b->Own.PlayerId)].Muted[server->FindPlayerIndex(talker)] ==
               1;
    }));
    speak(3);
    Frames({server.get(), a.get(), b.get(), c.get()}, 30);
    EXPECT_EQ(b->Voice->FramesDecoded(talker), before);

    mute = MessageWriter(msg::VoiceMute);
    mute.U32(b->Own.PlayerId).U32(talker).U8(1);
    b->Send(mute.Data(), mute.Size());
    key(false);
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        const PlayerSlot* s = server->FindPlayer(talker);
        return s && !s->PushToTalk &&
               server->Block.Slots[server->FindPlayerIndex(b->Own.PlayerId)].Muted[server->FindPlayerIndex(talker)] ==
                   0;
    }));
    speak(3);
    Frames({server.get(), a.get(), b.get(), c.get()}, 30);
    EXPECT_EQ(b->Voice->FramesDecoded(talker), before);

    // Switching voice off releases it at once and the server learns it.
    Settings.Multiplay_VoiceEnabled = 0;
    b->ApplyVoiceSetting();
    EXPECT_EQ(b->Voice, nullptr);
    ASSERT_TRUE(Pump({server.get(), b.get()}, [&] { return server->FindPlayer(b->Own.PlayerId)->Voice == VoiceNone; }));
}

}  // namespace
