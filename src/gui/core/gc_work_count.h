#pragma once
// GcWorkCount: running counts of the steps whose number must grow no faster than what a page or
// container file holds (its components, a polygon's corners): the miter normals a polygon computes,
// the inside tests and the corners visited by its triangulation, the siblings a container looks at
// when a child joins or leaves it, the components a message is offered to or checked against, and the
// entries of radio groups a button joins or leaves. Tests and benchmarks read them to see that a step
// stays linear; the game never resets them.
#include <cstdint>

struct GcWorkCount {
    uint64_t NormalsComputed = 0;
    uint64_t InsideTests = 0;
    uint64_t TriangulationSteps = 0;
    uint64_t IndexBuilds = 0;
    uint64_t SiblingsScanned = 0;
    uint64_t InputSteps = 0;
    uint64_t RadioSteps = 0;

    // The counts of this thread (the old GUI runs on the main thread).
    static GcWorkCount& Get()
    {
        static thread_local GcWorkCount counts;
        return counts;
    }
};
