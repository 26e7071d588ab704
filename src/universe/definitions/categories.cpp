// The interface categories (see categories.h).
#include "universe/definitions/categories.h"

#include <cstring>

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"

void Categories::Read(InFile& file)
{
    ReadKeywords(file, "CATEGORIES", [&](const char* k) {
        if (KeyIs(k, "Effect")) {
            EffectCategoryDef& effect = Effects[ReadRanged(file, 1, 3, "Invalid effect category")];
            // The distance from the start of the array is the index just read: &Effects[2] gives
            // 2.
            effect.Number = int32_t(&effect - Effects);
            file.ReadString(effect.Text, sizeof effect.Text);
        } else if (KeyIs(k, "Range")) {
            RangeCategory& range = Ranges[ReadRanged(file, 1, 5, "Invalid range")];
            range.Upper = file.ReadFloat();
            char token[TokenBufferSize];
            if (file.ScanToken(token, sizeof token) == TokenEnd)
                file.UnexpectedEnd();
            // Only a capital "F" sets the flag; any other token clears it, but one must be
            // present.
            range.Flag = std::strcmp(token, "F") == 0 ? 1 : 0;
            range.Key = file.ReadKey();
            file.ReadString(range.Text, sizeof range.Text);
        } else if (KeyIs(k, "Device")) {
            DeviceCategoryDef& device = Devices[ReadRanged(file, 1, 4, "Invalid device category")];
            device.Key = file.ReadKey();
            file.ReadString(device.Text, sizeof device.Text);
        } else {
            return false;
        }
        return true;
    });
    // Done after the whole section, as the ranges may come in any order. With upper bounds 10 and
    // 30, range 2 gets lower bound 10 and middle 20.
    for (int n = 1; n <= 5; ++n) {
        Ranges[n].Lower = n == 1 ? 0.0f : Ranges[n - 1].Upper;
        Ranges[n].Middle = (Ranges[n].Lower + Ranges[n].Upper) * 0.5f;
    }
}

int32_t Categories::RangeOf(float distance) const
{
    // Relies on upper bounds that rise with the number. With 10 and 30, a distance of 10 is still
    // range 1 and 10.5 is range 2.
    for (int32_t n = 1; n <= 5; ++n)
        if (!(Ranges[n].Upper < distance))
            return n;
    return 5;
}
