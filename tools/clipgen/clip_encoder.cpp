/*
 * Encodes a synthetic test movie with FFmpeg entirely in memory and wraps the result as a movie
 * pack. A ClipSpec goes into EncodeClip, which opens the muxer and codecs, writes the header, then
 * alternates one picture with the sound due by that picture's end. ClipPicture and ToneSample
 * compute the content from frame and sample numbers alone, so a test can work out what it should
 * see or hear. Encoder owns the FFmpeg objects and its Drain passes finished packets to the muxer,
 * whose output lands in MemoryOut. MakeMoviePack then takes those bytes, adds the magic and
 * scrambles the head.
 */
#include "clip_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/scramble.h"
#include "video/movie_pack.h"

namespace clipgen {

// Container and codec names are FFmpeg's own, as EncodeClip looks them up by name. Fields left
// unset, such as the frame rate, keep ClipSpec's defaults.
ClipSpec DataSetClipSpec()
{
    ClipSpec spec;
    spec.Width = 320;
    spec.Height = 240;
    spec.Frames = 75;
    spec.Container = "matroska";
    spec.VideoCodec = "mpeg4";
    spec.AudioCodec = "flac";
    spec.ToneHz = 330.0;
    spec.ToneAmplitude = 0.2;
    return spec;
}

// Steps each channel by a different odd amount modulo 256, so neighbouring frames differ clearly
// and a colour repeats only after 256 frames. Frame 0 gives (200, 40, 17); frame 1 gives (229,
// 141, 70); in frame 2 red wraps from 258 to 2.
uint32_t FrameColour(int frame)
{
    const uint32_t r = uint32_t(frame * 29 + 200) & 255, g = uint32_t(frame * 101 + 40) & 255,
                   b = uint32_t(frame * 53 + 17) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Fills a tightly packed buffer of Width * Height * 4 bytes, which the caller must provide. The
// upper half is the frame's flat colour, which identifies the frame; the lower half is the same
// grey ramp in every frame.
void ClipPicture(const ClipSpec& spec, int frame, uint8_t* bgra)
{
    const uint32_t top = FrameColour(frame);
    for (int y = 0; y < spec.Height; ++y)
        for (int x = 0; x < spec.Width; ++x) {
            uint8_t* p = bgra + (size_t(y) * spec.Width + x) * 4;
            if (y < spec.Height / 2) {
                p[0] = uint8_t(top);
                p[1] = uint8_t(top >> 8);
                p[2] = uint8_t(top >> 16);
            } else {
                // The ramp runs from 0 at the left edge to 255 at the right: at width 64, x = 1
                // gives 4 and x = 63 gives 255. The max keeps a picture one pixel wide from
                // dividing by zero.
                const uint8_t v = uint8_t(x * 255 / std::max(1, spec.Width - 1));
                p[0] = p[1] = p[2] = v;
            }
            p[3] = 255;
        }
}

// Takes the sample's index from the start of the clip, not of a chunk, so the sine runs on
// unbroken across chunk borders. The right channel sounds a fifth higher, which tells the channels
// apart: 440 Hz on the left is 660 Hz on the right. An amplitude of 0.4 peaks at 13107.
int16_t ToneSample(const ClipSpec& spec, int channel, int64_t n)
{
    const double hz = channel == 0 ? spec.ToneHz : spec.ToneHz * 1.5;
    return int16_t(std::lround(spec.ToneAmplitude * 32767.0 * std::sin(2 * M_PI * hz * double(n) / spec.AudioRate)));
}

namespace {

// A seekable output in memory (the AVI muxer writes its counts back into the header).
struct MemoryOut {
    std::vector<uint8_t> Bytes;
    int64_t Pos = 0;

    static int Write(void* opaque, uint8_t* data, int size)
    {
        auto* m = static_cast<MemoryOut*>(opaque);
        if (size <= 0)
            return 0;
        // Grows only when the write passes the end. After a seek back into the header, the bytes
        // there are overwritten and the size stays.
        if (size_t(m->Pos) + size_t(size) > m->Bytes.size())
            m->Bytes.resize(size_t(m->Pos) + size_t(size));
        std::memcpy(m->Bytes.data() + m->Pos, data, size_t(size));
        m->Pos += size;
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* m = static_cast<MemoryOut*>(opaque);
        // AVSEEK_FORCE is a hint bit that may accompany the mode, so it is masked off first.
        // AVSEEK_SIZE asks for the size and leaves the position alone.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return int64_t(m->Bytes.size());
        case SEEK_SET: break;
        case SEEK_CUR: offset += m->Pos; break;
        case SEEK_END: offset += int64_t(m->Bytes.size()); break;
        default: return -1;
        }
        if (offset < 0)
            return -1;
        m->Pos = offset;
        return offset;
    }
};

// Owns the FFmpeg objects of one encoding, so that an early return from EncodeClip releases
// whatever was made so far. Io holds the address of Memory, so an Encoder must stay where it was
// built.
struct Encoder {
    AVFormatContext* Out = nullptr;
    AVIOContext* Io = nullptr;
    MemoryOut Memory;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    SwsContext* Scaler = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;

    ~Encoder()
    {
        sws_freeContext(Scaler);
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avcodec_free_context(&Audio);
        // With custom I/O the format context does not free its pb, so Io is released separately,
        // after the context that points to it.
        if (Out)
            avformat_free_context(Out);
        if (Io) {
            // FFmpeg may have replaced the buffer passed at creation, so the current one is freed
            // through Io.
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
    }

    // Moves finished packets from a codec to the muxer. Call it after every frame sent and after
    // the null frame that ends a stream. EAGAIN means the codec wants more input and EOF that it
    // is flushed; both count as success.
    bool Drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec, Packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // Codecs count in their own time base, but the muxer may have chosen another for the
            // stream when the header was written. At 25 frames a second, time 3 becomes 120 in a
            // base of 1/1000.
            av_packet_rescale_ts(Packet, codec->time_base, stream->time_base);
            Packet->stream_index = stream->index;
            if (av_interleaved_write_frame(Out, Packet) < 0)
                return false;
        }
    }
};

}  // namespace

// Returns the whole container file, or an empty vector on failure with the reason in *error, if
// error is not null.
std::vector<uint8_t> EncodeClip(const ClipSpec& spec, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return std::vector<uint8_t>();
    };
    if (spec.Width <= 0 || spec.Height <= 0 || spec.RateNum <= 0 || spec.RateDen <= 0 || spec.Frames <= 0)
        return fail("bad clip description");
    Encoder e;
    if (avformat_alloc_output_context2(&e.Out, nullptr, spec.Container.c_str(), nullptr) < 0 || !e.Out)
        return fail("unknown container");
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(65536));
    e.Io = avio_alloc_context(ioBuffer, 65536, 1, &e.Memory, nullptr, &MemoryOut::Write, &MemoryOut::Seek);
    if (!e.Io)
        return fail("no output");
    e.Out->pb = e.Io;
    e.Out->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    // Picture.
    const AVCodec* vc = avcodec_find_encoder_by_name(spec.VideoCodec.c_str());
    if (!vc)
        return fail("no such video encoder");
    e.Video = avcodec_alloc_context3(vc);
    e.Video->width = spec.Width;
    e.Video->height = spec.Height;
    // One tick is one frame, so a picture's timestamp is simply its index.
    e.Video->time_base = AVRational{spec.RateDen, spec.RateNum};
    e.Video->framerate = AVRational{spec.RateNum, spec.RateDen};
    e.Video->gop_size = 12;
    e.Video->flags |= AV_CODEC_FLAG_BITEXACT;
    AVPixelFormat pixFmt = AV_PIX_FMT_YUV420P;
    // Starts from the encoder's first listed format and prefers a 32-bit BGR one, which spares the
    // picture the loss of a YUV conversion.
    if (vc->pix_fmts) {
        pixFmt = vc->pix_fmts[0];
        for (const AVPixelFormat* f = vc->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            if (*f == AV_PIX_FMT_BGRA || *f == AV_PIX_FMT_BGR0)
                pixFmt = *f;
    }
    e.Video->pix_fmt = pixFmt;
    // These two encode at a fixed quantiser of 2 instead of aiming at a bit rate.
    if (spec.VideoCodec == "mpeg4" || spec.VideoCodec == "mjpeg")
        e.Video->global_quality = FF_QP2LAMBDA * 2, e.Video->flags |= AV_CODEC_FLAG_QSCALE;
    // Such containers keep the codec's setup data in their header, not in the stream. The flag has
    // to be set before the codec opens.
    if (e.Out->oformat->flags & AVFMT_GLOBALHEADER)
        e.Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (spec.VideoCodec == "mjpeg")
        e.Video->color_range = AVCOL_RANGE_JPEG;
    if (avcodec_open2(e.Video, vc, nullptr) < 0)
        return fail("the video encoder does not open");
    // The stream copies its parameters after the codec has opened, because opening fills in the
    // setup data.
    e.VideoStream = avformat_new_stream(e.Out, nullptr);
    avcodec_parameters_from_context(e.VideoStream->codecpar, e.Video);
    e.VideoStream->time_base = e.Video->time_base;
    e.VideoStream->avg_frame_rate = e.Video->framerate;

    // Sound.
    if (!spec.AudioCodec.empty()) {
        const AVCodec* ac = avcodec_find_encoder_by_name(spec.AudioCodec.c_str());
        if (!ac)
            return fail("no such audio encoder");
        e.Audio = avcodec_alloc_context3(ac);
        e.Audio->sample_rate = spec.AudioRate;
        // The sound loop writes interleaved 16-bit samples, so an encoder that does not list that
        // format is refused below.
        e.Audio->sample_fmt = ac->sample_fmts ? ac->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        if (ac->sample_fmts)
            for (const AVSampleFormat* f = ac->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16)
                    e.Audio->sample_fmt = *f;
        if (e.Audio->sample_fmt != AV_SAMPLE_FMT_S16)
            return fail("the audio encoder takes no 16-bit samples");
        av_channel_layout_default(&e.Audio->ch_layout, 2);
        e.Audio->time_base = AVRational{1, spec.AudioRate};
        e.Audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (e.Out->oformat->flags & AVFMT_GLOBALHEADER)
            e.Audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e.Audio, ac, nullptr) < 0)
            return fail("the audio encoder does not open");
        e.AudioStream = avformat_new_stream(e.Out, nullptr);
        avcodec_parameters_from_context(e.AudioStream->codecpar, e.Audio);
        e.AudioStream->time_base = e.Audio->time_base;
    }

    AVDictionary* muxOptions = nullptr;
    if (avformat_write_header(e.Out, &muxOptions) < 0)
        return fail("the container header cannot be written");
    av_dict_free(&muxOptions);
    e.Frame = av_frame_alloc();
    e.Packet = av_packet_alloc();

    std::vector<uint8_t> picture(size_t(spec.Width) * spec.Height * 4);
    e.Scaler = sws_getContext(spec.Width, spec.Height, AV_PIX_FMT_BGRA, spec.Width, spec.Height, pixFmt,
                              SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!e.Scaler)
        return fail("no picture converter");
    // The sound lasts exactly as long as the pictures: 25 frames at 25 a second and 44100 Hz give
    // 44100 samples.
    const int64_t totalSamples = int64_t(spec.Frames) * spec.RateDen * spec.AudioRate / spec.RateNum;
    int64_t samplesDone = 0;
    // Runs one pass more than there are frames. The extra pass draws nothing: it flushes the video
    // encoder, sends the remaining sound and flushes the audio encoder.
    for (int i = 0; i <= spec.Frames; ++i) {
        if (i < spec.Frames) {
            ClipPicture(spec, i, picture.data());
            // Picture and sound share this one frame. Dropping its buffers and getting new ones
            // leaves alone data an encoder may still refer to.
            av_frame_unref(e.Frame);
            e.Frame->format = pixFmt;
            e.Frame->width = spec.Width;
            e.Frame->height = spec.Height;
            if (av_frame_get_buffer(e.Frame, 0) < 0)
                return fail("no frame");
            const uint8_t* src[1] = {picture.data()};
            const int srcPitch[1] = {spec.Width * 4};
            sws_scale(e.Scaler, src, srcPitch, 0, spec.Height, e.Frame->data, e.Frame->linesize);
            e.Frame->pts = i;
            if (avcodec_send_frame(e.Video, e.Frame) < 0 || !e.Drain(e.Video, e.VideoStream))
                return fail("video encoding failed");
        } else {
            avcodec_send_frame(e.Video, nullptr);
            if (!e.Drain(e.Video, e.VideoStream))
                return fail("video encoding failed");
        }
        if (!e.Audio)
            continue;
        // The sound up to the end of this frame.
        const int64_t until =
            i < spec.Frames ? int64_t(i + 1) * spec.RateDen * spec.AudioRate / spec.RateNum : totalSamples;
        // A frame size of 0 means the encoder takes any count, as PCM does, so 1024 is just a
        // convenient chunk.
        const int chunk = e.Audio->frame_size > 0 ? e.Audio->frame_size : 1024;
        for (;;) {
            const int64_t left = (i == spec.Frames ? totalSamples : until) - samplesDone;
            if (left <= 0)
                break;
            // With chunks of 1152 and 1764 samples due per picture, the first pass sends one chunk
            // and leaves 612 waiting; the second has 2376 due and sends two. The final pass sends
            // the remainder as a short chunk.
            const int n = int(std::min<int64_t>(chunk, left));
            if (n < chunk && i < spec.Frames && e.Audio->frame_size > 0)
                break;  // an encoder of fixed frames gets a whole frame once enough sound is due
            av_frame_unref(e.Frame);
            e.Frame->format = AV_SAMPLE_FMT_S16;
            e.Frame->nb_samples = n;
            e.Frame->sample_rate = spec.AudioRate;
            av_channel_layout_default(&e.Frame->ch_layout, 2);
            if (av_frame_get_buffer(e.Frame, 0) < 0)
                return fail("no sound frame");
            auto* s = reinterpret_cast<int16_t*>(e.Frame->data[0]);
            for (int k = 0; k < n; ++k) {
                s[2 * k] = ToneSample(spec, 0, samplesDone + k);
                s[2 * k + 1] = ToneSample(spec, 1, samplesDone + k);
            }
            // The audio time base is one sample, so the timestamp is the count of samples sent
            // before this chunk.
            e.Frame->pts = samplesDone;
            samplesDone += n;
            if (avcodec_send_frame(e.Audio, e.Frame) < 0 || !e.Drain(e.Audio, e.AudioStream))
                return fail("audio encoding failed");
        }
        if (i == spec.Frames) {
            avcodec_send_frame(e.Audio, nullptr);
            if (!e.Drain(e.Audio, e.AudioStream))
                return fail("audio encoding failed");
        }
    }
    if (av_write_trailer(e.Out) < 0)
        return fail("the container cannot be finished");
    // Bytes still in the I/O buffer must reach Memory before it is copied out.
    avio_flush(e.Io);
    return e.Memory.Bytes;
}

// Puts the magic before the movie and scrambles the first MovieHeadSize bytes of the result; the
// rest stays as encoded. A shorter pack is padded with zeros first, so the scrambling stays within
// the buffer.
std::vector<uint8_t> MakeMoviePack(const std::vector<uint8_t>& movie, uint8_t key)
{
    std::vector<uint8_t> pack(MoviePackMagic, MoviePackMagic + MoviePackMagicSize);
    pack.insert(pack.end(), movie.begin(), movie.end());
    if (pack.size() < MovieHeadSize)
        pack.resize(MovieHeadSize, 0);
    // The key used must differ from MovieHeadMarker, so an equal one has its top bit flipped.
    if (key == MovieHeadMarker)
        key ^= 0x80;
    ScrambleBufferWithKey(pack.data(), MovieHeadSize, key);
    return pack;
}

}  // namespace clipgen
