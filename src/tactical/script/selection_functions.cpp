// The selection and list functions (see selection_functions.h). Every function works on the
// selections of the calling object; naming a selection creates it empty. While a condition or an
// expression is evaluated for an item, the item's object is the current object of scope S.
#include "tactical/script/selection_functions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/core/script_value.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

namespace {

// Stands in as the key of an item whose object is gone. In pickmax it cannot beat the equal
// starting value, and in maxlist it sorts behind higher keys.
constexpr float Lowest = -3.4028235e38f;
// Null until SetScriptScene is called. The ship and object lists below then come out empty, so a
// select call empties its selection and adds nothing.
TScene* RunningScene = nullptr;

// An integer argument; values beyond the 32-bit range (or not a number) count as 0.
int32_t IntArg(const cExprNode* node, cScriptObject* context)
{
    // The range is tested before the cast because converting an out-of-range float to an integer
    // is undefined in C++. The cut lies at 2.0e9, slightly inside the 32-bit limit, and fractions
    // are dropped toward zero: 2.9 gives 2, -2.9 gives -2 and 2.1e9 gives 0.
    const float v = EvalArg(node, context);
    return std::isfinite(v) && std::fabs(v) < 2.0e9f ? int32_t(v) : 0;
}

// Hands back the number as well as the pointer. A caller that evaluates something else afterwards
// should look the selection up again by that number instead of keeping the pointer. The result is
// null only without a calling object.
cSelection* SelectionArg(const cExprNode* call, int i, cScriptObject* context, int32_t& number)
{
    number = IntArg(call->Arg(i), context);
    return context ? context->GetSelection(number) : nullptr;
}

cScriptObject* Live(uint32_t id) { return cScriptObject::FromId(id); }

// An item stores the bits of the float with which scripts refer to the object, so ValueFromBits
// can turn a stored id back into a script value.
uint32_t SelectionIdBits(const cScriptObject* object) { return ValueBits(cScriptObject::IdValue(object)); }

// The value of an expression for one object in scope S.
float EvalFor(const cExprNode* node, cScriptObject* object, cScriptObject* context)
{
    ScopePush scope(object, 'S');
    return cExprNode::Evaluate(node, context);
}

// The selection may be deleted or replaced by the expressions run for its items: it is looked up
// again by number after each evaluation.
cSelection* Again(cScriptObject* context, int32_t number) { return context ? context->FindSelection(number) : nullptr; }

// Adding stops at 256 items: the call says so once in the log (its result stays as documented).
void NoteFull(const cExprNode* call, int32_t number, int32_t dropped)
{
    if (dropped > 0)
        RefuseCall(call, "selection %d is full (%d items): %d more not added", number, kSelectionCapacity, dropped);
}

// Removes in one step by moving the last item into the gap, so item order is not kept: removing
// index 1 from A, B, C, D leaves A, D, C. Index i must be below count. A loop that removes as it
// goes must run from the end down, so that the item moved in is one it has already visited.
void RemoveAt(cSelection& s, int32_t i)
{
    s.items[i] = s.items[s.count - 1];
    --s.count;
}

// Fills the selection from candidates for which the condition (evaluated later) is true.
float Fill(const cExprNode* call, cScriptObject* context, int32_t number, const std::vector<cScriptObject*>& candidates,
           const cExprNode* condition, bool exactlyOne = false)
{
    // Appends to what the selection holds; callers that want a fresh result set its count to 0
    // first. The context must not be null, which the callers check.
    int32_t dropped = 0;
    std::vector<uint32_t> ids;
    // Pointers are turned into ids before a condition runs, because a condition may destroy
    // objects further down the list. Each id is then looked up just before use, and those that are
    // gone are skipped.
    for (cScriptObject* o : candidates)
        ids.push_back(SelectionIdBits(o));
    for (uint32_t id : ids) {
        cScriptObject* o = Live(id);
        if (!o)
            continue;
        const float v = EvalFor(condition, o, context);
        // With exactlyOne a condition that yields 2 fails, while in the normal mode it passes like
        // other nonzero values.
        const bool pass = exactlyOne ? v == 1.0f : v != 0.0f;
        // The condition may have deleted the selection, so it is fetched again in the form that
        // creates it when absent. Items added before such a deletion are lost, and filling goes on
        // in the new one.
        cSelection* s = context->GetSelection(number);
        if (pass && s->count < kSelectionCapacity)
            s->Add(id, 1.0f);
        else if (pass)
            ++dropped;
    }
    NoteFull(call, number, dropped);
    // This is the whole count, including items held before the call, and not the number added.
    return float(context->GetSelection(number)->count);
}

// The ship's own "ship" property: a ship with an AI unit, an ordinary ship (not a wreck, an
// asteroid, a navigation point or a craft in flight) and not going down. A mission's tally of the
// ships still fighting counts these.
bool IsShipProperty(TShip* ship)
{
    float value = 0.0f;
    return ship->GetProperty(value, "ship") && value != 0.0f;
}

// Collects either the active ships with a nonzero CraftKind or those with the "ship" property. The
// pointers hold good only until a script expression runs, which is why Fill changes them to ids.
std::vector<cScriptObject*> SceneShips(bool boats)
{
    std::vector<cScriptObject*> out;
    if (TScene* scene = ScriptScene())
        for (TShip* t = scene->ActiveShips.First; t; t = t->ListNext)
            if (boats ? t->CraftKind != 0 : IsShipProperty(t))
                out.push_back(t);
    return out;
}

std::vector<cScriptObject*> SceneObjects()
{
    std::vector<cScriptObject*> out;
    if (TScene* scene = ScriptScene())
        for (void* o : PtrItems{scene->ScriptObjects})
            out.push_back(static_cast<cScriptObject*>(o));
    return out;
}

// Walks depth first, each parent ahead of its own children, and leaves out e itself. If e holds A
// and B, and A holds A1, the deep walk gives A, A1, B and the shallow one A, B. The order matters
// when the selection fills up, as later candidates are the ones dropped.
void CollectTree(UEntity* e, bool deep, std::vector<cScriptObject*>& out)
{
    for (UEntity* c = e->FirstChild(); c; c = c->NextSibling()) {
        out.push_back(c);
        if (deep)
            CollectTree(c, true, out);
    }
}

UEntity* RootArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(i), context));
    UEntity* e = o ? o->UniverseObject() : nullptr;
    // A value that leads to no universe object means the whole universe, unlike in FindR and
    // FindNR, where it means no candidates.
    return e ? e : TheUniverse;
}

// ---- filling ---------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnIsValid, "isValid", 1, ArgNumeric);
float FnIsValid::Call(const cExprNode* call, cScriptObject* context)
{
    return cScriptObject::FromValue(EvalArg(call->Arg(0), context)) ? 1.0f : 0.0f;
}

// "FindR" / "FindNR": appends the members of a universe object (at any depth / direct) whose
// condition is exactly 1, keeping what the selection holds.
float FindMembers(const cExprNode* call, cScriptObject* context, bool deep)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(1), context));
    UEntity* e = o ? o->UniverseObject() : nullptr;
    std::vector<cScriptObject*> members;
    // Without a universe object the list stays empty, and Fill just returns the count the
    // selection already had.
    if (e)
        CollectTree(e, deep, members);
    return Fill(call, context, number, members, call->Arg(2), true);
}
SCRIPT_FUNCTION(FnFindR, "FindR", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnFindR::Call(const cExprNode* call, cScriptObject* context) { return FindMembers(call, context, true); }
SCRIPT_FUNCTION(FnFindNR, "FindNR", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnFindNR::Call(const cExprNode* call, cScriptObject* context) { return FindMembers(call, context, false); }

float FillFrom(const cExprNode* call, cScriptObject* context, const std::vector<cScriptObject*>& candidates)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    // Emptied before the condition runs, so a condition that reads this same selection sees just
    // the items accepted so far.
    s->count = 0;
    return Fill(call, context, number, candidates, call->Arg(1));
}

SCRIPT_FUNCTION(FnSelect, "select", 2, ArgNumeric, ArgNumeric);
float FnSelect::Call(const cExprNode* call, cScriptObject* context) { return FillFrom(call, context, SceneObjects()); }

float SelectTree(const cExprNode* call, cScriptObject* context, bool deep)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    // The selection is emptied before the root argument is evaluated, so a root expression that
    // reads the same selection finds it empty. The pointer s is not used after that evaluation.
    s->count = 0;
    std::vector<cScriptObject*> candidates;
    if (UEntity* root = RootArg(call, 1, context)) {
        // The root itself is a candidate and comes first, whereas FindR and FindNR offer just its
        // members.
        candidates.push_back(root);
        CollectTree(root, deep, candidates);
    }
    return Fill(call, context, number, candidates, call->Arg(2));
}
SCRIPT_FUNCTION(FnUSelect, "uSelect", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnUSelect::Call(const cExprNode* call, cScriptObject* context) { return SelectTree(call, context, true); }
SCRIPT_FUNCTION(FnUSelectNR, "uSelectNR", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnUSelectNR::Call(const cExprNode* call, cScriptObject* context) { return SelectTree(call, context, false); }

SCRIPT_FUNCTION(FnSelectShips, "selectShips", 2, ArgNumeric, ArgNumeric);
float FnSelectShips::Call(const cExprNode* call, cScriptObject* context)
{
    return FillFrom(call, context, SceneShips(false));
}
SCRIPT_FUNCTION(FnSelectBoats, "selectBoats", 2, ArgNumeric, ArgNumeric);
float FnSelectBoats::Call(const cExprNode* call, cScriptObject* context)
{
    return FillFrom(call, context, SceneShips(true));
}

std::vector<cScriptObject*> DevicesOf(TShip* ship)
{
    std::vector<cScriptObject*> out;
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        out.push_back(d);
    return out;
}

SCRIPT_FUNCTION(FnSelectDevices, "selectDevices", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSelectDevices::Call(const cExprNode* call, cScriptObject* context)
{
    // Only the number is read here, not the selection. When the second argument names no ship the
    // call returns 0 and leaves the selection as it was, while GetDevices empties it in that case.
    const int32_t number = IntArg(call->Arg(0), context);
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(1), context));
    TShip* ship = o ? o->AsShip() : nullptr;
    if (!ship || !context)
        return 0.0f;
    context->GetSelection(number)->count = 0;
    return Fill(call, context, number, DevicesOf(ship), call->Arg(2));
}

// ---- working on items --------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnDeselect, "deselect", 2, ArgNumeric, ArgNumeric);
float FnDeselect::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    // Runs from the end down because RemoveAt fills the gap with the last item. With A, B, C where
    // B passes, C is tested first, then B is replaced by C, and A comes last; C is not tested
    // twice.
    for (int32_t i = s->count - 1; i >= 0; --i) {
        s = Again(context, number);
        if (!s)
            return 0.0f;
        // The condition may have shortened the list, so indexes now past its end are passed over
        // until i is back within range.
        if (i >= s->count)
            continue;
        cScriptObject* o = Live(s->items[i].id);
        // An item whose object is gone is neither tested nor removed, and it still counts in the
        // result.
        if (!o)
            continue;
        const uint32_t id = s->items[i].id;
        const bool pass = EvalFor(call->Arg(1), o, context) != 0.0f;
        s = Again(context, number);
        if (!s)
            return 0.0f;
        // The condition may have rearranged the items, so the slot is cleared only if it still
        // holds the id that was tested.
        if (pass && i < s->count && s->items[i].id == id)
            RemoveAt(*s, i);
    }
    s = Again(context, number);
    return s ? float(s->count) : 0.0f;
}

// "deleteselect", "clearselect" and "empty": one function under three names.
float DeleteSel(const cExprNode* call, cScriptObject* context)
{
    // The selection is deleted, not just set to count 0, so a lookup through Again finds nothing
    // under this number until a function names it anew. An execlist running over it stops at its
    // next step.
    if (context)
        context->DeleteSelection(IntArg(call->Arg(0), context));
    return 1.0f;
}
SCRIPT_FUNCTION(FnDeleteSelect, "deleteselect", 1, ArgNumeric);
float FnDeleteSelect::Call(const cExprNode* call, cScriptObject* context) { return DeleteSel(call, context); }
SCRIPT_FUNCTION(FnClearSelect, "clearselect", 1, ArgNumeric);
float FnClearSelect::Call(const cExprNode* call, cScriptObject* context) { return DeleteSel(call, context); }
SCRIPT_FUNCTION(FnEmpty, "empty", 1, ArgNumeric);
float FnEmpty::Call(const cExprNode* call, cScriptObject* context) { return DeleteSel(call, context); }

SCRIPT_FUNCTION(FnGetFreeSel, "getfreesel", 0);
float FnGetFreeSel::Call(const cExprNode*, cScriptObject* context)
{
    return context ? float(context->NextSelectionNumber()) : -999999.0f;
}

SCRIPT_FUNCTION(FnDim, "dim", 2, ArgNumeric, ArgNumeric);
float FnDim::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    // A size below 0 becomes 0 and one above the capacity becomes the capacity, so 300 gives 256.
    const int32_t n = std::clamp(IntArg(call->Arg(1), context), 0, kSelectionCapacity);
    // Slots past the count may still hold ids of earlier items, since lowering the count does not
    // clear them. Growing from 3 to 5 therefore zeroes the ids in slots 3 and 4, while shrinking
    // leaves the old ids in place beyond the new count.
    for (int32_t i = s->count; i < n; ++i)
        s->items[i].id = 0;
    s->count = n;
    return 1.0f;
}

SCRIPT_FUNCTION(FnExecList, "execlist", 2, ArgNumeric, ArgNotLiteral);
float FnExecList::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // The selection and its count are read afresh for each step, as the expression may change
    // both. Items appended meanwhile get their turn, and the loop ends if the selection is
    // deleted.
    for (int32_t i = 0;; ++i) {
        cSelection* s = Again(context, number);
        if (!s || i >= s->count)
            break;
        if (cScriptObject* o = Live(s->items[i].id))
            EvalFor(call->Arg(1), o, context);
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnRemoveItem, "removeitem", 2, ArgNumeric, ArgNumeric);
float FnRemoveItem::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    const float value = EvalArg(call->Arg(1), context);
    // Evaluating the value may have deleted the selection. Nothing is then left to remove, which
    // counts as success.
    s = Again(context, number);
    if (!s)
        return 1.0f;
    // Removes every match, comparing stored values without looking up objects, so an item whose
    // object is gone can be removed too. Going down is needed for duplicates: with 7, 5, 7 and
    // value 7, an upward loop would move the last 7 into slot 0 and step past it.
    for (int32_t i = s->count - 1; i >= 0; --i)
        if (ValueFromBits(s->items[i].id) == value)
            RemoveAt(*s, i);
    return 1.0f;
}

SCRIPT_FUNCTION(FnRemoveFirst, "removefirst", 1, ArgNumeric);
float FnRemoveFirst::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s || s->count <= 0)
        return 0.0f;
    // The last item takes slot 0, so repeated calls do not follow the original order: A, B, C
    // becomes C, B, and the next call removes C.
    RemoveAt(*s, 0);
    return 1.0f;
}

SCRIPT_FUNCTION(FnAddItem, "additem", 2, ArgNumeric, ArgNumeric);
float FnAddItem::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // The value must name an existing object, or the call returns 0 and adds nothing. To store a
    // plain value use setn, which makes no such check.
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(1), context));
    cSelection* s = Again(context, number);
    if (!o || !s)
        return 0.0f;
    // Duplicates are found by comparing the objects themselves, not the stored bits. A repeated
    // object gives 0 and leaves the item and its weight unchanged.
    for (int32_t i = 0; i < s->count; ++i)
        if (Live(s->items[i].id) == o)
            return 0.0f;
    if (s->count < kSelectionCapacity)
        s->Add(SelectionIdBits(o), 1.0f);
    else
        NoteFull(call, number, 1);
    // A full selection also returns 1; the log is what shows that the item was left out.
    return 1.0f;
}

// Gives the first position that holds the value. Objects are not looked up, so an item whose
// object is gone is still found by its stored value.
int32_t IndexOf(const cSelection& s, float value)
{
    for (int32_t i = 0; i < s.count; ++i)
        if (ValueFromBits(s.items[i].id) == value)
            return i;
    return -1;
}

SCRIPT_FUNCTION(FnInSelection, "inselection", 2, ArgNumeric, ArgNumeric);
float FnInSelection::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // The value is evaluated before the selection is looked up again, so a selection deleted by
    // that expression gives 0 and no old pointer is read.
    const float value = EvalArg(call->Arg(1), context);
    cSelection* s = Again(context, number);
    return s && IndexOf(*s, value) >= 0 ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnIndexOf, "indexof", 2, ArgNumeric, ArgNumeric);
float FnIndexOf::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return -1.0f;
    const float value = EvalArg(call->Arg(1), context);
    cSelection* s = Again(context, number);
    return s ? float(IndexOf(*s, value)) : -1.0f;
}

// ---- picking -------------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnPick, "pick", 1, ArgNumeric);
float FnPick::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    return s ? RandomItem(*s) : 0.0f;
}

SCRIPT_FUNCTION(FnSelWeightMul, "selweightmul", 3, ArgNumeric, ArgNumeric, ArgAny);
float FnSelWeightMul::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // The factor is evaluated once, outside scope S, while the condition is evaluated anew for
    // each live item.
    const float factor = EvalArg(call->Arg(1), context);
    for (int32_t i = 0;; ++i) {
        cSelection* s = Again(context, number);
        if (!s || i >= s->count)
            break;
        const uint32_t id = s->items[i].id;
        cScriptObject* o = Live(id);
        if (!o || EvalFor(call->Arg(2), o, context) == 0.0f)
            continue;
        s = Again(context, number);
        // Weights start at 1 when an item is added and the factors of repeated calls multiply: two
        // calls with factor 2 leave 4. The id is compared first because the condition may have put
        // another item into this slot.
        if (s && i < s->count && s->items[i].id == id)
            s->items[i].weight *= factor;
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnPickFirst, "pickfirst", 1, ArgNumeric);
float FnPickFirst::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s || s->count <= 0)
        return 0.0f;
    // The stored id goes through Live, so the id of an object that is gone is not handed back as
    // it stands; getn does return the stored value unchanged.
    return cScriptObject::IdValue(Live(s->items[0].id));
}

SCRIPT_FUNCTION(FnPickN, "pickn", 2, ArgNumeric, ArgNumeric);
float FnPickN::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    const int32_t n = IntArg(call->Arg(1), context);
    cSelection* s = Again(context, number);
    if (!s)
        return 0.0f;
    if (n < 0 || n >= kSelectionCapacity)
        return RefuseCall(call, "item %d is outside 0..%d", n, kSelectionCapacity - 1);
    return cScriptObject::IdValue(Live(s->items[n].id));
}

SCRIPT_FUNCTION(FnPickMax, "pickmax", 2, ArgNumeric, ArgAny);
float FnPickMax::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // Only a strictly greater value replaces the best, so the first of equal maxima wins: values
    // 3, 7, 7 pick the second item.
    float best = Lowest;
    uint32_t bestId = 0;
    for (int32_t i = 0;; ++i) {
        cSelection* s = Again(context, number);
        if (!s || i >= s->count)
            break;
        const uint32_t id = s->items[i].id;
        cScriptObject* o = Live(id);
        const float v = o ? EvalFor(call->Arg(1), o, context) : Lowest;
        if (v > best) {
            best = v;
            bestId = o ? id : 0;
        }
    }
    // The winner is looked up once more, since expressions run for later items may have destroyed
    // it.
    return cScriptObject::IdValue(Live(bestId));
}

SCRIPT_FUNCTION(FnGetN, "getn", 2, ArgNumeric, ArgNumeric);
float FnGetN::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    const int32_t n = IntArg(call->Arg(1), context);
    cSelection* s = Again(context, number);
    if (!s)
        return 0.0f;
    // The index is checked against the capacity and not the count, so 0..255 are accepted whatever
    // the selection holds. A slot past the count returns whatever was last stored there.
    if (n < 0 || n >= kSelectionCapacity)
        return RefuseCall(call, "item %d is outside 0..%d", n, kSelectionCapacity - 1);
    return ValueFromBits(s->items[n].id);
}

SCRIPT_FUNCTION(FnSetN, "setn", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetN::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    const int32_t n = IntArg(call->Arg(1), context);
    const float value = EvalArg(call->Arg(2), context);
    cSelection* s = Again(context, number);
    // Stores the raw bits of the value, whether or not it names an object, and leaves the count
    // alone. For a slot past the end to be seen by functions that walk the list, dim must have
    // raised the count first, as dim zeroes the ids of the slots it adds.
    if (s && n >= 0 && n < kSelectionCapacity)
        s->items[n].id = ValueBits(value);
    else if (s)
        RefuseCall(call, "item %d is outside 0..%d: nothing stored", n, kSelectionCapacity - 1);
    // The value is returned even when the index was refused, so the result does not show whether
    // it was stored.
    return value;
}

// ---- combining ------------------------------------------------------------------------------------------

// The live objects of a selection, as IDs, in item order.
std::vector<uint32_t> LiveIds(cScriptObject* context, int32_t number)
{
    std::vector<uint32_t> ids;
    if (cSelection* s = Again(context, number))
        for (int32_t i = 0; i < s->count; ++i)
            if (Live(s->items[i].id))
                ids.push_back(s->items[i].id);
    return ids;
}

SCRIPT_FUNCTION(FnSubList, "sublist", 2, ArgNumeric, ArgNumeric);
float FnSubList::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t dst = 0, src = 0;
    if (!SelectionArg(call, 0, context, dst) || !SelectionArg(call, 1, context, src))
        return 0.0f;
    // Looked up only after both arguments have been evaluated and both selections exist. No script
    // expression runs from here on, so d can be kept through the loop.
    cSelection* d = Again(context, dst);
    // LiveIds returns a separate list, so a selection can be subtracted from itself while its
    // items are being removed.
    for (uint32_t id : LiveIds(context, src)) {
        cScriptObject* o = Live(id);
        for (int32_t i = 0; i < d->count; ++i)
            if (Live(d->items[i].id) == o) {
                // One match is removed for each source item: A, A minus a single A leaves one A.
                // The order of the remaining items may change, as RemoveAt moves the last one.
                RemoveAt(*d, i);
                break;
            }
    }
    return float(d->count);
}

SCRIPT_FUNCTION(FnAddList, "addlist", 2, ArgNumeric, ArgNumeric);
float FnAddList::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t dst = 0, src = 0;
    if (!SelectionArg(call, 0, context, dst) || !SelectionArg(call, 1, context, src))
        return 0.0f;
    cSelection* d = Again(context, dst);
    int32_t dropped = 0;
    for (uint32_t id : LiveIds(context, src)) {
        cScriptObject* o = Live(id);
        bool held = false;
        // Newly added items are searched too, so an object listed twice in the source goes in
        // once. Items already held keep their weights, and new ones start at 1.
        for (int32_t i = 0; i < d->count && !held; ++i)
            held = Live(d->items[i].id) == o;
        // With 255 items held and three new ones in the source, one is added, two are counted as
        // dropped, and the result is 256.
        if (!held && d->count < kSelectionCapacity)
            d->Add(id, 1.0f);
        else if (!held)
            ++dropped;
    }
    NoteFull(call, dst, dropped);
    return float(d->count);
}

SCRIPT_FUNCTION(FnCopy, "copy", 2, ArgNumeric, ArgNumeric);
float FnCopy::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t dst = 0, src = 0;
    if (!SelectionArg(call, 0, context, dst) || !SelectionArg(call, 1, context, src))
        return 0.0f;
    cSelection* d = Again(context, dst);
    cSelection* s = Again(context, src);
    // Copying a selection onto itself is skipped, because std::copy does not allow the destination
    // to start inside the source range.
    if (d != s) {
        // Takes the whole array as it stands: weights, items whose object is gone, and slots past
        // the count. This differs from copyif, which keeps live objects only and gives them weight
        // 1.
        std::copy(std::begin(s->items), std::end(s->items), std::begin(d->items));
        d->count = s->count;
    }
    return float(d->count);
}

SCRIPT_FUNCTION(FnCopyIf, "copyif", 3, ArgNumeric, ArgNumeric, ArgAny);
float FnCopyIf::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t dst = 0, src = 0;
    if (!SelectionArg(call, 0, context, dst) || !SelectionArg(call, 1, context, src))
        return 0.0f;
    // The source is read before the destination is emptied, so copying a selection into itself works.
    std::vector<uint32_t> ids = LiveIds(context, src);
    // Items are offered in reverse, so A, B, C arrive as C, B, A when all pass. This decides what
    // pickfirst returns from the copy.
    std::reverse(ids.begin(), ids.end());
    Again(context, dst)->count = 0;
    std::vector<cScriptObject*> candidates;
    // No expression runs between LiveIds and this loop, so each id still finds its object.
    for (uint32_t id : ids)
        candidates.push_back(Live(id));
    return Fill(call, context, dst, candidates, call->Arg(2));
}

SCRIPT_FUNCTION(FnMaxList, "maxlist", 3, ArgNumeric, ArgNumeric, ArgAny);
float FnMaxList::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    if (!s)
        return 0.0f;
    const int32_t n = IntArg(call->Arg(1), context);
    s = Again(context, number);
    if (!s)
        return 0.0f;
    // A selection that already fits is left untouched: the key is not evaluated, and order,
    // weights and items whose object is gone stay as they are.
    if (n >= s->count)
        return float(s->count);
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < s->count; ++i)
        ids.push_back(s->items[i].id);
    // Keys are worked out once per item before sorting, so the script expression does not run
    // inside the comparison. Objects that are gone get id 0, which the final loop skips.
    std::vector<std::pair<float, uint32_t>> keyed;
    for (uint32_t id : ids) {
        cScriptObject* o = Live(id);
        keyed.emplace_back(o ? EvalFor(call->Arg(2), o, context) : Lowest, o ? id : 0);
    }
    // Sorts from highest to lowest key, and equal keys keep their item order. With n = 2 and keys
    // A 1, B 5, C 3, the result is B, C.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Uses the lookup that creates the selection when absent, since a key expression may have
    // deleted it.
    s = context->GetSelection(number);
    s->count = 0;
    // Zero or a negative n leaves the selection empty. An object destroyed while later keys were
    // evaluated is dropped without being replaced by the next best, so fewer than n items may
    // remain. Those kept start again at weight 1.
    for (int32_t i = 0; i < n && i < int32_t(keyed.size()); ++i)
        if (keyed[size_t(i)].second && Live(keyed[size_t(i)].second))
            s->Add(keyed[size_t(i)].second, 1.0f);
    return float(s->count);
}

SCRIPT_FUNCTION(FnDump, "dump", 1, ArgNumeric);
float FnDump::Call(const cExprNode*, cScriptObject*) { return 1.0f; }

SCRIPT_FUNCTION(FnNumOf, "numof", 1, ArgNumeric);
float FnNumOf::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    if (!SelectionArg(call, 0, context, number))
        return 0.0f;
    // Counts items whose object still exists, while Allnumof returns the stored count: with A, a
    // destroyed object and B, this gives 2 and Allnumof 3.
    return float(LiveIds(context, number).size());
}

SCRIPT_FUNCTION(FnAllNumOf, "Allnumof", 1, ArgNumeric);
float FnAllNumOf::Call(const cExprNode* call, cScriptObject* context)
{
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 0, context, number);
    return s ? float(s->count) : 0.0f;
}

SCRIPT_FUNCTION(FnSelectEx, "selectex", 2, ArgAny, ArgAny);
float FnSelectEx::Call(const cExprNode* call, cScriptObject* context)
{
    if (!ScriptScene())
        return 0.0f;
    // The ids are gathered before the first expression runs, so objects created meanwhile are not
    // visited. No selection is involved, and the 256-item limit does not apply.
    std::vector<uint32_t> ids;
    for (cScriptObject* o : SceneObjects())
        ids.push_back(SelectionIdBits(o));
    int32_t ran = 0;
    for (uint32_t id : ids) {
        cScriptObject* o = Live(id);
        if (!o || EvalFor(call->Arg(0), o, context) == 0.0f)
            continue;
        // The condition itself may have destroyed the object, so it is looked up again before the
        // action runs. Only actions that were run are counted.
        if ((o = Live(id)) != nullptr) {
            EvalFor(call->Arg(1), o, context);
            ++ran;
        }
    }
    return float(ran);
}

SCRIPT_FUNCTION(FnGetDevices, "GetDevices", 2, ArgNumeric, ArgNumeric);
float FnGetDevices::Call(const cExprNode* call, cScriptObject* context)
{
    // The ship is evaluated before the selection is emptied, so it may be taken from the same
    // selection that receives the devices.
    cScriptObject* o = cScriptObject::FromValue(EvalArg(call->Arg(0), context));
    TShip* ship = o ? o->AsShip() : nullptr;
    int32_t number = 0;
    cSelection* s = SelectionArg(call, 1, context, number);
    if (!s)
        return 0.0f;
    // Emptied even when the first argument names no ship, so the script does not go on with
    // devices from an earlier call.
    s->count = 0;
    if (!ship)
        return 0.0f;
    int32_t dropped = 0;
    // No script expression runs in this loop, so the device list can be walked directly and s
    // stays usable throughout.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (s->count < kSelectionCapacity)
            s->Add(SelectionIdBits(d), 1.0f);
        else
            ++dropped;
    NoteFull(call, number, dropped);
    return float(s->count);
}

}  // namespace

TScene* ScriptScene() { return RunningScene; }
// Stores the pointer without taking ownership. It must be set to null before the scene is
// destroyed, because the functions above use a non-null pointer without further checks.
void SetScriptScene(TScene* scene) { RunningScene = scene; }

void RegisterSelectionFunctions()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so repeated calls return at once. A function added above needs
    // its own line in this list to be registered here.
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnIsValid);
    REGISTER_SCRIPT_FUNCTION(FnFindR);
    REGISTER_SCRIPT_FUNCTION(FnFindNR);
    REGISTER_SCRIPT_FUNCTION(FnSelect);
    REGISTER_SCRIPT_FUNCTION(FnUSelect);
    REGISTER_SCRIPT_FUNCTION(FnUSelectNR);
    REGISTER_SCRIPT_FUNCTION(FnSelectShips);
    REGISTER_SCRIPT_FUNCTION(FnSelectBoats);
    REGISTER_SCRIPT_FUNCTION(FnSelectDevices);
    REGISTER_SCRIPT_FUNCTION(FnDeselect);
    REGISTER_SCRIPT_FUNCTION(FnDeleteSelect);
    REGISTER_SCRIPT_FUNCTION(FnClearSelect);
    REGISTER_SCRIPT_FUNCTION(FnEmpty);
    REGISTER_SCRIPT_FUNCTION(FnGetFreeSel);
    REGISTER_SCRIPT_FUNCTION(FnDim);
    REGISTER_SCRIPT_FUNCTION(FnExecList);
    REGISTER_SCRIPT_FUNCTION(FnRemoveItem);
    REGISTER_SCRIPT_FUNCTION(FnRemoveFirst);
    REGISTER_SCRIPT_FUNCTION(FnAddItem);
    REGISTER_SCRIPT_FUNCTION(FnInSelection);
    REGISTER_SCRIPT_FUNCTION(FnIndexOf);
    REGISTER_SCRIPT_FUNCTION(FnPick);
    REGISTER_SCRIPT_FUNCTION(FnSelWeightMul);
    REGISTER_SCRIPT_FUNCTION(FnPickFirst);
    REGISTER_SCRIPT_FUNCTION(FnPickN);
    REGISTER_SCRIPT_FUNCTION(FnPickMax);
    REGISTER_SCRIPT_FUNCTION(FnGetN);
    REGISTER_SCRIPT_FUNCTION(FnSetN);
    REGISTER_SCRIPT_FUNCTION(FnSubList);
    REGISTER_SCRIPT_FUNCTION(FnAddList);
    REGISTER_SCRIPT_FUNCTION(FnCopy);
    REGISTER_SCRIPT_FUNCTION(FnCopyIf);
    REGISTER_SCRIPT_FUNCTION(FnMaxList);
    REGISTER_SCRIPT_FUNCTION(FnDump);
    REGISTER_SCRIPT_FUNCTION(FnNumOf);
    REGISTER_SCRIPT_FUNCTION(FnAllNumOf);
    REGISTER_SCRIPT_FUNCTION(FnSelectEx);
    REGISTER_SCRIPT_FUNCTION(FnGetDevices);
}
