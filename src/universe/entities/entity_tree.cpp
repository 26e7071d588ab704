// Searches and walks over the entity tree (see entity.h). Pre-order: the entity, then each child's
// whole subtree, children in list order.
#include "basic/core/text.h"
#include "universe/entities/entity.h"

// The tests take their argument as an untyped pointer: here the address of an int32_t kind,
// compared with the entity's exact kind code.
bool KindCodeIs(const UEntity& entity, const void* kind) { return entity.Kind == *static_cast<const int32_t*>(kind); }
// Takes the same argument as KindCodeIs, but asks IsKind, so a gate also passes for a location.
bool OfKind(const UEntity& entity, const void* kind) { return entity.IsKind(*static_cast<const int32_t*>(kind)); }
// Compares the name's key, not its localized text, and ignores case.
bool NameIs(const UEntity& entity, const void* name)
{
    return StrICmp(entity.EntityName.Key.c_str(), static_cast<const char*>(name)) == 0;
}
bool AnyEntity(const UEntity&, const void*) { return true; }

// Returns the first match in pre-order. includeSelf concerns only the entity the search starts at;
// the recursion passes true so that every descendant is tested.
UEntity* UEntity::FindInTree(EntityTest test, const void* data, bool includeSelf)
{
    if (includeSelf && test(*this, data))
        return this;
    for (UEntity* child = First; child; child = child->Next)
        if (UEntity* found = child->FindInTree(test, data, true))
            return found;
    return nullptr;
}

UEntity* UEntity::FindInChildren(EntityTest test, const void* data, bool includeSelf)
{
    if (includeSelf && test(*this, data))
        return this;
    for (UEntity* child = First; child; child = child->Next)
        if (test(*child, data))
            return child;
    return nullptr;
}

// The walk begins at the owner, so the entity itself is never the answer, even when its own kind
// matches.
UEntity* UEntity::FindAncestorByKindCode(int32_t kind) const
{
    for (UEntity* e = Owner; e; e = e->Owner)
        if (e->Kind == kind)
            return e;
    return nullptr;
}

UEntity* UEntity::FindAncestorOfKind(int32_t kind) const
{
    for (UEntity* e = Owner; e; e = e->Owner)
        if (e->IsKind(kind))
            return e;
    return nullptr;
}

// An entity does not count as its own ancestor, which is why the "Parent" keyword compares the new
// parent with the entity separately.
bool UEntity::HasAncestor(const UEntity* entity) const
{
    for (const UEntity* e = Owner; e; e = e->Owner)
        if (e == entity)
            return true;
    return false;
}

// Passing the address of the parameter is fine because the search ends before this method returns
// and keeps no pointer.
UEntity* UEntity::FindDescendantByKindCode(int32_t kind) { return FindInTree(KindCodeIs, &kind, false); }

UEntity* UEntity::FindDescendantOfKind(int32_t kind) { return FindInTree(OfKind, &kind, false); }

UEntity* UEntity::FindObjectByName(const char* name)
{
    // An empty name would equal the empty key of the first unnamed entity, so it finds nothing
    // instead.
    if (!name || !name[0])
        return nullptr;
    return FindInTree(NameIs, name, false);
}

// Matches are appended in pre-order and the list is not cleared, so several calls can gather into
// one list.
void UEntity::CollectMatching(EntityTest test, EntityList& list, const void* data, bool includeSelf)
{
    if (includeSelf && test(*this, data))
        list.push_back(this);
    for (UEntity* child = First; child; child = child->Next)
        child->CollectMatching(test, list, data, true);
}

void UEntity::CollectChildren(EntityTest test, EntityList& list, const void* data, bool includeSelf)
{
    if (includeSelf && test(*this, data))
        list.push_back(this);
    for (UEntity* child = First; child; child = child->Next)
        if (test(*child, data))
            list.push_back(child);
}

void UEntity::CollectDescendants(EntityList& list) { CollectMatching(AnyEntity, list, nullptr, false); }

void UEntity::CollectChildrenByKindCode(int32_t kind, EntityList& list)
{
    CollectChildren(KindCodeIs, list, &kind, false);
}

void UEntity::CollectDescendantsByKindCode(int32_t kind, EntityList& list)
{
    CollectMatching(KindCodeIs, list, &kind, false);
}

void UEntity::CollectChildrenOfKind(int32_t kind, EntityList& list) { CollectChildren(OfKind, list, &kind, false); }

void UEntity::CollectDescendantsOfKind(int32_t kind, EntityList& list) { CollectMatching(OfKind, list, &kind, false); }

// The parent is prepared before its children because a location's orbit is prepared against its
// parent's orientation. The first failure ends the walk, leaving the entities after it unprepared.
bool UEntity::PrepareTree()
{
    if (!Prepare())
        return false;
    for (UEntity* child = First; child; child = child->Next)
        if (!child->PrepareTree())
            return false;
    return true;
}

bool UEntity::CheckLoadedTree()
{
    if (!CheckLoaded())
        return false;
    for (UEntity* child = First; child; child = child->Next)
        if (!child->CheckLoadedTree())
            return false;
    return true;
}

void UEntity::UpdateTree()
{
    // The parent goes first: a child location adds its parent's absolute position to its own.
    Update();
    for (UEntity* child = First; child;) {
        // The next sibling is fetched before the update, so the loop goes on even if the child
        // leaves the list while it updates.
        UEntity* next = child->Next;
        child->UpdateTree();
        child = next;
    }
}

// For every entity of the list, in order, its direct children of the kind.
void CollectChildrenOfKind(const EntityList& list, int32_t kind, EntityList& out)
{
    // An entity listed twice gives its children twice. The output must be a different list from
    // the input, since appending could invalidate the running loop.
    for (UEntity* entity : list)
        entity->CollectChildrenOfKind(kind, out);
}
