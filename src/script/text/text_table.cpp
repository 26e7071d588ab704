/*
 * Loads localized texts from "TEXT" blocks and looks them up by ID. Read stores the strings in
 * Texts, while Index maps each ID to its position there. LoadTextFolders fills the global
 * TextTable through Load, and this must come before cTextLine::SetKey, which copies the text it
 * finds. Pointers returned for found texts lead into Texts, so further loading or Clear can
 * invalidate them.
 */
#include "script/text/text_table.h"

#include <cstring>
#include <memory>

#include "basic/core/text.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script_io.h"

cTextTable TextTable;

namespace {
constexpr size_t kGrowth = 1000;

// The largest buffer a quoted text of this file (or an include open now) can need.
size_t TextCapacity(const InFile& in)
{
    size_t size = 0;
    for (const InFile* f = &in; f; f = f->Include)
        size = std::max<size_t>(size, f->Size);
    // With open files of sizes 300 and 5000 the result is 5002.
    return size + 2;
}
}  // namespace

bool cTextTable::Load(const char* path, int32_t language, bool strict)
{
    InFile* file = PackChain ? PackChain->OpenFile(path, nullptr, {.ReadWhole = true}) : nullptr;
    // A file that does not open still counts as success, so the result does not tell whether texts
    // were added.
    if (!file)
        return true;
    std::unique_ptr<InFile> in(file);
    Read(*in, language, strict);
    return true;
}

void cTextTable::Read(InFile& file, int32_t language, bool strict)
{
    InFile* in = &file;
    char word[TokenBufferSize];
    for (;;) {
        in->ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0])
            break;
        if (StrICmp(word, "TEXT") != 0)
            in->InputError("Invalid keyword");
        const InBlock block(*in);
        std::string id;
        {
            std::unique_ptr<char[]> buffer(new char[TextCapacity(*in)]);
            in->ReadString(buffer.get(), TextCapacity(*in));
            id = buffer.get();
        }
        bool chosen = false;
        std::string text;
        char token[TokenBufferSize];
        while (TakeTokenIf(*in, TokenInt, token, sizeof token) == TokenInt) {
            const long entryLanguage = std::strtol(token, nullptr, 10);
            const size_t capacity = TextCapacity(*in);
            std::unique_ptr<char[]> buffer(new char[capacity]);
            in->ReadString(buffer.get(), capacity);
            // The last matching entry wins. For language 2, the entries 0 "Yes", 2 "Ja" give "Ja";
            // in the opposite order the default would replace it.
            if (entryLanguage == 0 || entryLanguage == language) {
                text = buffer.get();
                chosen = true;
            }
            if (TakeTokenIf(*in, TokenIdent, token, sizeof token) == TokenIdent) {
                if (StrICmp(token, "$$data") != 0) {
                    // Not the extra values: leave the word for the END test below.
                    InFile* f = in->Innermost();
                    // The word is already consumed, so the position goes back to its start;
                    // otherwise the END test would read the word after it.
                    f->Pos = f->TokenStart;
                    break;
                }
                // The buffer can be reused for the ignored values, since text already holds its
                // own copy.
                in->ReadString(buffer.get(), capacity);
                in->ReadString(buffer.get(), capacity);
                in->ReadInt();
            }
        }
        in->ReadIdent(word, sizeof word);
        if (StrICmp(word, "END") != 0)
            in->InputError("TEXT block without END");
        // A block with neither the default nor the wanted language adds nothing, so Find answers
        // with its ID.
        if (!chosen)
            continue;
        auto it = Index.find(id);
        if (it != Index.end()) {
            if (strict)
                in->InputError("Duplicate text ID");
            // Overwrites in place, which keeps the position in Index valid.
            Texts[it->second] = text;
            continue;
        }
        if (Texts.size() == Texts.capacity())
            Texts.reserve(Texts.capacity() + kGrowth);
        // The size before push_back is the position the new text will get.
        Index.emplace(id, Texts.size());
        Texts.push_back(text);
    }
}

const char* cTextTable::Find(const char* id) const
{
    if (!id)
        return nullptr;
    const char* text = FindOrNull(id);
    if (!text && Recording && id[0])
        MissedIds.insert(id);
    // For a missing ID this is the caller's own pointer, valid no longer than the caller's string.
    return text ? text : id;
}

void cTextTable::RecordMisses(bool on)
{
    Recording = on;
    if (on)
        MissedIds.clear();
}

const char* cTextTable::FindOrNull(const char* id) const
{
    if (!id || !id[0] || Texts.empty())
        return nullptr;
    auto it = Index.find(id);
    return it == Index.end() ? nullptr : Texts[it->second].c_str();
}

// A null ID gives an empty string; a missing one comes back as the ID in upper case.
const char* cTextTable::Get(const char* id) const
{
    static char buffer[kTextGetBufferSize];
    const char* text = Find(id);
    StrCopy(buffer, sizeof buffer, text ? text : "");
    StrUpper(buffer);
    return buffer;
}

void cTextTable::Clear()
{
    Texts.clear();
    Texts.shrink_to_fit();
    Index.clear();
}

// Does not empty the table: loading again, say for another language, needs Clear first, or the IDs
// already present stop it as duplicates. The same ID in two folders is an error too.
void LoadTextFolders(int32_t language)
{
    for (const char* folder : kTextFolders) {
        const std::vector<std::string> files = FolderFiles(folder, ".ini");
        for (const std::string& path : files)
            TextTable.Load(path.c_str(), language, true);
    }
}

// The copy does not follow the table, so it must be set again after a reload. A null key gives an
// empty Text.
void cTextLine::SetKey(const char* key)
{
    Key = key ? key : "";
    const char* text = TextTable.Find(Key.c_str());
    Text = text ? text : "";
}

// FindOrNull matters here: Find would return the pointer to the temporary key on a miss, dead once
// the function returns.
const char* cTextLine::LongText() const { return TextTable.FindOrNull((">" + Key).c_str()); }
const char* cTextLine::ShortText() const { return TextTable.FindOrNull(("-" + Key).c_str()); }
