// How a space is written: as the escape "%20" (URL encoding) or as "+" (form
// encoding). The one difference between the two encodings; the tables built
// from it are in kernels/Tables.h.
#pragma once

namespace corvuna {

enum class SpaceAs : bool { kEscape, kPlus };

}  // namespace corvuna
