#include "platform/FontWarmUp.h"

namespace corvuna {

// Windows keeps its fonts ready: nothing to warm.
FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp() = default;

}  // namespace corvuna
