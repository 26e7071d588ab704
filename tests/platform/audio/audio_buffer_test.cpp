// The OpenAL Soft stand-in for the sound device: what the buffers mix (read back from the wave-file
// output), ring buffers with position notification, cursor and status rules, and refused calls.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <AL/al.h>

#include "platform/audio/audio_buffer.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wave_capture.h"

using namespace audio;

namespace {

constexpr WaveFormat Stereo16{FormatPcm, 2, 44100, 176400, 4, 16, 0};
constexpr WaveFormat Mono16{FormatPcm, 1, 44100, 88200, 2, 16, 0};

std::unique_ptr<AudioDevice> OpenDevice()
{
    wavecap::Enable();
    std::unique_ptr<AudioDevice> device;
    EXPECT_EQ(AudioDevice::Create(nullptr, device), result::Ok);
    return device;
}

std::unique_ptr<AudioBuffer> MakeBuffer(AudioDevice& device, const WaveFormat& format, uint32_t bytes, uint32_t flags)
{
    std::unique_ptr<AudioBuffer> b;
    BufferDesc desc{flags | caps::CtrlVolume, bytes, &format};
    EXPECT_EQ(device.CreateBuffer(desc, b), result::Ok);
    return b;
}

void Write(AudioBuffer& b, uint32_t offset, const void* data, uint32_t bytes)
{
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b.Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), result::Ok);
    std::memcpy(p1, data, n1);
    if (n2)
        std::memcpy(p2, static_cast<const uint8_t*>(data) + n1, n2);
    ASSERT_EQ(b.Unlock(p1, n1, p2, n2), result::Ok);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// A ring of 16 blocks, each holding its own constant level, plays its blocks in ring order, each
// whole, and signals block i's event as the cursor enters block i, in order.
TEST(AudioRingBuffer, PlaysBlocksInOrderAndSignalsEachBlock)
{
    constexpr uint32_t Block = 2205 * 4;  // 50 ms
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    auto ring = MakeBuffer(*device, Stereo16, 16 * Block, caps::CtrlPositionNotify);
    auto events = std::make_shared<EventSet>(16);
    NotifyPosition pos[16];
    for (uint32_t i = 0; i < 16; ++i)
        pos[i] = {i * Block, i};
    ASSERT_EQ(ring->SetNotificationPositions(16, pos, events), result::Ok);
    std::vector<int16_t> block(Block / 2);
    for (int i = 0; i < 16; ++i) {
        std::fill(block.begin(), block.end(), int16_t((i + 1) * 1000));
        Write(*ring, uint32_t(i) * Block, block.data(), Block);
    }
    ASSERT_EQ(ring->Play(0, 0, PlayLooping), result::Ok);
    std::vector<int> seen;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1200)) {
        int r = events->Wait(2000);
        ASSERT_GE(r, 0) << "no notification within 2 s";
        seen.push_back(r);
    }
    uint32_t status = 0;
    ring->GetStatus(&status);
    EXPECT_EQ(status, StatusPlaying | StatusLooping);
    // Stop keeps the cursor; Play goes on from there with the following notifications.
    ring->Stop();
    uint32_t cursor = 0, later = 0;
    ring->GetCurrentPosition(&cursor, nullptr);
    Sleep(100);
    ring->GetCurrentPosition(&later, nullptr);
    EXPECT_EQ(later, cursor);
    ring->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    for (int r; (r = events->Wait(0)) >= 0;)
        seen.push_back(r);  // signalled just before the stop
    ASSERT_EQ(ring->Play(0, 0, PlayLooping), result::Ok);
    for (int k = 0; k < 4; ++k) {
        int r = events->Wait(2000);
        ASSERT_GE(r, 0) << "no notification after resuming";
        EXPECT_EQ(r, (seen.back() + 1) % 16) << "the ring must go on where it stopped";
        seen.push_back(r);
    }
    ring->Stop();
    ring.reset();
    device.reset();

    ASSERT_GE(seen.size(), 20u);
    EXPECT_EQ(seen[0], 0);
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], (seen[i - 1] + 1) % 16) << "at notification " << i;

    // In the mix every full block lasts exactly 2205 frames and the next block follows it.
    wavecap::Capture c = wavecap::Read();
    ASSERT_EQ(c.rate, 44100u);
    auto [first, last] = wavecap::Extent(c.left);
    ASSERT_GT(last, first + 20 * 2205);
    size_t i = first;
    while (i < last && c.left[i] != 2000)  // skip the fade-in of block 0
        ++i;
    // A heavily loaded machine may starve the mixer thread: a run of silence between two blocks is
    // tolerated (twice at most), nothing else.
    int runs = 0, gaps = 0;
    int16_t value = 2000;
    while (i < last && runs < 20) {  // 20 blocks: well before the first stop
        size_t runStart = i;
        while (i < last && c.left[i] == value)
            ++i;
        if (i >= last)
            break;  // the stop
        ASSERT_EQ(i - runStart, 2205u) << "block of level " << value;
        if (c.left[i] == 0) {
            while (i < last && c.left[i] == 0)
                ++i;
            if (i >= last)
                break;
            ++gaps;
        }
        int16_t next = int16_t(value % 16000 + 1000);
        ASSERT_EQ(c.left[i], next) << "after the block of level " << value;
        ASSERT_EQ(c.right[i], next);
        value = next;
        ++runs;
    }
    EXPECT_LE(gaps, 2);
    EXPECT_EQ(runs, 20);
}

// Pan attenuates the far channel by |pan| hundredths of a decibel and keeps the near one at its level,
// for stereo and mono buffers alike, played whole or streamed through a ring: in the mix a stereo
// level of 8000 panned by -600 is 8000 left and 8000 x 10^(-0.3) = 4010 right.
TEST(AudioBuffer, PanAttenuatesTheFarChannelByItsDecibels)
{
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    constexpr uint32_t Frames = 8820;  // 200 ms
    std::vector<int16_t> stereo(Frames * 2, 8000), mono(Frames, 8000);
    struct Case {
        const WaveFormat* Format;
        int32_t Pan;
        bool Ring;
        int Left, Right;
    };
    const Case cases[] = {
        {&Stereo16, -600, false, 8000, 4010},
        {&Mono16, 1000, false, 2530, 8000},
        {&Mono16, 0, false, 8000, 8000},
        {&Stereo16, 2000, true, 800, 8000},
    };
    for (const Case& c : cases) {
        const uint32_t bytes = Frames * c.Format->blockAlign;
        auto b = MakeBuffer(*device, *c.Format, bytes, caps::CtrlPan | (c.Ring ? caps::CtrlPositionNotify : 0));
        ASSERT_TRUE(b);
        if (c.Ring) {
            NotifyPosition pos[2] = {{0, 0}, {bytes / 2, 1}};
            ASSERT_EQ(b->SetNotificationPositions(2, pos, std::make_shared<EventSet>(2)), result::Ok);
        }
        ASSERT_EQ(b->SetPan(c.Pan), result::Ok);
        Write(*b, 0, c.Format->channels == 2 ? stereo.data() : mono.data(), bytes);
        ASSERT_EQ(b->Play(0, 0, PlayLooping), result::Ok);
        Sleep(300);
        b->Stop();
        Sleep(50);
    }
    device.reset();
    wavecap::Capture cap = wavecap::Read();
    ASSERT_EQ(cap.rate, 44100u);
    for (const Case& c : cases) {
        size_t frames = 0;
        for (size_t i = 0; i < cap.left.size(); ++i)
            if (std::abs(cap.left[i] - c.Left) <= 2 && std::abs(cap.right[i] - c.Right) <= 2)
                ++frames;
        EXPECT_GT(frames, 4410u) << "pan " << c.Pan << (c.Format->channels == 1 ? " mono" : " stereo")
                                 << (c.Ring ? " ring" : "") << ": no 100 ms at " << c.Left << " / " << c.Right;
    }
}

// Stop keeps the cursor, Play goes on from it; a one-shot play ends by itself; positions and locks
// outside the buffer are refused; controls the buffer was not created with are unavailable.
TEST(AudioStaticBuffer, CursorStatusAndRefusedCalls)
{
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    constexpr uint32_t Frames = 44100;  // 1 s
    auto b = MakeBuffer(*device, Mono16, Frames * 2, caps::CtrlFrequency);
    std::vector<int16_t> tone(Frames);
    for (uint32_t i = 0; i < Frames; ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    Write(*b, 0, tone.data(), Frames * 2);

    uint32_t play = 1, status = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), result::Ok);
    EXPECT_EQ(play, 0u);
    ASSERT_EQ(b->Play(0, 0, 0), result::Ok);
    Sleep(150);
    b->GetStatus(&status);
    EXPECT_EQ(status, StatusPlaying);
    ASSERT_EQ(b->Stop(), result::Ok);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_GT(play, 0u);
    EXPECT_LT(play, Frames * 2);
    Sleep(60);
    uint32_t again = 0;
    b->GetCurrentPosition(&again, nullptr);
    EXPECT_EQ(again, play) << "a stopped buffer keeps its cursor";
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Resume: the rest plays and the buffer stops by itself.
    ASSERT_EQ(b->Play(0, 0, 0), result::Ok);
    auto resumed = std::chrono::steady_clock::now();
    do {
        Sleep(20);
        b->GetStatus(&status);
    } while (status != 0 && std::chrono::steady_clock::now() - resumed < std::chrono::seconds(5));
    EXPECT_EQ(status, 0u);
    EXPECT_GT(std::chrono::steady_clock::now() - resumed, std::chrono::milliseconds(100))
        << "the rest of the sound must play, not end at once";
    ASSERT_EQ(b->SetCurrentPosition(1000), result::Ok);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1000u);

    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    EXPECT_EQ(b->Lock(Frames * 2, 2, &p1, &n1, &p2, &n2, 0), result::InvalidArg);
    EXPECT_EQ(b->Lock(0, Frames * 2 + 2, &p1, &n1, &p2, &n2, 0), result::InvalidArg);
    ASSERT_EQ(b->Lock(Frames * 2 - 4, 8, &p1, &n1, &p2, &n2, 0), result::Ok);  // wraps to the start
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(p2, static_cast<uint8_t*>(p1) - (Frames * 2 - 4));
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), result::Ok);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), result::InvalidArg) << "not locked";
    EXPECT_EQ(b->SetCurrentPosition(Frames * 2), result::InvalidArg);

    EXPECT_EQ(b->SetVolume(1), result::InvalidArg);
    EXPECT_EQ(b->SetVolume(-10001), result::InvalidArg);
    EXPECT_EQ(b->SetPan(0), result::SoundControlUnavailable);
    EXPECT_EQ(b->SetPosition(0, 0, 0, ApplyImmediate), result::SoundControlUnavailable);
    EXPECT_EQ(b->SetFrequency(99), result::InvalidArg);
    EXPECT_EQ(b->SetFrequency(22050), result::Ok);
    uint32_t hz = 0;
    b->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
    EXPECT_EQ(b->SetNotificationPositions(0, nullptr, nullptr), result::SoundControlUnavailable);
}

TEST(AudioDevice, RefusesBadBuffersAndUnknownDevices)
{
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    struct Case {
        const char* what;
        WaveFormat format;
        uint32_t bytes;
    };
    const Case cases[] = {
        {"three channels", {FormatPcm, 3, 44100, 44100 * 6, 6, 16, 0}, 600},
        {"24 bits", {FormatPcm, 2, 44100, 44100 * 6, 6, 24, 0}, 600},
        {"zero block align", {FormatPcm, 2, 44100, 0, 0, 16, 0}, 600},
        {"not PCM", {3, 2, 44100, 44100 * 8, 8, 32, 0}, 800},
        {"rate 50 Hz", {FormatPcm, 1, 50, 100, 2, 16, 0}, 100},
        {"lying byte rate", {FormatPcm, 2, 44100, 1000, 4, 16, 0}, 400},
        {"empty", Stereo16, 0},
        {"part of a frame", Stereo16, 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AudioBuffer> b;
        BufferDesc desc{caps::CtrlVolume, c.bytes, &c.format};
        EXPECT_TRUE(result::Failed(device->CreateBuffer(desc, b))) << c.what;
        EXPECT_FALSE(b) << c.what;
    }
    DeviceId unknown = DeviceIdFromName("no such device here");
    std::unique_ptr<AudioDevice> other;
    EXPECT_EQ(AudioDevice::Create(unknown.data(), other), result::SoundNoDriver);
    EXPECT_FALSE(other);
    DeviceId id = DeviceIdFromName(device->Name());
    EXPECT_EQ(id, DeviceIdFromName(device->Name()));
    EXPECT_NE(id, DeviceId{});
    // The identifier the settings store opens that device again.
    device.reset();
    std::vector<DeviceInfo> devices = EnumerateDevices();
    ASSERT_FALSE(devices.empty());
    std::unique_ptr<AudioDevice> chosen;
    ASSERT_EQ(AudioDevice::Create(devices[0].id.data(), chosen), result::Ok);
    EXPECT_EQ(chosen->Name(), devices[0].name);
}

// The listener's distance, rolloff and Doppler factors follow the apply mode like its position:
// deferred ones wait for the commit, immediate ones apply at once.
TEST(AudioListener, DeferredFactorsWaitForTheCommit)
{
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    std::unique_ptr<AudioBuffer> primary;
    BufferDesc desc{caps::PrimaryBuffer | caps::Ctrl3D, 0, nullptr};
    ASSERT_EQ(device->CreateBuffer(desc, primary), result::Ok);
    std::unique_ptr<AudioListener> listener;
    ASSERT_EQ(primary->QueryListener(listener), result::Ok);
    const float doppler = alGetFloat(AL_DOPPLER_FACTOR), speed = alGetFloat(AL_SPEED_OF_SOUND);
    ASSERT_EQ(listener->SetDopplerFactor(3.0f, ApplyDeferred), result::Ok);
    ASSERT_EQ(listener->SetDistanceFactor(0.5f, ApplyDeferred), result::Ok);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), doppler);
    EXPECT_FLOAT_EQ(alGetFloat(AL_SPEED_OF_SOUND), speed);
    ASSERT_EQ(listener->CommitDeferredSettings(), result::Ok);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 3.0f);
    EXPECT_FLOAT_EQ(alGetFloat(AL_SPEED_OF_SOUND), 343.3f / 0.5f);
    ASSERT_EQ(listener->SetDopplerFactor(2.0f, ApplyImmediate), result::Ok);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 2.0f);
    EXPECT_EQ(listener->SetDopplerFactor(-1.0f, ApplyDeferred), result::InvalidArg);
    listener.reset();
    primary.reset();
}
