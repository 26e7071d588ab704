/*
 * Plays a block of PCM bytes through OpenAL in one of two ways. Without position notification,
 * UploadStatic copies the whole block into one OpenAL buffer and the source does the rest. With
 * it, Unlock marks the rewritten segments in fresh_, RingQueueAhead copies segments onto the
 * source in ring order, and Pump takes played ones off, signals the events of those that start and
 * refills the queue. The owner's calls and the pump thread meet at mutex_. The Ring helpers,
 * UploadStatic, AlUpload and Apply3D take no lock themselves, so a caller that shares the buffer
 * must already hold it.
 */
#include "platform/audio/audio_buffer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_device.h"

namespace audio {

namespace {

// Segments queued on a ring buffer's source, the playing one included. Segments the owner has
// rewritten since they last played are queued as soon as they are unlocked, up to MaxQueued, so
// that the mixer has as much ready as the owner. A segment the owner has not rewritten is queued
// only when no more than the playing one and one other are left (QueueAhead), as late as possible:
// then the ring plays on as a looping buffer does, with whatever it holds.
constexpr size_t QueueAhead = 2;
constexpr size_t MaxQueued = 8;
constexpr uint32_t LockFromWriteCursor = 0x1;
constexpr uint32_t LockEntireBuffer = 0x2;

// A factor of ten in amplitude is 20 dB, or 2000 hundredths: 0 gives 1.0, -2000 gives 0.1 and
// -10000 gives 0.00001, which is very quiet but not zero.
float GainOf(int32_t hundredthsOfDecibel) { return std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f); }

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

AudioBuffer::~AudioBuffer()
{
    // This has to come before mutex_ is taken. The pump holds the device's mutex while it locks a
    // buffer, so asking for the device's mutex with mutex_ held could deadlock.
    if (device_ && !primary_)
        device_->Unregister(this);  // from here on the pump does not touch this buffer
    std::lock_guard<std::mutex> lock(mutex_);
    if (source_) {
        // OpenAL does not delete a buffer that a source still holds. Stopping and then setting
        // AL_BUFFER to 0 releases the static buffer or the whole queue, so the deletions below can
        // succeed.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    if (alBuffer_)
        alDeleteBuffers(1, &alBuffer_);
    // This list has each buffer the ring generated, queued or free, so queued_ and freeAlBuffers_
    // need no walk of their own.
    if (!allAlBuffers_.empty())
        alDeleteBuffers(static_cast<ALsizei>(allAlBuffers_.size()), allAlBuffers_.data());
}

// A panned mono buffer is reported as stereo because AlUpload writes two output channels for it.
// The two must agree, or OpenAL would read the samples at the wrong width.
int AudioBuffer::AlFormat() const
{
    if (format_.channels == 1 && !panned_)
        return format_.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format_.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// OpenAL counts bytes of what was uploaded, which for panned mono is twice the buffer's own bytes:
// OpenAL offset 400 is byte 200 here. Zero and negative offsets give 0.
uint32_t AudioBuffer::FromAlOffset(int alOffset) const
{
    return alOffset > 0 ? static_cast<uint32_t>(alOffset) / AlScale() : 0u;
}

// The inverse of FromAlOffset. CreateBuffer limits a buffer to 16 MB, so even the doubled offset
// fits an int.
int AudioBuffer::ToAlOffset(uint32_t offset) const { return static_cast<int>(offset * AlScale()); }

// The range must lie inside data_ and hold whole frames, and alBuffer must not be attached to or
// queued on a source at this time. alBufferData copies the bytes, so data_ and panScratch_ may be
// changed as soon as this returns.
void AudioBuffer::AlUpload(unsigned alBuffer, uint32_t offset, uint32_t bytes)
{
    const uint8_t* from = data_.data() + offset;
    if (!panned_) {
        alBufferData(alBuffer, AlFormat(), from, static_cast<ALsizei>(bytes),
                     static_cast<ALsizei>(format_.samplesPerSec));
        return;
    }
    // Each output frame is the left and right sample (a mono sample twice), scaled by its channel's
    // gain; 8-bit samples are unsigned around 128.
    const uint32_t inChannels = format_.channels;
    const bool eight = format_.bitsPerSample == 8;
    const uint32_t sampleBytes = eight ? 1 : 2;
    // With 16-bit mono, 1000 bytes are 500 frames and become 2000 bytes of stereo, the factor of
    // two that AlScale reports.
    const uint32_t frames = bytes / (sampleBytes * inChannels);
    panScratch_.resize(size_t(frames) * 2 * sampleBytes);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t ch = 0; ch < 2; ++ch) {
            const uint32_t in = (f * inChannels + (inChannels == 2 ? ch : 0)) * sampleBytes;
            const size_t out = (size_t(f) * 2 + ch) * sampleBytes;
            if (eight) {
                // The midpoint is taken off before scaling so that silence stays silence: 228 at
                // gain 0.5 is 100 * 0.5 = 50, stored as 178.
                const float v = (static_cast<float>(from[in]) - 128.0f) * panGain_[ch];
                panScratch_[out] = static_cast<uint8_t>(std::lround(std::clamp(v, -128.0f, 127.0f)) + 128);
            } else {
                // Samples are put together from bytes, low byte first. No clamp is needed here,
                // because SetPan derives both gains from values of at most 0, so they do not
                // exceed 1.
                const auto sample = static_cast<int16_t>(from[in] | (from[in + 1] << 8));
                const auto v = static_cast<int16_t>(std::lround(static_cast<float>(sample) * panGain_[ch]));
                panScratch_[out] = static_cast<uint8_t>(v & 0xFF);
                panScratch_[out + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
            }
        }
    alBufferData(alBuffer, AlFormat(), panScratch_.data(), static_cast<ALsizei>(panScratch_.size()),
                 static_cast<ALsizei>(format_.samplesPerSec));
}

// ---- primary buffer ------------------------------------------------------------------------------

result::Code AudioBuffer::SetFormat(const WaveFormat& format)
{
    if (!primary_)
        return result::SoundInvalidCall;
    // format_ changes only when the device accepts the format. The device may accept it and still
    // keep its own output rate, so Format() tells what was asked for.
    result::Code r = device_->SetOutputFormat(format);
    if (result::Succeeded(r))
        format_ = format;
    return r;
}

result::Code AudioBuffer::QueryListener(std::unique_ptr<AudioListener>& out)
{
    // Cleared first, so a refused call leaves the caller with an empty pointer. A new listener
    // object is made on each success, and all of them work on the device's one set of listener
    // values.
    out.reset();
    if (!primary_ || !(flags_ & caps::Ctrl3D))
        return result::NoInterface;
    out = std::make_unique<AudioListener>(device_);
    return result::Ok;
}

// ---- data ----------------------------------------------------------------------------------------

result::Code AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                               uint32_t flags)
{
    if (primary_ || !p1 || !n1)
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    // This flag is tested first, so it wins when both are given, and the caller's offset and
    // length are then ignored.
    if (flags & LockEntireBuffer) {
        offset = 0;
        bytes = size_;
    } else if (flags & LockFromWriteCursor) {
        return result::InvalidArg;  // not offered: the game always locks at an explicit offset
    }
    // A length above size_ is refused, so a range wraps at most once and two pointers are enough
    // to describe it.
    if (offset >= size_ || bytes == 0 || bytes > size_)
        return result::InvalidArg;
    // In a buffer of 1000 bytes, offset 900 with 300 bytes gives 100 bytes at 900 and the other
    // 200 at the start.
    uint32_t first = std::min(bytes, size_ - offset);
    *p1 = data_.data() + offset;
    *n1 = first;
    if (first < bytes) {
        if (!p2 || !n2)
            return result::InvalidArg;
        *p2 = data_.data();
        *n2 = bytes - first;
    } else if (p2 && n2) {
        *p2 = nullptr;
        *n2 = 0;
    }
    // The pointers lead straight into data_, and mutex_ is released on return, so the pump goes on
    // working while the owner writes. The flag just lets Unlock refuse a call that had no Lock
    // before it.
    locked_ = true;
    return result::Ok;
}

result::Code AudioBuffer::Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A null pointer is accepted with a zero length, as Lock hands out for a range that does not
    // wrap. n <= size_ is tested before size_ - n is formed, so the subtraction cannot wrap
    // around.
    auto inside = [this](void* p, uint32_t n) {
        if (!p)
            return n == 0;
        auto* b = static_cast<uint8_t*>(p);
        return b >= data_.data() && n <= size_ && static_cast<size_t>(b - data_.data()) <= size_ - n;
    };
    if (!locked_ || !inside(p1, n1) || !inside(p2, n2))
        return result::InvalidArg;
    locked_ = false;
    // A static buffer is uploaded whole, however few bytes were locked.
    if (!IsRing()) {
        UploadStatic();
        return result::Ok;
    }
    // A ring's bytes are copied when their segment is queued.
    auto mark = [this](void* p, uint32_t n) {
        if (!p || n == 0)
            return;
        // A segment counts as rewritten if the range touches any part of it. With segments at 0,
        // 1000, 2000 and 3000, writing 1000 bytes from 1500 marks the ones at 1000 and 2000.
        uint32_t from = static_cast<uint32_t>(static_cast<uint8_t*>(p) - data_.data());
        for (size_t seg = SegmentOf(from); seg < segments_.size() && segments_[seg] < from + n; ++seg)
            fresh_[seg] = true;
    };
    mark(p1, n1);
    mark(p2, n2);
    // On a ring that is not playing the marks simply stay, and RingQueueAhead reads them once it
    // plays again.
    if (playing_) {
        // Only onto a source that plays: a stopped one is restarted by the pump, which drops what
        // it has played first.
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            RingQueueAhead();
    }
    return result::Ok;
}

// Replaces the OpenAL copy with the present contents of data_ and lets a playing source go on from
// the same place. A source that is not playing stays stopped, and pendingCursor_ still says where
// it starts next.
void AudioBuffer::UploadStatic()
{
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    ALint offset = 0;
    if (state == AL_PLAYING)
        alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    // The order matters: OpenAL refuses a new AL_BUFFER on a playing source and new data for a
    // buffer that is attached. So the source is stopped, detached, filled and attached again.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    AlUpload(alBuffer_, 0, size_);
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(alBuffer_));
    if (state == AL_PLAYING) {
        // The saved offset still fits, since neither the size nor AlScale changes after creation.
        // Attaching the buffer starts from the beginning, so the offset has to be set before
        // playing.
        alSourcei(source_, AL_BYTE_OFFSET, offset);
        alSourcePlay(source_);
    }
}

// ---- play control --------------------------------------------------------------------------------

result::Code AudioBuffer::Play(uint32_t, uint32_t, uint32_t flags)
{
    if (primary_)
        return result::Ok;
    std::lock_guard<std::mutex> lock(mutex_);
    looping_ = (flags & PlayLooping) != 0;
    if (IsRing()) {
        // RingQueueAhead does the wrapping, guided by looping_. A source that looped by itself
        // would repeat its queue and not report buffers as processed, and Pump would have nothing
        // to take off.
        alSourcei(source_, AL_LOOPING, AL_FALSE);
        if (playing_)
            return result::Ok;
        playing_ = true;
        // The queue is empty before the first play, after SetCurrentPosition on a stopped ring and
        // after a one-shot play has ended; pendingCursor_ holds the start for these cases.
        if (queued_.empty()) {
            RingStart(pendingCursor_);
            return result::Ok;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) {
            alSourcePlay(source_);  // resumes where Stop paused it
            return result::Ok;
        }
        // The source had run dry before it was stopped: what is queued has played.
        uint32_t resume = nextOffset_ < size_ ? nextOffset_ : 0;
        // nextOffset_ was read above as the first byte not yet queued, because RingStart
        // overwrites it. The played queue must go first, or its segments would be heard again.
        RingFlush();
        RingStart(resume);
        return result::Ok;
    }
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return result::Ok;  // already playing: only the looping changes
    alSourcei(source_, AL_BYTE_OFFSET, ToAlOffset(pendingCursor_));
    alSourcePlay(source_);
    // Cleared once used, so that after the sound ends by itself the next Play begins at 0. Stop
    // and SetCurrentPosition put a new value here.
    pendingCursor_ = 0;
    return result::Ok;
}

result::Code AudioBuffer::Stop()
{
    if (primary_)
        return result::Ok;
    std::lock_guard<std::mutex> lock(mutex_);
    if (IsRing()) {
        // Pausing keeps the queue and the position within it, which is what lets Play resume. With
        // playing_ false, Pump leaves the source alone.
        if (playing_) {
            alSourcePause(source_);
            playing_ = false;
        }
        return result::Ok;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        // The offset is read before the source is stopped, because a stopped source reports 0. It
        // is kept in bytes of this buffer, and the remainder keeps it below size_.
        ALint offset = 0;
        alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
        pendingCursor_ = FromAlOffset(offset) % size_;
        alSourceStop(source_);
    }
    return result::Ok;
}

result::Code AudioBuffer::SetCurrentPosition(uint32_t offset)
{
    if (primary_)
        return result::InvalidCall;
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset >= size_)
        return result::InvalidArg;
    // Rounds down to the start of a frame: with blockAlign 4, offset 1003 becomes 1000. Starting
    // inside a frame would mix up bytes and channels.
    offset -= offset % format_.blockAlign;
    if (IsRing()) {
        // What is queued belongs to the old position. A playing ring starts again at once from the
        // new offset, while a stopped one waits for Play.
        RingFlush();
        pendingCursor_ = offset;
        if (playing_)
            RingStart(offset);
        return result::Ok;
    }
    // A playing source is moved in place. Any other state just records the offset for Play to
    // apply.
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourcei(source_, AL_BYTE_OFFSET, ToAlOffset(offset));
    else
        pendingCursor_ = offset;
    return result::Ok;
}

result::Code AudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    if (primary_)
        return result::InvalidCall;
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t cursor = 0;
    if (IsRing()) {
        cursor = RingCursor();
    } else {
        ALint state = AL_INITIAL;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            ALint offset = 0;
            alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
            cursor = FromAlOffset(offset) % size_;
        } else {
            cursor = pendingCursor_;
        }
    }
    if (play)
        *play = cursor;
    if (write) {
        // The mixer reads a little ahead of the cursor: about 15 ms may no longer be changed.
        uint32_t ahead = format_.avgBytesPerSec * 15 / 1000;
        // Kept to whole frames: 16-bit stereo at 44100 Hz gives 176400 * 15 / 1000 = 2646, cut to
        // 2644.
        ahead -= ahead % format_.blockAlign;
        *write = (cursor + ahead) % size_;
    }
    return result::Ok;
}

result::Code AudioBuffer::GetStatus(uint32_t* status)
{
    if (!status)
        return result::InvalidArg;
    *status = 0;
    if (primary_)
        return result::Ok;
    std::lock_guard<std::mutex> lock(mutex_);
    bool playing = false;
    // A ring answers from playing_, so a source that has run dry for a moment still counts as
    // playing until Pump restarts it or finds the end. A static buffer asks the source itself.
    if (IsRing()) {
        playing = playing_;
    } else {
        ALint state = AL_INITIAL;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        playing = state == AL_PLAYING;
    }
    if (playing)
        *status = StatusPlaying | (looping_ ? StatusLooping : 0);
    return result::Ok;
}

// ---- controls ------------------------------------------------------------------------------------

result::Code AudioBuffer::SetVolume(int32_t volume)
{
    // Accepted without effect, since the primary buffer has no source to set.
    if (primary_)
        return result::Ok;
    if (!(flags_ & caps::CtrlVolume))
        return result::SoundControlUnavailable;
    if (volume < VolumeMin || volume > VolumeMax)
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = volume;
    alSourcef(source_, AL_GAIN, GainOf(volume));
    return result::Ok;
}

result::Code AudioBuffer::GetVolume(int32_t* volume)
{
    if (!volume)
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    *volume = volume_;
    return result::Ok;
}

result::Code AudioBuffer::SetPan(int32_t pan)
{
    // A 3-D buffer is placed by its position, and CreateBuffer gives it no panned upload, so pan
    // is refused even when CtrlPan is set as well.
    if (primary_ || !(flags_ & caps::CtrlPan) || (flags_ & caps::Ctrl3D))
        return result::SoundControlUnavailable;
    if (pan < PanLeft || pan > PanRight)
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    pan_ = pan;
    // The far channel is attenuated by |pan| hundredths of a decibel, the near one keeps its level.
    panGain_[0] = GainOf(std::min(0, -pan));
    // Pan -600 gives the left channel min(0, 600) = 0, gain 1.0, and the right channel -600, gain
    // about 0.5.
    panGain_[1] = GainOf(std::min(0, pan));
    // A static buffer is sent again with the new gains (playing on where it was); a ring's segments
    // take them as they are queued.
    if (!IsRing())
        UploadStatic();
    return result::Ok;
}

result::Code AudioBuffer::SetFrequency(uint32_t hz)
{
    if (primary_ || !(flags_ & caps::CtrlFrequency))
        return result::SoundControlUnavailable;
    if (hz != 0 && (hz < FrequencyMin || hz > FrequencyMax))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    frequency_ = hz;
    // Pitch is relative to the format's rate: samples at 22050 Hz played at 44100 get 2.0, so they
    // run twice as fast. Zero goes back to the format's rate.
    float pitch = hz == 0 ? 1.0f : static_cast<float>(hz) / static_cast<float>(format_.samplesPerSec);
    alSourcef(source_, AL_PITCH, pitch);
    return result::Ok;
}

result::Code AudioBuffer::GetFrequency(uint32_t* hz)
{
    if (!hz)
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    *hz = frequency_ == 0 ? format_.samplesPerSec : frequency_;
    return result::Ok;
}

// ---- 3-D -----------------------------------------------------------------------------------------

result::Code AudioBuffer::SetMinDistance(float distance, uint32_t apply)
{
    if (primary_ || !(flags_ & caps::Ctrl3D))
        return result::SoundControlUnavailable;
    // Written as a negated comparison so that NaN is refused too. Infinity passes it and is caught
    // by Finite.
    if (!(distance > 0.0f) || !Finite(distance))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    pending3D_.minDistance = distance;
    pending3D_.dirty = true;
    // Apply3D sends the whole set, so values deferred by earlier calls go out together with this
    // one.
    if (apply == ApplyImmediate)
        Apply3D(pending3D_);
    return result::Ok;
}

result::Code AudioBuffer::SetMaxDistance(float distance, uint32_t apply)
{
    if (primary_ || !(flags_ & caps::Ctrl3D))
        return result::SoundControlUnavailable;
    if (!(distance > 0.0f) || !Finite(distance))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    // Not compared with the minimum here, so the two distances may be set in either order; Apply3D
    // settles a conflict.
    pending3D_.maxDistance = distance;
    pending3D_.dirty = true;
    if (apply == ApplyImmediate)
        Apply3D(pending3D_);
    return result::Ok;
}

result::Code AudioBuffer::SetPosition(float x, float y, float z, uint32_t apply)
{
    if (primary_ || !(flags_ & caps::Ctrl3D))
        return result::SoundControlUnavailable;
    if (!Finite(x) || !Finite(y) || !Finite(z))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept in the game's axes. The sign of z changes only on the way to OpenAL, in Apply3D.
    pending3D_.position = {x, y, z};
    pending3D_.dirty = true;
    if (apply == ApplyImmediate)
        Apply3D(pending3D_);
    return result::Ok;
}

result::Code AudioBuffer::SetVelocity(float x, float y, float z, uint32_t apply)
{
    if (primary_ || !(flags_ & caps::Ctrl3D))
        return result::SoundControlUnavailable;
    if (!Finite(x) || !Finite(y) || !Finite(z))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    // Velocity moves nothing by itself: OpenAL uses it for the Doppler shift, and the position
    // still has to be set separately.
    pending3D_.velocity = {x, y, z};
    pending3D_.dirty = true;
    if (apply == ApplyImmediate)
        Apply3D(pending3D_);
    return result::Ok;
}

void AudioBuffer::Apply3D(const Pending3D& v)
{
    // The game's frame is left-handed with z forward; OpenAL looks down -z.
    alSourcef(source_, AL_REFERENCE_DISTANCE, v.minDistance);
    // The maximum is raised to the minimum when it is smaller: 50 and 20 are sent as 50 and 50.
    // The stored values stay as the owner gave them.
    alSourcef(source_, AL_MAX_DISTANCE, std::max(v.minDistance, v.maxDistance));
    alSource3f(source_, AL_POSITION, v.position.x, v.position.y, -v.position.z);
    alSource3f(source_, AL_VELOCITY, v.velocity.x, v.velocity.y, -v.velocity.z);
    pending3D_.dirty = false;
}

// The device calls this with its own mutex held, so the order is the device's mutex first, then
// the buffer's. Without a pending change nothing is sent.
void AudioBuffer::CommitDeferred()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending3D_.dirty)
        Apply3D(pending3D_);
}

void AudioBuffer::ApplyRolloff(float rolloff)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Other buffers keep the factor 0 they got at creation, so distance does not change their
    // level.
    if (flags_ & caps::Ctrl3D)
        alSourcef(source_, AL_ROLLOFF_FACTOR, rolloff);
}

// ---- position notification and the ring ----------------------------------------------------------

result::Code AudioBuffer::SetNotificationPositions(uint32_t count, const NotifyPosition* positions,
                                                   std::shared_ptr<EventSet> events)
{
    if (primary_ || !IsRing())
        return result::SoundControlUnavailable;
    if ((count > 0 && (!positions || !events)) || count > static_cast<uint32_t>(EventSet::MaxEvents))
        return result::InvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    // Pump and RingQueueAhead index segments_, fresh_ and segmentEvents_ together while the ring
    // plays, so the three are replaced only while it does not.
    if (playing_)
        return result::SoundInvalidCall;
    // All positions are checked before anything is changed, so a refused call leaves the old
    // segments and events in force.
    for (uint32_t i = 0; i < count; ++i)
        if (positions[i].offset >= size_ || positions[i].eventIndex >= static_cast<uint32_t>(events->Count()))
            return result::InvalidArg;
    RingFlush();
    // Offset 0 is a start even without a position there. SegmentOf depends on it to find a segment
    // for any offset.
    std::vector<uint32_t> starts = {0};
    for (uint32_t i = 0; i < count; ++i)
        starts.push_back(positions[i].offset - positions[i].offset % format_.blockAlign);
    std::sort(starts.begin(), starts.end());
    // Positions in the same frame share one segment. With blockAlign 4, positions 4001, 4000 and
    // 8000 give starts 0, 4000 and 8000, and the segment at 4000 signals two events.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    segments_ = starts;
    fresh_.assign(segments_.size(), false);
    segmentEvents_.assign(segments_.size(), {});
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t start = positions[i].offset - positions[i].offset % format_.blockAlign;
        segmentEvents_[SegmentOf(start)].push_back(static_cast<int>(positions[i].eventIndex));
    }
    events_ = std::move(events);
    return result::Ok;
}

size_t AudioBuffer::SegmentOf(uint32_t offset) const
{
    // Finds the first start beyond offset and steps back one. With starts 0, 4000 and 8000, offset
    // 5000 finds 8000 at index 2 and gives 1. The start at 0 keeps the subtraction from going
    // below zero.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), offset);
    return static_cast<size_t>(it - segments_.begin()) - 1;
}

uint32_t AudioBuffer::SegmentEnd(size_t segment) const
{
    return segment + 1 < segments_.size() ? segments_[segment + 1] : size_;
}

void AudioBuffer::SignalSegment(size_t segment)
{
    // Until positions have been set there is no event set and nothing to signal. A segment without
    // a position has an empty list.
    if (!events_ || segment >= segmentEvents_.size())
        return;
    for (int e : segmentEvents_[segment])
        events_->Signal(e);
}

void AudioBuffer::RingFlush()
{
    // Stopping turns all queued buffers into processed ones, and OpenAL unqueues no others. They
    // come off in the order they went on, as queued_ keeps it.
    alSourceStop(source_);
    for (const Queued& q : queued_) {
        ALuint b = q.alBuffer;
        alSourceUnqueueBuffers(source_, 1, &b);
        freeAlBuffers_.push_back(q.alBuffer);
    }
    queued_.clear();
    alSourcei(source_, AL_BUFFER, 0);
}

void AudioBuffer::RingQueueAhead()
{
    // One segment fewer than the ring has, so the owner has one to rewrite: 4 segments give 3 and
    // 20 give 8. The lower limit of 2 makes a ring with one segment queue it twice when looping.
    const size_t most = std::max(QueueAhead, std::min(MaxQueued, segments_.size() - 1));
    while (queued_.size() < most) {
        // The end of the ring is handled when the next segment is wanted, so a one-shot play just
        // stops adding and lets the queue run out.
        if (nextOffset_ >= size_) {
            if (!looping_)
                return;
            nextOffset_ = 0;
        }
        size_t seg = SegmentOf(nextOffset_);
        // It returns rather than looking further on, because segments have to play in ring order.
        if (queued_.size() >= QueueAhead && !fresh_[seg])
            return;
        fresh_[seg] = false;
        uint32_t end = SegmentEnd(seg);
        // Less than a full segment when play began in the middle of one.
        uint32_t bytes = end - nextOffset_;
        ALuint b = 0;
        if (!freeAlBuffers_.empty()) {
            b = freeAlBuffers_.back();
            freeAlBuffers_.pop_back();
        } else {
            // Clears any earlier error, so that the check below speaks of alGenBuffers alone. A
            // buffer is generated only when none is free, so their number does not exceed the
            // longest queue so far.
            alGetError();
            alGenBuffers(1, &b);
            if (alGetError() != AL_NO_ERROR)
                return;
            allAlBuffers_.push_back(b);
        }
        AlUpload(b, nextOffset_, bytes);
        alSourceQueueBuffers(source_, 1, &b);
        queued_.push_back({nextOffset_, bytes, b});
        nextOffset_ = end;
    }
}

// Expects an empty queue, as after RingFlush, because what it adds goes behind whatever is there.
void AudioBuffer::RingStart(uint32_t offset)
{
    nextOffset_ = offset;
    RingQueueAhead();
    if (queued_.empty())
        return;
    alSourcePlay(source_);
    // Starting inside a segment means its notification position is already behind the cursor, so
    // no event is signalled.
    if (offset == segments_[SegmentOf(offset)])
        SignalSegment(SegmentOf(offset));
}

uint32_t AudioBuffer::RingCursor()
{
    if (queued_.empty())
        return pendingCursor_;
    // The offset counts from the first buffer still on the source, played ones included. With 4000
    // bytes queued from 8000 and then 4000 from 0, offset 5000 passes the first entry and gives
    // 1000.
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    uint32_t off = FromAlOffset(offset);
    for (const Queued& q : queued_) {
        if (off < q.bytes)
            return q.start + off;
        off -= q.bytes;
    }
    // The offset is past all that is queued, so the cursor stands at the next byte to queue, taken
    // back to 0 at the end of the ring.
    return nextOffset_ % size_;
}

void AudioBuffer::Pump()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_)
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // A source that stopped (it ran dry: the pump was late, or a one-shot play ended) has played
    // everything queued; what was queued must not play again.
    const bool stopped = state != AL_PLAYING;
    size_t done = stopped ? queued_.size() : static_cast<size_t>(std::max(processed, 0));
    // Played segments are taken off one at a time, so when several have ended since the last round
    // the event of each follower is still signalled, in play order.
    for (size_t i = 0; i < done && !queued_.empty(); ++i) {
        ALuint b = queued_.front().alBuffer;
        alSourceUnqueueBuffers(source_, 1, &b);
        freeAlBuffers_.push_back(queued_.front().alBuffer);
        queued_.pop_front();
        if (!queued_.empty()) {
            // The next queued segment has started playing.
            const Queued& front = queued_.front();
            if (front.start == segments_[SegmentOf(front.start)])
                SignalSegment(SegmentOf(front.start));
        }
    }
    // Refilled before the restart below, since a source without buffers would stop again at once.
    RingQueueAhead();
    if (!stopped)
        return;
    if (queued_.empty()) {
        // A buffer played once has reached its end.
        playing_ = false;
        pendingCursor_ = 0;
        return;
    }
    alSourcePlay(source_);
    // The loop emptied the whole queue in this case, so this front was queued just now and its
    // event has not been signalled yet.
    const Queued& front = queued_.front();
    if (front.start == segments_[SegmentOf(front.start)])
        SignalSegment(SegmentOf(front.start));
}

}  // namespace audio
