// The save-state lines of script objects, ScriptArgs and timers: IDs, the bits of floats and object
// references are written as "0x%08X" so that they come back exactly, and the reader gives every object
// back its saved ID so that references stored in variables and selections find their objects again.
#include <algorithm>
#include <cstring>
#include <vector>

#include "basic/core/keywords.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/key_lines.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/core/script_io.h"
#include "script/core/script_object.h"
#include "script/core/script_timer.h"

void cScriptObject::WriteBlock(OutFile& out, const char* indent, const char* keyword)
{
    PrintBlockLine(out, indent, keyword);
    const std::string inner = Deeper(indent);
    Write(out, inner.c_str());
    PrintKeyLine(out, indent, "END");
}

void cScriptObject::Write(OutFile& out, const char* indent)
{
    PrintIdLine(out, indent, "VarsID", IdBits);
    for (auto& t : TimerList)
        t->Write(out, indent);
    for (auto& s : SelectionList) {
        out.Printf("\n%sSELECTION %d\n", indent, s->number);
        for (int32_t i = 0; i < s->count; ++i)
            out.Printf("%s\t0x%08X %s\n", indent, s->items[i].id, FloatText(s->items[i].weight).c_str());
        PrintKeyLine(out, indent, "END");
    }
}

void ScriptArgs::Write(OutFile& out, const char* indent)
{
    cScriptObject::Write(out, indent);
    std::vector<const std::pair<const std::string, float>*> vars;
    vars.reserve(Variables.size());
    for (auto& v : Variables)
        vars.push_back(&v);
    std::sort(vars.begin(), vars.end(), [](auto* a, auto* b) { return CaseInsensitiveLess()(a->first, b->first); });
    for (auto* v : vars) {
        out.Printf("%svar ", indent);
        WriteNameToken(out, v->first);
        out.Printf(" 0x%08X\n", ValueBits(v->second));
    }
}

namespace {
// Blocks of variables hold timers whose arguments hold blocks of variables: a saved game could nest
// them until the reader's stack runs out. Deeper than this is bad input.
constexpr int MaxNestedBlocks = 64;
thread_local int NestedBlocks = 0;
struct NestedBlock {
    explicit NestedBlock(InFile& in)
    {
        if (++NestedBlocks > MaxNestedBlocks) {
            NestedBlocks = 0;
            in.InputError("Blocks nested too deeply");
        }
    }
    ~NestedBlock()
    {
        if (NestedBlocks > 0)
            --NestedBlocks;
    }
};
}  // namespace

void cScriptObject::Read(InFile& in)
{
    const NestedBlock nested(in);
    const InBlock block(in);
    ClearVars();
    DeleteTimersAndSelections();
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word);
        if (IdentEquals(word, "end"))
            return;
        if (IdentEquals(word, "VarsID")) {
            const uint32_t id = static_cast<uint32_t>(in.ReadInt());
            // An ID of 0 names nothing: the object gets a fresh one after the load. An ID held by
            // another live object would leave two objects under one reference.
            if (id == 0)
                continue;
            if (id <= kLastPlainBits)
                in.InputError("Invalid script ID");
            cScriptObject* holder = FromId(id);
            if (holder && holder != this)
                in.InputError("Duplicate script ID");
            if (id >= kObjectIdBase)
                AssignObjectId(id);
            else
                AssignVarsId(id);
        } else if (IdentEquals(word, "TIMER")) {
            auto timer = std::make_unique<ScriptTimer>();
            timer->Read(in);
            TimerList.push_back(std::move(timer));
        } else if (IdentEquals(word, "SELECTION")) {
            auto s = std::make_unique<cSelection>();
            s->number = in.ReadInt();
            char token[TokenBufferSize];
            while (TakeTokenIf(in, TokenInt, token, sizeof token) == TokenInt) {
                const uint32_t id = static_cast<uint32_t>(std::strtoll(token, nullptr, 10));
                const float weight = in.ReadFloat();
                if (!s->Add(id, weight))
                    in.InputError("Selection holds more than 256 items");
            }
            in.ReadIdent(word, sizeof word);
            if (!IdentEquals(word, "END"))
                in.InputError("Selection without END");
            SelectionList.push_back(std::move(s));
        } else if (IdentEquals(word, "var")) {
            const std::string name = ReadNameToken(in);
            const uint32_t bits = static_cast<uint32_t>(in.ReadInt());
            SetVar(name.c_str(), ValueFromBits(bits));
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

// ---- timers --------------------------------------------------------------------------------------

ScriptTimer::ScriptTimer() = default;

ScriptTimer::ScriptTimer(const char* name, float time, std::unique_ptr<ScriptArgs> args)
    : Name(name ? name : ""), Time(time), Args(std::move(args))
{ }

ScriptTimer::~ScriptTimer() = default;

bool ScriptTimer::Advance(float elapsed, cScriptObject* holder, cScript* script)
{
    if (Killed)
        return true;
    // A step of no time never fires a timer, not even one whose time has run out.
    if (elapsed <= 0.0f)
        return false;
    Time -= elapsed;
    if (Time > 0.0f)
        return false;
    if (!script)
        return true;
    cScriptObject* rootOwner = script->Root()->Owner;
    // The argument set lives on while the event runs even if the timer's holder goes away; a timer
    // without one raises its event without an argument object.
    std::unique_ptr<ScriptArgs> args = std::move(Args);
    if (rootOwner)
        rootOwner->PushScope();
    ObjectLifeGuard guard;
    if (rootOwner)
        rootOwner->PushGuard(guard);
    // The event may destroy the holder and with it this timer: its name is copied first.
    const std::string event = Name;
    script->RaiseEvent(args.get(), event.c_str(), true);
    if (rootOwner && !guard.Destroyed) {
        rootOwner->PopGuard(guard);
        rootOwner->PopScope();
    }
    (void)holder;
    return true;
}

void ScriptTimer::Write(OutFile& out, const char* indent)
{
    PrintBlockLine(out, indent, "TIMER");
    const std::string inner = Deeper(indent);
    out.Printf("%sName ", inner.c_str());
    WriteQuoted(out, Name.c_str());
    out.Printf("\n%sTime %s\n", inner.c_str(), FloatText(Time).c_str());
    if (Args)
        Args->WriteBlock(out, inner.c_str(), "VARS");
    PrintKeyLine(out, indent, "END");
}

void ScriptTimer::Read(InFile& in)
{
    const InBlock block(in);
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word);
        if (IdentEquals(word, "END"))
            return;
        if (IdentEquals(word, "Name")) {
            in.ReadString(word, sizeof word);
            Name = word;
        } else if (IdentEquals(word, "Time")) {
            Time = in.ReadFloat();
        } else if (IdentEquals(word, "VARS")) {
            Args = std::make_unique<ScriptArgs>();
            Args->Read(in);
        } else {
            in.InputError("Invalid keyword");
        }
    }
}
