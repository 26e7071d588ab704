// Races, civilizations and race tactics (see race.h).
#include "universe/definitions/race.h"

#include "basic/core/text.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "universe/definitions/ai_definitions.h"
#include "universe/definitions/definition_reading.h"
#include "universe/localized_text.h"
#include "universe/universe.h"

// Reads civilizations, race tactics and races from their sections. ReadRace loops over a race's
// keywords and hands them to Read, which tries the base class before its own keys. Reading carries
// the universe from ReadRace to Read during that loop, so that a race is linked to a civilization
// of the universe being loaded. A race owns its AI definition and frees it on destruction, but
// only points to its civilization.
URace::~URace()
{
    // The local copy keeps the address for the delete even if detaching clears AI.
    if (RaceAIDef* ai = AI) {
        ai->DetachFromRace();
        delete ai;
    }
}

void UCivilization::Read(InFile& file, bool defineConstant)
{
    const InBlock block(file, "CIVILIZATION");
    char keyword[KeywordSize];
    char text[TokenBufferSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword);
        if (KeyIs(keyword, "CIVILIZATION") || KeyIs(keyword, "END"))
            return;
        if (KeyIs(keyword, "Name")) {
            file.ReadString(text, sizeof text);
            StrCopy(Key, text);
            StrCopy(Text, LocalizedText(Key));
            // Id is not set by this section, so it must hold the identifier before Read is called.
            if (defineConstant)
                Constants::Define(Key, float(Id));
        } else if (KeyIs(keyword, "EffectColor")) {
            ReadColorFloats(file, EffectColor, 4);
        } else if (KeyIs(keyword, "EffectColorB")) {
            ReadColorFloats(file, EffectColorB, 4);
        } else if (KeyIs(keyword, "TheoryId")) {
            TheoryId = file.ReadInt();
        } else {
            file.InputError("Invalid keyword");
        }
    }
}

void RaceTactics::Read(InFile& file)
{
    ReadKeywords(file, "RACETACTICS", [&](const char* k) {
        if (KeyIs(k, "TransportClasses")) {
            file.ReadValues(TransportClasses, TransportCount, 10, 1, ShipClassCount);
        } else if (KeyIs(k, "StationClasses")) {
            // The count starts at 0 for each line and is then dropped, unlike TransportCount,
            // which is kept between lines.
            int32_t count = 0;
            file.ReadValues(StationClasses, count, 3, 1, ShipClassCount);
        } else {
            return false;
        }
        return true;
    });
}

bool URace::Read(InFile& file, const char* keyword)
{
    if (UDefinition::Read(file, keyword))
        return true;
    if (KeyIs(keyword, "Civilization")) {
        const int32_t id = ReadRanged(file, 0, CivilizationCount - 1, "Invalid civilization ID");
        // The universe whose definitions file is read, else the current one (a section read on its own).
        Universe* universe = Reading ? Reading : TheUniverse;
        if (!universe)
            file.InputError("Invalid civilization ID");
        Civilization = &universe->Civilizations[id];
        // Later races of the same civilization leave this link alone, so the order of races in the
        // file decides it.
        if (!Civilization->FirstRace)
            Civilization->FirstRace = this;
        return true;
    }
    if (KeyIs(keyword, "GUIColor")) {
        // "#n" names a colour of the colour table; otherwise four floats, perhaps in brackets.
        char token[TokenBufferSize];
        // The token is scanned only to learn its kind and then put back, because the colour
        // readers expect to read it themselves. At the end of the file there is nothing to put
        // back.
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind != TokenEnd)
            file.PutBack();
        if (kind == TokenColorIndex)
            file.ReadColor(GUIColor);
        else
            ReadColorFloats(file, GUIColor, 4);
        return true;
    }
    return false;
}

void URace::ReadRace(InFile& file, Universe& universe)
{
    const InBlock block(file, "RACE");
    Reading = &universe;
    char keyword[KeywordSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword);
        if (KeyIs(keyword, "RACE") || KeyIs(keyword, "END"))
            break;
        if (!Read(file, keyword)) {
            // Cleared before the error is raised, so that no pointer to the universe stays behind
            // if the error leaves this method.
            Reading = nullptr;
            file.InputError("Invalid keyword");
        }
    }
    IsDefined = 1;
    Reading = nullptr;
}
