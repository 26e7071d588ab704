// The definition record base (see definition.h).
#include "universe/definitions/definition.h"

#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/localized_text.h"

// The order matters: both lookups use the stored Key, and SlashText falls back on the Text set
// just before it. A null key is stored as an empty one.
void UDefinition::SetKey(const char* key)
{
    StrCopy(Key, key ? key : "");
    StrCopy(Text, LocalizedText(Key));
    // The "/" form of the name where the texts give one, else the name itself.
    const char* slash = LocalizedTextOrNone("/", Key);
    StrCopy(SlashText, slash ? slash : Text);
}

const char* UDefinition::GtText() const { return LocalizedTextOrNone(">", Key); }

const char* UDefinition::DashText() const { return LocalizedTextOrNone("-", Key); }

bool UDefinition::Read(InFile& file, const char* keyword)
{
    char text[TokenBufferSize];
    if (KeyIs(keyword, "Name")) {
        file.ReadString(text, sizeof text);
        SetKey(text);
        // The constant takes the identifier as it is now, so Id must be set before the section is
        // read, as the loader does.
        if (DefineConstant)
            Constants::Define(Key, float(Id));
        return true;
    }
    if (KeyIs(keyword, "Picture")) {
        file.ReadString(Picture, sizeof Picture);
        return true;
    }
    if (KeyIs(keyword, "Available")) {
        Available = 1;
        return true;
    }
    return false;
}

void UDefinition::Write(OutFile& out) const
{
    if (Available)
        out.Printf("\tAvailable\n");
}

// A null or empty endKeyword leaves only the type name as the end of the section. The end words
// are tested before Read, so a record cannot use them as keywords of its own.
void UDefinition::ReadSection(InFile& file, const char* endKeyword)
{
    const InBlock block(file, TypeName());
    char keyword[KeywordSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword);
        if (KeyIs(keyword, TypeName()) || (endKeyword && endKeyword[0] && KeyIs(keyword, endKeyword)))
            return;
        if (!Read(file, keyword))
            file.InputError("Invalid keyword");
    }
}

void UDefinition::WriteAvailability(OutFile& out) const
{
    // TypeName is constant text, so a copy is put into upper case; the same word opens and closes
    // the block, and ReadSection accepts it as the end.
    char type[32];
    StrCopy(type, TypeName());
    StrUpper(type);
    out.Printf("\n%s %u\n", type, unsigned(Id));
    Write(out);
    out.Printf("%s\n", type);
}
