// ulvax-soundgen OUTPUT_FOLDER: writes the data set's music and sound effects, synthesised here from
// plain waveforms and seeded noise, so every build makes the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "tool_files.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A small deterministic noise source.
struct Noise {
    // Every Noise starts from this seed, and each generator makes its own, so one sound's samples
    // do not depend on which others were made before it.
    uint32_t state = 0x1234567u;
    double Next()
    {
        // The product wraps modulo 2^32. The low 8 bits are dropped because they repeat soonest in
        // such a generator; the 24 that remain give -1 for 0 and just under 1 for the largest
        // value.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;  // -1..1
    }
};

int16_t ToPcm(double v)
{
    v = v > 1.0 ? 1.0 : v < -1.0 ? -1.0 : v;
    return int16_t(std::lround(v * 32000.0));
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::string why;
    if (!toolfiles::MakeFolder(path.parent_path(), why) || !toolfiles::WriteWhole(path, bytes, why)) {
        std::fprintf(stderr, "ulvax-soundgen: cannot write %s: %s\n", path.string().c_str(), why.c_str());
        return false;
    }
    return true;
}

bool WriteMonoWav(const std::filesystem::path& path, uint32_t rate, const std::vector<double>& s)
{
    std::vector<int16_t> pcm;
    for (double v : s)
        pcm.push_back(ToPcm(v));
    return Write(path, soundgen::MakeWav(1, rate, 16, soundgen::Pcm16Bytes(pcm)));
}

// ---- the music: a calm piece in A minor, chords Am F C G twice, with pad, arpeggio and bass ----

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

std::vector<float> Music()
{
    const uint32_t rate = 44100;
    const double beat = 60.0 / 96.0;  // 96 beats per minute
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    const int bass[4] = {45, 41, 36, 43};
    const int bars = 8;
    // One beat is 0.625 s and a bar 2.5 s, so the 8 bars last 20 s, and the extra 1.5 s leaves
    // room for the last notes to ring: 21.5 s or 948150 frames.
    const double seconds = bars * 4 * beat + 1.5;
    const size_t n = size_t(seconds * rate);
    std::vector<float> out(2 * n, 0.0f);
    // Adds to what is there rather than replacing it, so that voices overlap. It does not check i;
    // the loops below keep it under n by capping their end.
    auto add = [&](size_t i, double l, double r) {
        out[2 * i] += float(l);
        out[2 * i + 1] += float(r);
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = chords[bar % 4];
        double barStart = bar * 4 * beat;
        // Pad: the chord held for the bar, slightly detuned voices, slow attack and release.
        for (int v = 0; v < 3; ++v) {
            double f = Midi(chord[v]);
            // Each pad runs 0.6 s past its bar, so its release overlaps the attack of the next
            // chord and the harmony changes without a gap.
            size_t from = size_t(barStart * rate), to = std::min(n, size_t((barStart + 4 * beat + 0.6) * rate));
            for (size_t i = from; i < to; ++i) {
                double t = double(i - from) / rate;
                // Rises over 0.4 s, holds, and falls from 2.5 s to 3.1 s: it is 0.5 at t = 0.2 and
                // again at t = 2.8.
                double env = std::min(1.0, t / 0.4) * std::min(1.0, (4 * beat + 0.6 - t) / 0.6);
                // For note 57, 220 Hz, the second voice is at 220.66 Hz, so the two drift in and
                // out of step about every 1.5 s.
                double s = 0.5 * std::sin(2 * Pi * f * t) + 0.5 * std::sin(2 * Pi * f * 1.003 * t);
                s += 0.15 * std::sin(2 * Pi * 2 * f * t);
                double pan = 0.3 + 0.2 * v;
                add(i, 0.045 * env * s * (1 - pan), 0.045 * env * s * pan);
            }
        }
        // Arpeggio: eighth notes up and down the chord an octave higher, plucked.
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int k = 0; k < 8; ++k) {
            double f = Midi(chord[pattern[k]] + 12);
            double start = barStart + k * beat / 2;
            size_t from = size_t(start * rate), to = std::min(n, size_t((start + 0.6) * rate));
            double pan = k % 2 ? 0.7 : 0.3;
            for (size_t i = from; i < to; ++i) {
                double t = double(i - from) / rate;
                // The 5 ms ramp keeps the start from clicking. After 0.6 s the decay has reached
                // about 0.03, so little is left to cut off at the end.
                double env = std::exp(-t * 6.0) * std::min(1.0, t / 0.005);
                // The third harmonic fades faster than the fundamental, so a note starts bright
                // and turns mellow, as a plucked string does.
                double s = std::sin(2 * Pi * f * t) + 0.3 * std::sin(2 * Pi * 3 * f * t) * std::exp(-t * 12.0);
                add(i, 0.11 * env * s * (1 - pan), 0.11 * env * s * pan);
            }
        }
        // Bass: the root on beats one and three.
        for (int b : {0, 2}) {
            double f = Midi(bass[bar % 4]);
            double start = barStart + b * beat;
            size_t from = size_t(start * rate), to = std::min(n, size_t((start + 1.8 * beat) * rate));
            for (size_t i = from; i < to; ++i) {
                double t = double(i - from) / rate;
                double env = std::min(1.0, t / 0.01) * std::exp(-t * 1.5);
                double s = std::sin(2 * Pi * f * t) + 0.2 * std::sin(2 * Pi * 2 * f * t);
                add(i, 0.16 * env * s, 0.16 * env * s);
            }
        }
    }
    // Fade out over the last second.
    for (size_t i = 0; i < n; ++i) {
        // The seconds left to the end. This is also the gain, 1 at 20.5 s and falling to nearly 0
        // on the last frame.
        double left = double(n - i) / rate;
        if (left < 1.0) {
            out[2 * i] *= float(left);
            out[2 * i + 1] *= float(left);
        }
    }
    return out;
}

// ---- effects ------------------------------------------------------------------------------------

std::vector<double> StaticNoise()  // 1 s, loops: band-limited crackle
{
    Noise noise;
    // The 22050 here and in the generators below is the sample rate that main writes into the WAV
    // header; the two must change together, or pitch and length shift.
    std::vector<double> s(22050);
    double lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        lp += 0.35 * (noise.Next() - lp);
        // The threshold passes 1 draw in 400, about 55 pops a second, and another draw sets the
        // height of the pop.
        double crackle = noise.Next() > 0.995 ? noise.Next() : 0.0;
        s[i] = 0.25 * lp + 0.4 * crackle;
    }
    return s;
}

std::vector<double> CommOut()  // two short beeps, high then low
{
    std::vector<double> s(size_t(0.28 * 22050), 0.0);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        // A frequency of 0 marks the silent gap from 0.12 s to 0.15 s.
        double f = t < 0.12 ? 1200 : t > 0.15 ? 800 : 0;
        double local = t < 0.12 ? t : t - 0.15;
        double env = f > 0 ? std::min(1.0, local / 0.005) * std::min(1.0, (0.12 - local) / 0.01) : 0;
        s[i] = 0.35 * env * std::sin(2 * Pi * f * t);
    }
    return s;
}

std::vector<double> RadioSwitch()  // a short click with a tick of noise
{
    Noise noise;
    std::vector<double> s(size_t(0.06 * 22050));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        s[i] = std::exp(-t * 120) * (0.6 * noise.Next() + 0.4 * std::sin(2 * Pi * 2500 * t));
    }
    return s;
}

std::vector<float> Wormhole()  // 4 s stereo: a swelling rush with a rising tone, moving across
{
    Noise noise;
    const uint32_t rate = 22050;
    std::vector<float> s(2 * 4 * rate);
    double lpL = 0, lpR = 0, phase = 0;
    for (size_t i = 0; i < 4 * rate; ++i) {
        double t = double(i) / rate;
        double env = std::sin(Pi * t / 4.0);
        double cutoff = 0.04 + 0.4 * t / 4.0;
        lpL += cutoff * (noise.Next() - lpL);
        lpR += cutoff * (noise.Next() - lpR);
        // The phase is summed step by step because the frequency moves, from 80 to 320 Hz; sin(2 *
        // Pi * f * t) with a changing f would rise too fast.
        phase += 2 * Pi * (80 + 60 * t) / rate;
        double tone = 0.2 * std::sin(phase);
        // Only the tone moves: it is at 0.9, far right, after 1 s and at 0.1, far left, after 3 s.
        // The noise stays wide, as each side has its own draws.
        double pan = 0.5 + 0.4 * std::sin(2 * Pi * t / 4.0);
        s[2 * i] = float(env * (0.6 * lpL + tone * (1 - pan)));
        s[2 * i + 1] = float(env * (0.6 * lpR + tone * pan));
    }
    return s;
}

std::vector<double> Laser()  // a falling chirp
{
    std::vector<double> s(size_t(0.3 * 22050));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        // Falls from 2000 Hz to about 500 Hz at the end.
        phase += 2 * Pi * (1800 * std::exp(-t * 6) + 200) / 22050;
        s[i] = 0.4 * std::exp(-t * 8) * (std::sin(phase) + 0.3 * std::sin(3 * phase));
    }
    return s;
}

std::vector<double> Explosion()  // a burst of low noise dying away
{
    Noise noise;
    std::vector<double> s(size_t(1.2 * 22050));
    double lp = 0, lp2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        lp += 0.08 * (noise.Next() - lp);
        // A second low-pass over the first takes off more of the highs. Both lower the level,
        // which the factor 2.5 makes up for.
        lp2 += 0.3 * (lp - lp2);
        s[i] = 2.5 * std::min(1.0, t / 0.01) * std::exp(-t * 3.5) * lp2;
    }
    return s;
}

std::vector<double> EngineLoop()  // 1 s hum of whole periods, so it loops without a click
{
    std::vector<double> s(22050);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        // 55, 110, 165 and 4 Hz all complete whole cycles in the 1 s buffer, so the last sample
        // leads into the first. A frequency such as 55.5 would break this.
        s[i] = 0.25 * std::sin(2 * Pi * 55 * t) + 0.12 * std::sin(2 * Pi * 110 * t) +
               0.05 * std::sin(2 * Pi * 165 * t) * (1 + 0.5 * std::sin(2 * Pi * 4 * t));
    }
    return s;
}

std::vector<double> LongRangeArrival()  // 3.5 s: a rising rush that ends in a thump as a ship drops in
{
    Noise noise;
    std::vector<double> s(size_t(3.5 * 22050));
    double lp = 0, phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        const double rise = t / 3.5;
        lp += (0.02 + 0.3 * rise) * (noise.Next() - lp);
        phase += 2 * Pi * (60 + 500 * rise * rise) / 22050;
        // By 3.2 s a 50 Hz sine has made exactly 160 cycles, so the thump starts from zero, not
        // with a jump.
        const double thump = t > 3.2 ? std::exp(-(t - 3.2) * 20) * std::sin(2 * Pi * 50 * t) : 0.0;
        s[i] = 0.5 * rise * lp + 0.2 * rise * std::sin(phase) + 0.7 * thump;
    }
    return s;
}

std::vector<double> Click()  // a user interface click
{
    std::vector<double> s(size_t(0.03 * 22050));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        s[i] = 0.5 * std::exp(-t * 250) * std::sin(2 * Pi * 1800 * t);
    }
    return s;
}

// A warning's radio call: a short burst of static, then a sequence of tone syllables (note numbers,
// 0 a pause) with a buzzing edge, like a clipped voice over the radio.
std::vector<double> WarningCall(const std::vector<int>& notes)
{
    Noise noise;
    const double syllable = 0.11;
    std::vector<double> s(size_t((0.08 + syllable * double(notes.size()) + 0.05) * 22050), 0.0);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / 22050;
        if (t < 0.08) {
            s[i] = 0.15 * noise.Next() * (1.0 - t / 0.08);
            continue;
        }
        const double u = t - 0.08;
        const size_t k = size_t(u / syllable);
        // In the tail after the last note k equals notes.size(), so the bound has to be tested
        // before notes[k] is read. Skipped samples keep the 0 they were created with.
        if (k >= notes.size() || notes[k] == 0)
            continue;
        const double local = u - double(k) * syllable;
        // The envelope reaches zero 0.02 s before the syllable ends and goes negative after that,
        // which the next test skips. The gap keeps repeated notes, as in w_craft, apart.
        const double env = std::min(1.0, local / 0.01) * std::min(1.0, (syllable - 0.02 - local) / 0.02);
        if (env <= 0)
            continue;
        const double f = Midi(notes[k]);
        const double tone = std::sin(2 * Pi * f * t) + 0.35 * std::sin(2 * Pi * 2 * f * t) +
                            0.2 * (std::sin(2 * Pi * 3 * f * t) > 0 ? 1.0 : -1.0);
        s[i] = 0.3 * env * tone + 0.03 * noise.Next();
    }
    return s;
}

// Name is the file name without its extension. Both lists below are written into the same folder,
// so a name must not occur twice across them.
struct WarningVoiceDef {
    const char* Name;
    std::vector<int> Notes;
};

// The voices of the battle's warnings ("dialogs\00\<name>.wav"): each its own call.
const std::vector<WarningVoiceDef>& WarningVoices()
{
    static const std::vector<WarningVoiceDef> voices = {
        {"w_contact", {76, 79, 76}},
        {"w_contact_lost", {79, 74, 0, 70}},
        {"w_craft", {81, 81, 81, 81}},
        {"w_device", {72, 67, 72}},
        {"w_engine", {64, 60, 64, 60}},
        {"w_evac", {84, 0, 84, 0, 84}},
        {"w_fire", {77, 77, 0, 77, 77}},
        {"w_hull", {67, 62, 58}},
        {"w_hull_critical", {86, 74, 86, 74}},
        {"w_order", {72, 79}},
        {"w_order_b", {74, 81}},
        {"w_radiation", {70, 71, 70, 71}},
        {"w_relief", {67, 72, 76, 79}},
        {"w_scan", {84, 88}},
        {"w_shield", {62, 69, 62}},
        {"w_weapon", {65, 0, 65, 72}},
    };
    return voices;
}

// The voices of the battle mission's dialogs ("dialogs\00\<name>.wav"): longer radio calls.
const std::vector<WarningVoiceDef>& MissionVoices()
{
    static const std::vector<WarningVoiceDef> voices = {
        {"ember_opening", {67, 69, 71, 0, 72, 71, 69, 0, 67, 64, 67, 0, 69, 71, 72, 74}},
        {"ember_hold", {64, 67, 0, 64, 62, 0, 67, 69, 71, 0, 69, 67}},
        {"ember_victory", {72, 76, 79, 0, 76, 79, 84}},
        {"ember_defeat", {67, 65, 0, 64, 62, 0, 60, 0, 55}},
    };
    return voices;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-soundgen OUTPUT_FOLDER\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    // A file where the output folder goes is refused before the sounds are made, which takes a while.
    std::string why;
    if (!toolfiles::CheckOutputFolder(out, why)) {
        std::fprintf(stderr, "ulvax-soundgen: cannot write into %s: %s\n", out.string().c_str(), why.c_str());
        return 1;
    }
    // The &= below evaluates its right side even when ok is already false, so one failed file does
    // not stop the rest from being written, and the exit code still reports it.
    bool ok = true;
    std::vector<uint8_t> music = soundgen::EncodeOgg(Music(), 2, 44100, 0.3f);
    ok &= !music.empty() && Write(out / "music" / "theme.ogg", music);
    ok &= WriteMonoWav(out / "sound" / "communication" / "static_noise_04.wav", 22050, StaticNoise());
    ok &= WriteMonoWav(out / "sound" / "communication" / "comm out.wav", 22050, CommOut());
    ok &= WriteMonoWav(out / "sound" / "communication" / "radioswitch.wav", 22050, RadioSwitch());
    std::vector<float> whoosh = Wormhole();
    std::vector<int16_t> pcm;
    // WriteMonoWav takes one channel, so the stereo sound is converted here; its samples are
    // already interleaved as WAV needs them.
    for (float v : whoosh)
        pcm.push_back(ToPcm(v));
    ok &= Write(out / "sound" / "jumpgate" / "wormhole_travell_01_surround.wav",
                soundgen::MakeWav(2, 22050, 16, soundgen::Pcm16Bytes(pcm)));
    ok &= WriteMonoWav(out / "sound" / "fx" / "laser.wav", 22050, Laser());
    ok &= WriteMonoWav(out / "sound" / "fx" / "explosion.wav", 22050, Explosion());
    ok &= WriteMonoWav(out / "sound" / "fx" / "engine_loop.wav", 22050, EngineLoop());
    ok &= WriteMonoWav(out / "sound" / "fx" / "click.wav", 22050, Click());
    for (const WarningVoiceDef& voice : WarningVoices())
        ok &= WriteMonoWav(out / "sound" / "dialogs" / "00" / (std::string(voice.Name) + ".wav"), 22050,
                           WarningCall(voice.Notes));
    ok &= WriteMonoWav(out / "sound" / "fx" / "long_range_arrival.wav", 22050, LongRangeArrival());
    for (const WarningVoiceDef& voice : MissionVoices())
        ok &= WriteMonoWav(out / "sound" / "dialogs" / "00" / (std::string(voice.Name) + ".wav"), 22050,
                           WarningCall(voice.Notes));
    return ok ? 0 : 1;
}
