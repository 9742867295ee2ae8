// Basic values shared by the whole system: the no-data value, pi and the degree, the
// rounding of coordinates to pixels, grid nodes and label positions, and the arrays
// that readers size from the counts of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Stands for a missing coordinate, Z, bound or measure; a value counts as present
// when it is greater than XGEO_NO_DATA.
constexpr double XGEO_NO_DATA = -1e38;

// Pi and the conversions between degrees and radians.
constexpr double XGEO_PI = 3.141592653589793;
constexpr double XGEO_DEG_TO_RAD = 0.017453292519943295;
constexpr double XGEO_RAD_TO_DEG = 57.29577951308232;

// A new array of n values (at least one, so that a count of 0 or less still gives an
// array to free with delete[]), or null when memory runs out: counts read from a file may ask
// for more than there is, and the reader reports that instead of throwing.
template <class T>
T* XNewArray(int64_t n) {
  if (n > 0 && uint64_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
  return new (std::nothrow) T[size_t(n > 0 ? n : 1)];
}

// Half-up rounding to a 32-bit signed integer: 2.5 gives 3, -2.5 gives -2. Values
// beyond the 32-bit range give the nearest bound, NaN gives 0.
int32_t XRound(double x);
