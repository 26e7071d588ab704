#pragma once
// Races (65 records, identifiers 0..64) with their interface colour and tactics preferences, and
// civilizations (10 records, identifiers 0..9) with the colours of their effects.
#include <cstdint>

#include "universe/definitions/definition.h"

class Universe;
class URace;
class RaceAIDef;

inline constexpr int RaceCount = 65;
inline constexpr int CivilizationCount = 10;

struct UCivilization {
    char Key[NameKeySize] = {};
    char Text[NameTextSize] = {};
    int32_t Id = 0;
    int32_t TheoryId = 0;  // any value
    float EffectColor[4] = {};
    float EffectColorB[4] = {};
    URace* FirstRace = nullptr;  // the first race that named this civilization

    // Keywords until "CIVILIZATION", "END" or the end of the file. With defineConstant the Name
    // defines a named constant of the key with the identifier.
    void Read(InFile& file, bool defineConstant);
};

// A race's tactics preferences (section RACETACTICS).
struct RaceTactics {
    int32_t TransportCount = 0;
    int32_t TransportClasses[10] = {};  // ship classes 1..249
    int32_t StationClasses[3] = {};

    // Keywords until "RACETACTICS" or the end of the file: "TransportClasses" appends (at most 10 in
    // all), "StationClasses" writes from the first entry on (at most 3).
    void Read(InFile& file);
};

class URace : public UDefinition {
public:
    URace() : UDefinition(true) { }
    // Deletes the race's AI definition.
    ~URace() override;
    const char* TypeName() const override { return "race"; }
    bool Read(InFile& file, const char* keyword) override;

    // Keywords until "RACE", "END" or the end of the file; then the race is defined. Any other
    // keyword is the input error "Invalid keyword", as in every other section.
    void ReadRace(InFile& file, Universe& universe);

    UCivilization* Civilization = nullptr;
    float GUIColor[4] = {};
    RaceTactics Tactics;
    uint8_t IsDefined = 0;
    RaceAIDef* AI = nullptr;  // owned; set by its RACEAI section

private:
    Universe* Reading = nullptr;  // the universe while the section is read
};
