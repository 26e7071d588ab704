#pragma once
// A demuxer over a ByteSource through FFmpeg's custom I/O: FFmpeg reads only through the source's
// callbacks, never opens another file or URL (a container that refers to outside files is refused),
// and only the container formats our movies use are probed.
// Internal to the video stand-in.
#include <memory>

#include "platform/video/byte_source.h"

struct AVFormatContext;
struct AVIOContext;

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

// The container formats probed for a movie (FFmpeg demuxer names).
extern const char* const MovieFormats;

}  // namespace video
