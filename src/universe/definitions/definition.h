#pragma once
// UDefinition: the base of the definition records that stand in the universe's tables by
// identifier (races, theories, device types, ship classes). It keeps the name key with its localized
// texts, the identifier (non-zero for a defined record), a picture file name and the Available flag,
// which is the only part a saved game keeps.
#include <cstdint>

class InFile;
class OutFile;

inline constexpr int NameKeySize = 64;  // a name key of up to 63 characters
inline constexpr int NameTextSize = 128;  // its localized text, up to 127 characters

class UDefinition {
public:
    explicit UDefinition(bool defineConstant) : DefineConstant(defineConstant) { }
    virtual ~UDefinition() = default;
    UDefinition(const UDefinition&) = delete;
    UDefinition& operator=(const UDefinition&) = delete;

    // Stores the key and its localized text, then the text of "/" followed by the key.
    virtual void SetKey(const char* key);
    // The localized text of ">" or "-" followed by the key, or none when the text table lacks it.
    virtual const char* GtText() const;
    virtual const char* DashText() const;
    // Completes the record after all definitions are read (ship classes map their slots).
    virtual void Finish() { }
    // One keyword of the record: "Name", "Picture", "Available"; false for a keyword not its own.
    virtual bool Read(InFile& file, const char* keyword);
    // The record's part of a saved game: "\tAvailable" when available.
    virtual void Write(OutFile& out) const;
    virtual const char* TypeName() const = 0;

    // Reads keywords until the end of the file, the record's type name or endKeyword (any case);
    // a keyword that Read does not take is the input error "Invalid keyword".
    void ReadSection(InFile& file, const char* endKeyword);
    // "\n<TYPE> <id>\n", the record's Write, "<TYPE>\n" (the type name in upper case).
    void WriteAvailability(OutFile& out) const;
    bool Defined() const { return Id != 0; }

    char Key[NameKeySize] = {};
    char Text[NameTextSize] = {};
    int32_t Id = 0;
    char SlashText[NameTextSize] = {};
    char Picture[NameKeySize] = {};
    uint8_t Available = 0;
    uint8_t DefineConstant = 0;  // Name defines a named constant of the key with the identifier
};
