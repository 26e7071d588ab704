/*
 * Returns two folder paths fixed at compile time by build macros.
 */
#include "bench_paths.h"

namespace ulvax::bench {

const char* SourceDir() { return ULVAX_BENCH_SOURCE_DIR; }
const char* GeneratedDataDir() { return ULVAX_BENCH_GENERATED_DATA_DIR; }

}  // namespace ulvax::bench
