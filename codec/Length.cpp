/*
 * Bounds a result's length by dividing the room left, before anything is multiplied.
 */
#include "codec/Length.h"

#include <string>

#include "failure/Exception.h"

namespace corvuna {

std::size_t CheckedLength(std::size_t base, std::size_t extra, std::size_t per_extra,
                          std::size_t limit) {
  if (base > limit) throw EOutOfMemory(std::string(kOutOfMemoryMessage));
  const std::size_t room = limit - base;
  // With room 7 and per_extra 3, extra 2 passes and 3 throws.
  if (per_extra != 0 && extra > room / per_extra) {
    throw EOutOfMemory(std::string(kOutOfMemoryMessage));
  }
  return base + per_extra * extra;
}

}  // namespace corvuna
