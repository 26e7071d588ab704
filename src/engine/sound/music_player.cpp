/*
 * Plays one piece of music at a time from a table of entries and fades it out before the next
 * starts. Play notes the wanted id and begins the fade; Update counts it down and calls Start,
 * which opens and loops the new stream. Update must therefore keep running for a change to take
 * effect, and CurrentId names the old piece until then.
 */
#include "engine/sound/music_player.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/sound/sound_stream.h"
#include "basic/sound/wave_io.h"
#include "engine/sound/sound_entries.h"

MusicPlayer::MusicPlayer(WaveIO* wave) : Wave(wave)
{
    FadeTime = 2.0f;
    SetVolume(1.0f);
}

MusicPlayer::~MusicPlayer() { Stream.reset(); }

void MusicPlayer::ReadSection(InFile& file)
{
    const InBlock block(file, "MUSIC");
    char token[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind == TokenIdent && (strcasecmp(token, "MUSIC") == 0 || strcasecmp(token, "END") == 0))
            return;
        if (kind != TokenInt)
            file.InputError();
        const long id = std::strtol(token, nullptr, 10);
        if (id < 1 || id >= MusicEntryCount)
            file.InputError("Invalid music ID");
        MusicEntry& e = Table[id];
        // Valid ids start at 1, so an Id of 0 marks a free entry.
        if (e.Id)
            file.InputError("Music ID already defined");
        ReadMusicEntry(file, e);
        e.Id = int32_t(id);
    }
}

int32_t MusicPlayer::StreamVolume(float factor)
{
    // Factor 1 gives 0, 0.5 gives -3500 and 0 gives -7000. The bounds keep the cast to int32_t in
    // range, and the negated test sends NaN to -10000.
    const float v = 7000.0f * factor;
    if (!(v > -1e6f))
        return -10000;
    if (v > 1e6f)
        return 0;
    return -7000 + int32_t(v);
}

void MusicPlayer::SetVolume(float volume)
{
    Volume = volume;
    if (!Stream)
        return;
    const float level = CurrentId >= 1 && CurrentId < MusicEntryCount ? Table[CurrentId].Level : 0.0f;
    float x = volume * level;
    // With volume 1, level 0.8 and 0.5 of 2 seconds left, x is 0.2.
    if (FadeLeft > 0 && FadeLength > 0)
        x *= FadeLeft / FadeLength;
    Stream->SetVolume(StreamVolume(x));
}

void MusicPlayer::Play(int32_t id)
{
    if (!Wave)
        return;
    if (Paused) {
        if (Stream)
            Stream->PlayLoop();
        Paused = false;
    }
    if (id == CurrentId && FadeLeft <= 0)
        return;
    // During a fade just the target changes: the last request wins and the fade is not restarted.
    PendingId = id;
    if (FadeLeft > 0)
        return;
    // Without a fade time a fade would never end: the piece starts at once instead.
    if (!(FadeTime > 0)) {
        Start(id);
        return;
    }
    FadeLeft = FadeLength = FadeTime;
}

void MusicPlayer::Start(int32_t id)
{
    if (!Wave)
        return;
    Stream.reset();
    FadeLeft = 0;
    Paused = false;
    CurrentId = PendingId = id;
    if (id < 1 || id >= MusicEntryCount || !Table[id].FileName[0])
        return;
    char path[MusicFolderSize + MusicFileNameSize];
    std::snprintf(path, sizeof path, "%s%s", Folder, Table[id].FileName);
    char soundPath[SoundPathSize];
    StrCopy(soundPath, Wave->SoundPath);
    // The path already holds the music folder, so SoundPath is blank during the open and restored
    // before the result is tested, on failure too.
    Wave->SoundPath[0] = 0;
    auto stream = std::make_unique<SoundStream>();
    const bool opened = stream->OpenStream(Wave, path, true, 0);
    StrCopy(Wave->SoundPath, soundPath);
    if (!opened)
        return;
    Stream = std::move(stream);
    Stream->SetLevelGroup(3);
    SetVolume(Volume);
    Stream->PlayLoop();
}

void MusicPlayer::Update(float dt)
{
    Updated = true;
    if (!Wave)
        return;
    if (Settings.Sound_Enabled == 0) {
        Stream.reset();
        // The short fade left here makes the first Update after sound is enabled again start
        // PendingId.
        FadeLeft = FadeLength = 0.01f;
        return;
    }
    if (FadeLeft > 0) {
        if (Stream) {
            FadeLeft -= dt;
            if (FadeLeft > 0) {
                SetVolume(Volume);
                return;
            }
        }
        Start(PendingId);
    }
}

void MusicPlayer::Pause()
{
    if (Paused)
        return;
    if (Stream)
        Stream->SoundBuffer::Stop();
    Paused = true;
}

void MusicPlayer::Resume()
{
    if (!Paused)
        return;
    if (Stream)
        Stream->PlayLoop();
    Paused = false;
}
