// ulvax-galaxygen OUTPUT: builds the galaxy map's model and writes it as a galaxy file at OUTPUT.
#include <cstdio>
#include <string>

#include "astron/sky/mist.h"
#include "astron/views/galaxy_model.h"
#include "galaxy_shape.h"
#include "tool_files.h"

// Checks the output path, builds the clouds in a local mist, then writes them out, stopping at the
// first failure; exit code 2 means wrong usage, 1 a failed step.
int main(int argc, char** argv)
{
    // The count includes the program's name, so 2 means exactly one argument.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-galaxygen OUTPUT\n");
        return 2;
    }
    std::string why;
    if (!toolfiles::CheckOutputFile(argv[1], why)) {
        std::fprintf(stderr, "ulvax-galaxygen: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    AMist mist;
    // The seed is fixed, so repeated runs build the same galaxy.
    if (!BuildGalaxyShape(mist, 20461u)) {
        std::fprintf(stderr, "ulvax-galaxygen: the galaxy's clouds cannot be built\n");
        return 1;
    }
    if (!WriteGalaxyFile(mist, argv[1])) {
        std::fprintf(stderr, "ulvax-galaxygen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
