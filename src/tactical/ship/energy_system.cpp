/*
 * Grades demand against output and sizes the reserve allowance for a grade.
 */
#include "tactical/ship/energy_system.h"

int32_t AutoConsumptionType(float demand, float output)
{
    if (demand <= output)
        return ConsumeNoReserve;
    // Output 10 plus allowance 5 still covers demand 15.
    if (demand <= 1.5f * output)
        return ConsumeHalfReserve;
    return ConsumeFullReserve;
}

float ReserveAllowance(float output, int32_t type)
{
    if (type == ConsumeHalfReserve)
        return 0.5f * output;
    if (type == ConsumeFullReserve)
        return output;
    // Unlisted types also draw nothing.
    return 0.0f;
}
