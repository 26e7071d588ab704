// The sound output as the game drives it, checked on what was mixed: a tone's level for own volumes
// and level groups, its frequency, and the left-right balance of 3-D positions; the volume and
// frequency rules; samples with kept data and their quiet test.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "basic/sound/sound_buffer.h"
#include "sound_fixture.h"

namespace {

void WaitWhilePlaying(SoundBuffer& b, int maxMs = 3000)
{
    for (int t = 0; t < maxMs && b.IsPlaying(); t += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int32_t DeviceVolume(SoundBuffer& b)
{
    int32_t v = 1;
    b.DSBuffer->GetVolume(&v);
    return v;
}

}  // namespace

using WaveIOTest = SoundTest;

// One tone (1 kHz, mono, 0.3 s) played through a sample at several own volumes, group levels and
// frequencies: the mixed level follows 10^(v/2000) of the summed, clamped volume, the pitch follows
// the frequency.
TEST_F(WaveIOTest, MixedToneFollowsVolumeGroupLevelAndFrequency)
{
    Put("sound\\tone.wav", soundgen::MakeWav(1, 44100, 16, soundgen::Pcm16Bytes(Tone(1000, 0.3, 16000))));
    struct Case {
        int32_t own, groupLevel;
        uint32_t hz;
        double expectDb;  // relative to the first case; -100 for silence
        double expectHz;
    };
    const Case cases[] = {
        {0, 0, 44100, 0, 1000},         {-600, 0, 44100, -6, 1000},     {-2000, 0, 44100, -20, 1000},
        {-600, -600, 44100, -12, 1000}, {-9000, -2000, 44100, -100, 0}, {0, 0, 88200, 0, 2000},
        {-1200, 0, 22050, -12, 500},
    };
    double reference = 0;
    for (const Case& c : cases) {
        StartSound();
        wave_.SetLevel(c.groupLevel, 3);
        SoundSample s;
        ASSERT_TRUE(s.Load(&wave_, "tone.wav", audio::caps::CtrlFrequency, false));
        s.SetLevelGroup(3);
        s.SetVolume(c.own);
        s.SetFrequency(c.hz);
        s.Play();
        WaitWhilePlaying(s);
        s.Close();
        wave_.Shutdown();
        wavecap::Capture cap = wavecap::Read();
        ASSERT_EQ(cap.rate, 44100u);
        auto [first, last] = wavecap::Extent(cap.left);
        if (c.expectDb <= -100) {
            EXPECT_EQ(last, 0u) << "own " << c.own << " + level " << c.groupLevel << " must be silent";
            continue;
        }
        ASSERT_GT(last, first + 4000);
        size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
        double rms = wavecap::Rms(cap.left, from, to);
        EXPECT_NEAR(wavecap::Rms(cap.right, from, to), rms, rms * 0.01) << "a mono sound sits in the centre";
        if (reference == 0)
            reference = rms;
        EXPECT_NEAR(20 * std::log10(rms / reference), c.expectDb, 0.2) << "own " << c.own << " level " << c.groupLevel;
        EXPECT_NEAR(wavecap::ToneFrequency(cap.left, from, to, 44100), c.expectHz, c.expectHz * 0.005);
        // The tone lasts 0.3 s at its own rate, scaled by the frequency change.
        EXPECT_NEAR(double(last - first), 0.3 * 44100 * 44100 / c.hz, 300);
    }
}

// A 3-D voice beside the listener is heard on that side; in front of the listener it is centred;
// turning the listener turns the sides; deferred positions take effect only when committed.
TEST_F(WaveIOTest, ThreeDPositionsGiveLeftRightBalance)
{
    Put("sound\\beep.wav", soundgen::MakeWav(1, 44100, 16, soundgen::Pcm16Bytes(Tone(700, 0.25, 12000))));
    enum Side { Left, Centre, Right };
    struct Case {
        const char* what;
        Vec3 front, position;
        bool commit;
        Side expect;
    };
    const Case cases[] = {
        {"right of the listener", {0, 0, 1}, {50, 0, 0}, true, Right},
        {"left of the listener", {0, 0, 1}, {-50, 0, 0}, true, Left},
        {"in front", {0, 0, 1}, {0, 0, 50}, true, Centre},
        {"listener facing +x, voice at +z is on its left", {1, 0, 0}, {0, 0, 50}, true, Left},
        {"listener facing -z, voice at +x is on its left", {0, 0, -1}, {50, 0, 0}, true, Left},
        {"not committed: still at the listener", {0, 0, 1}, {50, 0, 0}, false, Centre},
    };
    for (const Case& c : cases) {
        StartSound();
        wave_.SetListenerFactors(0.001f, 1.0f, 1.0f);
        wave_.SetListener({0, 0, 0}, c.front, {0, 1, 0}, {0, 0, 0});
        wave_.CommitDeferred();
        SoundSample s;
        ASSERT_TRUE(s.Load(&wave_, "beep.wav", audio::caps::Ctrl3D | audio::caps::LocDefer, false));
        s.SetDistances(2000.0f, 1e9f);
        s.SetPosition(c.position);
        if (c.commit)
            wave_.CommitDeferred();
        s.Play();
        WaitWhilePlaying(s);
        s.Close();
        wave_.Shutdown();
        wavecap::Capture cap = wavecap::Read();
        auto [lf, ll] = wavecap::Extent(cap.left);
        auto [rf, rl] = wavecap::Extent(cap.right);
        size_t first = std::min(lf == ll ? rf : lf, rf == rl ? lf : rf), last = std::max(ll, rl);
        ASSERT_GT(last, first + 4000) << c.what;
        double l = wavecap::Rms(cap.left, first, last), r = wavecap::Rms(cap.right, first, last);
        switch (c.expect) {
        case Right: EXPECT_GT(r, 4 * l + 100) << c.what << " L " << l << " R " << r; break;
        case Left: EXPECT_GT(l, 4 * r + 100) << c.what << " L " << l << " R " << r; break;
        case Centre: EXPECT_NEAR(l, r, 0.05 * (l + r)) << c.what << " L " << l << " R " << r; break;
        }
        // Within the minimum distance nothing is attenuated: as loud as a centred voice at full volume.
        EXPECT_GT(std::max(l, r), 12000 / std::sqrt(2.0) * 0.5) << c.what;
    }
}

TEST_F(WaveIOTest, VolumePanFrequencyAndGroupRules)
{
    StartSound();
    WaveFormat f{};
    MakeWaveFormat(f, 1, 22050, 16);
    SoundBuffer a, b;
    ASSERT_TRUE(a.Create(&wave_, f, 2000, audio::caps::CtrlFrequency | audio::caps::CtrlPan));
    ASSERT_TRUE(b.Create(&wave_, f, 2000, 0));
    EXPECT_EQ(wave_.Buffers.size(), 2u);
    EXPECT_EQ(a.Flags & (audio::caps::CtrlVolume | audio::caps::GlobalFocus),
              audio::caps::CtrlVolume | audio::caps::GlobalFocus);
    a.SetLevelGroup(3);
    a.SetVolume(-9000);
    wave_.SetLevel(-2000, 3);
    EXPECT_EQ(DeviceVolume(a), -10000) << "own -9000 plus level -2000 is clamped";
    EXPECT_EQ(DeviceVolume(b), 0) << "group 0 is untouched";
    EXPECT_EQ(a.Volume, -9000);
    a.SetVolume(500);
    EXPECT_EQ(DeviceVolume(a), -1500);
    wave_.SetLevel(-20000, 3);
    EXPECT_EQ(DeviceVolume(a), -10000);
    a.SetVolume(INT32_MIN);
    EXPECT_EQ(DeviceVolume(a), -10000);
    wave_.SetLevel(4000, 3);
    a.SetVolume(0);
    EXPECT_EQ(DeviceVolume(a), 0) << "clamped at full volume";
    // Out-of-range groups are ignored.
    wave_.SetLevel(-500, 10);
    wave_.SetLevel(-500, -1);
    a.SetLevelGroup(10);
    EXPECT_EQ(a.Group, 3);
    a.SetLevelGroup(0);
    EXPECT_EQ(DeviceVolume(a), 0);
    b.SetVolume(-300);
    wave_.SetLevel(-700, 0);
    EXPECT_EQ(DeviceVolume(b), -1000) << "changing a group's level updates its buffers";

    struct FreqCase {
        uint32_t in, out;
    };
    for (FreqCase c : {FreqCase{50, 100}, FreqCase{300000, 200000}, FreqCase{11025, 11025}, FreqCase{0, 100}}) {
        a.SetFrequency(c.in);
        uint32_t hz = 0;
        a.DSBuffer->GetFrequency(&hz);
        EXPECT_EQ(hz, c.out) << c.in;
    }
    a.Close();
    EXPECT_EQ(wave_.Buffers.size(), 1u);
    EXPECT_EQ(wave_.Buffers[0], &b);
}

TEST(SoundBufferFlags, SoftwareOnlyDevicesGetSoftwareBuffers)
{
    using namespace audio::caps;
    struct Case {
        uint32_t in;
        bool softwareOnly;
        uint32_t out;
    };
    const Case cases[] = {
        {0, false, CtrlVolume | GlobalFocus},
        {LocDefer | Ctrl3D, false, LocDefer | Ctrl3D | CtrlVolume | GlobalFocus},
        {LocDefer | Ctrl3D, true, LocSoftware | Ctrl3D | CtrlVolume | GlobalFocus},
        {LocHardware | CtrlFrequency, true, LocSoftware | CtrlFrequency | CtrlVolume | GlobalFocus},
        {CtrlPositionNotify | LocSoftware, false,
         CtrlPositionNotify | LocSoftware | GetCurrentPosition2 | CtrlVolume | GlobalFocus},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundBuffer::DeviceFlags(c.in, c.softwareOnly), c.out) << std::hex << c.in;
}

TEST_F(WaveIOTest, SamplesLoadKeepDataAndTellQuietFromLoud)
{
    // First channel between -1280 and 1535: the high bytes stay within -5..5. Second channel loud.
    std::vector<int16_t> quiet, loud;
    for (int i = 0; i < 44100; ++i) {
        int16_t q = int16_t(i % 2 ? 1535 : -1280);
        quiet.push_back(q);
        quiet.push_back(30000);
        loud.push_back(int16_t(i % 2 ? 1536 : 0));
        loud.push_back(0);
    }
    Put("sound\\quiet.wav", soundgen::MakeWav(2, 44100, 16, soundgen::Pcm16Bytes(quiet)));
    Put("sound\\loud.wav", soundgen::MakeWav(2, 44100, 16, soundgen::Pcm16Bytes(loud)));
    Put("sound\\empty.wav", soundgen::MakeWav(1, 44100, 16, {}));
    Put("sound\\music.ogg", soundgen::EncodeOgg(StereoMusic(0.5), 2, 44100));
    StartSound();

    SoundSample q, l, o, e, m;
    ASSERT_TRUE(q.Load(&wave_, "quiet.wav", audio::caps::LocDefer, true));
    ASSERT_TRUE(l.Load(&wave_, "loud.wav", 0, true));
    EXPECT_EQ(q.PlayFlags, audio::PlayLocHardware);
    EXPECT_TRUE(l.Flags & audio::caps::Static);
    ASSERT_TRUE(q.Data);
    EXPECT_EQ(std::memcmp(q.Data.get(), soundgen::Pcm16Bytes(quiet).data(), q.Size), 0);
    EXPECT_TRUE(q.IsQuiet()) << "stopped";
    EXPECT_TRUE(l.IsQuiet()) << "stopped";
    q.PlayLoop();
    l.PlayLoop();
    EXPECT_TRUE(q.IsQuiet());
    EXPECT_FALSE(l.IsQuiet());
    q.Stop();
    l.Stop();

    // A sample without kept data, an Ogg Vorbis sample decoded whole, and files that give no sample.
    ASSERT_TRUE(o.Load(&wave_, "quiet.wav", 0, false));
    EXPECT_FALSE(o.Data);
    ASSERT_TRUE(m.Load(&wave_, "music.ogg", 0, false));
    EXPECT_EQ(m.Format.Channels, 2);
    EXPECT_NEAR(double(m.Size), 0.5 * 44100 * 4, 4096);
    size_t before = wave_.Buffers.size();
    EXPECT_FALSE(e.Load(&wave_, "empty.wav", 0, false));
    EXPECT_FALSE(e.Load(&wave_, "missing.wav", 0, false));
    EXPECT_EQ(wave_.Buffers.size(), before) << "a failed load leaves no buffer behind";
    EXPECT_NE(Log().find("Sound file 'sound\\empty.wav': no sample data"), std::string::npos);
}

// A sample loaded a second time holds only the new sound: no kept copy of the old one (the quiet test
// would read it past its end) and the new play flags; a file that does not open changes nothing.
TEST_F(WaveIOTest, ReloadingASampleForgetsItsPreviousSound)
{
    Put("sound\\short.wav", soundgen::MakeWav(1, 44100, 16, soundgen::Pcm16Bytes(Tone(300, 0.05, 3000))));
    Put("sound\\long.wav", soundgen::MakeWav(1, 44100, 16, soundgen::Pcm16Bytes(Tone(300, 0.5, 3000))));
    StartSound();
    SoundSample s;
    ASSERT_TRUE(s.Load(&wave_, "short.wav", audio::caps::LocDefer, true));
    ASSERT_TRUE(s.Data);
    EXPECT_EQ(s.PlayFlags, audio::PlayLocHardware);
    ASSERT_TRUE(s.Load(&wave_, "long.wav", 0, false));
    EXPECT_FALSE(s.Data);
    EXPECT_EQ(s.PlayFlags, 0u);
    EXPECT_EQ(wave_.Buffers.size(), 1u);
    s.PlayLoop();
    EXPECT_TRUE(s.IsQuiet()) << "without kept samples there is nothing to look at";
    s.Stop();
    ASSERT_TRUE(s.Load(&wave_, "short.wav", 0, true));
    const uint32_t size = s.Size;
    EXPECT_FALSE(s.Load(&wave_, "missing.wav", 0, false));
    EXPECT_TRUE(s.Data);
    EXPECT_EQ(s.Size, size);
    EXPECT_EQ(wave_.Buffers.size(), 1u);
}

// Shutdown deletes what owners left behind, playing or not; a second Shutdown does nothing.
TEST_F(WaveIOTest, ShutdownDeletesRemainingBuffers)
{
    Put("sound\\tone.wav", soundgen::MakeWav(1, 44100, 16, soundgen::Pcm16Bytes(Tone(300, 0.5, 3000))));
    StartSound();
    auto* s = new SoundSample;
    ASSERT_TRUE(s->Load(&wave_, "tone.wav", 0, true));
    s->PlayLoop();
    auto* t = new SoundSample;
    ASSERT_TRUE(t->Load(&wave_, "tone.wav", audio::caps::Ctrl3D, false));
    EXPECT_EQ(wave_.Buffers.size(), 2u);
    wave_.Shutdown();
    EXPECT_TRUE(wave_.Buffers.empty());
    EXPECT_FALSE(wave_.DSound);
    wave_.Shutdown();
}
