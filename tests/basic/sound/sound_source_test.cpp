// Reading sound files: WAV chunks and formats, Ogg Vorbis decoding against an independent decoder,
// and the files that must be refused with a line in the log.
#include <gtest/gtest.h>

#include "basic/sound/ogg_decoder.h"
#include "basic/sound/sound_source.h"
#include "sound_fixture.h"

namespace {

// Wraps the bytes in the shared, read-only form that OpenMemory takes. The parameter is by value,
// so a test that passes a named vector keeps its own copy, while a temporary is moved in.
std::shared_ptr<const std::vector<uint8_t>> Bytes(std::vector<uint8_t> b)
{
    return std::make_shared<const std::vector<uint8_t>>(std::move(b));
}

// Shifts the value out lowest byte first, the order RIFF sizes use, whatever the byte order of the
// machine.
std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

void Append(std::vector<uint8_t>& w, const std::vector<uint8_t>& more) { w.insert(w.end(), more.begin(), more.end()); }
// Copies exactly four characters without the terminator, so the id must have at least four; "fmt "
// needs its trailing space.
void AppendId(std::vector<uint8_t>& w, const char* id) { w.insert(w.end(), id, id + 4); }

}  // namespace

using SoundSourceTest = SoundTest;

TEST_F(SoundSourceTest, WavChunksAreWalkedAndDataReadInPieces)
{
    // A "LIST" chunk before "fmt ", a 40-byte format chunk (only 18 bytes are the format), data.
    std::vector<uint8_t> data = soundgen::Pcm16Bytes({1, -2, 3, -4, 5, -6, 7, -8});
    std::vector<uint8_t> w;
    AppendId(w, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 6 for "LIST", 8 + 40 for
    // the format and 8 + 16 for the data make 90 in a file of 98 bytes.
    Append(w, Le32(4 + 8 + 6 + 8 + 40 + 8 + uint32_t(data.size())));
    AppendId(w, "WAVE");
    AppendId(w, "LIST");
    Append(w, Le32(6));
    Append(w, {'a', 'b', 'c', 'd', 'e', 'f'});
    AppendId(w, "fmt ");
    Append(w, Le32(40));
    // PCM, 2 channels, 22050 Hz, 88200 bytes per second, 4 bytes per frame, 16 bits, then 22 as
    // the count of extra bytes: 18 + 22 = 40. The extra bytes are filled with 0xEE, so that
    // reading them as format fields or data would show.
    std::vector<uint8_t> fmt = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0, 22, 0};
    fmt.resize(40, 0xEE);
    Append(w, fmt);
    AppendId(w, "data");
    Append(w, Le32(uint32_t(data.size())));
    Append(w, data);

    SoundSource s;
    ASSERT_TRUE(s.OpenMemory("x.wav", Bytes(w)));
    EXPECT_FALSE(s.IsOgg);
    EXPECT_EQ(s.Format.Channels, 2);
    EXPECT_EQ(s.Format.SamplesPerSec, 22050u);
    EXPECT_EQ(s.Format.BlockAlign, 4);
    EXPECT_EQ(s.DataSize, 16u);
    EXPECT_FLOAT_EQ(s.GetLength(), 16.0f / 88200.0f);
    int16_t out[8] = {};
    // Read counts bytes and, for WAV data, may stop inside a 4-byte frame: 6 bytes fill three
    // samples, the next call continues at out + 3 and gets the 10 that are left, and after that it
    // returns 0.
    EXPECT_EQ(s.Read(out, 6), 6u);
    EXPECT_EQ(s.Read(out + 3, 100), 10u);
    EXPECT_EQ(s.Read(out, 4), 0u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[7], -8);
    // Parse starts the file again.
    ASSERT_TRUE(s.Parse());
    EXPECT_EQ(s.Read(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
}

TEST_F(SoundSourceTest, BadWavFilesAreRefusedAndLogged)
{
    // Tone cuts 220.5 samples down to 220, so the data is 440 bytes and the file 484. The "just
    // past the file" case below therefore claims 442 bytes of data.
    const std::vector<uint8_t> good =
        soundgen::MakeWav(1, 22050, 16, soundgen::Pcm16Bytes(Tone(440, 0.01, 1000, 22050)));
    // Returns a copy of the good file with one little-endian field overwritten. Fields of 16 bits
    // must pass bytes = 2, or the write would run into the next field and the case would test two
    // errors at once.
    auto patched = [&good](size_t at, uint32_t value, int bytes = 4) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Offsets in MakeWav's layout: RIFF size 4, "fmt " size 16, tag 20, channels 22, rate 24,
    // byte rate 28, align 32, bits 34, "data" 36, data size 40.
    const Case cases[] = {
        {"empty file", {}},
        {"not RIFF", patched(0, 0x46464952 + 1)},
        {"not WAVE", patched(8, 0x45564157 + 1)},
        {"RIFF size beyond the file", patched(4, 0x7FFFFFF0)},
        {"RIFF size cutting off the data", patched(4, 30)},
        {"format chunk too short", patched(16, 12)},
        {"format chunk size beyond the file", patched(16, 0xFFFFFFF0)},
        {"data size beyond the file", patched(40, 0x7FFFFFF0)},
        {"data size just past the file", patched(40, uint32_t(good.size() - 44 + 2))},
        {"not PCM", patched(20, 3, 2)},
        {"three channels", patched(22, 3, 2)},
        {"24 bits", patched(34, 24, 2)},
        {"zero block align", patched(32, 0, 2)},
        {"zero rate", patched(24, 0)},
        {"byte rate not rate x align", patched(28, 1)},
        {"truncated inside the format", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
    };
    for (const Case& c : cases) {
        // The log is deleted before each case, so a line found afterwards can only come from this
        // one.
        std::filesystem::remove(dir_ / "test.log");
        SoundSource s;
        EXPECT_FALSE(s.OpenMemory("bad.wav", Bytes(c.bytes))) << c.what;
        uint8_t scratch[16];
        // A source that failed to open must still answer Read, with 0 bytes.
        EXPECT_EQ(s.Read(scratch, sizeof scratch), 0u) << c.what;
        EXPECT_NE(Log().find("Sound file 'bad.wav'"), std::string::npos) << c.what << ": not logged";
    }
    // The unpatched file opens, which shows that the refusals above come from the patches and not
    // from the base file.
    SoundSource ok;
    EXPECT_TRUE(ok.OpenMemory("good.wav", Bytes(good)));
}

TEST_F(SoundSourceTest, OggDecodesLikeTheReferenceDecoder)
{
    struct Case {
        int channels;
        long rate;
    };
    for (Case c : {Case{1, 22050}, Case{2, 44100}}) {
        std::vector<float> pcm;
        if (c.channels == 2) {
            pcm = StereoMusic(0.7, uint32_t(c.rate));
        } else {
            for (int16_t v : Tone(300, 0.7, 20000, uint32_t(c.rate)))
                pcm.push_back(v / 32768.0f);
        }
        std::vector<uint8_t> ogg = soundgen::EncodeOgg(pcm, c.channels, c.rate);
        ASSERT_FALSE(ogg.empty());
        std::vector<int16_t> ref = ReferenceDecode(ogg);
        // Guards the comparison below: two empty decodings would be equal too. The material lasts
        // 0.7 s, so 0.6 s leaves some slack.
        ASSERT_GT(ref.size(), size_t(0.6 * c.rate * c.channels));

        SoundSource s;
        ASSERT_TRUE(s.OpenMemory("music.OGG", Bytes(ogg)));
        EXPECT_TRUE(s.IsOgg);
        EXPECT_EQ(s.Format.Channels, c.channels);
        EXPECT_EQ(s.Format.SamplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(s.Format.BitsPerSample, 16);
        EXPECT_EQ(s.Format.BlockAlign, 2 * c.channels);
        // For Ogg both size and length read 0 although there is sound, so here 0 means not known,
        // not empty.
        EXPECT_EQ(s.DataSize, 0u);
        EXPECT_EQ(s.GetLength(), 0.0f);
        // Odd piece sizes: reads never pass what was asked and never split a frame.
        std::vector<int16_t> got;
        uint32_t piece = 1001;
        for (;;) {
            // The extra last sample is a guard value. For 1001 bytes it sits at index 500,
            // covering bytes 1000 and 1001, so it also catches half a sample written into the odd
            // byte.
            std::vector<int16_t> buf(piece / 2 + 1, 0x5A5A);
            uint32_t n = s.Read(buf.data(), piece);
            ASSERT_LE(n, piece);
            ASSERT_EQ(n % (2 * c.channels), 0u);
            ASSERT_EQ(buf[piece / 2], 0x5A5A) << "wrote past the requested bytes";
            got.insert(got.end(), buf.begin(), buf.begin() + n / 2);
            // Rounding down to whole frames loses less than one frame, so only a read short by a
            // frame or more marks the end. In stereo, 1000 of 1001 bytes goes on (1004 > 1001),
            // while 996 stops.
            if (n + 2 * c.channels <= piece)
                break;
            piece = piece == 1001 ? 4410 : 1001;
        }
        ASSERT_EQ(got.size(), ref.size()) << c.channels << " channels";
        EXPECT_TRUE(got == ref) << c.channels << " channels";
    }
}

TEST(VorbisSampleConversion, ScalesTruncatesAndClamps)
{
    struct Case {
        float in;
        int16_t out;
    };
    // The scale is 32767 both ways, so -1.0 gives -32767 and only values beyond it can reach
    // -32768. 0.5 gives 16383.5, cut to 16383. NaN passes no range comparison and has no defined
    // conversion to an integer, so it needs its own result, 0.
    const Case cases[] = {{0.0f, 0},     {1.0f, 32767},   {1.2f, 32767},  {-1.2f, -32768},  {-1.0f, -32767},
                          {0.5f, 16383}, {-0.5f, -16383}, {1e30f, 32767}, {-1e30f, -32768}, {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VorbisSampleToInt16(c.in), c.out) << c.in;
}

TEST_F(SoundSourceTest, DamagedOggStreamsAreRefusedOrEndEarly)
{
    std::vector<uint8_t> ogg = soundgen::EncodeOgg(StereoMusic(4.0), 2, 44100);
    // The cuts and the damage below are placed by byte position; a file this large keeps the
    // 200-byte cut in the headers and the middle in the audio.
    ASSERT_GT(ogg.size(), 20000u);
    // A well-formed stream, so the channel count is the only reason to refuse it.
    std::vector<uint8_t> sixChannels = soundgen::EncodeOgg(std::vector<float>(6 * 4410, 0.1f), 6, 44100);
    ASSERT_FALSE(sixChannels.empty());
    std::vector<uint8_t> noise(9000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    // Cut inside the headers, then a file that is no Ogg at all, then more channels than are played.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case refused[] = {
        {"empty", {}},
        {"cut in the first page", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 20)},
        {"cut in the setup header", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 200)},
        {"not Ogg", noise},
        {"six channels", sixChannels},
    };
    for (const Case& c : refused) {
        std::filesystem::remove(dir_ / "test.log");
        SoundSource s;
        EXPECT_FALSE(s.OpenMemory("bad.ogg", Bytes(c.bytes))) << c.what;
        EXPECT_NE(Log().find("Sound file 'bad.ogg'"), std::string::npos) << c.what << ": not logged";
    }

    // Cut or damaged in the audio: the headers read, decoding stops early or skips, never runs over.
    std::vector<int16_t> full = ReferenceDecode(ogg);
    std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + long(ogg.size() * 6 / 10));
    std::vector<uint8_t> damaged = ogg;
    // XOR with a nonzero value changes each of the 300 bytes. Ogg pages carry a checksum, so a
    // decoder can notice the damage, drop the page and pick up again later.
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 300; ++i)
        damaged[i] ^= 0xA5;
    for (const auto& bytes : {cut, damaged}) {
        SoundSource s;
        ASSERT_TRUE(s.OpenMemory("part.ogg", Bytes(bytes)));
        std::vector<int16_t> buf(4096);
        size_t total = 0;
        // The limit turns a Read that never ends into a failed count instead of a hang; 4 s of
        // stereo need only about 87 reads of 8192 bytes.
        for (int guard = 0; guard < 10000; ++guard) {
            uint32_t n = s.Read(buf.data(), 8192);
            total += n / 2;
            // 8192 is a multiple of the 4-byte frame, so here any short read is the end.
            if (n < 8192)
                break;
        }
        // The cut keeps 60% of the bytes, but bytes and playing time do not match exactly, so only
        // a third is demanded.
        EXPECT_GT(total, full.size() / 3);
        EXPECT_LE(total, full.size());
    }
}

TEST_F(SoundSourceTest, SpeechFallsBackToTheFirstLanguageFolder)
{
    Put("sound\\dialogs\\00\\hello.wav",
        soundgen::MakeWav(1, 22050, 16, soundgen::Pcm16Bytes(Tone(200, 0.1, 500, 22050))));
    SoundSource s;
    EXPECT_TRUE(s.Open("sound\\dialogs\\03\\hello.wav"));
    // Name keeps the path that was asked for, not the folder 00 where the file was found.
    EXPECT_STREQ(s.Name, "sound\\dialogs\\03\\hello.wav");
    EXPECT_EQ(s.DataSize, 2u * 2205);
    EXPECT_NEAR(s.GetLength(), 0.1f, 1e-6f);
    SoundSource missing;
    EXPECT_FALSE(missing.Open("sound\\dialogs\\03\\other.wav"));
    // The digits and file name match the speech file, but another folder must not borrow from
    // dialogs.
    EXPECT_FALSE(missing.Open("sound\\voices\\03\\hello.wav"));
    EXPECT_FALSE(missing.Open("sound\\dialogs\\0"));  // nothing after the folder digit
}

// The data set's own sounds (written by ulvax-soundgen into the build's generated data, and packed
// into the base pack) open and decode in full with the formats the game plays, both as loose files
// and read piece by piece out of the pack.
TEST_F(SoundSourceTest, DataSetSoundsOpenAndDecode)
{
    std::filesystem::path generated = ulvax::test::BinaryDir() / "generated-data";
    std::filesystem::path bin = ulvax::test::BinaryDir() / "bin";
    if (!std::filesystem::exists(generated / "music" / "theme.ogg"))
        GTEST_SKIP() << "the data set's sounds are not built (target ulvax_sounds)";
    struct Case {
        const char* name;
        int channels;
        float minSeconds;
    };
    const Case cases[] = {
        {"music\\theme.ogg", 2, 15.0f},
        {"sound\\communication\\static_noise_04.wav", 1, 0.9f},
        {"sound\\communication\\comm out.wav", 1, 0.2f},
        {"sound\\communication\\radioswitch.wav", 1, 0.05f},
        {"sound\\jumpgate\\wormhole_travell_01_surround.wav", 2, 3.9f},
        {"sound\\fx\\laser.wav", 1, 0.25f},
        {"sound\\fx\\explosion.wav", 1, 1.0f},
        {"sound\\fx\\engine_loop.wav", 1, 0.9f},
        {"sound\\fx\\click.wav", 1, 0.02f},
    };
    for (bool fromPack : {false, true}) {
        if (fromPack) {
            // Skips only the pack pass; the loose files have been checked by then.
            if (!std::filesystem::exists(bin / "ulvax_00.dat"))
                continue;  // the pack is built with the whole data set (target ulvax_data_pack)
            OpenDataPacks((bin.string() + "/").c_str(), nullptr);
            ASSERT_FALSE(PackChain->Empty);
        } else {
            PackChain->Folder = generated.string() + "/";
        }
        for (const Case& c : cases) {
            SoundSource s;
            ASSERT_TRUE(s.Open(c.name)) << c.name << (fromPack ? " in the pack" : " loose");
            EXPECT_EQ(s.Format.Channels, c.channels) << c.name;
            std::vector<int16_t> buf(8192);
            size_t bytes = 0, loud = 0;
            uint32_t n;
            // Reads to the end and counts, because an Ogg source gives no size to check the
            // playing time against.
            while ((n = s.Read(buf.data(), 16384)) > 0) {
                bytes += n;
                for (uint32_t i = 0; i < n / 2; ++i)
                    loud += std::abs(buf[i]) > 1000;
            }
            EXPECT_GE(double(bytes) / s.Format.AvgBytesPerSec, c.minSeconds) << c.name;
            EXPECT_GT(loud, 0u) << c.name << " is silent";
        }
    }
}
