/*
 * Reads what follows an entry's ID, in file order, straight into the caller's record. The caller
 * checks the ID and, for a sound, sets it only after the read.
 */
#include "engine/sound/sound_entries.h"

#include <cctype>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"

int32_t ReadSoundGroupEntry(InFile& file) { return file.ReadInt(); }

void ReadSoundEntry(InFile& file, SoundEntry& entry)
{
    entry.GroupNumber = file.ReadInt();
    // Group 0 passes, but ReadGroups defines only 1 to 9, so a sound in it finds a count of 0 and
    // gets no instance.
    if (entry.GroupNumber < 0 || entry.GroupNumber >= SoundGroupCount)
        file.InputError("Invalid sound group");
    char flags[TokenBufferSize];
    if (file.ScanToken(flags, sizeof flags) == TokenEnd)
        file.UnexpectedEnd();
    // Flags are only ever set here, and letters without a meaning are skipped: "nl" sets N and L.
    for (const char* c = flags; *c; ++c) {
        switch (std::toupper(static_cast<unsigned char>(*c))) {
        case 'N': entry.N = true; break;
        case 'L': entry.L = true; break;
        case 'C': entry.C = true; break;
        case 'D': entry.D = true; break;
        case 'F': entry.F = true; break;
        default: break;
        }
    }
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    StrCopy(entry.FileName, name);
}

void ReadMusicEntry(InFile& file, MusicEntry& entry)
{
    entry.Level = file.ReadFloat();
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    StrCopy(entry.FileName, name);
}
