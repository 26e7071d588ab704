#pragma once
// GcReadBudget: the components one page file or one predefined container file may make while it is
// read. Copies multiply: a list box clones each column's component for every row (and that component
// may be a list box itself), a text box makes five rows for every multi-line cell, a container copies a
// predefined one that may copy others. Each file gets one budget, charged as its components are read,
// copied and laid out in rows; going past it is an input error at the place in the file that asked for
// it. The budget holds a list box at its largest (256 rows by 16 columns of single components), so
// mostly copies of copies go past it; the game's own pages stay far inside.
#include <cstdint>

#include "basic/files/in_file.h"

class GcReadBudget {
public:
    static constexpr int64_t MaxComponents = 1 << 13;

    // Begins the count of one file; the count of a file being read around it comes back at the end.
    GcReadBudget() : Outer(Current) { Current = this; }
    ~GcReadBudget() { Current = Outer; }
    GcReadBudget(const GcReadBudget&) = delete;
    GcReadBudget& operator=(const GcReadBudget&) = delete;

    // Charges count components that are about to be made; past the budget, the input error of the
    // file's current line. Outside the reading of a file (components made by code) nothing is counted.
    static void Charge(InFile* file, int64_t count)
    {
        if (!Current || count <= 0)
            return;
        Current->Count += count;
        if (Current->Count > MaxComponents)
            file->InputError("More than %d components in one page or container", int(MaxComponents));
    }

    // What the file being read has charged so far (0 outside a file).
    static int64_t Used() { return Current ? Current->Count : 0; }

private:
    // The budget of the file being read on this thread.
    static inline thread_local GcReadBudget* Current = nullptr;
    GcReadBudget* Outer = nullptr;
    int64_t Count = 0;
};
