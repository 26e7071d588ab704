// Script files: "name", "Rule" blocks (with event, condition, action and else texts compiled when the
// block ends), "machine" blocks with their states, and "const" blocks of named constants.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "script/core/script_parser.h"
#include "script/units/script_machine.h"

namespace {

// Machines inside states inside machines: deeper nesting is an input error, not a stack overflow.
constexpr int32_t kMaxMachineNesting = 32;
// Rule texts may be long: they are read into a buffer of this size at first (one for every rule, so
// that a file of many short rules is not slowed by clearing large buffers), grown as needed up to the
// largest text a rule may hold.
constexpr size_t kRuleTextSize = 4 * 1024;
constexpr size_t kMaxRuleTextSize = 256 * 1024 * 1024;

// A keyword: an identifier, or ":" directly followed by one (":Action"). Empty at the end of the file,
// where the file's own level may end; inside a block (a rule, a machine, a state) the end is an input
// error.
std::string ReadKeyword(InFile& in)
{
    char word[TokenBufferSize];
    const int32_t kind = in.ScanToken(word, sizeof word);
    if (kind == TokenEnd) {
        in.AcceptEnd();
        return std::string();
    }
    // The tokenizer leaves a character it does not know unread: a ':' standing there is passed.
    const InFile* f = in.Innermost();
    if (kind == TokenOther && std::strcmp(word, ":") == 0 && f->Pos == f->TokenStart && f->Pos < f->Size) {
        in.Innermost()->Pos += 1;
        in.ReadIdent(word, sizeof word);
        return std::string(":") + word;
    }
    if (kind != TokenIdent)
        in.InputError("Not an identifier");
    return word;
}

bool Is(const std::string& word, const char* keyword) { return StrICmp(word.c_str(), keyword) == 0; }

struct RulePart {
    std::string Text;
    std::string File;
    int32_t Line = 0;
    bool Given = false;
};

// The next value in raw mode: a quoted string, or every character up to white space, read whole
// however long it is (a text that fills the buffer is read again into a larger one).
void ReadValue(InFile& in, RulePart& part, std::vector<char>& buffer)
{
    for (;;) {
        const int32_t kind = in.ScanToken(buffer.data(), buffer.size(), true);
        if (kind == TokenEnd)
            in.UnexpectedEnd();
        if (std::strlen(buffer.data()) + 1 < buffer.size())
            break;
        if (buffer.size() >= kMaxRuleTextSize)
            in.InputError("Rule text too long");
        in.PutBack();
        buffer.resize(std::min(buffer.size() * 4, kMaxRuleTextSize));
    }
    const InFile* at = in.Innermost();
    part.File = at->Name;
    part.Line = at->Line;
    part.Text = buffer.data();
    part.Given = true;
}

// A block text up to ":end", read whole (in time linear in the text, not in what is left of the file).
void ReadBlockText(InFile& in, RulePart& part)
{
    const InFile* at = in.Innermost();
    part.File = at->Name;
    part.Line = at->Line;
    part.Text = in.ReadUntil(":end");
    part.Given = true;
}

ExprTree CompilePart(const RulePart& part, cScript* script)
{
    if (!part.Given)
        return nullptr;
    cExprNode* tree = nullptr;
    cScriptParser::Compile(part.Text.c_str(), tree, script, part.File.c_str(), part.Line);
    return MakeExprTree(tree);
}

}  // namespace

void cScript::ReadRule(InFile& in)
{
    const InBlock block(in);
    auto rule = std::make_unique<cScriptRule>();
    RulePart condition, action, otherwise;
    std::vector<char> buffer(kRuleTextSize);
    for (;;) {
        const std::string word = ReadKeyword(in);
        if (Is(word, "END"))
            break;
        if (Is(word, "Name")) {
            RulePart p;
            ReadValue(in, p, buffer);
            rule->Name = p.Text;
        } else if (Is(word, "Event")) {
            RulePart p;
            ReadValue(in, p, buffer);
            rule->Event = p.Text;
        } else if (Is(word, "Condition")) {
            ReadValue(in, condition, buffer);
        } else if (Is(word, "Action")) {
            ReadValue(in, action, buffer);
        } else if (Is(word, "Else")) {
            ReadValue(in, otherwise, buffer);
        } else if (Is(word, ":Condition")) {
            ReadBlockText(in, condition);
        } else if (Is(word, ":Action")) {
            ReadBlockText(in, action);
        } else if (Is(word, ":Else")) {
            ReadBlockText(in, otherwise);
        } else if (Is(word, "Disabled")) {
            rule->Enabled = false;
            rule->InitiallyEnabled = false;
        } else {
            in.InputError("Invalid keyword");
        }
    }
    rule->Condition = CompilePart(condition, this);
    rule->Action = CompilePart(action, this);
    rule->Else = CompilePart(otherwise, this);
    AddRule(std::move(rule));
}

void cScript::ReadMachine(InFile& in, const std::string& name, int32_t nesting)
{
    if (nesting > kMaxMachineNesting)
        in.InputError("Machines nest too deep");
    auto owned = std::make_unique<cScriptMachine>(this, name.c_str());
    cScriptMachine* machine = owned.get();
    Machines.push_back(std::move(owned));
    const InBlock block(in);
    char text[TokenBufferSize];
    for (;;) {
        const std::string word = ReadKeyword(in);
        if (Is(word, "END"))
            return;
        if (!Is(word, "State"))
            in.InputError("Invalid keyword");
        const InBlock stateBlock(in);
        if (in.ScanToken(text, sizeof text, true) == TokenEnd)
            in.UnexpectedEnd();
        if (machine->FindState(text))
            in.InputError("State already defined");
        cMachineState* state = machine->AddState(text);
        for (;;) {
            const std::string key = ReadKeyword(in);
            if (Is(key, "END"))
                break;
            if (Is(key, "tick"))
                state->Tick = in.ReadFloat();
            else if (!state->RuleSet->ReadItem(in, key.c_str(), nesting + 1))
                in.InputError("Invalid keyword");
        }
    }
}

void cScript::ReadConstants(InFile& in)
{
    const InBlock block(in, "end");
    Constants::ReadFile(in);
}

bool cScript::ReadItem(InFile& in, const char* word, int32_t nesting)
{
    if (StrICmp(word, "name") == 0) {
        char text[TokenBufferSize];
        if (in.ScanToken(text, sizeof text, true) == TokenEnd)
            in.UnexpectedEnd();
        Name = text;
    } else if (StrICmp(word, "Rule") == 0) {
        ReadRule(in);
    } else if (StrICmp(word, "machine") == 0) {
        char text[TokenBufferSize];
        in.ReadString(text, sizeof text);
        ReadMachine(in, text, nesting);
    } else if (StrICmp(word, "const") == 0) {
        ReadConstants(in);
    } else {
        return false;
    }
    return true;
}

bool cScript::Read(InFile& in)
{
    for (;;) {
        const std::string word = ReadKeyword(in);
        if (word.empty() || Is(word, "END"))
            return true;
        if (!ReadItem(in, word.c_str(), 0))
            in.InputError("Invalid keyword");
    }
}

bool cScript::LoadFile(const char* path)
{
    std::unique_ptr<InFile> file(PackChain ? PackChain->OpenFile(path, nullptr, {.ReadWhole = true}) : nullptr);
    if (!file)
        return false;
    Read(*file);
    return true;
}
