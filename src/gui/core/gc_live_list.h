#pragma once
// GcLiveList: whether a component is still in a page's or container's list while a message travels
// over a copy of it (a handler may take components out, or add others). As long as the list has not
// changed nothing is looked up; after a change the answer comes from a set of the list as it is then,
// made once for each change. So a message reaches n components in O(n), where finding each in the
// live list would take O(n^2).
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "gui/core/gc_work_count.h"

class GcComponent;

class GcLiveList {
public:
    // changes: the list owner's count of changes to the list, which Add and Remove raise.
    GcLiveList(const std::vector<GcComponent*>& live, const uint64_t& changes)
        : Live(live), Changes(changes), Start(changes)
    { }

    bool Contains(const GcComponent* component)
    {
        GcWorkCount& work = GcWorkCount::Get();
        ++work.InputSteps;
        if (Changes == Start)
            return true;
        if (!Built || BuiltAt != Changes) {
            Present.clear();
            Present.insert(Live.begin(), Live.end());
            work.InputSteps += Live.size();
            BuiltAt = Changes;
            Built = true;
        }
        return Present.count(component) != 0;
    }

private:
    const std::vector<GcComponent*>& Live;
    const uint64_t& Changes;
    const uint64_t Start;
    std::unordered_set<const GcComponent*> Present;
    uint64_t BuiltAt = 0;
    bool Built = false;
};
