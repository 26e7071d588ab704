#pragma once
// cScriptObject: the base of every object a script can see (universe entities, tactical ships and
// devices, formations, gates, script machines, event argument sets, typed values). It carries the
// object's script ID, an optional scope letter, the attached script, named timers and numbered
// selection lists. It keeps no named variables of its own: ScriptArgs and the universe and tactical
// classes give it variables through SetVar / GetVar.
//
// The global register maps script IDs back to live objects (FromValue / FromId); the scope table holds,
// for each scope letter (U global variables, M movie, E event arguments, P enclosing event arguments,
// C caller of a member access, S selection item, O tactical ship; D and T are never set), the current
// object and a stack of pushed ones.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/math/vector.h"
#include "script/core/script_value.h"

class InFile;
class OutFile;
class cScript;
class cScriptMachine;
class ScriptArgs;
class ScriptTimer;
class VObject;
class UEntity;
class TShip;
class TDevice;
class TWeapon;
class TShield;
class TEngine;
class TFormation;
class TGate;

// A numbered list of up to 256 weighted object references.
inline constexpr int32_t kSelectionCapacity = 256;
struct cSelectionItem {
    uint32_t id;
    float weight;
};
struct cSelection {
    cSelectionItem items[kSelectionCapacity];
    int32_t number = 0;
    int32_t count = 0;
    // Appends an item; false when the selection is full.
    bool Add(uint32_t id, float weight);
};

// Scope indexes of the scope table (letters are case-insensitive; any other character is 0).
enum ScopeIndex : int32_t {
    ScopeNone = 0,
    ScopeU = 1,
    ScopeM = 2,
    ScopeE = 3,
    ScopeP = 4,
    ScopeC = 5,
    ScopeS = 6,
    ScopeD = 7,
    ScopeT = 8,
    ScopeO = 9,
    kScopeCount = 10,
};
int32_t ScopeIndexOf(char letter);

// Set by an object's destructor while a caller runs code that may destroy it (a timer's event, a
// machine's tick): the caller then stops touching the object.
struct ObjectLifeGuard {
    bool Destroyed = false;
    ObjectLifeGuard* Prev = nullptr;
};

class cScriptObject {
public:
    cScriptObject();
    explicit cScriptObject(char scopeLetter);
    virtual ~cScriptObject();
    cScriptObject(const cScriptObject&) = delete;
    cScriptObject& operator=(const cScriptObject&) = delete;

    // ---- virtual operations ------------------------------------------------------------------------
    virtual void SetVar(const char* name, float value);
    virtual bool GetVar(const char* name, float& value);
    virtual void ClearVars();
    // The object's save-state lines (VarsID, timers, selections) at the given indent.
    virtual void Write(OutFile& out, const char* indent);
    // Reads them back, entered after the owner has read the block's keyword; stops at "END".
    virtual void Read(InFile& in);
    virtual const char* TypeName() const { return "vars"; }
    // The attached script's name, else the scope letter as a text, else "???".
    virtual const char* Name() const;
    virtual const char* DisplayName() const { return Name(); }
    // The printable form: "type/display name" for plain objects; typed values print their content.
    virtual std::string Text() const;
    virtual VObject* AsValue() { return nullptr; }
    virtual float Query(float, float) { return 0.0f; }
    virtual int32_t EntityValue() const { return 0; }
    virtual UEntity* UniverseObject() { return nullptr; }
    // The object's universe entity when that entity's kind test accepts kind (302: the universe ship
    // of a tactical ship), else none. Defined by the universe, which owns the kind test.
    UEntity* GetPart(int32_t kind);
    virtual Vec3 Position() const { return Vec3{0.0f, 0.0f, 0.0f}; }
    virtual TShip* AsShip() { return nullptr; }
    virtual TDevice* AsDevice() { return nullptr; }
    virtual TWeapon* AsWeapon() { return nullptr; }
    virtual TShield* AsShield() { return nullptr; }
    virtual TEngine* AsEngine() { return nullptr; }
    virtual TFormation* AsFormation() { return nullptr; }
    virtual TGate* AsGate() { return nullptr; }
    virtual cScriptObject* AsTacticalObject();
    virtual cScriptMachine* AsMachine() { return nullptr; }

    // ---- IDs and the register ----------------------------------------------------------------------
    static float IdValue(const cScriptObject* object);
    static cScriptObject* FromValue(float value);
    static cScriptObject* FromId(uint32_t id);
    void AssignVarsId(uint32_t n);
    // An object ID: number n, or (0) the next free number after the last one drawn.
    void AssignObjectId(uint32_t n);
    // The highest object number drawn (0: the whole range). A network session names objects by the
    // low 16 bits of their numbers, so it keeps the numbers below 65,536: they wrap to the first free
    // one and never collide with a live object's.
    static void SetObjectNumberLimit(uint32_t limit);
    static void ResetIds();
    static void RenumberIds();
    static void RenumberVarsIds();
    static void ClearRegistry();
    static void SetLoading(bool loading);
    static bool Loading();
    static size_t ObjectCount();

    // ---- variables and casts -----------------------------------------------------------------------
    float GetVal(const char* name);
    // The object itself when it is a typed value of that type code.
    static VObject* Cast(cScriptObject* object, int32_t typeCode);
    // "\n<indent><keyword>\n", the object's lines one tab deeper, "<indent>END\n".
    void WriteBlock(OutFile& out, const char* indent, const char* keyword);

    // ---- scopes ------------------------------------------------------------------------------------
    void PushScope();
    void PopScope();
    char ScopeLetter() const { return Letter[0]; }

    // ---- selections ----------------------------------------------------------------------------------
    cSelection* GetSelection(int32_t number);
    cSelection* FindSelection(int32_t number);
    void DeleteSelection(int32_t number);
    int32_t NextSelectionNumber() const;
    std::vector<std::unique_ptr<cSelection>>& Selections() { return SelectionList; }

    // ---- timers ------------------------------------------------------------------------------------
    void TickTimers(float elapsed);
    // Marks every timer of that name (every timer for none) killed; true when any matched.
    bool KillTimers(const char* name);
    void AddTimer(std::unique_ptr<ScriptTimer> timer);
    std::vector<std::unique_ptr<ScriptTimer>>& Timers() { return TimerList; }
    void DeleteTimersAndSelections();

    uint32_t Id() const { return IdBits; }
    // Not 0 for an object whose variables live in a ScriptArgs map: the map's generation, new for every
    // object and after every ClearVars. The evaluator keeps a variable's slot beside its node while the
    // generation stays the same, so repeated reads skip the name lookup.
    uint64_t VarStamp() const { return VarGeneration; }
    cScript* Script() const { return AttachedScript; }

    // For cScript::Attach only.
    void SetAttachedScript(cScript* script) { AttachedScript = script; }
    // Destruction guards (see ObjectLifeGuard).
    void PushGuard(ObjectLifeGuard& guard);
    void PopGuard(ObjectLifeGuard& guard);

protected:
    uint64_t VarGeneration = 0;

private:
    void Register();
    void SetId(uint32_t id, uint32_t counterValue, bool objectKind);

    char Letter[3] = {0, 0, 0};
    uint32_t IdBits = 0;
    cScript* AttachedScript = nullptr;
    std::vector<std::unique_ptr<cSelection>> SelectionList;
    std::vector<std::unique_ptr<ScriptTimer>> TimerList;
    ObjectLifeGuard* Guards = nullptr;
    cScriptObject* PrevObject = nullptr;  // the list of all objects, in construction order
    cScriptObject* NextObject = nullptr;
    friend struct ScriptRegistry;
};

// The object reference of a value to text: a live object's Text, otherwise the float with "%G".
std::string ValueToText(float value);

// The scope table.
void PushScope(cScriptObject* object, char letter);
void PopScope(cScriptObject* object, char letter);
cScriptObject* ScopeObject(int32_t index);
// Pushes an object on a scope for the lifetime of the helper.
class ScopePush {
public:
    ScopePush(cScriptObject* object, char letter) : Object(object), Letter(letter) { PushScope(object, letter); }
    ~ScopePush() { PopScope(Object, Letter); }
    ScopePush(const ScopePush&) = delete;
    ScopePush& operator=(const ScopePush&) = delete;

private:
    cScriptObject* Object;
    char Letter;
};

// A weighted random item of the selection (0.0 when empty or when no item is hit).
float RandomItem(const cSelection& selection);

// Case-insensitive hashing and comparison of variable names.
struct CaseInsensitiveHash {
    size_t operator()(const std::string& s) const;
};
struct CaseInsensitiveEqual {
    bool operator()(const std::string& a, const std::string& b) const;
};
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A script object with its own named variables (names compared ignoring case). The argument set of
// events and timers, the global variables object (scope U) and the base of script machines. Every
// ScriptArgs is entered in a global list that the typed-value collection walks.
class ScriptArgs : public cScriptObject {
public:
    ScriptArgs();
    explicit ScriptArgs(char scopeLetter);
    ~ScriptArgs() override;

    // Final: the evaluator's slot cache relies on the map holding every variable.
    void SetVar(const char* name, float value) final;
    bool GetVar(const char* name, float& value) final;
    void ClearVars() final;
    void Write(OutFile& out, const char* indent) override;

    // The variable's slot (stable until ClearVars or destruction), or null when it does not exist.
    float* FindSlot(const std::string& name);
    // The variable's slot, made (with 0.0) when it does not exist.
    float* MakeSlot(const std::string& name);

    using VarMap = std::unordered_map<std::string, float, CaseInsensitiveHash, CaseInsensitiveEqual>;
    const VarMap& Vars() const { return Variables; }
    // Calls f(args) for every live ScriptArgs.
    template <class F> static void ForEach(F&& f)
    {
        for (ScriptArgs* a = FirstArgs; a; a = a->NextArgs)
            f(*a);
    }

private:
    void Link();
    VarMap Variables;
    ScriptArgs* PrevArgs = nullptr;
    ScriptArgs* NextArgs = nullptr;
    static ScriptArgs* FirstArgs;
    static ScriptArgs* LastArgs;
};
