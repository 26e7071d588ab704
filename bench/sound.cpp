// Sound benchmarks: the stream's Ogg Vorbis decoding (libogg and libvorbis packet by packet, as the
// refill thread does it, in 50 ms blocks) against the file-level Vorbis library on the same file in the
// same run; and the mixing cost of 64 playing 3-D voices, measured as process CPU time per second of
// mixed sound (the mixer runs on its own thread in real time), beside an idle mixer.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "../tools/soundgen/ogg_reference.h"
#include "../tools/soundgen/ogg_writer.h"
#include "basic/core/wave_format.h"
#include "basic/sound/sound_buffer.h"
#include "basic/sound/sound_source.h"
#include "basic/sound/wave_io.h"

namespace {

constexpr uint32_t Block = 8820;  // 50 ms of 44.1 kHz 16-bit stereo

// 10 s of stereo material, encoded once.
const std::shared_ptr<const std::vector<uint8_t>>& TestOgg()
{
    static std::shared_ptr<const std::vector<uint8_t>> ogg = [] {
        const size_t n = 10 * 44100;
        std::vector<float> s(2 * n);
        double a = 0, b = 0;
        for (size_t i = 0; i < n; ++i) {
            a += 2 * M_PI * (220 + 110 * std::sin(i * 1e-4)) / 44100;
            b += 2 * M_PI * (440 + 40 * std::sin(i * 3e-5)) / 44100;
            s[2 * i] = float(0.4 * std::sin(a) + 0.1 * std::sin(5 * b));
            s[2 * i + 1] = float(0.4 * std::sin(b) + 0.1 * std::sin(3 * a));
        }
        return std::make_shared<const std::vector<uint8_t>>(soundgen::EncodeOgg(s, 2, 44100, 0.4f));
    }();
    return ogg;
}

void StreamDecode(benchmark::State& state)
{
    TestOgg();  // encoded before the timing starts: only the decoding is measured
    std::vector<uint8_t> block(Block);
    int64_t bytes = 0;
    for (auto _ : state) {
        SoundSource source;
        if (!source.OpenMemory("bench.ogg", TestOgg())) {
            state.SkipWithError("the test music does not open");
            return;
        }
        uint32_t n;
        while ((n = source.Read(block.data(), Block)) > 0)
            bytes += n;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(StreamDecode)->Unit(benchmark::kMillisecond);

void ReferenceDecode(benchmark::State& state)
{
    TestOgg();
    std::vector<char> block(Block);
    int64_t bytes = 0;
    for (auto _ : state) {
        soundgen::MemoryOgg mem{TestOgg().get(), 0};
        OggVorbis_File vf;
        if (soundgen::OpenMemoryOgg(mem, vf) != 0) {
            state.SkipWithError("the reference decoder refuses the test music");
            return;
        }
        int section = 0;
        long n;
        while ((n = ov_read(&vf, block.data(), int(block.size()), 0, 2, 1, &section)) > 0)
            bytes += n;
        ov_clear(&vf);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ReferenceDecode)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Plays voices 3-D voices (looping, spread around the listener) on the null output for each 200 ms
// iteration and reports the process CPU time spent meanwhile as the iteration time.
void Mix3DVoices(benchmark::State& state)
{
    // The null output mixes in real time without a sound card; a device named in the environment wins.
    setenv("ALSOFT_DRIVERS", "null", 0);
    WaveIO wave;
    WaveFormat format{};
    MakeWaveFormat(format, 2, 44100, 16);
    if (!wave.Init(nullptr, nullptr, format, true)) {
        state.SkipWithError("no sound output");
        return;
    }
    wave.SetListenerFactors(0.001f, 1.0f, 1.0f);
    // One second of a mono tone, 44.1 kHz, as a sample buffer of its own for every voice.
    WaveFormat mono{};
    MakeWaveFormat(mono, 1, 44100, 16);
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 330 * double(i) / 44100));
    const int voices = int(state.range(0));
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    for (int v = 0; v < voices; ++v) {
        auto b = std::make_unique<SoundBuffer>();
        if (!b->Create(&wave, mono, uint32_t(tone.size() * 2), audio::caps::Ctrl3D | audio::caps::CtrlFrequency)) {
            state.SkipWithError("a voice cannot be created");
            return;
        }
        void *p1, *p2;
        uint32_t n1, n2;
        b->DSBuffer->Lock(0, b->Size, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, tone.data(), n1);
        b->DSBuffer->Unlock(p1, n1, p2, n2);
        double angle = 2 * M_PI * v / std::max(voices, 1);
        b->SetDistances(100.0f, 1e9f);
        b->SetPosition({float(500 * std::cos(angle)), 0.0f, float(500 * std::sin(angle))});
        b->SetFrequency(uint32_t(44100 * (0.8 + 0.4 * v / std::max(voices, 1))));
        b->PlayLoop();
        buffers.push_back(std::move(b));
    }
    wave.CommitDeferred();
    for (auto _ : state) {
        double cpu = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.SetIterationTime(ProcessCpuSeconds() - cpu);
    }
    state.counters["voices"] = voices;
    state.SetLabel("iteration time = CPU time per 0.2 s of mixed sound");
    buffers.clear();
    wave.Shutdown();
}
BENCHMARK(Mix3DVoices)->Arg(0)->Arg(64)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
