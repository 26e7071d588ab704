/*
 * Produces sound on demand: Read copies from a buffer of converted samples, and when that is used
 * up Refill takes frames from the decoder, has them converted, and feeds another packet only when
 * no samples came out. Open hands out a track only once both decoder and resampler are set up, so
 * Read starts with both in place. The buffer, the read position and the end flags are shared by
 * these calls and carry no lock here, so calls on one track must not overlap.
 */
#include "platform/video/movie_sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "platform/video/ffmpeg_input.h"

namespace video {

struct SoundTrack::State {
    StreamDecoder D;
    SwrContext* Resampler = nullptr;
    std::vector<int16_t> Pending;  // converted samples not read yet
    size_t PendingPos = 0;  // in samples
    bool Ended = false;  // decoder and resampler drained
    bool Started = false;  // something was read since the start

    ~State() { swr_free(&Resampler); }

    bool MakeResampler()
    {
        // Building a new resampler also drops the samples the old one held; Rewind relies on this
        // so that the old position's sound does not leak into the new start.
        swr_free(&Resampler);
        AVChannelLayout in{};
        if (D.Codec->ch_layout.nb_channels <= 0)
            return false;
        // Some streams give only a channel count; the default layout for it, such as stereo for 2,
        // then stands in.
        if (D.Codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, D.Codec->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &D.Codec->ch_layout) < 0)
            return false;
        AVChannelLayout out{};
        av_channel_layout_default(&out, SoundChannels);
        const int made = swr_alloc_set_opts2(&Resampler, &out, AV_SAMPLE_FMT_S16, SoundRate, &in, D.Codec->sample_fmt,
                                             D.Codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        return made >= 0 && Resampler && swr_init(Resampler) >= 0;
    }

    // Converts a decoded frame (or, with none, what the resampler still holds) into Pending.
    void Convert(const AVFrame* frame)
    {
        const int inSamples = frame ? frame->nb_samples : 0;
        // This is an upper bound that counts samples held back from earlier frames, so it sizes
        // the buffer and only the part really made is kept. A 1024-sample frame at 48000 Hz makes
        // about 941 stereo frames, which is 1882 values in Pending.
        const int room = swr_get_out_samples(Resampler, inSamples);
        if (room <= 0)
            return;
        std::vector<int16_t> out(size_t(room) * SoundChannels);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int made = swr_convert(Resampler, planes, room,
                                     frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (made > 0)
            Pending.insert(Pending.end(), out.begin(), out.begin() + ptrdiff_t(made) * SoundChannels);
    }

    // The frame's format must match what the resampler was made for (a damaged stream may change it).
    bool FrameFits(const AVFrame* frame) const
    {
        return frame->format == D.Codec->sample_fmt && frame->sample_rate == D.Codec->sample_rate &&
               frame->ch_layout.nb_channels == D.Codec->ch_layout.nb_channels && frame->sample_rate > 0;
    }
};

SoundTrack::SoundTrack() : S(std::make_unique<State>()) { }
SoundTrack::~SoundTrack() = default;

std::unique_ptr<SoundTrack> SoundTrack::Open(std::unique_ptr<ByteSource> source)
{
    std::unique_ptr<SoundTrack> track(new SoundTrack);
    State& s = *track->S;
    const bool opened = s.D.Open(std::move(source), AVMEDIA_TYPE_AUDIO, [](const AVCodecParameters& par) {
        return par.sample_rate > 0 && par.sample_rate <= 768000 && par.ch_layout.nb_channels > 0 &&
               par.ch_layout.nb_channels <= 64;
    });
    if (!opened || !s.MakeResampler())
        return nullptr;
    return track;
}

bool SoundTrack::Refill()
{
    State& s = *S;
    while (s.PendingPos >= s.Pending.size() && !s.Ended) {
        s.Pending.clear();
        s.PendingPos = 0;
        // Take every frame the decoder has ready.
        int got;
        while ((got = avcodec_receive_frame(s.D.Codec, s.D.Frame)) >= 0) {
            if (s.FrameFits(s.D.Frame))
                s.Convert(s.D.Frame);
            av_frame_unref(s.D.Frame);
        }
        if (!s.Pending.empty())
            break;
        if (got == AVERROR_EOF) {
            s.Convert(nullptr);  // what the resampler still holds
            s.Ended = true;
            break;
        }
        if (s.D.InputEnded) {
            if (got != AVERROR(EAGAIN))
                continue;  // draining: the decoder answers EOF next
            s.Ended = true;  // a decoder that neither gives frames nor ends is given up
            break;
        }
        s.D.FeedPacket();
    }
    return s.PendingPos < s.Pending.size();
}

size_t SoundTrack::Read(int16_t* destination, size_t frames)
{
    State& s = *S;
    s.Started = true;
    size_t done = 0;
    // With 941 frames pending and 1000 asked for, the first pass copies 941 and moves PendingPos
    // by 1882; Refill then decodes more and a later pass copies the remaining 59.
    while (done < frames && Refill()) {
        const size_t available = (s.Pending.size() - s.PendingPos) / SoundChannels;
        const size_t n = std::min(available, frames - done);
        std::memcpy(destination + done * SoundChannels, s.Pending.data() + s.PendingPos,
                    n * SoundChannels * sizeof(int16_t));
        s.PendingPos += n * SoundChannels;
        done += n;
    }
    return done;
}

bool SoundTrack::Rewind()
{
    State& s = *S;
    // A track that was never read is still at its start, so it needs no seek, and even a source
    // that cannot seek passes.
    if (!s.Started)
        return true;
    // The fallback accepts any landing point, where the first try asks for one at or before
    // timestamp 0.
    if (av_seek_frame(s.D.Input.Format, s.D.Stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.D.Input.Format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    s.D.Restart();
    if (!s.MakeResampler())
        return false;
    s.Pending.clear();
    s.PendingPos = 0;
    s.Ended = s.Started = false;
    return true;
}

}  // namespace video
