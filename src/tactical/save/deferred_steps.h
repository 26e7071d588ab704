#pragma once
// The steps of a ship block's read that reach beyond the ship and its devices: the scene's table of
// ship letters, the AI units' numbering, a device switched off (with its effect and script event). A
// ship block read on a worker thread beside others (ship_block_runs.h) keeps them, and the reading
// thread does them afterwards in the file's order; read the usual way, they are done at once.
#include <functional>
#include <vector>

namespace tsave {

using DeferredStep = std::function<void()>;

// Does step now, or keeps it in the list of the DeferSteps that lives on this thread.
void DoOrDefer(DeferredStep step);

// While one lives on a thread, that thread's DoOrDefer keeps its steps in the list given.
class DeferSteps {
public:
    explicit DeferSteps(std::vector<DeferredStep>& into);
    ~DeferSteps();
    DeferSteps(const DeferSteps&) = delete;
    DeferSteps& operator=(const DeferSteps&) = delete;

private:
    std::vector<DeferredStep>* Previous;
};

}  // namespace tsave
