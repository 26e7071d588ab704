// The dialog manager's section of saved games, DIALOGS: the played dialogs of both layers, the queued
// ones, the running one (it starts again, voice included, when the game is loaded) and the tutorial
// store's block.
#include <cmath>
#include <string>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/text/dialog_manager.h"

namespace {

DialogTutorialBlock* TutorialBlock = nullptr;

bool IsSaveKeyword(const char* word, const char* keyword) { return StrICmp(word, keyword) == 0; }

// A float that the reader can take back: the save never holds "INF" or "NAN".
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

void WriteInstance(OutFile& out, const std::string& indent, const char* keyword, const DialogInstance& d)
{
    out.Printf("\n%s%s\n", indent.c_str(), keyword);
    const std::string in = indent + '\t';
    out.Printf("%sDData \"%s\"\n", in.c_str(), d.Def ? d.Def->Name.c_str() : "");
    if (d.NoPlayerControl)
        out.Printf("%sbNoPlayerControl\n", in.c_str());
    if (d.Pause)
        out.Printf("%sbPause\n", in.c_str());
    out.Printf("%sdistort %G\n", in.c_str(), double(Finite(d.Distort)));
    out.Printf("%snpc %d\n", in.c_str(), int(d.Npc));
    out.Printf("%sLayout %d\n", in.c_str(), int(d.Layout));
    if (!d.ExpireEvent.empty())
        out.Printf("%sexpire_event \"%s\"\n", in.c_str(), d.ExpireEvent.c_str());
    out.Printf("%slocation_idname \"%s\"\n", in.c_str(), d.Location.c_str());
    if (d.Priority)
        out.Printf("%sPriority\n", in.c_str());
    if (std::isfinite(d.Time) && d.Time > 0.0f)
        out.Printf("%stime %G\n", in.c_str(), double(d.Time));
    out.Printf("%sEND\n", in.c_str());
}

void WriteList(OutFile& out, const std::string& indent, const char* keyword,
               const std::vector<std::unique_ptr<DialogInstance>>& list)
{
    out.Printf("\n%s%s\n", indent.c_str(), keyword);
    const std::string in = indent + '\t';
    for (const auto& d : list)
        WriteInstance(out, in, "DIALOG", *d);
    out.Printf("%sEND\n", indent.c_str());
}

std::string ReadQuoted(InFile& in, size_t field)
{
    char text[TokenBufferSize];
    in.ReadString(text, sizeof text);
    std::string s = text;
    if (s.size() > field - 1)
        s.resize(field - 1);
    return s;
}

// The keywords of one instance until "END". A body that names no definition is refused: the manager
// never holds a dialog without one.
std::unique_ptr<DialogInstance> ReadInstance(InFile& in)
{
    auto d = std::make_unique<DialogInstance>();
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || IsSaveKeyword(word, "END"))
            break;
        if (IsSaveKeyword(word, "DData")) {
            char name[TokenBufferSize];
            in.ReadString(name, sizeof name);
            d->Def = cDialogManager::FindDialog(name);
            if (!d->Def)
                in.InputError("Invalid dialog ID");
        } else if (IsSaveKeyword(word, "bNoPlayerControl")) {
            d->NoPlayerControl = 1;
        } else if (IsSaveKeyword(word, "bPause")) {
            d->Pause = 1;
        } else if (IsSaveKeyword(word, "distort")) {
            d->Distort = in.ReadFloat();
        } else if (IsSaveKeyword(word, "npc")) {
            d->Npc = in.ReadInt();
        } else if (IsSaveKeyword(word, "Layout")) {
            d->Layout = in.ReadInt();
        } else if (IsSaveKeyword(word, "expire_event")) {
            d->ExpireEvent = ReadQuoted(in, DialogEventSize);
        } else if (IsSaveKeyword(word, "location_idname")) {
            d->Location = ReadQuoted(in, 51);
        } else if (IsSaveKeyword(word, "Priority")) {
            d->Priority = 1;
        } else if (IsSaveKeyword(word, "time")) {
            d->Time = in.ReadFloat();
            if (!std::isfinite(d->Time) || d->Time < 0.0f)
                d->Time = 0.0f;
        } else {
            in.InputError("Invalid keyword");
        }
    }
    if (!d->Def)
        in.InputError("Invalid dialog ID");
    return d;
}

void ReadList(InFile& in, std::vector<std::unique_ptr<DialogInstance>>& list)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || IsSaveKeyword(word, "END"))
            break;
        if (!IsSaveKeyword(word, "DIALOG"))
            in.InputError("Invalid keyword");
        list.push_back(ReadInstance(in));
    }
}

// A tutorial block read where no tutorial store exists (a dedicated server, a tool): its lines are
// passed over up to the block's own "END", the open page's block included.
void SkipTutorialBlock(InFile& in)
{
    char token[TokenBufferSize];
    int depth = 1;
    while (depth > 0) {
        const int32_t kind = in.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            break;
        if (kind != TokenIdent)
            continue;
        if (IsSaveKeyword(token, "ACTUAL"))
            ++depth;
        else if (IsSaveKeyword(token, "END"))
            --depth;
    }
}

}  // namespace

void cDialogManager::SetTutorialBlock(DialogTutorialBlock* block) { TutorialBlock = block; }

void cDialogManager::Write(OutFile& out, const char* indent) const
{
    const std::string tabs = indent ? indent : "";
    out.Printf("\n%s%s\n", tabs.c_str(), "DIALOGS");
    const std::string in = tabs + '\t';
    WriteList(out, in, "TACTHISTORY", TactHistory);
    WriteList(out, in, "STRATHISTORY", StratHistory);
    WriteList(out, in, "PENDING", Pending);
    if (Running)
        WriteInstance(out, in, "ACTUAL", *Running);
    if (TutorialBlock) {
        TutorialBlock->Write(out, in.c_str());
    } else {
        out.Printf("\n%sTUTORIAL\n", in.c_str());
        out.Printf("%sEND\n", in.c_str());
    }
    out.Printf("%sEND\n", tabs.c_str());
}

void cDialogManager::Read(InFile& in)
{
    // The saved dialogs replace those of the game that is left, so that they are not kept twice.
    CloseCurrent();
    TactHistory.clear();
    StratHistory.clear();
    Pending.clear();
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || IsSaveKeyword(word, "END"))
            break;
        if (IsSaveKeyword(word, "TACTHISTORY")) {
            ReadList(in, TactHistory);
        } else if (IsSaveKeyword(word, "STRATHISTORY")) {
            ReadList(in, StratHistory);
        } else if (IsSaveKeyword(word, "PENDING")) {
            ReadList(in, Pending);
        } else if (IsSaveKeyword(word, "ACTUAL")) {
            // The dialog that was running starts again at the next update, with its voice, keeping the
            // time it had left.
            Pending.insert(Pending.begin(), ReadInstance(in));
        } else if (IsSaveKeyword(word, "TUTORIAL")) {
            if (TutorialBlock)
                TutorialBlock->Read(in);
            else
                SkipTutorialBlock(in);
        } else {
            in.InputError("Invalid keyword");
        }
    }
}
