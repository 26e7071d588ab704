#pragma once
// Base hit chances (section BASEHITCHANCE n): per hit-chance category, a table of 30 target types by
// six ranges, kept as fractions. Lines "target range percent" until "BASEHITCHANCE".
class InFile;

inline constexpr int HitChanceCategoryCount = 30;  // 1..29 used
inline constexpr int TargetTypeCount = 30;  // 1..29 given in files

struct HitChanceTable {
    float Chance[TargetTypeCount][6] = {};

    void Read(InFile& file);
};
