#include "basic/sound/sound_stream.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/sound/wave_io.h"

namespace {
constexpr int PrimedBlocks = 4;  // blocks kept filled ahead of the cursor
constexpr uint32_t ThreadWaitMs = 5000;  // the refill thread's wait, and Stop's wait for it
}  // namespace

SoundStream::~SoundStream()
{
    Stop();
    if (Source)
        Source->Close();
    Source.reset();
    Close();
}

bool SoundStream::OpenStream(WaveIO* waveIO, const char* name, bool loop, uint32_t flags)
{
    if (!waveIO)
        return false;
    char path[SoundNameSize];
    std::snprintf(path, sizeof path, "%s%s", waveIO->SoundPath, name ? name : "");
    auto source = std::make_unique<SoundSource>();
    if (!source->Open(path))
        return false;
    return OpenSource(waveIO, std::move(source), loop, flags);
}

bool SoundStream::OpenSource(WaveIO* waveIO, std::unique_ptr<SoundSource> source, bool loop, uint32_t flags)
{
    Stop();
    Loop = loop;
    Source = std::move(source);
    if (!Source)
        return false;
    WaveFormat format = Source->Format;
    return Start(waveIO, format, 0.05f, flags, 0);
}

bool SoundStream::Start(WaveIO* waveIO, const WaveFormat& format, float seconds, uint32_t flags, uint32_t blockSize)
{
    Stop();
    if (!waveIO || !waveIO->DSound || format.BlockAlign == 0)
        return false;
    BlockSize = blockSize ? blockSize : static_cast<uint32_t>(format.AvgBytesPerSec * seconds);
    // Whole sample frames only: a decoder always completes the frame it has begun.
    BlockSize -= BlockSize % format.BlockAlign;
    if (BlockSize == 0)
        return false;
    if (!Create(waveIO, format, NWOBNOTIF * BlockSize,
                flags | audio::caps::CtrlPositionNotify | audio::caps::LocSoftware))
        return false;
    audio::NotifyPosition dsbpn[NWOBNOTIF];
    for (int i = 0; i < NWOBNOTIF; ++i)
        dsbpn[i] = {static_cast<uint32_t>(i) * BlockSize, static_cast<uint32_t>(i)};
    DXCHECK(DSBuffer->SetNotificationPositions(NWOBNOTIF, dsbpn, Events));

    DSBuffer->Stop();
    {
        std::lock_guard<std::mutex> lock(Lock);
        Rewind();
        CurBlock = 0;
        while (CurBlock != PrimedBlocks)
            FillNext();
        DSBuffer->SetCurrentPosition(0);
    }
    {
        std::lock_guard<std::mutex> lock(DoneMutex);
        ThreadDone = false;
        ThreadStarted = false;
    }
    Thread = std::thread([this] { ThreadMain(); });
    // The caller plays the stream right away: the thread must be there for the first notifications.
    std::unique_lock<std::mutex> lock(DoneMutex);
    DoneChanged.wait_for(lock, std::chrono::milliseconds(ThreadWaitMs), [this] { return ThreadStarted; });
    return true;
}

void SoundStream::Stop()
{
    if (DSBuffer)
        DSBuffer->Stop();
    if (!Thread.joinable())
        return;
    if (Events)
        Events->PostQuit();
    std::unique_lock<std::mutex> lock(DoneMutex);
    if (!DoneChanged.wait_for(lock, std::chrono::milliseconds(ThreadWaitMs), [this] { return ThreadDone; }))
        LogPrint("Sound stream '%s': the refill thread did not end within 5 seconds; waiting for it",
                 Source ? Source->Name : "");
    lock.unlock();
    // The thread still reads the source and the buffer: it must have ended before they are freed.
    Thread.join();
}

void SoundStream::FillNext()
{
    void* buffer = nullptr;
    void* ptr2 = nullptr;
    uint32_t len1 = 0, len2 = 0;
    DXCHECK(DSBuffer->Lock(static_cast<uint32_t>(CurBlock) * BlockSize, BlockSize, &buffer, &len1, &ptr2, &len2, 0));
    // Silence: 0 for 16-bit samples, 128 for unsigned 8-bit ones.
    std::memset(buffer, Format.BitsPerSample == 8 ? 0x80 : 0, BlockSize);
    CurBlock = (CurBlock + 1) % NWOBNOTIF;
    Fill(static_cast<uint8_t*>(buffer));
    DXCHECK(DSBuffer->Unlock(buffer, BlockSize, nullptr, 0));
}

void SoundStream::Fill(uint8_t* block)
{
    if (!Source)
        return;
    if (!Loop) {
        Source->Read(block, BlockSize);  // a short read leaves the rest silent
        return;
    }
    uint32_t done = 0;
    bool fresh = false;  // the source was just started again
    while (done < BlockSize) {
        uint32_t n = Source->Read(block + done, BlockSize - done);
        done += n;
        if (done >= BlockSize)
            break;
        // A source that delivers nothing right after a restart has no samples at all: leave silence
        // rather than restarting it for ever.
        if (fresh && n == 0)
            break;
        if (!Source->Parse())
            break;
        fresh = true;
    }
}

void SoundStream::Rewind()
{
    if (Source)
        Source->Parse();
}

void SoundStream::HandleNotification(int r)
{
    std::lock_guard<std::mutex> lock(Lock);
    while (CurBlock != (r + PrimedBlocks) % NWOBNOTIF)
        FillNext();
}

int SoundStream::NewestNotification(uint32_t signalled, int cursorBlock)
{
    for (int behind = 0; behind < NWOBNOTIF; ++behind) {
        const int r = ((cursorBlock - behind) % NWOBNOTIF + NWOBNOTIF) % NWOBNOTIF;
        if (signalled & (1u << r))
            return r;
    }
    return -1;
}

void SoundStream::ThreadMain()
{
    std::shared_ptr<audio::EventSet> events = Events;
    {
        std::lock_guard<std::mutex> lock(DoneMutex);
        ThreadStarted = true;
    }
    DoneChanged.notify_all();
    for (;;) {
        int r = events->Wait(ThreadWaitMs);
        if (r >= 0 && r < NWOBNOTIF) {
            // Every block entered since the last wait: only the newest counts.
            const uint32_t signalled = (1u << r) | events->TakeSignalled();
            if (signalled & (signalled - 1)) {
                uint32_t play = 0;
                if (DSBuffer && result::Succeeded(DSBuffer->GetCurrentPosition(&play, nullptr)) && BlockSize)
                    r = NewestNotification(signalled, int(play / BlockSize) % NWOBNOTIF);
            }
            HandleNotification(r);
            continue;
        }
        if (events->TakeMessages())
            break;
    }
    {
        std::lock_guard<std::mutex> lock(DoneMutex);
        ThreadDone = true;
    }
    DoneChanged.notify_all();
}
