// The video player on movie packs made here: timing and frame counts, the pictures in the texture
// and on the screen, the fitted rectangle, subtitles at their times, skipping, and bad input that
// must leave the game going.
#include <algorithm>
#include <cmath>
#include <random>

#include "basic/texture/texture.h"
#include "gui/text_printer.h"
#include "platform/video/movie.h"
#include "video/bink_player.h"
#include "video/movie_pack.h"
#include "video_fixture.h"

namespace {

// The texture's pixels (ARGB) inside the picture's extent.
std::vector<uint32_t> TexturePixels(DTexture* t)
{
    std::vector<uint32_t> out(size_t(t->Width) * t->Height);
    gfx::LockedRect lr{};
    if (t->Texture->LockRect(0, &lr, nullptr, gfx::Lock::ReadOnly) < 0) {
        ADD_FAILURE() << "the frame texture cannot be read";
        return out;
    }
    for (int y = 0; y < t->Height; ++y)
        std::memcpy(&out[size_t(y) * t->Width], static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                    size_t(t->Width) * 4);
    t->Texture->UnlockRect(0);
    return out;
}

std::vector<uint32_t> SourcePixels(const clipgen::ClipSpec& spec, int frameIndex)
{
    std::vector<uint32_t> p(size_t(spec.Width) * spec.Height);
    clipgen::ClipPicture(spec, frameIndex, reinterpret_cast<uint8_t*>(p.data()));
    return p;
}

}  // namespace

TEST_F(VideoTest, MoviePackHeadIsRestoredInMemoryAndTheFileIsNeverWritten)
{
    const std::vector<uint8_t> movie = Movie(SmallSpec(3));
    ASSERT_GT(movie.size(), size_t(MovieHeadSize));
    std::vector<uint8_t> plain(MoviePackMagic, MoviePackMagic + MoviePackMagicSize);
    plain.insert(plain.end(), movie.begin(), movie.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    std::vector<uint8_t> wrongMagic = plain;
    wrongMagic[1] = 'X';
    const std::vector<Case> cases = {
        {"scrambled head", clipgen::MakeMoviePack(movie, 0x17), true},
        {"scrambled head, key 0", clipgen::MakeMoviePack(movie, 0x00), true},
        {"plain head", plain, true},
        {"wrong magic", wrongMagic, false},
        {"shorter than its head", std::vector<uint8_t>(plain.begin(), plain.begin() + MovieHeadSize - 1), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("movie.dat", c.bytes);
        const auto stamp = std::filesystem::last_write_time(PathOf("movie.dat"));
        auto reader = MoviePackReader::Open("movie.dat");
        ASSERT_EQ(reader != nullptr, c.opens);
        if (reader) {
            // Reads across the head's end, in odd pieces, and after seeks give the movie's bytes.
            ASSERT_EQ(reader->Size(), movie.size());
            std::vector<uint8_t> got(movie.size());
            size_t at = 0;
            while (at < got.size()) {
                const size_t n = reader->Read(got.data() + at, std::min<size_t>(1234, got.size() - at));
                ASSERT_GT(n, 0u);
                at += n;
            }
            EXPECT_EQ(got, movie);
            EXPECT_EQ(reader->Read(got.data(), 10), 0u);
            ASSERT_TRUE(reader->Seek(MovieHeadSize - 10));
            uint8_t piece[40];
            ASSERT_EQ(reader->Read(piece, sizeof piece), sizeof piece);
            EXPECT_TRUE(std::equal(piece, piece + sizeof piece, movie.begin() + MovieHeadSize - 10));
            EXPECT_FALSE(reader->Seek(movie.size() + 1));
        }
        reader.reset();
        EXPECT_EQ(Get("movie.dat"), c.bytes);
        EXPECT_EQ(std::filesystem::last_write_time(PathOf("movie.dat")), stamp);
    }
    EXPECT_EQ(MoviePackReader::Open("missing.dat"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing.dat")));
}

TEST_F(VideoTest, FramesAdvanceAtTheVideoRateIntoTheTexture)
{
    const clipgen::ClipSpec spec = SmallSpec(40);
    const std::vector<uint8_t> pack = clipgen::MakeMoviePack(Movie(spec), 0x33);
    Put("ulvax_11.dat", pack);
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "ulvax_11.dat", nullptr));
    EXPECT_FALSE(player.Ended);
    EXPECT_FLOAT_EQ(player.Time, -0.001f);
    EXPECT_DOUBLE_EQ(player.Fps, 25.0);
    ASSERT_NE(player.Texture, nullptr);
    EXPECT_EQ(player.Texture->Width, 64);
    EXPECT_EQ(player.Texture->Height, 48);

    // At one second the player is two frames ahead: frame 27 (the integer part of 25 + 2).
    player.Update(1.001f);
    EXPECT_EQ(player.Bink->FrameNum, 27u);
    EXPECT_EQ(TexturePixels(player.Texture), SourcePixels(spec, 26));
    // No time, no frame; a frame's time, one frame.
    player.Update(0.0f);
    EXPECT_EQ(player.Bink->FrameNum, 27u);
    player.Update(0.041f);
    EXPECT_EQ(player.Bink->FrameNum, 28u);
    EXPECT_EQ(TexturePixels(player.Texture), SourcePixels(spec, 27));

    // The last frame is shown; the update after it ends the video. Nothing happens afterwards.
    int updates = 0;
    while (!player.Ended && updates < 1000) {
        player.Update(0.04f);
        ++updates;
        if (!player.Ended) {
            EXPECT_LE(player.Bink->FrameNum, 40u);
        }
    }
    EXPECT_TRUE(player.Ended);
    EXPECT_EQ(player.Bink->FrameNum, 40u);
    EXPECT_EQ(TexturePixels(player.Texture), SourcePixels(spec, 39));
    // It ends once frame 41 would be due: two frames before the video's own end time.
    EXPECT_GE(player.Time, 39 / 25.0f - 0.001f);
    EXPECT_LE(player.Time, 39 / 25.0f + 0.041f);
    player.Update(1.0f);
    EXPECT_EQ(player.Bink->FrameNum, 40u);
    player.Close();
    EXPECT_EQ(Get("ulvax_11.dat"), pack);
}

TEST_F(VideoTest, DrawsThePictureFullScreen)
{
    const clipgen::ClipSpec spec = SmallSpec(5);
    Put("m.dat", clipgen::MakeMoviePack(Movie(spec), 0x21));
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "m.dat", nullptr));
    EXPECT_FLOAT_EQ(player.DrawRect.X, 0);
    EXPECT_FLOAT_EQ(player.DrawRect.Width, float(ScreenWidth));
    EXPECT_FLOAT_EQ(player.DrawRect.Height, float(ScreenHeight));
    player.Update(0.05f);  // frame 3
    BeginFrame(0xFF000000u);
    player.Draw();
    EndFrame();
    const std::vector<uint32_t> screen = ReadPixels();
    // The upper half is the frame's colour, the lower half a grey ramp from black to white.
    EXPECT_LE(ColourDistance(screen[size_t(ScreenHeight / 4) * ScreenWidth + ScreenWidth / 2], clipgen::FrameColour(2)),
              2);
    const uint32_t left = screen[size_t(ScreenHeight * 3 / 4) * ScreenWidth + 2];
    const uint32_t right = screen[size_t(ScreenHeight * 3 / 4) * ScreenWidth + ScreenWidth - 3];
    EXPECT_LE(ColourDistance(left, 0xFF000000u), 12);
    EXPECT_LE(ColourDistance(right, 0xFFFFFFFFu), 12);
}

TEST_F(VideoTest, PictureIsFittedCentredWithItsAspect)
{
    struct Case {
        int videoW, videoH, screenW, screenH;
        VideoRect rect;  // the area asked for (width 0: the whole screen)
        VideoRect expect;  // the picture's rectangle
    };
    const Case cases[] = {
        {640, 480, 1280, 1024, {}, {0, 0, 1280, 1024}},  // 5:4 display: the height is stretched by 16/15
        {1280, 720, 1024, 768, {}, {0, 96, 1024, 576}},  // wide picture: bands above and below
        {64, 48, 256, 192, {}, {0, 0, 256, 192}},
        {64, 48, 256, 192, {100, 50, 200, 100}, {100 + (200 - 400 / 3.0f) / 2, 50, 400 / 3.0f, 100}},
        {48, 64, 1024, 768, {}, {512 - 288, 0, 576, 768}},  // tall picture: bands at the sides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.videoW) + "x" + std::to_string(c.videoH) + " on " + std::to_string(c.screenW));
        clipgen::ClipSpec spec = SmallSpec(1);
        spec.Width = c.videoW;
        spec.Height = c.videoH;
        Put("fit.dat", clipgen::MakeMoviePack(Movie(spec), 0x44));
        BinkPlayer player;
        ASSERT_TRUE(player.Open(Device, nullptr, "fit.dat", nullptr));
        const int32_t w = Device->Width, h = Device->Height;
        Device->Width = c.screenW;
        Device->Height = c.screenH;
        if (c.rect.Width > 0)
            player.SetRect(c.rect.X, c.rect.Y, c.rect.Width, c.rect.Height);
        else
            player.SetRect(0, 0, float(c.screenW), float(c.screenH));
        Device->Width = w;
        Device->Height = h;
        EXPECT_NEAR(player.DrawRect.X, c.expect.X, 0.01);
        EXPECT_NEAR(player.DrawRect.Y, c.expect.Y, 0.01);
        EXPECT_NEAR(player.DrawRect.Width, c.expect.Width, 0.01);
        EXPECT_NEAR(player.DrawRect.Height, c.expect.Height, 0.01);
    }
}

TEST_F(VideoTest, SubtitlesShowAtTheirTimes)
{
    PutFont();
    Put("s.dat", clipgen::MakeMoviePack(Movie(SmallSpec(75)), 0x61));
    PutText("s.ini", "// the movie's subtitles\r\n"
                     "00:00:00:00 text \"First\"\r\n"
                     "00:00:01:05 TEXT { 0 \"Line one\r\n\r\nLine two\" }\r\n"
                     "00:00:02:00 clear\r\n");
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "s.ini"));
    ASSERT_EQ(player.Subtitles.size(), 4u);
    EXPECT_FLOAT_EQ(player.Subtitles[0].Time, 0.0f);
    EXPECT_FLOAT_EQ(player.Subtitles[1].Time, 1.2f);
    EXPECT_FLOAT_EQ(player.Subtitles[2].Time, 2.0f);
    EXPECT_FALSE(player.Subtitles[2].HasText);
    EXPECT_EQ(player.Subtitles[3].Time, SubtitleNever);

    // The entry at 0 shows in the first update.
    player.Update(0.02f);
    EXPECT_EQ(player.Current, 0);
    const auto& shown = player.Printer->Visible();
    ASSERT_EQ(shown.size(), 5u);
    // Laid out as the screen asks: the picture fills the screen, so the line sits 1.5 character
    // sizes above the picture's bottom, centred, white.
    const float sx = Device->ScaleX, sy = Device->ScaleY;
    const float c = player.DrawRect.Width * 0.015f / sx;
    const float lineTop = (player.DrawRect.Y + player.DrawRect.Height - 1.5f * c - c * 0.65f) / sy;
    const float my = c / 16 * 2, mx = c / 16 * 1;
    EXPECT_NEAR(shown[0].Rect[1], lineTop - my, 0.01);
    EXPECT_NEAR((shown[0].Rect[0] + mx + shown[4].Rect[2] - mx) / 2,
                (player.DrawRect.X + player.DrawRect.Width / 2) / sx, 0.01);
    EXPECT_EQ(shown[0].Color[0], 1.0f);
    EXPECT_EQ(shown[0].Color[3], 1.0f);

    // Until 1.2 s nothing changes; then two lines replace it, the second 1.3 sizes lower.
    for (int i = 0; i < 58; ++i)
        player.Update(0.02f);
    EXPECT_NEAR(player.Time, 1.179f, 0.001);
    EXPECT_EQ(player.Current, 0);
    player.Update(0.03f);
    EXPECT_EQ(player.Current, 1);
    ASSERT_EQ(shown.size(), 16u);
    EXPECT_NEAR(shown[8].Rect[1] - shown[0].Rect[1], 1.3f * c, 0.01);
    // The "clear" at 2 s removes them.
    for (int i = 0; i < 40 && player.Current < 2; ++i)
        player.Update(0.02f);
    EXPECT_EQ(player.Current, 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(player.Ended);

    // Drawing the subtitles over the picture puts white where the first line was.
    PutText("s2.ini", "00:00:00:00 text \"MMMMMMMM\"");
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "s2.ini"));
    player.Update(0.02f);
    BeginFrame(0xFF000000u);
    player.Draw();
    EndFrame();
    const std::vector<uint32_t> screen = ReadPixels();
    const auto& g = player.Printer->Visible()[3];
    const int px = int((g.Rect[0] + g.Rect[2]) / 2 * sx), py = int((g.Rect[1] + g.Rect[3]) / 2 * sy);
    EXPECT_LE(ColourDistance(screen[size_t(py) * ScreenWidth + size_t(px)], 0xFFFFFFFFu), 2);
}

TEST_F(VideoTest, SubtitleTimesFollowTheRealFrameRateAndTextsAreCut)
{
    // 29.97 frames a second: 15 frames are 0.5005 s, not 15 / 29.
    EXPECT_NEAR(TimecodeSeconds("00:00:01:15", 30000.0 / 1001.0), 1.5005, 1e-4);
    EXPECT_NEAR(TimecodeSeconds("01:02:03:10", 25.0), 3723.4, 1e-2);

    std::string many;
    for (int i = 0; i < 15; ++i)
        many += "line " + std::to_string(i) + "\r\n\n";
    const std::vector<std::string> lines = SubtitleLines(many);
    ASSERT_EQ(lines.size(), size_t(SubtitleLinesMax));
    EXPECT_EQ(lines[8], "line 8");
    EXPECT_TRUE(SubtitleLines("\r\n\r\n").empty());

    PutFont();
    Put("s.dat", clipgen::MakeMoviePack(Movie(SmallSpec(10)), 0x61));
    PutText("long.ini", "00:00:00:00 text \"" + std::string(3000, 'x') + "\"");
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "long.ini"));
    ASSERT_EQ(player.Subtitles.size(), 2u);
    EXPECT_EQ(player.Subtitles[0].Text.size(), SubtitleTextMax);
    player.Update(0.01f);
    EXPECT_EQ(player.Printer->Visible().size(), SubtitleTextMax);
}

TEST_F(VideoTest, SkippingAheadPassesNoSubtitleAndEndsTheVideo)
{
    PutFont();
    Put("s.dat", clipgen::MakeMoviePack(Movie(SmallSpec(50)), 0x61));
    PutText("s.ini", "00:00:00:10 text \"A\" 00:00:00:20 text \"B\" 00:00:01:00 clear 00:00:01:10 text \"C\"");
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "s.ini"));
    // One long step passes all four times: they show one an update, none is lost.
    player.Update(1.5f);
    EXPECT_EQ(player.Current, 0);
    player.Update(0.001f);
    EXPECT_EQ(player.Current, 1);
    player.Update(0.001f);
    EXPECT_EQ(player.Current, 2);
    EXPECT_TRUE(player.Printer->Visible().empty());
    player.Update(0.001f);
    EXPECT_EQ(player.Current, 3);
    player.Update(0.001f);
    ASSERT_EQ(player.Printer->Visible().size(), 1u);
    EXPECT_EQ(player.Printer->Visible()[0].Code, 'C');
    // A skipped scene advances 0.1 s a frame until the end.
    int frames = 0;
    while (!player.Ended && frames < 100) {
        player.Update(0.1f);
        ++frames;
    }
    EXPECT_TRUE(player.Ended);
    EXPECT_LE(frames, 5);
    // The caller may close early and open again.
    player.Close();
    EXPECT_EQ(player.Texture, nullptr);
    player.Update(0.1f);
    player.Draw();
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", nullptr));
    player.Update(0.1f);
    EXPECT_EQ(player.Bink->FrameNum, 4u);
}

TEST_F(VideoTest, BrokenSubtitleScriptsAreLoggedAndTheVideoPlays)
{
    Put("s.dat", clipgen::MakeMoviePack(Movie(SmallSpec(10)), 0x61));
    struct Case {
        const char* script;
        const char* logged;
    };
    const Case cases[] = {
        {"00:00:01:00 txet \"x\"", "Invalid keyword"},
        {"00:00:00:00 text \"ok\"\r\n00:00:01:00 text", "Line: 2"},
        {"00:00:01:00 text { 0 \"a\" ", "s.ini"},
        {"00:00:01:00 text { x }", "Bad localized text"},
        {"00:00:01:00 42", "INPUT ERROR"},
        {"\x01\x02\xff\xfe garbage \"", "INPUT ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        PutText("s.ini", c.script);
        BinkPlayer player;
        ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "s.ini"));
        ASSERT_EQ(player.Subtitles.size(), 1u);
        EXPECT_EQ(player.Subtitles[0].Time, SubtitleNever);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        player.Update(0.2f);
        EXPECT_EQ(player.Bink->FrameNum, 6u);  // the integer part of 0.199 x 25 + 2
        EXPECT_EQ(player.Current, -1);
    }
    // A missing subtitle file is no error.
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "s.dat", "none.ini"));
    EXPECT_EQ(player.Subtitles.size(), 1u);
}

TEST_F(VideoTest, BadMoviePacksEndCleanlyOrAreNotStarted)
{
    clipgen::ClipSpec spec = SmallSpec(30);
    spec.VideoCodec = "mpeg4";
    spec.AudioCodec = "pcm_s16le";
    const std::vector<uint8_t> pack = clipgen::MakeMoviePack(Movie(spec), 0x52);
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> bad;
    for (int k = 1; k < 6; ++k)
        bad.emplace_back(pack.begin(), pack.begin() + ptrdiff_t(pack.size() * size_t(k) / 6));  // cut short
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> damaged = pack;
        for (int n = 0; n < 60 * (k + 1); ++n)
            damaged[MovieHeadSize + random() % (damaged.size() - MovieHeadSize)] ^= uint8_t(random());
        bad.push_back(damaged);
    }
    bad.emplace_back(pack.begin(), pack.begin() + MovieHeadSize - 1);  // shorter than its scrambled head
    bad.emplace_back(MovieHeadSize + 100, uint8_t(0x42));  // the marker and nothing else
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        Put("bad.dat", bad[i]);
        BinkPlayer player;
        const bool opened = player.Open(Device, nullptr, "bad.dat", nullptr);
        if (i >= bad.size() - 2) {
            EXPECT_FALSE(opened);
        }
        int updates = 0;
        while (!player.Ended && updates < 200) {
            player.Update(0.1f);
            BeginFrame(0);
            player.Draw();
            EndFrame();
            ++updates;
        }
        EXPECT_TRUE(player.Ended);
        if (opened) {
            EXPECT_LE(player.Bink->FrameNum, 30u);
        }
        player.Close();
        EXPECT_EQ(Get("bad.dat"), bad[i]);
    }
    // A missing pack is not started; the player stays harmless.
    BinkPlayer player;
    EXPECT_FALSE(player.Open(Device, nullptr, "ulvax_99.dat", nullptr));
    EXPECT_TRUE(player.Ended);
    player.Update(0.1f);
    player.Draw();
    player.SetVolume(true);
    EXPECT_NE(Log().find("ulvax_99.dat"), std::string::npos);
}

TEST_F(VideoTest, DataSetMoviePlaysFromTheBuiltDataPack)
{
    // The movie pack is an entry of the data pack (no loose file in the content folder).
    const std::filesystem::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    ASSERT_TRUE(std::filesystem::exists(pack));
    ASSERT_TRUE(PackChain->Open(pack.string().c_str(), "ulvax"));
    ASSERT_FALSE(std::filesystem::exists(PathOf("ulvax_11.dat")));
    const clipgen::ClipSpec spec = clipgen::DataSetClipSpec();
    BinkPlayer player;
    ASSERT_TRUE(player.Open(Device, nullptr, "ulvax_11.dat", nullptr));
    EXPECT_EQ(player.Texture->Width, spec.Width);
    EXPECT_EQ(player.Texture->Height, spec.Height);
    EXPECT_DOUBLE_EQ(player.Fps, 25.0);
    int updates = 0;
    double worst = 0;
    while (!player.Ended && updates < 200) {
        player.Update(0.04f);
        ++updates;
        if (player.Ended)
            break;
        // The texture holds the newest frame decoded: close to its source picture.
        const std::vector<uint32_t> got = TexturePixels(player.Texture);
        const std::vector<uint32_t> want = SourcePixels(spec, int(player.Bink->FrameNum) - 1);
        double sum = 0;
        for (size_t i = 0; i < got.size(); ++i)
            sum += ColourDistance(got[i], want[i]);
        worst = std::max(worst, sum / double(got.size()));
    }
    EXPECT_TRUE(player.Ended);
    EXPECT_EQ(player.Bink->FrameNum, uint32_t(spec.Frames));
    EXPECT_LT(worst, 4.0);
    EXPECT_NEAR(updates, spec.Frames - 2, 2);
}
