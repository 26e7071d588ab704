// The video stand-in on movies made here with FFmpeg's encoders: frame counts and rates from
// different containers, decoded pictures against the source pictures, the soundtrack against the
// source tone, and damaged bytes that must end the movie cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clip_encoder.h"
#include "platform/video/movie.h"

namespace {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// An encoder failure is recorded here with its message but does not stop the test: the empty bytes
// still go back, and the caller's check of the opened movie ends it.
Bytes Encode(const clipgen::ClipSpec& spec)
{
    std::string error;
    auto bytes = std::make_shared<std::vector<uint8_t>>(clipgen::EncodeClip(spec, &error));
    EXPECT_FALSE(bytes->empty()) << error;
    return bytes;
}

video::ByteSourceOpener OpenerOf(Bytes bytes)
{
    // The lambda shares ownership of the bytes, so they outlive the caller's temporary, and each
    // call makes a new source over the same bytes.
    return [bytes]() -> std::unique_ptr<video::ByteSource> { return std::make_unique<video::MemoryByteSource>(bytes); };
}

// The largest and the mean difference of the blue, green and red bytes between the picture and the
// source picture.
struct Distance {
    int Max = 0;
    double Mean = 0;
};
// Skips every fourth byte, the one beside blue, green and red, and compares only the length both
// pictures have. One pixel of 10, 20, 30 against 12, 20, 27 gives Max 3 and Mean 5/3.
Distance PictureDistance(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    Distance d;
    size_t n = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (i % 4 != 3) {
            const int e = std::abs(int(got[i]) - int(want[i]));
            d.Max = std::max(d.Max, e);
            d.Mean += e;
            ++n;
        }
    // Dividing by at least 1 keeps the mean of an empty comparison at 0 instead of 0/0.
    d.Mean /= double(std::max<size_t>(n, 1));
    return d;
}

// Plays the movie to its end the way the player does and returns the frames it took.
uint32_t PlayToEnd(video::Movie& m, std::vector<std::vector<uint8_t>>* pictures = nullptr)
{
    // The bound turns a movie that never ends into a reported failure instead of a hanging test.
    for (int guard = 0; guard < 100000; ++guard) {
        // Frames is read again on each pass, because a container without a count up front settles
        // it only during play.
        if (m.FrameNum >= m.Frames)
            return m.FrameNum;
        if (m.DoFrame() && pictures) {
            std::vector<uint8_t> p(size_t(m.Width) * m.Height * 4);
            EXPECT_TRUE(m.CopyToBuffer(p.data(), m.Width * 4, m.Height, 0, 0, video::Surface32));
            pictures->push_back(std::move(p));
        }
        // Called even when DoFrame gave no picture, so that a frame that fails to decode cannot
        // hold the loop in place.
        m.NextFrame();
    }
    ADD_FAILURE() << "the movie never ended";
    return m.FrameNum;
}

// One movie to make and play. The rate is a fraction of frames per second, so 30000 over 1001
// stands for 29.97.
struct ContainerCase {
    const char* container;
    const char* videoCodec;
    int rateNum, rateDen, frames;
    bool lossless;  // the decoded pictures equal the source; else they come close
};

class MovieContainers : public testing::TestWithParam<ContainerCase> { };

TEST_P(MovieContainers, FrameCountRateAndPicturesMatchTheSource)
{
    const ContainerCase& c = GetParam();
    clipgen::ClipSpec spec;
    spec.Width = 64;
    spec.Height = 48;
    spec.Container = c.container;
    spec.VideoCodec = c.videoCodec;
    spec.RateNum = c.rateNum;
    spec.RateDen = c.rateDen;
    spec.Frames = c.frames;
    spec.AudioCodec = "";
    auto movie = video::Movie::Open(OpenerOf(Encode(spec)), nullptr);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width, 64u);
    EXPECT_EQ(movie->Height, 48u);
    EXPECT_EQ(movie->FrameNum, 0u);
    // Compares the quotients, so the movie may hold the same rate in other terms, such as 50/2 for
    // 25/1.
    EXPECT_DOUBLE_EQ(double(movie->FrameRate) / movie->FrameRateDiv, double(c.rateNum) / c.rateDen);
    EXPECT_FALSE(movie->HasSound());

    std::vector<std::vector<uint8_t>> pictures;
    EXPECT_EQ(PlayToEnd(*movie, &pictures), uint32_t(c.frames));
    // Checked after playing, when the count must be exact whether or not the container gave it at
    // the start.
    EXPECT_EQ(movie->Frames, uint32_t(c.frames));
    // Must stop the test on a mismatch, since the loop below indexes the pictures by frame number.
    ASSERT_EQ(pictures.size(), size_t(c.frames));
    std::vector<uint8_t> want(64 * 48 * 4);
    for (int i = 0; i < c.frames; ++i) {
        clipgen::ClipPicture(spec, i, want.data());
        const Distance d = PictureDistance(pictures[size_t(i)], want);
        if (c.lossless)
            EXPECT_EQ(d.Max, 0) << "frame " << i + 1;
        else
            EXPECT_LT(d.Mean, 3.0) << "frame " << i + 1;
    }
    // Past the end nothing moves on.
    EXPECT_FALSE(movie->DoFrame());
    movie->NextFrame();
    EXPECT_EQ(movie->FrameNum, uint32_t(c.frames));
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieContainers,
                         testing::Values(ContainerCase{"avi", "ffv1", 25, 1, 12, true},  // count in the header
                                         ContainerCase{"matroska", "ffv1", 30000, 1001, 10,
                                                       true},  // count found at the end; 29.97
                                         ContainerCase{"nut", "mpeg4", 15, 1, 9, false},  // lossy 4:2:0 pictures
                                         ContainerCase{"mov", "mjpeg", 24, 1, 6, false}));

TEST(Movie, CopyToBufferFitsTheDestination)
{
    clipgen::ClipSpec spec;
    spec.Width = 16;
    spec.Height = 8;
    spec.Frames = 1;
    spec.AudioCodec = "";
    auto movie = video::Movie::Open(OpenerOf(Encode(spec)), nullptr);
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->DoFrame());
    // The copies below come after this step, so the decoded picture has to stay available once the
    // movie has moved on.
    movie->NextFrame();
    // A larger surface (a power-of-two texture) keeps its bytes outside the picture.
    std::vector<uint32_t> big(32 * 16, 0x12345678u);
    ASSERT_TRUE(movie->CopyToBuffer(big.data(), 32 * 4, 16, 0, 0, video::Surface32));
    EXPECT_EQ(big[0], clipgen::FrameColour(0));
    // The surface is 32 pixels wide and the picture 16 by 8: index 16 is the first pixel to its
    // right, and 8 * 32 the first one below it.
    EXPECT_EQ(big[16], 0x12345678u);
    EXPECT_EQ(big[8 * 32], 0x12345678u);
    // A smaller surface takes only what fits, even at an offset.
    std::vector<uint32_t> small(10 * 3, 0);
    // At offset 4, 1 in a surface of 10 by 3, only 6 columns and 2 rows of the picture fit. Index
    // 10 + 4 is the first pixel written and 2 * 10 + 9 the last, while index 0 stays outside.
    ASSERT_TRUE(movie->CopyToBuffer(small.data(), 10 * 4, 3, 4, 1, video::Surface32));
    EXPECT_EQ(small[0], 0u);
    EXPECT_EQ(small[10 + 4], clipgen::FrameColour(0));
    EXPECT_EQ(small[2 * 10 + 9], clipgen::FrameColour(0));
    EXPECT_FALSE(movie->CopyToBuffer(small.data(), 10 * 4, 3, 0, 0, 1));  // not a 32-bit surface
    // A pitch of 2 bytes cannot hold even one 4-byte pixel, so the copy must be refused.
    EXPECT_FALSE(movie->CopyToBuffer(small.data(), 2, 3, 0, 0, video::Surface32));
}

// A sound system that keeps the track, so the test can pull it.
struct KeepTrack : video::SoundSystem {
    // Passes the movie's volume and pause calls back to the owner, where the test reads them. It
    // holds a plain pointer, so the KeepTrack must outlive the movie; the tests declare it first
    // for that reason.
    struct Output : video::SoundOutput {
        KeepTrack* Owner;
        explicit Output(KeepTrack* o) : Owner(o) { }
        void SetVolume(int32_t v) override { Owner->Volume = v; }
        void Pause(bool p) override { Owner->Paused = p; }
    };
    std::unique_ptr<video::SoundOutput> Play(std::unique_ptr<video::SoundTrack> track) override
    {
        Track = std::move(track);
        return std::make_unique<Output>(this);
    }
    std::unique_ptr<video::SoundTrack> Track;
    int32_t Volume = -1;
    bool Paused = false;
};

TEST(Movie, SoundtrackDecodesToTheSourceTone)
{
    struct Case {
        const char* audio;
        int rate;
        bool exact;
    };
    // The exact cases must come through sample for sample; the 22050 one has to be resampled and
    // is only held to a tolerance.
    for (const Case& c : {Case{"pcm_s16le", 44100, true}, Case{"flac", 44100, true}, Case{"pcm_s16le", 22050, false}}) {
        SCOPED_TRACE(std::string(c.audio) + " at " + std::to_string(c.rate));
        clipgen::ClipSpec spec;
        spec.Width = 32;
        spec.Height = 32;
        spec.Frames = 10;  // 0.4 s
        spec.Container = "matroska";
        spec.AudioCodec = c.audio;
        spec.AudioRate = c.rate;
        KeepTrack sound;
        auto movie = video::Movie::Open(OpenerOf(Encode(spec)), &sound);
        ASSERT_NE(movie, nullptr);
        ASSERT_TRUE(movie->HasSound());
        ASSERT_NE(sound.Track, nullptr);
        // 50000 must arrive as FullVolume, and the later call for track 1 must leave that value
        // alone.
        movie->SetVolume(0, 50000);
        EXPECT_EQ(sound.Volume, video::FullVolume);
        movie->SetVolume(1, 100);  // there is no second track
        EXPECT_EQ(sound.Volume, video::FullVolume);
        movie->Pause(true);
        EXPECT_TRUE(sound.Paused);

        std::vector<int16_t> all, chunk(2 * 1000);
        size_t n;
        // Read counts stereo frames, not samples: a chunk of 1000 frames fills 2000 values, and n
        // frames append 2 * n, left and right in turn.
        while ((n = sound.Track->Read(chunk.data(), 1000)) > 0)
            all.insert(all.end(), chunk.begin(), chunk.begin() + ptrdiff_t(2 * n));
        const size_t frames = all.size() / 2;
        // Allows a hundredth of a second either way around the 0.4 seconds of the clip.
        EXPECT_NEAR(double(frames), 0.4 * video::SoundRate, 0.01 * video::SoundRate);
        if (c.exact) {
            for (size_t k = 0; k < frames; k += 97) {
                ASSERT_EQ(all[2 * k], clipgen::ToneSample(spec, 0, int64_t(k))) << "sample " << k;
                ASSERT_EQ(all[2 * k + 1], clipgen::ToneSample(spec, 1, int64_t(k))) << "sample " << k;
            }
        } else {
            // Resampled: the tone keeps its level and pitch.
            double err = 0;
            // Leaves out 2000 frames at each end, where a resampler has no full set of neighbours.
            // Adding to k rather than subtracting from the unsigned count avoids a wrap when the
            // track is short.
            for (size_t k = 2000; k + 2000 < frames; ++k) {
                const double t = double(k) / video::SoundRate;
                // The left channel should be a 440 Hz sine at 0.4 of full scale, a peak near
                // 13107, so the limit of 600 is under 5 percent of it. A shift in time counts as
                // error too.
                err = std::max(err, std::abs(all[2 * k] - 0.4 * 32767 * std::sin(2 * M_PI * 440 * t)));
            }
            EXPECT_LT(err, 600);
        }
        // Rewind starts the sound again from its first sample.
        ASSERT_TRUE(sound.Track->Rewind());
        ASSERT_EQ(sound.Track->Read(chunk.data(), 1000), 1000u);
        EXPECT_EQ(std::vector<int16_t>(chunk.begin(), chunk.end()),
                  std::vector<int16_t>(all.begin(), all.begin() + 2000));
    }
}

TEST(Movie, RefusesWhatIsNotAPlayableMovie)
{
    std::vector<Bytes> cases;
    cases.push_back(std::make_shared<std::vector<uint8_t>>());  // nothing
    cases.push_back(std::make_shared<std::vector<uint8_t>>(5000, uint8_t(0x41)));  // not a container
    cases.push_back(std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
    for (const Bytes& b : cases) {
        KeepTrack sound;
        EXPECT_EQ(video::Movie::Open(OpenerOf(b), &sound), nullptr);
        // A refused movie must not have handed a track to the sound system.
        EXPECT_EQ(sound.Track, nullptr);
    }
    // An opener that gives nothing.
    EXPECT_EQ(video::Movie::Open([] { return std::unique_ptr<video::ByteSource>(); }, nullptr), nullptr);
    // Calling an empty std::function throws, so Open has to notice this opener before using it.
    EXPECT_EQ(video::Movie::Open(video::ByteSourceOpener(), nullptr), nullptr);
}

// Cut short or damaged: the movie opens or not, but playing it always ends, and the sound too.
TEST(Movie, TruncatedAndDamagedMoviesEndCleanly)
{
    for (const char* container : {"avi", "matroska"}) {
        SCOPED_TRACE(container);
        clipgen::ClipSpec spec;
        spec.Width = 48;
        spec.Height = 32;
        spec.Frames = 20;
        spec.Container = container;
        spec.VideoCodec = "mpeg4";
        const Bytes whole = Encode(spec);
        // The fixed seed makes the same damage on every run, so a failing variant can be repeated.
        std::mt19937 random(7);
        for (int variant = 0; variant < 12; ++variant) {
            auto bytes = std::make_shared<std::vector<uint8_t>>(*whole);
            if (variant < 6) {
                // Variants 0 to 5 keep one seventh to six sevenths of the file, so none is whole.
                bytes->resize(bytes->size() * size_t(variant + 1) / 7);
            } else {
                // Variants 6 to 11 flip single bits at random places, 40 times for variant 6 and
                // up to 240 for variant 11.
                for (int k = 0; k < 40 * (variant - 5); ++k)
                    (*bytes)[random() % bytes->size()] ^= uint8_t(1u << (random() % 8));
            }
            SCOPED_TRACE(variant);
            KeepTrack sound;
            auto movie = video::Movie::Open(OpenerOf(bytes), &sound);
            if (!movie)
                continue;
            const uint32_t played = PlayToEnd(*movie);
            EXPECT_LE(played, 20u);
            // Must hold even when the data runs out early: the frame count then has to agree with
            // the place where play stopped.
            EXPECT_EQ(movie->FrameNum, movie->Frames);
            if (sound.Track) {
                int16_t buffer[2 * 512];
                size_t total = 0, n;
                // Stops after ten seconds of sound, far more than the clip holds, so an endless
                // track fails the check below instead of looping forever.
                while ((n = sound.Track->Read(buffer, 512)) > 0 && total < 10 * video::SoundRate)
                    total += n;
                EXPECT_LT(total, size_t(10 * video::SoundRate));
            }
        }
    }
}

}  // namespace
