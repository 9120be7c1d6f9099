// Lengths along a line: the view keeps them in 1/64 pixel, as text engines
// place glyphs, so that sums of many advances do not drift.
#pragma once

#include <cmath>
#include <cstdint>

namespace corvuna::textview {

using Width = std::int64_t;

inline double ToPixels(Width width) { return static_cast<double>(width) / 64; }
inline Width ToWidth(double pixels) { return static_cast<Width>(std::floor(pixels * 64)); }

}  // namespace corvuna::textview
