#pragma once
// The entries of the engine files' sound sections, read after their ID: a sound group's count, a
// sound's group, flags and file, a music piece's level and file. The sound table and the music
// player read their own sections with these, and the engine files' dispatcher reads the same entries.
#include <cstdint>

class InFile;
struct MusicEntry;
struct SoundEntry;

int32_t ReadSoundGroupEntry(InFile& file);
void ReadSoundEntry(InFile& file, SoundEntry& entry);
void ReadMusicEntry(InFile& file, MusicEntry& entry);
