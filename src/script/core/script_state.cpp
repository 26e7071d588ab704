// Script state in saved games: which rules were switched on or off since the script was read, and the
// state, tick clock and variables of every machine. Reading restores machine states without raising
// "In" or "Out", so no script reacts to the load itself.
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/core/script_io.h"
#include "script/units/script_machine.h"

// Writes one block: the keyword, the changed rules, the machines with their states, and a closing
// END. ReadState does not expect the keyword, so its caller must have consumed it already.
void cScript::Write(OutFile& out, const char* indent, const char* keyword)
{
    out.Printf("\n%s%s\n", indent, keyword);
    const std::string in1 = Deeper(indent);
    // A rule is named by its place in the list and saved only where it differs from its initial
    // switch. The indexes fit only while the script lists its rules in the same order; after a
    // reordering they would switch other rules.
    for (size_t i = 0; i < PlainRules.size(); ++i)
        if (PlainRules[i]->Enabled != PlainRules[i]->InitiallyEnabled)
            out.Printf("%sRule %u %u\n", in1.c_str(), unsigned(i), unsigned(PlainRules[i]->Enabled));
    for (size_t i = 0; i < EventRules.size(); ++i)
        if (EventRules[i]->Enabled != EventRules[i]->InitiallyEnabled)
            out.Printf("%sEvent %u %u\n", in1.c_str(), unsigned(i), unsigned(EventRules[i]->Enabled));
    for (auto& m : Machines) {
        out.Printf("\n%sMACHINE ", in1.c_str());
        WriteQuoted(out, m->MachineName.c_str());
        out.Printf("\n");
        const std::string in2 = Deeper(in1.c_str());
        out.Printf("%sTimeToTick %s\n", in2.c_str(), FloatText(m->TimeToTick).c_str());
        m->WriteBlock(out, in2.c_str(), "VARS");
        for (auto& s : m->States) {
            out.Printf("\n%sSTATE ", in2.c_str());
            WriteNameToken(out, s->Name);
            out.Printf("\n");
            const std::string in3 = Deeper(in2.c_str());
            // If no state matches Current, no Active line is written and the machine reads back
            // without a current state.
            if (m->Current == s.get())
                out.Printf("%sActive\n", in3.c_str());
            out.Printf("%stick %s\n", in3.c_str(), FloatText(s->Tick).c_str());
            s->RuleSet->Write(out, in3.c_str(), "RULESET");
            out.Printf("%sEND\n", in2.c_str());
        }
        out.Printf("%sEND\n", in1.c_str());
    }
    out.Printf("%sEND\n", indent);
}

void cScript::ReadState(InFile& in)
{
    // Only changed rules have a line in the save, so the switches first go back to their initial
    // values; otherwise a rule toggled before the load would keep that setting.
    for (auto* list : {&PlainRules, &EventRules})
        for (auto& r : *list)
            r->Enabled = r->InitiallyEnabled;
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        // An empty word ends the block just as END does, so the loop also stops when no further
        // word can be read.
        if (!word[0] || StrICmp(word, "END") == 0)
            return;
        const bool plain = StrICmp(word, "Rule") == 0;
        if (plain || StrICmp(word, "Event") == 0) {
            const int32_t index = in.ReadInt();
            const int32_t value = in.ReadInt();
            auto& rules = plain ? PlainRules : EventRules;
            // With 3 rules the indexes 0 to 2 pass, while -1 and 3 are reported. The access below
            // relies on InputError not returning.
            if (index < 0 || size_t(index) >= rules.size())
                in.InputError(plain ? "Invalid rule index" : "Invalid event index");
            rules[size_t(index)]->Enabled = value != 0;
        } else if (StrICmp(word, "MACHINE") == 0) {
            in.ReadString(word, sizeof word);
            cScriptMachine* m = FindMachine(this, word);
            if (!m)
                in.InputError("Machine not found");
            // Clears the current state first, so that a machine saved without an Active line does
            // not keep the one it had before the load.
            m->RestoreState(nullptr);
            for (;;) {
                in.ReadIdent(word, sizeof word, nullptr, true);
                if (!word[0] || StrICmp(word, "END") == 0)
                    break;
                if (StrICmp(word, "TimeToTick") == 0) {
                    m->TimeToTick = in.ReadFloat();
                } else if (StrICmp(word, "VARS") == 0) {
                    m->Read(in);
                } else if (StrICmp(word, "STATE") == 0) {
                    const std::string name = ReadNameToken(in);
                    cMachineState* s = m->FindState(name.c_str());
                    if (!s)
                        in.InputError("State not found");
                    for (;;) {
                        in.ReadIdent(word, sizeof word, nullptr, true);
                        if (!word[0] || StrICmp(word, "END") == 0)
                            break;
                        // Write puts Active before tick, so the saved clock is set after the state
                        // is restored and has the last word on Tick. Keywords are compared
                        // ignoring case, which is why the written "tick" matches.
                        if (StrICmp(word, "Active") == 0)
                            m->RestoreState(s);
                        else if (StrICmp(word, "Tick") == 0)
                            s->Tick = in.ReadFloat();
                        else if (StrICmp(word, "RULESET") == 0)
                            s->RuleSet->ReadState(in);
                        else
                            in.InputError("Invalid keyword");
                    }
                } else {
                    in.InputError("Invalid keyword");
                }
            }
        } else {
            in.InputError("Invalid keyword");
        }
    }
}
