// Base hit-chance tables (see hit_chance_table.h).
#include "universe/definitions/hit_chance_table.h"

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"

// Fills the table from lines of target, range and percentage up to the first token that is not an
// integer, which must be the closing keyword; a pair given twice keeps the last value.
void HitChanceTable::Read(InFile& file)
{
    const InBlock block(file, "BASEHITCHANCE");
    while (NextIsInt(file)) {
        const int32_t target = ReadRanged(file, 1, TargetTypeCount - 1, "Invalid target type");
        const int32_t range = ReadRanged(file, 1, 5, "Invalid range");
        Chance[target][range] = ReadPercent(file);
    }
    char token[TokenBufferSize];
    if (file.ScanToken(token, sizeof token) != TokenIdent || !KeyIs(token, "BASEHITCHANCE"))
        file.InputError();
}
