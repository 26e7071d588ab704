#pragma once
// A demuxer over a ByteSource through FFmpeg's custom I/O: FFmpeg reads only through the source's
// callbacks, never opens another file or URL (a container that refers to outside files is refused),
// and only the container formats our movies use are probed.
// Internal to the video stand-in.
#include <functional>
#include <memory>

#include "platform/video/byte_source.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVPacket;
struct AVFrame;

namespace video {

class FfmpegInput {
public:
    FfmpegInput() = default;
    ~FfmpegInput();
    FfmpegInput(const FfmpegInput&) = delete;
    FfmpegInput& operator=(const FfmpegInput&) = delete;

    // Opens the container and reads its stream information; false when it is not a movie.
    bool Open(std::unique_ptr<ByteSource> source);
    void Close();

    AVFormatContext* Format = nullptr;

private:
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekTo(void* opaque, int64_t offset, int whence);

    std::unique_ptr<ByteSource> Source;
    AVIOContext* Io = nullptr;
};

// One elementary stream of a movie (its pictures or its sound) with its own demuxer and decoder. The
// picture and the sound decoders each read the movie through their own ByteSource, so they share
// nothing but this way of opening and feeding a stream.
struct StreamDecoder {
    StreamDecoder() = default;
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens the container, picks its best stream of the media type (an AVMediaType) and opens the
    // decoder for it with one thread. accept may refuse the stream's parameters before the decoder
    // is made. Every other stream is discarded. False when any step fails.
    bool Open(std::unique_ptr<ByteSource> source, int mediaType,
              const std::function<bool(const AVCodecParameters&)>& accept);
    // Reads the next packet of the container and sends it to the decoder when it belongs to the
    // stream. At the end of the input, or after MaxBadPackets refused packets in a row, the decoder
    // is told that no more packets come (InputEnded), so it drains what it holds.
    void FeedPacket();
    // After a seek: the decoder forgets its frames and the input counts as not ended.
    void Restart();

    // Damaged packets in a row after which the rest of the stream is given up.
    static constexpr int MaxBadPackets = 64;

    FfmpegInput Input;
    int Stream = -1;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    bool InputEnded = false;  // no more packets: the decoder is being drained
    int BadPackets = 0;  // refused packets (or decoding errors) in a row
};

// The container formats probed for a movie (FFmpeg demuxer names).
extern const char* const MovieFormats;

}  // namespace video
