/*
 * Connects a ByteSource to FFmpeg's demuxer and decoder. FfmpegInput::Open builds an I/O context
 * whose callbacks read and seek the source, then lets FFmpeg probe the container through it.
 * StreamDecoder::Open chooses one stream and opens its decoder; after that the owner takes frames
 * out of Codec and calls FeedPacket when the decoder wants more, which pulls packets through the
 * same callbacks. Teardown runs from the decoder down to the source.
 */
#include "platform/video/ffmpeg_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <mutex>

namespace video {

const char* const MovieFormats = "avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,nut,ogg";

namespace {

constexpr int IoBufferSize = 64 * 1024;
// How much of the start FFmpeg may read to find the streams (keeps a damaged header cheap).
constexpr int64_t ProbeBytes = 4 << 20;
constexpr int64_t AnalyzeMicroseconds = 5'000'000;

// Containers that name other files or URLs are not followed: a movie is read from its own bytes.
int RefuseIoOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

FfmpegInput::~FfmpegInput() { Close(); }

int FfmpegInput::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<FfmpegInput*>(opaque);
    if (size <= 0)
        return 0;
    const size_t n = self->Source->Read(buffer, size_t(size));
    // FFmpeg wants AVERROR_EOF, not 0, when no bytes are left; a failed read also gives 0 and so
    // ends the input the same way.
    return n ? int(n) : AVERROR_EOF;
}

int64_t FfmpegInput::SeekTo(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<FfmpegInput*>(opaque);
    ByteSource& s = *self->Source;
    const int64_t size = int64_t(s.Size());
    // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the length without
    // moving; SEEK_END with offset -10 in 100 bytes gives 90.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += int64_t(s.Tell()); break;
    case SEEK_END: offset += size; break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0 || offset > size || !s.Seek(uint64_t(offset)))
        return AVERROR(EINVAL);
    return offset;
}

bool FfmpegInput::Open(std::unique_ptr<ByteSource> source)
{
    // Damaged movies are expected input: the decoder's complaints stay out of the program's output.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // Steps that fail below may leave members partly set up; the next Open or the destructor
    // releases them through Close.
    Close();
    if (!source)
        return false;
    Source = std::move(source);
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    if (!buffer)
        return false;
    Io = avio_alloc_context(buffer, IoBufferSize, 0, this, &FfmpegInput::ReadPacket, nullptr, &FfmpegInput::SeekTo);
    if (!Io) {
        // The I/O context owns the buffer only once it exists.
        av_free(buffer);
        return false;
    }
    Format = avformat_alloc_context();
    if (!Format)
        return false;
    Format->pb = Io;
    // Keeps avformat_close_input from closing Io, which Close frees itself.
    Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    Format->io_open = RefuseIoOpen;
    Format->probesize = ProbeBytes;
    Format->max_analyze_duration = AnalyzeMicroseconds;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", MovieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&Format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        Format = nullptr;  // freed by avformat_open_input on failure
        return false;
    }
    if (avformat_find_stream_info(Format, nullptr) < 0)
        return false;
    return true;
}

void FfmpegInput::Close()
{
    // The demuxer goes first because it uses Io, and the source last because Io's callbacks read
    // it.
    if (Format)
        avformat_close_input(&Format);
    Format = nullptr;
    if (Io) {
        // FFmpeg may have replaced the buffer it was given, so the one Io holds now is freed;
        // avio_context_free does not free it.
        av_freep(&Io->buffer);
        avio_context_free(&Io);
    }
    Io = nullptr;
    Source.reset();
}

StreamDecoder::~StreamDecoder()
{
    avcodec_free_context(&Codec);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
}

bool StreamDecoder::Open(std::unique_ptr<ByteSource> source, int mediaType,
                         const std::function<bool(const AVCodecParameters&)>& accept)
{
    if (!Input.Open(std::move(source)))
        return false;
    AVFormatContext* f = Input.Format;
    const AVCodec* decoder = nullptr;
    Stream = av_find_best_stream(f, AVMediaType(mediaType), -1, -1, &decoder, 0);
    if (Stream < 0 || !decoder)
        return false;
    for (unsigned i = 0; i < f->nb_streams; ++i)
        f->streams[i]->discard = int(i) == Stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodecParameters* par = f->streams[Stream]->codecpar;
    // Input.Format and Stream are already set here, so accept may look at them, as the one in
    // Movie::Open does.
    if (accept && !accept(*par))
        return false;
    Codec = avcodec_alloc_context3(decoder);
    if (!Codec || avcodec_parameters_to_context(Codec, par) < 0)
        return false;
    Codec->thread_count = 1;  // decoded on the caller's thread, one frame at a time
    if (avcodec_open2(Codec, decoder, nullptr) < 0)
        return false;
    Packet = av_packet_alloc();
    Frame = av_frame_alloc();
    return Packet && Frame;
}

void StreamDecoder::FeedPacket()
{
    if (InputEnded)
        return;
    if (av_read_frame(Input.Format, Packet) < 0) {
        InputEnded = true;
        avcodec_send_packet(Codec, nullptr);
        return;
    }
    if (Packet->stream_index == Stream) {
        if (avcodec_send_packet(Codec, Packet) < 0) {
            // An accepted packet resets the count, which Movie::Decode also raises for decoding
            // errors; the 65th in a row exceeds the limit and starts the draining.
            if (++BadPackets > MaxBadPackets) {
                InputEnded = true;
                avcodec_send_packet(Codec, nullptr);
            }
        } else {
            BadPackets = 0;
        }
    }
    av_packet_unref(Packet);
}

void StreamDecoder::Restart()
{
    // Flushing also takes the decoder out of draining; without it no further packet would be
    // accepted.
    avcodec_flush_buffers(Codec);
    InputEnded = false;
    BadPackets = 0;
}

}  // namespace video
