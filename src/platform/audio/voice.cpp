/*
 * Carries voice as 20 ms mono frames through separate parts: microphone capture, an Opus encoder
 * and decoder, and a streaming OpenAL source. A recorded frame goes from ReadFrame to Encode, and
 * a packet goes through Decode to Queue; the caller moves the data between them. Create and Open
 * return null on failure, so an object they hand out holds its codec, device or source. Capture
 * yields frames only between Start and Stop, and playback needs a current OpenAL context.
 */
#include "platform/audio/voice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <opus.h>

#include <algorithm>

namespace audio {

namespace {

constexpr int VoiceBitrate = 24000;
// Playback backlog: frames queued beyond this (half a second) are dropped rather than delayed.
constexpr int MaxPendingFrames = 25;

}  // namespace

// The list is a run of zero-terminated names closed by an empty one, so a zero first character
// means no device.
bool VoiceCaptureAvailable()
{
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    return list && *list;
}

// ---- codec ----------------------------------------------------------------------------------------------------

std::unique_ptr<VoiceEncoder> VoiceEncoder::Create()
{
    int error = OPUS_OK;
    OpusEncoder* e = opus_encoder_create(VoiceRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!e || error != OPUS_OK)
        return nullptr;
    opus_encoder_ctl(e, OPUS_SET_BITRATE(VoiceBitrate));
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<VoiceEncoder> out(new VoiceEncoder());
    out->state_ = e;
    return out;
}

VoiceEncoder::~VoiceEncoder() { opus_encoder_destroy(static_cast<OpusEncoder*>(state_)); }

size_t VoiceEncoder::Encode(const int16_t* frame, uint8_t* out, size_t max)
{
    if (!frame || !out || max == 0)
        return 0;
    // Capped at MaxVoicePacket even when the caller has more room, because Decode refuses anything
    // larger.
    const opus_int32 room = opus_int32(std::min(max, MaxVoicePacket));
    const opus_int32 n = opus_encode(static_cast<OpusEncoder*>(state_), frame, VoiceFrame, out, room);
    // Opus reports errors as negative numbers; they become 0 here.
    return n > 0 ? size_t(n) : 0;
}

std::unique_ptr<VoiceDecoder> VoiceDecoder::Create()
{
    int error = OPUS_OK;
    OpusDecoder* d = opus_decoder_create(VoiceRate, 1, &error);
    if (!d || error != OPUS_OK)
        return nullptr;
    std::unique_ptr<VoiceDecoder> out(new VoiceDecoder());
    out->state_ = d;
    return out;
}

VoiceDecoder::~VoiceDecoder() { opus_decoder_destroy(static_cast<OpusDecoder*>(state_)); }

bool VoiceDecoder::Decode(const uint8_t* packet, size_t size, int16_t* frame)
{
    if (!frame)
        return false;
    if (size > MaxVoicePacket) {
        std::fill(frame, frame + VoiceFrame, int16_t(0));
        return false;
    }
    // A null packet asks Opus to conceal a loss: it fills VoiceFrame samples from its decoder
    // state, so a lost packet normally returns true.
    const int n =
        opus_decode(static_cast<OpusDecoder*>(state_), size ? packet : nullptr, opus_int32(size), frame, VoiceFrame, 0);
    if (n != VoiceFrame) {
        // A refused packet, or one of another frame length: silence instead of a partial frame.
        std::fill(frame, frame + VoiceFrame, int16_t(0));
        return false;
    }
    return true;
}

// ---- capture --------------------------------------------------------------------------------------------------

std::unique_ptr<VoiceCapture> VoiceCapture::Open()
{
    if (!VoiceCaptureAvailable())
        return nullptr;
    // Room for half a second: frames are taken every game frame.
    ALCdevice* dev = alcCaptureOpenDevice(nullptr, VoiceRate, AL_FORMAT_MONO16, VoiceRate / 2);
    if (!dev)
        return nullptr;
    std::unique_ptr<VoiceCapture> out(new VoiceCapture());
    out->device_ = dev;
    const ALCchar* name = alcGetString(dev, ALC_CAPTURE_DEVICE_SPECIFIER);
    out->name_ = name ? name : "";
    return out;
}

VoiceCapture::~VoiceCapture()
{
    Stop();
    alcCaptureCloseDevice(static_cast<ALCdevice*>(device_));
}

void VoiceCapture::Start()
{
    if (started_)
        return;
    alcCaptureStart(static_cast<ALCdevice*>(device_));
    started_ = true;
}

void VoiceCapture::Stop()
{
    if (!started_)
        return;
    ALCdevice* dev = static_cast<ALCdevice*>(device_);
    alcCaptureStop(dev);
    // What was recorded before the stop is not sent later.
    ALCint n = 0;
    alcGetIntegerv(dev, ALC_CAPTURE_SAMPLES, 1, &n);
    int16_t discard[VoiceFrame];
    // Drains in pieces that fit the local array: 2000 samples go as 960, 960 and 80.
    while (n > 0) {
        const ALCint take = std::min<ALCint>(n, VoiceFrame);
        alcCaptureSamples(dev, discard, take);
        n -= take;
    }
    started_ = false;
}

bool VoiceCapture::ReadFrame(int16_t* frame)
{
    if (!started_ || !frame)
        return false;
    ALCdevice* dev = static_cast<ALCdevice*>(device_);
    ALCint n = 0;
    alcGetIntegerv(dev, ALC_CAPTURE_SAMPLES, 1, &n);
    // Asking OpenAL for more samples than it holds is an error, so a partial frame waits for a
    // later call. Each call takes one frame; a caller that fell behind must call again until
    // false.
    if (n < VoiceFrame)
        return false;
    alcCaptureSamples(dev, frame, VoiceFrame);
    return true;
}

// ---- playback -------------------------------------------------------------------------------------------------

std::unique_ptr<VoicePlayback> VoicePlayback::Open()
{
    if (!alcGetCurrentContext())
        return nullptr;
    // Clears any earlier error, so that the check below speaks only for alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    std::unique_ptr<VoicePlayback> out(new VoicePlayback());
    out->source_ = source;
    alGenBuffers(ALsizei(std::size(out->buffers_)), out->buffers_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        // A zero source tells the destructor, which runs on this return, that nothing is left to
        // release.
        out->source_ = 0;
        return nullptr;
    }
    out->free_ = int(std::size(out->buffers_));
    // A voice is heard as it is, wherever the listener is.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    return out;
}

VoicePlayback::~VoicePlayback()
{
    if (!source_)
        return;
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(ALsizei(std::size(buffers_)), buffers_);
}

// The part of buffers_ below free_ works as a stack: Queue pops an id from its top and this pushes
// played ones back.
void VoicePlayback::Reclaim()
{
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0 && free_ < int(std::size(buffers_))) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        buffers_[free_++] = b;
    }
}

// Counts the frame now playing too: with 32 buffers and free_ at 29, three are pending.
int VoicePlayback::Pending()
{
    Reclaim();
    return int(std::size(buffers_)) - free_;
}

bool VoicePlayback::Queue(const int16_t* frame)
{
    // Pending also reclaims played buffers, so free_ is up to date for the test after it. The
    // limit of 25 frames of 20 ms is 500 ms.
    if (!frame || Pending() >= MaxPendingFrames || free_ == 0)
        return false;
    const ALuint b = buffers_[--free_];
    // OpenAL copies the samples, so the caller may reuse frame after the return.
    alBufferData(b, AL_FORMAT_MONO16, frame, ALsizei(VoiceFrame * sizeof(int16_t)), VoiceRate);
    alSourceQueueBuffers(source_, 1, &b);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that has played its whole queue stops and does not resume by itself. Restarting
    // plays the queue from its head, which is why played buffers are taken off first.
    if (state != AL_PLAYING)
        alSourcePlay(source_);
    return true;
}

void VoicePlayback::SetGain(float gain) { alSourcef(source_, AL_GAIN, std::clamp(gain, 0.0f, 1.0f)); }

}  // namespace audio
