// Lengths of results, computed so that they can never wrap around.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/SpaceAs.h"

namespace corvuna {

// What a std::u16string can hold.
inline const std::size_t kMaxUnits = std::u16string().max_size();

// base + per_extra * extra, or EOutOfMemory when that exceeds limit (or would
// overflow on the way). Limits are what the result's string type can hold.
std::size_t CheckedLength(std::size_t base, std::size_t extra, std::size_t per_extra,
                          std::size_t limit);

// The length of text's encoding, or EOutOfMemory when no string holds it.
std::size_t EncodedLength(std::u16string_view text, SpaceAs space);

}  // namespace corvuna
