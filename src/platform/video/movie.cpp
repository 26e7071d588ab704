/*
 * Turns a movie's bytes into BGRA pictures, one per call, and starts its sound beside them. Open
 * checks size and rate, fixes the output size and sets up the frame counts. A caller then repeats
 * DoFrame, CopyToBuffer and NextFrame: Decode alternates between taking a frame from the decoder
 * and feeding it packets, and scales the result into Picture. DoFrame corrects Frames when the
 * stream ends, and NextFrame raises it while the count is unknown.
 */
#include "platform/video/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "platform/video/ffmpeg_input.h"

namespace video {

namespace {
// Frame rates beyond this are not a movie's.
constexpr double MaxFrameRate = 1000.0;

// The sign tests come first so that the division never meets a zero denominator: 30000/1001 is
// about 29.97 and passes, 90000/1 does not.
bool UsableRate(AVRational r) { return r.num > 0 && r.den > 0 && double(r.num) / double(r.den) <= MaxFrameRate; }
}  // namespace

struct Movie::State {
    StreamDecoder D;
    SwsContext* Scaler = nullptr;
    bool Ended = false;

    ~State() { sws_freeContext(Scaler); }
};

Movie::Movie() : S(std::make_unique<State>()) { }
Movie::~Movie() { Close(); }

std::unique_ptr<Movie> Movie::Open(const ByteSourceOpener& opener, SoundSystem* soundSystem)
{
    if (!opener)
        return nullptr;
    std::unique_ptr<Movie> movie(new Movie);
    State& s = *movie->S;
    AVRational rate{0, 1};
    const bool opened = s.D.Open(opener(), AVMEDIA_TYPE_VIDEO, [&](const AVCodecParameters& par) {
        if (par.width <= 0 || par.height <= 0 || uint32_t(par.width) > MaxMovieSide ||
            uint32_t(par.height) > MaxMovieSide)
            return false;
        const AVStream* st = s.D.Input.Format->streams[s.D.Stream];
        // The average rate may be unset (0/0); FFmpeg's guess of the base rate is tried then.
        rate = UsableRate(st->avg_frame_rate) ? st->avg_frame_rate : st->r_frame_rate;
        return UsableRate(rate);
    });
    if (!opened)
        return nullptr;
    const AVStream* st = s.D.Input.Format->streams[s.D.Stream];
    const AVCodecParameters* par = st->codecpar;

    movie->Width = uint32_t(par->width);
    movie->Height = uint32_t(par->height);
    movie->FrameRate = uint32_t(rate.num);
    movie->FrameRateDiv = uint32_t(rate.den);
    // FFmpeg gives 0 when the count is unknown. Frames then starts at 1, above FrameNum 0, so a
    // caller that stops when they are equal still asks for the first frame.
    movie->FrameCountExact = st->nb_frames > 0 && st->nb_frames <= INT32_MAX;
    movie->Frames = movie->FrameCountExact ? uint32_t(st->nb_frames) : 1;
    movie->Picture.assign(size_t(movie->Width) * movie->Height * 4, 0);

    if (soundSystem) {
        // A movie without a soundtrack, or one whose sound cannot be decoded, plays silent.
        if (auto track = SoundTrack::Open(opener()))
            movie->Sound = soundSystem->Play(std::move(track));
    }
    return movie;
}

void Movie::SetVolume(uint32_t track, int32_t volume)
{
    if (track == 0 && Sound)
        Sound->SetVolume(std::clamp(volume, 0, FullVolume));
}

void Movie::Pause(bool pause)
{
    if (Sound)
        Sound->Pause(pause);
}

bool Movie::Decode()
{
    State& s = *S;
    StreamDecoder& d = s.D;
    // After Close the state is fresh and has no Codec, so this gives false instead of handing null
    // to FFmpeg.
    if (!d.Codec || s.Ended)
        return false;
    for (;;) {
        const int got = avcodec_receive_frame(d.Codec, d.Frame);
        if (got >= 0) {
            AVFrame* fr = d.Frame;
            bool ok = fr->width > 0 && fr->height > 0 && fr->format >= 0;
            if (ok) {
                // The scaler is rebuilt only when the frame's size or pixel format changes, so a
                // stream that switches size midway still fills a Width x Height picture.
                s.Scaler = sws_getCachedContext(s.Scaler, fr->width, fr->height, AVPixelFormat(fr->format), int(Width),
                                                int(Height), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                ok = s.Scaler != nullptr;
            }
            if (ok) {
                uint8_t* planes[4] = {Picture.data(), nullptr, nullptr, nullptr};
                int pitches[4] = {int(Width) * 4, 0, 0, 0};
                sws_scale(s.Scaler, fr->data, fr->linesize, 0, fr->height, planes, pitches);
            }
            av_frame_unref(fr);
            // A frame that cannot be converted still counts: the previous picture stays.
            return true;
        }
        // Once the input has ended FeedPacket does nothing, so a decoder still asking for packets
        // must count as the end, or the loop would never finish.
        if (got == AVERROR_EOF || (got == AVERROR(EAGAIN) && d.InputEnded)) {
            s.Ended = true;
            return false;
        }
        if (got != AVERROR(EAGAIN)) {
            // A decoding error: go on with the next frame, up to a limit.
            if (++d.BadPackets > StreamDecoder::MaxBadPackets) {
                s.Ended = true;
                return false;
            }
            continue;
        }
        d.FeedPacket();
    }
}

bool Movie::DoFrame()
{
    if (FrameNum >= Frames && FrameCountExact)
        return false;
    if (!Decode()) {
        // If the container states 100 frames and decoding stops after 97, Frames becomes 97.
        Frames = FrameNum;
        FrameCountExact = true;
        return false;
    }
    return true;
}

void Movie::NextFrame()
{
    if (FrameNum >= Frames)
        return;
    ++FrameNum;
    if (!FrameCountExact && FrameNum == Frames)
        ++Frames;  // the end has not been found yet: there may be a further frame
}

bool Movie::CopyToBuffer(void* destination, uint32_t pitch, uint32_t destinationHeight, uint32_t x, uint32_t y,
                         uint32_t surfaceType) const
{
    if (!destination || surfaceType != Surface32 || pitch < 4)
        return false;
    // A pitch of 2560 has room for 640 columns; at x = 600 a wider picture is cut to 40. A
    // position outside the surface copies nothing and still gives true.
    const uint32_t columnsRoom = pitch / 4;
    if (x >= columnsRoom || y >= destinationHeight)
        return true;
    const uint32_t columns = std::min(Width, columnsRoom - x);
    const uint32_t rows = std::min(Height, destinationHeight - y);
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(out + size_t(y + r) * pitch + size_t(x) * 4, Picture.data() + size_t(r) * Width * 4,
                    size_t(columns) * 4);
    return true;
}

void Movie::Close()
{
    Sound.reset();  // stops the sound before its reader goes
    // A new state, not null, because Decode dereferences S. Picture and the counts stay as they
    // were.
    S = std::make_unique<State>();
}

}  // namespace video
