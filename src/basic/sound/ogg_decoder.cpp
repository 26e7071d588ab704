/*
 * Turns a compressed stream into 16-bit samples on demand. Open starts a new State, takes the
 * headers off the stream and sets the output format. Read then copies out frames and calls Decode
 * when the decoded ones run out, and Decode calls Feed when libogg has no whole page left. They
 * share the State and eof_, so Read yields nothing until Open has succeeded. The input has to be
 * the same one throughout, because its read position carries the stream forward.
 */
#include "basic/sound/ogg_decoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/sound/sound_format.h"
#include "basic/sound/sound_input.h"

namespace {
constexpr int SyncChunk = 4096;
}

// Everything libogg and libvorbis keep for one open stream. The flags record which parts have been
// initialised, so the destructor can run after Open has stopped at any step.
struct OggDecoder::State {
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool streamInit = false, infoInit = false, dspInit = false, blockInit = false;
    // The arrays belong to libvorbis; they are neither freed here nor kept past the next decoding
    // step.
    float** pcm = nullptr;  // the decoded output, one array per channel
    int available = 0;  // decoded sample frames in pcm
    int used = 0;  // frames of them already written

    State() { ogg_sync_init(&sync); }
    // Tears down in the reverse order of Open: the block refers to the dsp state, and the dsp
    // state to the info, so each goes before what it relies on.
    ~State()
    {
        if (blockInit)
            vorbis_block_clear(&block);
        if (dspInit)
            vorbis_dsp_clear(&dsp);
        if (infoInit) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
        if (streamInit)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
};

// For example 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16383.
int16_t VorbisSampleToInt16(float value)
{
    float v = value * 32767.0f;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // NaN fails both comparisons above and is the only value unequal to itself. It must be caught
    // before the cast, which is undefined for it.
    if (v != v)
        return 0;
    return static_cast<int16_t>(v);  // truncates toward zero
}

// Constructor and destructor are defined here, where State is a complete type, as the unique_ptr
// to it requires.
OggDecoder::OggDecoder() = default;
OggDecoder::~OggDecoder() = default;

uint32_t OggDecoder::Feed(SoundInput& input)
{
    char* buffer = ogg_sync_buffer(&s_->sync, SyncChunk);
    if (!buffer)
        return 0;
    uint32_t n = input.Read(buffer, SyncChunk);
    // libogg must be told how many bytes really arrived, which may be fewer than the space it
    // lent.
    ogg_sync_wrote(&s_->sync, static_cast<long>(n));
    return n;
}

bool OggDecoder::Open(SoundInput& input, const char* name)
{
    // Replacing the State frees that of an earlier stream, so a decoder can be opened again.
    s_ = std::make_unique<State>();
    eof_ = false;
    State& s = *s_;
    // The first page has to be complete within this first chunk, as no second one is read for it.
    // A short read only chooses which message is logged.
    uint32_t bytes = Feed(input);
    if (ogg_sync_pageout(&s.sync, &s.page) != 1) {
        if (bytes < SyncChunk)
            LogPrint("Sound file '%s': too short for an Ogg bitstream", name);
        else
            LogPrint("Sound file '%s': Input does not appear to be an Ogg bitstream", name);
        return false;
    }
    // The stream takes on the serial number of the first page, and libogg refuses pages that carry
    // another.
    ogg_stream_init(&s.stream, ogg_page_serialno(&s.page));
    s.streamInit = true;
    vorbis_info_init(&s.info);
    vorbis_comment_init(&s.comment);
    s.infoInit = true;
    if (ogg_stream_pagein(&s.stream, &s.page) < 0) {
        LogPrint("Sound file '%s': Error reading first page of Ogg bitstream data", name);
        return false;
    }
    if (ogg_stream_packetout(&s.stream, &s.packet) != 1) {
        LogPrint("Sound file '%s': Error reading initial header packet", name);
        return false;
    }
    if (vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0) {
        LogPrint("Sound file '%s': This Ogg bitstream does not contain Vorbis audio data", name);
        return false;
    }
    // The identification header has been read above; the comment and setup headers remain. They
    // may share a page or run over several, hence the loops over data, pages and packets.
    int headers = 0;
    while (headers < 2) {
        while (headers < 2) {
            int r = ogg_sync_pageout(&s.sync, &s.page);
            if (r == 0)
                break;  // needs more data
            if (r < 0)
                continue;  // skipped bytes before a page: the next call resynchronises
            ogg_stream_pagein(&s.stream, &s.page);
            while (headers < 2) {
                r = ogg_stream_packetout(&s.stream, &s.packet);
                if (r == 0)
                    break;
                if (r < 0 || vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0) {
                    LogPrint("Sound file '%s': Corrupt secondary header", name);
                    return false;
                }
                ++headers;
            }
        }
        if (headers < 2 && Feed(input) == 0) {
            LogPrint("Sound file '%s': End of file before finding all Vorbis headers", name);
            return false;
        }
    }
    if (s.info.channels < 1 || s.info.channels > 2) {
        LogPrint("Sound file '%s': %d channels (only 1 or 2 are played)", name, s.info.channels);
        return false;
    }
    uint16_t channels = static_cast<uint16_t>(s.info.channels);
    format_ = WaveFormat{};
    // A rate outside 1 to 1000000 becomes 0, which keeps the cast in range and leaves the verdict
    // to IsPlayableFormat.
    uint32_t rate = s.info.rate > 0 && s.info.rate <= 1000000 ? static_cast<uint32_t>(s.info.rate) : 0;
    MakeWaveFormat(format_, channels, rate, 16);
    if (!IsPlayableFormat(format_)) {
        LogPrint("Sound file '%s': unsupported sample rate %ld Hz", name, s.info.rate);
        return false;
    }
    if (vorbis_synthesis_init(&s.dsp, &s.info) != 0) {
        LogPrint("Sound file '%s': Corrupt secondary header", name);
        return false;
    }
    s.dspInit = true;
    vorbis_block_init(&s.dsp, &s.block);
    s.blockInit = true;
    s.available = s.used = 0;
    return true;
}

// Must only be called once the frames in pcm are used up, as it releases them all.
bool OggDecoder::Decode(SoundInput& input)
{
    State& s = *s_;
    if (s.available > 0)
        vorbis_synthesis_read(&s.dsp, s.available);  // the frames handed out so far are consumed
    s.available = 0;
    s.used = 0;
    for (;;) {
        // Output is asked for before more input, because one packet can yield several batches of
        // frames, or none, as the first audio packet does.
        int frames = vorbis_synthesis_pcmout(&s.dsp, &s.pcm);
        if (frames > 0) {
            s.available = frames;
            return true;
        }
        if (eof_)
            return false;
        int r = ogg_stream_packetout(&s.stream, &s.packet);
        if (r == 0) {
            // The stream needs a page; the sync state needs data for that.
            int p = ogg_sync_pageout(&s.sync, &s.page);
            if (p == 0) {
                if (Feed(input) == 0) {
                    eof_ = true;
                    // Frames may still wait in the synthesis: asked for above on the next turn.
                }
            } else if (p > 0) {
                ogg_stream_pagein(&s.stream, &s.page);  // pages of other streams are refused here
            }
            continue;
        }
        if (r < 0)
            continue;  // a gap in the data: go on with the next packet
        // A packet that libvorbis rejects is skipped, and the loop goes on with the next.
        if (vorbis_synthesis(&s.block, &s.packet) == 0)
            vorbis_synthesis_blockin(&s.dsp, &s.block);
    }
}

uint32_t OggDecoder::Read(SoundInput& input, void* destination, uint32_t bytes)
{
    if (!s_ || !s_->blockInit)
        return 0;
    State& s = *s_;
    const int channels = format_.Channels;
    // Counted in samples, not bytes. A request for 10 bytes in stereo wants 5 samples; the loop
    // stops at 4, since half a frame is not written, and 8 is returned.
    const uint32_t wanted = bytes / 2;
    auto* out = static_cast<int16_t*>(destination);
    uint32_t produced = 0;
    while (produced + static_cast<uint32_t>(channels) <= wanted) {
        // Decodes only when the last batch is spent, so frames left over from one call open the
        // next.
        if (s.used >= s.available && !Decode(input))
            break;
        int n = s.used;
        for (int c = 0; c < channels; ++c)
            out[produced + c] = VorbisSampleToInt16(s.pcm[c][n]);
        produced += static_cast<uint32_t>(channels);
        ++s.used;
    }
    return produced * 2;
}
