#pragma once
// The interface categories (section CATEGORIES): five range categories with their bounds, four
// device categories and three effect categories, each with its text.
#include <cstdint>

class InFile;

inline constexpr int CategoryTextSize = 52;  // 51 characters

struct RangeCategory {
    char Text[CategoryTextSize] = {};
    float Lower = 0, Middle = 0, Upper = 0;  // Upper is the distance given in the file
    uint8_t Flag = 0;
    int32_t Key = 0;
};

struct DeviceCategoryDef {
    char Text[CategoryTextSize] = {};
    int32_t Key = 0;
};

struct EffectCategoryDef {
    int32_t Number = 0;
    char Text[CategoryTextSize] = {};
};

struct Categories {
    RangeCategory Ranges[6];  // 1..5
    DeviceCategoryDef Devices[5];  // 1..4
    EffectCategoryDef Effects[4];  // 1..3

    // Keywords "Effect", "Range", "Device" until "CATEGORIES"; then the range bounds are completed:
    // range 1 spans 0 to its distance, range n the distance of n-1 to its own, middles halfway.
    void Read(InFile& file);
    // The first range 1..5 whose upper bound is not below the distance; 5 beyond all of them.
    int32_t RangeOf(float distance) const;
};
