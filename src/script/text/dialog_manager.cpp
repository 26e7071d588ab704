// Mission dialog definitions (see dialog_manager.h).
#include "script/text/dialog_manager.h"

#include <map>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "script/core/script_object.h"

namespace {

// Defs owns the definitions, while ByName and the Link fields hold bare pointers to them. Each
// definition is allocated separately, so these pointers stay valid when the vector grows.
struct DialogTable {
    std::vector<std::unique_ptr<DialogDef>> Defs;  // in reading order
    std::map<std::string, DialogDef*, CaseInsensitiveLess> ByName;
};

DialogTable& Table()
{
    static DialogTable table;
    return table;
}

bool Is(const char* word, const char* keyword) { return StrICmp(word, keyword) == 0; }

// A name or an event: an identifier, a quoted string or a number, cut to its field.
std::string ReadWord(InFile& in, size_t field)
{
    char token[TokenBufferSize];
    const int32_t kind = in.ScanToken(token, sizeof token);
    if (kind != TokenIdent && kind != TokenString && kind != TokenInt)
        in.InputError();
    std::string word = token;
    // The field size includes a closing zero, so 64 keeps 63 characters. Names that differ only
    // beyond that become the same key.
    if (word.size() > field - 1)
        word.resize(field - 1);
    return word;
}

}  // namespace

void cDialogManager::ReadDefinition(InFile& in)
{
    DialogTable& table = Table();
    // Taken before the new entry is added; afterwards back() would be the new definition, and
    // "link" would tie it to itself.
    DialogDef* previous = table.Defs.empty() ? nullptr : table.Defs.back().get();
    // The entry joins the table before its keywords are read, so it counts in DefinitionCount even
    // without a name.
    table.Defs.push_back(std::make_unique<DialogDef>());
    DialogDef& def = *table.Defs.back();
    const InBlock block(in);
    char keyword[64];
    char text[TokenBufferSize];
    for (;;) {
        in.ReadIdent(keyword, sizeof keyword);
        if (Is(keyword, "END"))
            return;
        if (Is(keyword, "Name")) {
            def.Name = ReadWord(in, DialogNameSize);
            // emplace leaves an existing entry in place, so the name keeps leading to the first
            // definition that used it.
            if (!table.ByName.emplace(def.Name, &def).second)
                in.InputError("Duplicate dialog ID");
        } else if (Is(keyword, "Text")) {
            in.ReadLocalized(text, sizeof text);
            def.Text = text;
        } else if (Is(keyword, "options")) {
            const InBlock options(in);
            for (;;) {
                char option[TokenBufferSize];
                const int32_t kind = in.ScanToken(option, sizeof option);
                // The end of the options shows only after reading a token. Any other token is put
                // back so that ReadLocalized can read it as the option's text. The kind is tested
                // too, so a quoted "END" counts as text.
                if (kind == TokenIdent && Is(option, "END"))
                    break;
                in.PutBack();
                in.ReadLocalized(option, sizeof option);
                std::string event = ReadWord(in, DialogEventSize);
                def.Options.emplace_back(option, std::move(event));
            }
        } else if (Is(keyword, "distort")) {
            def.Distort = in.ReadFloat();
        } else if (Is(keyword, "NPC")) {
            def.Npc = in.ReadInt();
        } else if (Is(keyword, "Choosetime")) {
            def.Choosetime = in.ReadFloat();
        } else if (Is(keyword, "Layout")) {
            def.Layout = in.ReadInt();
        } else if (Is(keyword, "ExpireEvent")) {
            def.ExpireEvent = ReadWord(in, DialogEventSize);
        } else if (Is(keyword, "NoPlrCtrl")) {
            def.NoPlrCtrl = 1;
        } else if (Is(keyword, "Custom")) {
            def.Custom = 1;
        } else if (Is(keyword, "link")) {
            if (!previous)
                in.InputError("No previous dialog to link");
            // The keyword stands in the later definition but sets the earlier one: when B follows
            // A and says "link", A.Link points to B.
            previous->Link = &def;
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

DialogDef* cDialogManager::FindDialog(const char* name)
{
    if (!name)
        return nullptr;
    auto it = Table().ByName.find(name);
    // The table keeps ownership; the pointer is good until ClearDefinitions.
    return it == Table().ByName.end() ? nullptr : it->second;
}

size_t cDialogManager::DefinitionCount() { return Table().Defs.size(); }

void cDialogManager::ClearDefinitions()
{
    // No queued or played dialog may keep pointing at a definition.
    MissionDialogs.ForgetAll();
    // The names go before the definitions they point to, so no name ever leads to a destroyed one.
    Table().ByName.clear();
    Table().Defs.clear();
}
