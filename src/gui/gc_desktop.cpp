#include "gui/gc_desktop.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"

bool GcDesktop::LoadDefaultColors()
{
    if (!PackChain)
        return false;
    std::unique_ptr<InFile> file(PackChain->OpenFile(DefaultColorsFile, nullptr, {.ReadWhole = true}));
    if (!file)
        return false;
    for (;;) {
        char token[TokenBufferSize];
        const int32_t kind = file->ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            break;
        if (kind != TokenInt)
            file->InputError("Not an integer");
        // More than three characters cannot be an index of the table (and must not overflow).
        const long index = std::strlen(token) > 3 ? -1 : std::strtol(token, nullptr, 10);
        if (index < 2 || index >= DefaultColorCount)
            file->InputError("Invalid color index");
        float colour[4];
        const bool bracketed = file->ReadToken("<", true);
        for (int i = 0; i < 4; ++i) {
            if (bracketed && i)
                file->ReadToken(",");
            colour[i] = file->ReadFloat();
        }
        if (bracketed)
            file->ReadToken(">");
        std::memcpy(DefaultColors[index], colour, sizeof colour);
    }
    return true;
}
