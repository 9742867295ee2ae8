// Basic values shared by the whole system: the no-data value and the rounding of
// coordinates to pixels, grid nodes and label positions.
#pragma once

#include <cstdint>

// Stands for a missing coordinate, Z, bound or measure; a value counts as present
// when it is greater than XGEO_NO_DATA.
constexpr double XGEO_NO_DATA = -1e38;

// Half-up rounding to a 32-bit signed integer: 2.5 gives 3, -2.5 gives -2. Values
// beyond the 32-bit range give the nearest bound, NaN gives 0.
int32_t XRound(double x);
