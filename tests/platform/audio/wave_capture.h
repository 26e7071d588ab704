#pragma once
// Captures what the sound output mixed: OpenAL Soft's wave-file back end writes the mix (44100 Hz,
// 16-bit stereo) to a file of this process, which the test reads back after the device is closed.
// Every device opened in the process rewrites that file, so a test closes its device before Read.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/test_paths.h"

namespace wavecap {

struct Capture {
    uint32_t rate = 0;
    std::vector<int16_t> left, right;
};

// Points OpenAL Soft at the wave writer with a file of this process. Call before the first device
// opens; later calls return the same file.
inline std::filesystem::path Enable()
{
    static std::filesystem::path file;
    if (!file.empty())
        return file;
    std::filesystem::path dir = ulvax::test::ScratchDir("alsoft");
    file = dir / "mix.wav";
    std::filesystem::path conf = dir / "alsoft.conf";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\nsample-type = int16\n"
           "hrtf = false\ndither = false\noutput-limiter = false\nstereo-mode = speakers\n"
           "[wave]\nfile = "
        << file.string() << "\n";
    out.close();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    return file;
}

inline uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Reads the last mix written (the device must be closed).
inline Capture Read()
{
    Capture c;
    std::ifstream in(Enable(), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0)
        return c;
    size_t i = 12;
    uint16_t channels = 0;
    while (i + 8 <= b.size()) {
        uint32_t size = U32(&b[i + 4]);
        if (std::memcmp(&b[i], "fmt ", 4) == 0 && i + 16 <= b.size()) {
            channels = uint16_t(b[i + 10] | (b[i + 11] << 8));
            c.rate = U32(&b[i + 12]);
        } else if (std::memcmp(&b[i], "data", 4) == 0 && channels == 2) {
            size_t n = std::min<size_t>(size, b.size() - i - 8) / 4;
            const uint8_t* d = &b[i + 8];
            for (size_t k = 0; k < n; ++k) {
                c.left.push_back(int16_t(d[4 * k] | (d[4 * k + 1] << 8)));
                c.right.push_back(int16_t(d[4 * k + 2] | (d[4 * k + 3] << 8)));
            }
            break;
        }
        i += 8 + size;
    }
    return c;
}

// Index range of the sound in a channel: from the first to the last sample whose magnitude exceeds
// the threshold ({0, 0} when there is none).
inline std::pair<size_t, size_t> Extent(const std::vector<int16_t>& s, int threshold = 0)
{
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > threshold) {
            if (first == s.size())
                first = i;
            last = i + 1;
        }
    return first < last ? std::make_pair(first, last) : std::make_pair(size_t(0), size_t(0));
}

inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The frequency of a tone from its rising zero crossings, interpolated between samples.
inline double ToneFrequency(const std::vector<int16_t>& s, size_t from, size_t to, uint32_t rate)
{
    double firstCross = -1, lastCross = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (firstCross < 0)
                firstCross = t;
            else
                ++crossings;
            lastCross = t;
        }
    }
    if (crossings == 0)
        return 0;
    return crossings * double(rate) / (lastCross - firstCross);
}

// Waits until the mixer has written `seconds` more of output (44.1 kHz, 16-bit stereo) to the wave
// file, at most `timeout` seconds of wall time. Tests that change what plays between two points of
// the output wait on this instead of the wall clock: on a loaded machine the mixer thread falls
// behind, and a wall-clock wait would cover less output than it says. False on the timeout.
inline bool WaitForMixed(double seconds, double timeout = 20.0)
{
    const std::filesystem::path file = Enable();
    std::error_code ec;
    const auto size = [&] {
        const auto s = std::filesystem::file_size(file, ec);
        return ec ? uintmax_t(0) : s;
    };
    const uintmax_t target = size() + uintmax_t(seconds * 44100) * 4;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (size() < target) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace wavecap
