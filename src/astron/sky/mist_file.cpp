// Reading a mist stream from its titled file.
#include "astron/sky/mist_file.h"

#include <vector>

#include "astron/sky/mist.h"
#include "basic/core/byte_reader.h"
#include "basic/files/out_file.h"

MistFileResult ReadMistFile(const char* name, const char* title, AMist& mist)
{
    OutFile file;
    if (!name || !*name || !file.OpenRead(name, title, {.ThroughPacks = true, .Scrambled = true}))
        return MistFileResult::Missing;
    // The stream is the rest of the file after the title.
    uint32_t left = file.Size > file.Position ? file.Size - file.Position : 0;
    std::vector<uint8_t> bytes(left);
    uint32_t got = left ? file.ReadBytes(bytes.data(), left) : 0;
    file.Close();
    ByteReader in(bytes.data(), got);
    return mist.Read(in) ? MistFileResult::Read : MistFileResult::Bad;
}
