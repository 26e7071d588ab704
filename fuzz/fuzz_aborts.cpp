// Linked into every fuzz program: a fatal report (an input error that regressed into a fatal one, a
// failed assertion) aborts, so that libFuzzer reports it as a crash and keeps its input.
#include "basic/core/failure.h"

namespace {

struct FailuresAbort {
    FailuresAbort() { SetFailureAborts(true); }
} failuresAbort;

}  // namespace
