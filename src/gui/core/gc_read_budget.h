#pragma once
// GcReadBudget: what one page file or one predefined container file may make while it is read, in
// units of a plain component (GcComponent::Weight: a kind whose work grows with its settings weighs
// more, a polygon one more for each corner). Copies multiply: a list box clones each column's
// component for every row (and that component may be a list box itself), a text box makes five rows
// for every multi-line cell, a container copies a predefined one that may copy others. Each file gets
// one budget, charged as its components are read, copied and laid out in rows; going past it is an
// input error at the place in the file that asked for it. The budget holds a list box at its largest
// (256 rows by 16 columns of single components), so mostly copies of copies go past it; the game's own
// pages stay far inside.
//
// A budget may lie inside a whole one that every charge counts against too: the desktop reads all its
// container files at start within one, and the game state reads its mode pages within another
// (StartupUnits each), so that many files, each within its own budget, cannot together make the start
// take without bound.
#include <cstdint>

#include "basic/files/in_file.h"
#include "basic/files/input_whole.h"

class GcReadBudget {
public:
    static constexpr int64_t MaxComponents = 1 << 13;
    // What all the container files the desktop reads at start, or all the mode pages, may make together.
    static constexpr int64_t StartupUnits = 4 * MaxComponents;

    // A limit that several files read one after another share; what names them in error reports.
    struct Whole {
        explicit Whole(const char* what, int64_t limit = StartupUnits) : Units(limit), What(what) { }
        WholeMeasure Units;
        const char* What;
    };

    // While a WholeScope lives on a thread, the budgets begun there without a whole of their own lie
    // inside its whole (the pages the game state reads for its mode screens).
    class WholeScope {
    public:
        explicit WholeScope(Whole& whole) : Previous(DefaultWhole) { DefaultWhole = &whole; }
        ~WholeScope() { DefaultWhole = Previous; }
        WholeScope(const WholeScope&) = delete;
        WholeScope& operator=(const WholeScope&) = delete;

    private:
        Whole* Previous;
    };

    // Begins the count of one file; the count of a file being read around it comes back at the end.
    // The budget of a file read as part of a whole (a container file at start) names that whole.
    explicit GcReadBudget(Whole* whole = nullptr) : Outer(Current), Shared(whole ? whole : DefaultWhole)
    {
        Current = this;
    }
    ~GcReadBudget() { Current = Outer; }
    GcReadBudget(const GcReadBudget&) = delete;
    GcReadBudget& operator=(const GcReadBudget&) = delete;

    // Charges count units that are about to be made, to the file's budget and the whole it is part of;
    // past either, the input error of the file's current line (or, past the whole, of the loose file
    // that used the most of it: see WholeMeasure). Outside the reading of a file (components made by
    // code) nothing is counted.
    static void Charge(InFile* file, int64_t count)
    {
        if (!Current || count <= 0)
            return;
        Current->Count += count;
        if (Current->Count > MaxComponents)
            file->InputError("More than %d components in one page or container", int(MaxComponents));
        if (Whole* whole = Current->Shared)
            if (!whole->Units.Add(count, Current->Count, *file))
                whole->Units.Refuse(*file, "More than %d components in %s", int(whole->Units.Limit), whole->What);
    }

    // What the file being read has charged so far (0 outside a file).
    static int64_t Used() { return Current ? Current->Count : 0; }

private:
    // The budget of the file being read on this thread.
    static inline thread_local GcReadBudget* Current = nullptr;
    static inline thread_local Whole* DefaultWhole = nullptr;
    GcReadBudget* Outer = nullptr;
    Whole* Shared = nullptr;
    int64_t Count = 0;
};
