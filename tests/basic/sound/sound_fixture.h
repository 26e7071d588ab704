#pragma once
// Shared by the sound tests: a content folder of loose files behind the pack chain, the log in a
// scratch folder (to check what bad files report), the mix capture, and sounds made on the spot.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../tools/soundgen/ogg_reference.h"
#include "../../../tools/soundgen/ogg_writer.h"
#include "basic/core/log.h"
#include "basic/files/pack_file.h"
#include "basic/sound/wave_io.h"
#include "platform/audio/wave_capture.h"
#include "support/test_paths.h"

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        wavecap::Enable();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = ulvax::test::ScratchDir(std::string("sound_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::create_directories(dir_ / "content");
        CloseDataPacks();
        PackChain = new PackFile;
        PackChain->Open(nullptr, "ulvax");
        PackChain->Folder = (dir_ / "content").string() + "/";
        LogSetPath((dir_ / "test.log").c_str());
        LogEnabled = true;
    }
    void TearDown() override
    {
        wave_.Shutdown();
        CloseDataPacks();
        LogEnabled = false;
        LogSetPath("");
    }

    // Writes a content file (a game path with backslashes, e.g. "sound\\x.wav").
    void Put(const std::string& gamePath, const std::vector<uint8_t>& bytes)
    {
        std::string rel = gamePath;
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        std::filesystem::path p = dir_ / "content" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string Log() const
    {
        std::ifstream in(dir_ / "test.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Starts the sound output as start-up does: default device, 44100 Hz 16-bit stereo, 3-D.
    void StartSound()
    {
        WaveFormat f{};
        MakeWaveFormat(f, 2, 44100, 16);
        ASSERT_TRUE(wave_.Init(nullptr, nullptr, f, true));
        std::snprintf(wave_.SoundPath, sizeof wave_.SoundPath, "sound\\");
    }

    std::filesystem::path dir_;
    WaveIO wave_;
};

// A mono 16-bit tone.
inline std::vector<int16_t> Tone(double hz, double seconds, double amplitude, uint32_t rate = 44100)
{
    std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

// Music-like stereo test material: two voices gliding in pitch, different on each side.
inline std::vector<float> StereoMusic(double seconds, uint32_t rate = 44100)
{
    size_t n = static_cast<size_t>(seconds * rate);
    std::vector<float> s(2 * n);
    double pa = 0, pb = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        pa += 2 * M_PI * (330 + 110 * std::sin(2 * M_PI * 0.7 * t)) / rate;
        pb += 2 * M_PI * (523 + 60 * t) / rate;
        s[2 * i] = float(0.45 * std::sin(pa) + 0.15 * std::sin(3 * pb));
        s[2 * i + 1] = float(0.40 * std::sin(pb) + 0.10 * std::sin(2 * pa));
    }
    return s;
}

// The reference decoding of an Ogg Vorbis file with the file-level library, turned into 16-bit
// samples by the game's rule (times 32767, truncated toward zero, clamped).
inline std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& ogg, int* channels = nullptr)
{
    soundgen::MemoryOgg mem{&ogg, 0};
    OggVorbis_File vf;
    std::vector<int16_t> out;
    if (soundgen::OpenMemoryOgg(mem, vf) != 0)
        return out;
    int ch = ov_info(&vf, -1)->channels;
    if (channels)
        *channels = ch;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c) {
                float v = pcm[c][i] * 32767.0f;
                out.push_back(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : static_cast<int16_t>(v));
            }
    }
    ov_clear(&vf);
    return out;
}

// Compares the mix from capture index start with the reference frames from frame from on. The mix
// must hold the reference frames in order, unchanged; the only thing allowed between them is a run
// of silence where the mixer thread of a heavily loaded test machine ran dry (counted in gaps).
struct MixComparison {
    size_t mismatchAt = SIZE_MAX;  // reference frame of the first difference (SIZE_MAX: none)
    size_t gaps = 0;
    size_t end = 0;  // capture index after the last reference frame
};
inline MixComparison CompareMix(const wavecap::Capture& cap, size_t start, const std::vector<int16_t>& refL,
                                const std::vector<int16_t>& refR, size_t from)
{
    MixComparison m;
    size_t c = start + from;
    bool inGap = false;
    for (size_t k = from; k < refL.size();) {
        if (c >= cap.left.size()) {
            m.mismatchAt = k;
            return m;
        }
        if (cap.left[c] == refL[k] && cap.right[c] == refR[k]) {
            ++c;
            ++k;
            inGap = false;
        } else if (cap.left[c] == 0 && cap.right[c] == 0) {
            if (!inGap)
                ++m.gaps;
            inGap = true;
            ++c;
        } else {
            m.mismatchAt = k;
            return m;
        }
    }
    m.end = c;
    return m;
}
