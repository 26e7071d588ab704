// Streams as the music player uses them: an Ogg Vorbis file longer than the ring is mixed whole,
// without gaps, repeats or clicks (compared with an independent decoder); a looping WAV repeats
// seamlessly; the refill rule; bad files; the thread always ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "basic/sound/sound_stream.h"
#include "sound_fixture.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Where needle's first samples start in hay, searched near the first sound.
size_t FindStart(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t around)
{
    size_t from = around > 3000 ? around - 3000 : 0;
    for (size_t i = from; i < around + 3000 && i + 64 < hay.size(); ++i) {
        bool same = true;
        for (size_t k = 300; k < 364 && same; ++k)  // past the mixer's fade-in at the start
            same = hay[i + k] == needle[k];
        if (same)
            return i;
    }
    return SIZE_MAX;
}

}  // namespace

using SoundStreamTest = SoundTest;

TEST_F(SoundStreamTest, OggLongerThanTheRingPlaysExactlyOnce)
{
    // 2 s of stereo music: 2.5 times the 0.8 s ring.
    std::vector<uint8_t> ogg = soundgen::EncodeOgg(StereoMusic(2.0), 2, 44100);
    Put("sound\\music\\piece.ogg", ogg);
    std::vector<int16_t> ref = ReferenceDecode(ogg);
    ASSERT_EQ(ref.size(), 2u * 88200);
    std::vector<int16_t> refL, refR;
    for (size_t i = 0; i < ref.size(); i += 2) {
        refL.push_back(ref[i]);
        refR.push_back(ref[i + 1]);
    }

    StartSound();
    auto* stream = new SoundStream;
    ASSERT_TRUE(stream->OpenStream(&wave_, "music\\piece.ogg", false, 0));
    EXPECT_EQ(stream->BlockSize, 8820u);
    EXPECT_EQ(stream->Size, 16u * 8820);
    stream->SetLevelGroup(3);
    stream->PlayLoop();
    Sleep(2600);
    EXPECT_TRUE(stream->IsPlaying()) << "an ended source plays silence until the owner stops it";
    delete stream;
    EXPECT_TRUE(wave_.Buffers.empty());
    wave_.Shutdown();

    wavecap::Capture cap = wavecap::Read();
    auto [first, last] = wavecap::Extent(cap.left);
    ASSERT_GT(last, first);
    size_t start = FindStart(cap.left, refL, first);
    ASSERT_NE(start, SIZE_MAX) << "the decoded music is not in the mix";
    ASSERT_GE(cap.left.size(), start + refL.size() + 4410);
    MixComparison m = CompareMix(cap, start, refL, refR, 256);
    EXPECT_EQ(m.mismatchAt, SIZE_MAX) << "first difference at frame " << m.mismatchAt << " of " << refL.size();
    EXPECT_LE(m.gaps, 2u) << "silences inserted by an overloaded mixer";
    // After the end of the file: silence, no repeat of old blocks.
    auto after = wavecap::Extent(std::vector<int16_t>(cap.left.begin() + long(m.end), cap.left.end()));
    EXPECT_EQ(after.second, 0u) << "sound after the end of a stream that does not loop";
}

// Blocks hold whole sample frames: at 22050 Hz stereo, 0.05 s would be 4410 bytes, half a frame past
// a frame boundary. The primed blocks hold the decoded samples back to back, with no silent gap at a
// block's end and no channel shifted in the next block.
TEST_F(SoundStreamTest, BlocksHoldWholeFramesAndPrimeTheDecodedSamples)
{
    std::vector<uint8_t> ogg = soundgen::EncodeOgg(StereoMusic(1.0, 22050), 2, 22050);
    Put("sound\\slow.ogg", ogg);
    const std::vector<int16_t> ref = ReferenceDecode(ogg);
    StartSound();
    SoundStream s;
    ASSERT_TRUE(s.OpenStream(&wave_, "slow.ogg", false, 0));
    EXPECT_EQ(s.BlockSize, 4408u);
    EXPECT_EQ(s.Size, 16u * 4408);
    const uint32_t primed = 4 * s.BlockSize;
    ASSERT_GE(ref.size() * 2, size_t(primed));
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(s.DSBuffer->Lock(0, primed, &p1, &n1, &p2, &n2, 0), result::Ok);
    ASSERT_EQ(n1, primed);
    std::vector<int16_t> got(primed / 2);
    std::memcpy(got.data(), p1, primed);
    s.DSBuffer->Unlock(p1, n1, p2, n2);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ref.begin()));
}

TEST_F(SoundStreamTest, ShortLoopingWavRepeatsWithoutGaps)
{
    // 1.5 blocks of a stereo ramp whose every sample is distinct: any gap or repeat shows.
    const size_t frames = 2205 + 1102;
    std::vector<int16_t> ramp(frames), interleaved;
    for (size_t i = 0; i < frames; ++i) {
        ramp[i] = int16_t(1000 + 9 * i);
        interleaved.push_back(ramp[i]);
        interleaved.push_back(int16_t(-ramp[i]));
    }
    Put("sound\\loop.wav", soundgen::MakeWav(2, 44100, 16, soundgen::Pcm16Bytes(interleaved)));
    for (bool loop : {true, false}) {
        StartSound();
        SoundStream stream;
        ASSERT_TRUE(stream.OpenStream(&wave_, "loop.wav", loop, 0));
        EXPECT_EQ(stream.BlockSize, 8820u);
        stream.PlayLoop();
        Sleep(1200);
        stream.Stop();
        stream.Close();
        wave_.Shutdown();

        wavecap::Capture cap = wavecap::Read();
        auto [first, last] = wavecap::Extent(cap.left);
        ASSERT_GT(last, first);
        size_t start = FindStart(cap.left, ramp, first);
        ASSERT_NE(start, SIZE_MAX) << "loop " << loop;
        // The expected mix: the ramp repeated (looping) or once and then silence.
        size_t length = loop ? last - 4410 - start : 2 * frames;
        std::vector<int16_t> wantL(length), wantR(length);
        for (size_t k = 0; k < length; ++k) {
            wantL[k] = loop || k < frames ? ramp[k % frames] : 0;
            wantR[k] = int16_t(-wantL[k]);
        }
        if (loop) {
            EXPECT_GT(length, 12 * frames) << "about 1.1 s of a 75 ms loop";
        }
        MixComparison m = CompareMix(cap, start, wantL, wantR, 300);
        EXPECT_EQ(m.mismatchAt, SIZE_MAX) << "loop " << loop << ": gap or repeat at frame " << m.mismatchAt;
        EXPECT_LE(m.gaps, 2u) << "silences inserted by an overloaded mixer";
    }
}

// Priming fills blocks 0-3; the notification of block 0 fills nothing, that of block 1 fills block 4.
TEST_F(SoundStreamTest, NotificationsKeepFourBlocksAhead)
{
    Put("sound\\tone.wav", soundgen::MakeWav(2, 44100, 16, soundgen::Pcm16Bytes(Tone(440, 4.0, 1000))));
    StartSound();
    SoundStream stream;
    ASSERT_TRUE(stream.OpenStream(&wave_, "tone.wav", false, 0));
    EXPECT_EQ(stream.CurBlock, 4);
    EXPECT_EQ(stream.Source->Remaining, stream.Source->DataSize - 4 * stream.BlockSize);
    stream.HandleNotification(0);
    EXPECT_EQ(stream.CurBlock, 4);
    stream.HandleNotification(1);
    EXPECT_EQ(stream.CurBlock, 5);
    EXPECT_EQ(stream.Source->Remaining, stream.Source->DataSize - 5 * stream.BlockSize);
    stream.HandleNotification(13);  // the cursor jumped: fill up to block 0 (17 mod 16)
    EXPECT_EQ(stream.CurBlock, 1);
    // Starting again ends the old thread, starts the source from its beginning and primes anew.
    ASSERT_TRUE(stream.Start(&wave_, stream.Source->Format, 0.05f, 0, 0));
    EXPECT_EQ(stream.CurBlock, 4);
    EXPECT_EQ(stream.Source->Remaining, stream.Source->DataSize - 4 * stream.BlockSize);
    EXPECT_EQ(wave_.Buffers.size(), 1u);
    // A block size that is not a whole number of frames is rounded down to whole frames.
    ASSERT_TRUE(stream.Start(&wave_, stream.Source->Format, 0.05f, 0, 4410));
    EXPECT_EQ(stream.BlockSize, 4408u);
    EXPECT_EQ(stream.Size, 16u * 4408);
}

// After a stall several notifications are signalled at once: the one of the block the cursor entered
// last is handled, not the lowest (which after a wrap of the ring is the newest only by accident).
TEST(SoundStreamNotifications, TheNewestAtOrBehindTheCursorIsHandled)
{
    auto bits = [](std::initializer_list<int> blocks) {
        uint32_t m = 0;
        for (int b : blocks)
            m |= 1u << b;
        return m;
    };
    const struct {
        uint32_t Signalled;
        int Cursor, Expected;
    } cases[] = {
        {bits({14, 15, 0, 1}), 1, 1},  // across the wrap: 1 is the newest, 14 the oldest
        {bits({14, 15, 0, 1}), 2, 1},  // the cursor has moved on into a block not yet signalled
        {bits({3, 4, 5}), 5, 5},
        {bits({7}), 7, 7},
        {bits({0, 15}), 15, 15},  // 0 was signalled a whole ring ago
        {bits({6, 9}), 8, 6},  // 9 lies ahead of the cursor: a notification of the previous round
        {0, 4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundStream::NewestNotification(c.Signalled, c.Cursor), c.Expected)
            << std::hex << c.Signalled << " cursor " << std::dec << c.Cursor;
}

// Bad files: no stream. Empty or damaged sources: the stream plays silence or what it can, the
// refill thread never spins, and stopping returns at once.
TEST_F(SoundStreamTest, BadSourcesNeverHangTheRefillThread)
{
    std::vector<uint8_t> ogg = soundgen::EncodeOgg(StereoMusic(2.0), 2, 44100);
    std::vector<uint8_t> damaged = ogg;
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 500; ++i)
        damaged[i] = uint8_t(i * 31);
    Put("sound\\empty.wav", soundgen::MakeWav(2, 44100, 16, {}));
    Put("sound\\damaged.ogg", damaged);
    Put("sound\\headers.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 100));
    Put("sound\\bad.wav", std::vector<uint8_t>(64, 'x'));
    StartSound();
    {
        SoundStream s;
        EXPECT_FALSE(s.OpenStream(&wave_, "headers.ogg", true, 0));
        EXPECT_FALSE(s.OpenStream(&wave_, "bad.wav", true, 0));
        EXPECT_FALSE(s.OpenStream(&wave_, "missing.ogg", true, 0));
        EXPECT_TRUE(wave_.Buffers.empty());
    }
    std::string log = Log();
    EXPECT_NE(log.find("Sound file 'sound\\headers.ogg'"), std::string::npos);
    EXPECT_NE(log.find("Sound file 'sound\\bad.wav'"), std::string::npos);
    for (const char* name : {"empty.wav", "damaged.ogg"}) {
        for (bool loop : {true, false}) {
            auto* s = new SoundStream;
            ASSERT_TRUE(s->OpenStream(&wave_, name, loop, 0)) << name;
            s->PlayLoop();
            Sleep(300);
            auto t0 = std::chrono::steady_clock::now();
            delete s;
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << name << " loop " << loop;
        }
    }
    // A stream left to the shutdown is stopped and deleted there.
    auto* left = new SoundStream;
    ASSERT_TRUE(left->OpenStream(&wave_, "damaged.ogg", true, 0));
    left->PlayLoop();
    Sleep(100);
    wave_.Shutdown();
    EXPECT_TRUE(wave_.Buffers.empty());
}
