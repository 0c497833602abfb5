// What the amount columns hold: every number column is NUMERIC(18,4), below 10^14 in magnitude.
#pragma once

#include <cmath>

constexpr double kAmountLimit = 1e14;

// A finite number the amount columns hold.
inline bool IsStorableAmount(double value)
{
    return std::abs(value) < kAmountLimit;  // false for NaN and infinities
}
