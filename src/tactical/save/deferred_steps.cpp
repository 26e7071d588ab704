/*
 * Runs steps at once or queues them, by a per-thread list pointer.
 */
#include "tactical/save/deferred_steps.h"

#include <utility>

namespace tsave {

namespace {
thread_local std::vector<DeferredStep>* Kept = nullptr;
}

void DoOrDefer(DeferredStep step)
{
    if (Kept)
        Kept->push_back(std::move(step));
    else
        step();
}

DeferSteps::DeferSteps(std::vector<DeferredStep>& into) : Previous(Kept) { Kept = &into; }

// Puts back the outer scope's list, so that scopes can nest.
DeferSteps::~DeferSteps() { Kept = Previous; }

}  // namespace tsave
