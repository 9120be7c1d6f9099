// Lengths of results, computed so that they can never wrap around.
#pragma once

#include <cstddef>

namespace corvuna {

// base + per_extra * extra, or EOutOfMemory when that exceeds limit (or would
// overflow on the way). Limits are what the result's string type can hold.
std::size_t CheckedLength(std::size_t base, std::size_t extra, std::size_t per_extra,
                          std::size_t limit);

}  // namespace corvuna
