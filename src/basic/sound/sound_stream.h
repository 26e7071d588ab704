#pragma once
// SoundStream: a long sound (music) played from its file without decoding it whole. The buffer is a
// ring of 16 blocks, each with a notification position; the stream's own thread waits for the
// notifications and keeps the blocks filled four ahead of the block the play cursor has entered,
// reading the source (WAV or Ogg Vorbis) under the stream's lock.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "basic/sound/sound_buffer.h"
#include "basic/sound/sound_source.h"

class SoundStream : public SoundBuffer {
public:
    SoundStream() = default;
    ~SoundStream() override;  // stops the thread, frees the source, closes the buffer

    // Loop := loop; opens SoundPath + name as a new source and starts the stream on it with blocks of
    // 0.05 s. False when the file or the stream cannot be opened. The caller then plays it looping.
    bool OpenStream(WaveIO* waveIO, const char* name, bool loop, uint32_t flags);
    // As OpenStream, for a source the caller has opened (the stream takes it).
    bool OpenSource(WaveIO* waveIO, std::unique_ptr<SoundSource> source, bool loop, uint32_t flags);
    // Creates the ring (blocks of blockSize bytes, or seconds of the format when it is 0, in whole
    // sample frames), primes the first four blocks from the start of the source and starts the thread.
    bool Start(WaveIO* waveIO, const WaveFormat& format, float seconds, uint32_t flags, uint32_t blockSize);
    // Stops the buffer and ends the thread: a quit message, then a wait (logged when it takes longer
    // than 5 seconds) until the thread has really ended. The stream does not refill after it; an
    // owner that pauses a stream to play it on later stops only the buffer (SoundBuffer::Stop).
    void Stop();

    // Fills one block (BlockSize bytes, already silent) from the source; a looping stream restarts the
    // source at its end and goes on filling the same block.
    virtual void Fill(uint8_t* block);
    // Starts the source again from its beginning.
    virtual void Rewind();

    uint32_t BlockSize = 0;
    int32_t CurBlock = 0;  // the next block to fill, 0..15
    std::unique_ptr<SoundSource> Source;
    bool Loop = false;

    // Test access: fills the blocks for notification r as the thread does (inside the lock).
    void HandleNotification(int r);

    // Of the notifications signalled (bit i: block i), the one of the block the play cursor has
    // entered last: the nearest at or behind cursorBlock in ring order. After a stall several are
    // signalled at once; the older ones are stale, and handling them would refill blocks that are yet
    // to play. -1 when none is signalled.
    static int NewestNotification(uint32_t signalled, int cursorBlock);

private:
    void FillNext();
    void ThreadMain();

    std::mutex Lock;  // the stream's critical section
    std::thread Thread;
    std::mutex DoneMutex;
    std::condition_variable DoneChanged;
    bool ThreadDone = true;
    bool ThreadStarted = false;
};
