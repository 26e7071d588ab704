// Universe entities: construction, the tree links, kinds and the script-object operations (see
// entity.h).
#include "universe/entities/entity.h"

#include "basic/core/text.h"
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "universe/universe.h"

// Keeps universe entities in one tree of doubly linked siblings and gives scripts access to their
// kind, parent and name. SetParent and Unlink maintain the links and the parent's child count
// together, and destruction relies on them to take a subtree apart. The selection methods walk
// that tree and evaluate a script condition on each descendant.
UEntity::UEntity() = default;

UEntity::~UEntity()
{
    // The missions and the story let go of it (the universe itself has nothing to forget).
    if (TheUniverse && TheUniverse != this)
        TheUniverse->ForgetObject(this);
    Unlink();
    // Ends because each deleted child unlinks itself, which moves First on to the next one.
    while (First)
        delete First;  // each child's destructor unlinks it
}

void UEntity::Unlink()
{
    // An entity without a parent has no links to repair, so unlinking twice does no harm.
    // Otherwise a missing neighbour means the parent's First or Last has to change instead.
    if (!Owner)
        return;
    (Prev ? Prev->Next : Owner->First) = Next;
    (Next ? Next->Prev : Owner->Last) = Prev;
    --Owner->Count;
    Prev = Next = nullptr;
    Owner = nullptr;
}

bool UEntity::SetParent(UEntity* parent, uint32_t index)
{
    // Leaving the old parent first keeps both child counts right, and moving under the same parent
    // puts the entity last.
    Unlink();
    if (!parent)
        return true;
    Owner = parent;
    Prev = parent->Last;
    Next = nullptr;
    (parent->Last ? parent->Last->Next : parent->First) = this;
    parent->Last = this;
    ++parent->Count;
    Index = index;
    return true;
}

UEntity* cScriptObject::GetPart(int32_t kind)
{
    UEntity* entity = UniverseObject();
    return entity && entity->IsKind(kind) ? entity : nullptr;
}

bool UEntity::InitKind()
{
    Kind = KindEntity;
    FromSystem = (TheUniverse && TheUniverse->ReadingSystems) ? 1 : 0;
    return true;
}

void UEntity::SetVar(const char* name, float value)
{
    if (StrICmp(name, "name") != 0)
        return;
    // Script values carry objects as IDs, so the number is turned back into an object and ignored
    // unless that is a string.
    VObject* text = cScriptObject::Cast(cScriptObject::FromValue(value), VTypeString);
    if (!text)
        return;
    EntityName.SetKey(static_cast<VString*>(text)->Value.c_str());
}

bool UEntity::GetVar(const char* name, float& value)
{
    if (StrICmp(name, "utype") == 0) {
        value = float(Kind);
    } else if (StrICmp(name, "parent") == 0) {
        value = cScriptObject::IdValue(Owner);
    } else if (StrICmp(name, "name") == 0) {
        value = cScriptObject::IdValue(new VString(EntityName.Key.c_str()));
    }
    return false;
}

void UEntity::Notify(int32_t value)
{
    for (UEntity* child = First; child; child = child->Next)
        child->Notify(value);
}

namespace {

// Walks the proper descendants in pre-order and hands each to visit.
template <class Visit> void EachDescendant(UEntity& root, Visit&& visit)
{
    // The next sibling is read only after the child's subtree is done, so visit must not delete or
    // move the child.
    for (UEntity* child = root.FirstChild(); child; child = child->NextSibling()) {
        visit(*child);
        EachDescendant(*child, visit);
    }
}

// The condition with the entity as the current object of scope "S": exactly 1 accepts it.
bool Accepts(UEntity& entity, const cExprNode* condition, cScriptObject* context)
{
    ScopePush scope(&entity, 'S');
    return cExprNode::Evaluate(condition, context) == 1.0f;
}

}  // namespace

int32_t UEntity::SelectObjects(EntityList& list, const cExprNode* condition, cScriptObject* context)
{
    EachDescendant(*this, [&](UEntity& entity) {
        if (Accepts(entity, condition, context))
            list.push_back(&entity);
    });
    // Counts the whole list, including entries it held before the call.
    return int32_t(list.size());
}

int32_t UEntity::SelectIds(cSelection& selection, const cExprNode* condition, cScriptObject* context)
{
    EachDescendant(*this, [&](UEntity& entity) {
        // Once the selection is full, the condition is still evaluated for the remaining
        // descendants; only the adding stops.
        if (Accepts(entity, condition, context) && selection.count < kSelectionCapacity)
            selection.Add(entity.Id(), 1.0f);
    });
    return selection.count;
}

// ---- race entities -------------------------------------------------------------------------------------

bool URaceEntity::InitKind()
{
    UEntity::InitKind();
    Kind = KindRaceEntity;
    return true;
}

int32_t URaceEntity::RaceId() const { return Race ? Race->Id : -1; }

void URaceEntity::SetRace(int32_t id)
{
    if (id < 0) {
        Race = nullptr;
        return;
    }
    // An id without a defined race leaves the previous race in place.
    if (TheUniverse)
        if (URace* race = TheUniverse->Race(id))
            Race = race;
}

float UEntity::GetSecretProgress() const { return Secret ? Secret->Progress() : 1.0f; }
