/*
 * Keeps the book of live script objects: a process-wide registry links them in construction order
 * and maps their IDs back to pointers, so that a script value, a plain float, can also stand for
 * an object. A second shared table holds, per scope letter, the object that is current and the
 * stack behind it. Constructors enter an object in the registry, and the destructor takes it out
 * of guards, scopes and registry. While the loading flag is set new objects get no ID; they
 * receive one through SetId or, at the end, RenumberVarsIds. The rest covers selections, timers
 * that survive their own events, and the variables of ScriptArgs.
 */
#include "script/core/script_object.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "basic/core/text.h"
#include "basic/math/random.h"
#include "script/core/id_table.h"
#include "script/core/script.h"
#include "script/core/script_timer.h"

// ---- the register --------------------------------------------------------------------------------

struct ScriptRegistry {
    cScriptObject* First = nullptr;  // every live object, in construction order
    cScriptObject* Last = nullptr;
    size_t Count = 0;
    IdTable<cScriptObject> Ids;
    uint32_t VarsCounter = 0;
    // The number search starts after this value, so a freed number is not reused until the numbers
    // wrap or the counter is reset.
    uint32_t ObjectCounter = 0;
    uint32_t ObjectNumberLimit = kObjectIdMask;  // the highest object number handed out
    // While set, Register draws no ID and SetId does its full work even for an unchanged ID.
    bool Loading = false;

    // The conditional picks the pointer to write: First for an empty list, else the tail's
    // NextObject. It must run before Last moves on to the new object.
    void Link(cScriptObject* o)
    {
        o->PrevObject = Last;
        o->NextObject = nullptr;
        (Last ? Last->NextObject : First) = o;
        Last = o;
        ++Count;
    }
    // The object must be linked. With both neighbours null it would be taken for the sole element,
    // and First and Last would be cleared.
    void Unlink(cScriptObject* o)
    {
        (o->PrevObject ? o->PrevObject->NextObject : First) = o->NextObject;
        (o->NextObject ? o->NextObject->PrevObject : Last) = o->PrevObject;
        o->PrevObject = o->NextObject = nullptr;
        --Count;
    }
    // Removes the map entry of id when it names this object (never another object's entry).
    void Forget(uint32_t id, const cScriptObject* o) { Ids.Forget(id, o); }
};

// A function-local static is built on first use, so an object constructed during static
// initialisation already finds a working registry.
static ScriptRegistry& Registry()
{
    static ScriptRegistry registry;
    return registry;
}

// ---- the scope table -----------------------------------------------------------------------------

namespace {
// Current is stored apart from the stack because the two can differ: P's Current is also written
// by pushes and pops of E, without any entry on P's own stack.
struct ScopeSlot {
    cScriptObject* Current = nullptr;
    std::vector<cScriptObject*> Stack;
};
ScopeSlot Scopes[kScopeCount];

// Searches from the top: removing A from A, B, A leaves A, B. An object that is not on the stack
// changes nothing.
void RemoveFromStack(std::vector<cScriptObject*>& stack, cScriptObject* object)
{
    // The innermost push of the object is the one to undo.
    for (size_t i = stack.size(); i-- > 0;)
        if (stack[i] == object) {
            stack.erase(stack.begin() + std::ptrdiff_t(i));
            return;
        }
}
}  // namespace

// Upper and lower case name the same scope. The cast matters because toupper is undefined for a
// negative char.
int32_t ScopeIndexOf(char letter)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'U': return ScopeU;
    case 'M': return ScopeM;
    case 'E': return ScopeE;
    case 'P': return ScopeP;
    case 'C': return ScopeC;
    case 'S': return ScopeS;
    case 'D': return ScopeD;
    case 'T': return ScopeT;
    case 'O': return ScopeO;
    default: return ScopeNone;
    }
}

// Pushing on E also makes the former top of E current in P, so P is read from the stack before the
// push. With A on E, pushing B gives E = B and P = A; a first push gives P = null.
void PushScope(cScriptObject* object, char letter)
{
    const int32_t index = ScopeIndexOf(letter);
    if (index == ScopeNone)
        return;
    ScopeSlot& slot = Scopes[index];
    if (index == ScopeE)
        Scopes[ScopeP].Current = slot.Stack.empty() ? nullptr : slot.Stack.back();
    slot.Stack.push_back(object);
    slot.Current = object;
}

// The object need not be on top, since its innermost entry is removed wherever it lies and Current
// is then taken from what remains.
void PopScope(cScriptObject* object, char letter)
{
    const int32_t index = ScopeIndexOf(letter);
    if (index == ScopeNone || index == ScopeU)
        return;
    ScopeSlot& slot = Scopes[index];
    RemoveFromStack(slot.Stack, object);
    slot.Current = slot.Stack.empty() ? nullptr : slot.Stack.back();
    // P is the entry below E's top. Popping C from A, B, C leaves E = B and P = A; popping B as
    // well leaves E = A and P = null.
    if (index == ScopeE)
        Scopes[ScopeP].Current = slot.Stack.size() >= 2 ? slot.Stack[slot.Stack.size() - 2] : nullptr;
}

cScriptObject* ScopeObject(int32_t index)
{
    if (index <= ScopeNone || index >= kScopeCount)
        return nullptr;
    return Scopes[index].Current;
}

// ---- construction and destruction ----------------------------------------------------------------

cScriptObject::cScriptObject() { Register(); }

// Only records the letter. The object becomes current in that scope when PushScope is called.
cScriptObject::cScriptObject(char scopeLetter)
{
    Letter[0] = scopeLetter;
    Letter[1] = 0;  // the letter reads as a one-character text
    Register();
}

namespace {
// VarsID numbers stay below the object IDs (0xF8000000 and up), which a network session hands out.
constexpr uint32_t LastVarsNumber = (kObjectIdBase - kVarsIdBase) - 1;

// The next free VarsID number after the counter; past the last one (a saved game may have raised the
// counter to it) the lowest free number.
uint32_t NextVarsNumber(ScriptRegistry& r)
{
    uint32_t n = r.VarsCounter + 1;
    if (n > LastVarsNumber)
        n = 1;
    // After a wrap, or after loaded IDs, the candidate may belong to a live object, so it is
    // looked up first. The loop ends only on a free number, so one must exist.
    while (r.Ids.Contains(n | kVarsIdBase))
        n = n >= LastVarsNumber ? 1 : n + 1;
    return n;
}
// The next free object number after the counter, wrapping at the limit. A number whose low 16 bits
// are 0 is never handed out: a network session names objects by those bits, and 0 names none.
uint32_t NextObjectNumber(ScriptRegistry& r)
{
    const uint32_t limit = r.ObjectNumberLimit;
    uint32_t n = r.ObjectCounter;
    // At most one full round is tried. With a limit above 0x10000 and the counter at 0xFFFF,
    // 0x10000 is skipped for its zero low bits and 0x10001 is tried next.
    for (uint32_t tries = 0; tries < limit; ++tries) {
        n = n >= limit ? 1 : n + 1;
        if ((n & 0xFFFFu) != 0 && !r.Ids.Contains(n | kObjectIdBase))
            return n;
    }
    return r.ObjectCounter + 1;  // every number is in use: the counter goes on past the limit
}
}  // namespace

void cScriptObject::Register()
{
    ScriptRegistry& r = Registry();
    r.Link(this);
    if (!r.Loading) {
        r.VarsCounter = NextVarsNumber(r);
        IdBits = r.VarsCounter | kVarsIdBase;
        r.Ids.Set(IdBits, this);
    }
}

cScriptObject::~cScriptObject()
{
    // Marks the whole chain, because nested calls on this object may each hold a guard and each
    // must learn that the object is gone.
    for (ObjectLifeGuard* g = Guards; g; g = g->Prev)
        g->Destroyed = true;
    if (Letter[0]) {
        ::PopScope(this, Letter[0]);
    }
    // A scope may still name the object (U is never popped, pushes without a letter): an object that
    // is gone must not stay current anywhere.
    for (ScopeSlot& slot : Scopes) {
        // Counting down lets the erase shift later entries without skipping any, which matters
        // when the object was pushed several times.
        for (size_t i = slot.Stack.size(); i-- > 0;)
            if (slot.Stack[i] == this)
                slot.Stack.erase(slot.Stack.begin() + std::ptrdiff_t(i));
        if (slot.Current == this)
            slot.Current = slot.Stack.empty() ? nullptr : slot.Stack.back();
    }
    if (Scopes[ScopeP].Current == this)
        Scopes[ScopeP].Current = nullptr;
    ScriptRegistry& r = Registry();
    if (IdBits)
        r.Forget(IdBits, this);
    if (AttachedScript)
        AttachedScript->Detach();
    DeleteTimersAndSelections();
    r.Unlink(this);
}

void cScriptObject::DeleteTimersAndSelections()
{
    TimerList.clear();
    SelectionList.clear();
}

// The guard is linked in, not copied, so it must stay alive until PopGuard or until the object is
// destroyed. Guards are popped in reverse order of pushing.
void cScriptObject::PushGuard(ObjectLifeGuard& guard)
{
    guard.Prev = Guards;
    Guards = &guard;
}

// A destroyed object's Guards field must not be written; the flag is read from the guard, which
// outlives the object.
void cScriptObject::PopGuard(ObjectLifeGuard& guard)
{
    if (!guard.Destroyed)
        Guards = guard.Prev;
}

// ---- base virtual operations ---------------------------------------------------------------------

void cScriptObject::SetVar(const char*, float) { }
bool cScriptObject::GetVar(const char*, float&) { return false; }
void cScriptObject::ClearVars() { }

// The text belongs to the attached script or to this object, so the pointer must not be kept
// beyond either of them.
const char* cScriptObject::Name() const
{
    if (AttachedScript)
        return AttachedScript->Name.c_str();
    if (Letter[0])
        return Letter;
    return "???";
}

std::string cScriptObject::Text() const { return std::string(TypeName()) + "/" + DisplayName(); }

cScriptObject* cScriptObject::AsTacticalObject()
{
    if (AsShip() || AsDevice() || AsFormation() || AsGate())
        return this;
    return nullptr;
}

// ---- IDs -----------------------------------------------------------------------------------------

float cScriptObject::IdValue(const cScriptObject* object) { return object ? ValueFromBits(object->IdBits) : 0.0f; }

cScriptObject* cScriptObject::FromValue(float value) { return FromId(ValueBits(value)); }

// Bit patterns up to kLastPlainBits are ordinary numbers and never reach the map. An object's
// destructor forgets its ID, so the ID of a destroyed object gives null unless it was assigned
// again.
cScriptObject* cScriptObject::FromId(uint32_t id)
{
    if (id <= kLastPlainBits)
        return nullptr;
    ScriptRegistry& r = Registry();
    return r.Ids.Find(id);
}

// Moves the object to a new ID: the old map entry goes first, then the new one is set. The counter
// is only ever raised here, so later draws start past IDs that were given explicitly.
void cScriptObject::SetId(uint32_t id, uint32_t counterValue, bool objectKind)
{
    ScriptRegistry& r = Registry();
    if (!r.Loading && id == IdBits)
        return;
    if (IdBits)
        r.Forget(IdBits, this);
    IdBits = id;
    r.Ids.Set(id, this);
    uint32_t& counter = objectKind ? r.ObjectCounter : r.VarsCounter;
    if (counter < counterValue)
        counter = counterValue;
}

// A zero n asks for a fresh number, but while loading n is taken as it stands. It must fit in
// kVarsIdMask, or its high bits would alter the ID's base.
void cScriptObject::AssignVarsId(uint32_t n)
{
    ScriptRegistry& r = Registry();
    if (!r.Loading && n == 0)
        n = NextVarsNumber(r);
    SetId(n | kVarsIdBase, n & kVarsIdMask, false);
}

void cScriptObject::AssignObjectId(uint32_t n)
{
    ScriptRegistry& r = Registry();
    const bool drawn = !r.Loading && n == 0;
    if (drawn)
        n = NextObjectNumber(r);
    SetId(n | kObjectIdBase, n & kObjectIdMask, true);
    // SetId alone would not do, as it never lowers a counter. With limit 5 and the counter at 5, a
    // draw that wraps to 1 would leave 5 standing; storing 1 makes the next search begin at 2.
    if (drawn)
        r.ObjectCounter = n;  // the next number is drawn after this one, also once the numbers wrapped
}

// Zero or a value above the mask selects the full range. IDs already given stay, and a counter
// above the new limit wraps to 1 on the next draw.
void cScriptObject::SetObjectNumberLimit(uint32_t limit)
{
    Registry().ObjectNumberLimit = limit == 0 || limit > kObjectIdMask ? kObjectIdMask : limit;
}

// No object's ID changes; both counters are set back to the highest number still in use, or to 0
// if there is none.
void cScriptObject::ResetIds()
{
    ScriptRegistry& r = Registry();
    r.VarsCounter = 0;
    r.ObjectCounter = 0;
    for (cScriptObject* o = r.First; o; o = o->NextObject) {
        if (!o->IdBits)
            continue;
        if (o->IdBits < kObjectIdBase)
            r.VarsCounter = std::max(r.VarsCounter, o->IdBits & kVarsIdMask);
        else
            r.ObjectCounter = std::max(r.ObjectCounter, o->IdBits & kObjectIdMask);
    }
}

// Strips the object IDs but assigns no new ones: until AssignObjectId or SetId is called, these
// objects cannot be found by ID. VarsIDs are kept.
void cScriptObject::RenumberIds()
{
    ScriptRegistry& r = Registry();
    r.ObjectCounter = 0;
    for (cScriptObject* o = r.First; o; o = o->NextObject)
        if (o->IdBits >= kObjectIdBase) {
            r.Forget(o->IdBits, o);
            o->IdBits = 0;
        }
}

// Takes every object whose ID is 0, including those RenumberIds cleared, so objects meant to carry
// an object ID must have it before this runs.
void cScriptObject::RenumberVarsIds()
{
    ScriptRegistry& r = Registry();
    for (cScriptObject* o = r.First; o; o = o->NextObject)
        if (!o->IdBits) {
            // Skip IDs that the file gave to other objects.
            const uint32_t n = NextVarsNumber(r);
            o->IdBits = n | kVarsIdBase;
            r.Ids.Set(o->IdBits, o);
            r.VarsCounter = n;
        }
}

// The objects stay linked and alive, only without IDs; the number limit and the loading flag are
// kept too.
void cScriptObject::ClearRegistry()
{
    ScriptRegistry& r = Registry();
    r.Ids.Clear();
    r.VarsCounter = 0;
    r.ObjectCounter = 0;
    for (cScriptObject* o = r.First; o; o = o->NextObject)
        o->IdBits = 0;
}

void cScriptObject::SetLoading(bool loading) { Registry().Loading = loading; }
bool cScriptObject::Loading() { return Registry().Loading; }
size_t cScriptObject::ObjectCount() { return Registry().Count; }

// A value whose bits are a live object's ID gives that object's text. Other values print with six
// significant digits, so 1234567 becomes 1.23457E+06.
std::string ValueToText(float value)
{
    if (cScriptObject* o = cScriptObject::FromValue(value))
        return o->Text();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%G", double(value));
    return buffer;
}

// ---- variables -----------------------------------------------------------------------------------

float cScriptObject::GetVal(const char* name)
{
    // The value is kept even when GetVar answers false (properties of universe entities).
    float v = 0.0f;
    GetVar(name, v);
    return v;
}

// ---- scopes --------------------------------------------------------------------------------------

void cScriptObject::PushScope()
{
    if (Letter[0])
        ::PushScope(this, Letter[0]);
}

void cScriptObject::PopScope()
{
    if (Letter[0])
        ::PopScope(this, Letter[0]);
}

// ---- selections ----------------------------------------------------------------------------------

bool cSelection::Add(uint32_t id, float weight)
{
    if (count >= kSelectionCapacity)
        return false;
    items[count++] = cSelectionItem{id, weight};
    return true;
}

cSelection* cScriptObject::FindSelection(int32_t number)
{
    for (auto& s : SelectionList)
        if (s->number == number)
            return s.get();
    return nullptr;
}

// Creates the selection when the number is new. The list owns it through a unique_ptr, so the
// returned pointer survives growth of the list but not DeleteSelection or the end of the object.
cSelection* cScriptObject::GetSelection(int32_t number)
{
    if (cSelection* s = FindSelection(number))
        return s;
    auto s = std::make_unique<cSelection>();
    s->number = number;
    SelectionList.push_back(std::move(s));
    return SelectionList.back().get();
}

void cScriptObject::DeleteSelection(int32_t number)
{
    for (size_t i = 0; i < SelectionList.size(); ++i)
        if (SelectionList[i]->number == number) {
            SelectionList.erase(SelectionList.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Numbers 3 and 7 give 8, and an empty list gives -999999. INT32_MAX is returned as it is, because
// adding 1 would overflow.
int32_t cScriptObject::NextSelectionNumber() const
{
    int32_t highest = -1000000;
    for (auto& s : SelectionList)
        highest = std::max(highest, s->number);
    return highest == INT32_MAX ? highest : highest + 1;
}

// Picks an item with a chance in proportion to its weight by cutting the range 0 to 1 into
// adjoining pieces. Weights 1 and 3 give 0 to 0.25 and 0.25 to 1, so a draw of 0.5 picks the
// second.
float RandomItem(const cSelection& selection)
{
    if (selection.count <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < selection.count; ++i)
        sum += selection.items[i].weight;
    const float r = float(Rand()) / 32768.0f;
    const float scale = 1.0f / sum;
    float c = 0.0f;
    for (int32_t i = 0; i < selection.count; ++i) {
        const float hi = c + selection.items[i].weight * scale;
        // The upper bound is excluded, so neighbouring pieces never both match and an item of
        // weight 0 has an empty piece.
        if (c <= r && r < hi)
            return ValueFromBits(selection.items[i].id);
        c = hi;
    }
    // Reached when no piece holds the draw, for example when all weights are 0 or rounding ends
    // the last piece just below 1.
    return 0.0f;
}

// ---- timers --------------------------------------------------------------------------------------

void cScriptObject::AddTimer(std::unique_ptr<ScriptTimer> timer) { TimerList.push_back(std::move(timer)); }

void cScriptObject::TickTimers(float elapsed)
{
    // Only the timers that exist now advance: a timer that an event starts during this tick (a "when"
    // re-arming itself) waits for the next tick instead of firing again at once.
    std::vector<ScriptTimer*> current;
    current.reserve(TimerList.size());
    for (auto& t : TimerList)
        current.push_back(t.get());
    ObjectLifeGuard guard;
    PushGuard(guard);
    for (ScriptTimer* t : current) {
        // The pointer is only compared until it is found in the list, since an earlier event may
        // have deleted the timer it names.
        auto at = std::find_if(TimerList.begin(), TimerList.end(), [t](auto& p) { return p.get() == t; });
        if (at == TimerList.end())
            continue;  // removed by an event of an earlier timer
        // Advance may run script events that change TimerList or destroy this object, so the
        // iterator above is not used after it and no member is read before the guard is checked.
        const bool remove = t->Advance(elapsed, this, AttachedScript);
        if (guard.Destroyed)
            return;  // the timer's event destroyed the holder (and its timers)
        if (!remove)
            continue;
        // The event may have added or removed timers: find this one again.
        at = std::find_if(TimerList.begin(), TimerList.end(), [t](auto& p) { return p.get() == t; });
        if (at != TimerList.end())
            TimerList.erase(at);
    }
    PopGuard(guard);
}

// A null name matches every timer. Timers are only marked, not erased, so an event may call this
// while TickTimers is walking the list. The result tells whether any timer matched.
bool cScriptObject::KillTimers(const char* name)
{
    bool any = false;
    for (auto& t : TimerList)
        if (!name || StrICmp(t->Name.c_str(), name) == 0) {
            t->Killed = true;
            any = true;
        }
    return any;
}

// ---- ScriptArgs ----------------------------------------------------------------------------------

size_t CaseInsensitiveHash::operator()(const std::string& s) const
{
    size_t h = 1469598103934665603ull;
    for (char c : s) {
        // Letters are hashed in lower case, as CaseInsensitiveEqual compares them. Keys that
        // compare equal must hash alike, or a lookup for "Speed" would miss "speed".
        h ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        h *= 1099511628211ull;
    }
    return h;
}

bool CaseInsensitiveEqual::operator()(const std::string& a, const std::string& b) const
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// When one text is the start of the other the shorter sorts first: "ab" comes before "ABC". Texts
// that differ only in case are equivalent, neither being less.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

namespace {
// One counter serves all ScriptArgs, so a generation number is never shared by two objects, even
// if one is built at the address of another.
uint64_t LastVarGeneration = 0;
}

// A second list beside the registry, holding only the ScriptArgs objects, also in construction
// order.
ScriptArgs* ScriptArgs::FirstArgs = nullptr;
ScriptArgs* ScriptArgs::LastArgs = nullptr;

ScriptArgs::ScriptArgs() { Link(); }
ScriptArgs::ScriptArgs(char scopeLetter) : cScriptObject(scopeLetter) { Link(); }

void ScriptArgs::Link()
{
    VarGeneration = ++LastVarGeneration;
    PrevArgs = LastArgs;
    (LastArgs ? LastArgs->NextArgs : FirstArgs) = this;
    LastArgs = this;
}

// Runs before the base destructor, so the object leaves this list while it is still in the
// registry.
ScriptArgs::~ScriptArgs()
{
    (PrevArgs ? PrevArgs->NextArgs : FirstArgs) = NextArgs;
    (NextArgs ? NextArgs->PrevArgs : LastArgs) = PrevArgs;
}

void ScriptArgs::SetVar(const char* name, float value)
{
    if (!name)
        return;
    // A lookup first: assigning an existing variable must not build a key string.
    thread_local std::string key;
    key.assign(name);
    auto it = Variables.find(key);
    if (it != Variables.end())
        it->second = value;
    else
        Variables.emplace(key, value);
}

bool ScriptArgs::GetVar(const char* name, float& value)
{
    if (!name)
        return false;
    // The key is kept per thread, so its buffer is reused and most lookups need no allocation.
    thread_local std::string key;
    key.assign(name);
    auto it = Variables.find(key);
    // A missing variable leaves value untouched, which is how GetVal comes to answer 0 for it.
    if (it == Variables.end())
        return false;
    value = it->second;
    return true;
}

void ScriptArgs::ClearVars()
{
    Variables.clear();
    VarGeneration = ++LastVarGeneration;  // every cached slot of this object is gone
}

// Gives direct access to the stored value, or null if there is no such variable. A kept pointer
// must be dropped once VarGeneration has changed.
float* ScriptArgs::FindSlot(const std::string& name)
{
    auto it = Variables.find(name);
    return it == Variables.end() ? nullptr : &it->second;
}

// An existing variable keeps its value; a new one starts at 0. Unlike FindSlot, this never returns
// null.
float* ScriptArgs::MakeSlot(const std::string& name) { return &Variables.try_emplace(name, 0.0f).first->second; }
