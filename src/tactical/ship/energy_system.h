#pragma once
// TEnergySystem: a tactical ship's energy budget, recomputed once per energy tick. Devices fall into
// four energy groups numbered like the device categories: 1 weapons, 2 shields, 3 engines, 4 support.
// Each group has a generator output and may draw on the reserve stored in the support devices up to
// the allowance of its consumption type. FullCap (0..1) scales the weapon, shield and engine outputs.
#include <cstdint>

inline constexpr int EnergyGroupCount = 5;  // groups 1..4; index 0 is no group

enum ConsumptionKind : int32_t { ConsumeNoReserve = 0, ConsumeHalfReserve = 1, ConsumeFullReserve = 2 };
enum RadiationStateKind : int32_t { RadiationNone = 0, RadiationSuppressed = 1, RadiationUnsuppressed = 2 };

struct TEnergySystem {
    float FullCap = 0.0f;
    uint8_t AutoConsType[EnergyGroupCount] = {};
    int32_t ConsumptionType[EnergyGroupCount] = {};
    float HullSupportDemand = 0.0f;
    float RadiationDemand = 0.0f;
    float FreeSupport = 0.0f;
    float UnsuppressedRadiation = 0.0f;
    float GroupOutput[EnergyGroupCount] = {};
    float ReserveTotal = 0.0f;
    float ReserveCapacity = 0.0f;
    float GroupConsumption[EnergyGroupCount] = {};
    int32_t RadiationState = RadiationNone;
};

// The consumption type the energy system chooses for a demand against an output: 0 up to the output,
// 1 up to one and a half times it, 2 above.
int32_t AutoConsumptionType(float demand, float output);
// The reserve a group of that output may draw under a consumption type: half the output for type 1,
// the whole output for type 2, else 0.
float ReserveAllowance(float output, int32_t type);
