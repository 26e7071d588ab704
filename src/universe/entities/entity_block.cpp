// The keyword block every entity reads and writes (see entity.h).
#include <string>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

bool UEntity::Read(InFile& file, const char* k)
{
    char text[TokenBufferSize];
    if (KeyIs(k, "Vars")) {
        cScriptObject::Read(file);
    } else if (KeyIs(k, "Name")) {
        EntityName.SetKey(file.ReadString(text, sizeof text));
    } else if (KeyIs(k, "Parent")) {
        // The parent's name, or in a saved game the script ID of a parent that no name finds.
        UEntity* parent = nullptr;
        if (NextIsInt(file)) {
            const int32_t id = file.ReadInt();
            cScriptObject* object = id ? cScriptObject::FromId(uint32_t(id)) : nullptr;
            parent = object ? object->UniverseObject() : nullptr;
        } else {
            file.ReadString(text, sizeof text);
            parent = TheUniverse ? TheUniverse->FindObjectByName(text) : nullptr;
        }
        if (!parent)
            file.InputError("Object not found");
        // The entity itself or one of its own descendants would cut the subtree off the tree.
        if (parent == this || parent->HasAncestor(this))
            file.InputError("Invalid parent");
        // No deeper than nested sections may go: a chain of such lines would otherwise have no bound
        // (and every look-up walks the whole tree).
        int32_t depth = 1;
        for (const UEntity* e = parent; e && depth <= MaxEntityDepth; e = e->Parent())
            ++depth;
        if (depth > MaxEntityDepth)
            file.InputError("Invalid parent");
        SetParent(parent, 0);
    } else if (KeyIs(k, "Index")) {
        Index = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "FromSystem")) {
        FromSystem = 1;
    } else if (KeyIs(k, "FromMission")) {
        FromMission = 1;
    } else if (KeyIs(k, "FromStory")) {
        FromStory = 1;
    } else if (KeyIs(k, "TechCat")) {
        const int32_t id = file.ReadInt();
        if (id < 1 || id >= TechCategoryCount || !TheUniverse)
            file.InputError("Invalid tech category");
        TechCat = &TheUniverse->TechCategories[id];
        TechPoints = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "TechPointsScanned")) {
        TechPointsScanned = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "Secret")) {
        const int32_t id = file.ReadInt();
        UTheory* theory = TheUniverse ? TheUniverse->Theory(id) : nullptr;
        if (!theory)
            file.InputError("Invalid theory ID");
        Secret = theory;
    } else {
        return false;
    }
    return true;
}

bool UEntity::Write(OutFile& out, int32_t indent)
{
    const std::string tabs(size_t(indent > 0 ? indent : 0), '\t');
    const char* in = tabs.c_str();
    if (Id())
        WriteBlock(out, in, "VARS");
    if (!EntityName.Key.empty()) {
        // A name holding a quote is written in the other kind of quotes, so that it reads back.
        out.Printf("%sName ", in);
        WriteQuoted(out, EntityName.Key.c_str());
        out.Printf("\n");
    }
    if (Index)
        out.Printf("%sIndex %u\n", in, Index);
    if (FromSystem)
        out.Printf("%sFromSystem\n", in);
    if (FromMission)
        out.Printf("%sFromMission\n", in);
    if (FromStory)
        out.Printf("%sFromStory\n", in);
    if (TechCat && TheUniverse) {
        // The category's place in the universe's table, which is what the reader takes.
        const auto category = unsigned(TechCat - TheUniverse->TechCategories);
        out.Printf("%sTechCat %u %u\n", in, category, TechPoints);
        out.Printf("%sTechPointsScanned %u\n", in, TechPointsScanned);
    }
    if (Secret)
        out.Printf("%sSecret %u\n", in, unsigned(Secret->Id));
    return true;
}

bool URaceEntity::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    if (!KeyIs(k, "Race"))
        return false;
    const int32_t id = file.ReadInt();
    URace* race = TheUniverse ? TheUniverse->Race(id) : nullptr;
    if (!race)
        file.InputError("Invalid race");
    Race = race;
    return true;
}

bool URaceEntity::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    if (!Race)
        return true;
    const std::string tabs(size_t(indent > 0 ? indent : 0), '\t');
    if (Race->Key[0]) {
        // The race's name made an identifier is the named constant its definition defined.
        char identifier[NameKeySize];
        MakeIdentifier(identifier, sizeof identifier, Race->Key);
        out.Printf("%sRace #%s\n", tabs.c_str(), identifier);
    } else {
        // A race defined without a name has no constant to refer to: its number reads back as well.
        out.Printf("%sRace %d\n", tabs.c_str(), Race->Id);
    }
    return true;
}
