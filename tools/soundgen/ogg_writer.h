/*
 * Turns samples held in memory into complete sound files, returned as byte vectors, so nothing
 * here touches the disk. The two formats take separate paths. Floats go through the Vorbis encoder
 * in small chunks, and the Ogg pages are appended to the result as they fill. For WAV, 16-bit
 * samples are first laid out as bytes and then given a header, which takes its sizes from those
 * bytes. No state is kept between calls.
 */
#pragma once
// Writes Ogg Vorbis and WAV files in memory: the data set's generator, the sound tests and the
// benchmark make their sounds with it. Ogg Vorbis goes through libvorbisenc (variable bit rate).
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundgen {

// Encodes frames of interleaved float samples (-1..1) with the given channel count and rate.
// quality: -0.1 .. 1.0. Returns the file's bytes (empty when the encoder refuses the format).
inline std::vector<uint8_t> EncodeOgg(const std::vector<float>& interleaved, int channels, long rate,
                                      float quality = 0.4f, int serial = 1234)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "ulvax-soundgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    ogg_packet op;
    auto put = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    // The flush closes the page after the headers even though it is not full, because Vorbis
    // requires the audio to begin on a fresh page.
    while (ogg_stream_flush(&os, &og) != 0)
        put(og);
    // The division drops a trailing incomplete frame: 5 samples in stereo give 2 frames.
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = 1024;
        size_t n = frames - at < chunk ? frames - at : chunk;
        if (n == 0) {
            // Writing 0 samples tells the encoder that the input has ended, so it marks its last
            // packet as the end of the stream. Without it, no page would carry that mark and the
            // outer loop would not finish. Empty input comes here on the first pass.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    // The block and the DSP state are cleared before vi, which they still refer to.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A RIFF/WAVE PCM file: the "fmt " chunk (16 bytes) and the "data" chunk.
inline std::vector<uint8_t> MakeWav(int channels, uint32_t rate, int bits, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> w;
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&w](uint32_t v) {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto id = [&w](const char* s) { w.insert(w.end(), s, s + 4); };
    // Bytes in one frame over all channels: 2 channels of 16 bits give 4.
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    id("RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and this field: 100 data bytes give 136,
    // in a file of 144.
    u32(static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    id("WAVE");
    id("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(static_cast<uint32_t>(bits));
    id("data");
    u32(static_cast<uint32_t>(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

// 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> b(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        b[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(samples[i]) >> 8) & 0xFF);
    }
    return b;
}

}  // namespace soundgen
