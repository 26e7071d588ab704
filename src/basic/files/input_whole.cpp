// The whole budget of several files read one after another (see input_whole.h).
#include "basic/files/input_whole.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "basic/core/failure.h"
#include "basic/files/pack_file.h"
#include "platform/system/path_resolver.h"

namespace {

// Counts what the files read on one thread pull in against shared limits and turns a charge past a
// limit into an input error. The outermost InputWhole sets this pointer and installs itself as the
// thread's folder meter, so the tokenizer, OpenCountedFile and folder look-ups all reach the same
// counts. Each charge goes through WholeMeasure::Add, which also remembers the loose file with the
// largest share; when it returns false, Refuse picks the file to name and does not return.
thread_local InputWhole* CurrentWhole = nullptr;

// The name below base (a folder path, with or without its last "/") of a disk path that lies below it,
// written as the game writes folders ("textures\\", "mods\\x\\gui\\"), or "".
std::string NameBelow(const std::string& path, std::string base)
{
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // The size test leaves at least one character after the separator and makes path[base.size()]
    // readable. The separator test keeps base "/game" from matching "/gamedata/x", while
    // "/game/mods/x/" gives "mods\\x\\".
    if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
        path[base.size()] != '/')
        return {};
    std::string name = path.substr(base.size() + 1);
    for (char& c : name)
        if (c == '/')
            c = '\\';
    while (!name.empty() && name.back() == '\\')
        name.pop_back();
    return name.empty() ? name : name + "\\";
}

}  // namespace

InputPlace InputPlace::Of(const InFile& file)
{
    // Name and positions must come from the same file: while an include is being read, the outer
    // file's Pos says nothing about the token that asked.
    const InFile* f = file.Innermost();
    InputPlace place;
    place.Name = f->Name;
    place.OnDisk = f->OnDisk;
    place.TokenStart = f->TokenStart;
    place.TokenEnd = std::max(f->TokenStart, f->Pos);
    place.Line = f->Line;
    return place;
}

bool InputPlace::Report(const char* description) const
{
    if (!PackChain || Name.empty())
        return false;
    std::unique_ptr<InFile> file(PackChain->OpenFile(Name.c_str(), nullptr, {.ReadWhole = true, .DiskOnly = OnDisk}));
    // Pos must not pass Size, so a file now too short for the token gets no report. Otherwise
    // InputError ends the call, and false is the only value returned.
    if (!file || TokenEnd > file->Size)
        return false;
    // MoveTo sets Pos to the token's start as well, so the token's end has to be put in
    // afterwards.
    file->MoveTo(TokenStart, Line);
    file->Pos = TokenEnd;
    file->InputError("%s", description);
}

bool WholeMeasure::Add(int64_t count, int64_t fileUsed, const InFile& file)
{
    // fileUsed is a running total, so it replaces the share instead of adding to it. With >=, a
    // further charge by the same file moves the remembered place forward.
    if (file.OnDisk && fileUsed >= LargestShare) {
        LargestShare = fileUsed;
        LargestPlace = InputPlace::Of(file);
    }
    Used += count;
    // Reaching the limit exactly is allowed: with 65000 of 65536 used, 536 more pass and 537 do
    // not.
    return Used <= Limit;
}

void WholeMeasure::Refuse(InFile& file, const char* format, ...) const
{
    char description[InputDescriptionSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(description, sizeof description, format, args);
    va_end(args);
    // A file of the data set's packs passes a whole that loose files used: the error is theirs.
    if (!file.OnDisk && LargestShare > 0)
        LargestPlace.Report(description);
    // Reached for a loose file, or when the remembered place could not be reported.
    file.InputError("%s", description);
}

InputWhole::InputWhole(const char* what) : What(what)
{
    if (!CurrentWhole) {
        CurrentWhole = this;
        Counting = true;
        OuterMeter = platform::SetFolderMeter(this);
    }
}

InputWhole::~InputWhole()
{
    if (Counting) {
        CurrentWhole = nullptr;
        platform::SetFolderMeter(OuterMeter);
    }
}

InputWhole* InputWhole::Current() { return CurrentWhole; }

void InputWhole::ChargeOpen(InFile& from, int64_t fileUsed)
{
    // OpenInclude charges before it looks for the file, so a name that is not found has still used
    // one open.
    if (!Opens.Add(1, fileUsed, from))
        Opens.Refuse(from, "More than %lld includes in %s", static_cast<long long>(Opens.Limit), What);
}

void InputWhole::ChargeBytes(InFile& from, int64_t bytes, int64_t fileUsed)
{
    if (!Bytes.Add(bytes, fileUsed, from))
        Bytes.Refuse(from, "More than %lld MB in %s and their includes", static_cast<long long>(Bytes.Limit >> 20),
                     What);
}

void InputWhole::ChargeFolder(const std::string& folder, bool onDisk, int64_t names, bool cut)
{
    // The report names the folder, with no line: a stand-in file of its name and no text.
    InFile place;
    place.Name = folder;
    place.OnDisk = onDisk;
    place.Line = 0;
    // Every folder has a share of 1, so the loose folder listed last is the one remembered.
    if (!Folders.Add(1, 1, place))
        Folders.Refuse(place, "More than %lld folders listed in %s: keep only the game's folders in the data's folders",
                       static_cast<long long>(Folders.Limit), What);
    if (!FolderNames.Add(names, names, place))
        FolderNames.Refuse(place,
                           "More than %lld names in the folders listed in %s, %s%lld of them in this folder: move "
                           "what is not the game's out of it",
                           static_cast<long long>(FolderNames.Limit), What, cut ? "at least " : "",
                           static_cast<long long>(names));
}

void InputWhole::ChargePackFolder(const std::string& folder, const PackDirNode* node, int64_t names)
{
    // The node's address is the key, so nodes must stay in place for as long as this whole counts.
    if (ChargedPacked.insert(node).second)
        ChargeFolder(folder, false, names);
}

std::string InputWhole::ReportName(const std::string& path)
{
    // Look-ups name folders below the program's folder as the chain names it, listings by their real
    // places.
    if (PackChain && !PackChain->Folder.empty()) {
        std::string name = NameBelow(path, PackChain->Folder);
        if (name.empty()) {
            if (ProgramPlace.empty())
                ProgramPlace = platform::RealPathOf(PackChain->Folder);
            name = NameBelow(path, ProgramPlace);
        }
        if (!name.empty())
            return name;
    }
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

bool InputWhole::IsProgramFolder(const platform::DiskFolderId& folder)
{
    // A failed look-up is kept as 0 and not tried again; no folder then counts as the program's.
    if (ProgramKnown < 0)
        ProgramKnown =
            PackChain && !PackChain->Folder.empty() && platform::DiskFolderIdOf(PackChain->Folder, ProgramId);
    return ProgramKnown > 0 && folder == ProgramId;
}

size_t InputWhole::NamesAllowed(const platform::DiskFolderId& folder)
{
    // Used ignores a folder already charged, so reading it again needs no bound.
    if (ChargedLoose.count(folder))
        return SIZE_MAX;
    return size_t(IsProgramFolder(folder) ? ProgramFolderNames.Left() : FolderNames.Left());
}

void InputWhole::Used(const std::string& path, const platform::FolderNames& names)
{
    if (!ChargedLoose.insert(names.Id).second)
        return;
    if (!IsProgramFolder(names.Id)) {
        ChargeFolder(ReportName(path), true, int64_t(names.NamesRead), names.Cut);
        return;
    }
    // The program's folder counts as a folder listed; its names are bounded on their own.
    ChargeFolder(ReportName(path), true, 0);
    InFile place;
    place.Name = ReportName(path);
    place.OnDisk = true;
    place.Line = 0;
    const int64_t count = int64_t(names.NamesRead);
    if (!ProgramFolderNames.Add(count, count, place))
        ProgramFolderNames.Refuse(
            place, "The program's folder holds more than %lld names: put the game in a folder of its own",
            static_cast<long long>(ProgramFolderNames.Limit));
}

std::unique_ptr<InFile> OpenCountedFile(const char* name)
{
    if (!PackChain || !name)
        return nullptr;
    InputWhole* whole = InputWhole::Current();
    FileOpenOptions options{.ReadWhole = true};
    // With 1000 bytes left, up to 1001 are read: a file of 1000 passes, and the extra byte of a
    // larger one takes Used past Limit. The cap before adding 1 keeps the sum within uint32_t.
    if (whole)
        options.LengthLimit = uint32_t(std::min<int64_t>(whole->Bytes.Left(), 0xFFFFFFFEll) + 1);
    std::unique_ptr<InFile> file(PackChain->OpenFile(name, nullptr, options));
    if (file && whole) {
        // OpenInclude adds CountedBytes to the share of this file when it later charges an
        // include.
        file->CountedBytes = file->Size;
        whole->ChargeBytes(*file, file->Size, file->StoredSize);
    }
    return file;
}
