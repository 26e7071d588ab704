#pragma once
// Range-for over the items of a PtrList: for (void* item : PtrItems{list}).
#include "basic/core/ptr_list.h"

struct PtrItems {
    const PtrList& List;

    struct Iterator {
        PtrNode* Node;
        void* operator*() const { return Node->Item; }
        Iterator& operator++()
        {
            Node = Node->Next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return Node != other.Node; }
    };
    Iterator begin() const { return {List.First}; }
    Iterator end() const { return {nullptr}; }
};
