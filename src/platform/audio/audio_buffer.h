#pragma once
// One sound buffer of the output device: a block of PCM bytes with a play cursor, played once or
// looping, with volume, pan, frequency and 3-D controls as its creation flags allow. The primary
// buffer only sets the output format and hands out the listener.
//
// A buffer without position notification is one OpenAL buffer on one source. A buffer with position
// notification is a ring: its notification positions cut it into segments that are queued on the
// source in ring order, a few ahead of the play cursor, by the device's pump thread; when a segment
// starts playing, the event of its notification position is signalled. The owner rewrites the
// segments behind the cursor (Lock/Unlock) from its own thread, as with the original interface.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_types.h"
#include "platform/audio/event_set.h"
#include "platform/system/result_codes.h"

namespace audio {

class AudioDevice;
class AudioListener;

class AudioBuffer {
public:
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    uint32_t Flags() const { return flags_; }
    uint32_t Size() const { return size_; }
    const WaveFormat& Format() const { return format_; }

    // Primary buffer only.
    result::Code SetFormat(const WaveFormat& format);
    result::Code QueryListener(std::unique_ptr<AudioListener>& out);

    // Gives up to two pointers into the buffer for bytes offset..offset+bytes (wrapping at the end).
    result::Code Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                      uint32_t flags);
    // Ends a lock; the written bytes are what plays from then on.
    result::Code Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);

    result::Code Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    result::Code Stop();  // the cursor stays where it is
    result::Code SetCurrentPosition(uint32_t offset);
    result::Code GetCurrentPosition(uint32_t* play, uint32_t* write);
    result::Code GetStatus(uint32_t* status);

    result::Code SetVolume(int32_t volume);  // -10000..0
    result::Code GetVolume(int32_t* volume);
    result::Code SetPan(int32_t pan);  // -10000..10000, with caps::CtrlPan
    result::Code SetFrequency(uint32_t hz);  // 100..200000 or 0 (the format's rate), with caps::CtrlFrequency
    result::Code GetFrequency(uint32_t* hz);

    // 3-D controls (caps::Ctrl3D).
    result::Code SetMinDistance(float distance, uint32_t apply);
    result::Code SetMaxDistance(float distance, uint32_t apply);
    result::Code SetPosition(float x, float y, float z, uint32_t apply);
    result::Code SetVelocity(float x, float y, float z, uint32_t apply);

    // Position notification (caps::CtrlPositionNotify): positions with events of the given set. Only
    // while the buffer is stopped.
    result::Code SetNotificationPositions(uint32_t count, const NotifyPosition* positions,
                                          std::shared_ptr<EventSet> events);

private:
    friend class AudioDevice;
    AudioBuffer() = default;

    struct Queued {
        uint32_t start;  // offset of the first byte in the buffer
        uint32_t bytes;
        unsigned alBuffer;
    };
    struct Pending3D {
        float minDistance = 1.0f, maxDistance = 1e9f;
        Vector3 position{0, 0, 0}, velocity{0, 0, 0};
        bool dirty = false;
    };

    bool IsRing() const { return (flags_ & caps::CtrlPositionNotify) != 0; }
    int AlFormat() const;
    // A buffer with pan control (and no 3-D control) reaches OpenAL as stereo with the pan's channel
    // gains applied to its samples, each channel straight to its speaker: AlScale OpenAL bytes per
    // byte of the buffer.
    uint32_t AlScale() const { return panned_ && format_.channels == 1 ? 2u : 1u; }
    uint32_t FromAlOffset(int alOffset) const;
    int ToAlOffset(uint32_t offset) const;
    // Sends bytes of the buffer from offset to an OpenAL buffer (panned when the buffer pans).
    void AlUpload(unsigned alBuffer, uint32_t offset, uint32_t bytes);
    // The whole buffer as one OpenAL buffer (buffers without notification).
    void UploadStatic();
    // Ring buffers: the pump's step, called by the device's pump thread.
    void Pump();
    void RingStart(uint32_t offset);
    void RingFlush();
    void RingQueueAhead();
    size_t SegmentOf(uint32_t offset) const;
    uint32_t SegmentEnd(size_t segment) const;
    void SignalSegment(size_t segment);
    uint32_t RingCursor();
    void Apply3D(const Pending3D& values);
    void ApplyRolloff(float rolloff);
    void CommitDeferred();

    AudioDevice* device_ = nullptr;
    bool primary_ = false;
    uint32_t flags_ = 0;
    uint32_t size_ = 0;
    WaveFormat format_{};
    std::vector<uint8_t> data_;

    std::mutex mutex_;
    unsigned source_ = 0;  // OpenAL source
    unsigned alBuffer_ = 0;  // static buffers: the OpenAL buffer
    bool attached_ = false;  // static buffers: the source holds alBuffer_
    bool locked_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    bool panned_ = false;
    float panGain_[2] = {1.0f, 1.0f};  // left, right
    std::vector<uint8_t> panScratch_;
    uint32_t frequency_ = 0;  // 0: the format's own rate
    uint32_t pendingCursor_ = 0;  // where the next play starts while the source is not playing
    bool playing_ = false;  // ring: the owner asked it to play
    bool looping_ = false;
    Pending3D pending3D_;  // 3-D values; dirty until applied

    // Ring state.
    std::vector<uint32_t> segments_;  // segment starts, ascending, the first is 0
    std::vector<std::vector<int>> segmentEvents_;  // the events signalled as each segment starts
    std::vector<bool> fresh_;  // written since it was last queued
    std::shared_ptr<EventSet> events_;
    std::deque<Queued> queued_;  // segments on the source, in play order
    std::vector<unsigned> freeAlBuffers_;
    std::vector<unsigned> allAlBuffers_;
    uint32_t nextOffset_ = 0;  // the next byte to queue
};

}  // namespace audio
