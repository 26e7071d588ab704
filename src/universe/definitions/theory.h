#pragma once
// Theories (identifiers 1..199): research topics whose points the player gains by scanning objects
// of a tech category; and the tech categories (identifiers 1..199), each feeding one theory.
#include <cstdint>

#include "universe/definitions/definition.h"

class Universe;

inline constexpr int TheoryCount = 200;
inline constexpr int TechCategoryCount = 200;

class UTheory : public UDefinition {
public:
    UTheory() : UDefinition(true) { }
    const char* TypeName() const override { return "theory"; }
    // The definition keywords and "Point" (the maximum points).
    bool Read(InFile& file, const char* keyword) override;

    // Scanned points grow by n, up to the maximum.
    void AddPoints(int32_t n);
    // Scanned points over the maximum; 1 for a theory whose maximum is 0.
    float Progress() const;
    bool Complete() const { return Scanned >= Point; }

    int32_t Point = 0;  // maximum points
    int32_t Scanned = 0;  // 0..Point
};

struct TechCategory {
    int32_t Id = 0;
    int32_t Theory = 0;  // a theory 1..199 defined before the category
    int32_t MaxPoints = 0;

    // Keywords until "TECHCAT" or the end of the file.
    void Read(InFile& file, const Universe& universe);
};
